// A renderer on the recording device for fuzz targets that load through it.
#pragma once

#include <cstdlib>
#include <string>

#include "foundation/FileSystem.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"

// Starts `renderer` windowed at 16 x 16 over `files`, logging to `logPath`; aborts when it cannot.
inline void StartRecordingRenderer(CBRG_Renderer& renderer, CBRG_FileSystem* files, const std::string& logPath) {
  renderer.SetDirect3DFactory([] { return new platform::gfx::RecordingDirect3D(); });
  renderer.SetFileSystem(files);
  RendererConfig config;
  config.windowed = 1;
  config.width = 16;
  config.height = 16;
  config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
  if (renderer.Init(config, logPath.c_str()) != platform::S_OK) std::abort();
}

// Empties the recording device's call log. Called at the end of each run: a log kept from run
// to run grows the heap, and a run that ends with more allocations than frees makes libFuzzer
// run it again under a leak scan of the whole heap.
inline void ClearRecordedCalls(CBRG_Renderer& renderer) {
  if (platform::gfx::Device* device = renderer.GetDevice())
    static_cast<platform::gfx::RecordingDevice*>(device)->ClearCalls();
}
