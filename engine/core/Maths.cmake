# Camera and collision interface, event tracks.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EventTrack.cpp
)
