hx_add_test(NAME test_engine_core_maths
  SOURCES
    ${CMAKE_SOURCE_DIR}/tests/foundation/MathLibTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/MatrixTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/FrustumTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraTest.cpp
    ${CMAKE_SOURCE_DIR}/tests/foundation/CpuInfoTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventTrackTest.cpp
  LIBS engine_core)
