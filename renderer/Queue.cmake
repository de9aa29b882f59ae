# Render queue, stage shaders, GPU programs, quad and billboard batches, debug boxes.
target_sources(renderer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RenderQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer_Queue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer_Shaders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shader_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GpuPrograms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer_Programs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuadBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugBox.cpp
)
