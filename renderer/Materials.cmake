# User shaders, material texture slots and tangent frames.
target_sources(renderer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MaterialTextures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TangentFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserShaderCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserShaderNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserShader_Apply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserShader_Parse.cpp
)
