// Scene entry on the harness: first entry and zone change, the same-scene shortcut, the
// failure paths, the loading screen's pictures and places, and the order of the engine calls.
#include <cmath>
#include <limits>

#include "platform/sys/Sys.h"
#include "tests/client/core/FrontEndDoubles.h"

namespace {

using hx::test::CallLog;
using hx::test::GameHarness;
using hx::test::RecordingSteps;
using hx::test::TestFrontEndUI;
using hx::test::TestLobby;
using hx::test::TestPreviewModels;

// One log for the engine and the scene world, so that their order shows.
struct OrderLog {
  std::vector<std::string> lines;
};

class OrderEngine final : public IHXO_Engine {
 public:
  explicit OrderEngine(OrderLog& log) : m_Log(log) {}
  int32_t Start(void*) override { return 0; }
  void Frame() override {}
  int32_t LoadScene(const char* name, const uint8_t*, uint32_t) override {
    m_Log.lines.push_back(std::string("LoadScene ") + name);
    playerDataAtLoad = platform::FileExists("userdata/pdat_1_1001.dat");
    return loadResult;
  }
  int32_t TakeScreenshot(char*, size_t) override { return 0; }
  void ExecuteCommand(const CommandRecord&) override {}
  void LogLine(const char* text) override { logLines.emplace_back(text); }
  int32_t loadResult = 0;
  bool playerDataAtLoad = false;
  std::vector<std::string> logLines;

 private:
  OrderLog& m_Log;
};

class OrderSceneWorld final : public IHXO_SceneWorld {
 public:
  explicit OrderSceneWorld(OrderLog& log) : m_Log(log) {}
  void RemoveScene() override { Add("RemoveScene"); }
  void DeleteOwnCharacter() override {
    if (m_Own) Add("DeleteOwnCharacter");
    m_Own = false;
  }
  bool CreateOwnCharacter(uint32_t model) override {
    Add("CreateOwnCharacter " + std::to_string(model));
    m_Own = createOk;
    return createOk;
  }
  bool HasOwnCharacter() const override { return m_Own; }
  void PlaceOwnCharacter(const CBRG_Matrix& m) override {
    char line[96];
    std::snprintf(line, sizeof line, "Place %.1f %.1f %.1f", m.m[3][0], m.m[3][1], m.m[3][2]);
    Add(line);
  }
  void SetCameraTurnSpeed(float f) override { Add("TurnSpeed " + std::to_string(f)); }
  void SetCameraView(const CBRG_Matrix&) override { Add("CameraView"); }
  void SetCameraFollow(int32_t on) override { Add("Follow " + std::to_string(on)); }
  void SetViewDistance(float d) override { Add("ViewDistance " + std::to_string(static_cast<int>(d))); }
  void SetGamma(float g) override { Add("Gamma " + std::to_string(g)); }
  bool createOk = true;

 private:
  void Add(const std::string& line) { m_Log.lines.push_back(line); }
  OrderLog& m_Log;
  bool m_Own = false;
};

GameServices Services(GameHarness& h, OrderEngine& engine) {
  GameServices s = hx::test::WriteSettings(h, 800);
  s.engine = &engine;
  return s;
}

class SceneEntryTest : public ::testing::Test {
 protected:
  SceneEntryTest()
      : engine(order), world(order), services(Services(h, engine)), frontUi(h.Ui()), game(&services, &steps) {
    game.SetFrontEndServices(&lobby, &frontUi, &previews);
    game.SetSceneWorld(&world);
    h.Folder().Write("HXOSceneMap.ini",
                     "[Map]\r\nMapCount=1\r\n[Header]\r\nZoneCount=1\r\n[Zone1]\r\nSceneCount=2\r\n"
                     "Scene1=5,first.ter\r\nMusic1=7\r\nScene2=6,second.ter\r\nMusic2=8\r\n");
    h.Folder().Write("HXOMapData.dat",
                     "[Scene5]\r\nMapName=map5.dds\r\nLandMarkStringID1=4801\r\nLandMarkX1=10\r\n"
                     "LandMarkZ1=20\r\nLandMarkRadius1=30\r\n");
    game.Data().LoadSceneMap();
    game.Data().LoadMapData();
    game.Data().m_dwWorldId = 1;
    h.Folder().Write("userdata/keep", "");
  }

