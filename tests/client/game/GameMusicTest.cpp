// Music requests of the game's events on its engine's own audio manager (the null OpenAL
// device, two tracks): they carry the engine frame timer's time, so a change cross-fades and a
// return to the menu fades out over the 5 s that follow it, unless the menu's own track, which
// the menu asks for at once, takes its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/game/Game.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/AudioSamples.h"

namespace {

using testaudio::Pcm16;
using testaudio::Tone16;
using testaudio::WaveImage;

constexpr int32_t kFirstTrack = 0;
constexpr int32_t kSecondTrack = 1;
constexpr uint32_t kRate = 22050;

// The harness's doubles without its audio: the game then plays through its engine's manager.
GameServices WithoutAudioDouble(GameServices services) {
  services.audio = nullptr;
  return services;
}

class GameMusicTest : public ::testing::Test {
 protected:
  GameMusicTest() : h(false), services(WithoutAudioDouble(h.Services())), game(&services, &steps) {}

  void SetUp() override {
    h.Folder().Write("first.wav", WaveImage(1, 1, kRate, 16, Pcm16(Tone16(kRate, 8 * kRate, 440.0, 0.5))));
    h.Folder().Write("second.wav", WaveImage(1, 1, kRate, 16, Pcm16(Tone16(kRate, 8 * kRate, 660.0, 0.5))));
    h.Folder().Write("SndList.txt", "0 first.wav\r\n1 second.wav\r\n");
    CBRG_Engine& engine = game.Engine();
    engine.FileSystem().AddSearchDir(h.Folder().Path().c_str());
    ASSERT_EQ(Audio().Init(nullptr, 0, 0, &engine.FileSystem()), platform::S_OK)
        << "the tests run with a sound device (ALSOFT_DRIVERS=null)";
    ASSERT_EQ(Audio().LoadSoundList("SndList.txt"), platform::S_OK);
  }

  CBRG_AudioManager& Audio() { return game.Engine().Audio(); }

  // Engine frames, each at most the timer's one-second cap, until the frame timer reads `seconds`.
  void FramesUntil(float seconds) {
    CBRG_FrameTimer& timer = game.Engine().FrameTimer();
    while (game.Engine().WorldTime() + 0.0005f < seconds) {
      const auto left = static_cast<uint32_t>(std::lround((seconds - game.Engine().WorldTime()) * 1000.0f));
      h.Clock().Advance(std::min<uint32_t>(left, 1000));
      timer.Update();
    }
  }
  // The audio update of the engine's render step at this frame's time.
  void AudioUpdate() {
    CBRG_Matrix view;
    view.SetIdentity();
    Audio().Update(game.Engine().WorldTime(), view);
  }
  // A game event announced in one frame and carried out in the next.
  void PostEvent(uint32_t kind, uint32_t value, uint32_t param) {
    game.EventQueue().Post(kind, value, param, 0);
    game.Update(1);
    game.Update(1);
  }

  hx::test::GameHarness h;
  hx::test::RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
};

TEST_F(GameMusicTest, AChangeKeepsTheOldTrackForFiveSecondsAndAReturnToTheMenuAloneFadesOutOverFive) {
  FramesUntil(99.0f);
  PostEvent(GAME_EVENT_PLAY_MUSIC, kFirstTrack, 1);
  ASSERT_EQ(Audio().SlotA().index, kFirstTrack);

  FramesUntil(100.0f);
  PostEvent(GAME_EVENT_PLAY_MUSIC, kSecondTrack, 1);
  EXPECT_EQ(Audio().GetCurrentMusic(), kSecondTrack);
  FramesUntil(104.8f);
  AudioUpdate();
  ASSERT_NE(Audio().SlotA().stream, nullptr);
  EXPECT_EQ(Audio().SlotA().index, kFirstTrack);
  EXPECT_EQ(Audio().SlotA().stream->Sound()->IsPlaying(), 1);
  EXPECT_EQ(Audio().CrossFading(), 1);
  FramesUntil(105.1f);
  AudioUpdate();
  EXPECT_EQ(Audio().SlotA().index, kSecondTrack);
  EXPECT_EQ(Audio().SlotB().stream, nullptr);
  EXPECT_EQ(Audio().CrossFading(), 0);

  FramesUntil(200.0f);
  PostEvent(GAME_EVENT_RETURN_TO_MENU, 0, 0);
  FramesUntil(204.9f);
  AudioUpdate();
  EXPECT_EQ(Audio().IsMusicPlaying(), 1);
  EXPECT_EQ(Audio().GetCurrentMusic(), kSecondTrack);
  FramesUntil(205.1f);
  AudioUpdate();
  EXPECT_EQ(Audio().IsMusicPlaying(), 0);
  EXPECT_EQ(Audio().GetCurrentMusic(), -1);
}

// The menu the return leads to asks for its track at once (looping, immediate), as the program's
// return to the main menu does: the player hears the menu's track, not five seconds of fading.
TEST_F(GameMusicTest, TheMenusOwnTrackCutsTheReturnsFadeShort) {
  FramesUntil(99.0f);
  PostEvent(GAME_EVENT_PLAY_MUSIC, kSecondTrack, 1);
  ASSERT_EQ(Audio().SlotA().index, kSecondTrack);
  FramesUntil(200.0f);
  PostEvent(GAME_EVENT_RETURN_TO_MENU, 0, 0);
  PostEvent(GAME_EVENT_PLAY_MUSIC, kFirstTrack, 3);
  AudioUpdate();
  EXPECT_EQ(Audio().GetCurrentMusic(), kFirstTrack);
  EXPECT_EQ(Audio().StreamCount(), 1u);
  EXPECT_EQ(Audio().CrossFading(), 0);
  FramesUntil(205.1f);
  AudioUpdate();
  EXPECT_EQ(Audio().IsMusicPlaying(), 1);
  EXPECT_EQ(Audio().GetCurrentMusic(), kFirstTrack);
}

}  // namespace
