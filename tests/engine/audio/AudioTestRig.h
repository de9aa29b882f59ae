// A sound layer or audio manager on a loopback device, with a folder of sound files found
// through the file system, a captured log and an injected tick.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/SoundManager.h"
#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "platform/sound/Sound.h"
#include "platform/sys/Sys.h"
#include "tests/common/AudioSamples.h"
#include "tests/common/LineLog.h"
#include "tests/common/OggVorbisWriter.h"
#include "tests/common/TempDir.h"

namespace testaudio {

constexpr uint32_t kRate = 22050;

using CaptureLog = hx::test::LineLog;

// The system tick, moved by the test.
class TestTick {
 public:
  TestTick() {
    platform::SetTickSourceForTest([this] { return now; });
  }
  ~TestTick() { platform::SetTickSourceForTest(nullptr); }
  uint32_t now = 100000;
};

struct AudioRig {
  AudioRig() { fileSystem.AddSearchDir(dir.Path().c_str()); }

  // Sets a layer up for loopback: no device opens by itself, threads only when asked.
  static void UseLoopback(CBRG_SoundManager* layer, bool threads) {
    layer->SetDeviceOpener([] { return platform::SoundDevice::OpenLoopback(kRate); });
    layer->SetStartThreads(threads);
  }

  std::string WriteWave(const std::string& name, const std::vector<int16_t>& pcm, uint16_t channels = 1) {
    return dir.Write(name, WaveImage(1, channels, kRate, 16, Pcm16(pcm)));
  }
  std::string WriteOgg(const std::string& name, const std::vector<int16_t>& pcm, int channels = 1) {
    return dir.Write(name, EncodeOggVorbis(pcm, channels, kRate));
  }

  // Renders in 1024-frame slices; without threads, each slice ends with one pass of every
  // stream's notification thread.
  static std::vector<float> Render(CBRG_SoundManager* layer, uint32_t frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = std::min<uint32_t>(1024, frames - done);
      layer->Device()->RenderSamples(out.data() + static_cast<size_t>(done) * 2, n);
      if (!layer->StartThreads()) layer->StepStreamThreads();
      done += n;
    }
    return out;
  }

  hx::test::TempDir dir;
  CBRG_FileSystem fileSystem;
  CaptureLog log;
};

}  // namespace testaudio
