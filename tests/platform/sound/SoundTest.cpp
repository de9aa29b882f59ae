/*
 * Checks sound buffers, the 3D listener and reverb environments by measuring the samples that a
 * loopback device renders into memory. The fixture opens the device and takes the listener from a
 * primary buffer; a test then fills a secondary buffer with a tone, starts it, renders frames and
 * compares level or pitch per channel. The play cursor moves with the frames rendered, so the
 * tests count frames instead of waiting on a clock. Volume, position and environment persist
 * between renders, which makes the order of the steps inside a test matter. The last test stands
 * apart and opens the default output device.
 */
#include "platform/sound/Sound.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/AudioSamples.h"

using namespace platform;
using testaudio::Db;
using testaudio::Rms;

namespace {

// Frames per second of the device and of the buffers alike. It does not divide evenly by 4: kRate
// / 4 is 5512, not 5512.5.
constexpr uint32_t kRate = 22050;

// Each test gets its own device, primary buffer and listener, so a gain, rolloff or environment
// set in one test cannot reach the next.
class SoundDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Device = SoundDevice::OpenLoopback(kRate);
    ASSERT_NE(m_Device, nullptr);
    DSBUFFERDESC d;
    // The listener is queried from this buffer, so the primary is created first and with the 3D
    // flag.
    d.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    ASSERT_EQ(m_Device->CreateSoundBuffer(d, &m_Primary), S_OK);
    ASSERT_EQ(m_Device->QueryListener(m_Primary.get(), &m_Listener), S_OK);
  }
  void TearDown() override {
    // Buffers go before the device that made them. Buffers local to a test body are already
    // destroyed when TearDown runs.
    m_Primary.reset();
    m_Device.reset();
  }

  static WAVEFORMATEX Format(uint16_t channels, uint16_t bits = 16) {
    // Bytes per frame: mono 16-bit gives 1 * 16 / 8 = 2, hence 22050 * 2 = 44100 bytes per second.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, kRate, kRate * align, align, bits, 0};
  }

  // A buffer holding a tone, filled through Lock/Unlock.
  std::unique_ptr<SoundBuffer> ToneBuffer(uint32_t flags, uint32_t frames, double hz = 440.0) {
    const WAVEFORMATEX f = Format(1);
    DSBUFFERDESC d;
    d.dwFlags = flags | DSBCAPS_CTRLVOLUME;
    // Two bytes per frame, since the format is mono 16-bit.
    d.dwBufferBytes = frames * 2;
    d.lpwfxFormat = &f;
    std::unique_ptr<SoundBuffer> b;
    // EXPECT instead of ASSERT, because ASSERT macros need a function returning void. Callers
    // therefore check the returned pointer for null themselves.
    EXPECT_EQ(m_Device->CreateSoundBuffer(d, &b), S_OK);
    if (b == nullptr) return nullptr;
    const auto tone = testaudio::Tone16(kRate, frames, hz, 0.5);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    // With DSBLOCK_ENTIREBUFFER the offset and size arguments are ignored, and the one region
    // returned covers the whole buffer, so no second pointer is needed.
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), S_OK);
    std::memcpy(p1, tone.data(), n1);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), S_OK);
    return b;
  }

  std::vector<float> Render(uint32_t frames) {
    // Two interleaved floats per frame; index 0 is the left channel and index 1 the right in the
    // measurements below.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    EXPECT_EQ(m_Device->RenderSamples(out.data(), frames), S_OK);
    return out;
  }

  std::unique_ptr<SoundDevice> m_Device;
  std::unique_ptr<SoundBuffer> m_Primary;
  // Borrowed from the primary buffer; the fixture never frees it.
  SoundListener* m_Listener = nullptr;
};

