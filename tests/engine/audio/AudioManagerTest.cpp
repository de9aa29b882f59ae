#include "engine/audio/AudioManager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/crash/Crash.h"

#include "tests/common/RefusedThreadStart.h"
#include "tests/engine/audio/AudioTestRig.h"

using namespace platform;
using namespace testaudio;

namespace {

class FakeUsage : public CBRG_SoundUsage {
 public:
  void CountSound(uint32_t index) override { ++counts[index]; }
  uint32_t SortedSounds(SoundUsagePair* out, uint32_t max) override {
    const uint32_t n = std::min<uint32_t>(max, static_cast<uint32_t>(pairs.size()));
    std::copy(pairs.begin(), pairs.begin() + n, out);
    return n;
  }
  std::map<uint32_t, int> counts;
  std::vector<SoundUsagePair> pairs;
};

CBRG_Matrix View(const CBRG_Vector3& eye, const CBRG_Vector3& at) {
  CBRG_Matrix m;
  EXPECT_EQ(MatrixLookAt(&m, eye, at, CBRG_Vector3{0.0f, 1.0f, 0.0f}), S_OK);
  return m;
}

CBRG_Matrix Identity() {
  CBRG_Matrix m;
  m.SetIdentity();
  return m;
}

constexpr uint32_t kTone = 0, kBeep = 1, kMusicA = 2, kMusicB = 3, kShort = 4, kMissing = 6, kOggWave = 7;

class AudioManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio.SetLog(&rig.log);
    audio.SetSoundUsage(&usage);
    AudioRig::UseLoopback(&audio, false);
  }

  void Start(int32_t sound3D = 1) {
    rig.WriteWave("tone.wav", Tone16(kRate, kRate, 440.0, 0.5));
    rig.WriteWave("beep.wav", Tone16(kRate, kRate, 880.0, 0.5));
    rig.WriteWave("short.wav", Tone16(kRate, kRate / 10, 880.0, 0.5));
    rig.dir.Write("wave.ogg", WaveImage(1, 1, kRate, 16, Pcm16(Tone16(kRate, 100, 440.0, 0.5))));
    // Index 5 is a gap; 6 names a missing file; 7 a wave under an Ogg name.
    rig.dir.Write("SndList.txt",
                  "0 tone.wav\r\n1 beep.wav\r\n2 a.ogg\r\n3 b.ogg\r\n4 short.wav\r\n6 none.wav\r\n7 wave.ogg\r\n");
    ASSERT_EQ(audio.Init(nullptr, 0, sound3D, &rig.fileSystem), S_OK);
    ASSERT_EQ(audio.LoadSoundList("SndList.txt"), S_OK);
  }
  void WriteMusic() {
    rig.WriteOgg("a.ogg", Tone16(kRate, 8 * kRate, 440.0, 0.5));
    rig.WriteOgg("b.ogg", Tone16(kRate, 8 * kRate, 660.0, 0.5));
  }
  std::vector<float> Render(uint32_t frames) { return AudioRig::Render(&audio, frames); }

  AudioRig rig;
  FakeUsage usage;
  CBRG_AudioManager audio;
};

TEST_F(AudioManagerTest, ToneSoundsOnTheSideOfAMovedTurnedCamera) {
  Start();
  const CBRG_Vector3 eye(1000.0f, 0.0f, 1000.0f);
  // Facing +x the camera's right is -z.
  audio.Update(1.0f, View(eye, CBRG_Vector3{2000.0f, 0.0f, 1000.0f}));
  ASSERT_NE(audio.PlaySound(kTone, 1.0f, CBRG_Vector3{1000.0f, 0.0f, 700.0f}, 0x03), nullptr);
  auto s = Render(kRate / 4);
  EXPECT_GT(Rms(s, 1, 1000, 4000), 10 * Rms(s, 0, 1000, 4000));
  // Turned round: the same sound is on the left after the next update.
  audio.Update(1.2f, View(eye, CBRG_Vector3{0.0f, 0.0f, 1000.0f}));
  s = Render(kRate / 4);
  EXPECT_GT(Rms(s, 0, 1000, 4000), 10 * Rms(s, 1, 1000, 4000));
}

