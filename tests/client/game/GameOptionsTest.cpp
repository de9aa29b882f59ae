// The settings window's setters on the harness: what reaches the audio, the engine's detail
// commands, the camera, the interface and the mouse scale; what is stored for the configuration
// file; which page is redrawn. Also the layout rectangle, the menu's settings pages and the end
// of the program when the in-world UI project cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "platform/window/Window.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/SceneWorldDouble.h"

namespace {

using namespace hx::test;

// The scene world's gamma, view distance and camera turn speed as lines.
class SettingsSceneWorld final : public TestSceneWorld, public CallLog {
 public:
  // std::to_string prints a float with six decimals, so 4.0f is logged as "TurnSpeed 4.000000".
  // Expected lines must be built through the same call on a float, or they will not match.
  void SetCameraTurnSpeed(float f) override { Record("TurnSpeed " + std::to_string(f)); }
  void SetViewDistance(float d) override { Record("ViewDistance " + std::to_string(d)); }
  void SetGamma(float g) override { Record("Gamma " + std::to_string(g)); }
  uint32_t MusicAreaAt(const CBRG_Vector3&) override { return areaMusic; }
  uint32_t areaMusic = 0;  // the music area everywhere
};

// The fixture puts the recording world under the game and gathers what the setter tests share. The
// logs are compared as text, often as whole lists, so an extra or reordered call fails a test just
// as a missing one does.
class OptionsGameTest : public PanelGameTest {
 protected:
  OptionsGameTest() { game.SetSceneWorld(&world); }
  // The world is a member of this class and is destroyed before the base fixture's part, so the
  // game must let go of it here or keep a pointer to a dead object.
  ~OptionsGameTest() override { game.SetSceneWorld(nullptr); }
  // Empties the four call logs and nothing else: configuration, option flags and queued events
  // keep their state, so a later step in the same test still builds on the earlier ones.
  void Clear() {
    h.Audio().ClearCalls();
    h.Engine().ClearCalls();
    world.ClearCalls();
    ui.ClearCalls();
  }
  // Hands out the live configuration, so a read after a setter sees the new value. A test that
  // needs the earlier state must copy it into a GameConfig of its own.
  const GameConfig& Config() { return game.Data().m_Config; }

