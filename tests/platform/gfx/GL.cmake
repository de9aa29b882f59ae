# Tests of the OpenGL device (headless on llvmpipe); included from this folder's CMakeLists.txt.
find_package(SDL2 CONFIG REQUIRED)
hx_add_test(NAME test_platform_gfx_gl
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GLTestScene.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLPixelTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLDeviceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLStageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLOutputTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLTransformTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLResourceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GLTranslateTest.cpp
  LIBS platform_gfx_gl platform_window SDL2::SDL2
  LABELS gl)
