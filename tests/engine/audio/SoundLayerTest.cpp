/*
 * Drives the sound layer's file cache, fades and streams, mostly on a loopback device that renders
 * only when a test asks, so playback is measured in frames instead of clock time. Sounds are
 * written to the rig's folder, opened by name through its file system, and the rendered output is
 * compared with the source samples or with a separate decoding. Start has to run before anything
 * is created from the fixture's layer. Without threads, Render steps the stream refills after each
 * slice; two tests run real threads, and the last one uses a real driver.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <unistd.h>

#include "tests/engine/audio/AudioTestRig.h"

using namespace platform;
using namespace testaudio;

namespace {

class SoundLayerTest : public ::testing::Test {
 protected:
  // The file system and opener go in before Init, which needs a device. Being separate from SetUp,
  // it lets a test choose threads or install a TestTick first. A failing ASSERT_EQ here ends only
  // Start, not the calling test.
  void Start(bool threads = false) {
    layer.SetFileSystem(&rig.fileSystem);
    AudioRig::UseLoopback(&layer, threads);
    ASSERT_EQ(layer.Init(nullptr, DSSCL_PRIORITY, 2, kRate, 16, 1), S_OK);
  }
  std::vector<float> Render(uint32_t frames) { return AudioRig::Render(&layer, frames); }

  // Declared before layer and so destroyed after it: the layer is given a pointer to this rig's
  // file system.
  AudioRig rig;
  CBRG_SoundManager layer;
};

struct GeometryCase {
  uint16_t align;
  uint32_t rate;
  uint32_t segment;
};

class StreamGeometry : public ::testing::TestWithParam<GeometryCase> {};

// A quarter second is align x rate / 4 bytes: 4 x 22050 / 4 = 22050, lowered to 22048 for 4-byte
// frames. The buffer is twelve segments, about 3 s. A rate too low for one frame, or too high for
// 32-bit sizes, must give 0; the outputs start at 1 so that the 0 has to be written.
TEST_P(StreamGeometry, SegmentIsAQuarterSecondLoweredToWholeFrames) {
  const GeometryCase& c = GetParam();
  WAVEFORMATEX f;
  f.nBlockAlign = c.align;
  f.nSamplesPerSec = c.rate;
  uint32_t segment = 1, size = 1;
  CBRG_SoundStream::Geometry(f, &segment, &size);
  EXPECT_EQ(segment, c.segment);
  EXPECT_EQ(size, 12 * c.segment);
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamGeometry,
                         ::testing::Values(GeometryCase{4, 22050, 22048}, GeometryCase{4, 44100, 44100},
                                           GeometryCase{2, 22050, 11024}, GeometryCase{1, 8000, 2000},
                                           GeometryCase{4, 1, 0}, GeometryCase{4, 0xFFFFFFFFu, 0}),
                         [](const auto& info) {
                           return "align" + std::to_string(info.param.align) + "_rate" + std::to_string(info.param.rate);
                         });

struct VolumeCase {
  int32_t volume;
  float fade;
  int32_t effective;
};

class EffectiveVolume : public ::testing::TestWithParam<VolumeCase> {};

// Volume runs from -10000 (silence) to 0, and the fade scales the distance from silence: -2000
// lies 8000 above it, a quarter of that is 2000, so the result is -8000.
TEST_P(EffectiveVolume, FadeScalesTheRangeAboveSilenceAndIsClamped) {
  EXPECT_EQ(CBRG_Sound::EffectiveVolume(GetParam().volume, GetParam().fade), GetParam().effective);
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectiveVolume,
                         ::testing::Values(VolumeCase{-2000, 0.0f, -10000}, VolumeCase{-2000, 1.0f, -2000},
                                           VolumeCase{500, 1.0f, 0}, VolumeCase{0, 0.5f, -5000},
                                           VolumeCase{-2000, 0.25f, -8000}, VolumeCase{0, 1.5f, 0},
                                           VolumeCase{-20000, 1.0f, -10000}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(SoundLayerTest, FilesAreSharedByNameAndTheSixtyFirstIdleFileEvictsTheOldest) {
  Start();
  const auto tone = Tone16(kRate, 200, 440.0, 0.5);
  for (int i = 0; i < 62; ++i) rig.WriteWave("s" + std::to_string(i) + ".wav", tone);
  CBRG_Sound* a = layer.CreateSound("s0.wav", 0);
  // Another letter case and other flags still share one file object; only the sound is separate.
  // The file turns idle once both sounds are released.
  CBRG_Sound* b = layer.CreateSound("S0.WAV", DSBCAPS_CTRL3D);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->m_pFile, b->m_pFile);
  EXPECT_EQ(a->m_pFile->m_UseCount, 2);
  EXPECT_TRUE(b->Has3D());
  layer.ReleaseSound(a);
  layer.ReleaseSound(b);
  EXPECT_EQ(layer.IdleFileCount(), 1u);
  // s1 to s60 follow the idle s0, making 61 idle files, one over the limit of 60.
  for (int i = 1; i < 61; ++i) layer.ReleaseSound(layer.CreateSound(("s" + std::to_string(i) + ".wav").c_str(), 0));
  EXPECT_EQ(layer.IdleFileCount(), 60u);
  EXPECT_EQ(layer.CachedFileCount(), 60u);  // s0 went
  EXPECT_EQ(layer.CreateSound("", 0), nullptr);
  EXPECT_EQ(layer.CreateSound("missing.wav", 0), nullptr);
  layer.Shutdown();
  EXPECT_EQ(layer.CachedFileCount(), 0u);
  layer.Shutdown();  // no device: only the lists
}

TEST_F(SoundLayerTest, FadesAdvanceEvery21MsAndLandOnTheirTarget) {
  TestTick tick;
  Start();
  rig.WriteWave("t.wav", Tone16(kRate, 2000, 440.0, 0.5));
  CBRG_Sound* s = layer.CreateSound("t.wav", 0);
  ASSERT_NE(s, nullptr);
  // Sets the time of the last step, so the next call, 20 ms on, comes too early. Had it stepped,
  // the fade would read 20 / 2500 = 0.008, not the untouched 1.
  layer.UpdateFades(tick.now);
  layer.StartSoundFade(s, 0.0f, 1.0f, 2500);
  layer.StartSoundFade(s, 0.0f, 1.0f, 2500);  // the same record, restarted
  EXPECT_EQ(layer.FadeCount(), 1u);
  layer.UpdateFades(tick.now + 20);
  EXPECT_EQ(s->m_Fade, 1.0f);  // untouched: 20 ms is not a step
  layer.UpdateFades(tick.now + 1250);
  EXPECT_NEAR(s->m_Fade, 0.5f, 1e-4);
  layer.StartSoundFade(s, 0.0f, 0.8f, 30);
  // This is 40 ms after the previous update, so a step is due, and the 30 ms fade is over:
  // extrapolating would overshoot 0.8.
  layer.UpdateFades(tick.now + 1290);
  EXPECT_EQ(s->m_Fade, 0.8f);  // exactly the target once the time has passed
  EXPECT_EQ(layer.FadeCount(), 0u);
  layer.StartSoundFade(s, 1.0f, 0.25f, 0);  // no time: the target at once
  EXPECT_EQ(s->m_Fade, 0.25f);
  EXPECT_EQ(layer.FadeCount(), 0u);
}

TEST_F(SoundLayerTest, EightBitStreamPadsWithMidScaleAndSixteenBitWithZero) {
  Start();
  for (uint16_t bits : {8, 16}) {
    SCOPED_TRACE(bits);
    auto file = std::make_unique<CBRG_WaveFile>();
    const std::string pcm(100, bits == 8 ? '\x10' : '\x01');
    const std::string image = WaveImage(1, 1, kRate, bits, pcm);
    ASSERT_EQ(file->OpenFromImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), 0), S_OK);
    CBRG_SoundStream stream;
    ASSERT_EQ(stream.Create(std::move(file), 0, &layer), S_OK);
    void* p = nullptr;
    uint32_t n = 0;
    // Create has already filled the whole buffer: 100 bytes from the file, then padding. Unsigned
    // 8-bit samples rest at 0x80, signed 16-bit ones at 0. The last byte shows that the padding
    // reaches through all twelve segments.
    ASSERT_EQ(stream.Sound()->Buffer()->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), S_OK);
    const auto* bytes = static_cast<const uint8_t*>(p);
    EXPECT_EQ(bytes[99], bits == 8 ? 0x10 : 0x01);
    EXPECT_EQ(bytes[100], bits == 8 ? 0x80 : 0x00);
    EXPECT_EQ(bytes[n - 1], bits == 8 ? 0x80 : 0x00);
    stream.Sound()->Buffer()->Unlock(p, n, nullptr, 0);
  }
}

// Scale of `rendered` channel 0 against `pcm` over the frames, then the worst difference.
double WorstError(const std::vector<float>& rendered, const std::vector<int16_t>& pcm, size_t from, size_t count,
                  size_t pcmOffset = 0) {
  // The mixer's gain is not known here, so the best one is fitted by least squares and only the
  // difference left after scaling counts. The rendered sound is stereo, hence i * 2; the modulo
  // lets a loop be followed past the end of pcm.
  double num = 0, den = 0;
  for (size_t i = from; i < from + count; ++i) {
    const double x = pcm[(pcmOffset + i) % pcm.size()] / 32768.0;
    num += x * rendered[i * 2];
    den += x * x;
  }
  const double g = den > 0 ? num / den : 0;
  double worst = 0;
  for (size_t i = from; i < from + count; ++i) {
    worst = std::max(worst, std::abs(rendered[i * 2] - g * pcm[(pcmOffset + i) % pcm.size()] / 32768.0));
  }
  // Silence fits with gain 0 and would show no difference at all; returning 1 makes the callers'
  // bounds fail instead.
  return g < 0.3 ? 1.0 : worst;
}

// A tone that changes pitch every 0.1 s: a segment played from the wrong place shows.
std::vector<int16_t> Steps(uint32_t frames) {
  std::vector<int16_t> out(frames);
  double phase = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    // Thirteen pitches from 300 to 780 Hz repeat every 1.3 s, so data one segment (0.25 s) or one
    // buffer (3 s) out of place has the wrong pitch. The phase is accumulated so that the wave
    // does not jump where the pitch changes.
    const double hz = 300.0 + 40.0 * ((i / (kRate / 10)) % 13);
    phase += 2 * M_PI * hz / kRate;
    out[i] = static_cast<int16_t>(std::lround(12000 * std::sin(phase)));
  }
  return out;
}

// Vorbis is lossy, so streams are compared with the decoder's own output, not with the tone that
// was encoded. That allows a bound of 1e-5, below one 16-bit step (about 3e-5).
std::vector<int16_t> Decode(const std::string& path) {
  CBRG_OggFile f;
  EXPECT_EQ(f.Open(path.c_str(), 0), S_OK);
  std::vector<int16_t> out(f.m_DataSize / 2);
  uint32_t got = 0, total = 0;
  do {
    EXPECT_EQ(f.Read(reinterpret_cast<uint8_t*>(out.data()) + total, f.m_DataSize - total, &got), S_OK);
    total += got;
  } while (got > 0 && total < f.m_DataSize);
  return out;
}

TEST_F(SoundLayerTest, StreamedOggEqualsItsDecodingStopsAfterItsLengthAndLoopsWithoutAGap) {
  Start();
  const std::string path = rig.WriteOgg("ten.ogg", Steps(10 * kRate));
  const std::vector<int16_t> decoded = Decode(path);
  ASSERT_EQ(decoded.size(), 10u * kRate);

  CBRG_SoundStream* once = layer.CreateStream("ten.ogg", 0);
  ASSERT_NE(once, nullptr);
  ASSERT_EQ(once->Play(0, 0), S_OK);
  auto s = Render(10 * kRate);
  EXPECT_LT(WorstError(s, decoded, 0, 10 * kRate), 1e-5);  // within 16-bit rounding
  s = Render(kRate / 2);
  EXPECT_EQ(once->Sound()->IsPlaying(), 0);  // stopped after its length
  EXPECT_LT(Rms(s, 0, 0, kRate / 2), 1e-4);
  layer.ReleaseStream(once);

  CBRG_SoundStream* loop = layer.CreateStream("ten.ogg", 0);
  ASSERT_NE(loop, nullptr);
  ASSERT_EQ(loop->Play(1, 0), S_OK);
  // 12 s of a 10 s file: the last 3 s, compared below, contain the wrap, where frame 220500 falls
  // back to index 0.
  s = Render(12 * kRate);
  EXPECT_EQ(loop->Sound()->IsPlaying(), 1);
  // Across the wrap the sound goes on from the file's start.
  EXPECT_LT(WorstError(s, decoded, 9 * kRate, 3 * kRate), 1e-5);
  EXPECT_EQ(layer.Device()->Underruns(), 0u);
}

// Looping goes back to the file's start at its end. With no data that would never yield a byte, so
// the stream must mark the end and stop despite the loop flag.
TEST_F(SoundLayerTest, LoopingStreamOfAnEmptyFileEndsInSilence) {
  Start();
  rig.dir.Write("empty.wav", WaveImage(1, 1, kRate, 16, ""));
  CBRG_SoundStream* stream = layer.CreateStream("empty.wav", 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Play(1, 0), S_OK);
  const auto s = Render(kRate);
  EXPECT_TRUE(stream->EndOfData());
  EXPECT_EQ(stream->Sound()->IsPlaying(), 0);
  EXPECT_EQ(Rms(s, 0, 0, kRate), 0.0);
  layer.ReleaseStream(stream);  // returns: the thread has nothing left to loop on
}

// The stream's file is cut short on the disk while it plays, then written whole again: the
// segments refilled meanwhile play as silence (nothing stale), the data does not end, and the
// next segments read on from where the reads failed.
TEST_F(SoundLayerTest, ReadErrorsGiveSilentSegmentsAndTheNextSegmentReadsOn) {
  Start();
  const std::string whole = WaveImage(1, 1, kRate, 16, Pcm16(Tone16(kRate, 8 * kRate, 440.0, 0.5)));
  const std::string path = rig.dir.Write("music.wav", whole);
  CBRG_SoundStream* stream = layer.CreateStream("music.wav", 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Play(0, 0), S_OK);
  // Plays 0.5 s before the cut, 1 s during it and 4.5 s after it, 6 s in all. With about 3 s
  // buffered, a failed refill is heard only that much later.
  std::vector<float> s = Render(kRate / 2);
  ASSERT_EQ(truncate(path.c_str(), 44), 0);  // the header only
  const std::vector<float> cut = Render(kRate);
  EXPECT_FALSE(stream->EndOfData());
  EXPECT_EQ(stream->Sound()->IsPlaying(), 1);
  rig.dir.Write("music.wav", whole);
  const std::vector<float> after = Render(9 * kRate / 2);
  s.insert(s.end(), cut.begin(), cut.end());
  s.insert(s.end(), after.begin(), after.end());
  // The first fill and the refills before the cut play to 3.25 s, the three segments refilled
  // while it lasted from there to 4 s; then the file plays on.
  EXPECT_GT(Rms(s, 0, 3 * kRate, kRate / 5), 0.2);
  EXPECT_EQ(Rms(s, 0, 33 * kRate / 10, 6 * kRate / 10), 0.0);
  EXPECT_GT(Rms(s, 0, 41 * kRate / 10, 18 * kRate / 10), 0.2);
  EXPECT_FALSE(stream->EndOfData());
  EXPECT_EQ(stream->Sound()->IsPlaying(), 1);
  layer.ReleaseStream(stream);
}

struct CreateFailure {
  const char* name;
  std::string image;
  const char* fileName;
};

TEST_F(SoundLayerTest, EachStreamCreationStepCanFailAndGivesNone) {
  Start();
  // In the slow row, 1 frame per second with 4-byte frames gives a segment of 0. The name wave.OGG
  // picks the Ogg decoder for RIFF data. A null fileName writes nothing and asks for none.ogg.
  const CreateFailure cases[] = {
      {"three channels: no buffer", WaveImage(1, 3, kRate, 16, std::string(600, '\0')), "three.wav"},
      {"non-PCM format: no buffer", WaveImage(2, 1, kRate, 16, std::string(600, '\0'), "ab"), "adpcm.wav"},
      {"rate too low for a segment", WaveImage(1, 2, 1, 16, std::string(600, '\0')), "slow.wav"},
      {"an Ogg name holding a wave", WaveImage(1, 1, kRate, 16, std::string(600, '\0')), "wave.OGG"},
      {"not found", "", nullptr},
  };
  for (const CreateFailure& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fileName != nullptr) rig.dir.Write(c.fileName, c.image);
    EXPECT_EQ(layer.CreateStream(c.fileName != nullptr ? c.fileName : "none.ogg", 0), nullptr);
    if (c.fileName != nullptr) {
      EXPECT_EQ(layer.CreateSound(c.fileName, 0), nullptr);
    }
  }
  EXPECT_EQ(layer.StreamCount(), 0u);
  // This manager is never initialised, so Create fails, and the stream's later calls must report
  // the missing setup instead of using a buffer.
  CBRG_SoundManager closed;
  CBRG_SoundStream stream;
  auto file = std::make_unique<CBRG_WaveFile>();
  EXPECT_EQ(stream.Create(std::move(file), 0, &closed), E_FAIL);
  EXPECT_EQ(stream.Play(0, 0), CO_E_NOTINITIALIZED);
  EXPECT_EQ(stream.Refill(), CO_E_NOTINITIALIZED);
  EXPECT_EQ(stream.Reset(), CO_E_NOTINITIALIZED);
}

TEST_F(SoundLayerTest, StreamsStopAndRestartWhileTheirThreadsRefill) {
  Start(true);
  rig.WriteOgg("a.ogg", Steps(2 * kRate));
  rig.WriteWave("b.wav", Steps(kRate));
  std::vector<float> out(2 * 512);
  // Rounds grow from 20 to 55 slices, b loops only in odd ones and the release order alternates,
  // so stops and releases meet the refill threads at varying points. The sound is not checked; the
  // calls must return and no stream may remain.
  for (int round = 0; round < 6; ++round) {
    CBRG_SoundStream* a = layer.CreateStream("a.ogg", 0);
    CBRG_SoundStream* b = layer.CreateStream("b.wav", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->Play(1, 0);
    b->Play(round % 2, 0);
    for (int i = 0; i < 20 + round * 7; ++i) {
      layer.Device()->RenderSamples(out.data(), 512);
      if (i % 9 == 4) {
        a->Sound()->Stop();
        a->Play(1, 0);
      }
    }
    layer.StartStreamFade(a, 1.0f, 0.0f, 100);
    layer.ReleaseStream(round % 2 == 0 ? a : b);
    layer.Device()->RenderSamples(out.data(), 512);
    layer.ReleaseStream(round % 2 == 0 ? b : a);
  }
  EXPECT_EQ(layer.StreamCount(), 0u);
}

TEST_F(SoundLayerTest, RealTimePaceWithRealThreadsPlaysTheDecodingWithoutUnderrun) {
  Start(true);
  const std::string path = rig.WriteOgg("five.ogg", Steps(5 * kRate));
  const std::vector<int16_t> decoded = Decode(path);
  // Load the machine a little while it plays.
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    volatile double x = 0;
    while (!stop.load()) x = x + std::sin(x);
  });
  CBRG_SoundStream* stream = layer.CreateStream("five.ogg", 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Play(0, 0), S_OK);
  std::vector<float> s(static_cast<size_t>(5) * kRate * 2);
  const uint32_t slice = kRate / 100;
  const uint32_t start = GetTickCount();
  for (uint32_t done = 0; done < 5 * kRate; done += slice) {
    layer.Device()->RenderSamples(s.data() + static_cast<size_t>(done) * 2, std::min(slice, 5 * kRate - done));
    // Pacing counts from the start time, not from the previous slice, so late wake-ups do not add
    // up. The last slice has only 30 of its 220 frames: 501 x 220 = 110220 of 110250.
    const uint32_t due = static_cast<uint32_t>(uint64_t(done) * 1000 / kRate);
    const uint32_t now = GetTickCount() - start;
    if (now < due) platform::Sleep(due - now);
  }
  stop = true;
  busy.join();
  EXPECT_LT(WorstError(s, decoded, 0, 5 * kRate - slice), 1e-5);
  EXPECT_EQ(layer.Device()->Underruns(), 0u);
}

// Sets no opener, so Init needs a working sound driver and the test is skipped without one. The
// file lasts 1 s and the wait 1.5 s, so the stream still plays only if it has looped.
TEST(SoundLayerDevice, NullDriverStreamPlaysInRealTimeWithoutUnderrun) {
  AudioRig rig;
  CBRG_SoundManager layer;
  layer.SetFileSystem(&rig.fileSystem);
  if (layer.Init(nullptr, DSSCL_PRIORITY, 2, kRate, 16, 0) != S_OK) {
    GTEST_SKIP() << "no sound device (run with ALSOFT_DRIVERS=null)";
  }
  rig.WriteWave("w.wav", Steps(kRate));
  CBRG_SoundStream* stream = layer.CreateStream("w.wav", 0);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Play(1, 0), S_OK);
  platform::Sleep(1500);
  EXPECT_EQ(stream->Sound()->IsPlaying(), 1);
  EXPECT_EQ(layer.Device()->Underruns(), 0u);
}

}  // namespace
