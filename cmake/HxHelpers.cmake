# Helpers shared by every folder's CMakeLists.txt.

# Test, corpus and benchmark programs link as fixed-address executables: a position-independent
# one spends much of every process start resolving its many relative relocations.
function(hx_no_pie target)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

# Test programs and the program's own libraries compile as unity builds: most of a file's compile
# time goes to the same headers (GoogleTest, the game's) and the same inline functions, once per
# file. Each target's files are grouped by scripts/unity_groups.py (hx_unity_groups, called once
# every target is in), at most HX_UNITY_BATCH files a group, no two of a group defining the same
# name at namespace scope and all under the same using-directives; a file left alone compiles as
# it is. After adding a name that another file of the target defines too, re-run CMake (any edit
# of a CMakeLists.txt does) to regroup.
option(HX_UNITY "Compile test programs and libraries as unity builds" ON)
set(HX_UNITY_BATCH 8 CACHE STRING "Files compiled together in one unity unit")
function(hx_unity target)
  if(HX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # Fixtures and helpers live in anonymous namespaces; GCC warns about types derived from them
    # or holding them whenever the file is not the unit's main file, as in a unity unit.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    set_property(GLOBAL APPEND PROPERTY HX_UNITY_TARGETS ${target})
  endif()
endfunction()
# Every library and program of the given folders (and those below them) compiles as unity builds.
function(hx_unity_folders)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
      continue()
    endif()
    set(dirs ${CMAKE_SOURCE_DIR}/${folder})
    while(dirs)
      list(POP_FRONT dirs dir)
      get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
      list(APPEND dirs ${subdirs})
      get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
          hx_unity(${target})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()
function(hx_unity_groups)
  if(NOT HX_UNITY)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(targets GLOBAL PROPERTY HX_UNITY_TARGETS)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    list(JOIN sources "\t" sources)
    string(APPEND lines "${target}\t${dir}\t${sources}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/unity-sources.txt "${lines}")
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/unity_groups.py
            ${CMAKE_BINARY_DIR}/unity-sources.txt ${HX_UNITY_BATCH} ${CMAKE_SOURCE_DIR}
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/unity-groups.cmake
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scripts/unity_groups.py failed")
  endif()
  include(${CMAKE_BINARY_DIR}/unity-groups.cmake)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/unity_groups.py)
endfunction()

# hx_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [SHARDS <n>])
# One GoogleTest program. CTest runs it as <n> shards (default HX_TEST_SHARDS), each a process
# that runs every n-th case: one process per case would spend most of the run starting processes.
function(hx_add_test)
  cmake_parse_arguments(T "" "NAME;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} hx_test_main GTest::gtest GTest::gmock)
  hx_no_pie(${T_NAME})
  hx_unity(${T_NAME})
  if(NOT T_SHARDS)
    set(T_SHARDS ${HX_TEST_SHARDS})
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(test ${T_NAME}.shard${i})
    add_test(NAME ${test} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}"
      LABELS "${T_LABELS}")
    if("net" IN_LIST T_LABELS)
      # The runs against the servers are the longest: started first, they do not trail the run.
      set_tests_properties(${test} PROPERTIES COST 100)
    endif()
  endforeach()
endfunction()

# hx_add_fuzz(NAME <name> SOURCES <files...> LIBS <targets...>)
# A fuzz target defines LLVMFuzzerTestOneInput. Its sources are always compiled as the object
# library <name>_corpus, with that function renamed HxFuzz_<name>; every such library joins the
# one program hx_fuzz_corpus (fuzz/CMakeLists.txt), and the CTest test fuzz_corpus.<name> runs
# every file of fuzz/corpus/<name>/ through it. With HX_FUZZ the sources are also built as the
# libFuzzer program <name>.
function(hx_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${F_NAME}_corpus OBJECT ${F_SOURCES})
  target_link_libraries(${F_NAME}_corpus PRIVATE ${F_LIBS})
  target_compile_definitions(${F_NAME}_corpus PRIVATE LLVMFuzzerTestOneInput=HxFuzz_${F_NAME})
  target_sources(hx_fuzz_corpus PRIVATE $<TARGET_OBJECTS:${F_NAME}_corpus>)
  target_link_libraries(hx_fuzz_corpus PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY HX_FUZZ_TARGETS ${F_NAME})
  add_test(NAME fuzz_corpus.${F_NAME}
           COMMAND hx_fuzz_corpus ${F_NAME} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${F_NAME})
  set_tests_properties(fuzz_corpus.${F_NAME} PROPERTIES LABELS fuzz)
  if(HX_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  endif()
endfunction()

# hx_add_bench(NAME <name> SOURCES <files...> LIBS <targets...>)
function(hx_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  hx_no_pie(${B_NAME})
endfunction()