TEST_F(SoundDeviceTest, VolumeInHundredthsOfDecibelScalesTheLevel) {
  // One second of 440 Hz holds a whole number of cycles, so the loop joins without a click that
  // would disturb the measured level.
  auto b = ToneBuffer(0, kRate);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  const auto full = Render(kRate / 2);
  // The first 2000 frames are skipped so that the start of the sound, or later a gain change, does
  // not count; 2000 + 8000 stays within the 11025 frames rendered.
  const double ref = Rms(full, 0, 2000, 8000);
  ASSERT_GT(ref, 0.05);
  ASSERT_EQ(b->SetVolume(-2000), S_OK);
  const auto down = Render(kRate / 2);
  // -2000 hundredths are -20 dB, a tenth of the reference amplitude.
  EXPECT_NEAR(Db(Rms(down, 0, 2000, 8000) / ref), -20.0, 0.2);
  ASSERT_EQ(b->SetVolume(-10000), S_OK);
  const auto silent = Render(kRate / 4);
  // -10000 is the bottom of the range and means true silence, not just a very small gain, hence
  // the exact comparison with zero.
  EXPECT_EQ(Rms(silent, 0, 1000, 4000), 0.0);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
  // The primary buffer's volume is the listener gain.
  ASSERT_EQ(b->SetVolume(0), S_OK);
  ASSERT_EQ(m_Primary->SetVolume(-1000), S_OK);
  const auto primary = Render(kRate / 2);
  EXPECT_NEAR(Db(Rms(primary, 0, 2000, 8000) / ref), -10.0, 0.2);
}

TEST_F(SoundDeviceTest, ThreeDimensionalBufferPansToTheSideAndFollowsTheExponentLaw) {
  auto b = ToneBuffer(DSBCAPS_CTRL3D, kRate);
  ASSERT_NE(b, nullptr);
  // With the minimum distance at 1, a source at distance 1 is not attenuated, so the first level
  // measured serves as the reference for the distances below.
  ASSERT_EQ(b->SetMinDistance(1.0f, DS3D_IMMEDIATE), S_OK);
  ASSERT_EQ(b->SetMaxDistance(4.0f, DS3D_IMMEDIATE), S_OK);
  ASSERT_EQ(b->SetPosition(1.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), S_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  auto s = Render(kRate / 2);
  const double right = Rms(s, 1, 2000, 8000);
  EXPECT_GT(right, 0.1);
  EXPECT_LT(Rms(s, 0, 2000, 8000), right / 100);

  ASSERT_EQ(b->SetPosition(-1.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), S_OK);
  s = Render(kRate / 2);
  // Mirrored to the left, the source must be as loud there as it was on the right.
  EXPECT_NEAR(Rms(s, 0, 2000, 8000), right, right * 0.01);

  ASSERT_EQ(m_Listener->SetRolloffFactor(5.0f, DS3D_IMMEDIATE), S_OK);
  ASSERT_EQ(b->SetPosition(-2.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), S_OK);
  s = Render(kRate / 2);
  // Level falls as (distance / minimum) to the power of minus rolloff: 2^-5 = 1/32, which is -30.1
  // dB. An inverse law would give 1 / (1 + 5 * 1) = 1/6, about -15.6 dB, so the check tells the
  // two apart.
  EXPECT_NEAR(Db(Rms(s, 0, 2000, 8000) / right), -30.1, 0.3);
  ASSERT_EQ(b->SetPosition(-4.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), S_OK);
  s = Render(kRate / 2);
  const double atMax = Rms(s, 0, 2000, 8000);
  ASSERT_EQ(b->SetPosition(-8.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), S_OK);
  s = Render(kRate / 2);
  // Beyond the maximum distance of 4 the attenuation stops growing, so 8 units sound like 4.
  EXPECT_NEAR(Rms(s, 0, 2000, 8000), atMax, atMax * 0.01);
}

TEST_F(SoundDeviceTest, DeferredSettingsWaitForTheCommit) {
  auto b = ToneBuffer(DSBCAPS_CTRL3D, kRate);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->SetPosition(1.0f, 0.0f, 0.0f, DS3D_IMMEDIATE), S_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  ASSERT_EQ(b->SetPosition(-1.0f, 0.0f, 0.0f, DS3D_DEFERRED), S_OK);
  auto s = Render(kRate / 4);
  // The deferred move to the left is pending, so the right channel must still dominate.
  EXPECT_GT(Rms(s, 1, 1000, 4000), 10 * Rms(s, 0, 1000, 4000));
  ASSERT_EQ(m_Listener->CommitDeferredSettings(), S_OK);
  s = Render(kRate / 4);
  EXPECT_GT(Rms(s, 0, 1000, 4000), 10 * Rms(s, 1, 1000, 4000));
  DS3DBUFFER p;
  ASSERT_EQ(b->GetAllParameters(&p), S_OK);
  // After the commit the parameters read back also show the new position.
  EXPECT_EQ(p.vPosition.x, -1.0f);
}

TEST_F(SoundDeviceTest, StopKeepsThePositionAndAFinishedOneShotReplaysFromItsStart) {
  // 2205 frames, or 4410 bytes: long enough to stop in the middle, short enough to run out below.
  auto b = ToneBuffer(0, kRate / 10);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->Play(0, 0, 0), S_OK);
  Render(1024);
  ASSERT_EQ(b->Stop(), S_OK);
  uint32_t at = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&at, &write), S_OK);
  // Positions are in bytes: 1024 frames of 2 bytes each.
  EXPECT_EQ(at, 2048u);
  Render(1024);
  uint32_t still = 0;
  ASSERT_EQ(b->GetCurrentPosition(&still, nullptr), S_OK);
  EXPECT_EQ(still, at);
  uint32_t status = 0;
  ASSERT_EQ(b->GetStatus(&status), S_OK);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(b->Play(0, 0, 0), S_OK);
  // Play resumed at frame 1024, so 1181 frames were left and 4410 rendered frames go well past the
  // end.
  Render(kRate / 5);  // runs out
  ASSERT_EQ(b->GetStatus(&status), S_OK);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(b->Play(0, 0, 0), S_OK);
  // 1102 frames are half the buffer, so the sound is still playing when the status is read.
  const auto again = Render(kRate / 20);
  EXPECT_GT(Rms(again, 0, 100, 800), 0.1);
  ASSERT_EQ(b->GetStatus(&status), S_OK);
  // Exact equality also shows that the looping bit is not set.
  EXPECT_EQ(status, DSBSTATUS_PLAYING);
  ASSERT_EQ(b->Restore(), S_OK);
}

