// Scene entry on the harness: first entry and zone change, the same-scene shortcut, the
// failure paths, the loading screen's pictures and places, and the order of the engine calls.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include "client/game/PerfLog.h"
#include "client/world/SceneWorld.h"
#include "client/protocol/GameProtocol.h"
#include "engine/core/Camera.h"
#include "engine/model/CharBase.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/FrontEndDoubles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/ModelsDouble.h"
#include "foundation/FileSystem.h"
#include "tools/writers/EntityTableWriter.h"
#include "tests/client/harness/ZoneMessages.h"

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
  // A new model moves as its files say (here not at all) until the game gives it speeds.
  bool CreateOwnCharacter(uint32_t model) override {
    Add("CreateOwnCharacter " + std::to_string(model));
    m_Own = createOk;
    std::fill(speeds, speeds + 4, 0.0f);
    return createOk;
  }
  bool HasOwnCharacter() const override { return m_Own; }
  void PlaceOwnCharacter(const CBRG_Matrix& m) override {
    place = m;
    char line[96];
    std::snprintf(line, sizeof line, "Place %.1f %.1f %.1f", m.m[3][0], m.m[3][1], m.m[3][2]);
    Add(line);
  }
  void SetCameraTurnSpeed(float f) override { Add("TurnSpeed " + std::to_string(f)); }
  void SetCameraView(const CBRG_Matrix& m) override {
    Add("CameraView");
    camera.Update(m, 0.0f, 0);
  }
  void SetCameraFollow(int32_t on) override {
    Add("Follow " + std::to_string(on));
    if ((on != 0) != following) camera.SetFollow(on);
    following = on != 0;
  }
  void SetViewDistance(float d) override { Add("ViewDistance " + std::to_string(static_cast<int>(d))); }
  void SetGamma(float g) override { Add("Gamma " + std::to_string(g)); }
  bool GroundHeight(float x, float, float z, float* ground) override {
    if (!groundSlope) return false;
    *ground = groundBase + groundSlope * (x + z);
    return true;
  }
  // One music area: the square of half-width 50 about (areaX, areaZ).
  uint32_t MusicAreaAt(const CBRG_Vector3& p) override {
    return std::fabs(p.x - areaX) <= 50.0f && std::fabs(p.z - areaZ) <= 50.0f ? areaMusic : 0;
  }
  float CameraDistance() const override { return cameraDistance; }
  void SetCameraDistance(float d) override { wantedDistance = camera.m_distance = d; }
  void AddCameraYaw(float radians) override { camera.AddYaw(radians); }
  float CameraTilt() const override { return camera.m_tilt; }
  float CameraPitchTarget() const override { return camera.m_tiltTarget; }
  void SetCameraPitchTarget(float p) override { camera.m_tiltTarget = p; }
  float OwnAlpha() const override { return alpha; }
  void SetOwnAlpha(float a) override { alpha = a; }
  void PlayOwnAction(uint32_t action) override {
    Add("PlayOwnAction " + std::to_string(action));
    currentAction = static_cast<int32_t>(action);
  }
  int32_t OwnCurrentAction() const override { return currentAction; }
  // Busy as the engine's model is: acting from action 21 on until the test ends the action, in
  // the air from a jump until the test lands it.
  bool OwnBusy() const override { return currentAction >= 21 || airborne; }
  bool OwnCrossFading() const override { return false; }
  void ShowMarkerEffect(uint32_t effect, const CBRG_Vector3& p) override {
    char line[96];
    std::snprintf(line, sizeof line, "Marker %u %.0f %.0f", effect, p.x, p.z);
    Add(line);
    marker = true;
  }
  void RemoveMarkerEffect() override {
    if (marker) Add("RemoveMarker");
    marker = false;
  }
  bool HasMarkerEffect() const override { return marker; }
  void SetOwnTrail(int32_t on) override { Add("Trail " + std::to_string(on)); }
  void SetOwnHidden(int32_t hidden) override { Add("Hidden " + std::to_string(hidden)); }
  void SetOwnAnimationRate(float rate) override { animationRate = rate; }
  // The controller: turns at half a turn a second, moves along the facing by the speed the
  // flags choose of those the game gave, and stands on the ground when there is one.
  bool MoveOwnCharacter(uint32_t flags, float seconds, CBRG_Matrix* transform) override {
    if (!m_Own) return false;
    moveFlags.push_back(flags);
    if (flags & 0x20) airborne = true;
    float facing = std::atan2(-place.m[2][0], place.m[2][2]);
    if (flags & 0x08) facing += 3.14159265f * seconds;
    if (flags & 0x10) facing -= 3.14159265f * seconds;
    CBRG_Vector3 p = place.GetRow(3);
    place.SetRotationY(facing);
    if (flags & 0x01) p = p + place.GetRow(2) * (speeds[((flags & 0x02) ? 1 : 0) + ((flags & 0x04) ? 2 : 0)] * seconds);
    float ground = 0.0f;
    if (GroundHeight(p.x, p.y, p.z, &ground)) p.y = ground;
    place.SetRow(3, p);
    *transform = place;
    return true;
  }
  // Only a model there is takes the speeds.
  void SetOwnMoveSpeeds(const float s[4]) override {
    if (m_Own) std::copy(s, s + 4, speeds);
  }
  // The engine's camera itself, without a scene to collide with.
  void UpdateCamera(const CBRG_Matrix& t, float seconds) override { camera.Update(t, seconds, 1); }
  float CameraYaw() const override { return camera.m_yaw; }
  void SetCameraYaw(float y) override { camera.SetYaw(y); }
  float CameraPitch() const override { return camera.m_pitch; }
  void SetCameraPitch(float p) override { camera.SetPitch(p); }
  float CameraWantedDistance() const override { return wantedDistance; }
  bool CameraFollowing() const override { return following; }
  CBRG_Vector3 CameraPosition() const override { return camera.m_world.GetRow(3); }
  CBRG_Camera camera;
  CBRG_Matrix place;
  std::vector<uint32_t> moveFlags;
  float speeds[4] = {};
  bool following = false;
  float animationRate = 1.0f;
  bool marker = false;
  int32_t currentAction = 0;
  bool airborne = false;
  bool createOk = true;
  float groundBase = 0.0f, groundSlope = 0.0f;
  float areaX = 0.0f, areaZ = 0.0f;
  uint32_t areaMusic = 0;
  float cameraDistance = 200.0f, wantedDistance = 200.0f, alpha = 1.0f;

 private:
  void Add(const std::string& line) { m_Log.lines.push_back(line); }
  OrderLog& m_Log;
  bool m_Own = false;
};

GameServices Services(GameHarness& h, OrderEngine& engine, IHXO_PerfCounters* perf, int width) {
  GameServices s = hx::test::WriteSettings(h, width);
  s.engine = &engine;
  if (perf) s.perf = perf;
  return s;
}

