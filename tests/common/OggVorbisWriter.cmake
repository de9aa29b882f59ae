# The in-memory Ogg Vorbis writer shared by the sound tests, fuzz seeds and benchmarks.
if(NOT TARGET hx_ogg_writer)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  add_library(hx_ogg_writer STATIC ${CMAKE_SOURCE_DIR}/tests/common/OggVorbisWriter.cpp)
  target_link_libraries(hx_ogg_writer PUBLIC PkgConfig::VORBISENC)
endif()