// One refused description per row. Apart from the rule under test the values are valid, so the
// expected code can only come from that rule: the 24-bit row uses 1026 bytes, which is 342 whole
// frames of 3 bytes.
struct BadDesc {
  const char* name;
  uint32_t flags;
  uint16_t tag, channels, bits;
  uint32_t bytes;
  HRESULT expected;
};

TEST_F(SoundDeviceTest, BufferDescriptionsOutsideDirectSoundRulesAreRefused) {
  const BadDesc cases[] = {
      {"3D needs mono", DSBCAPS_CTRL3D, 1, 2, 16, 1024, DSERR_INVALIDPARAM},
      {"empty buffer", 0, 1, 1, 16, 0, DSERR_INVALIDPARAM},
      {"24-bit", 0, 1, 1, 24, 1026, DSERR_BADFORMAT},
      {"three channels", 0, 1, 3, 16, 1026, DSERR_BADFORMAT},
      {"non-PCM tag", 0, 2, 1, 16, 1024, DSERR_BADFORMAT},
      {"size not whole frames", 0, 1, 2, 16, 1022, DSERR_INVALIDPARAM},
  };
  for (const BadDesc& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t align = static_cast<uint16_t>(c.channels * c.bits / 8);
    const WAVEFORMATEX f{c.tag, c.channels, kRate, kRate * align, align, c.bits, 0};
    DSBUFFERDESC d;
    d.dwFlags = c.flags;
    d.dwBufferBytes = c.bytes;
    d.lpwfxFormat = &f;
    std::unique_ptr<SoundBuffer> b;
    EXPECT_EQ(m_Device->CreateSoundBuffer(d, &b), c.expected);
    // A refused call must not hand out a buffer.
    EXPECT_EQ(b, nullptr);
  }
}