  SettingsSceneWorld world;
};

// Builds the log line of an engine detail command with one whole argument; the two zeros are the
// arguments these settings leave unused.
std::string Whole(uint32_t id, int32_t value) { return "ExecuteCommand " + std::to_string(id) + " " + std::to_string(value) + " 0 0"; }
// A float argument travels as its bit pattern in the integer slot, not as a converted number:
// 2000.0f is 0x44FA0000 and so appears in the log as 1157234688.
std::string Real(uint32_t id, float value) { return Whole(id, std::bit_cast<int32_t>(value)); }

// ---- Sound page -----------------------------------------------------------------------------

struct VolumeSetCase {
  bool music;
  int32_t percent;
  int32_t volume;  // hundredths of a decibel
};
// The percent is cut to its low byte before conversion: 356 is 256 + 100 and gives the 0 of full
// volume, 256 + 75 gives the same -700 as 75. The scale is not linear: 50 percent is -1500, while
// 0 percent is the floor of -10000.
const VolumeSetCase kVolumeSetCases[] = {{true, 100, 0},     {true, 0, -10000},  {true, 75, -700}, {true, 356, 0},
                                         {false, 100, 0},    {false, 0, -10000}, {false, 75, -700},
                                         {false, 256 + 75, -700}, {true, 50, -1500}};

// WithParamInterface is used rather than TestWithParam because the fixture already brings
// ::testing::Test; a second copy of that base would make the class ambiguous. The other
// parameterised fixtures here follow the same pattern.
class VolumeSetTest : public ::testing::WithParamInterface<VolumeSetCase>, public OptionsGameTest {};
TEST_P(VolumeSetTest, PercentLowByteGoesToTheAudioAsLogVolumeAndIsStoredWithoutARedraw) {
  const VolumeSetCase& c = GetParam();
  if (c.music)
    game.SetMusicVolume(c.percent);
  else
    game.SetSoundVolume(c.percent);
  const std::string op = c.music ? "SetMusicVolume " : "SetSoundVolume ";
  // The whole list is compared, so setting one volume must not also send the other.
  EXPECT_EQ(h.Audio().Calls(), (std::vector<std::string>{op + std::to_string(c.volume)}));
  EXPECT_EQ(c.music ? Config().musicVolume : Config().soundVolume, c.volume);
  EXPECT_TRUE(ui.Calls().empty());
}
INSTANTIATE_TEST_SUITE_P(Percents, VolumeSetTest, ::testing::ValuesIn(kVolumeSetCases));

TEST_F(OptionsGameTest, RepeatMusicStoresRedrawsTheSoundPageAndOnlyOnRunsTheMusicUpdate) {
  // Sets up the state the repeat switch depends on: in the world, with an own character and a
  // scene track of 5. Without a track the last assertion would have nothing to see queued.
  game.SetInWorld(1);
  // The own character walks into an area of music 5: the frame's area step takes its track.
  world.areaMusic = 5;
  game.Data().AddCharacter(game.Data().m_dwOwnCharId);
  game.UpdateAreaMusic();
  ASSERT_EQ(game.m_World.sceneMusic, 5u);
  // Counted after the area step, so whatever that step queued itself is left out of the
  // comparison.
  const uint32_t queued = game.EventQueue().Count();
  game.SetRepeatMusic(0);
  EXPECT_EQ(Config().repeatMusic, 0);
  // Widgets 246 and 247 are a pair of opposite boxes: with repeat off the first gets 0 and the
  // second 1. The sliders come along because a change redraws the page as a whole.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Slider 243 100", "Slider 244 100", "Check 246 0", "Check 247 1"}));
  EXPECT_EQ(game.EventQueue().Count(), queued);
  game.SetRepeatMusic(1);
  EXPECT_EQ(Config().repeatMusic, 1);
  EXPECT_TRUE(UiHas("Check 246 1"));
  // Repeating with nothing playing: the update queues the area's track.
  ASSERT_EQ(game.EventQueue().Count(), queued + 1);
}

TEST_F(OptionsGameTest, ResetSoundOptionsAppliesMusic75Sound100RepeatOffAndRedraws) {
  // Starts from repeat on, so that the reset has something to turn off; the assertion after it
  // makes sure the file's value really arrived.
  LoadSystemConfig(game, h, "RepeatMusic=1\r\n");
  ASSERT_EQ(Config().repeatMusic, 1);
  game.ResetSoundOptions();
  EXPECT_EQ(h.Audio().Calls(), (std::vector<std::string>{"SetMusicVolume -700", "SetSoundVolume 0"}));
  EXPECT_EQ(Config().musicVolume, -700);
  EXPECT_EQ(Config().soundVolume, 0);
  EXPECT_EQ(Config().repeatMusic, 0);
  // Three settings change but the page is drawn once. The music slider shows 72, not 75: it is
  // worked out from the stored -700, and the way to decibels and back does not return the exact
  // percent.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Slider 243 72", "Slider 244 100", "Check 246 0", "Check 247 1"}));
}

// ---- Detail page ----------------------------------------------------------------------------

TEST_F(OptionsGameTest, GammaLowByteGoesToTheEngineAsHundredthsAndIsStored) {
  // 336 has the low byte 80, which is stored as it is and reaches the engine as 0.8.
  game.SetGamma(256 + 80);
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"Gamma " + std::to_string(0.8f)}));
  EXPECT_EQ(Config().gamma, 80);
}

// One preset with the three values it stands for: animation goes out as command 82, maxChars as 81
// and cutOff as 80, the last as a float.
struct CharacterDetailCase {
  int32_t preset;
  int32_t animation, maxChars, cutOff;
};
// A higher preset allows more characters and a longer cut-off while the animation value falls from
// 2 to 1. The last row is 259, whose low byte 3 selects the top preset.
const CharacterDetailCase kCharacterCases[] = {
    {0, 2, 30, 2000}, {1, 2, 50, 3000}, {2, 1, 60, 4000}, {3, 1, 70, 5000}, {256 + 3, 1, 70, 5000}};

