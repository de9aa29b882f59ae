hx_add_test(NAME test_engine_core_foundation
  SOURCES
    ${CMAKE_SOURCE_DIR}/tests/foundation/ListTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/PtrListTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/TokensTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/FileSystemTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/UtilitiesTest.cpp
  LIBS engine_core)