TEST_F(AudioManagerTest, DistanceFollowsRolloffFiveFromTheMinimumAndStopsAtTheMaximum) {
  Start();
  audio.Update(1.0f, Identity());
  auto level = [&](float z) {
    SoundInstance* i = audio.PlaySound(kTone, 1.0f, CBRG_Vector3{0.0f, 0.0f, z}, 0x03);
    EXPECT_NE(i, nullptr);
    const auto s = Render(kRate / 4);
    audio.StopSound(i);
    audio.CacheSound(i);
    return Rms(s, 0, 1000, 4000);
  };
  const double atMin = level(400.0f);  // 8 units
  EXPECT_NEAR(Db(level(800.0f) / atMin), -30.1, 0.3);
  EXPECT_NEAR(Db(level(1600.0f) / atMin), -60.2, 0.5);
  // At the maximum (100 units) the law gives -110 dB, below the mixer's silence; the clamp
  // itself is measured in the device tests. The buffer carries the distances.
  SoundInstance* i = audio.PlaySound(kTone, 1.0f, CBRG_Vector3{0.0f, 0.0f, 7000.0f}, 0x03);
  ASSERT_NE(i, nullptr);
  DS3DBUFFER p;
  ASSERT_EQ(i->Sound()->Buffer()->GetAllParameters(&p), S_OK);
  EXPECT_EQ(p.flMinDistance, 8.0f);
  EXPECT_EQ(p.flMaxDistance, 100.0f);
  EXPECT_FLOAT_EQ(p.vPosition.z, 140.0f);
}

TEST_F(AudioManagerTest, SoundVolumeReachesPlayingSounds) {
  Start(0);
  ASSERT_NE(audio.PlaySound(kTone, 0.0f, CBRG_Vector3(), 0x01), nullptr);
  const double ref = Rms(Render(kRate / 4), 0, 1000, 4000);
  ASSERT_GT(ref, 0.05);
  audio.SetSoundVolume(-2000);
  EXPECT_NEAR(Db(Rms(Render(kRate / 4), 0, 1000, 4000) / ref), -20.0, 0.2);
  audio.SetSoundVolume(-10000);
  EXPECT_EQ(Rms(Render(kRate / 4), 0, 1000, 4000), 0.0);
  // A sound started later takes the stored volume.
  audio.SetSoundVolume(-2000);
  SoundInstance* beep = audio.PlaySound(kBeep, 0.0f, CBRG_Vector3(), 0x01);
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->Sound()->m_Volume, -2000);
  audio.SetInstanceFade(beep, 0.5f);
  EXPECT_EQ(beep->Sound()->m_Fade, 0.5f);
}

TEST_F(AudioManagerTest, CrossFadeBringsTheNewTrackUpOverTwoAndAHalfSecondsAndDropsTheOldOneAtFive) {
  TestTick tick;
  WriteMusic();
  Start();
  ASSERT_EQ(audio.PlayMusic(kMusicA, 0.0f, 1, 0), S_OK);
  const auto before = Render(kRate / 4);
  const double full = Goertzel(before, 0, 0, kRate / 4, 440.0, kRate);
  ASSERT_GT(full, 0.1);
  ASSERT_EQ(audio.PlayMusic(kMusicB, 0.25f, 1, 0), S_OK);
  EXPECT_EQ(audio.GetCurrentMusic(), int32_t(kMusicB));
  std::vector<double> a, b;
  for (int w = 0; w < 22; ++w) {
    const auto s = Render(kRate / 4);
    a.push_back(Goertzel(s, 0, 0, kRate / 4, 440.0, kRate));
    b.push_back(Goertzel(s, 0, 0, kRate / 4, 660.0, kRate));
    tick.now += 250;
    audio.UpdateFades(tick.now);
    audio.Update(0.25f + 0.25f * (w + 1), Identity());
    EXPECT_EQ(audio.IsMusicPlaying(), 1);
    // The update at 5 s releases the old stream.
    EXPECT_EQ(audio.StreamCount(), w < 19 ? 2u : 1u) << w;
  }
  // Window w plays with the factors of w quarter seconds: the new track at 0.1 w (until 1),
  // the old one at 1 - 0.05 w; a factor f takes (1 - f) x 100 dB off.
  for (int w = 6; w < 10; ++w) EXPECT_NEAR(Db(b[w] / full), -100.0 * (1.0 - 0.1 * w), 1.0) << w;
  for (int w = 10; w < 22; ++w) EXPECT_NEAR(Db(b[w] / full), 0.0, 0.5) << w;
  for (int w = 1; w < 9; ++w) EXPECT_NEAR(Db(a[w] / full), -5.0 * w, 1.0) << w;
  for (int w = 20; w < 22; ++w) EXPECT_LT(a[w], full * 1e-3) << w;
  EXPECT_EQ(audio.SlotA().index, int32_t(kMusicB));
  EXPECT_EQ(audio.SlotB().stream, nullptr);
}