class CharacterDetailTest : public ::testing::WithParamInterface<CharacterDetailCase>, public OptionsGameTest {};
TEST_P(CharacterDetailTest, PresetSetsTheCharacterDetailListAndStoresItsValues) {
  const CharacterDetailCase& c = GetParam();
  game.SetCharacterDetail(c.preset);
  EXPECT_EQ(h.Engine().Calls(), (std::vector<std::string>{Whole(82, c.animation), Whole(81, c.maxChars),
                                                           Real(80, static_cast<float>(c.cutOff))}));
  EXPECT_EQ(Config().pcAnimDetail, c.animation);
  EXPECT_EQ(Config().maxChar, c.maxChars);
  EXPECT_EQ(Config().cutoffDistance, c.cutOff);
  // The slider's value is stored after the cut to a byte, so 259 is kept as 3.
  EXPECT_EQ(Config().pcDetailValue, c.preset & 0xFF);
}
INSTANTIATE_TEST_SUITE_P(Presets, CharacterDetailTest, ::testing::ValuesIn(kCharacterCases));

// Water and reflection are separate results of one preset: presets 2 and 3 share reflection 1 but
// differ in water, 1 against 2.
struct EnvironmentCase {
  int32_t preset;
  int32_t sky, water, reflection, billboard;
};
const EnvironmentCase kEnvironmentCases[] = {
    {0, 2, 0, 0, 0}, {1, 1, 0, 0, 1}, {2, 0, 1, 1, 2}, {3, 0, 2, 1, 2}};

class EnvironmentDetailTest : public ::testing::WithParamInterface<EnvironmentCase>, public OptionsGameTest {};
TEST_P(EnvironmentDetailTest, PresetSetsSkyWaterReflectionAndBillboardsAndStoresThem) {
  const EnvironmentCase& c = GetParam();
  game.SetEnvironmentDetail(c.preset);
  // Three commands for four values: water is stored without a command of its own, whereas
  // reflection is checked through command 88 and has no check on a stored value.
  EXPECT_EQ(h.Engine().Calls(), (std::vector<std::string>{Whole(84, c.sky), Whole(88, c.reflection),
                                                           Whole(89, c.billboard)}));
  EXPECT_EQ(Config().skyDetail, c.sky);
  EXPECT_EQ(Config().waterDetail, c.water);
  EXPECT_EQ(Config().billboardDetail, c.billboard);
  EXPECT_EQ(Config().environmentDetailValue, c.preset);
}
INSTANTIATE_TEST_SUITE_P(Presets, EnvironmentDetailTest, ::testing::ValuesIn(kEnvironmentCases));

// Two results per value: detail is the number the engine takes, which falls as the setting rises,
// and stored is the slider position kept for the page.
struct ShadowCase {
  int32_t value;
  int32_t detail, stored;
};
// Value 3 is accepted but means the same as 2: detail 0 for the engine and 2 stored. 257 is cut to
// its low byte and acts as 1.
const ShadowCase kShadowCases[] = {{0, 2, 0}, {1, 1, 1}, {2, 0, 2}, {3, 0, 2}, {256 + 1, 1, 1}};

class ShadowDetailTest : public ::testing::WithParamInterface<ShadowCase>, public OptionsGameTest {};
TEST_P(ShadowDetailTest, ValueSetsTheEngineShadowsAndStoresAtMostTwo) {
  const ShadowCase& c = GetParam();
  game.SetShadowDetail(c.value);
  EXPECT_EQ(h.Engine().Calls(), (std::vector<std::string>{Whole(83, c.detail)}));
  EXPECT_EQ(Config().shadowDetail, c.detail);
  EXPECT_EQ(Config().shadowDetailValue, c.stored);
}
INSTANTIATE_TEST_SUITE_P(Values, ShadowDetailTest, ::testing::ValuesIn(kShadowCases));

// Presets and values outside their range change nothing at all.
struct OutOfRangeCase {
  const char* name;
  // A member pointer lets one test body run setters of different pages, since they share the
  // signature.
  void (CHXO_Game::*setter)(int32_t);
  int32_t value;
};
// 4 is the first value past the last preset. The shadow setter works on the low byte, so -1
// becomes 255 and is refused instead of being raised to 0.
const OutOfRangeCase kOutOfRangeCases[] = {{"character 4", &CHXO_Game::SetCharacterDetail, 4},
                                           {"character 255", &CHXO_Game::SetCharacterDetail, 255},
                                           {"environment 4", &CHXO_Game::SetEnvironmentDetail, 4},
                                           {"shadow 4", &CHXO_Game::SetShadowDetail, 4},
                                           {"shadow -1", &CHXO_Game::SetShadowDetail, -1},
                                           {"preset 4", &CHXO_Game::SetDetailPreset, 4},
                                           {"preset 200", &CHXO_Game::SetDetailPreset, 200}};

