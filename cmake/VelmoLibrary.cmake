# SPDX-License-Identifier: GPL-3.0-or-later
# velmo_add_library(<name> <sources>... [PUBLIC <targets>...] [PRIVATE <targets>...])
# One static library of the program. Every library exports the project root
# and the generated headers' folder, so an include names its folder
# ("mail/Pop3.h", "resources/Version.h") wherever it stands.
function(velmo_add_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${VELMO_GENERATED_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()