TEST_F(AudioManagerTest, MusicStatesFollowPlayStopAndImmediate) {
  TestTick tick;
  WriteMusic();
  Start();
  // The same track again: a stopped one restarts without a fade, a playing one is left alone.
  ASSERT_EQ(audio.PlayMusic(kMusicA, 0.0f, 1, 0), S_OK);
  audio.SlotA().stream->Sound()->Stop();
  EXPECT_EQ(audio.IsMusicPlaying(), 0);
  EXPECT_EQ(audio.PlayMusic(kMusicA, 0.1f, 1, 0), S_OK);
  EXPECT_EQ(audio.IsMusicPlaying(), 1);
  EXPECT_EQ(audio.FadeCount(), 0u);

  // Stop, then a new track a second later: it fades in and the old one goes 5 s after the stop.
  audio.StopMusic(1.0f);
  EXPECT_EQ(audio.StopPending(), 1);
  ASSERT_EQ(audio.PlayMusic(kMusicB, 2.0f, 1, 0), S_OK);
  EXPECT_EQ(audio.StopPending(), 0);
  EXPECT_EQ(audio.CrossFading(), 1);
  EXPECT_EQ(audio.PlayMusic(kMusicA, 2.5f, 1, 0), E_FAIL);  // slot B is busy
  audio.Update(5.9f, Identity());
  EXPECT_EQ(audio.StreamCount(), 2u);
  audio.Update(6.05f, Identity());
  EXPECT_EQ(audio.StreamCount(), 1u);
  EXPECT_EQ(audio.SlotA().index, int32_t(kMusicB));
  EXPECT_EQ(audio.CrossFading(), 0);

  // A cross-fade cut short by an immediate play: one stream, no fade.
  ASSERT_EQ(audio.PlayMusic(kMusicA, 7.0f, 1, 0), S_OK);
  EXPECT_EQ(audio.StreamCount(), 2u);
  ASSERT_EQ(audio.PlayMusic(kMusicB, 7.5f, 1, 1), S_OK);
  EXPECT_EQ(audio.StreamCount(), 1u);
  EXPECT_EQ(audio.CrossFading(), 0);
  EXPECT_EQ(audio.GetCurrentMusic(), int32_t(kMusicB));

  // A stop during a cross-fade ends both 5 s after the stop.
  ASSERT_EQ(audio.PlayMusic(kMusicA, 8.0f, 1, 0), S_OK);
  audio.StopMusic(9.0f);
  audio.Update(13.9f, Identity());
  EXPECT_EQ(audio.StreamCount(), 2u);
  audio.Update(14.05f, Identity());
  EXPECT_EQ(audio.StreamCount(), 0u);
  EXPECT_EQ(audio.GetCurrentMusic(), -1);
  EXPECT_EQ(audio.IsMusicPlaying(), 0);

  // A track that cannot be opened.
  EXPECT_EQ(audio.PlayMusic(kMissing, 15.0f, 1, 0), E_FAIL);
  EXPECT_NE(rig.log.All().find("ERROR: Could not load sound none.wav (6)\n"), std::string::npos);
  audio.SetMusicVolume(-3000);
  EXPECT_EQ(audio.MusicVolume(), -3000);
}

