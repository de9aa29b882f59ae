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
    renderer.SetDirect3DFactory([] { return new platform::gfx::RecordingDirect3D(); });
    renderer.SetFileSystem(&files);
    RendererConfig config;
    config.windowed = 1;
    config.width = 16;
    config.height = 16;
    config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    if (renderer.Init(config, (folder + "/BRGLog.txt").c_str()) != platform::S_OK) std::abort();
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
