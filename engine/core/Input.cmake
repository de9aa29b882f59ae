# Input handler.
list(APPEND ENGINE_CORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/InputHandler.cpp)
list(APPEND ENGINE_CORE_LIBS platform_window)