// The update thread fades the music while the main thread stops it: the stop reads the fade
// factors under the layer's lock. Shutting down with a fade in flight ends the thread, and the
// layer starts again and plays.
TEST_F(AudioManagerTest, StoppingMusicWhileTheUpdateThreadFadesItAndRestarting) {
  // The tick the update thread reads; set back to the system's when the test ends.
  struct SharedTick {
    SharedTick() { platform::SetTickSourceForTest([this] { return now.load(); }); }
    ~SharedTick() { platform::SetTickSourceForTest(nullptr); }
    std::atomic<uint32_t> now{100000};
  } tick;
  std::atomic<uint32_t>& now = tick.now;
  WriteMusic();
  AudioRig::UseLoopback(&audio, true);
  Start();
  float t = 0.0f;
  for (int round = 0; round < 4; ++round) {
    ASSERT_EQ(audio.PlayMusic(kMusicA, t, 1, 1), S_OK);
    ASSERT_EQ(audio.PlayMusic(kMusicB, t + 0.1f, 1, 0), S_OK);  // a cross-fade: two fades run
    CBRG_Sound* old = audio.SlotA().stream->Sound();
    for (int spin = 0; spin < 1000000 && old->Fade() == 1.0f; ++spin) {
      now += 25;
      std::this_thread::yield();
    }
    EXPECT_LT(old->Fade(), 1.0f) << round;
    audio.StopMusic(t + 0.5f);
    EXPECT_EQ(audio.StopPending(), 1);
    audio.Update(t + 6.0f, Identity());
    EXPECT_EQ(audio.StreamCount(), 0u) << round;
    t += 10.0f;
  }
  // Managers destroyed while their stop fades run, then one more started and playing.
  for (int life = 0; life < 2; ++life) {
    CBRG_AudioManager other;
    other.SetLog(&rig.log);
    AudioRig::UseLoopback(&other, true);
    ASSERT_EQ(other.Init(nullptr, 0, 1, &rig.fileSystem), S_OK);
    ASSERT_EQ(other.LoadSoundList("SndList.txt"), S_OK);
    ASSERT_EQ(other.PlayMusic(kMusicA, t, 1, 1), S_OK);
    EXPECT_EQ(other.IsMusicPlaying(), 1);
    other.StopMusic(t);
    now += 100;
  }
}

TEST_F(AudioManagerTest, NearestTwoRequestsStartNextUpdateAndOldOnesAreDropped) {
  Start();
  audio.Update(10.0f, View(CBRG_Vector3{500.0f, 0.0f, 0.0f}, CBRG_Vector3{500.0f, 0.0f, 100.0f}));
  // Distances from the camera at x = 500, not from the view matrix's translation row
  // (-500, 0, 0): measured from that row the tone would be the nearest.
  audio.PlaySound(kTone, 10.0f, CBRG_Vector3{-400.0f, 0.0f, 0.0f}, 0);
  audio.PlaySound(kShort, 10.0f, CBRG_Vector3{500.0f, 0.0f, 100.0f}, 0);
  audio.PlaySound(kBeep, 10.0f, CBRG_Vector3{500.0f, 0.0f, 200.0f}, 0);
  EXPECT_EQ(audio.PendingRequests(), 3u);
  audio.Update(10.05f, View(CBRG_Vector3{500.0f, 0.0f, 0.0f}, CBRG_Vector3{500.0f, 0.0f, 100.0f}));
  uint32_t looping = 0, playing = 0, cached = 0;
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(playing, 2u);
  EXPECT_EQ(usage.counts[kShort], 1);
  EXPECT_EQ(usage.counts[kBeep], 1);
  EXPECT_EQ(usage.counts[kTone], 0);
  EXPECT_EQ(audio.PendingRequests(), 1u);
  audio.Update(10.51f, Identity());
  EXPECT_EQ(audio.PendingRequests(), 0u);
  EXPECT_EQ(usage.counts[kTone], 0);  // too old: dropped
  for (int i = 0; i < 21; ++i) audio.PlaySound(kBeep, 11.0f, CBRG_Vector3(), 0);
  EXPECT_EQ(audio.PendingRequests(), 20u);
  audio.ClearSounds();
  EXPECT_EQ(audio.PendingRequests(), 0u);
}

TEST_F(AudioManagerTest, FinishedSoundsMoveToTheCacheOnlyAfterHalfASecondAndUpdatesAreThrottled) {
  Start();
  audio.Update(1.0f, Identity());
  ASSERT_NE(audio.PlaySoundNow(kShort, 1.0f, CBRG_Vector3(), 0), nullptr);
  Render(kRate / 5);  // 0.1 s of sound: finished
  uint32_t looping = 0, playing = 0, cached = 0;
  audio.Update(1.3f, Identity());  // younger than 0.5 s
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(playing, 1u);
  audio.Update(1.55f, Identity());
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(playing, 0u);
  EXPECT_EQ(cached, 1u);
  // Less than 0.1 s after the last listener update only requests run; a clock that went back
  // counts as a second.
  ASSERT_NE(audio.PlaySoundNow(kShort, 0.0f, CBRG_Vector3(), 0), nullptr);
  Render(kRate / 5);
  audio.Update(1.6f, Identity());
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(playing, 1u);
  audio.Update(1.0f, Identity());
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(playing, 0u);
}