class OutOfRangeTest : public ::testing::WithParamInterface<OutOfRangeCase>, public OptionsGameTest {};
TEST_P(OutOfRangeTest, ChangesNoSettingAndCallsNothing) {
  // Must be a copy: a reference from Config() would be compared with itself and the check below
  // could not fail.
  const GameConfig before = Config();
  (game.*GetParam().setter)(GetParam().value);
  EXPECT_TRUE(h.Engine().Calls().empty());
  EXPECT_TRUE(world.Calls().empty());
  EXPECT_TRUE(ui.Calls().empty());
  // Compares the structure byte by byte, so a change to a setting this test does not name is
  // caught as well.
  EXPECT_EQ(std::memcmp(&before, &Config(), sizeof before), 0);
}
INSTANTIATE_TEST_SUITE_P(Values, OutOfRangeTest, ::testing::ValuesIn(kOutOfRangeCases),
                         [](const auto& info) {
                           // The test framework accepts only letters, digits and underscores in a
                           // parameter name, and the names must differ. "shadow 4" becomes
                           // "shadow_4" and "shadow -1" becomes "shadow__1", so the two stay
                           // apart.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == ' ' || ch == '-') ch = '_';
                           return n;
                         });

struct ViewDistanceCase {
  int32_t preset;
  int32_t distance;
};
// Unlike the byte-wide settings, this one looks at the whole number. 256 would be preset 0 and
// 16000 if it were cut to a byte; instead it falls to 30000, as 7 and -1 do. A value out of range
// therefore still sets a distance, that of preset 2.
const ViewDistanceCase kViewDistanceCases[] = {{0, 16000}, {1, 20000}, {2, 30000}, {3, 40000},
                                               {4, 50000}, {7, 30000}, {-1, 30000}, {256, 30000}};

class ViewDistanceTest : public ::testing::WithParamInterface<ViewDistanceCase>, public OptionsGameTest {};
TEST_P(ViewDistanceTest, WholeValuePicksTheDistanceForTheEngineAndTheConfiguration) {
  game.SetViewDistance(GetParam().preset);
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"ViewDistance " + std::to_string(float(GetParam().distance))}));
  EXPECT_EQ(Config().maxViewDistance, GetParam().distance);
}
INSTANTIATE_TEST_SUITE_P(Presets, ViewDistanceTest, ::testing::ValuesIn(kViewDistanceCases));

struct DetailPresetCase {
  int32_t preset;
  int32_t shadowDetail, shadowValue, distance, viewSlider;
};
// Presets 2 and 3 have the same shadows, so the distance tells them apart here. The fifth view
// distance, 50000, is not used by a preset.
const DetailPresetCase kDetailPresetCases[] = {
    {0, 2, 0, 16000, 0}, {1, 1, 1, 20000, 1}, {2, 0, 2, 30000, 2}, {3, 0, 2, 40000, 3}};

class DetailPresetTest : public ::testing::WithParamInterface<DetailPresetCase>, public OptionsGameTest {};
TEST_P(DetailPresetTest, PresetAppliesGammaCharactersEnvironmentShadowsViewAndRedrawsTheDetailPage) {
  const DetailPresetCase& c = GetParam();
  game.SetDetailPreset(c.preset);
  // Gamma does not depend on the preset: all four put it at 50, which is the 0.5 sent to the
  // world.
  EXPECT_EQ(Config().gamma, 50);
  EXPECT_EQ(Config().pcDetailValue, c.preset);
  EXPECT_EQ(Config().environmentDetailValue, c.preset);
  EXPECT_EQ(Config().shadowDetail, c.shadowDetail);
  EXPECT_EQ(Config().shadowDetailValue, c.shadowValue);
  EXPECT_EQ(Config().maxViewDistance, c.distance);
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"Gamma " + std::to_string(0.5f),
                                                     "ViewDistance " + std::to_string(float(c.distance))}));
  // Three commands for the characters, three for the environment and one for the shadows, which
  // comes last and so has index 6.
  EXPECT_EQ(h.Engine().Calls().size(), 7u);
  EXPECT_EQ(h.Engine().Calls()[6], Whole(83, c.shadowDetail));
  // Five sliders and no more: the parts are applied without a redraw each, and the page is drawn
  // once at the end with the final values.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Slider 198 50", "Slider 202 " + std::to_string(c.preset),
                                                  "Slider 203 " + std::to_string(c.shadowValue),
                                                  "Slider 204 " + std::to_string(c.preset),
                                                  "Slider 205 " + std::to_string(c.viewSlider)}));
}
INSTANTIATE_TEST_SUITE_P(Presets, DetailPresetTest, ::testing::ValuesIn(kDetailPresetCases));

