// The engine's settings: section [Init] of "setting.ini" with its defaults and corrections,
// the write-back of nine keys, and how the values fill the renderer's device request.
#pragma once

#include <cstdint>

#include "platform/sys/Sys.h"

class CBRG_FileSystem;

struct EngineSettings {
  int32_t adapter = 0;
  int32_t window = 1;
  int32_t tnl = 1;
  int32_t multisample = 0;
  int32_t disableVsync = 0;
  int32_t gdiCompatibility = 0;
  int32_t width = 640;
  int32_t height = 480;
  int32_t pixelDepth = 16;
  int32_t sound3D = 1;
  int32_t eax = 1;
  int32_t downsample = 0;
  int32_t charDownsample = 1;
  int32_t disableDownsample = 0;
  int32_t disableSound = 0;
  int32_t disableMusic = 0;
  int32_t disablePrecache = 0;
  int32_t useVBWorkaround = 0;
  int32_t continueOnError = 0;
  int32_t disableVS = 1;
  int32_t disablePS = 0;
  char file[260] = "NONE";
  char name[256] = "";
  float timeSpeed = 2000.0f;
  float startTime = 0.0f;
};

// Reads every key of [Init] in order, with the corrections: width or height 0 becomes 640 or
// 480, chardownsample above 2 (as unsigned) becomes 2, pixeldepth other than 16 or 32 becomes 16.
void ReadEngineSettings(const char* path, EngineSettings* settings);
// Search folders: "./Shaders/", then "searchdir0", "searchdir1", ... until "NONE" (a missing
// key gives it), then "searchdir.ini" in the working folder, then the index "FileLoc.dir".
void ReadSearchFolders(const char* path, CBRG_FileSystem* fileSystem);
// Writes "adapter", "window", "width", "height", "pixeldepth", "TNL", "multisample", "3DSound"
// and "EAX" in this order; E_FAIL at the first key that cannot be written.
platform::HRESULT WriteEngineSettings(const char* path, const EngineSettings& settings);

// Full-screen back-buffer formats by pixel depth (0 in a window: the desktop's format).
constexpr int32_t kFormatX8R8G8B8 = 22;
constexpr int32_t kFormatR5G6B5 = 23;
inline int32_t BackBufferFormatFor(const EngineSettings& settings) {
  if (settings.window != 0) return 0;
  return settings.pixelDepth == 32 ? kFormatX8R8G8B8 : kFormatR5G6B5;
}

// The engine's own values of the renderer's device request (the renderer's RendererConfig).
template <class Config>
void SetEngineRendererDefaults(Config& config) {
  config.adapter = 0;
  config.deviceType = 1;
  config.windowed = 1;
  config.width = 640;
  config.height = 480;
  config.backBufferFormat = 0;
  config.backBufferCount = 1;
  config.dynamicVertexCapacity = 10000;
  config.dynamicIndexCapacity = 20000;
  config.viewportMinZ = 0.1f;
  config.viewportMaxZ = 1.0f;
  config.renderStages = 15;
}

// Fills the request from the settings as reading them does.
template <class Config>
void ApplyEngineSettings(const EngineSettings& settings, Config& config) {
  config.adapter = settings.adapter;
  config.width = settings.width;
  config.height = settings.height;
  config.windowed = settings.window;
  config.multisample = settings.multisample;
  config.tnlOff = settings.tnl == 0 ? 1 : 0;
  config.vsyncOff = settings.disableVsync;
  config.gdiCompatible = settings.gdiCompatibility;
  config.backBufferFormat = BackBufferFormatFor(settings);
}
