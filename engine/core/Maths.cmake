# Maths tables and dispatch, vectors, matrices, quaternions, frustum and intersection tests,
# camera and collision interface, processor identification, event tracks.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/foundation/MathLib.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Vector3.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Matrix.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Quaternion.cpp
  ${CMAKE_SOURCE_DIR}/foundation/SmoothValue.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Frustum.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Intersect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_SOURCE_DIR}/foundation/CpuInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventTrack.cpp
)