// "Defaults" on the detail page gives every detail setting the value the first start has: the
// configuration's defaults (no file) as the scene's detail step applies them; the projected
// shadows (the top step) among them.
struct DetailMember {
  const char* name;
  // Reads one setting as int32_t. Lambdas without captures convert to this plain pointer, and the
  // casts in the table widen the byte-sized members to the common type.
  int32_t (*of)(const GameConfig&);
};
const DetailMember kDetailMembers[] = {
    {"Gamma", [](const GameConfig& c) { return c.gamma; }},
    {"PCDetailValue", [](const GameConfig& c) { return static_cast<int32_t>(c.pcDetailValue); }},
    {"PCAnimDetail", [](const GameConfig& c) { return c.pcAnimDetail; }},
    {"MaxChar", [](const GameConfig& c) { return c.maxChar; }},
    {"CutoffDistance", [](const GameConfig& c) { return c.cutoffDistance; }},
    {"ShadowDetailValue", [](const GameConfig& c) { return static_cast<int32_t>(c.shadowDetailValue); }},
    {"ShadowDetail", [](const GameConfig& c) { return c.shadowDetail; }},
    {"EnvironmentDetailValue", [](const GameConfig& c) { return static_cast<int32_t>(c.environmentDetailValue); }},
    {"SkyDetail", [](const GameConfig& c) { return c.skyDetail; }},
    {"WaterDetail", [](const GameConfig& c) { return c.waterDetail; }},
    {"BillboardDetail", [](const GameConfig& c) { return c.billboardDetail; }},
    {"MaxViewDistance", [](const GameConfig& c) { return c.maxViewDistance; }},
};

TEST_F(OptionsGameTest, ResetDetailOptionsGivesEveryDetailSettingItsFirstStartValue) {
  // An empty file leaves each setting at its default. The detail step has to follow, because
  // values such as the animation detail and the cut-off are derived from the stored preset bytes.
  LoadSystemConfig(game, h, "");
  game.ApplyDetailSettings();
  // Copied, since the next load overwrites the live configuration.
  const GameConfig first = Config();
  EXPECT_EQ(first.shadowDetailValue, 2);
  LoadSystemConfig(game, h,
                   "Gamma=90\r\nPCDetailValue=0\r\nShadowDetailValue=1\r\nShadowDetail=1\r\nEnvironmentDetailValue=3\r\n"
                   "MaxViewDistance=50000\r\n");
  game.ApplyDetailSettings();
  // Proves that the second file moved the settings away from the first start; otherwise the loop
  // below could pass with a reset that does nothing.
  EXPECT_NE(Config().shadowDetailValue, first.shadowDetailValue);
  ui.ClearCalls();
  game.ResetDetailOptions();
  for (const DetailMember& m : kDetailMembers) EXPECT_EQ(m.of(Config()), m.of(first)) << m.name;
  EXPECT_EQ(h.Engine().Calls().back(), Whole(83, 0));  // projected shadows
  EXPECT_TRUE(UiHas("Slider 203 2"));
  // Slider position 2 stands for a distance of 30000, so the 50000 from the file is gone from the
  // page too.
  EXPECT_TRUE(UiHas("Slider 205 2"));
}

