# Console and command table, command handler, the engine log, settings, the start's list steps, handle
# pool, start-up order.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ConsoleLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HandlePool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartLists.cpp
)
