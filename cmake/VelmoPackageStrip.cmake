# SPDX-License-Identifier: GPL-3.0-or-later
#
# Run by CPack on the package's staging folder before it makes the package:
# strips the programs (CPACK_VELMO_STRIPPED_PROGRAMS, relative to the install
# prefix) as Debian strips those of its packages: no symbols, and no .comment
# and .note sections (the compilers' names and versions), which nothing needs
# at run time.
if(NOT CPACK_TEMPORARY_INSTALL_DIRECTORY)
  message(FATAL_ERROR "VelmoPackageStrip.cmake runs inside CPack only")
endif()
foreach(program IN LISTS CPACK_VELMO_STRIPPED_PROGRAMS)
  set(path ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${program})
  execute_process(
    COMMAND ${CPACK_VELMO_STRIP} --remove-section=.comment --remove-section=.note ${path}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${path}: ${status}")
  endif()
endforeach()
