hx_add_test(NAME test_engine_core_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/InputHandlerTest.cpp
  LIBS engine_core)
