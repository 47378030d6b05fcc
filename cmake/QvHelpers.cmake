# Small helpers shared by every folder.

# qv_export_defs(<target-prefix> <folder>): reads every <folder>/*.exp (lines "ORDINAL NAME",
# or "- NAME" for an export with no fixed ordinal, '#' comments) and writes two .def files: <prefix>.def with every export by name at its
# ordinal (linked into the DLL), and <prefix>_ord.def with the same entries NONAME, from
# which the import library is made so that consumers bind by ordinal.
function(qv_export_defs prefix folder dllname outvar_def outvar_orddef)
  file(GLOB exps CONFIGURE_DEPENDS ${folder}/*.exp)
  list(SORT exps)
  set(named "LIBRARY ${dllname}\nEXPORTS\n")
  set(noname "LIBRARY ${dllname}\nEXPORTS\n")
  foreach(f ${exps})
    file(STRINGS ${f} lines)
    foreach(l ${lines})
      string(STRIP "${l}" l)
      if(l STREQUAL "" OR l MATCHES "^#")
        continue()
      endif()
      if(l MATCHES "^-[ \t]+([A-Za-z0-9_]+)$")
        # an export with no fixed ordinal: consumers import it by name
        set(named "${named}  ${CMAKE_MATCH_1}\n")
        set(noname "${noname}  ${CMAKE_MATCH_1}\n")
        continue()
      endif()
      if(NOT l MATCHES "^([0-9]+)[ \t]+([A-Za-z0-9_]+)$")
        message(FATAL_ERROR "bad export line in ${f}: ${l}")
      endif()
      set(named "${named}  ${CMAKE_MATCH_2} @${CMAKE_MATCH_1}\n")
      set(noname "${noname}  ${CMAKE_MATCH_2} @${CMAKE_MATCH_1} NONAME\n")
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${prefix}.def.tmp "${named}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_ord.def.tmp "${noname}")
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/${prefix}.def.tmp ${CMAKE_CURRENT_BINARY_DIR}/${prefix}.def COPYONLY)
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/${prefix}_ord.def.tmp ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_ord.def COPYONLY)
  set(${outvar_def} ${CMAKE_CURRENT_BINARY_DIR}/${prefix}.def PARENT_SCOPE)
  set(${outvar_orddef} ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_ord.def PARENT_SCOPE)
endfunction()

# qv_import_library(<name> <ord.def> <dll file name>): an IMPORTED-style static library
# target <name> holding the by-ordinal import library.
function(qv_import_library name orddef dllname)
  set(out ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/lib${name}.a)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_DLLTOOL} -d ${orddef} -l ${out} -D ${dllname} -k
    DEPENDS ${orddef} VERBATIM)
  add_custom_target(${name}_implib DEPENDS ${out})
  add_library(${name} INTERFACE)
  add_dependencies(${name} ${name}_implib)
  target_link_libraries(${name} INTERFACE ${out})
endfunction()

# qv_add_test(<name> SOURCES ... LIBS ...): one test executable = one CTest test, run under
# Wine through CMAKE_CROSSCOMPILING_EMULATOR.
function(qv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE qvtestsupport ${T_LIBS} GTest::gtest)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600
      ENVIRONMENT "WINEDEBUG=-all;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDLLOVERRIDES=mscoree,mshtml=;QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endif()
endfunction()
