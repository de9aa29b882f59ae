# hx_layer(<target> ALLOW <folders...> [OPERATIONS <folders...>])
# The library of the calling folder may include its own folder and the folders ALLOW names
# (each with its sub-folders); the game object's operations in it (Game_*.cpp) may also include
# the OPERATIONS folders. The check runs as part of the library's build whenever a file of the
# folder changes, and an include outside them fails the build.
function(hx_layer target)
  cmake_parse_arguments(L "" "" "ALLOW;OPERATIONS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.inc)
  string(REPLACE ";" "|" allow "${L_ALLOW}")
  string(REPLACE ";" "|" ops "${L_OPERATIONS}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DFOLDER=${folder} -DALLOW=${allow}
            -DOPS_ALLOW=${ops} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/HxIncludeCheck.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/HxIncludeCheck.cmake
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
