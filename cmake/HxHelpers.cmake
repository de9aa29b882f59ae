# Helpers shared by every folder's CMakeLists.txt.

# hx_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One GoogleTest program; its cases are registered with CTest when the tests run.
function(hx_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} hx_test_main GTest::gtest GTest::gmock)
  set(props "")
  if(T_LABELS)
    set(props PROPERTIES LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${props})
endfunction()

# hx_add_fuzz(NAME <name> SOURCES <files...> LIBS <targets...>)
# A fuzz target defines LLVMFuzzerTestOneInput. It is always built as <name>_corpus, which
# runs every file of fuzz/corpus/<name>/ through the target as a CTest test; with HX_FUZZ
# it is also built as the libFuzzer program <name>.
function(hx_add_fuzz)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME}_corpus ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/CorpusMain.cpp)
  target_link_libraries(${F_NAME}_corpus PRIVATE ${F_LIBS})
  add_test(NAME fuzz_corpus.${F_NAME}
           COMMAND ${F_NAME}_corpus ${CMAKE_SOURCE_DIR}/fuzz/corpus/${F_NAME})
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
endfunction()