class SceneEntryTest : public ::testing::Test {
 protected:
  // `perf`: the game's performance log instead of the harness's recording one.
  explicit SceneEntryTest(IHXO_PerfCounters* perf = nullptr, int width = 800)
      : engine(order), world(order), services(Services(h, engine, perf, width)), frontUi(h.Ui()), game(&services, &steps) {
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
    // nothing but the world list's choice sets the world id, and these tests start past it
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
  // A zone message through the game's protocol (made at the first message).
  void Zone(uint16_t id, const std::vector<uint8_t>& payload) {
    if (!game.Protocol())
      game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net,
                                                           *game.Services().clock, game));
    hx::test::DeliverGameMsg(game, id, payload);
  }
  // The zone's entity state for the own character (1001).
  void ZoneSetsOwnState(uint8_t state) { Zone(0x1002, hx::test::EntityStatePayload(1001, state, 0)); }
  // The zone's own movement modes: the allowed one, the current one, and a sprint whose rate
  // times five is the run speed.
  void ZoneAllowsSpeed(uint8_t mode) { Zone(hx::test::zone::kMoveSpeedAllowed, {mode}); }
  void ZoneSetsSpeed(uint8_t mode) { Zone(hx::test::zone::kMoveSpeedCurrent, {mode}); }
  void ZoneBeginsSprint(uint8_t rate) { Zone(hx::test::zone::kBeginSprint, {rate}); }
  uint8_t CurrentSpeed() { return game.Data().m_Own.moveMode; }
  uint8_t AllowedSpeed() { return game.Data().m_Own.sheet.allowedMoveMode; }
  // The auto-run key switched until auto-run is `on`.
  void AutoRun(bool on) {
    if ((game.m_Control.autoRun != 0) != on) game.ToggleAutoRun();
    ASSERT_EQ(game.m_Control.autoRun != 0, on);
  }
  // The mouse-look key pressed until mouse-look is `on`.
  void MouseLook(bool on) {
    for (int press = 0; press < 2 && (game.m_Control.mouseLook != 0) != on; ++press)
      game.OnKeyUp(&game.Engine().InputForwarder(), game.Data().m_Config.keys[kKeyMLook]);
    ASSERT_EQ(game.m_Control.mouseLook != 0, on);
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

// A left click in the middle of the screen with the view looking straight down from 10 units above
// (x, 2, z): the ground under the cursor is there. The scene world's doubles have no ground to
// cast a ray on, so the view is the input's double for the click.
void ClickGround(CHXO_Game& game, float x, float z) {
  hx::test::RecordingInputWorld view;
  CBRG_Matrix camera;
  camera.SetIdentity();
  camera.SetRow(1, CBRG_Vector3{0, 0, 1});
  camera.SetRow(2, CBRG_Vector3{0, -1, 0});
  camera.SetRow(3, CBRG_Vector3{x, 12, z});
  camera.Inverse(&view.view);
  view.projection.m[0][0] = view.projection.m[1][1] = 1.0f;
  view.rayDistance = 10.0f;
  game.SetInputSeams(nullptr, &view);
  game.OnClick(static_cast<int32_t>(game.Engine().Settings().width / 2),
               static_cast<int32_t>(game.Engine().Settings().height / 2), CBRG_InputHandler::kButtonLeft, 0);
  game.SetInputSeams(nullptr, nullptr);
}
TEST_F(SceneEntryTest, FirstEntryLoadsSceneCharacterAndInterfaceInOrderAndWritesNoPlayerData) {
  SceneEntry e = Entry(5);
  hx::test::DeliverZoneOk(game, e);
  ASSERT_EQ(game.FrontEnd().inputReady, 0);
  game.LoadScene(&e);
  const std::vector<std::string> expected = {"LoadScene first.ter", "CreateOwnCharacter 34", "ViewDistance 30000",
                                             "Gamma 0.500000", "Place 1.0 2.0 3.0", "TurnSpeed 1.000000",
                                             "CameraView", "Follow 1", "CameraView",
                                             // the entry's end: the following camera stands behind at once
                                             "CameraView"};
  EXPECT_EQ(order.lines, expected);
  EXPECT_FALSE(engine.playerDataAtLoad);
  EXPECT_FALSE(platform::FileExists("userdata/pdat_1_1001.dat"));
  EXPECT_TRUE(Has(steps.Calls(), "LoadUIProject uigame800.prj 8192"));
  EXPECT_EQ(game.m_bInWorld, 1);
  EXPECT_EQ(game.m_World.firstEntry, 1);
  EXPECT_EQ(game.FrontEnd().sceneId, 5u);
  EXPECT_EQ(game.Data().m_dwOwnCharId, 1001u);
  EXPECT_EQ(game.m_World.sceneMusic, 7u);
  EXPECT_EQ(AllowedSpeed(), 2);
  EXPECT_EQ(CurrentSpeed(), 2);
  EXPECT_EQ(game.LandmarkIndex(), -1);
  EXPECT_EQ(game.Data().m_Landmarks.present, 1u);
  EXPECT_EQ(game.Data().m_Landmarks.marks[0].stringId, 4801u);
  EXPECT_TRUE(Has(engine.logLines, "CLIENT:: Loading scene ID 5 with Character 1001 (model 34)\n"));
  EXPECT_TRUE(Has(engine.logLines, "CLIENT:: Successfully loaded scene!\n"));
  // Input stays off until the own character's data arrives.
  EXPECT_EQ(game.FrontEnd().inputReady, 0);
}

// The game's own performance log behind the perf seam.
struct PerfLogHolder {
  CHXO_PerfLog perf;
};
class ScenePerfLogTest : protected PerfLogHolder, public SceneEntryTest {
 protected:
  ScenePerfLogTest() : SceneEntryTest(&perf) {
    game.SetCharacterModels(&models);
    perf.Enable();
  }
  hx::test::TestCharacterModels models;
};

TEST_F(ScenePerfLogTest, OneSceneOnePlayerModelAndOneObjectLoadedCountOneLoadEach) {
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  ASSERT_EQ(game.m_bInWorld, 1);
  CharacterRecord* pc = game.Data().AddCharacter(0x40000002);
  ASSERT_NE(pc, nullptr);
  ASSERT_TRUE(game.LoadCharacterModel(pc, 12, true));
  ASSERT_NE(game.CreateGameObjectHandle(0x20000004, 7, 1.0f, 2.0f, 3.0f, 0.0f, 0), nullptr);
  const std::string report = perf.FormatReport();
  for (const char* title : {"SCENE LOADING PERFORMANCE:", "PC CHARACTER MODEL LOADING PERFORMANCE:",
                            "GAME OBJECT MODEL LOADING PERFORMANCE:"})
    EXPECT_NE(report.find(std::string(title) + "\r\n\tLoad Count:\t1\r\n"), std::string::npos) << title;
  EXPECT_NE(report.find("NPC CHARACTER MODEL LOADING PERFORMANCE:\r\n\tLoad Count:\t0\r\n"), std::string::npos);
  game.Data().ClearEntities(true);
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

// The zone server's record of the next scene holds the input until that scene has loaded: a key
// is dropped without a line, a click blinks the lag light out with text 130.
TEST_F(SceneEntryTest, AZoneChangeHoldsTheInputFromTheZoneOkUntilTheSceneHasLoaded) {
  EnterFirst();
  game.Data().LoadConfig();  // the default bindings: the inventory on I
  ASSERT_EQ(game.Data().m_Config.keys[kKeyInventoryScreen], 'I');
  hx::test::DeliverZoneOk(game, SceneEntry{6, 1001, 0x22, 0.0f, 0.0f, 0.0f, 0.0f});
  const auto held = [&] {
    h.Ui().ClearCalls();
    game.OnKeyUp(&game.Engine().InputForwarder(), 'I');
    const bool keyQuiet = h.Ui().Calls().empty();
    game.OnClick(1, 1, CBRG_InputHandler::kButtonLeft, 0);
    return keyQuiet && Has(h.Ui().Calls(), "FlashWidget 3 1 5000 0xff000000") &&
           Has(h.Ui().Calls(), "AddSystemMsg \"T130\" 0xffff00ff 1");
  };
  EXPECT_TRUE(held());
  game.LoadScene(nullptr);  // the load the zone's record asked for
  ASSERT_EQ(game.FrontEnd().sceneId, 6u);
  EXPECT_FALSE(held());
  EXPECT_FALSE(Has(h.Ui().Calls(), "FlashWidget 3 1 5000 0xff000000"));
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
  ZoneBeginsSprint(69);
  ASSERT_EQ(CurrentSpeed(), 3);
  SceneEntry e = Entry(5, 0x22, 40.0f);
  game.LoadScene(&e);
  EXPECT_FALSE(Has(order.lines, "LoadScene first.ter"));
  EXPECT_FALSE(Has(order.lines, "CreateOwnCharacter 34"));
  EXPECT_TRUE(Has(order.lines, "Place 40.0 2.0 3.0"));
  EXPECT_TRUE(steps.Calls().empty() || !Has(steps.Calls(), "LoadUIProject uigame800.prj 8192"));
  EXPECT_NE(game.Data().FindCharacter(77), nullptr);
  ASSERT_NE(game.Data().FindCharacter(1001), nullptr);
  EXPECT_FLOAT_EQ(game.Data().FindCharacter(1001)->x, 40.0f);
  EXPECT_EQ(CurrentSpeed(), 2);
  EXPECT_EQ(AllowedSpeed(), 2);
  EXPECT_EQ(game.LoadingScreen().m_bActive, 0);
}

// A scene load, to the same scene or another, starts the own character standing, weapon put
// away and not resting.
class SceneLoadResetTest : public ::testing::WithParamInterface<uint32_t>, public SceneEntryTest {};
TEST_P(SceneLoadResetTest, ASceneLoadResetsTheOwnStanceWeaponAndRest) {
  EnterFirst();
  Zone(hx::test::zone::kStance, hx::test::StancePayload(1001, 12, 3));
  ASSERT_EQ(game.Data().m_Own.stance, 3);
  ASSERT_EQ(game.m_OwnEntity.drawnWeapon, 12u);
  ASSERT_EQ(game.m_Control.weaponDrawn, 1);
  ZoneSetsOwnState(2);
  ASSERT_EQ(game.m_World.ownState, 2);
  SceneEntry e = Entry(GetParam());
  game.LoadScene(&e);
  EXPECT_EQ(game.FrontEnd().sceneId, GetParam());
  EXPECT_EQ(game.Data().m_Own.stance, 0);
  EXPECT_EQ(game.m_OwnEntity.drawnWeapon, 0u);
  EXPECT_EQ(game.m_Control.weaponDrawn, 0);
  EXPECT_EQ(game.m_World.ownState, 0);
}
INSTANTIATE_TEST_SUITE_P(SameSceneAndZoneChange, SceneLoadResetTest, ::testing::Values(5u, 6u));

// The trade window the zone's toggle opened is closed by the load (the same scene keeps the other
// windows); nothing goes to the zone for it, also on the merchant screen, where the player's own
// close of the trade window asks the zone to close the merchant instead.
struct TradeAtLoadCase {
  const char* name;
  uint32_t scene;
  uint32_t screen;  // 0: the screen the load leaves
};
class TradeAtLoadTest : public ::testing::WithParamInterface<TradeAtLoadCase>, public SceneEntryTest {};
TEST_P(TradeAtLoadTest, ASceneLoadClosesTheTradeWindowTheZoneOpenedWithoutAskingTheZone) {
  EnterFirst();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  Zone(0x601C, {1});
  ASSERT_EQ(h.Ui().IsWindowOpen(kUiTrade), 1);
  if (GetParam().screen) h.Ui().SetScreenId(GetParam().screen);
  requests.ClearCalls();
  SceneEntry e = Entry(GetParam().scene);
  game.LoadScene(&e);
  EXPECT_EQ(h.Ui().IsWindowOpen(kUiTrade), 0);
  EXPECT_FALSE(Has(requests.Calls(), "SendCloseMerchant"));
}
const TradeAtLoadCase kTradeAtLoadCases[] = {{"SameScene", 5, 0},
                                             {"ZoneChange", 6, 0},
                                             {"SameSceneOnTheMerchantScreen", 5, 0x200C},
                                             {"ZoneChangeOnTheMerchantScreen", 6, 0x200C}};
INSTANTIATE_TEST_SUITE_P(Loads, TradeAtLoadTest, ::testing::ValuesIn(kTradeAtLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The own character's emote ends what moves it: a plain follow with text 2096, a move to a clicked
// point without a text.
struct EmoteEndsCase {
  const char* name;
  bool follow;
};
class EmoteEndsMoveTest : public ::testing::WithParamInterface<EmoteEndsCase>, public SceneEntryTest {};
TEST_P(EmoteEndsMoveTest, AnOwnEmoteEndsTheFollowWithItsTextOrTheMoveToAPoint) {
  EnterFirst();
  game.Data().LoadConfig();  // the default bindings
  const uint32_t other = 0x10000050;
  if (GetParam().follow) {
    // The zone places another player 300 units ahead; Shift and the face key follow it.
    Zone(0x4000, hx::test::PayloadBuilder(24).Put(0, other).Put(4, 1u).Put(8, 1.0f).Put(12, 2.0f).Put(16, 303.0f).Bytes());
    hx::test::TargetById(game, other);
    h.PressKey(platform::VK_SHIFT);
    game.OnKeyUp(&game.Engine().InputForwarder(), game.Data().m_Config.keys[kKeyFaceTarget]);
    h.ReleaseKey(platform::VK_SHIFT);
    ASSERT_EQ(game.Panels().followId, other);
  } else {
    ClickGround(game, 400, 3);
    ASSERT_EQ(game.m_Follow.active, 1);
  }
  h.Ui().ClearCalls();
  Zone(0x8020, hx::test::PayloadBuilder(12).Put(0, 1001u).Put(4, 0u).Put<uint16_t>(8, 30).Bytes());  // a wave
  EXPECT_EQ(game.Panels().followId, 0u);
  EXPECT_EQ(game.m_Follow.active, 0);
  EXPECT_EQ(Has(h.Ui().Calls(), "AddSystemMsg \"T2096\" 0xffff00ff 1"), GetParam().follow);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.m_World.moveFlags & 0x01u, 0u);
}
const EmoteEndsCase kEmoteEndsCases[] = {{"PlainFollow", true}, {"MoveToAPoint", false}};
INSTANTIATE_TEST_SUITE_P(Moves, EmoteEndsMoveTest, ::testing::ValuesIn(kEmoteEndsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A follow started with Shift and the follow key is running when the zone's record of the next
// scene arrives: the new scene starts without it, and says nothing of a follow ending.
class FollowAtSceneLoadTest : public ::testing::WithParamInterface<uint32_t>, public SceneEntryTest {};
TEST_P(FollowAtSceneLoadTest, AFollowRunningAtASceneLoadEndsWithoutText2096InTheNewScene) {
  EnterFirst();
  game.Data().LoadConfig();  // the default bindings
  const uint32_t other = 0x10000050;
  // The zone places another player 300 units ahead of the own character at (1, 2, 3).
  Zone(0x4000, hx::test::PayloadBuilder(24).Put(0, other).Put(4, 1u).Put(8, 1.0f).Put(12, 2.0f).Put(16, 303.0f).Bytes());
  ASSERT_NE(game.Data().FindCharacter(other), nullptr);
  hx::test::TargetById(game, other);
  h.Ui().ClearCalls();
  h.PressKey(platform::VK_SHIFT);
  game.OnKeyUp(&game.Engine().InputForwarder(), game.Data().m_Config.keys[kKeyFaceTarget]);
  h.ReleaseKey(platform::VK_SHIFT);
  ASSERT_TRUE(Has(h.Ui().Calls(), "AddSystemMsg \"T2095\" 0xffff00ff 1"));  // the follow started
  ASSERT_EQ(game.Panels().followId, other);
  hx::test::DeliverZoneOk(game, Entry(GetParam()));
  game.LoadScene(nullptr);  // the load the zone's record asked for
  ASSERT_EQ(game.FrontEnd().sceneId, GetParam());
  h.Ui().ClearCalls();
  game.UpdateOwnCharacter(0.1f);
  for (const std::string& line : h.Ui().Calls()) EXPECT_EQ(line.find("T2096"), std::string::npos) << line;
  EXPECT_EQ(game.Panels().followId, 0u);
  EXPECT_EQ(game.m_World.moveFlags & 0x01u, 0u);
}
INSTANTIATE_TEST_SUITE_P(SameSceneAndZoneChange, FollowAtSceneLoadTest, ::testing::Values(5u, 6u));


// The zone's movement modes rule the own movement: with walking only the character walks, a
// sprint runs at the sprint's speed byte, and with no movement allowed it only stands.
TEST_F(SceneEntryTest, TheZonesMovementModesRuleTheOwnMovement) {
  EnterFirst();
  ZoneAllowsSpeed(1);
  EXPECT_EQ(CurrentSpeed(), 1);
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.m_World.moveFlags, 0x01u);
  EXPECT_EQ(game.FrontEnd().ownSpeed, 1);
  ZoneBeginsSprint(80);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.m_World.moveFlags, 0x05u);
  EXPECT_EQ(game.FrontEnd().ownSpeed, 3);
  EXPECT_FLOAT_EQ(world.speeds[2], 400.0f);
  ZoneAllowsSpeed(0);
  float x = 0, y = 0, z = 0, heading = 0, x2 = 0, z2 = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  game.UpdateOwnCharacter(0.1f);
  ASSERT_TRUE(game.OwnPose(&x2, &y, &z2, &heading));
  EXPECT_EQ(game.m_World.moveFlags, 0u);
  EXPECT_EQ(game.FrontEnd().ownSpeed, 0);
  EXPECT_FLOAT_EQ(x2, x);
  EXPECT_FLOAT_EQ(z2, z);
}

// The area track: the music area at the own place, else the scene's music (scene 5 plays 7);
// a change is posted while the weapon is sheathed, and only a change.
struct AreaMusicCase {
  const char* name;
  float areaX;        // the music area's centre; the own character stands at (1, 3)
  int32_t weaponDrawn;
  int32_t posted;     // -1 nothing
};
class AreaMusicTest : public ::testing::WithParamInterface<AreaMusicCase>, public SceneEntryTest {};
TEST_P(AreaMusicTest, TheAreaTrackIsTheMusicAreaAtTheOwnPlaceElseTheScenes) {
  const AreaMusicCase& c = GetParam();
  EnterFirst();
  if (c.weaponDrawn) Zone(hx::test::zone::kWeapon, hx::test::WeaponPayload(1001, 12));
  ASSERT_EQ(game.m_Control.weaponDrawn, c.weaponDrawn);
  uint32_t kind = 0, value = 0, param = 0;
  for (int i = 0; i < 8; ++i) game.EventQueue().Take(&kind, &value, &param);  // the entry's music
  ASSERT_EQ(game.EventQueue().Count(), 0u);
  world.areaMusic = 9;
  world.areaX = c.areaX;
  world.areaZ = 3.0f;
  game.UpdateAreaMusic();
  if (c.posted < 0) {
    EXPECT_EQ(game.EventQueue().Count(), 0u);
  } else {
    ASSERT_EQ(game.EventQueue().Count(), 1u);
    ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
    EXPECT_EQ(kind, GAME_EVENT_PLAY_MUSIC);
    EXPECT_EQ(value, static_cast<uint32_t>(c.posted));
    EXPECT_EQ(param, 0u);
  }
  // The same track again posts nothing.
  const uint32_t queued = game.EventQueue().Count();
  game.UpdateAreaMusic();
  EXPECT_EQ(game.EventQueue().Count(), queued);
}
INSTANTIATE_TEST_SUITE_P(Cases, AreaMusicTest,
                         ::testing::Values(AreaMusicCase{"InsideTheAreaPostsItsMusic", 1.0f, 0, 9},
                                           AreaMusicCase{"OutsideKeepsTheScenesMusic", 500.0f, 0, -1},
                                           AreaMusicCase{"WeaponDrawnPostsNothing", 1.0f, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's six-second world step: inside music area 3 of scene 5 (whose music is 7) it plays
// track 3, and it names the landmark the own character stands at (text 786).
TEST_F(SceneEntryTest, TheSixSecondWorldStepPlaysTheAreaTrackAndNamesTheLandmark) {
  EnterFirst();
  uint32_t kind = 0, value = 0, param = 0;
  while (game.EventQueue().Count() != 0) game.EventQueue().Take(&kind, &value, &param);
  world.areaMusic = 3;
  world.areaX = 1.0f;
  world.areaZ = 3.0f;
  h.Ui().ClearCalls();
  CHXO_PendingSteps own(game);
  own.UpdateWorld();
  ASSERT_EQ(game.EventQueue().Count(), 1u);
  ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
  EXPECT_EQ(kind, GAME_EVENT_PLAY_MUSIC);
  EXPECT_EQ(value, 3u);
  EXPECT_TRUE(Has(h.Ui().Calls(), "AddSystemMsg \"T786:4801\" 0xffff00ff 1"));
}

// Entering scene 6 (whose own music is 8) with the own place inside music area 7: the area's
// track is queued by the entry itself, before any six-second step, and is the one started at once.
TEST_F(SceneEntryTest, EntryInsideAMusicAreaQueuesTheAreasTrackBeforeTheSixSecondStep) {
  world.areaMusic = 7;
  world.areaX = 1.0f;
  world.areaZ = 3.0f;
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  std::vector<std::pair<uint32_t, uint32_t>> music;
  uint32_t kind = 0, value = 0, param = 0;
  game.EventQueue().Take(&kind, &value, &param);  // the queue hands each event out one take later
  while (game.EventQueue().Take(&kind, &value, &param) == 0)
    if (kind == GAME_EVENT_PLAY_MUSIC) music.emplace_back(value, param);
  EXPECT_EQ(music, (std::vector<std::pair<uint32_t, uint32_t>>{{7u, 0u}, {7u, 2u}}));
  EXPECT_EQ(game.m_World.sceneMusic, 7u);
}

// The player's window layout reaches the interface at the first entry (defaults without a file:
// every window open, no stored place), and what the interface changed is what the next write keeps.
TEST_F(SceneEntryTest, WindowLayoutReachesTheInterfaceAndItsChangesAreWrittenBack) {
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  HXO_UIWindowSettings& shown = game.UIOps().GetUIWindowSettings();
  EXPECT_EQ(shown.radarOpen, 1u);
  EXPECT_EQ(shown.hotbarOpen, 1u);
  EXPECT_EQ(shown.systemMsgOpen, 1u);
  EXPECT_EQ(shown.chatOpen, 1u);
  EXPECT_EQ(shown.window0Open, 1u);
  for (const auto& group : shown.positions)
    for (int32_t v : group) EXPECT_EQ(v, HXO_UIWindowSettings::kNoPosition);
  // The interface closes the radar and moves the hot bar (group 6) in both layouts.
  shown.radarOpen = 0;
  shown.positions[6][0] = 412;
  shown.positions[6][1] = 566;
  shown.positions[6][2] = 500;
  shown.positions[6][3] = 700;
  SceneEntry next = Entry(6);
  game.LoadScene(&next);  // a zone change writes the settings
  game.ReturnToMainMenuNow(0);
  game.Data().ResetPlayerUI();
  ASSERT_EQ(game.Data().LoadPlayerUI(1001), 1);
  const GameConfig& kept = game.Data().m_Config;
  EXPECT_EQ(kept.windowOpen[4], 0);
  EXPECT_EQ(kept.windowOpen[2], 1);
  EXPECT_EQ(kept.windowPos[6][0][0], 412);
  EXPECT_EQ(kept.windowPos[6][0][1], 566);
  EXPECT_EQ(kept.windowPos[6][1][0], 500);
  EXPECT_EQ(kept.windowPos[6][1][1], 700);
  EXPECT_EQ(kept.windowPos[3][0][0], GameConfig::kNoPosition);
  // The next first entry hands the file's layout to the interface.
  shown.radarOpen = 1;
  shown.positions[6][0] = 0;
  SceneEntry again = Entry(5);
  game.LoadScene(&again);
  EXPECT_EQ(game.UIOps().GetUIWindowSettings().radarOpen, 0u);
  EXPECT_EQ(game.UIOps().GetUIWindowSettings().positions[6][0], 412);
  EXPECT_EQ(game.UIOps().GetUIWindowSettings().positions[6][3], 700);
}

// A scripted camera's hiding of the own character reaches the scene world through the game's steps.
TEST_F(SceneEntryTest, OwnStepsHideAndShowTheOwnModelInTheSceneWorld) {
  EnterFirst();
  CHXO_PendingSteps own(game);
  own.SetOwnCharacterHidden(1);
  own.SetOwnCharacterHidden(0);
  EXPECT_EQ(order.lines, (std::vector<std::string>{"Hidden 1", "Hidden 0"}));
}

// ---- The world windows the scene entry sets up: chat channel label, radar and map, boxes.

// The scene entry with a recording panel interface; the panel outlives the game's use of it.
class SceneWindowsTest : public SceneEntryTest {
 protected:
  SceneWindowsTest() { game.SetPanelUI(&panel); }
  ~SceneWindowsTest() override { game.SetPanelUI(nullptr); }
  bool PanelHas(const std::string& line) const { return Has(panel.Calls(), line); }
  std::string PanelLines() const {
    std::string all;
    for (const std::string& line : panel.Calls()) all += line + "\n";
    return all;
  }
  hx::test::RecordingPanelUI panel;
};

struct ChannelLabelCase {
  const char* name;
  uint32_t layout;
  int32_t channel;  // in the player data file; -1: no file
  const char* line;
};

class ChannelLabelTest : public ::testing::WithParamInterface<ChannelLabelCase>, public SceneWindowsTest {};

TEST_P(ChannelLabelTest, ChatChannelLabelShowsTheChannelsNameInTheLayoutsWidget) {
  const ChannelLabelCase& c = GetParam();
  if (c.channel >= 0) {
    const PlayerDataRecord saved{0, c.channel, 0};
    ASSERT_TRUE(game.Data().SavePlayerData(1001, &saved));
  }
  // A re-entry of the scene keeps the layout the interface shows (a first entry takes the stored one).
  EnterFirst();
  panel.ClearCalls();
  h.Ui().SetChatLayout(c.layout, 0);
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  EXPECT_TRUE(PanelHas(c.line)) << PanelLines();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelLabelTest,
    ::testing::Values(ChannelLabelCase{"NoFileLayout0", 0, -1, "Text 84 \"T616\" 0xFFFFFFFF"},
                      ChannelLabelCase{"Channel1Layout0", 0, 1, "Text 84 \"T25\" 0xFFFFFFFF"},
                      ChannelLabelCase{"Channel2Layout1", 1, 2, "Text 1054 \"T152\" 0xFFFFFFFF"},
                      ChannelLabelCase{"Channel5Layout2", 2, 5, "Text 1073 \"T2610\" 0xFFFFFFFF"},
                      ChannelLabelCase{"Channel0Layout2", 2, 0, "Text 1073 \"T616\" 0xFFFFFFFF"},
                      ChannelLabelCase{"ChannelBeyondFiveReadAsFive", 1, 9, "Text 1054 \"T2610\" 0xFFFFFFFF"}),
    [](const ::testing::TestParamInfo<ChannelLabelCase>& i) { return std::string(i.param.name); });

TEST_F(SceneWindowsTest, RadarAndMapSitOverTheirWidgetsAtTheirScalesAndTheMapWidgetHoldsItsSet) {
  panel.rects[35] = {672, 84, 792, 204};
  panel.rects[892] = {100, 50, 500, 350};
  EnterFirst();  // the first entry reads the window layout, which holds the radar scale
  // The scale as the per-character layout file holds it; the radar's zoom buttons would set the
  // radar itself too and hide whether the entry applies the stored value, so set by hand
  game.Data().m_Config.radarScale = 0.0625f;
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  EXPECT_FLOAT_EQ(game.Radar().Scale(), 0.0625f);
  EXPECT_FLOAT_EQ(game.MapMarkers().Scale(), 1.0f);
  // The background's top-left corner is its vertex 3, the bottom-right its vertex 1.
  const struct {
    const CHXO_RadarMarkerSet& set;
    float left, top, right, bottom;
  } sets[] = {{game.Radar(), 672, 84, 792, 204}, {game.MapMarkers(), 100, 50, 500, 350}};
  for (const auto& s : sets) {
    EXPECT_FLOAT_EQ(s.set.Background().vertices[3].x, s.left);
    EXPECT_FLOAT_EQ(s.set.Background().vertices[3].y, s.top);
    EXPECT_FLOAT_EQ(s.set.Background().vertices[1].x, s.right);
    EXPECT_FLOAT_EQ(s.set.Background().vertices[1].y, s.bottom);
  }
  EXPECT_EQ(panel.widgetData[892], &game.MapMarkers());
  EXPECT_FALSE(panel.widgetData.count(35));
}

TEST_F(SceneWindowsTest, SceneWithoutMapLeavesRadarAndMapWidgetAlone) {
  EnterFirst();
  panel.ClearCalls();
  panel.widgetData.clear();
  SceneEntry e = Entry(6);  // no map data for scene 6
  game.LoadScene(&e);
  EXPECT_FALSE(PanelHas("WidgetData 892"));
  EXPECT_FALSE(panel.widgetData.count(892));
}

TEST_F(SceneWindowsTest, EntryClosesTheBoxesThatDoNotOutliveASceneAndRefreshesTargetAndReplyName) {
  for (const HXO_UIWindow w : {UIWIN_CONFIRM_BOX, UIWIN_GUILD_CREATE, UIWIN_RESPAWN_BOX, UIWIN_TARGET})
    panel.open[w] = 1;
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  for (const HXO_UIWindow w : {UIWIN_CONFIRM_BOX, UIWIN_GUILD_CREATE, UIWIN_RESPAWN_BOX, UIWIN_TARGET}) {
    EXPECT_EQ(panel.open[w], 0) << w;
    EXPECT_TRUE(PanelHas("Show " + std::to_string(w) + " 0")) << w;
  }
  // Without a target the panel closes; without a selected name the reply name hides.
  EXPECT_TRUE(PanelHas("ShowWidget 879 0")) << PanelLines();
  // Boxes already closed are not closed again.
  panel.ClearCalls();
  game.LoadScene(&e);
  for (const HXO_UIWindow w : {UIWIN_CONFIRM_BOX, UIWIN_GUILD_CREATE, UIWIN_RESPAWN_BOX})
    EXPECT_FALSE(PanelHas("Show " + std::to_string(w) + " 0")) << w;
}

TEST_F(SceneWindowsTest, EntryChecksTheLandmarksOnceTheSceneHasThem) {
  // Scene 5's landmark 4801 lies at (10, 20) with radius 30; the entry stands at (1, 2, 3). A
  // first entry loads the scene's landmarks after the windows, so only a later entry finds it.
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  EXPECT_EQ(game.LandmarkIndex(), -1);
  game.LoadScene(&e);
  EXPECT_EQ(game.LandmarkIndex(), 0);
}

// Standing in scene 5's landmark, the character moves to scene 6, which has none: the six-second
// step says nothing, for the landmark it remembered belonged to the old scene's list.
TEST_F(SceneWindowsTest, ANewSceneForgetsTheOldScenesLandmarkAndLeavesItUnannounced) {
  SceneEntry first = Entry(5);
  game.LoadScene(&first);
  game.LoadScene(&first);
  CHXO_PendingSteps own(game);
  own.UpdateWorld();
  ASSERT_TRUE(Has(h.Ui().Calls(), "AddSystemMsg \"T786:4801\" 0xffff00ff 1"));
  SceneEntry second = Entry(6);
  game.LoadScene(&second);
  EXPECT_EQ(game.LandmarkIndex(), -1);
  h.Ui().ClearCalls();
  own.UpdateWorld();
  for (const std::string& line : h.Ui().Calls()) EXPECT_EQ(line.find("T787"), std::string::npos) << line;
}

// Standing in scene 5's landmark, the character is sent to scene 6 inside and outside the old
// landmark's circle: the zone change itself names no landmark, entered or left.
class ZoneChangeLandmarkTest : public ::testing::WithParamInterface<float>, public SceneWindowsTest {};
TEST_P(ZoneChangeLandmarkTest, AZoneChangeNamesNoLandmarkOfTheOldScene) {
  SceneEntry first = Entry(5);
  game.LoadScene(&first);
  game.LoadScene(&first);
  ASSERT_EQ(game.LandmarkIndex(), 0);
  h.Ui().ClearCalls();
  SceneEntry second = Entry(6, 0x22, GetParam());
  game.LoadScene(&second);
  EXPECT_EQ(game.LandmarkIndex(), -1);
  for (const std::string& line : h.Ui().Calls()) {
    EXPECT_EQ(line.find("T786"), std::string::npos) << line;
    EXPECT_EQ(line.find("T787"), std::string::npos) << line;
  }
}
INSTANTIATE_TEST_SUITE_P(InsideAndOutsideTheOldCircle, ZoneChangeLandmarkTest, ::testing::Values(1.0f, 100.0f));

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
  hx::test::DeliverZoneOk(game, Entry(c.scene, 0x22, c.x));
  ASSERT_EQ(game.FrontEnd().inputReady, 0);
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
}
INSTANTIATE_TEST_SUITE_P(Cases, VoiceTest,
                         ::testing::Values(VoiceCase{0x12, 110, 111}, VoiceCase{0x13, 112, 113},
                                           VoiceCase{0x21, 112, 113}, VoiceCase{0x05, 112, 113},
                                           VoiceCase{0x04, 110, 111}));

TEST_F(SceneEntryTest, WithoutPicturesNoLoadingScreenIsShown) {
  game.Data().LoadProgressBar();  // no HXOProgBar.dat: no pictures
  ASSERT_EQ(game.Data().m_Loading.imageCount, 0);
  game.ShowLoadingScreen(1);
  EXPECT_EQ(game.LoadingScreen().m_bActive, 0);
}

TEST_F(SceneEntryTest, TwoPicturesAlternateFromLoadToLoad) {
  h.Folder().Write("HXOProgBar.dat", "[Main]\r\nImageCount=2\r\n[Image1]\r\nTexture=load1.dds\r\n"
                                     "[Image2]\r\nTexture=load2.dds\r\n");
  game.Data().LoadProgressBar();
  ASSERT_EQ(game.Data().m_Loading.imageCount, 2);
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
                                           PlaceCase{3, {10, -20, 400, 300}, {209, 129, 400, 300}},
                                           PlaceCase{0, {5, 5, 5, 5}, {0, 0, 800, 600}},
                                           PlaceCase{4, {5, 5, 5, 5}, {0, 0, 800, 600}}));

}  // namespace

namespace {

struct MoveCase {
  const char* name;
  CHXO_Game::OwnMoveInput in;
  int32_t state, allowed, current;
  uint32_t flags;
  uint8_t speedByte;
  int32_t stand;
  bool endAutoRun, jump;
};
class OwnMovementTest : public ::testing::TestWithParam<MoveCase> {};
TEST_P(OwnMovementTest, KeysStateAndSpeedGiveFlagsSpeedByteAndRequests) {
  const MoveCase& c = GetParam();
  CHXO_Game::WorldState world;
  world.ownState = static_cast<uint8_t>(c.state);
  CHXO_Game::OwnMoveInput in = c.in;
  in.allowedSpeed = static_cast<uint8_t>(c.allowed);
  in.currentSpeed = static_cast<uint8_t>(c.current);
  const CHXO_Game::OwnMoveResult r = CHXO_Game::OwnMovement(in, world);
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.speedByte, c.speedByte);
  EXPECT_EQ(r.standRequest, c.stand);
  EXPECT_EQ(r.endAutoRun, c.endAutoRun);
  EXPECT_EQ(r.jump, c.jump);
}
// typing, forward, back, left, right, autoRun, up, down, arrow left, arrow right, jump, lock,
// pursuing
CHXO_Game::OwnMoveInput Keys(const char* k) {
  CHXO_Game::OwnMoveInput in;
  const std::string s = k;
  in.typing = s.find('T') != std::string::npos;
  in.forward = s.find('W') != std::string::npos;
  in.back = s.find('S') != std::string::npos;
  in.left = s.find('A') != std::string::npos;
  in.right = s.find('D') != std::string::npos;
  in.autoRun = s.find('R') != std::string::npos;
  in.arrowUp = s.find('^') != std::string::npos;
  in.arrowLeft = s.find('<') != std::string::npos;
  in.jump = s.find('J') != std::string::npos;
  in.actionLock = s.find('L') != std::string::npos;
  in.pursuing = s.find('P') != std::string::npos;
  return in;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnMovementTest,
    ::testing::Values(MoveCase{"RunForward", Keys("W"), 0, 2, 2, 0x05, 2, 0, false, false},
                      MoveCase{"WalkForward", Keys("W"), 0, 2, 1, 0x01, 1, 0, false, false},
                      MoveCase{"RunBack", Keys("S"), 0, 2, 2, 0x07, 2, 0, false, false},
                      MoveCase{"WalkBack", Keys("S"), 0, 2, 1, 0x03, 1, 0, false, false},
                      MoveCase{"SprintForwardIsByteThree", Keys("W"), 0, 3, 3, 0x05, 3, 0, false, false},
                      MoveCase{"SprintBackIsByteTwo", Keys("S"), 0, 3, 3, 0x07, 2, 0, false, false},
                      MoveCase{"BackAndForwardAtSprintGoForward", Keys("WS"), 0, 3, 3, 0x05, 3, 0, false,
                               false},
                      MoveCase{"TypingMovesNothing", Keys("TWA"), 0, 2, 2, 0, 0, 0, false, false},
                      MoveCase{"TypingKeepsAutoRun", Keys("TWR"), 0, 2, 2, 0x05, 2, 0, false, false},
                      MoveCase{"ArrowMovesWhileTyping", Keys("T^"), 0, 2, 1, 0x01, 1, 0, false, false},
                      MoveCase{"LeftArrowTurns", Keys("<"), 0, 2, 1, 0x08, 0, 0, false, false},
                      MoveCase{"LeftArrowIsTheCaretsWhileTyping", Keys("T<"), 0, 2, 1, 0, 0, 0, false, false},
                      MoveCase{"SeatedForwardAsksToStand", Keys("W"), 2, 2, 2, 0, 0, 1, false, false},
                      MoveCase{"DeadDoesNothing", Keys("WJ"), 1, 2, 2, 0, 0, 0, false, false},
                      MoveCase{"StateFiveDoesNothing", Keys("W"), 5, 2, 2, 0, 0, 0, false, false},
                      MoveCase{"AllowedZeroOnlyTurns", Keys("WA"), 0, 0, 2, 0x08, 0, 0, false, false},
                      MoveCase{"AutoRunRunsForward", Keys("R"), 0, 2, 2, 0x05, 2, 0, false, false},
                      MoveCase{"ForwardEndsAutoRunWithoutMoving", Keys("RW"), 0, 2, 2, 0, 0, 0, true, false},
                      MoveCase{"PursuitMovesForward", Keys("P"), 0, 2, 2, 0x05, 2, 0, false, false},
                      MoveCase{"HalfVisibleRuns", Keys("W"), 3, 2, 2, 0x05, 2, 0, false, false},
                      MoveCase{"JumpWithRunAllowed", Keys("WJ"), 0, 2, 2, 0x25, 2, 0, true, true},
                      MoveCase{"JumpWithSprintAllowed", Keys("WJ"), 0, 3, 2, 0x25, 2, 0, true, true},
                      MoveCase{"JumpRefusedAtWalkOnly", Keys("WJ"), 0, 1, 1, 0x01, 1, 0, false, false},
                      MoveCase{"JumpRefusedWhileBusy", Keys("JL"), 0, 2, 2, 0, 0, 0, false, false},
                      MoveCase{"TurnLeftWhileStill", Keys("A"), 0, 2, 2, 0x08, 0, 0, false, false},
                      MoveCase{"TurnRight", Keys("D"), 0, 2, 2, 0x10, 0, 0, false, false}),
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

}  // namespace

namespace {

// A zoom with a positive step runs out to 400, back to 1 and out again to the start distance.
TEST(ScriptedCameraTest, ZoomBouncesAtFourHundredAndOneAndEndsAtTheStartDistance) {
  CameraCommand c{1, 2, 50.0f, 200.0f, 200.0f, 0};
  std::vector<float> path;
  for (int frame = 0; frame < 100 && c.active; ++frame) path.push_back(CHXO_Game::StepScriptedCamera(c, 0).distance);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(c.active, 0u);
  EXPECT_FLOAT_EQ(*std::max_element(path.begin(), path.end()), 400.0f);
  EXPECT_FLOAT_EQ(*std::min_element(path.begin(), path.end()), 1.0f);
  EXPECT_FLOAT_EQ(path.back(), 200.0f);
  const auto top = std::find(path.begin(), path.end(), 400.0f);
  const auto bottom = std::find(path.begin(), path.end(), 1.0f);
  EXPECT_LT(top, bottom);
}

struct OrbitCase {
  const char* name;
  float step;
  int32_t followOption;
  int yawFrames;
  int32_t enterFollow, leaveFollow;
};
class ScriptedOrbitTest : public ::testing::TestWithParam<OrbitCase> {};
TEST_P(ScriptedOrbitTest, OrbitTurnsTheYawUntilAFullCircleAndLeavesFollowOnlyWhenTheOptionIsOff) {
  const OrbitCase& o = GetParam();
  CameraCommand c{1, 1, o.step, 0.0f, 0.0f, 0};
  int yawFrames = 0;
  CHXO_Game::CameraStep first, last;
  for (int frame = 0; frame < 1000 && c.active; ++frame) {
    last = CHXO_Game::StepScriptedCamera(c, o.followOption);
    if (frame == 0) first = last;
    if (last.yaw != 0.0f) ++yawFrames;
  }
  EXPECT_EQ(yawFrames, o.yawFrames);
  EXPECT_EQ(first.follow, o.enterFollow);
  EXPECT_EQ(last.follow, o.leaveFollow);
  EXPECT_EQ(last.yaw, 0.0f);
}
INSTANTIATE_TEST_SUITE_P(Cases, ScriptedOrbitTest,
                         ::testing::Values(OrbitCase{"QuarterStepsFollowOff", 1.5707964f, 0, 3, 1, 0},
                                           OrbitCase{"QuarterStepsFollowOn", 1.5707964f, 1, 3, -1, -1},
                                           OrbitCase{"TenthSteps", 0.62831855f, 0, 9, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptedCameraTest, UnknownModeEndsAtOnce) {
  CameraCommand c{1, 7, 1.0f, 0.0f, 0.0f, 0};
  const CHXO_Game::CameraStep step = CHXO_Game::StepScriptedCamera(c, 0);
  EXPECT_EQ(c.active, 0u);
  EXPECT_LT(step.distance, 0.0f);
  EXPECT_EQ(step.yaw, 0.0f);
}

TEST(OwnFadeTest, CameraCloserThanTenFadesOutInTenFramesAndBackInWhenAway) {
  int32_t state = 0;
  float alpha = 1.0f;
  for (int frame = 0; frame < 10; ++frame) alpha = CHXO_Game::StepOwnFade(&state, alpha, 9.9f);
  EXPECT_LT(alpha, 0.01f);
  alpha = CHXO_Game::StepOwnFade(&state, alpha, 9.9f);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(alpha, 0.0f);
  alpha = CHXO_Game::StepOwnFade(&state, alpha, 10.0f);
  EXPECT_EQ(state, 3);
  EXPECT_NEAR(alpha, 0.1f, 1e-6f);
  for (int frame = 0; frame < 12; ++frame) alpha = CHXO_Game::StepOwnFade(&state, alpha, 200.0f);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(alpha, 1.0f);
  // Far away nothing changes.
  EXPECT_EQ(CHXO_Game::StepOwnFade(&state, 0.5f, 200.0f), 0.5f);
}

struct RunToggleCase {
  const char* name;
  uint8_t current, allowed;
  uint8_t newCurrent, newAllowed;
  std::vector<std::string> sent;
  float runSpeed;
};
class RunToggleTest : public ::testing::WithParamInterface<RunToggleCase>, public SceneEntryTest {};
TEST_P(RunToggleTest, ToggleSwitchesWalkAndRunAndLeavesSprint) {
  const RunToggleCase& c = GetParam();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  if (c.current == 3) {
    ZoneBeginsSprint(80);  // at 400
  } else {
    // outside a sprint every movement message puts the run speed back to 230
    ZoneBeginsSprint(80);
    ZoneAllowsSpeed(c.allowed);
    ZoneSetsSpeed(c.current);
  }
  ASSERT_EQ(CurrentSpeed(), c.current);
  ASSERT_EQ(AllowedSpeed(), c.allowed);
  ASSERT_FLOAT_EQ(game.m_World.runSpeed, c.current == 3 ? 400.0f : 230.0f);
  game.ToggleRunMode();
  EXPECT_EQ(CurrentSpeed(), c.newCurrent);
  EXPECT_EQ(AllowedSpeed(), c.newAllowed);
  EXPECT_EQ(requests.Calls(), c.sent);
  EXPECT_FLOAT_EQ(game.m_World.runSpeed, c.runSpeed);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RunToggleTest,
    ::testing::Values(RunToggleCase{"WalkToRun", 1, 2, 2, 2, {"SendMoveSpeed 2"}, 230},
                      RunToggleCase{"RunToWalk", 2, 2, 1, 2, {"SendMoveSpeed 1"}, 230},
                      RunToggleCase{"SprintToRunAtBaseSpeed", 3, 3, 2, 2, {"SendMoveSpeed 2"}, 230},
                      RunToggleCase{"WalkOnlyAllowedStaysWalkingAndAsksForRunAllTheSame", 1, 1, 1, 1, {"SendMoveSpeed 2"}, 230}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneEntryTest, AutoRunToggleIsRefusedWhileDeadAndEndsAMoveToAPoint) {
  EnterFirst();
  ZoneSetsOwnState(1);
  game.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 0);
  ZoneSetsOwnState(0);
  ClickGround(game, 400, 3);
  game.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 1);
  EXPECT_EQ(game.m_Follow.active, 0);
  game.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 0);
}

TEST_F(SceneEntryTest, OwnCharacterStandsOnTheGroundAtEntryAndWhileAutoRunning) {
  world.groundSlope = 0.5f;
  world.groundBase = 10.0f;
  SceneEntry e = Entry(5);  // (1, 2, 3)
  game.LoadScene(&e);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_FLOAT_EQ(y, 10.0f + 0.5f * (1.0f + 3.0f));
  AutoRun(true);
  for (int frame = 0; frame < 10; ++frame) game.UpdateOwnCharacter(0.1f);
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_GT(std::hypot(x - 1.0f, z - 3.0f), 200.0f);  // a second at the run speed
  EXPECT_FLOAT_EQ(y, 10.0f + 0.5f * (x + z));
  const CharacterRecord* own = game.Data().FindCharacter(1001);
  ASSERT_NE(own, nullptr);
  EXPECT_FLOAT_EQ(own->y, y);
  EXPECT_EQ(game.FrontEnd().ownSpeed, 2);
}

TEST_F(SceneEntryTest, AQueuedAnimationPlaysBeforeMovingAndItsSequenceFollows) {
  EnterFirst();
  const uint32_t followUps[2] = {11, 12};
  game.SetOwnAnimation(30, 0, 0, 2.0f, followUps, 2);
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.m_World.moveFlags, 0u);
  AutoRun(false);
  world.currentAction = 0;
  game.UpdateOwnCharacter(0.1f);
  world.currentAction = 2;
  game.UpdateOwnCharacter(0.1f);
  game.UpdateOwnCharacter(0.1f);
  const std::vector<std::string> played = [&] {
    std::vector<std::string> v;
    for (const std::string& line : order.lines)
      if (line.rfind("PlayOwnAction", 0) == 0) v.push_back(line);
    return v;
  }();
  EXPECT_EQ(played, (std::vector<std::string>{"PlayOwnAction 30", "PlayOwnAction 11", "PlayOwnAction 12"}));
  EXPECT_FLOAT_EQ(game.m_World.animationRate, 2.0f);
  world.currentAction = 1;
  game.UpdateOwnCharacter(0.1f);
  EXPECT_FLOAT_EQ(game.m_World.animationRate, 1.0f);
  EXPECT_EQ(game.m_World.sequenceMarked, 0);
}

TEST_F(SceneEntryTest, OwnPoseIsRefusedOutsideTheWorldAndServerPlacesWithNaNAreDropped) {
  EXPECT_FALSE(game.OwnPose(nullptr, nullptr, nullptr, nullptr));
  EnterFirst();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float bad[3] = {nan, 0, 0};
  game.SnapOwnCharacter(bad, 0.0f);
  const float good[3] = {50, 6, 70};
  game.SnapOwnCharacter(good, nan);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_FLOAT_EQ(x, 1.0f);
  game.SnapOwnCharacter(good, 1.0f);
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_FLOAT_EQ(x, 50.0f);
  EXPECT_FLOAT_EQ(z, 70.0f);
  EXPECT_FLOAT_EQ(heading, 1.0f);
  EXPECT_EQ(order.lines.back(), "CameraView");
}

TEST_F(SceneEntryTest, HostOpsKeepSpeedsSlotsGaugesAndTheZoneHold) {
  EnterFirst();
  game.SetOwnMoveSpeed(345.0f);
  EXPECT_FLOAT_EQ(game.m_World.runSpeed, 345.0f);
  EXPECT_FLOAT_EQ(game.m_World.sprintRate, 1.5f);
  game.SetOwnMoveSpeed(-1.0f);
  EXPECT_FLOAT_EQ(game.m_World.runSpeed, 345.0f);
  game.SetOwnEffectSlot(5, 77);
  EXPECT_EQ(game.OwnEffectSlot(5), 77u);
  game.SetOwnEffectSlot(5, 0xDEADBEEFu);
  EXPECT_EQ(game.OwnEffectSlot(5), 0u);
  game.SetOwnEffectSlot(99, 1);
  EXPECT_EQ(game.OwnEffectSlot(99), 0u);
  game.SetGauge(56, 150);
  EXPECT_TRUE(Has(h.Ui().Calls(), "SetProgressValue 56 100"));
  ZoneSetsOwnState(2);
  EXPECT_EQ(game.OwnPoseByte(), 2);
  ZoneSetsOwnState(4);
  EXPECT_EQ(game.OwnPoseByte(), 0);
  EXPECT_FALSE(game.IsMoveLockSuppressed());
  game.ZoneEnded(true);
  EXPECT_TRUE(game.IsMoveLockSuppressed());
}

}  // namespace

namespace {

TEST_F(SceneEntryTest, TeleportMovesTheCharacterAndKeepsItsFacing) {
  EnterFirst();
  game.Teleport(5, 6, 7);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_FLOAT_EQ(x, 5.0f);
  EXPECT_FLOAT_EQ(y, 6.0f);
  EXPECT_FLOAT_EQ(z, 7.0f);
  EXPECT_FLOAT_EQ(heading, 0.5f);
  EXPECT_EQ(order.lines.back(), "CameraView");
}

}  // namespace

namespace {

// Following the target: (mode, target, distance along x, pending range) to (follow kept,
// text, use request, movement) after one frame.
struct FollowCase {
  const char* name;
  int32_t mode;
  uint8_t kind;
  uint32_t label;
  float distance;
  uint32_t range;
  bool otherTarget;
  bool kept;
  const char* text;  // shown text, or null for none
  bool used, moved;
};
class FollowDistanceTest : public ::testing::WithParamInterface<FollowCase>, public SceneEntryTest {};
TEST_P(FollowDistanceTest, FollowStopsEndsOrUsesTheObjectByModeAndDistance) {
  const FollowCase& c = GetParam();
  EnterFirst();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EntityRecord* target = game.Data().AddObject(40);
  ASSERT_NE(target, nullptr);
  target->kind = c.kind;
  target->label = c.label;
  target->x = x + c.distance;
  target->y = y;
  target->z = z;
  game.SelectTarget(target, 0);  // the player's click
  if (c.mode == 1) {
    // The power the follow closes in to use: range class 1, no target needed, `range` units of
    // its own; using it (the own stance 2 allows powers) leaves its range with the game.
    CBRG_FileSystem files;
    game.EntityTables().SetFileSystem(&files);
    h.Folder().Write("map.bin", hx::data::ItemTableBytes(3, {0}, {{12, 2, 5, 0x00010000, c.range,
                                                                   {{u"Strike", u""}}, ""}})
                                    .Str());
    game.EntityTables().LoadMap("map.bin", 0);
    hx::test::DispatchWithGameProtocol(game, 0x5003, {0, 0, 0, 0, 0xE9, 0x03, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0});
    game.UsePower(12);
  }
  // The follow step takes only the current target and refuses one beyond its range, so a follow
  // at every distance here, and of another entity than the target, is set by hand.
  game.Panels().followId = c.otherTarget ? 41 : 40;
  // the follow's mode, set with it by hand as above
  game.Panels().followMode = c.mode;
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.Panels().followId != 0, c.kept);
  bool shown = false, anyFollowText = false;
  for (const std::string& line : h.Ui().Calls()) {
    if (c.text && line.find(c.text) != std::string::npos) shown = true;
    if (line.find("T2096") != std::string::npos || line.find("T2097") != std::string::npos) anyFollowText = true;
  }
  EXPECT_EQ(shown, c.text != nullptr);
  if (!c.text) {
    EXPECT_FALSE(anyFollowText);
  }
  EXPECT_EQ(Has(requests.Calls(), "SendUseObject 40 " + std::to_string(c.label)), c.used);
  EXPECT_EQ((game.m_World.moveFlags & 0x01u) != 0, c.moved);
  // A used object is used once.
  game.UpdateOwnCharacter(0.1f);
  EXPECT_LE(std::count_if(requests.Calls().begin(), requests.Calls().end(),
                          [](const std::string& l) { return l.rfind("SendUseObject", 0) == 0; }),
            1);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowDistanceTest,
    ::testing::Values(
        FollowCase{"PlainFollowBeyond250Moves", 0, kEntityKindCharacter, 0, 300, 0, false, true, nullptr, false, true},
        FollowCase{"PlainFollowWithin250Stands", 0, kEntityKindCharacter, 0, 240, 0, false, true, nullptr, false, false},
        FollowCase{"PlainFollowAt1500EndsWith2097", 0, kEntityKindCharacter, 0, 1500, 0, false, false, "T2097", false,
                   false},
        FollowCase{"PowerFollowOutOfRangeEndsSilently", 1, kEntityKindCharacter, 0, 1600, 100, false, false, nullptr,
                   false, false},
        FollowCase{"OtherTargetEndsWith2096", 0, kEntityKindCharacter, 0, 300, 0, true, false, "T2096", false, false},
        FollowCase{"PowerRange100ClosesInBeyond70", 1, kEntityKindCharacter, 0, 80, 100, false, true, nullptr, false,
                   true},
        FollowCase{"PowerRange100StandsWithin70", 1, kEntityKindCharacter, 0, 60, 100, false, true, nullptr, false,
                   false},
        FollowCase{"PowerRangeZeroStopsAt250", 1, kEntityKindCharacter, 0, 240, 0, false, true, nullptr, false, false},
        FollowCase{"PowerRangeSquareAbove32BitsDoesNotWrap", 1, kEntityKindCharacter, 0, 1000, 65536, false, true,
                   nullptr, false, false},
        FollowCase{"PowerRangeAtTheTablesLargestValueStandsInsteadOfWrapping", 1, kEntityKindCharacter, 0, 1000,
                   0xFFFFFFFFu, false, true, nullptr, false, false},
        FollowCase{"ObjectWithin150IsUsedOnce", 2, kEntityKindObject, 7, 140, 0, false, false, nullptr, true, false},
        FollowCase{"ObjectBeyond150ClosesIn", 2, kEntityKindObject, 7, 160, 0, false, true, nullptr, false, true},
        FollowCase{"ObjectWithoutLabelEndsUnused", 2, kEntityKindObject, 0, 100, 0, false, false, nullptr, false,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneEntryTest, ClickedDestinationShowsTheMarkerRenewsItOnAClickAndRemovesItOnArrival) {
  EnterFirst();
  ClickGround(game, 400, 3);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_TRUE(Has(order.lines, "Marker 497 400 3"));
  EXPECT_EQ(game.m_World.moveFlags & 0x01u, 0x01u);
  // No new marker without a new click.
  order.lines.clear();
  game.UpdateOwnCharacter(0.1f);
  EXPECT_FALSE(std::any_of(order.lines.begin(), order.lines.end(),
                           [](const std::string& l) { return l.rfind("Marker", 0) == 0; }));
  ClickGround(game, -400, 3);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_TRUE(Has(order.lines, "Marker 497 -400 3"));
  // Within 25 units the move ends and the marker goes.
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  ClickGround(game, x + 20, z);
  order.lines.clear();
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.m_Follow.active, 0);
  EXPECT_TRUE(Has(order.lines, "RemoveMarker"));
  EXPECT_EQ(game.m_World.moveFlags & 0x01u, 0u);
}

TEST_F(SceneEntryTest, LeavingTheWorldRemovesTheClickMarkerBeforeTheScene) {
  EnterFirst();
  ClickGround(game, 400, 3);
  game.UpdateOwnCharacter(0.1f);
  order.lines.clear();
  game.ReturnToMainMenuNow(0);
  EXPECT_LT(IndexOf("RemoveMarker"), IndexOf("RemoveScene"));
  EXPECT_FALSE(world.marker);
  EXPECT_EQ(game.m_Follow.active, 0);
}

TEST_F(SceneEntryTest, InputOperationsReachTheGamesOwnRunAutoRunFacingAndUse) {
  EnterFirst();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  CHXO_Game& ops = game;
  EXPECT_EQ(ops.IsOwnModelLoaded(), 1);
  ops.ToggleRunMode();
  EXPECT_TRUE(Has(requests.Calls(), "SendMoveSpeed 1"));
  ops.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 1);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  ops.FaceOwnCharacterTo(CBRG_Vector3{x + 100, y, z}, 1);
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  // Facing +x: the transform's forward row points along x.
  EXPECT_NEAR(game.m_World.ownTransform.m[2][0], 1.0f, 1e-5f);
  ops.SendUseObject(9, 3);
  EXPECT_TRUE(Has(requests.Calls(), "SendUseObject 9 3"));
  game.ReturnToMainMenuNow(0);
  EXPECT_EQ(ops.IsOwnModelLoaded(), 0);
}

TEST_F(SceneEntryTest, ConsoleTeleportMovesTheOwnCharacterThere) {
  EnterFirst();
  CommandRecord record{};
  record.id = 1027;
  record.params[0].f = 10.0f;
  record.params[1].f = 20.0f;
  record.params[2].f = 30.0f;
  game.OnConsoleCommand(record, kCommandModeParsed, EventSource{});
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_FLOAT_EQ(x, 10.0f);
  EXPECT_FLOAT_EQ(y, 20.0f);
  EXPECT_FLOAT_EQ(z, 30.0f);
  EXPECT_TRUE(Has(order.lines, "Place 10.0 20.0 30.0"));
}

// Walking round scene 5's landmark (centre 10, 20, radius 30) just inside and just outside its
// edge, the six-second step after each place: a step on the other side of the edge tells the
// entry (786) or the leaving (787), one line; a step on the same side says nothing.
TEST_F(SceneEntryTest, AlongALandmarksEdgeEachStepAcrossItTellsOneLineAndEachStepOnTheSameSideNone) {
  EnterFirst();
  struct Place {
    float degrees, radius;
    const char* told;  // "" for nothing
  };
  // The first step names the landmark the walk starts in.
  const Place walk[] = {{0, 29, "T786:4801"},  {10, 29.5f, ""},        {20, 31, "T787:4801"}, {40, 32, ""},
                        {60, 29, "T786:4801"}, {80, 28, ""},          {100, 31, "T787:4801"},
                        {120, 29, "T786:4801"}, {140, 30.5f, "T787:4801"}};
  CHXO_PendingSteps own(game);
  for (const Place& p : walk) {
    const float a = p.degrees * 3.14159265f / 180.0f;
    CommandRecord record{};
    record.id = 1027;
    record.params[0].f = 10.0f + p.radius * std::cos(a);
    record.params[1].f = 2.0f;
    record.params[2].f = 20.0f + p.radius * std::sin(a);
    game.OnConsoleCommand(record, kCommandModeParsed, EventSource{});
    h.Ui().ClearCalls();
    own.UpdateWorld();
    std::vector<std::string> told;
    for (const std::string& line : h.Ui().Calls())
      if (line.rfind("AddSystemMsg \"T78", 0) == 0) told.push_back(line);
    const std::vector<std::string> expected =
        *p.told ? std::vector<std::string>{std::string("AddSystemMsg \"") + p.told + "\" 0xffff00ff 1"}
                : std::vector<std::string>{};
    EXPECT_EQ(told, expected) << p.degrees << " degrees, " << p.radius << " from the centre";
  }
}

// A screen 640 pixels wide.
class DragTurnTest : public SceneEntryTest {
 protected:
  DragTurnTest() : SceneEntryTest(nullptr, 640) {}
};

TEST_F(DragTurnTest, ALeftDragOf160PixelsToTheRightTurnsTheOwnCharacterAQuarterTurnRightWithTheCameraBehind) {
  EnterFirst();
  // The entry switched the follow camera (mouse-look) on, where a drag turns the camera: off.
  ASSERT_EQ(game.m_Control.mouseLook, 1);
  game.ResetCamera(0);
  float x = 0, y = 0, z = 0, before = 0, after = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &before));
  CBRG_InputHandler* input = &game.Engine().InputForwarder();
  game.OnMouseMove(input, 200, 300);
  game.OnButtonDown(input, CBRG_InputHandler::kButtonLeft);
  ASSERT_EQ(game.m_bLeftDown, 1);
  game.OnMouseMove(input, 360, 300);
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &after));
  // To the right, as the turn-right key turns it: the facing goes down.
  EXPECT_NEAR(std::remainder(after - before, 6.2831853f), -1.5707963f, 1e-4f);
  EXPECT_TRUE(Has(order.lines, "CameraView"));
  // Without the follow camera the camera keeps to the character's rotation: after the frame's step
  // it stands 200 units behind it and looks the way it faces.
  ASSERT_FALSE(world.CameraFollowing());
  game.UpdateOwnCharacter(0.02f);
  const CBRG_Vector3 facing{-std::sin(after), 0.0f, std::cos(after)};
  const CBRG_Vector3 own = game.m_World.ownTransform.GetRow(3), camera = world.CameraPosition();
  EXPECT_NEAR((camera.x - own.x) * facing.x + (camera.z - own.z) * facing.z, -200.0f, 1.0f);
  const CBRG_Vector3 look = world.camera.m_world.GetRow(2);
  EXPECT_NEAR(look.x * facing.x + look.z * facing.z, std::hypot(look.x, look.z), 1e-4f);
  // A resting character does not turn.
  ZoneSetsOwnState(2);
  game.OnMouseMove(input, 520, 300);
  float rested = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &rested));
  EXPECT_FLOAT_EQ(rested, after);
}