TEST_F(OptionsGameTest, SceneDetailStepAppliesTheStoredDetailBytesDistanceAndGamma) {
  LoadSystemConfig(game, h,
                   "PCDetailValue=0\r\nShadowDetailValue=1\r\nEnvironmentDetailValue=3\r\nMaxViewDistance=40000\r\n"
                   "Gamma=70\r\n");
  // Empties the logs after the load, so the lists below hold the detail step's calls alone.
  h.Engine().ClearCalls();
  world.ClearCalls();
  game.ApplyDetailSettings();
  // The order differs from a detail preset: here the shadow command comes between characters and
  // environment, and the view distance is sent before gamma.
  EXPECT_EQ(h.Engine().Calls(), (std::vector<std::string>{Whole(82, 2), Whole(81, 30), Real(80, 2000.0f),
                                                           Whole(83, 1), Whole(84, 0), Whole(88, 1), Whole(89, 2)}));
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"ViewDistance " + std::to_string(40000.0f),
                                                     "Gamma " + std::to_string(70 * 0.01f)}));
}

struct StoredBytesCase {
  // Byte-wide like the configuration members they are written to; 3 is the highest value the
  // detail step accepts.
  uint8_t character, shadow, environment;
  std::vector<std::string> engine;
};
// Detail bytes read from the configuration file: those out of range apply nothing and stay.
const StoredBytesCase kStoredBytesCases[] = {
    {9, 200, 4, {}},
    {255, 1, 77, {Whole(83, 1)}},
    {3, 4, 0, {Whole(82, 1), Whole(81, 70), Real(80, 5000.0f), Whole(84, 2), Whole(88, 0), Whole(89, 0)}}};

class StoredDetailBytesTest : public ::testing::WithParamInterface<StoredBytesCase>, public OptionsGameTest {};
TEST_P(StoredDetailBytesTest, SceneDetailStepIgnoresStoredBytesOutOfRange) {
  const StoredBytesCase& c = GetParam();
  // the file's load limits the shadow byte to 2, so a shadow byte out of range never comes from it;
  // the step's own check is shown on bytes set by hand
  GameConfig& config = game.Data().m_Config;
  config.pcDetailValue = c.character;
  config.shadowDetailValue = c.shadow;
  config.environmentDetailValue = c.environment;
  game.ApplyDetailSettings();
  // Each byte is judged on its own: in the second row the valid shadow byte 1 still sends its
  // command although both neighbours are refused.
  EXPECT_EQ(h.Engine().Calls(), c.engine);
  EXPECT_EQ(world.Calls().size(), 2u);  // view distance and gamma still applied
  // The stored byte is checked just where it was refused: it must be neither clamped nor reset.
  // Bytes in range show their effect in the command list above.
  if (c.character > 3) {
    EXPECT_EQ(Config().pcDetailValue, c.character);
  }
  if (c.shadow > 3) {
    EXPECT_EQ(Config().shadowDetailValue, c.shadow);
  }
  if (c.environment > 3) {
    EXPECT_EQ(Config().environmentDetailValue, c.environment);
  }
}
INSTANTIATE_TEST_SUITE_P(Bytes, StoredDetailBytesTest, ::testing::ValuesIn(kStoredBytesCases));

// ---- Control page ---------------------------------------------------------------------------

struct MouseCase {
  int32_t speed;
  int32_t applied;  // the scale's speed, 1 to 20
};
// Both ends are clamped for the scale: 25 acts as 20, while 0 and -3 act as 1.
const MouseCase kMouseCases[] = {{25, 20}, {20, 20}, {10, 10}, {1, 1}, {0, 1}, {-3, 1}};

class MouseSpeedTest : public ::testing::WithParamInterface<MouseCase>, public OptionsGameTest {};
TEST_P(MouseSpeedTest, ProgramScaleTakesTheClampedSpeedAndTheConfigurationTheGivenOne) {
  game.SetMouseSpeed(GetParam().speed);
  EXPECT_EQ(game.MouseScale(), CHXO_Game::MouseSpeedFactor(GetParam().applied));
  // The given speed is stored and shown unclamped, so after 25 the slider reads 25 while the scale
  // works with 20.
  EXPECT_EQ(Config().mouseSpeed, GetParam().speed);
  EXPECT_TRUE(UiHas("Slider 230 " + std::to_string(GetParam().speed)));
}
INSTANTIATE_TEST_SUITE_P(Speeds, MouseSpeedTest, ::testing::ValuesIn(kMouseCases));

