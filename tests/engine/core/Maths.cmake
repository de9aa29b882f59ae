hx_add_test(NAME test_engine_core_maths
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CameraTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTrackTest.cpp
  LIBS engine_core)
