# Render queue, stage shaders, GPU programs, batches and debug boxes on the recording device,
# and pixel tests of the same on the OpenGL device.
if(TARGET platform_gfx)
  hx_add_test(NAME test_renderer_queue
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/RenderQueueTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StageShaderTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ProgramsTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/QuadBatchTest.cpp
    LIBS renderer platform_gfx hx_image_writers)
endif()

if(TARGET platform_gfx_gl)
  hx_add_test(NAME test_renderer_queue_gl
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/QueueGLTest.cpp
      ${CMAKE_SOURCE_DIR}/tests/platform/gfx/GLTestScene.cpp
    LIBS renderer platform_gfx_gl hx_image_writers
    LABELS gl)
  target_compile_definitions(test_renderer_queue_gl PRIVATE HX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