TEST_F(SoundDeviceTest, StreamingBufferSignalsEachNotificationAsThePlayCursorPassesIt) {
  // The division comes first so that the segment holds whole samples: 5512 * 2 = 11024 bytes.
  // Multiplying first would give 11025, which splits a sample.
  constexpr uint32_t kSegment = kRate / 4 * 2;  // a quarter second of mono 16-bit
  const WAVEFORMATEX f = Format(1);
  DSBUFFERDESC d;
  d.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;
  d.dwBufferBytes = 4 * kSegment;
  d.lpwfxFormat = &f;
  std::unique_ptr<SoundBuffer> b;
  ASSERT_EQ(m_Device->CreateSoundBuffer(d, &b), S_OK);
  Event events[4];
  DSBPOSITIONNOTIFY notes[4];
  // Each notification sits on the last byte of its segment: 11023, 22047, 33071 and 44095.
  for (int k = 0; k < 4; ++k) notes[k] = {(k + 1) * kSegment - 1, &events[k]};
  ASSERT_EQ(b->SetNotificationPositions(4, notes), S_OK);
  // Segment k holds a tone of 300 + 100 k Hz.
  for (uint32_t k = 0; k < 4; ++k) {
    void *p1 = nullptr, *p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Every segment ends within the buffer, so this lock does not wrap and the first region takes
    // the whole tone.
    ASSERT_EQ(b->Lock(k * kSegment, kSegment, &p1, &n1, &p2, &n2, 0), S_OK);
    const auto tone = testaudio::Tone16(kRate, kSegment / 2, 300.0 + 100.0 * k, 0.5);
    std::memcpy(p1, tone.data(), n1);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), S_OK);
  }
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  const uint32_t quarter = kRate / 4;
  // Six quarters over four segments: the last two show that playback wrapped to segments 0 and 1.
  for (uint32_t k = 0; k < 6; ++k) {
    const auto s = Render(quarter);
    const uint32_t seg = k % 4;
    EXPECT_GT(testaudio::Goertzel(s, 0, 1000, quarter - 2000, 300.0 + 100.0 * seg, kRate), 0.2) << k;
    // The segment just played has notified; the one after has not yet.
    EXPECT_TRUE(events[(seg + 3) % 4].Wait(0) || k == 0) << k;
  }
  // A wrapping lock gives two regions.
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  // Starts at 33072 and asks for 22048 bytes: 11024 up to the end of the buffer, and the remaining
  // 11024 from its start.
  ASSERT_EQ(b->Lock(3 * kSegment, 2 * kSegment, &p1, &n1, &p2, &n2, 0), S_OK);
  EXPECT_EQ(n1, kSegment);
  EXPECT_EQ(n2, kSegment);
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), S_OK);
  EXPECT_EQ(m_Device->Underruns(), 0u);
  ASSERT_EQ(b->Stop(), S_OK);
  uint32_t status = 1;
  ASSERT_EQ(b->GetStatus(&status), S_OK);
  EXPECT_EQ(status, 0u);
}

TEST_F(SoundDeviceTest, EaxEnvironmentGivesAReverbTail) {
  ASSERT_TRUE(m_Device->HasEnvironments());
  EXPECT_EQ(m_Device->SetEnvironment(26), DSERR_INVALIDPARAM);
  // Renders a second around a burst of 0.2 s and measures from 0.5 s to 0.75 s, long after the dry
  // sound has ended, so what is left there is reverb.
  auto burst = [&](bool wet) {
    if (wet) {
      EXPECT_EQ(m_Device->SetEnvironment(8), S_OK);  // cave
    }
    auto b = ToneBuffer(DSBCAPS_CTRL3D, kRate / 5);
    EXPECT_EQ(b->SetPosition(0.0f, 0.0f, 1.0f, DS3D_IMMEDIATE), S_OK);
    EXPECT_EQ(b->Play(0, 0, 0), S_OK);
    const auto s = Render(kRate);
    return Rms(s, 0, kRate / 2, kRate / 4);
  };
  // The dry run has to come first, because the environment stays set on the device after the wet
  // one.
  EXPECT_LT(burst(false), 0.001);
  EXPECT_GT(burst(true), 0.003);
}

TEST(SoundDeviceOpen, DefaultDeviceOpensOnTheNullDriverOrReportsNone) {
  // With ALSOFT_DRIVERS=null the default device exists; without any device Open gives none.
  auto d = SoundDevice::Open();
  if (d == nullptr) {
    GTEST_SKIP() << "no sound device";
  }
  EXPECT_STRNE(d->DeviceName(), "");
  EXPECT_FALSE(d->IsLoopback());
}

}  // namespace
