# Lists and node pool, token reader and name hash, file system, small utilities.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_SOURCE_DIR}/foundation/NodePool.cpp
  ${CMAKE_SOURCE_DIR}/foundation/List.cpp
  ${CMAKE_SOURCE_DIR}/foundation/PtrList.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Tokens.cpp
  ${CMAKE_SOURCE_DIR}/foundation/FileSystem.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Crc32.cpp
  ${CMAKE_SOURCE_DIR}/foundation/TickTimer.cpp
  ${CMAKE_SOURCE_DIR}/foundation/Color32.cpp
  ${CMAKE_SOURCE_DIR}/foundation/DebugPrintf.cpp
)
