// Runs sound-file images through the wave and Ogg readers: a whole image decoded at once
// (HX_FUZZ_WAVE, HX_FUZZ_OGG) or a file read the way a stream reads it (HX_FUZZ_STREAM).
// The first input is preceded by seeds made here, so a tiny corpus still reaches the
// decoders.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/SoundFile.h"
#include "fuzz/FuzzFile.h"
#include "tests/common/AudioSamples.h"
#include "tests/common/OggVorbisWriter.h"

namespace {

void Check(CBRG_SoundFile& file, platform::HRESULT hr) {
  if (platform::Failed(hr)) return;
  if (file.Format() == nullptr) __builtin_trap();
  std::vector<uint8_t> out(4096);
  uint64_t total = 0;
  for (int i = 0; i < 4096; ++i) {
    uint32_t got = 0;
    if (platform::Failed(file.Read(out.data(), static_cast<uint32_t>(out.size()), &got)) || got == 0) break;
    if (got > out.size()) __builtin_trap();
    total += got;
    if (file.m_DecodedSize != 0) break;  // a decoded image reads from its start each time
  }
  if (total > file.m_DataSize && file.m_DecodedSize == 0) __builtin_trap();
}

void RunOne(const uint8_t* data, size_t size) {
#if defined(HX_FUZZ_STREAM)
  static std::string path;
  if (path.empty()) {
    char name[] = "/tmp/hxfuzz-stream-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return;
    close(fd);
    path = name;
  }
  if (WriteFuzzInput(path.c_str(), data, size) != 0) return;
  for (const char* kind : {"f.wav", "f.ogg"}) {
    std::unique_ptr<CBRG_SoundFile> file = MakeSoundFile(kind);
    const platform::HRESULT hr = file->Open(path.c_str(), 0);
    Check(*file, hr);
    if (platform::Succeeded(hr) && platform::Succeeded(file->ResetFile())) Check(*file, platform::S_OK);
  }
#else
#if defined(HX_FUZZ_OGG)
  CBRG_OggFile file;
#else
  CBRG_WaveFile file;
#endif
  Check(file, file.OpenFromImage(data, size, 0));
#endif
}

void RunSeeds() {
  const auto tone = testaudio::Tone16(22050, 3000, 440.0, 0.5);
  std::vector<std::string> seeds = {
      testaudio::WaveImage(1, 1, 22050, 16, testaudio::Pcm16(tone)),
      testaudio::WaveImage(1, 2, 11025, 8, std::string(301, '\x80')),
      testaudio::WaveImage(2, 1, 22050, 4, std::string(64, '\x11'), "ab"),
      testaudio::EncodeOggVorbis(tone, 1, 22050),
      testaudio::EncodeOggVorbis(testaudio::Tone16(22050, 2000, 660.0, 0.5, 2), 2, 22050, 3),
  };
  seeds.push_back(seeds[3] + seeds[4]);
  for (const std::string& s : seeds) RunOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (RunSeeds(), true);
  (void)seeded;
  if (size > (1u << 20)) return 0;
  RunOne(data, size);
  return 0;
}
