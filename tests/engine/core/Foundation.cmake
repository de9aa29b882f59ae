hx_add_test(NAME test_engine_core_foundation
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PtrListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TokensTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UtilitiesTest.cpp
  LIBS engine_core)
