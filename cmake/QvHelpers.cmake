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
  # a DLL's import library is the one thing of a deliverable that another may link
  set_target_properties(${name} PROPERTIES QV_IMPORT_LIBRARY ON)
endfunction()

# ---- deliverables kept apart --------------------------------------------------------------
# qv_deliverable(<target>): the target that the current folder ships. Its folder (source and
# build) belongs to it alone: another deliverable links only the import library made there,
# and takes shared code from common/.
function(qv_deliverable target)
  set_property(GLOBAL APPEND PROPERTY QV_DELIVERABLES ${target})
endfunction()

# The targets that `target` links, itself first, and all that they link in turn; the object
# libraries whose objects it takes count as linked.
function(qv_link_closure target outvar)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(t ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(real ${t} ALIASED_TARGET)
    if(real)
      set(t ${real})
    endif()
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES)
      get_target_property(items ${t} ${prop})
      if(NOT items)
        continue()
      endif()
      foreach(i ${items})
        if(prop STREQUAL "SOURCES")
          if(i MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
            list(APPEND todo ${CMAKE_MATCH_1})
          endif()
        else()
          list(APPEND todo ${i})
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${outvar} ${seen} PARENT_SCOPE)
endfunction()

# Notes a fault (qv_check_apart reports them) when `target` (of the deliverable `owner`, or of
# common/ when `owner` is empty) or anything it links is defined in another deliverable's folder (import libraries aside), or
# has such a folder, source or build, on an include path (the target's, a linked library's or
# one of its sources').
function(qv_check_target_apart target owner)
  get_property(deliverables GLOBAL PROPERTY QV_DELIVERABLES)
  set(others)
  foreach(d ${deliverables})
    if(NOT d STREQUAL owner)
      list(APPEND others ${d})
    endif()
  endforeach()
  set(who "${target}")
  if(owner AND NOT owner STREQUAL target)
    set(who "${owner} (through ${target})")
  endif()
  qv_link_closure(${target} closure)
  foreach(t ${closure})
    get_target_property(type ${t} TYPE)
    get_target_property(tdir ${t} SOURCE_DIR)
    get_target_property(implib ${t} QV_IMPORT_LIBRARY)
    set(dirs)
    foreach(prop INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(v ${t} ${prop})
      if(v)
        list(APPEND dirs ${v})
      endif()
    endforeach()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(srcs ${t} SOURCES)
      foreach(s ${srcs})
        if(NOT s MATCHES "^\\$<")
          get_source_file_property(v ${s} TARGET_DIRECTORY ${t} INCLUDE_DIRECTORIES)
          if(v)
            list(APPEND dirs ${v})
          endif()
        endif()
      endforeach()
    endif()
    foreach(d ${others})
      get_target_property(dsrc ${d} SOURCE_DIR)
      get_target_property(dbin ${d} BINARY_DIR)
      cmake_path(IS_PREFIX dsrc "${tdir}" NORMALIZE inside)
      if(inside AND NOT implib)
        set_property(GLOBAL APPEND PROPERTY QV_APART_FAULTS
          "${who} links ${t}, which the folder of ${d} defines")
      endif()
      foreach(i ${dirs})
        cmake_path(IS_PREFIX dsrc "${i}" NORMALIZE in_src)
        cmake_path(IS_PREFIX dbin "${i}" NORMALIZE in_bin)
        if(in_src OR in_bin)
          set_property(GLOBAL APPEND PROPERTY QV_APART_FAULTS
            "${who}: ${t} has ${i}, a folder of ${d}, on an include path")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# qv_check_apart(<common folder>): run once every folder is added. Each deliverable and each
# library of common/ is checked by qv_check_target_apart; configuring fails with every fault.
function(qv_check_apart common_dir)
  get_property(deliverables GLOBAL PROPERTY QV_DELIVERABLES)
  foreach(d ${deliverables})
    qv_check_target_apart(${d} ${d})
  endforeach()
  get_property(shared DIRECTORY ${common_dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${shared})
    qv_check_target_apart(${t} "")
  endforeach()
  get_property(faults GLOBAL PROPERTY QV_APART_FAULTS)
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "A deliverable reaches into another's folder:\n  ${text}\n"
      "Code that more than one deliverable carries belongs in a library of common/.")
  endif()
endfunction()

# qv_add_test(<name> SOURCES ... LIBS ... [PROGRAM] [TIMEOUT <s>] [MANAGED]
#             [FIXTURES <script> [<arg>...]] [FIXTURE_INPUTS <file>...]
#             [READ_BACK <check> <script>]): one test executable = one CTest test.
# The executable has the tests' one main (tests/support/qvt_main.cpp), which runs the set-up
# steps (qvt::StartUp) that its sources declare. It runs under Wine through
# tests/support/qvt_run.py, on an X display and in a Wine prefix of its own
# (build/<target>/testenv/<name>), so that ctest runs the test programs side by side. Past
# TIMEOUT seconds (default 180) the run is ended and fails. Wine manages the test's windows
# itself; MANAGED leaves them to a window manager, as Wine does by default, so that each hidden
# window costs a two-second wait for the manager that Xvfb lacks.
#   PROGRAM: the executable carries the whole program (its strings and dialogs linked in): the
#     program's module is the test program's, and the program starters of
#     tests/support/qvt_program.h serve it.
#   FIXTURES: files the tests read, made at build time by <script> (sh, or python for a .py)
#     into the folder's build dir/fixtures, given to it first, with the <arg>s after; the
#     script's other inputs are FIXTURE_INPUTS. The tests name them with qvt::FixturePath.
#   READ_BACK: the tests write files into the folder's build dir/written (qvt::WrittenPath;
#     the main empties it first) and, after the test, the check <check> reads them back:
#     tests/support/read_back.sh with the folder's <script>, which names the files and checks
#     each.
# qv_add_test(<name> COMMAND ... [AFTER <test>] [TIMEOUT <s>]): a check run on the build
# machine, after <test> (it reads back what that test wrote).
function(qv_add_test name)
  cmake_parse_arguments(T "MANAGED;PROGRAM" "TIMEOUT;AFTER"
    "SOURCES;LIBS;COMMAND;FIXTURES;FIXTURE_INPUTS;READ_BACK" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  if(T_COMMAND)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
      return()
    endif()
    add_test(NAME ${name} COMMAND ${T_COMMAND})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    if(T_AFTER)
      set_tests_properties(${T_AFTER} PROPERTIES FIXTURES_SETUP ${T_AFTER}_done)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${T_AFTER}_done)
    endif()
    return()
  endif()
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/qvt_main.cpp)
  if(T_PROGRAM)
    target_link_libraries(${name} PRIVATE qvtestprogram)
    target_compile_definitions(${name} PRIVATE QVT_PROGRAM)
  endif()
  target_link_libraries(${name} PRIVATE qvtestsupport ${T_LIBS} GTest::gtest)
  target_precompile_headers(${name} REUSE_FROM qvtestsupport)
  if(T_FIXTURES)
    list(POP_FRONT T_FIXTURES script)
    set(fixtures ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
    if(script MATCHES "\\.py$")
      set(run ${Python3_EXECUTABLE})
    else()
      set(run sh)
    endif()
    add_custom_command(OUTPUT ${fixtures}/fixtures.stamp
      COMMAND ${run} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${fixtures} ${T_FIXTURES}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${T_FIXTURE_INPUTS} VERBATIM)
    add_custom_target(${name}_fixtures DEPENDS ${fixtures}/fixtures.stamp)
    add_dependencies(${name} ${name}_fixtures)
    target_compile_definitions(${name} PRIVATE QVT_FIXTURES="${fixtures}")
  endif()
  if(T_READ_BACK)
    set(written ${CMAKE_CURRENT_BINARY_DIR}/written)
    file(MAKE_DIRECTORY ${written})
    target_compile_definitions(${name} PRIVATE QVT_WRITTEN="${written}")
  endif()
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  # the runner ends the program a little before ctest would, so that it can clean up and say why
  math(EXPR limit "${T_TIMEOUT} - 15")
  set(managed)
  if(T_MANAGED)
    set(managed --managed)
  endif()
  add_test(NAME ${name}
    COMMAND ${QV_TEST_RUNNER} --name ${name} --limit ${limit} ${managed}
      -- ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} FIXTURES_REQUIRED wine_template
    ENVIRONMENT "QV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_READ_BACK)
    list(GET T_READ_BACK 0 check)
    list(GET T_READ_BACK 1 script)
    qv_add_test(${check} AFTER ${name}
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/read_back.sh
        ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${written})
  endif()
endfunction()

# qv_windows_pch(<folder>...): every C++ library and program defined under the folders
# compiles <windows.h> once, as a precompiled header. Most of a product source's compile time
# went into reading that header again for each file.
function(qv_windows_pch)
  foreach(dir ${ARGN})
    _qv_targets_below(${dir} targets)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        get_target_property(skip ${t} QV_NO_WINDOWS_PCH)
        if(NOT skip)
          target_precompile_headers(${t} PRIVATE <windows.h>)
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

function(_qv_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _qv_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
