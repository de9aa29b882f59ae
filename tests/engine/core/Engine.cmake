hx_add_test(NAME test_engine_core_engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConsoleTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandHandlerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EngineSettingsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HandlePoolTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StartupTest.cpp
  LIBS engine_core)
