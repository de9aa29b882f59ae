# CPU time per draw through the GL device against the same draws in raw GL.
hx_add_bench(NAME bench_platform_gfx_gl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GLDeviceBench.cpp
  LIBS platform_gfx_gl platform_gfx_gl_rawscene)
