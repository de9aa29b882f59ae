# Bitmap font.
target_sources(renderer PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
)