TEST_F(OptionsGameTest, ControlSettersReachTheInterfaceAndCameraAndRedrawTheControlPage) {
  // 257 is stored as its low byte 1.
  game.SetFeedbackMode(256 + 1);
  EXPECT_EQ(Config().feedbackMode, 1);
  EXPECT_TRUE(UiHas("Check 222 1"));
  Clear();
  game.SetToolTipEnabled(0);
  EXPECT_EQ(Config().enableToolTip, 0);
  // Box 226 is the "off" side of the tool tip choice, hence a 1 when tips are disabled.
  EXPECT_TRUE(UiHas("Check 226 1"));
  Clear();
  game.SetToolTipSpeed(1000);
  EXPECT_EQ(Config().toolTipSpeed, 1000);
  EXPECT_TRUE(UiHas("Slider 231 1000"));
  Clear();
  // The step is mapped to a speed, not passed on: 4 gives 4.0 and 1 gives 0.5 below, and the
  // default step 2 gives 1.0 in the reset test.
  game.SetCameraTurnSpeed(4);
  EXPECT_EQ(Config().cameraTurnSpeed, 4);
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"TurnSpeed " + std::to_string(4.0f)}));
  EXPECT_TRUE(UiHas("Slider 232 4"));
  Clear();
  game.SetCameraTurnSpeed(1);
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"TurnSpeed " + std::to_string(0.5f)}));
}

TEST_F(OptionsGameTest, ResetControlOptionsAppliesEachDefaultWithARedrawAfterEach) {
  // Moves all five settings off their defaults, so that each one has to be put back by the reset.
  game.SetMouseSpeed(3);
  game.SetFeedbackMode(0);
  game.SetToolTipEnabled(0);
  game.SetToolTipSpeed(900);
  game.SetCameraTurnSpeed(4);
  Clear();
  game.ResetControlOptions();
  EXPECT_EQ(Config().mouseSpeed, 10);
  EXPECT_EQ(Config().feedbackMode, 2);
  EXPECT_EQ(Config().enableToolTip, 1);
  EXPECT_EQ(Config().toolTipSpeed, 250);
  EXPECT_EQ(Config().cameraTurnSpeed, 2);
  EXPECT_EQ(game.MouseScale(), CHXO_Game::MouseSpeedFactor(10));
  EXPECT_EQ(world.Calls(), (std::vector<std::string>{"TurnSpeed " + std::to_string(1.0f)}));
  // Each of the five setters redraws the whole page, and the mouse speed is restored first, so all
  // five drawings already show 10. Restoring it later would leave some drawings with the old 3.
  EXPECT_EQ(std::count(ui.Calls().begin(), ui.Calls().end(), "Slider 230 10"), 5);
}

// ---- Game page ------------------------------------------------------------------------------

struct FlagCase {
  void (CHXO_Game::*setter)(int32_t);
  // The bit is stored inverted: set means the option is off. onWidget is the box ticked while the
  // bit is clear, offWidget its opposite.
  uint32_t flag;
  uint32_t onWidget, offWidget;
};
const FlagCase kFlagCases[] = {{&CHXO_Game::SetGameOptionBit2, 0x2, 1140, 1141},
                               {&CHXO_Game::SetGameOptionBit4, 0x4, 1136, 1137},
                               {&CHXO_Game::SetGameOptionBit8, 0x8, 1132, 1133}};

class OptionFlagTest : public ::testing::WithParamInterface<FlagCase>, public OptionsGameTest {};
TEST_P(OptionFlagTest, NonZeroClearsTheFlagZeroSetsItOthersKeptAndThePageRedrawn) {
  const FlagCase& c = GetParam();
  // Gives the flags a bit that these setters do not own, so that a setter overwriting the whole
  // word would be noticed.
  game.TogglePartyList();  // the party list shown: option bit 0x10
  ASSERT_EQ(Config().optionFlags, 0x10u);
  game.SetGameOptionBit2(0);
  game.SetGameOptionBit4(0);
  game.SetGameOptionBit8(0);
  // 0x10 from the party list plus 0x2, 0x4 and 0x8 make 0x1E. Clearing 0x4 from that leaves 0x1A,
  // with the party list still shown.
  EXPECT_EQ(Config().optionFlags, 0x1Eu);
  Clear();
  (game.*c.setter)(1);
  EXPECT_EQ(Config().optionFlags, 0x1Eu & ~c.flag);
  EXPECT_TRUE(UiHas("Check " + std::to_string(c.onWidget) + " 1"));
  EXPECT_TRUE(UiHas("Check " + std::to_string(c.offWidget) + " 0"));
  (game.*c.setter)(0);
  EXPECT_EQ(Config().optionFlags, 0x1Eu);
}
INSTANTIATE_TEST_SUITE_P(Flags, OptionFlagTest, ::testing::ValuesIn(kFlagCases));

