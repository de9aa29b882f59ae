# Bitmap font and screen console.
target_sources(renderer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
  ${CMAKE_SOURCE_DIR}/engine/ScreenConsole.cpp
)