TEST_F(AudioManagerTest, CacheIsReusedFromItsStartAndThirtyActiveRefuseNewSounds) {
  Start();
  SoundInstance* loop = audio.PlaySound(kTone, 0.0f, CBRG_Vector3(), 0x01);
  ASSERT_NE(loop, nullptr);
  Render(kRate / 2);
  audio.CacheSound(loop);
  EXPECT_EQ(loop->Sound()->IsPlaying(), 0);  // a cached looping sound is stopped
  SoundInstance* again = audio.PlaySoundNow(kTone, 0.0f, CBRG_Vector3(), 0);
  EXPECT_EQ(again, loop);
  uint32_t cursor = 1;
  ASSERT_EQ(again->Sound()->Buffer()->GetCurrentPosition(&cursor, nullptr), S_OK);
  EXPECT_EQ(cursor, 0u);
  audio.CacheSound(again);
  audio.CacheSound(again);  // twice: no harm
  EXPECT_EQ(audio.ActiveCount(), 0);

  std::vector<SoundInstance*> held;
  for (int i = 0; i < 30; ++i) held.push_back(audio.LoadSound(kBeep));
  EXPECT_EQ(audio.ActiveCount(), 30);
  EXPECT_EQ(audio.LoadSound(kShort), nullptr);  // not cached: the cache is emptied, then refused
  uint32_t looping = 0, playing = 0, cached = 0;
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(cached, 0u);
  audio.CacheSound(held[3]);
  EXPECT_EQ(audio.LoadSound(kBeep), held[3]);  // cached: reused
  EXPECT_EQ(audio.ActiveCount(), 30);
}

// A buffer gone before its instance lets it go faults inside the eviction step: the crash
// report names that place, whether the cache makes room for a new sound or the shut-down
// releases the looping sounds.
struct EvictionFaultRow {
  const char* name;
  bool atShutdown;
};
void PrintTo(const EvictionFaultRow& row, std::ostream* os) { *os << row.name; }

class AudioEvictionFaultTest : public AudioManagerTest, public ::testing::WithParamInterface<EvictionFaultRow> {};

TEST_P(AudioEvictionFaultTest, AFaultWhileLettingASoundGoNamesTheEvictionInTheCrashReport) {
  Start();
  const bool atShutdown = GetParam().atShutdown;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(rig.dir.Path().c_str()) != 0) _exit(120);
    if (!GEN_EXCEPTION::Prepare("audio.rpt") || !GEN_EXCEPTION::Install()) _exit(121);
    GEN_EXCEPTION::SetCallback([] { _exit(1); });
    SoundInstance* stale = audio.PlaySound(kTone, 0.0f, CBRG_Vector3(), 0x01);
    if (stale == nullptr) _exit(122);
    if (!atShutdown) audio.CacheSound(stale);
    stale->m_pSound = reinterpret_cast<CBRG_Sound*>(uintptr_t{16});
    if (atShutdown) {
      audio.ReleaseAll();
    } else {
      // The thirtieth active sound makes room by letting the cached one go.
      for (int i = 0; i < 30; ++i) audio.LoadSound(kBeep);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream file(rig.dir.Path() + "/audio.rpt", std::ios::binary);
  std::stringstream report;
  report << file.rdbuf();
  EXPECT_NE(report.str().find("Guarded at: sound cache eviction "), std::string::npos) << report.str();
  EXPECT_NE(report.str().find("ERROR::Exception detected type =c0000005 (STATUS_ACCESS_VIOLATION) at "),
            std::string::npos)
      << report.str();
  EXPECT_NE(report.str().find("AudioManager.cpp("), std::string::npos) << report.str();
  EXPECT_NE(report.str().find(")\n\t... at sound cache eviction\n"), std::string::npos) << report.str();
}

