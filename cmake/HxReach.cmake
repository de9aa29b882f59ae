# The link-time reachability check: hxonline is linked dropping every section nothing reachable
# from its entry references; the linker's list of dropped sections goes to hxonline-gc.txt, and
# the test "reachability" compares the project's dropped functions with scripts/unreached.txt.
if(NOT HX_LINKER STREQUAL "mold")
  message(FATAL_ERROR "HX_REACH reads mold's list of removed sections: install mold or set HX_LINKER=mold")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(TARGET hxonline)
  set(HX_GC_LOG ${CMAKE_BINARY_DIR}/hxonline-gc.txt)
  target_link_options(hxonline PRIVATE -Wl,--gc-sections -Wl,--print-gc-sections)
  set_property(TARGET hxonline PROPERTY RULE_LAUNCH_LINK
               "${CMAKE_SOURCE_DIR}/scripts/gc-sections-log.sh ${HX_GC_LOG}")
  add_test(NAME reachability
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/unreached.py
                   --log ${HX_GC_LOG} --list ${CMAKE_SOURCE_DIR}/scripts/unreached.txt)
  set_tests_properties(reachability PROPERTIES LABELS reach)
endif()
add_test(NAME reachability_script
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/UnreachedTest.py)
set_tests_properties(reachability_script PROPERTIES LABELS reach)

# The data check: every member of the client's classes and structs (and of the engine's records
# the client reads) that the program reads is written by it somewhere other than a constructor or
# a reset, and every member it writes is read (scripts/unwritten.py, over clang's view of the
# units in compile_commands.json; exceptions with their reasons in scripts/unwritten.txt and
# scripts/unread.txt).
add_test(NAME unwritten
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/unwritten.py
                 --build ${CMAKE_BINARY_DIR} --list ${CMAKE_SOURCE_DIR}/scripts/unwritten.txt
                 --unread-list ${CMAKE_SOURCE_DIR}/scripts/unread.txt --jobs 2)
set_tests_properties(unwritten PROPERTIES LABELS reach PROCESSORS 2)
add_test(NAME unwritten_script
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/scripts/UnwrittenTest.py)
set_tests_properties(unwritten_script PROPERTIES LABELS reach)
