# Lists and node pool, token reader and name hash, file system, small utilities.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/NodePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/List.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PtrList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tokens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TickTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Color32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugPrintf.cpp
)
