// Mixing cost on the loopback device: looping 3D voices mixed per millisecond of CPU (8, 32
// and 64 voices), and the CPU taken per second of a streamed Ogg Vorbis file (decoding,
// refills and mixing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "engine/audio/SoundManager.h"
#include "platform/sound/Sound.h"
#include "tests/common/AudioSamples.h"
#include "tests/common/OggVorbisWriter.h"

using namespace platform;

namespace {

constexpr uint32_t kRate = 22050;

// CPU time of the whole process, all threads included, in milliseconds; time spent waiting does
// not count. 1 s and 500000000 ns give 1500.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_Looping3DVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  auto device = SoundDevice::OpenLoopback(kRate);
  if (!device) {
    state.SkipWithError("no loopback device");
    return;
  }
  // 16-bit mono: 2 bytes per sample frame, hence kRate * 2 = 44100 bytes a second. A buffer of
  // that size holds one second.
  const WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
  const auto tone = testaudio::Tone16(kRate, kRate, 440.0, 0.5);
  std::vector<std::unique_ptr<SoundBuffer>> buffers(voices);
  for (int i = 0; i < voices; ++i) {
    DSBUFFERDESC d;
    d.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    d.dwBufferBytes = kRate * 2;
    d.lpwfxFormat = &f;
    device->CreateSoundBuffer(d, &buffers[i]);
    void* p = nullptr;
    uint32_t n = 0;
    buffers[i]->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    std::memcpy(p, tone.data(), n);
    buffers[i]->Unlock(p, n, nullptr, 0);
    // Spreads the voices over x from -3 to 3 and z from 1 to 5: voice 8 sits at (-2, 0, 4). The
    // pattern repeats after 35 voices.
    buffers[i]->SetPosition(float(i % 7) - 3.0f, 0.0f, float(i % 5) + 1.0f, DS3D_IMMEDIATE);
    buffers[i]->Play(0, 0, DSBPLAY_LOOPING);
  }
  // 1024 frames of two floats each; the count passed to RenderSamples is in frames.
  std::vector<float> out(2 * 1024);
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = CpuMs();
    device->RenderSamples(out.data(), 1024);
    cpu += CpuMs() - t0;
  }
  // Voice-milliseconds of sound mixed per millisecond of CPU.
  const double soundMs = state.iterations() * 1024.0 * 1000.0 / kRate;
  // One iteration mixes 1024 / 22050 s, about 46.4 ms, so 8 voices add about 371.5
  // voice-milliseconds. The result is 0 when the clock measured nothing.
  state.counters["voice_ms_per_cpu_ms"] = cpu > 0 ? voices * soundMs / cpu : 0;
}
BENCHMARK(BM_Looping3DVoices)->Arg(8)->Arg(32)->Arg(64);

void BM_StreamedOgg(benchmark::State& state) {
  // Must be a writable array, since mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/hxbench-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temp folder");
    return;
  }
  const std::string path = std::string(dir) + "/music.ogg";
  const std::string image = testaudio::EncodeOggVorbis(testaudio::Tone16(kRate, 10 * kRate, 440.0, 0.5, 2), 2, kRate);
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(image.data(), 1, image.size(), file);
  std::fclose(file);

  CBRG_SoundManager layer;
  layer.SetDeviceOpener([] { return SoundDevice::OpenLoopback(kRate); });
  // Without the layer's threads nothing else steps the stream, so the loop calls NotifyStep itself
  // after each block.
  layer.SetStartThreads(false);
  layer.Init(nullptr, DSSCL_PRIORITY, 2, kRate, 16, 0);
  auto ogg = MakeSoundFile(path.c_str());
  ogg->Open(path.c_str(), 0);
  // Declared after the layer it is given a pointer to, so it is destroyed before it.
  CBRG_SoundStream stream;
  if (platform::Failed(stream.Create(std::move(ogg), 0, &layer))) {
    state.SkipWithError("stream not created");
    return;
  }
  stream.Play(1, 0);
  std::vector<float> out(2 * 1024);
  double cpu = 0;
  for (auto _ : state) {
    const double t0 = CpuMs();
    layer.Device()->RenderSamples(out.data(), 1024);
    stream.NotifyStep(0);
    cpu += CpuMs() - t0;
  }
  // Sound rendered, not time elapsed: about 21.5 iterations make one second.
  const double soundSeconds = state.iterations() * 1024.0 / kRate;
  state.counters["cpu_ms_per_second"] = soundSeconds > 0 ? cpu / soundSeconds : 0;
  // The stream is shut down before its file is removed, and the file goes before the folder
  // because rmdir takes only an empty one.
  stream.Shutdown();
  std::remove(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_StreamedOgg);

}  // namespace

BENCHMARK_MAIN();
