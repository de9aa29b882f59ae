# Maths tables and dispatch, vectors, matrices, quaternions, frustum and intersection tests,
# camera and collision interface, processor identification, event tracks.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MathLib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vector3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quaternion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmoothValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Frustum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Intersect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CpuInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventTrack.cpp
)
