# User shaders, material texture slots and tangent frames.
if(TARGET platform_gfx)
  hx_add_test(NAME test_renderer_materials
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/MaterialTexturesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/TangentFramesTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/UserShaderApplyTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/UserShaderParseTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/UserShaderStatesTest.cpp
    LIBS renderer platform_gfx hx_image_writers)
endif()

# The same on the OpenGL device (headless).
if(TARGET platform_gfx_gl)
  hx_add_test(NAME test_renderer_materials_gl
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/MaterialsGLTest.cpp
      ${CMAKE_SOURCE_DIR}/tests/platform/gfx/GLTestScene.cpp
    LIBS renderer platform_gfx_gl hx_image_writers
    LABELS gl)
endif()
