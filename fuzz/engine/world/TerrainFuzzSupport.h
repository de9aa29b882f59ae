// A landscape on the recording device for the terrain fuzz targets: the input is written to a
// file in a temporary folder that the file system searches.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/FileSystem.h"
#include "engine/core/MathLib.h"
#include "engine/world/LandscapeScene.h"
#include "fuzz/renderer/RecordingRendererSupport.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"

class FuzzLandscape : public CBRG_LandscapeScene {
 public:
  using CBRG_LandscapeScene::InitGrid;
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
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
  }
  std::string folder;
  CBRG_FileSystem files;
  CBRG_Renderer renderer;
  FuzzLandscape scene;
};
