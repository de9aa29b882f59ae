// A landscape on the recording device for the terrain fuzz targets: the input is written to a
// file in a temporary folder that the file system searches.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "foundation/FileSystem.h"
#include "fuzz/FuzzFile.h"
#include "foundation/MathLib.h"
#include "engine/world/LandscapeScene.h"
#include "fuzz/renderer/RecordingRendererSupport.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"

class FuzzLandscape : public CBRG_LandscapeScene {
 public:
  using CBRG_LandscapeScene::CloseFiles;
  using CBRG_LandscapeScene::InitGrid;
  // Block slots made by the next terrain read (each is a block's worth of vertex set-up).
  void SetSlotCount(int32_t count) { m_SlotCount = count; }
};

// A piece of a file made by WriteSparse: bytes at an offset.
struct FilePiece {
  uint64_t at;
  const uint8_t* data;
  size_t size;
};

struct TerrainHarness {
  TerrainHarness() {
    InitMathLibrary();
    char pattern[] = "/tmp/hx_terrain_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    files.AddSearchDir(folder.c_str());
    StartRecordingRenderer(renderer, &files, folder + "/BRGLog.txt");
    scene.SetEngine(nullptr, &renderer);
  }
  // Writes the input as `name` and returns its path.
  std::string Write(const char* name, const uint8_t* data, size_t size) {
    std::string path = folder + "/" + name;
    if (WriteFuzzInput(path.c_str(), data, size) != 0) std::abort();
    return path;
  }
  // Writes `name` as a file of `size` bytes holding the pieces at their offsets (cut at `size`)
  // and zeros elsewhere, left as holes: a file of many large blocks costs little to make.
  std::string WriteSparse(const char* name, uint64_t size, std::initializer_list<FilePiece> pieces) {
    std::string path = folder + "/" + name;
    ::unlink(path.c_str());  // not truncated: see WriteFuzzInput
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
    for (const FilePiece& piece : pieces) {
      if (piece.at >= size || piece.size == 0) continue;
      size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size, size - piece.at));
      if (::pwrite(fd, piece.data, n, static_cast<off_t>(piece.at)) != static_cast<ssize_t>(n)) std::abort();
    }
    ::close(fd);
    return path;
  }
  std::string folder;
  CBRG_FileSystem files;
  CBRG_Renderer renderer;
  FuzzLandscape scene;
};
