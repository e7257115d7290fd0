# SPDX-License-Identifier: GPL-3.0-or-later
#
# velmo_gzip_files(<target> <output variable> <file>...)
# Compresses each file (a path in the build or the source folder) into
# <file name>.gz in the current build folder with `gzip -9n`, as Debian
# wants its manual pages and changelogs: best compression, and no name or
# time stamp inside, so the same text always gives the same bytes. <target>
# builds them all; the variable gets the compressed files' paths.
find_program(VELMO_GZIP gzip REQUIRED)

function(velmo_gzip_files target output_variable)
  set(staging ${CMAKE_CURRENT_BINARY_DIR}/gzip-staging)
  set(outputs)
  foreach(file IN LISTS ARGN)
    get_filename_component(name ${file} NAME)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    # gzip replaces the file it compresses: it works on a copy, and -f lets
    # it overwrite the output of an earlier build.
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${staging}/${name}
      COMMAND ${VELMO_GZIP} -9nf ${staging}/${name}
      COMMAND ${CMAKE_COMMAND} -E rename ${staging}/${name}.gz ${output}
      DEPENDS ${file}
      COMMENT "Compressing ${name}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set(${output_variable} ${outputs} PARENT_SCOPE)
endfunction()