// The wheel in the world tilts the view: the tilt target moves by 0.0015 a step of the wheel
// and the camera, following or behind the character, eases towards it frame by frame.
struct WheelCase {
  const char* name;
  int32_t follow;  // the follow camera on or switched off after the entry
  int32_t delta;
  float target;    // the tilt target after the turn of the wheel
};
class WheelTiltTest : public ::testing::WithParamInterface<WheelCase>, public SceneEntryTest {};
TEST_P(WheelTiltTest, TheWheelTiltsTheViewTowardsItsTarget) {
  const WheelCase& c = GetParam();
  EnterFirst();
  game.ResetCamera(c.follow);
  ASSERT_EQ(world.CameraFollowing(), c.follow != 0);
  ASSERT_EQ(game.m_bZoneReady, 1);  // the loaded scene takes input
  game.UpdateOwnCharacter(0.02f);
  const float before = world.camera.m_world.GetRow(2).y;
  game.OnMouseWheel(0, c.delta, 400, 300);
  EXPECT_NEAR(world.camera.m_tiltTarget, c.target, 1e-6f);
  for (int frame = 0; frame < 200; ++frame) game.UpdateOwnCharacter(0.05f);
  // Eased all the way: the view looks up (positive tilt) or down by the target.
  EXPECT_NEAR(world.camera.m_tilt, c.target, 1e-3f);
  EXPECT_NEAR(world.camera.m_world.GetRow(2).y - before, std::sin(c.target), 2e-3f);
}
INSTANTIATE_TEST_SUITE_P(Cases, WheelTiltTest,
                         ::testing::Values(WheelCase{"FollowingUp", 1, 120, 0.18f},
                                           WheelCase{"FollowingDownToItsLimit", 1, -480, -0.5f},
                                           WheelCase{"BehindUpToItsLimit", 0, 240, 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Walking away from places: (screen, trade, container window, question box, frames of running)
// to (requests, windows closed, answer).
struct WalkAwayCase {
  const char* name;
  uint32_t screen;
  int32_t tradeOpen;
  uint32_t containerWindow;  // kUiLoot, kUiStash or 0
  uint16_t containerKind;
  uint32_t boxFlags;
  int frames;       // of 0.1 s at the run speed (23 units each)
  bool autoRun;
  std::vector<std::string> sent;
  bool containerClosed;
  bool answered, boxOpen;
};
class WalkAwayTest : public ::testing::WithParamInterface<WalkAwayCase>, public SceneEntryTest {};
TEST_P(WalkAwayTest, MovingClosesWhatBelongsToThePlaceItLeaves) {
  const WalkAwayCase& c = GetParam();
  EnterFirst();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  h.Ui().SetScreenId(c.screen);
  // A trade begun with another player (0x700B) shows the trade window (136); a loot (0x701C) or
  // stash (0x701F) opened here.
  hx::test::WindowTree windows(game, {136});
  if (c.tradeOpen) Zone(0x700B, {0xE9, 0x03, 0, 0, 0x33, 0, 0, 0});
  if (c.containerWindow) Zone(c.containerKind == 3 ? 0x701F : 0x701C, std::vector<uint8_t>(108, 0));
  ASSERT_EQ(game.UIEvent().IsWindowFlagSet(UIWIN_TRADE), c.tradeOpen);
  ASSERT_EQ(game.m_Items.container.kind, c.containerKind);
  requests.ClearCalls();
  h.Ui().ClearCalls();
  // The game asks after the loot and stash windows together.
  if (c.containerWindow) h.Ui().SetWindowOpen(kUiContainers, 1);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  // Only the answer the rule should give is prepared (both for "only close"), so an answer
  // shows that slot was taken.
  CHXO_DialogResponse& box = game.DialogResponse();
  const uint8_t payload = 1;
  if ((c.boxFlags & 7u) != 1u) box.SetResponse(0, 0x7001, 1, &payload);
  if ((c.boxFlags & 7u) != 2u) box.SetResponse(1, 0x7002, 1, &payload);
  box.m_dwBoxFlags = c.boxFlags;
  box.m_OfferPosition[0] = x;
  box.m_OfferPosition[1] = y;
  box.m_OfferPosition[2] = z;
  AutoRun(c.autoRun);
  for (int frame = 0; frame < c.frames; ++frame) game.UpdateOwnCharacter(0.1f);
  std::vector<std::string> sent;
  for (const std::string& line : requests.Calls())
    if (line.rfind("SendClose", 0) == 0) sent.push_back(line);
  EXPECT_EQ(sent, c.sent);
  if (c.containerWindow) {
    EXPECT_EQ(Has(h.Ui().Calls(), "ShowWindow " + std::to_string(kUiContainers) + " 0"), c.containerClosed);
  }
  EXPECT_EQ(box.Answered(), c.answered);
  EXPECT_EQ((box.m_dwBoxFlags & 0x80u) != 0, c.boxOpen);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkAwayTest,
    ::testing::Values(
        WalkAwayCase{"MerchantScreenSendsCloseOnce", 0x200C, 0, 0, 0, 0, 3, true, {"SendCloseMerchant"}, false, false,
                     false},
        WalkAwayCase{"MerchantScreenWithTradeStays", 0x200C, 1, 0, 0, 0, 3, true, {}, false, false, false},
        WalkAwayCase{"StandingKeepsTheMerchant", 0x200C, 0, 0, 0, 0, 3, false, {}, false, false, false},
        WalkAwayCase{"LootBeyond250Closes", 0, 0, kUiLoot, 0, 0, 14, true, {"SendCloseLoot"}, true, false, false},
        WalkAwayCase{"LootWithin250Stays", 0, 0, kUiLoot, 0, 0, 8, true, {}, false, false, false},
        WalkAwayCase{"StashBeyond250ClosesWithoutTheLootRequest", 0, 0, kUiStash, 3, 0, 14, true, {}, true, false,
                     false},
        WalkAwayCase{"BoxLeftAlwaysAccepts", 0, 0, 0, 0, 0x80 | 0x08 | 2, 1, true, {}, false, true, false},
        WalkAwayCase{"BoxLeftAlwaysOnlyCloses", 0, 0, 0, 0, 0x80 | 0x08 | 3, 1, true, {}, false, false, false},
        WalkAwayCase{"BoxWithin50StaysOpen", 0, 0, 0, 0, 0x80 | 0x10 | 1, 2, true, {}, false, false, true},
        WalkAwayCase{"BoxBeyond50Declines", 0, 0, 0, 0, 0x80 | 0x10 | 1, 3, true, {}, false, true, false},
        WalkAwayCase{"BoxStaysWhileStanding", 0, 0, 0, 0, 0x80 | 0x08 | 2, 2, false, {}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A loot message while the loot window is open moves the place the window closes 250 units from:
// 184 units on from the first message and 184 more from the second it stays, 92 more close it.
TEST_F(SceneEntryTest, ALootMessageWhileItsWindowIsOpenMovesThePlaceWalkingAwayMeasuresFrom) {
  EnterFirst();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  const auto loot = [&] {
    Zone(0x701C, std::vector<uint8_t>(108, 0));
    h.Ui().SetWindowOpen(kUiContainers, 1);
  };
  const auto run = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) game.UpdateOwnCharacter(0.1f);
  };
  const auto closed = [&] { return Has(requests.Calls(), "SendCloseLoot"); };
  loot();
  AutoRun(true);
  run(8);  // 23 units a frame
  ASSERT_FALSE(closed());
  loot();
  run(8);
  EXPECT_FALSE(closed());
  EXPECT_FALSE(Has(h.Ui().Calls(), "ShowWindow " + std::to_string(kUiContainers) + " 0"));
  run(4);
  EXPECT_TRUE(closed());
  EXPECT_TRUE(Has(h.Ui().Calls(), "ShowWindow " + std::to_string(kUiContainers) + " 0"));
}

TEST_F(SceneEntryTest, SprintingForwardShowsTheTrailOnceAndTakesTheSprintRateUntilItStops) {
  EnterFirst();
  ZoneBeginsSprint(69);  // at 345
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(std::count(order.lines.begin(), order.lines.end(), "Trail 1"), 1);
  EXPECT_FLOAT_EQ(world.animationRate, 1.5f);
  EXPECT_EQ(game.FrontEnd().ownSpeed, 3);
  AutoRun(false);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_TRUE(Has(order.lines, "Trail 0"));
  EXPECT_FLOAT_EQ(world.animationRate, 1.0f);
  // Without the option no trail shows.
  order.lines.clear();
  game.SetShowMotionBlur(0);  // the options page's box
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_FALSE(Has(order.lines, "Trail 1"));
  EXPECT_FLOAT_EQ(world.animationRate, 1.5f);
}

}  // namespace

namespace {

// How far the own character runs in a second follows the zone's speed messages: a sprint's rate
// times five, 230 again with a movement mode, and 230 in a new scene whatever the old one had.
TEST_F(SceneEntryTest, TheZonesSpeedMessagesSetHowFarTheOwnCharacterRunsInASecond) {
  EnterFirst();
  AutoRun(true);
  const auto runSecond = [&] {
    float x = 0, y = 0, z = 0, heading = 0, x2 = 0, z2 = 0;
    EXPECT_TRUE(game.OwnPose(&x, &y, &z, &heading));
    for (int frame = 0; frame < 10; ++frame) game.UpdateOwnCharacter(0.1f);
    EXPECT_TRUE(game.OwnPose(&x2, &y, &z2, &heading));
    return std::hypot(x2 - x, z2 - z);
  };
  EXPECT_NEAR(runSecond(), 230.0f, 0.1f);
  ZoneBeginsSprint(80);
  EXPECT_NEAR(runSecond(), 400.0f, 0.1f);
  ZoneAllowsSpeed(2);
  EXPECT_NEAR(runSecond(), 230.0f, 0.1f);
  ZoneBeginsSprint(60);
  EXPECT_NEAR(runSecond(), 300.0f, 0.1f);
  ZoneSetsSpeed(2);
  EXPECT_NEAR(runSecond(), 230.0f, 0.1f);
  ZoneBeginsSprint(80);
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  ASSERT_EQ(game.FrontEnd().sceneId, 6u);
  AutoRun(true);
  EXPECT_NEAR(runSecond(), 230.0f, 0.1f);
  // A sprint message of the wrong length changes nothing.
  Zone(hx::test::zone::kBeginSprint, {80, 0});
  EXPECT_NEAR(runSecond(), 230.0f, 0.1f);
}

// The own character moves through the controller: each frame's flags go to it with the speeds
// the game keeps (walk, walk back, run, run back), and the place it reports is the game's.
TEST_F(SceneEntryTest, TheControllerGetsTheFrameFlagsAndTheGamesSpeedsAndItsPlaceIsTheGames) {
  EnterFirst();
  EXPECT_EQ(std::vector<float>(world.speeds, world.speeds + 4), (std::vector<float>{80, -60, 230, -160}));
  AutoRun(true);
  game.UpdateOwnCharacter(0.5f);
  ASSERT_FALSE(world.moveFlags.empty());
  EXPECT_EQ(world.moveFlags.back(), 0x05u);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_FLOAT_EQ(x, world.place.m[3][0]);
  EXPECT_FLOAT_EQ(z, world.place.m[3][2]);
  EXPECT_NEAR(std::hypot(x - 1.0f, z - 3.0f), 115.0f, 0.01f);
  // The server's sprint speed is the run speed; leaving the sprint gives 230 back.
  ZoneBeginsSprint(69);
  EXPECT_FLOAT_EQ(world.speeds[2], 345.0f);
  game.ToggleRunMode();
  EXPECT_FLOAT_EQ(world.speeds[2], 230.0f);
  EXPECT_FLOAT_EQ(game.m_World.sprintRate, 1.0f);
  // Seated: the controller still runs the frame, with no flags, even with auto-run switched on.
  ZoneSetsOwnState(2);
  game.ToggleAutoRun();
  ASSERT_EQ(game.m_Control.autoRun, 1);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(world.moveFlags.back(), 0u);
}

// The follow camera after moves: 200 units behind and 96 above the character along its facing;
// after the character turns a quarter, the camera's yaw turns after it frame by frame, never
// past it, until it sits behind again.
TEST_F(SceneEntryTest, FollowCameraSitsBehindTheCharacterAfterMovesAndTurnsAfterIt) {
  EnterFirst();
  ASSERT_TRUE(world.CameraFollowing());
  const auto gapBehind = [&] {
    const CBRG_Vector3 p = game.m_World.ownTransform.GetRow(3);
    const float f = game.m_World.facing;
    const CBRG_Vector3 expected{p.x + std::sin(f) * 200.0f, p.y + 96.0f, p.z - std::cos(f) * 200.0f};
    const CBRG_Vector3 c = world.CameraPosition();
    return std::hypot(c.x - expected.x, c.y - expected.y, c.z - expected.z);
  };
  AutoRun(true);
  for (int frame = 0; frame < 10; ++frame) {
    h.Clock().Advance(100);
    game.UpdateOwnCharacter(0.1f);
    game.UpdateOwnHeading();
  }
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  EXPECT_GT(std::hypot(x - 1.0f, z - 3.0f), 200.0f);
  EXPECT_NEAR(gapBehind(), 0.0f, 0.05f);
  AutoRun(false);
  const float before = game.m_World.facing;
  game.TurnOwnCharacterTo(CBRG_Vector3{x + 500.0f * std::cos(before), y, z + 500.0f * std::sin(before)}, 0);
  const float turned = game.m_World.facing;
  ASSERT_NEAR(std::remainder(turned - before, 6.2831853f), -1.5707963f, 1e-3f);
  game.UpdateOwnCharacter(0.05f);
  EXPECT_GT(gapBehind(), 200.0f) << "the camera still looks along the old facing";
  float last = std::fabs(std::remainder(world.CameraYaw() - turned, 6.2831853f));
  int steps = 0;
  for (int frame = 0; frame < 40; ++frame) {
    h.Clock().Advance(50);
    game.UpdateOwnHeading();
    game.UpdateOwnCharacter(0.05f);
    const float apart = std::fabs(std::remainder(world.CameraYaw() - turned, 6.2831853f));
    EXPECT_LE(apart, last + 1e-5f);
    if (apart < last - 1e-5f) ++steps;
    last = apart;
  }
  EXPECT_GT(steps, 5) << "eased over frames, not at once";
  EXPECT_NEAR(last, 0.0f, 1e-4f);
  EXPECT_NEAR(gapBehind(), 0.0f, 0.05f);
}

// One follow step of the camera's yaw toward the facing: only while following or forced (1);
// a forced start waits for the next tick, flag 2 steps at once by the time since the last step
// (after a pause: all the way); a camera looking from the front (half a turn apart) is put
// behind at once.
struct FollowStepCase {
  const char* name;
  bool following;
  float yawOffset;  // camera yaw minus the facing
  int32_t flags;
  int calls;         // 50 ms apart
  bool moved, behind;  // the yaw changed; it sits on the facing
};
class FollowStepTest : public ::testing::WithParamInterface<FollowStepCase>, public SceneEntryTest {};
TEST_P(FollowStepTest, UpdateCameraFollowStepsTheYawByFlagsAndAngle) {
  const FollowStepCase& c = GetParam();
  EnterFirst();
  world.SetCameraFollow(c.following ? 1 : 0);
  const float facing = game.m_World.facing;
  world.SetCameraYaw(facing + c.yawOffset);
  const float before = world.CameraYaw();
  h.Clock().Advance(5000);
  for (int i = 0; i < c.calls; ++i) {
    if (i > 0) h.Clock().Advance(50);
    game.UpdateCameraFollow(c.flags);
  }
  const float apart = std::fabs(std::remainder(world.CameraYaw() - facing, 6.2831853f));
  EXPECT_EQ(std::fabs(world.CameraYaw() - before) > 1e-5f, c.moved);
  EXPECT_EQ(apart < 1e-5f, c.behind);
  if (c.moved && !c.behind) {
    EXPECT_LT(apart, std::fabs(c.yawOffset));
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, FollowStepTest,
    ::testing::Values(FollowStepCase{"NotFollowingStays", false, 1.0f, 0, 2, false, false},
                      FollowStepCase{"ForcedStartWaitsATick", false, 1.0f, 1, 1, false, false},
                      FollowStepCase{"ForcedStepTurnsPartWay", false, 1.0f, 1, 2, true, false},
                      FollowStepCase{"FlagTwoAfterAPauseGoesBehindAtOnce", false, 1.0f, 3, 1, true, true},
                      FollowStepCase{"FollowingTurnsPartWay", true, -1.0f, 0, 2, true, false},
                      FollowStepCase{"FromTheFrontGoesBehindAtOnce", true, 3.1415926f, 0, 2, true, true},
                      FollowStepCase{"NearGapClosesWithinASecond", true, 0.3f, 0, 22, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A turn of the follow camera under way when the character turns on (a drag, a key, facing a
// target): the camera's yaw still reaches the new facing within a second and a half of frames,
// whether the turn began with the camera behind, a little to the same side, or on the other side.
struct FollowCatchUpCase {
  const char* name;
  float yawOffset;  // camera yaw minus the facing when the turn begins
  float turn;       // the character's turn after that
};
class FollowCatchUpTest : public ::testing::WithParamInterface<FollowCatchUpCase>, public SceneEntryTest {};
TEST_P(FollowCatchUpTest, TheFollowCameraReachesTheFacingAfterTheCharacterTurnsOn) {
  const FollowCatchUpCase& c = GetParam();
  EnterFirst();
  ASSERT_TRUE(world.CameraFollowing());
  world.SetCameraYaw(game.m_World.facing + c.yawOffset);
  game.UpdateOwnHeading();
  const CBRG_Vector3 own = game.m_World.ownTransform.GetRow(3);
  const float to = game.m_World.facing + c.turn;
  game.TurnOwnCharacterTo(CBRG_Vector3{own.x - 500.0f * std::sin(to), own.y, own.z + 500.0f * std::cos(to)}, 1);
  ASSERT_NEAR(std::remainder(game.m_World.facing - to, 6.2831853f), 0.0f, 1e-3f);
  for (int frame = 0; frame < 30; ++frame) {
    h.Clock().Advance(50);
    game.UpdateOwnCharacter(0.05f);
    game.UpdateOwnHeading();
  }
  EXPECT_NEAR(std::remainder(world.CameraYaw() - game.m_World.facing, 6.2831853f), 0.0f, 1e-4f);
}
INSTANTIATE_TEST_SUITE_P(Cases, FollowCatchUpTest,
                         ::testing::Values(FollowCatchUpCase{"BegunBehind", 0.0f, 1.5f},
                                           FollowCatchUpCase{"BegunALittleToTheSameSide", -0.05f, 1.5f},
                                           FollowCatchUpCase{"BegunOnTheOtherSide", 0.3f, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Switching the follow camera: off keeps its yaw, pitch and distance and gives the free
// camera's distance back; on restores them; the server's lock keeps it on.
struct CameraSwitchCase {
  const char* name;
  int32_t locked;
  int32_t on;
  bool following;
  int32_t mode;
  const char* text;  // shown in widget 1, or null
};
class CameraSwitchTest : public ::testing::WithParamInterface<CameraSwitchCase>, public SceneEntryTest {};
TEST_P(CameraSwitchTest, ResetCameraSwitchesTheFollowCameraAndShowsItsText) {
  const CameraSwitchCase& c = GetParam();
  EnterFirst();
  hx::test::RecordingPanelUI panels;
  game.SetPanelUI(&panels);
  if (c.locked) hx::test::StartServerCameraOrbit(game);
  world.SetCameraYaw(1.0f);
  world.SetCameraPitch(0.3f);
  world.SetCameraDistance(150.0f);
  game.ResetCamera(c.on);
  EXPECT_EQ(world.CameraFollowing(), c.following);
  EXPECT_EQ(game.Data().m_Config.cameraMode, c.mode);
  EXPECT_EQ(game.m_Control.mouseLook, c.mode);
  if (!c.following) {
    EXPECT_FLOAT_EQ(world.CameraWantedDistance(), 200.0f) << "the free camera's distance";
    game.ResetCamera(1);
    EXPECT_TRUE(world.CameraFollowing());
    EXPECT_FLOAT_EQ(world.CameraYaw(), 1.0f);
    EXPECT_FLOAT_EQ(world.CameraPitch(), 0.3f);
    EXPECT_FLOAT_EQ(world.CameraWantedDistance(), 150.0f);
  }
  bool shown = false, anyCameraText = false;
  for (const std::string& line : panels.Calls()) {
    if (line.find("T423") != std::string::npos || line.find("T424") != std::string::npos) anyCameraText = true;
    if (c.text && line.rfind("Text 1 ", 0) == 0 && line.find(c.text) != std::string::npos) shown = true;
  }
  game.SetPanelUI(nullptr);
  EXPECT_EQ(shown, c.text != nullptr);
  EXPECT_EQ(anyCameraText, c.text != nullptr);
}
INSTANTIATE_TEST_SUITE_P(Cases, CameraSwitchTest,
                         ::testing::Values(CameraSwitchCase{"OffThenOnRestores", 0, 0, false, 0, "T424"},
                                           CameraSwitchCase{"OnStaysOn", 0, 1, true, 1, "T423"},
                                           CameraSwitchCase{"LockedStaysOn", 1, 0, true, 1, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen-edge camera keys with mouse-look on: left and right turn the yaw a quarter turn a
// second, top and bottom tilt the pitch a sixth of a half turn a second within -0.25 and 0.5.
struct CameraKeyCase {
  const char* name;
  int32_t edge;
  int32_t mouseLook;
  float seconds, pitch;  // the frame and the pitch before it
  float yawAfter, pitchAfter;
};
class CameraKeyTest : public ::testing::WithParamInterface<CameraKeyCase>, public SceneEntryTest {};
TEST_P(CameraKeyTest, EdgeKeysTurnAndTiltTheCameraByTheFrameTime) {
  const CameraKeyCase& c = GetParam();
  EnterFirst();
  game.Data().LoadConfig();  // the default bindings: mouse-look on M
  MouseLook(true);
  // The cursor rests at the edge: a move there, then one that stays.
  static const int32_t kEdgePlaces[5][2] = {{400, 300}, {1, 300}, {400, 1}, {799, 300}, {400, 599}};
  CBRG_InputHandler* input = &game.Engine().InputForwarder();
  game.OnMouseMove(input, kEdgePlaces[c.edge][0] + 20, kEdgePlaces[c.edge][1] + 20);
  game.OnMouseMove(input, kEdgePlaces[c.edge][0], kEdgePlaces[c.edge][1]);
  game.OnMouseMove(input, kEdgePlaces[c.edge][0], kEdgePlaces[c.edge][1]);
  ASSERT_EQ(game.m_nScreenEdge, c.edge);
  MouseLook(c.mouseLook != 0);
  world.SetCameraYaw(0.0f);
  world.SetCameraPitch(c.pitch);
  game.UpdateCameraKeys(c.seconds);
  EXPECT_NEAR(world.CameraYaw(), c.yawAfter, 1e-5f);
  EXPECT_NEAR(world.CameraPitch(), c.pitchAfter, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraKeyTest,
    ::testing::Values(CameraKeyCase{"LeftTurnsUp", 1, 1, 0.5f, 0.0f, 0.7853982f, 0.0f},
                      CameraKeyCase{"RightTurnsDown", 3, 1, 0.5f, 0.0f, -0.7853982f, 0.0f},
                      CameraKeyCase{"TopTiltsDown", 2, 1, 0.1f, 0.0f, 0.0f, -0.0523599f},
                      CameraKeyCase{"TopStopsAtMinusAQuarter", 2, 1, 1.0f, -0.2f, 0.0f, -0.25f},
                      CameraKeyCase{"BottomTiltsUp", 4, 1, 0.1f, 0.0f, 0.0f, 0.0523599f},
                      CameraKeyCase{"BottomStopsAtAHalf", 4, 1, 1.0f, 0.4f, 0.0f, 0.5f},
                      CameraKeyCase{"WithoutMouseLookNothing", 1, 0, 0.5f, 0.0f, 0.0f, 0.0f},
                      CameraKeyCase{"NoEdgeNothing", 0, 1, 0.5f, 0.0f, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The game's four speeds on a model's action table: every mode but the last two (death and
// rest) gets them through the first clip of its actions 3 to 6; a clip beyond the model's
// movement table or an action with no clip is passed over, a short mode stops at its end.
TEST(OwnMoveSpeedsTest, SpeedsGoToTheMovingActionsClipsOfAllButTheLastTwoModes) {
  CBRG_CharBase model;
  model.m_AnimInfo.assign(12, CBRG_Vector3{0.0f, 0.0f, 0.0f});
  const auto mode = [](std::vector<int32_t> clips) {
    CharMode m;
    for (int32_t clip : clips) {
      CharAction a;
      a.clips[0] = clip;
      a.count = clip < 0 ? 0 : 1;
      m.actions.push_back(a);
    }
    return m;
  };
  model.m_ActionTable = {mode({0, 0, 0, 1, 2, 3, 4, 11}), mode({0, 0, 0, 5, 99, -1, 6}), mode({0, 0, 0, 7}),
                         mode({0, 0, 0, 8, 9, 10, 11}), mode({0, 0, 0, 10, 10, 10, 10})};
  model.m_ModeCount = 5;
  const float speeds[4] = {80.0f, -60.0f, 230.0f, -160.0f};
  CHXO_SceneWorldAdapter::SetMoveSpeeds(model, speeds);
  const std::vector<float> expected = {0, 80, -60, 230, -160, 80, -160, 80, 0, 0, 0, 0};
  for (size_t clip = 0; clip < expected.size(); ++clip) {
    EXPECT_FLOAT_EQ(model.m_AnimInfo[clip].z, expected[clip]) << "clip " << clip;
    EXPECT_FLOAT_EQ(model.m_AnimInfo[clip].x, 0.0f);
  }
}

// A new scene makes a new model without the old one's trail: sprinting there switches the
// trail on again.
TEST_F(SceneEntryTest, ASceneChangeForgetsTheTrailSoSprintingShowsItOnTheNewModel) {
  EnterFirst();
  ZoneBeginsSprint(69);
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  ASSERT_TRUE(Has(order.lines, "Trail 1"));
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  order.lines.clear();
  ZoneBeginsSprint(69);
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(std::count(order.lines.begin(), order.lines.end(), "Trail 1"), 1);
  EXPECT_FALSE(Has(order.lines, "Trail 0"));
}

// ---- Requests that carry the own character's state, through the game's protocol ---------------

class OwnRequestsTest : public SceneEntryTest {
 protected:
  OwnRequestsTest() {
    game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net, *game.Services().clock,
                                                         game));
  }
  CHXO_GameProtocol& Protocol() { return *static_cast<CHXO_GameProtocol*>(game.Protocol()); }
  const hx::test::SentMessage* LastSent(uint16_t id) {
    const std::vector<hx::test::SentMessage>& sent = h.Net().Sent();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->id == id) return &*it;
    return nullptr;
  }
  bool SystemTextShown(const std::string& text) {
    for (const std::string& call : h.Ui().Calls())
      if (call.rfind("AddSystemMsg \"" + text + "\"", 0) == 0) return true;
    return false;
  }
};

struct JumpSpeedCase {
  const char* name;
  uint8_t currentSpeed;
  uint8_t speedByte;
};
class JumpSpeedTest : public ::testing::WithParamInterface<JumpSpeedCase>, public OwnRequestsTest {};

TEST_P(JumpSpeedTest, TheJumpRequestCarriesTheSpeedByteOfTheFrame) {
  EnterFirst();
  ZoneSetsSpeed(GetParam().currentSpeed);
  AutoRun(true);
  game.UpdateOwnCharacter(0.1f);
  Protocol().SendJump(game.m_World.moveFlags);
  const hx::test::SentMessage* jump = LastSent(0xC00A);
  ASSERT_NE(jump, nullptr);
  ASSERT_EQ(jump->payload.size(), 24u);
  EXPECT_EQ(jump->payload[21], GetParam().speedByte);
}
const JumpSpeedCase kJumpSpeedCases[] = {{"Running", 2, 2}, {"Walking", 1, 1}};
INSTANTIATE_TEST_SUITE_P(Speeds, JumpSpeedTest, ::testing::ValuesIn(kJumpSpeedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnRequestsTest, TheDataRequestOfAZoneChangeCarriesTheShownChatTabsFilter) {
  EnterFirst();
  // The filter words come from the player data file or the filter window's rows, neither of which
  // this fixture has; set by hand
  game.Data().m_ChatFilters[0] = 0x01;
  // the third tab's word, by hand as above
  game.Data().m_ChatFilters[2] = 0x40;
  game.RefillChatWindow(2);  // the third channel button turns the chat list to its tab
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  const hx::test::SentMessage* request = LastSent(0xC008);
  ASSERT_NE(request, nullptr);
  ASSERT_EQ(request->payload.size(), 16u);
  EXPECT_EQ(platform::LoadU32LE(request->payload.data() + 4), 0x40u);
}

TEST_F(OwnRequestsTest, AnEmoteWhileSeatedShowsText1040AndSendsNothing) {
  EnterFirst();
  game.SetEntityState(1001, 2, 1);  // seated
  h.Ui().ClearCalls();
  Protocol().SendEmote(3);
  EXPECT_EQ(LastSent(0xC019), nullptr);
  EXPECT_TRUE(SystemTextShown("T1040"));
  game.SetEntityState(1001, 0, 2);
  Protocol().SendEmote(3);
  const hx::test::SentMessage* emote = LastSent(0xC019);
  ASSERT_NE(emote, nullptr);
  EXPECT_EQ(platform::LoadU16LE(emote->payload.data() + 4), 28);
}

// Auto-run ends a follow and a move to a point when it starts, so the power ends it alone first; a
// ground click during a follow gives the follow and the move to a point together.
TEST_F(OwnRequestsTest, ActivatingAPowerEndsAutoRunTheFollowAndTheMoveToAPoint) {
  EnterFirst();
  game.Data().LoadConfig();  // the default bindings
  AutoRun(true);
  Protocol().SendActivatePower(12, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(game.m_Control.autoRun, 0);
  // The zone places another player 300 units ahead; Shift and the follow key follow it.
  const uint32_t other = 0x10000050;
  Zone(0x4000, hx::test::PayloadBuilder(24).Put(0, other).Put(4, 1u).Put(8, 1.0f).Put(12, 2.0f).Put(16, 303.0f).Bytes());
  hx::test::TargetById(game, other);
  h.PressKey(platform::VK_SHIFT);
  game.OnKeyUp(&game.Engine().InputForwarder(), game.Data().m_Config.keys[kKeyFaceTarget]);
  h.ReleaseKey(platform::VK_SHIFT);
  ClickGround(game, 400, 3);
  ASSERT_EQ(game.Panels().followId, other);
  ASSERT_EQ(game.m_Follow.active, 1);
  h.Ui().ClearCalls();
  h.Net().ClearSent();
  Protocol().SendActivatePower(12, other, 0, 0, 0, 0, 0);
  ASSERT_NE(LastSent(0x5005), nullptr);
  EXPECT_EQ(game.Panels().followId, 0u);
  EXPECT_EQ(game.m_Follow.active, 0);
  EXPECT_TRUE(SystemTextShown("T2096"));
}

// The attack key's approach into reach (follow mode 1): the first blow of the own fight (one that
// names the own character or the approached one) ends it silently, and no later blow shows the
// lost-target text either; blows between others leave it.
TEST_F(OwnRequestsTest, BlowsOfTheOwnFightEndTheAttacksApproachWithoutTheLostTargetTextOthersLeaveIt) {
  EnterFirst();
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  CharacterRecord* foe = game.Data().AddCharacter(77);
  ASSERT_NE(foe, nullptr);
  foe->x = x + 100.0f;
  foe->y = y;
  foe->z = z;
  game.SelectTarget(foe, 0);  // the player's click
  ASSERT_EQ(game.FollowTarget(1), 1);
  ASSERT_EQ(game.Panels().followId, 77u);
  h.Ui().ClearCalls();
  // Two others fighting nearby (88 hits 89) leave the approach as it is.
  const std::vector<uint8_t> others = {88, 0, 0, 0, 89, 0, 0, 0, 25, 0, 0, 0, 80, 0, 0, 0};
  hx::test::DispatchWithGameProtocol(game, 0x5002, others);
  EXPECT_EQ(game.Panels().followId, 77u);
  // The own character hits 77 for 25, which keeps 80 % of its health.
  std::vector<uint8_t> blow = {0, 0, 0, 0, 77, 0, 0, 0, 25, 0, 0, 0, 80, 0, 0, 0};
  platform::StoreU32LE(blow.data(), game.Data().m_dwOwnCharId);
  for (int i = 0; i < 3; ++i) hx::test::DispatchWithGameProtocol(game, 0x5002, blow);
  EXPECT_EQ(game.Panels().followId, 0u);
  EXPECT_FALSE(SystemTextShown("T2096"));
  // A new approach: a blow of 77 on a third character ends it too.
  ASSERT_EQ(game.FollowTarget(1), 1);
  ASSERT_EQ(game.Panels().followId, 77u);
  const std::vector<uint8_t> struck = {77, 0, 0, 0, 90, 0, 0, 0, 25, 0, 0, 0, 80, 0, 0, 0};
  hx::test::DispatchWithGameProtocol(game, 0x5002, struck);
  EXPECT_EQ(game.Panels().followId, 0u);
}

// A zone change drops the old scene's objects still waiting for their models: an object whose id
// comes again in the new scene is given the model the new scene names.
class WaitingObjectsTest : public OwnRequestsTest {
 protected:
  WaitingObjectsTest() { game.SetCharacterModels(&models); }
  void Deliver(uint16_t id, std::vector<uint8_t> payload) {
    MsgHeader message{id, static_cast<uint16_t>(payload.size()), payload.data()};
    CHXO_PendingSteps(game).DispatchGameMsg(message);
  }
  static std::vector<uint8_t> ObjectInfo(uint32_t id, uint32_t model) {
    std::vector<uint8_t> b(12, 0);
    platform::StoreU32LE(b.data(), id);
    platform::StoreU32LE(b.data() + 4, model);
    return b;
  }
  static std::vector<uint8_t> Movement(uint32_t id) {
    std::vector<uint8_t> b(24, 0);
    platform::StoreU32LE(b.data(), id);
    platform::StoreU32LE(b.data() + 4, 10);
    return b;
  }
  hx::test::TestCharacterModels models;
};

TEST_F(WaitingObjectsTest, AZoneChangeDropsTheWaitingModelsSoARecurringIdLoadsTheNewScenesModel) {
  constexpr uint32_t kObject = 0x20000007;
  EnterFirst();
  Deliver(0xD00F, ObjectInfo(kObject, 5));  // waits for the half-second step, which does not come
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  ASSERT_EQ(game.FrontEnd().sceneId, 6u);
  Deliver(0x4000, Movement(kObject));
  Deliver(0xD00F, ObjectInfo(kObject, 6));
  CHXO_PendingSteps(game).CreatePendingObjects(3);
  const EntityRecord* object = game.Data().FindObject(kObject);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->handle, nullptr);
  EXPECT_EQ(object->model, 6u);
  EXPECT_TRUE(Has(models.Calls(), "CreateGameObjectHandle 536870919 6"));
  EXPECT_FALSE(Has(models.Calls(), "CreateGameObjectHandle 536870919 5"));
}

// ---- The own character's state as the zone sets it, through the game's protocol ----------------

// The models outlive the game that uses them.
struct ModelsHolder {
  hx::test::TestCharacterModels models;
};
class OwnStateTest : protected ModelsHolder, public OwnRequestsTest {
 protected:
  OwnStateTest() { game.SetCharacterModels(&models); }
  // The zone's message through the game's protocol.
  void Deliver(uint16_t id, const std::vector<uint8_t>& payload) { hx::test::DeliverGameMsg(game, id, payload); }
  CBRG_Vector3 OwnPlace() {
    float x = 0, y = 0, z = 0, heading = 0;
    EXPECT_TRUE(game.OwnPose(&x, &y, &z, &heading));
    return CBRG_Vector3{x, y, z};
  }
  size_t SentCount(uint16_t id) {
    return static_cast<size_t>(std::count_if(h.Net().Sent().begin(), h.Net().Sent().end(),
                                             [id](const hx::test::SentMessage& m) { return m.id == id; }));
  }
};

// The game in its own main loop on the fixture's doubles: its start-up makes the window whose
// held keys the own character's step reads.
class OwnKeysTest : public OwnStateTest {
 protected:
  OwnKeysTest() {
    h.Folder().Write("FmleSAnims.bxd", "login1.example\r\n");
    h.Folder().Write("ForumList.txt", "web.example\r\n");
    platform::SetHeadlessWindows(true);
  }
  ~OwnKeysTest() override { platform::SetHeadlessWindows(false); }
  // Runs the main loop; `pass` gets each pass's number (from 1) and answers false to end it.
  int RunLoop(const std::function<bool(int)>& pass) {
    int passes = 0;
    return hx::test::RunGame(game, [&] {
      if (!pass(++passes)) platform::PostQuitMessage(0);
    });
  }
  // A frame of the world: the update (it marks the frame drawn), then the own character's step.
  void Frame() {
    game.UpdateFrame(1);
    game.UpdateOwnCharacter(0.1f);
  }
};

// A movement key held through a zone change moves the character in the new scene only once it
// was released and pressed again; another key pressed meanwhile moves it at once.
struct HeldKeyCase {
  const char* name;
  int key;  // the bound key's index, or below 0 the arrow -key
  uint32_t flag;
};
class HeldKeyAtZoneChangeTest : public ::testing::WithParamInterface<HeldKeyCase>, public OwnKeysTest {};
TEST_P(HeldKeyAtZoneChangeTest, AKeyHeldThroughTheZoneChangeMovesOnlyOnceReleasedAndPressedAgain) {
  const HeldKeyCase& c = GetParam();
  uint32_t key = 0, other = 0, before = 0, otherFlags = 0, released = 0, again = 0;
  std::vector<uint32_t> afterChange;
  const int result = RunLoop([&](int pass) {
    switch (pass) {
      case 1: {
        SceneEntry e = Entry(5);
        game.LoadScene(&e);
        key = c.key >= 0 ? static_cast<uint32_t>(game.Data().m_Config.keys[c.key]) : static_cast<uint32_t>(-c.key);
        other = c.key == kKeyForward ? platform::VK_DOWN : platform::VK_UP;
        platform::InjectKey(game.Window(), key, true);
        return true;
      }
      case 2:
        Frame();
        before = game.m_World.moveFlags;
        // The zone's record of the next scene, its load and the own character's data that lets
        // the keys move it again, with the key still held.
        hx::test::DeliverZoneOk(game, Entry(6));
        game.LoadScene(nullptr);
        Deliver(0xD012, hx::test::PayloadBuilder(252).Put<uint8_t>(243, 2).Bytes());  // running allowed
        return true;
      case 3:
      case 4:
      case 5:
        Frame();
        afterChange.push_back(game.m_World.moveFlags);
        if (pass == 5) platform::InjectKey(game.Window(), other, true);
        return true;
      case 6:
        Frame();
        otherFlags = game.m_World.moveFlags;
        platform::InjectKey(game.Window(), other, false);
        platform::InjectKey(game.Window(), key, false);
        return true;
      case 7:
        Frame();
        released = game.m_World.moveFlags;
        platform::InjectKey(game.Window(), key, true);
        return true;
      default:
        Frame();
        again = game.m_World.moveFlags;
        platform::InjectKey(game.Window(), key, false);
        return false;
    }
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(game.FrontEnd().sceneId, 6u);
  EXPECT_EQ(before & c.flag, c.flag);  // it moved the character before the change
  for (uint32_t flags : afterChange) EXPECT_EQ(flags & c.flag, 0u);
  EXPECT_NE(otherFlags & 0x01u, 0u);
  EXPECT_EQ(released & c.flag, 0u);
  EXPECT_EQ(again & c.flag, c.flag);
}
const HeldKeyCase kHeldKeyCases[] = {{"Forward", kKeyForward, 0x01u},
                                     {"Back", kKeyBack, 0x03u},
                                     {"TurnLeft", kKeyTurnLeft, 0x08u},
                                     {"TurnRight", kKeyTurnRight, 0x10u},
                                     {"ArrowDown", -static_cast<int>(platform::VK_DOWN), 0x03u},
                                     {"ArrowLeft", -static_cast<int>(platform::VK_LEFT), 0x08u}};
INSTANTIATE_TEST_SUITE_P(Keys, HeldKeyAtZoneChangeTest, ::testing::ValuesIn(kHeldKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Seated by the zone, Forward held asks once to stand and the character stays where it sits; once
// the zone stands it, the same key walks it and asks nothing more.
TEST_F(OwnKeysTest, SeatedForwardSendsTheStandUpActionOnceAndMovesOnlyAfterTheZoneStandsIt) {
  CBRG_Vector3 seated, still, walked;
  std::vector<uint32_t> seatedFlags;
  size_t standRequests = 0, laterRequests = 0;
  std::vector<uint8_t> action;
  uint32_t forward = 0;
  const int result = RunLoop([&](int pass) {
    if (pass == 1) {
      SceneEntry e = Entry(5);
      game.LoadScene(&e);
      forward = static_cast<uint32_t>(game.Data().m_Config.keys[kKeyForward]);
      Deliver(0x1002, hx::test::EntityStatePayload(1001, 2, 1));
      h.Net().ClearSent();
      seated = OwnPlace();
      platform::InjectKey(game.Window(), forward, true);
      return true;
    }
    if (pass <= 4) {  // three frames with Forward held
      Frame();
      seatedFlags.push_back(world.moveFlags.back());
      return true;
    }
    if (pass == 5) {
      still = OwnPlace();
      standRequests = SentCount(0x801F);
      if (const hx::test::SentMessage* sent = LastSent(0x801F)) action = sent->payload;
      Deliver(0x1002, hx::test::EntityStatePayload(1001, 0, 2));
      Frame();
      walked = OwnPlace();
      laterRequests = SentCount(0x801F);
      platform::InjectKey(game.Window(), forward, false);
    }
    return false;
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(forward, 'W');  // the configuration's default
  EXPECT_EQ(game.m_World.ownState, 0);
  EXPECT_EQ(standRequests, 1u);
  EXPECT_EQ(action, std::vector<uint8_t>{2});
  EXPECT_EQ(seatedFlags, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_FLOAT_EQ(still.x, seated.x);
  EXPECT_FLOAT_EQ(still.z, seated.z);
  EXPECT_EQ(laterRequests, 1u);
  EXPECT_GT(std::hypot(walked.x - seated.x, walked.z - seated.z), 1.0f);
}

// The jump key is refused while the own model acts (an attack the zone played on it), taken once
// it is idle, and refused again while the model is in the air.
TEST_F(OwnKeysTest, TheJumpKeyIsRefusedWhileTheOwnModelIsBusy) {
  std::vector<size_t> jumps;
  uint32_t jump = 0;
  const int result = RunLoop([&](int pass) {
    if (pass == 1) {
      SceneEntry e = Entry(5);
      game.LoadScene(&e);
      Deliver(0x4003, hx::test::PayloadBuilder(16).Put(0, 1001u).Put<uint16_t>(12, 27).Bytes());
      Frame();
      jump = static_cast<uint32_t>(game.Data().m_Config.keys[kKeyJump]);
      platform::InjectKey(game.Window(), jump, true);
      h.Net().ClearSent();
      return true;
    }
    if (pass == 4) world.currentAction = 0;  // the attack has played out
    Frame();
    jumps.push_back(SentCount(0xC00A));
    if (pass < 5) return true;
    platform::InjectKey(game.Window(), jump, false);
    return false;
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(jump, static_cast<uint32_t>(' '));  // the configuration's default
  EXPECT_EQ(jumps, (std::vector<size_t>{0, 0, 1, 1}));
}

// Taps of Escape and of the jump key in a frame that ends early (a scripted camera, an animation
// the zone asked for) are spent there: a help page opened after it stays open, and without a page
// no jump follows; a new Escape closes the page.
struct EarlyFrameCase {
  const char* name;
  bool camera;  // else an animation of the zone
  bool page;    // a help page opens after the early frame
};
class EarlyFrameTapTest : public ::testing::WithParamInterface<EarlyFrameCase>, public OwnKeysTest {};
TEST_P(EarlyFrameTapTest, TapsInAFrameThatEndsEarlyAreSpentThere) {
  const EarlyFrameCase& c = GetParam();
  hx::test::FlagPageSet pages;
  game.UIEvent().SetPageSet(&pages);
  const auto tap = [&](uint32_t key) {
    platform::InjectKey(game.Window(), key, true);
    platform::InjectKey(game.Window(), key, false);
  };
  uint32_t jump = 0;
  int helpAfterEarly = -1, helpAfterNewEscape = -1;
  size_t jumps = 99;
  const int result = RunLoop([&](int pass) {
    switch (pass) {
      case 1: {
        SceneEntry e = Entry(5);
        game.LoadScene(&e);
        Frame();
        jump = static_cast<uint32_t>(game.Data().m_Config.keys[kKeyJump]);
        if (c.camera)
          Deliver(0x6020, hx::test::PayloadBuilder(8).Put<uint8_t>(0, 1).Put(4, 90.0f).Bytes());  // an orbit
        else
          Deliver(0x4003, hx::test::PayloadBuilder(16).Put(0, 1001u).Put<uint16_t>(12, 40).Bytes());
        tap(platform::VK_ESCAPE);
        tap(jump);
        h.Net().ClearSent();
        return true;
      }
      case 2:
        Frame();  // ends early
        if (c.page) game.OpenHelpPages(1);
        if (c.camera)
          Deliver(0x6020, hx::test::PayloadBuilder(8).Put<uint8_t>(0, 0).Bytes());  // the camera stops
        else
          world.currentAction = 0;  // the animation has played out
        return true;
      case 3:
        Frame();
        helpAfterEarly = pages.help;
        jumps = SentCount(0xC00A);
        tap(platform::VK_ESCAPE);
        return true;
      default:
        Frame();
        helpAfterNewEscape = pages.help;
        return false;
    }
  });
  game.UIEvent().SetPageSet(nullptr);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(jump, static_cast<uint32_t>(' '));  // the configuration's default
  EXPECT_EQ(helpAfterEarly, c.page ? 1 : 0);
  EXPECT_EQ(jumps, 0u);
  EXPECT_EQ(helpAfterNewEscape, 0);
}
const EarlyFrameCase kEarlyFrameCases[] = {{"ScriptedCameraThenPage", true, true},
                                           {"ScriptedCameraThenNoPage", true, false},
                                           {"ZoneAnimationThenPage", false, true},
                                           {"ZoneAnimationThenNoPage", false, false}};
INSTANTIATE_TEST_SUITE_P(Frames, EarlyFrameTapTest, ::testing::ValuesIn(kEarlyFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A jump holds the own movement for its second: no position update goes out until it is over.
TEST_F(OwnKeysTest, AJumpHoldsThePositionUpdatesUntilItsSecondIsOver) {
  const auto positionUpdates = [this] {
    h.Net().ClearSent();
    game.SendPositionUpdateNow();
    game.SendPositionUpdateNow();  // standing still: every second call sends
    return SentCount(0xC003);
  };
  std::vector<int32_t> holds;
  std::vector<size_t> updates;
  size_t jumps = 0;
  uint32_t jump = 0;
  const int result = RunLoop([&](int pass) {
    if (pass == 1) {
      SceneEntry e = Entry(5);
      game.LoadScene(&e);
      jump = static_cast<uint32_t>(game.Data().m_Config.keys[kKeyJump]);
      platform::InjectKey(game.Window(), jump, true);
      h.Net().ClearSent();
      return true;
    }
    if (pass == 2) {
      Frame();  // the jump
      platform::InjectKey(game.Window(), jump, false);
      jumps = SentCount(0xC00A);
      return true;
    }
    for (int step = 0; step < 2; ++step) {
      game.UpdateOwnCharacter(0.6f);
      holds.push_back(game.FrontEnd().ownMoveHold);
      updates.push_back(positionUpdates());
    }
    return false;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(jumps, 1u);
  EXPECT_EQ(holds, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(updates, (std::vector<size_t>{0, 1}));
}

// Seated shows on the own model: its seated mode (second to last) and the resting glow (effect 489);
// standing gives the stance mode back and takes the glow away.
TEST_F(OwnStateTest, SeatedStateShowsTheSeatedModeAndTheRestingGlowOnTheOwnModel) {
  EnterFirst();
  Deliver(0x1002, hx::test::EntityStatePayload(1001, 2, 1));
  const hx::test::TestCharacterModels::Model& own = models.Of(models.Own());
  EXPECT_EQ(own.mode, own.modes - 2);
  EXPECT_EQ(own.action, 0);
  EXPECT_EQ(game.OwnEffectSlot(0), 489u);
  ASSERT_EQ(own.effects.size(), 1u);
  EXPECT_EQ(own.effects.begin()->second, 489u);
  Deliver(0x1002, hx::test::EntityStatePayload(1001, 0, 2));
  EXPECT_EQ(own.mode, static_cast<int32_t>(game.Data().m_Own.stance));
  EXPECT_EQ(game.OwnEffectSlot(0), 0u);
  EXPECT_TRUE(own.effects.empty());
}

// The own flag 0x100000 (set and cleared by the zone's flag messages) shows the character at a
// third; the half-visible state pulses instead.
struct OwnAlphaCase {
  const char* name;
  uint32_t flags;
  uint8_t state;
  float alpha;
};
class OwnAlphaTest : public ::testing::WithParamInterface<OwnAlphaCase>, public OwnStateTest {};
TEST_P(OwnAlphaTest, TheOwnFlagsAndStateGiveTheOwnAlphaOfTheFrame) {
  EnterFirst();
  std::vector<uint8_t> flag(8, 0);
  platform::StoreU32LE(flag.data(), 1001);
  platform::StoreU32LE(flag.data() + 4, GetParam().flags);
  Deliver(0x2041, flag);
  Deliver(0x1002, hx::test::EntityStatePayload(1001, GetParam().state, 1));
  game.UpdateOwnCharacter(0.1f);
  EXPECT_FLOAT_EQ(world.alpha, GetParam().alpha);
}
const OwnAlphaCase kOwnAlphaCases[] = {{"Plain", 0, 0, 1.0f},
                                       {"Flag100000", 0x100000, 0, 0.33f},
                                       {"OtherFlags", 0x0FFFFF, 0, 1.0f},
                                       {"HalfVisiblePulses", 0x100000, 3, 0.5f}};
INSTANTIATE_TEST_SUITE_P(Flags, OwnAlphaTest, ::testing::ValuesIn(kOwnAlphaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A zone change makes the own model anew, without the old one's effects: seated again in the new
// zone, the glow comes back.
TEST_F(OwnStateTest, AZoneChangeForgetsTheOwnEffectsAndSeatingAgainShowsTheGlow) {
  EnterFirst();
  Deliver(0x1002, hx::test::EntityStatePayload(1001, 2, 1));
  ASSERT_EQ(game.OwnEffectSlot(0), 489u);
  SceneEntry e = Entry(6);
  game.LoadScene(&e);
  EXPECT_EQ(game.m_World.ownState, 0);
  EXPECT_EQ(game.OwnEffectSlot(0), 0u);
  models.ClearCalls();
  Deliver(0x1002, hx::test::EntityStatePayload(1001, 2, 2));
  EXPECT_EQ(game.OwnEffectSlot(0), 489u);
  EXPECT_EQ(std::count(models.Calls().begin(), models.Calls().end(), "CreateEffect 489 own"), 1);
}

// An emote at the current target turns the character to it only when no movement key moved it
// in the last frame (or auto-run is on).
struct EmoteFaceCase {
  const char* name;
  bool movedFrame;
  bool faces;
};
class EmoteFaceTest : public ::testing::WithParamInterface<EmoteFaceCase>, public OwnStateTest {};
TEST_P(EmoteFaceTest, AnEmoteFacesTheTargetOnlyAfterAFrameWithoutMovement) {
  EnterFirst();
  const CBRG_Vector3 at = OwnPlace();
  // The zone tells of a character 100 units aside; it becomes the target.
  std::vector<uint8_t> movement(24, 0);
  platform::StoreU32LE(movement.data(), 0x40000005);
  platform::StoreU32LE(movement.data() + 4, 10);
  const float place[3] = {at.x + 100.0f, at.y, at.z};
  for (int i = 0; i < 3; ++i) std::memcpy(movement.data() + 8 + 4 * i, &place[i], 4);
  Deliver(0x4000, movement);
  CharacterRecord* other = game.Data().FindCharacter(0x40000005);
  ASSERT_NE(other, nullptr);
  game.SelectTarget(other, 1);
  if (GetParam().movedFrame) game.ToggleAutoRun();  // a frame of running, then auto-run off
  game.UpdateOwnCharacter(0.1f);
  if (GetParam().movedFrame) game.ToggleAutoRun();
  ASSERT_EQ(game.m_Control.autoRun, 0);
  float x = 0, y = 0, z = 0, before = 0, after = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &before));
  game.PlayEmote(1001, 30, 0x40000005);
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &after));
  EXPECT_EQ(after != before, GetParam().faces) << before << " " << after;
}
const EmoteFaceCase kEmoteFaceCases[] = {{"StillFrameFaces", false, true}, {"MovedFrameKeepsTheHeading", true, false}};
INSTANTIATE_TEST_SUITE_P(Frames, EmoteFaceTest, ::testing::ValuesIn(kEmoteFaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A dead own character takes no animation of the server; a living one queues it.
struct AnimateCase {
  const char* name;
  uint8_t state;
  bool queued;
};
class OwnAnimateTest : public ::testing::WithParamInterface<AnimateCase>, public OwnStateTest {};
TEST_P(OwnAnimateTest, TheServersAnimationForTheOwnCharacterIsQueuedUnlessItIsDead) {
  EnterFirst();
  Deliver(0x1002, hx::test::EntityStatePayload(1001, GetParam().state, 1));
  std::vector<uint8_t> animate(16, 0);
  platform::StoreU32LE(animate.data(), 1001);
  platform::StoreU16LE(animate.data() + 12, 30);
  Deliver(0x4003, animate);
  EXPECT_EQ(game.m_World.pendingAnimation != 0, GetParam().queued);
}
const AnimateCase kAnimateCases[] = {{"Dead", 1, false}, {"Normal", 0, true}, {"HalfVisible", 3, true}};
INSTANTIATE_TEST_SUITE_P(States, OwnAnimateTest, ::testing::ValuesIn(kAnimateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's move marker: a dead own character slows down, snapping only beyond 500 units; a
// living one with an ordinary speed byte stays where it is.
struct MarkerCase {
  const char* name;
  uint8_t state;
  float distance;
  bool snaps;
};
class OwnMarkerTest : public ::testing::WithParamInterface<MarkerCase>, public OwnStateTest {};
TEST_P(OwnMarkerTest, AMoveMarkerSnapsTheOwnCharacterByItsStateAndDistance) {
  EnterFirst();
  Deliver(0xD012, std::vector<uint8_t>(252, 0));  // the own character's data: markers apply from now on
  Deliver(0x1002, hx::test::EntityStatePayload(1001, GetParam().state, 1));
  const CBRG_Vector3 before = OwnPlace();
  std::vector<uint8_t> marker(20, 0);
  platform::StoreU32LE(marker.data(), 500);
  const float place[3] = {before.x + GetParam().distance, before.y, before.z};
  for (int i = 0; i < 3; ++i) std::memcpy(marker.data() + 4 + 4 * i, &place[i], 4);
  marker[17] = 2;  // an ordinary speed byte
  Deliver(0x4020, marker);
  const CBRG_Vector3 after = OwnPlace();
  EXPECT_FLOAT_EQ(after.x, GetParam().snaps ? place[0] : before.x);
  EXPECT_FLOAT_EQ(after.z, before.z);
}
const MarkerCase kMarkerCases[] = {{"DeadAt400Stays", 1, 400.0f, false},
                                   {"DeadAt600Snaps", 1, 600.0f, true},
                                   {"SeatedAt600Snaps", 2, 600.0f, true},
                                   {"StandingAt600Stays", 0, 600.0f, false}};
INSTANTIATE_TEST_SUITE_P(States, OwnMarkerTest, ::testing::ValuesIn(kMarkerCases),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- The pending power's range, the weapon an emote puts away, the own action lock ------------

using hx::test::PayloadBuilder;

class OwnPlayTest : public OwnStateTest {
 protected:
  static constexpr uint32_t kOther = 0x40000005, kSword = 0xC0001;
  OwnPlayTest() { game.EntityTables().SetFileSystem(&files); }
  // The table of powers and weapons: power 12 of range class 1 (100 units), power 13 of class 2,
  // both on a target; the sword hangs parts 501 and 502 in the hands.
  void Tables() {
    h.Folder().Write("map.bin", hx::data::ItemTableBytes(3, {0}, {{12, 2, 5, 0x00010001, 100, {{u"Strike", u""}}, ""},
                                                                  {13, 2, 6, 0x00020001, 0, {{u"Bolt", u""}}, ""},
                                                                  {kSword, 1, 501, 502, 0, {{u"Sword", u""}}, ""}})
                                    .Str());
    game.EntityTables().LoadMap("map.bin", 0);
  }
  // The zone's word of the other character `dx` units along x from the own character.
  CharacterRecord* OtherAt(float dx, uint32_t id = kOther) {
    const CBRG_Vector3 at = OwnPlace();
    Deliver(0x4000, PayloadBuilder(24).Put(0, id).Put(4, 10u).Put(8, at.x + dx).Put(12, at.y).Put(16, at.z).Bytes());
    return game.Data().FindCharacter(id);
  }
  // Frames until the character stops closing in (at most 100); the frames it moved in.
  int Approach() {
    int moving = 0;
    for (int frame = 0; frame < 100; ++frame) {
      game.UpdateOwnCharacter(0.1f);
      if ((game.m_World.moveFlags & 0x01u) == 0 && frame > 0) break;
      if (game.m_World.moveFlags & 0x01u) ++moving;
    }
    return moving;
  }
  float DistanceTo(const CharacterRecord& r) {
    const CBRG_Vector3 at = OwnPlace();
    return std::hypot(r.x - at.x, r.z - at.z);
  }
  void AttackKey() { game.OnKeyUp(&game.Engine().InputForwarder(), game.Data().m_Config.keys[kKeyAttack]); }
  CBRG_FileSystem files;
};

// The Attack key's approach after a power: a class-2 power leaves no range behind, a class-1
// power's range holds until its pending use is cancelled (a blow lands while closing in) or a
// scene is entered.
struct RangeAfterCase {
  const char* name;
  uint32_t power;
  enum Then { kNothing, kCombatFeedback, kSceneEntry } then;
  float stopMin, stopMax;
};
class PendingRangeTest : public ::testing::WithParamInterface<RangeAfterCase>, public OwnPlayTest {};
TEST_P(PendingRangeTest, TheAttackApproachAfterAPowerClosesInToItsStopDistance) {
  const RangeAfterCase& c = GetParam();
  EnterFirst();
  Tables();
  game.Data().LoadConfig();  // the default bindings, as start-up reads them
  Deliver(hx::test::zone::kStance, hx::test::StancePayload(1001, 0, 2));
  MouseLook(true);
  CharacterRecord* other = OtherAt(1000.0f);
  ASSERT_NE(other, nullptr);
  game.SelectTarget(other, 1);  // the player's click
  h.Net().ClearSent();
  steps.targetDistanceSquared = 1000.0f * 1000.0f;  // what the targeting step measures
  game.UsePower(c.power);
  // Class 2 reaches 3,000 units; class 1 only its own 100.
  EXPECT_EQ(SentCount(0x5005), c.power == 13 ? 1u : 0u);
  if (c.then == RangeAfterCase::kCombatFeedback) {
    AttackKey();
    ASSERT_EQ(game.Panels().followId, kOther);
    Deliver(0x5002, PayloadBuilder(16).Put(0, 1001u).Put(4, kOther).Put(8, 5).Put<uint8_t>(12, 90).Bytes());
    ASSERT_EQ(game.Panels().followId, 0u) << "the blow cancels the pending use";
  }
  if (c.then == RangeAfterCase::kSceneEntry) {
    SceneEntry e = Entry(6);
    game.LoadScene(&e);
    other = OtherAt(1000.0f);
    ASSERT_NE(other, nullptr);
    game.SelectTarget(other, 1);
    MouseLook(true);
  }
  AttackKey();
  ASSERT_EQ(game.Panels().followId, kOther);
  world.moveFlags.clear();
  for (int frame = 0; frame < 3; ++frame) game.UpdateOwnCharacter(0.1f);
  EXPECT_TRUE(std::any_of(world.moveFlags.begin(), world.moveFlags.end(), [](uint32_t f) { return (f & 0x01u) != 0; }))
      << "moves toward the target within three frames";
  Approach();
  const float d = DistanceTo(*other);
  EXPECT_GE(d, c.stopMin);
  EXPECT_LE(d, c.stopMax);
}
const RangeAfterCase kRangeAfterCases[] = {
    {"ClassTwoStopsAt250", 13, RangeAfterCase::kNothing, 225.0f, 250.0f},
    {"ClassOneStopsAtHalfItsRangeSquared", 12, RangeAfterCase::kNothing, 45.0f, 70.8f},
    {"ClassOneCancelledByABlowStopsAt250", 12, RangeAfterCase::kCombatFeedback, 225.0f, 250.0f},
    {"ClassOneThenASceneEntryStopsAt250", 12, RangeAfterCase::kSceneEntry, 225.0f, 250.0f}};
INSTANTIATE_TEST_SUITE_P(Powers, PendingRangeTest, ::testing::ValuesIn(kRangeAfterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The zone's first word of a non-player character `x` units along x from the own character,
// then its information with its dialog label; a right click on its model opens its menu, whose
// second entry is "Talk" (164).
class NpcTalkTest : public OwnPlayTest {
 protected:
  NpcTalkTest() { game.SetInputSeams(nullptr, &input); }
  ~NpcTalkTest() override { game.Data().ClearEntities(true); }
  void Npc(uint32_t id, float x, uint32_t label) {
    const CBRG_Vector3 at = OwnPlace();
    Deliver(0x4000, PayloadBuilder(24).Put(0, id).Put(4, 10u).Put(8, at.x + x).Put(12, at.y).Put(16, at.z).Bytes());
    Deliver(0xD00E, PayloadBuilder(36).Put(0, id).Put(4, 5u).Put(20, label).Bytes());
  }
  void TalkTo(uint32_t id) {
    CharacterRecord* record = game.Data().FindCharacter(id);
    ASSERT_TRUE(record && record->handle);
    input.picked = record->handle;
    input.entityPosition = CBRG_Vector3{record->x, record->y, record->z};
    game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
    ASSERT_EQ(game.m_Popup.entries[1], 164u);
    game.RunPopupMenuEntry(2);
  }
  std::vector<hx::test::SentMessage> Talks() {
    std::vector<hx::test::SentMessage> out;
    for (const hx::test::SentMessage& m : h.Net().Sent())
      if (m.id == 0xB002) out.push_back(m);
    return out;
  }
  hx::test::RecordingInputWorld input;
};

TEST_F(NpcTalkTest, TalkCarriesTheTargetedNpcsOwnLabelBeforeAnyDialogueAndAfterAnotherNpcsDialogue) {
  constexpr uint32_t kInnkeeper = 0x10000060, kGuard = 0x10000061;
  EnterFirst();
  Npc(kInnkeeper, 10.0f, 77);
  Npc(kGuard, 20.0f, 5);
  TalkTo(kInnkeeper);
  std::vector<hx::test::SentMessage> talk = Talks();
  ASSERT_EQ(talk.size(), 1u);
  // Label, own id, target id, response 0 and two zero bytes.
  const std::vector<uint8_t> request = PayloadBuilder(16).Put(0, 77u).Put(4, 1001u).Put(8, kInnkeeper).Bytes();
  EXPECT_EQ(talk[0].payload, request);

  // The guard's dialogue opens and is left unanswered.
  Deliver(0x8006, PayloadBuilder(144).Put(0, kGuard).Put(4, 5u).Bytes());
  TalkTo(kInnkeeper);
  talk = Talks();
  ASSERT_EQ(talk.size(), 2u);
  EXPECT_EQ(talk[1].payload, request);
}

// A character whose record has no dialog label takes no talk request, whatever dialogue came last.
TEST_F(NpcTalkTest, TalkToACharacterWithoutALabelSendsNothing) {
  constexpr uint32_t kMute = 0x10000062;
  EnterFirst();
  Npc(kMute, 10.0f, 0);
  Deliver(0x8006, PayloadBuilder(144).Put(0, kMute).Put(4, 9u).Bytes());
  TalkTo(kMute);
  EXPECT_TRUE(Talks().empty());
}

// The stance message draws the sword for the own character and for another player; an emote puts
// each away, and each comes back into the hands once its model has left the emote's actions.
TEST_F(OwnPlayTest, TheWeaponAnEmotePutsAwayReturnsToTheHandsOnceTheEmoteIsOver) {
  EnterFirst();
  Tables();
  CharacterRecord* other = OtherAt(100.0f);
  ASSERT_NE(other, nullptr);
  Deliver(0xD030, PayloadBuilder(52).Put(0, kOther).Put(4, 2u).Bytes());  // its player model
  ASSERT_NE(other->handle, nullptr);
  Deliver(hx::test::zone::kStance, hx::test::StancePayload(1001, kSword, 2));
  Deliver(hx::test::zone::kStance, hx::test::StancePayload(kOther, kSword, 2));
  const std::map<int32_t, uint32_t> inHands = {{9, 501}, {10, 502}};
  ASSERT_EQ(models.Of(models.Own()).points, inHands);
  ASSERT_EQ(models.Of(other->handle).points, inHands);

  for (uint32_t who : {1001u, kOther})
    Deliver(0x8020, PayloadBuilder(12).Put(0, who).Put(4, 0u).Put<uint16_t>(8, 30).Bytes());  // a wave
  ASSERT_EQ(world.currentAction, 30);
  ASSERT_EQ(models.Of(other->handle).action, 30);
  const auto frame = [&] {
    game.UpdateEntities();
    game.UpdateOwnCharacter(0.1f);
  };
  frame();
  EXPECT_TRUE(models.Of(models.Own()).points.empty()) << "put away while the own emote plays";
  EXPECT_TRUE(models.Of(other->handle).points.empty()) << "put away while the other's emote plays";

  world.currentAction = 0;  // the own model's emote has played out
  models.PlayAction(other->handle, 1, 0.0f, 0, 0);  // and the other's, back to an idle action
  frame();
  EXPECT_EQ(models.Of(models.Own()).points, inHands);
  EXPECT_EQ(models.Of(other->handle).points, inHands);
  game.Data().ClearEntities(true);
}

// A busy own model holds the server's next animation back until it is idle again.
TEST_F(OwnPlayTest, AnAnimationQueuedWhileTheOwnModelActsPlaysOnlyOnceItIsNoLongerBusy) {
  EnterFirst();
  const auto animate = [&](uint16_t action) {
    Deliver(0x4003, PayloadBuilder(16).Put(0, 1001u).Put<uint16_t>(12, action).Bytes());
  };
  const auto played = [&] {
    return std::count_if(order.lines.begin(), order.lines.end(),
                         [](const std::string& l) { return l.rfind("PlayOwnAction", 0) == 0; });
  };
  animate(27);  // an attack
  game.UpdateOwnCharacter(0.1f);
  ASSERT_EQ(world.currentAction, 27);
  animate(40);
  for (int frame = 0; frame < 3; ++frame) game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(played(), 1) << "the attack still plays";
  world.currentAction = 1;  // the attack has played out: idle
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(played(), 2);
  EXPECT_EQ(world.currentAction, 40);
}

// Another character's action the zone plays holds off a hit reaction until the model has played it
// out; the hit reaction then holds off the next one the same way, and goes with it too.
struct HitAfterActionCase {
  const char* name;
  uint32_t id;
  bool player;
};
class HitAfterActionTest : public ::testing::WithParamInterface<HitAfterActionCase>, public OwnPlayTest {};
TEST_P(HitAfterActionTest, AHitReactionShowsOnceTheCharactersActionHasPlayedOut) {
  const HitAfterActionCase& c = GetParam();
  EnterFirst();
  CharacterRecord* other = OtherAt(100.0f, c.id);
  if (c.player)
    Deliver(0xD030, PayloadBuilder(52).Put(0, c.id).Put(4, 2u).Bytes());  // its model
  else
    Deliver(0xD00E, PayloadBuilder(36).Put(0, c.id).Put(4, 5u).Bytes());
  ASSERT_TRUE(other && other->handle);
  ObjectHandle* model = other->handle;
  const auto avoided = [&] {  // a blow of the own character the other avoids
    Deliver(0x5002, PayloadBuilder(16).Put(0, 1001u).Put(4, c.id).Put(8, -2).Put<uint8_t>(12, 90).Bytes());
    game.UpdateEntities();
  };
  const auto playedOut = [&] {  // the model's clips have ended: it falls back to an idle action
    models.PlayAction(model, 1, 0.0f, 0, 0);
    game.UpdateEntities();
  };
  game.UpdateEntities();
  Deliver(0x4003, PayloadBuilder(16).Put(0, c.id).Put<uint16_t>(12, 27).Bytes());  // an attack
  game.UpdateEntities();
  ASSERT_EQ(models.Of(model).action, 27);
  avoided();
  EXPECT_EQ(models.Of(model).action, 27) << "no hit reaction while the attack plays";
  playedOut();
  avoided();
  EXPECT_EQ(models.Of(model).action, 24) << "the hit reaction after the attack";
  const auto reactions = [&] {
    return std::count_if(models.Calls().begin(), models.Calls().end(),
                         [](const std::string& call) { return call.rfind("PlayAction 24 ", 0) == 0; });
  };
  models.ClearCalls();
  avoided();
  EXPECT_EQ(reactions(), 0) << "no second reaction while the first plays";
  playedOut();
  avoided();
  EXPECT_EQ(models.Of(model).action, 24) << "a later blow shows its reaction again";
  game.Data().ClearEntities(true);
}
const HitAfterActionCase kHitAfterActionCases[] = {{"Player", 0x40000005, true}, {"NonPlayer", 0x10000063, false}};
INSTANTIATE_TEST_SUITE_P(Characters, HitAfterActionTest, ::testing::ValuesIn(kHitAfterActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
