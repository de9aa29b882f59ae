# Bitmap font and screen console.
if(TARGET platform_gfx)
  hx_add_test(NAME test_renderer_font
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/FontTest.cpp
    LIBS renderer platform_gfx hx_image_writers)
endif()