  static SceneEntry Entry(uint32_t scene, uint32_t model = 0x22, float x = 1, float facing = 0.5f) {
    return SceneEntry{scene, 1001, model, x, 2, 3, facing};
  }
  bool Has(const std::vector<std::string>& calls, const std::string& line) const {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  size_t IndexOf(const std::string& line) const {
    return static_cast<size_t>(std::find(order.lines.begin(), order.lines.end(), line) - order.lines.begin());
  }
  void EnterFirst() {
    SceneEntry e = Entry(5);
    game.LoadScene(&e);
    ASSERT_EQ(game.m_bInWorld, 1);
    order.lines.clear();
    steps.ClearCalls();
    frontUi.ClearCalls();
  }

  GameHarness h;
  OrderLog order;
  OrderEngine engine;
  OrderSceneWorld world;
  RecordingSteps steps;
  GameServices services;
  TestLobby lobby;
  TestFrontEndUI frontUi;
  TestPreviewModels previews;
  CHXO_Game game;
};

TEST_F(SceneEntryTest, FirstEntryLoadsSceneCharacterAndInterfaceInOrderAndWritesNoPlayerData) {
  game.FrontEnd().inputReady = 0;
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  const std::vector<std::string> expected = {"LoadScene first.ter", "CreateOwnCharacter 34", "ViewDistance 30000",
                                             "Gamma 0.500000", "Place 1.0 2.0 3.0", "TurnSpeed 1.000000",
                                             "CameraView", "Follow 1"};
  EXPECT_EQ(order.lines, expected);
  EXPECT_FALSE(engine.playerDataAtLoad);
  EXPECT_FALSE(platform::FileExists("userdata/pdat_1_1001.dat"));
  EXPECT_TRUE(Has(steps.Calls(), "LoadUIProject uigame800.prj 8192"));
  EXPECT_EQ(game.m_bInWorld, 1);
  EXPECT_EQ(game.m_World.firstEntry, 1);
  EXPECT_EQ(game.FrontEnd().sceneId, 5u);
  EXPECT_EQ(game.Data().m_dwOwnCharId, 1001u);
  EXPECT_EQ(game.m_World.sceneMusic, 7u);
  EXPECT_EQ(game.m_World.allowedSpeed, 2);
  EXPECT_EQ(game.m_World.currentSpeed, 2);
  EXPECT_EQ(game.m_World.landmark, -1);
  EXPECT_EQ(game.Data().m_Landmarks.present, 1u);
  EXPECT_EQ(game.Data().m_Landmarks.marks[0].stringId, 4801u);
  EXPECT_TRUE(Has(engine.logLines, "CLIENT:: Loading scene ID 5 with Character 1001 (model 34)\n"));
  EXPECT_TRUE(Has(engine.logLines, "CLIENT:: Successfully loaded scene!\n"));
  // Input stays off until the own character's data arrives.
  EXPECT_EQ(game.FrontEnd().inputReady, 0);
}

TEST_F(SceneEntryTest, ZoneChangeWritesPlayerDataBeforeTheOldSceneUnloads) {
  EnterFirst();
  game.Data().AddCharacter(77);
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  EXPECT_TRUE(engine.playerDataAtLoad);
  // The old scene's characters are gone; the own record is made again at the new place.
  EXPECT_EQ(game.Data().FindCharacter(77), nullptr);
  EXPECT_EQ(game.Data().CharacterCount(), 1u);
  EXPECT_EQ(game.m_World.firstEntry, 0);
  EXPECT_EQ(game.FrontEnd().sceneId, 6u);
  // The old scene and the own model go before the new scene loads.
  EXPECT_LT(IndexOf("DeleteOwnCharacter"), IndexOf("RemoveScene"));
  EXPECT_LT(IndexOf("RemoveScene"), IndexOf("LoadScene second.ter"));
  EXPECT_LT(IndexOf("LoadScene second.ter"), IndexOf("CreateOwnCharacter 34"));
}

TEST_F(SceneEntryTest, ReturningToTheMenuStopsTheCameraFollowingAndRemovesTheOwnModelAndTheScene) {
  EnterFirst();
  game.Data().AddCharacter(77);
  order.lines.clear();
  game.ReturnToMainMenuNow(0);
  EXPECT_TRUE(Has(order.lines, "Follow 0"));
  EXPECT_LT(IndexOf("DeleteOwnCharacter"), IndexOf("RemoveScene"));
  EXPECT_LT(IndexOf("RemoveScene"), order.lines.size());
  EXPECT_EQ(game.Data().FindCharacter(77), nullptr);
  // Out of the world nothing more is removed.
  order.lines.clear();
  game.ReturnToMainMenuNow(0);
  EXPECT_FALSE(Has(order.lines, "RemoveScene"));
}

TEST_F(SceneEntryTest, SameSceneKeepsSceneAndInterfaceAndPlacesTheCharacter) {
  EnterFirst();
  game.Data().AddCharacter(77);
  game.m_World.currentSpeed = 3;
  SceneEntry e = Entry(5, 0x22, 40.0f);
  game.LoadScene(&e);
  EXPECT_FALSE(Has(order.lines, "LoadScene first.ter"));
  EXPECT_FALSE(Has(order.lines, "CreateOwnCharacter 34"));
  EXPECT_TRUE(Has(order.lines, "Place 40.0 2.0 3.0"));
  EXPECT_TRUE(steps.Calls().empty() || !Has(steps.Calls(), "LoadUIProject uigame800.prj 8192"));
  EXPECT_NE(game.Data().FindCharacter(77), nullptr);
  ASSERT_NE(game.Data().FindCharacter(1001), nullptr);
  EXPECT_FLOAT_EQ(game.Data().FindCharacter(1001)->x, 40.0f);
  EXPECT_EQ(game.m_World.currentSpeed, 2);
  EXPECT_EQ(game.LoadingScreen().m_bActive, 0);
}

struct FailCase {
  const char* name;
  uint32_t scene;
  int32_t engineResult;
  bool characterOk;
  float x;
  bool inWorld;
  uint32_t text;
  bool removesScene;
};
class SceneFailureTest : public ::testing::WithParamInterface<FailCase>, public SceneEntryTest {};
TEST_P(SceneFailureTest, LeavesForTheTitleWithItsTextAndInputBack) {
  const FailCase& c = GetParam();
  if (c.inWorld) EnterFirst();
  game.FrontEnd().inputReady = 0;
  engine.loadResult = c.engineResult;
  world.createOk = c.characterOk;
  game.LoginTimer().Start(5000);
  SceneEntry e = Entry(c.scene, 0x22, c.x);
  game.LoadScene(&e);
  EXPECT_TRUE(Has(frontUi.Calls(), "Box " + std::to_string(c.text) + " 1"));
  EXPECT_TRUE(Has(frontUi.Calls(), "Screen 0x1000"));
  EXPECT_EQ(game.FrontEnd().inputReady, 1);
  EXPECT_FALSE(game.LoginTimer().IsActive());
  EXPECT_EQ(Has(order.lines, "RemoveScene"), c.removesScene);
  EXPECT_EQ(game.m_bInWorld, 0);
  EXPECT_TRUE(Has(lobby.Calls(), "Logout"));
  if (c.text == 70) {
    EXPECT_TRUE(Has(engine.logLines, "CLIENT:: Failed to load scene!"));
  }
}
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneFailureTest,
    ::testing::Values(FailCase{"UnknownScene", 9, 0, true, 1, false, 69, false},
                      FailCase{"UnknownSceneInWorld", 9, 0, true, 1, true, 69, true},
                      FailCase{"EngineFails", 5, -1, true, 1, false, 70, true},
                      FailCase{"EngineFailsInWorld", 6, -1, true, 1, true, 70, true},
                      FailCase{"CharacterFails", 5, 0, false, 1, false, 70, true},
                      FailCase{"PositionNotANumber", 5, 0, true, kNaN, false, 70, true},
                      FailCase{"PositionInfinite", 5, 0, true, std::numeric_limits<float>::infinity(), true, 70,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneEntryTest, NonFiniteFacingNeverReachesTheCamera) {
  SceneEntry e = Entry(5, 0x22, 1, kNaN);
  game.LoadScene(&e);
  EXPECT_FALSE(Has(order.lines, "CameraView"));
  EXPECT_FALSE(Has(order.lines, "LoadScene first.ter"));
}

struct VoiceCase {
  uint32_t model;
  uint32_t hit, death;
};
class VoiceTest : public ::testing::WithParamInterface<VoiceCase>, public SceneEntryTest {};
TEST_P(VoiceTest, BaseTypeChoosesTheVoiceSounds) {
  SceneEntry e = Entry(5, GetParam().model);
  game.LoadScene(&e);
  EXPECT_EQ(game.m_World.hitSound, GetParam().hit);
  EXPECT_EQ(game.m_World.deathSound, GetParam().death);
  EXPECT_EQ(game.m_World.ownBaseType, GetParam().model & 0xF);
}
INSTANTIATE_TEST_SUITE_P(Cases, VoiceTest,
                         ::testing::Values(VoiceCase{0x12, 110, 111}, VoiceCase{0x13, 112, 113},
                                           VoiceCase{0x21, 112, 113}, VoiceCase{0x05, 112, 113},
                                           VoiceCase{0x04, 110, 111}));

TEST_F(SceneEntryTest, WithoutPicturesNoLoadingScreenIsShown) {
  game.Data().m_Loading.imageCount = 0;
  game.ShowLoadingScreen(1);
  EXPECT_EQ(game.LoadingScreen().m_bActive, 0);
}

TEST_F(SceneEntryTest, TwoPicturesAlternateFromLoadToLoad) {
  game.Data().m_Loading.imageCount = 2;
  int32_t last = -1;
  for (int i = 0; i < 6; ++i) {
    game.ShowLoadingScreen(1);
    EXPECT_EQ(game.LoadingScreen().m_bActive, 1);
    EXPECT_NE(game.m_World.lastPicture, last);
    last = game.m_World.lastPicture;
    game.ShowLoadingScreen(0);
    EXPECT_EQ(game.LoadingScreen().m_bActive, 0);
  }
}

struct PlaceCase {
  int32_t type;
  int32_t rect[4];
  CHXO_Game::QuadRect expected;
};
class LoadingPlaceTest : public ::testing::TestWithParam<PlaceCase> {};
TEST_P(LoadingPlaceTest, DisplayTypePlacesTheQuad) {
  const PlaceCase& c = GetParam();
  const CHXO_Game::QuadRect r = CHXO_Game::PlaceLoadingQuad(c.type, c.rect, 800, 600);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.width, c.expected.width);
  EXPECT_EQ(r.height, c.expected.height);
}
INSTANTIATE_TEST_SUITE_P(Cases, LoadingPlaceTest,
                         ::testing::Values(PlaceCase{1, {10, 80, 90, 85}, {79, 479, 640, 30}},
                                           PlaceCase{2, {100, 500, 700, 520}, {99, 499, 600, 20}},
                                           PlaceCase{3, {0, 0, 400, 300}, {199, 149, 400, 300}},
                                           PlaceCase{0, {5, 5, 5, 5}, {0, 0, 800, 600}},
                                           PlaceCase{4, {5, 5, 5, 5}, {0, 0, 800, 600}}));

}  // namespace

namespace {

struct MoveCase {
  const char* name;
  CHXO_Game::OwnMoveInput in;
  int32_t state, current;
  uint32_t flags;
  uint8_t speedByte;
  float speed, turn;
  int32_t stand;
};
class OwnMovementTest : public ::testing::TestWithParam<MoveCase> {};
TEST_P(OwnMovementTest, KeysStateAndSpeedGiveFlagsSpeedByteAndRequests) {
  const MoveCase& c = GetParam();
  CHXO_Game::WorldState world;
  world.ownState = c.state;
  world.currentSpeed = c.current;
  const CHXO_Game::OwnMoveResult r = CHXO_Game::OwnMovement(c.in, world);
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.speedByte, c.speedByte);
  EXPECT_FLOAT_EQ(r.speed, c.speed);
  EXPECT_FLOAT_EQ(r.turn, c.turn);
  EXPECT_EQ(r.standRequest, c.stand);
}
using In = CHXO_Game::OwnMoveInput;
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnMovementTest,
    ::testing::Values(MoveCase{"RunForward", In{false, true, false, false, false, false}, 0, 2, 0x108, 2, 230, 0, 0},
                      MoveCase{"WalkForward", In{false, true, false, false, false, false}, 0, 1, 0x08, 1, 80, 0, 0},
                      MoveCase{"RunBack", In{false, false, true, false, false, false}, 0, 2, 0x110, 2, -160, 0, 0},
                      MoveCase{"WalkBack", In{false, false, true, false, false, false}, 0, 1, 0x10, 1, -60, 0, 0},
                      MoveCase{"TypingMovesNothing", In{true, true, false, true, false, false}, 0, 2, 0, 0, 0, 0, 0},
                      MoveCase{"SeatedForwardAsksToStand", In{false, true, false, false, false, false}, 2, 2, 0, 0, 0, 0,
                               1},
                      MoveCase{"BackAndForwardAtSprintStandStill", In{false, true, true, false, false, false}, 0, 3, 0,
                               0, 0, 0, 0},
                      MoveCase{"AutoRunRunsForward", In{false, false, false, false, false, true}, 0, 2, 0x108, 2, 230,
                               0, 0},
                      MoveCase{"TurnLeftWhileStill", In{false, false, false, true, false, false}, 0, 2, 0, 0, 0, 1, 0},
                      MoveCase{"TurnRight", In{false, false, false, false, true, false}, 0, 2, 0, 0, 0, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct PercentCase {
  uint64_t current, maximum;
  int32_t percent;
};
class HudPercentTest : public ::testing::TestWithParam<PercentCase> {};
TEST_P(HudPercentTest, PercentIsWholeClampedAndZeroWithoutAMaximum) {
  EXPECT_EQ(CHXO_Game::HudPercent(GetParam().current, GetParam().maximum), GetParam().percent);
}
INSTANTIATE_TEST_SUITE_P(Cases, HudPercentTest,
                         ::testing::Values(PercentCase{0, 0, 0}, PercentCase{50, 100, 50}, PercentCase{1, 3, 33},
                                           PercentCase{150, 100, 100},
                                           PercentCase{0xFFFFFFFFull, 0xFFFFFFFFull, 100},
                                           PercentCase{0x80000000ull, 0xFFFFFFFFull, 50}));

TEST_F(SceneEntryTest, HudShowsZeroOfZeroAndTheExperienceBarClimbsOnePercentAFrame) {
  game.Data().m_Own.sheet.levelGauge = 10;
  game.UpdateHudBars(0);
  EXPECT_TRUE(Has(h.Ui().Calls(), "SetWidgetText 60 \"HP: 0%\""));
  EXPECT_TRUE(Has(h.Ui().Calls(), "SetWidgetText 62 \"Exp: 10%\""));
  game.Data().m_Own.sheet.levelGauge = 50;
  for (int frame = 1; frame <= 40; ++frame) {
    game.UpdateHudBars(1);
    EXPECT_EQ(game.m_World.hudShown[2], 10 + frame);
  }
  game.UpdateHudBars(1);
  EXPECT_EQ(game.m_World.hudShown[2], 50);
}

}  // namespace
