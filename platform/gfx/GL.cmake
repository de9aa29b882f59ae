# The OpenGL device (platform_gfx_gl); included from platform/gfx/CMakeLists.txt. Every GL entry
# point is loaded through eglGetProcAddress / SDL_GL_GetProcAddress, so only EGL is linked.
find_package(OpenGL REQUIRED COMPONENTS EGL)
find_package(SDL2 CONFIG REQUIRED)
add_library(platform_gfx_gl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GLContext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDevice_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDevice_Resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLDirect3D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLProgramCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLShaderGen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLStateCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GLTranslate.cpp
)
target_link_libraries(platform_gfx_gl PUBLIC platform_gfx PRIVATE platform_window OpenGL::EGL SDL2::SDL2)

# The hand-written GL scene the device benchmark compares against.
add_library(platform_gfx_gl_rawscene STATIC ${CMAKE_CURRENT_LIST_DIR}/GLRawScene.cpp)
target_link_libraries(platform_gfx_gl_rawscene PUBLIC platform_gfx_gl PRIVATE OpenGL::EGL)
