# Bitmap font, and the screen console (the engine console drawn with it).
if(TARGET platform_gfx)
  hx_add_test(NAME test_renderer_font
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/FontTest.cpp
    LIBS renderer engine platform_gfx hx_image_writers)
endif()