TEST_F(OptionsGameTest, VfxMotionBlurAndResetOfTheGamePage) {
  game.SetShowVFX(0);
  EXPECT_EQ(Config().showVFX, 0);
  // Box 1144 gets 1 after the reset as well, when the effects are on again, so this line shows
  // that a redraw took place and not which value the effects have.
  EXPECT_TRUE(UiHas("Check 1144 1"));  // the page was redrawn
  // A non-zero argument is stored as 1, not as given.
  game.SetShowMotionBlur(7);
  EXPECT_EQ(Config().showMotionBlur, 1);
  game.SetShowMotionBlur(0);
  EXPECT_EQ(Config().showMotionBlur, 0);
  game.TogglePartyList();
  game.SetGameOptionBit2(0);
  game.SetGameOptionBit4(0);
  game.SetGameOptionBit8(0);
  ASSERT_EQ(Config().optionFlags, 0x1Eu);
  Clear();
  game.ResetGameOptions();
  EXPECT_EQ(Config().showVFX, 1);
  EXPECT_EQ(Config().showMotionBlur, 1);
  // The reset clears 0x2, 0x4 and 0x8, which turns those options on, but leaves the party list's
  // 0x10 alone: 0x1E becomes 0x10.
  EXPECT_EQ(Config().optionFlags, 0x10u);
  // Five pairs of boxes, each drawn once: the reset redraws the page a single time, unlike the
  // reset of the control page.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Check 1128 1", "Check 1129 0", "Check 1140 1", "Check 1141 0",
                                                  "Check 1136 1", "Check 1137 0", "Check 1132 1", "Check 1133 0",
                                                  "Check 1144 1", "Check 1145 0"}));
}

// ---- Layout rectangles, the menu's settings pages, the in-world UI project ---------------------

struct MenuPageCase {
  uint32_t action;
  int32_t page;
};
class MenuOptionsPageTest : public ::testing::WithParamInterface<MenuPageCase>, public OptionsGameTest {};
TEST_P(MenuOptionsPageTest, ActionOpensTheOptionsWindowOnItsPage) {
  hx::test::WindowTree windows(game, {189, 233, 211});
  // The settings menu (pop-up kind 11) lists the three pages first; its entry is clicked.
  game.BuildPopupMenu(11, 1);
  // Entries are counted from 1 when clicked but stored from 0: action 518 is entry 1 and lies in
  // entries[0]. The assertion confirms that place before the click.
  const int32_t entry = static_cast<int32_t>(GetParam().action - 517);
  ASSERT_EQ(game.m_Popup.entries[entry - 1], GetParam().action);
  game.RunPopupMenuEntry(entry);
  EXPECT_EQ(game.IsWindowOpen(kWinOptions), 1);
  EXPECT_EQ(game.UIEvent().GetOptionsPage(), static_cast<uint32_t>(GetParam().page));
  EXPECT_TRUE(Sends().empty());
}
INSTANTIATE_TEST_SUITE_P(Actions, MenuOptionsPageTest,
                         ::testing::Values(MenuPageCase{518, 0}, MenuPageCase{519, 1}, MenuPageCase{520, 2}));

TEST_F(OptionsGameTest, UnloadableUIProjectWhileRunningPostsTheQuitWithMinusOne) {
  game.EndOnMissingUIProject();
  platform::MSG msg{};
  // Peeking does not wait, so a missing message fails the test instead of hanging it. PM_REMOVE
  // takes the quit out of the thread's queue, where a later test could otherwise find it.
  ASSERT_TRUE(platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE));
  EXPECT_EQ(msg.message, platform::WM_QUIT);
  // The exit code travels in the unsigned wParam; the cast back to int recovers the -1.
  EXPECT_EQ(static_cast<int>(msg.wParam), -1);
}

}  // namespace