INSTANTIATE_TEST_SUITE_P(Rows, AudioEvictionFaultTest,
                         ::testing::Values(EvictionFaultRow{"MakingRoomForANewSound", false},
                                           EvictionFaultRow{"ReleasingAtShutDown", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioManagerTest, PrecacheWalksTheUsageListToTheFirstZeroCount) {
  Start();
  usage.pairs = {{kTone, 5}, {kBeep, 3}, {kShort, 0}, {kMusicA, 9}};
  audio.Precache();
  EXPECT_NE(rig.log.All().find("***Precaching Sound...\n***Finish Precaching Sound (2)...\n"), std::string::npos)
      << rig.log.All();
  uint32_t looping = 0, playing = 0, cached = 0;
  audio.GetStats(&looping, &playing, &cached);
  EXPECT_EQ(cached, 2u);
  EXPECT_EQ(audio.ActiveCount(), 0);
}

struct ListCase {
  const char* name;
  uint32_t index;
  const char* logged;
};

TEST_F(AudioManagerTest, BadSoundListEntriesAreLoggedAndPlayNothing) {
  Start();
  const ListCase cases[] = {
      {"index equal to the count", 8, "ERROR: Trying to play invalid sound index 8 > 8 \n"},
      {"a gap", 5, "ERROR: Could not load sound  (5)\n"},
      {"a missing file", kMissing, "ERROR: Could not load sound none.wav (6)\n"},
      {"an OGG name holding a wave", kOggWave, "ERROR: Could not load sound wave.ogg (7)\n"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    rig.log.lines.clear();
    EXPECT_EQ(audio.PlaySound(c.index, 0.0f, CBRG_Vector3(), 0x01), nullptr);
    EXPECT_EQ(rig.log.All(), c.logged);
    EXPECT_EQ(audio.LoadSound(c.index), nullptr);
  }
  EXPECT_EQ(audio.ActiveCount(), 0);
  CBRG_AudioManager empty;
  empty.SetLog(&rig.log);
  AudioRig::UseLoopback(&empty, false);
  ASSERT_EQ(empty.Init(nullptr, 0, 1, &rig.fileSystem), S_OK);
  rig.log.lines.clear();
  EXPECT_EQ(empty.PlaySound(0, 0.0f, CBRG_Vector3(), 0x01), nullptr);
  EXPECT_EQ(rig.log.All(), "ERROR: Could not load sound index 0 == NULL \n");
  EXPECT_EQ(empty.LoadSoundList("nothing.txt"), E_FAIL);
}

TEST_F(AudioManagerTest, WithoutADeviceSoundIsOffAndEveryCallIsRefused) {
  audio.SetDeviceOpener([] { return std::unique_ptr<SoundDevice>(); });
  EXPECT_EQ(audio.Init(nullptr, 0, 1, &rig.fileSystem), E_FAIL);
  EXPECT_EQ(audio.m_MusicDisabled, 1);
  EXPECT_EQ(audio.m_SoundDisabled, 1);
  EXPECT_EQ(rig.log.All().find("Sound Card Name"), std::string::npos);
  EXPECT_EQ(audio.PlaySound(0, 0.0f, CBRG_Vector3(), 0x01), nullptr);
  EXPECT_EQ(audio.PlaySound(0, 0.0f, CBRG_Vector3(), 0), nullptr);  // queued, refused later
  audio.Update(1.0f, Identity());
  EXPECT_EQ(audio.PlayMusic(0, 0.0f, 1, 0), E_FAIL);
  audio.StopMusic(0.0f);
  EXPECT_EQ(audio.ReplaySound(nullptr, 0.0f, CBRG_Vector3(), 0), 1);
  audio.FadeInSound(nullptr, 0.0f, 1.0f);
  audio.ReleaseAll();

  CBRG_AudioManager off;
  off.m_MusicDisabled = off.m_SoundDisabled = 1;
  EXPECT_EQ(off.Init(nullptr, 0, 1, &rig.fileSystem), S_OK);
  EXPECT_EQ(off.Device(), nullptr);
}

// The system gives no thread: the update thread's start leaves the program silent, a stream's
// leaves the music off while the sounds still play; each failure is logged once.
TEST_F(AudioManagerTest, UpdateThreadThatCannotStartLeavesTheProgramSilentWithALoggedError) {
  AudioRig::UseLoopback(&audio, true);
  hx::test::RefusedThreadStart refused({"sound update"});
  WriteMusic();
  rig.dir.Write("SndList.txt", "0 tone.wav\r\n2 a.ogg\r\n");
  rig.WriteWave("tone.wav", Tone16(kRate, kRate, 440.0, 0.5));
  EXPECT_EQ(audio.Init(nullptr, 0, 1, &rig.fileSystem), E_FAIL);
  EXPECT_NE(rig.log.All().find("ERROR: The sound update thread cannot start ("), std::string::npos) << rig.log.All();
  EXPECT_EQ(audio.m_SoundDisabled, 1);
  EXPECT_EQ(audio.m_MusicDisabled, 1);
  EXPECT_EQ(audio.Device(), nullptr);
  EXPECT_EQ(audio.LoadSoundList("SndList.txt"), S_OK);
  EXPECT_EQ(audio.PlaySound(0, 0.0f, CBRG_Vector3(), 0x01), nullptr);
  EXPECT_EQ(audio.PlayMusic(2, 0.0f, 1, 0), E_FAIL);
  audio.Update(1.0f, Identity());
  audio.ReleaseAll();
}

TEST_F(AudioManagerTest, StreamThreadThatCannotStartLeavesTheMusicOffAndTheSoundsPlaying) {
  AudioRig::UseLoopback(&audio, true);
  hx::test::RefusedThreadStart refused({"sound stream notification"});
  WriteMusic();
  Start();
  rig.log.lines.clear();
  EXPECT_EQ(audio.PlayMusic(kMusicA, 0.0f, 1, 0), E_FAIL);
  EXPECT_NE(rig.log.All().find("ERROR: The sound stream notification thread cannot start ("), std::string::npos)
      << rig.log.All();
  EXPECT_EQ(audio.StreamCount(), 0u);
  EXPECT_EQ(audio.IsMusicPlaying(), 0);
  ASSERT_NE(audio.PlaySound(kTone, 0.0f, CBRG_Vector3(), 0x01), nullptr);
  EXPECT_GT(Rms(Render(kRate / 4), 0, 1000, 4000), 0.05);
  audio.ReleaseAll();
}

TEST_F(AudioManagerTest, DeviceLinesNameTheOpenAlDeviceAndEnvironmentIsStored) {
  Start();
  EXPECT_NE(rig.log.All().find("\n\t\tSound Card Name: "), std::string::npos);
  EXPECT_NE(rig.log.All().find("\t\t---"), std::string::npos);
  // The version line is the opened device's own.
  uint32_t major = 0, minor = 0;
  audio.Device()->Version(&major, &minor);
  EXPECT_GE(major, 1u);
  const std::string version = "\t\tVersion = " + std::to_string(major) + "." + std::to_string(minor) + " \n";
  EXPECT_NE(rig.log.All().find(version), std::string::npos);
  audio.SetEnvironment(0);
  EXPECT_EQ(audio.Environment(), 1u);
  audio.SetEnvironment(9);
  EXPECT_EQ(audio.Environment(), 9u);
  EXPECT_EQ(audio.UpdateEnvironment(0), S_OK);
  audio.m_Enabled = 0;
  EXPECT_EQ(audio.UpdateEnvironment(0), E_FAIL);
}

// The weather asks the manager whether it holds an instance before acting on it.
TEST_F(AudioManagerTest, CheckSoundAcceptsAnInstanceAndRefusesNone) {
  Start();
  SoundInstance* loop = audio.LoadSound(kTone);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(audio.CheckSound(loop, 0), S_OK);
  EXPECT_EQ(audio.CheckSound(nullptr, 7), E_FAIL);
}

TEST_F(AudioManagerTest, InstanceFadesAndTimedLoopsRunThroughTheLayer) {
  TestTick tick;
  Start();
  SoundInstance* loop = audio.LoadSound(kTone);
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(audio.ReplaySound(loop, 2.0f, CBRG_Vector3(), 0x01 | 0x08), S_OK);
  loop->m_Duration = 0.5f;
  audio.FadeInSound(loop, 0.0f, 1.0f);
  EXPECT_EQ(audio.FadeCount(), 1u);
  audio.UpdateFades(tick.now + 500);
  EXPECT_NEAR(loop->Sound()->m_Fade, 0.5f, 1e-3);
  audio.FadeOutSound(loop, 0.0f, 0.0f);  // no time: silent at once
  EXPECT_EQ(loop->Sound()->m_Fade, 0.0f);
  EXPECT_EQ(audio.FadeCount(), 0u);
  Render(1024);
  audio.Update(2.6f, Identity());
  EXPECT_EQ(loop->Sound()->IsPlaying(), 0);  // its duration passed
  EXPECT_EQ(loop->m_Flags & (SoundInstance::kPlaying | SoundInstance::kTimed), 0u);
  audio.ReleaseAll();
  audio.ReleaseAll();
}

}  // namespace
