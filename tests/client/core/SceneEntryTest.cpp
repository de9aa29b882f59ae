// Scene entry on the harness: first entry and zone change, the same-scene shortcut, the
// failure paths, the loading screen's pictures and places, and the order of the engine calls.
#include <cmath>
#include <limits>

#include "platform/sys/Sys.h"
#include "tests/client/core/FrontEndDoubles.h"
#include "tests/client/core/PanelDoubles.h"
#include "tests/client/core/RequestsDouble.h"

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

// Of the engine's calls LoadScene alone goes into the shared log; text lines are kept apart in
// logLines so that they do not disturb the expected order. The log is held by reference and has to
// outlive the engine.
class OrderEngine final : public IHXO_Engine {
 public:
  explicit OrderEngine(OrderLog& log) : m_Log(log) {}
  int32_t Start(void*) override { return 0; }
  void Frame() override {}
  int32_t LoadScene(const char* name, const uint8_t*, uint32_t) override {
    m_Log.lines.push_back(std::string("LoadScene ") + name);
    // The file is looked up at the moment of loading, since a check after the entry could not tell
    // whether it was written before or after the new scene came in.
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

// Besides logging, this double keeps a little state: whether an own model and a marker exist, the
// current action, and the camera and fade values. Tests write to these fields to set up a
// situation and read them for results that are not logged.
class OrderSceneWorld final : public IHXO_SceneWorld {
 public:
  explicit OrderSceneWorld(OrderLog& log) : m_Log(log) {}
  void RemoveScene() override { Add("RemoveScene"); }
  // Logged when there is a model to delete, so a DeleteOwnCharacter line proves that one existed,
  // and a repeated call leaves no trace.
  void DeleteOwnCharacter() override {
    if (m_Own) Add("DeleteOwnCharacter");
    m_Own = false;
  }
  bool CreateOwnCharacter(uint32_t model) override {
    Add("CreateOwnCharacter " + std::to_string(model));
    // With createOk false no own model is left behind, which is how the failed character case is
    // made.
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
  bool GroundHeight(float x, float, float z, float* ground) override {
    // A slope of 0 means that there is no ground at all, so tests that set none keep the heights
    // they give. Otherwise the height depends on x + z: with base 10 and slope 0.5, x 1 and z 3
    // give 12.
    if (!groundSlope) return false;
    *ground = groundBase + groundSlope * (x + z);
    return true;
  }
  float CameraDistance() const override { return cameraDistance; }
  void SetCameraDistance(float d) override { wantedDistance = d; }
  void AddCameraYaw(float radians) override { yaw += radians; }
  float CameraPitchTarget() const override { return pitchTarget; }
  void SetCameraPitchTarget(float p) override { pitchTarget = p; }
  float OwnAlpha() const override { return alpha; }
  void SetOwnAlpha(float a) override { alpha = a; }
  void PlayOwnAction(uint32_t action) override {
    Add("PlayOwnAction " + std::to_string(action));
    // The action stays current until a test overwrites it or another one is played; nothing here
    // runs it to its end.
    currentAction = static_cast<int32_t>(action);
  }
  int32_t OwnCurrentAction() const override { return currentAction; }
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
  void SetOwnAnimationRate(float rate) override { animationRate = rate; }
  float animationRate = 1.0f;
  bool marker = false;
  int32_t currentAction = 0;
  bool createOk = true;
  float groundBase = 0.0f, groundSlope = 0.0f;
  float cameraDistance = 200.0f, wantedDistance = 200.0f, yaw = 0.0f, pitchTarget = 0.0f, alpha = 1.0f;

 private:
  void Add(const std::string& line) { m_Log.lines.push_back(line); }
  OrderLog& m_Log;
  bool m_Own = false;
};

// The 800 passed here shows later in the project name uigame800.prj. The engine is exchanged for
// the double before the game is built from these services.
GameServices Services(GameHarness& h, OrderEngine& engine) {
  GameServices s = hx::test::WriteSettings(h, 800);
  s.engine = &engine;
  return s;
}

class SceneEntryTest : public ::testing::Test {
 protected:
  // The files have to be in place before LoadSceneMap and LoadMapData read them. Scene 5 has a
  // terrain and map data with one landmark, scene 6 has a terrain without map data, and other ids
  // are unknown.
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
    // World 1 and character 1001 make up the name of the player data file, pdat_1_1001.dat.
    game.Data().m_dwWorldId = 1;
    // A file inside it makes the userdata folder exist, so that the game can write player data
    // there.
    h.Folder().Write("userdata/keep", "");
  }

  static SceneEntry Entry(uint32_t scene, uint32_t model = 0x22, float x = 1, float facing = 0.5f) {
    return SceneEntry{scene, 1001, model, x, 2, 3, facing};
  }
  bool Has(const std::vector<std::string>& calls, const std::string& line) const {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  // A line that is not in the log gives lines.size(). On the left of EXPECT_LT a line is thus
  // proved to be present; the one on the right needs a check of its own, such as the comparison
  // with size() in the menu test.
  size_t IndexOf(const std::string& line) const {
    return static_cast<size_t>(std::find(order.lines.begin(), order.lines.end(), line) - order.lines.begin());
  }
  // Enters scene 5 and then empties the logs of order, steps and front end, so a test sees what
  // its own steps cause. The state of the world, such as its own model, stays.
  void EnterFirst() {
    SceneEntry e = Entry(5);
    game.LoadScene(&e);
    ASSERT_EQ(game.m_bInWorld, 1);
    order.lines.clear();
    steps.ClearCalls();
    frontUi.ClearCalls();
  }

  // The order of declaration matters: engine and world refer to order, services is built from h
  // and engine, and the game comes last, so it is destroyed before the objects it points to.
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

// The engine calls are compared as a whole list, so an extra or misplaced call fails too. Model
// 0x22 appears there as 34, and the 8192 of the interface project is screen 0x2000.
TEST_F(SceneEntryTest, FirstEntryLoadsSceneCharacterAndInterfaceInOrderAndWritesNoPlayerData) {
  game.FrontEnd().inputReady = 0;
  SceneEntry e = Entry(5);
  game.LoadScene(&e);
  const std::vector<std::string> expected = {"LoadScene first.ter", "CreateOwnCharacter 34", "ViewDistance 30000",
                                             "Gamma 0.500000", "Place 1.0 2.0 3.0", "TurnSpeed 1.000000",
                                             "CameraView", "Follow 1"};
  EXPECT_EQ(order.lines, expected);
  // A first entry has no earlier scene whose player data would need saving, so the file must be
  // missing both during the load and afterwards.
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
  // The landmark is loaded but not yet looked up, so the index stays at -1 although the character
  // already stands within its radius.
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

// An entry to the current scene takes a short way: nothing is loaded or cleared, so character 77
// survives. The own record still moves to x 40, and the speed goes from 3 back to 2 as after a
// full entry.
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

// ---- The world windows the scene entry sets up: chat channel label, radar and map, boxes.

// The scene entry with a recording panel interface; the panel outlives the game's use of it.
class SceneWindowsTest : public SceneEntryTest {
 protected:
  // The panel is a member of the derived fixture and is destroyed before the base's game, so the
  // destructor has to take it away from the game first.
  SceneWindowsTest() { game.SetPanelUI(&panel); }
  ~SceneWindowsTest() override { game.SetPanelUI(nullptr); }
  bool PanelHas(const std::string& line) const { return Has(panel.Calls(), line); }
  // Joins the log for failure messages, where it shows what was called in place of the expected
  // line.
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

class ChannelLabelTest : public SceneWindowsTest, public ::testing::WithParamInterface<ChannelLabelCase> {};

// The channel is saved before the first entry so that the entry finds it in the file. The layout
// is set between the two entries, and the log is cleared there so that the first entry's label
// cannot match.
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

// The layout picks the widget, 84, 1054 or 1073, and the channel picks the text. A missing file
// counts as channel 0 with text 616, and 9 is cut to 5, which gives 2610.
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
  // Widget 35 is the radar's place and 892 the map's, each given as left, top, right and bottom.
  panel.rects[35] = {672, 84, 792, 204};
  panel.rects[892] = {100, 50, 500, 350};
  EnterFirst();  // the first entry reads the window layout, which holds the radar scale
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
  // The map widget is handed the address of its marker set, whereas the radar widget gets no data.
  EXPECT_EQ(panel.widgetData[892], &game.MapMarkers());
  EXPECT_FALSE(panel.widgetData.count(35));
}

TEST_F(SceneWindowsTest, SceneWithoutMapLeavesRadarAndMapWidgetAlone) {
  EnterFirst();
  panel.ClearCalls();
  // Scene 5 has filled this, so it is emptied here; a count of 0 below then means that the entry
  // to scene 6 did not touch the widget.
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
  // On the same entry again the three boxes are already closed and get no second call. The target
  // window is left out of this check, which makes no claim about it.
  game.LoadScene(&e);
  for (const HXO_UIWindow w : {UIWIN_CONFIRM_BOX, UIWIN_GUILD_CREATE, UIWIN_RESPAWN_BOX})
    EXPECT_FALSE(PanelHas("Show " + std::to_string(w) + " 0")) << w;
}

TEST_F(SceneWindowsTest, EntryChecksTheLandmarksOnceTheSceneHasThem) {
  // Scene 5's landmark 4801 lies at (10, 20) with radius 30; the entry stands at (1, 2, 3). A
  // first entry loads the scene's landmarks after the windows, so only a later entry finds it.
  SceneEntry e = Entry(5);
  // From (1, 3) to (10, 20) is about 19.2, well inside the radius of 30. The file numbers
  // landmarks from 1 but the index counts from 0, so the first one is 0.
  game.LoadScene(&e);
  EXPECT_EQ(game.LandmarkIndex(), -1);
  game.LoadScene(&e);
  EXPECT_EQ(game.LandmarkIndex(), 0);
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
// Input is switched off and a login timer started so that the failure has something to undo. Both
// are checked afterwards, along with the logout and the change to the title screen.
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
// An id missing from the scene map gives text 69; a failed load, a failed model or a bad position
// gives 70. With 69 the scene is removed if the player was in one, with 70 in both states.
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

// A bad facing is refused before the scene is loaded and not just before the camera is set, so
// neither line may appear.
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
// The low four bits of the model are the base type: 0x12 gives 2 and 0x21 gives 1. In the table
// types 2 and 4 share sounds 110 and 111, while 1, 3 and 5 share 112 and 113.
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

// Six loads with two pictures: a free random choice could repeat one, so each picture is compared
// with the one before.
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
// PlaceLoadingQuad is static and needs nothing but its arguments, so these cases run without the
// harness.
class LoadingPlaceTest : public ::testing::TestWithParam<PlaceCase> {};
TEST_P(LoadingPlaceTest, DisplayTypePlacesTheQuad) {
  const PlaceCase& c = GetParam();
  const CHXO_Game::QuadRect r = CHXO_Game::PlaceLoadingQuad(c.type, c.rect, 800, 600);
  EXPECT_EQ(r.x, c.expected.x);
  EXPECT_EQ(r.y, c.expected.y);
  EXPECT_EQ(r.width, c.expected.width);
  EXPECT_EQ(r.height, c.expected.height);
}
// The rectangle is left, top, right, bottom. Type 1 reads it as percent of 800 by 600: 10 gives
// 80, less 1 is 79, and 90 - 10 gives a width of 640. Type 2 takes pixels, also less 1. Type 3
// centres the size: (800 - 400) / 2 - 1 = 199. Types 0 and 4 fill the window whatever the
// rectangle says.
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
  int32_t state, allowed, current;
  uint32_t flags;
  uint8_t speedByte;
  float speed, turn;
  int32_t stand;
  bool endAutoRun, jump;
};
class OwnMovementTest : public ::testing::TestWithParam<MoveCase> {};
// OwnMovement takes the keys and a WorldState and returns the whole outcome, so the table can
// cover states without a running game. Standing up, ending auto-run and jumping come back as
// requests in the result.
TEST_P(OwnMovementTest, KeysStateAndSpeedGiveFlagsSpeedByteAndRequests) {
  const MoveCase& c = GetParam();
  CHXO_Game::WorldState world;
  world.ownState = c.state;
  world.allowedSpeed = c.allowed;
  world.currentSpeed = c.current;
  const CHXO_Game::OwnMoveResult r = CHXO_Game::OwnMovement(c.in, world);
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.speedByte, c.speedByte);
  EXPECT_FLOAT_EQ(r.speed, c.speed);
  EXPECT_FLOAT_EQ(r.turn, c.turn);
  EXPECT_EQ(r.standRequest, c.stand);
  EXPECT_EQ(r.endAutoRun, c.endAutoRun);
  EXPECT_EQ(r.jump, c.jump);
}
// typing, forward, back, left, right, autoRun, up, down, arrow left, arrow right, jump, lock,
// pursuing
CHXO_Game::OwnMoveInput Keys(const char* k) {
  // A letter in the string presses its key: T typing, R auto-run, ^ arrow up, J jump, L the action
  // lock and P pursuit. The other arrow keys have no letter and keep the struct's defaults.
  CHXO_Game::OwnMoveInput in;
  const std::string s = k;
  in.typing = s.find('T') != std::string::npos;
  in.forward = s.find('W') != std::string::npos;
  in.back = s.find('S') != std::string::npos;
  in.left = s.find('A') != std::string::npos;
  in.right = s.find('D') != std::string::npos;
  in.autoRun = s.find('R') != std::string::npos;
  in.arrowUp = s.find('^') != std::string::npos;
  in.jump = s.find('J') != std::string::npos;
  in.actionLock = s.find('L') != std::string::npos;
  in.pursuing = s.find('P') != std::string::npos;
  return in;
}
// The flags add up from bits: 0x01 moving, 0x02 backward, 0x04 running, 0x08 left, 0x10 right and
// 0x20 jump, so running back is 0x07. While moving, the speed byte is the current speed, except
// that sprinting backward counts as 2. Forward with auto-run on ends auto-run and gives no
// movement in that step.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnMovementTest,
    ::testing::Values(MoveCase{"RunForward", Keys("W"), 0, 2, 2, 0x05, 2, 230, 0, 0, false, false},
                      MoveCase{"WalkForward", Keys("W"), 0, 2, 1, 0x01, 1, 80, 0, 0, false, false},
                      MoveCase{"RunBack", Keys("S"), 0, 2, 2, 0x07, 2, -160, 0, 0, false, false},
                      MoveCase{"WalkBack", Keys("S"), 0, 2, 1, 0x03, 1, -60, 0, 0, false, false},
                      MoveCase{"SprintForwardIsByteThree", Keys("W"), 0, 3, 3, 0x05, 3, 230, 0, 0, false, false},
                      MoveCase{"SprintBackIsByteTwo", Keys("S"), 0, 3, 3, 0x07, 2, -160, 0, 0, false, false},
                      MoveCase{"BackAndForwardAtSprintGoForward", Keys("WS"), 0, 3, 3, 0x05, 3, 230, 0, 0, false,
                               false},
                      MoveCase{"TypingMovesNothing", Keys("TWA"), 0, 2, 2, 0, 0, 0, 0, 0, false, false},
                      MoveCase{"TypingKeepsAutoRun", Keys("TWR"), 0, 2, 2, 0x05, 2, 230, 0, 0, false, false},
                      MoveCase{"ArrowMovesWhileTyping", Keys("T^"), 0, 2, 1, 0x01, 1, 80, 0, 0, false, false},
                      MoveCase{"SeatedForwardAsksToStand", Keys("W"), 2, 2, 2, 0, 0, 0, 0, 1, false, false},
                      MoveCase{"DeadDoesNothing", Keys("WJ"), 1, 2, 2, 0, 0, 0, 0, 0, false, false},
                      MoveCase{"StateFiveDoesNothing", Keys("W"), 5, 2, 2, 0, 0, 0, 0, 0, false, false},
                      MoveCase{"AllowedZeroOnlyTurns", Keys("WA"), 0, 0, 2, 0x08, 0, 0, 1, 0, false, false},
                      MoveCase{"AutoRunRunsForward", Keys("R"), 0, 2, 2, 0x05, 2, 230, 0, 0, false, false},
                      MoveCase{"ForwardEndsAutoRunWithoutMoving", Keys("RW"), 0, 2, 2, 0, 0, 0, 0, 0, true, false},
                      MoveCase{"PursuitMovesForward", Keys("P"), 0, 2, 2, 0x05, 2, 230, 0, 0, false, false},
                      MoveCase{"HalfVisibleRuns", Keys("W"), 3, 2, 2, 0x05, 2, 230, 0, 0, false, false},
                      MoveCase{"JumpWithRunAllowed", Keys("WJ"), 0, 2, 2, 0x25, 2, 230, 0, 0, true, true},
                      MoveCase{"JumpRefusedAtWalkOnly", Keys("WJ"), 0, 1, 1, 0x01, 1, 80, 0, 0, false, false},
                      MoveCase{"JumpRefusedWhileBusy", Keys("JL"), 0, 2, 2, 0, 0, 0, 0, 0, false, false},
                      MoveCase{"TurnLeftWhileStill", Keys("A"), 0, 2, 2, 0x08, 0, 0, 1, 0, false, false},
                      MoveCase{"TurnRight", Keys("D"), 0, 2, 2, 0x10, 0, 0, -1, 0, false, false}),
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
// A maximum of 0 gives 0 and avoids the division. In the last two rows current times 100 no longer
// fits in 32 bits, so they call for 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(Cases, HudPercentTest,
                         ::testing::Values(PercentCase{0, 0, 0}, PercentCase{50, 100, 50}, PercentCase{1, 3, 33},
                                           PercentCase{150, 100, 100},
                                           PercentCase{0xFFFFFFFFull, 0xFFFFFFFFull, 100},
                                           PercentCase{0x80000000ull, 0xFFFFFFFFull, 50}));

TEST_F(SceneEntryTest, HudShowsZeroOfZeroAndTheExperienceBarClimbsOnePercentAFrame) {
  game.Data().m_Own.sheet.levelGauge = 10;
  // The argument 0 shows the gauge at once, at 10; with 1 the bar moves by one percent a call.
  // From 10 to 50 takes 40 calls, and the call after the loop must not run past the target.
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

namespace {

// A zoom with a positive step runs out to 400, back to 1 and out again to the start distance.
TEST(ScriptedCameraTest, ZoomBouncesAtFourHundredAndOneAndEndsAtTheStartDistance) {
  // From 1, steps of 50 would pass 151 and 201, so the end has to be set to 200 exactly. The limit
  // of 100 frames keeps a command that does not end from hanging the test.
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
// Quarter steps fill the circle on the fourth frame, and that frame ends the command with a yaw of
// 0, which leaves 3 turning frames; tenths leave 9. In follow, 1 and 0 switch following on and
// off, and -1 leaves it as it is.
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
  // A negative distance means that there is none to set, so a caller has to test for it before
  // moving the camera.
  EXPECT_LT(step.distance, 0.0f);
  EXPECT_EQ(step.yaw, 0.0f);
}

// State 0 is idle, 2 fully hidden and 3 fading back in. Ten steps of 0.1 from 1.0 can leave a
// small float remainder, hence the loose check; the eleventh frame sets exactly 0. The limit lies
// at 10: 9.9 is near, 10.0 already away.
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
  // Nine more steps bring 0.1 to 1; the spare frames show that the alpha stops there and the state
  // returns to 0.
  for (int frame = 0; frame < 12; ++frame) alpha = CHXO_Game::StepOwnFade(&state, alpha, 200.0f);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(alpha, 1.0f);
  // Far away nothing changes.
  EXPECT_EQ(CHXO_Game::StepOwnFade(&state, 0.5f, 200.0f), 0.5f);
}

struct RunToggleCase {
  const char* name;
  int32_t current, allowed;
  int32_t newCurrent, newAllowed;
  std::vector<std::string> sent;
  float runSpeed;
};
class RunToggleTest : public ::testing::WithParamInterface<RunToggleCase>, public SceneEntryTest {};
TEST_P(RunToggleTest, ToggleSwitchesWalkAndRunAndLeavesSprint) {
  const RunToggleCase& c = GetParam();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  game.m_World.currentSpeed = c.current;
  game.m_World.allowedSpeed = c.allowed;
  // 400 differs from the base speed of 230, so the table can show whether the run speed was kept
  // or put back.
  game.m_World.runSpeed = 400.0f;
  game.ToggleRunMode();
  EXPECT_EQ(game.m_World.currentSpeed, c.newCurrent);
  EXPECT_EQ(game.m_World.allowedSpeed, c.newAllowed);
  EXPECT_EQ(requests.Calls(), c.sent);
  EXPECT_FLOAT_EQ(game.m_World.runSpeed, c.runSpeed);
}
// Leaving sprint lowers the allowed speed from 3 to 2 as well and restores the base speed; the
// other rows keep 400. Where walking is the most that is allowed, nothing changes and no request
// goes out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunToggleTest,
    ::testing::Values(RunToggleCase{"WalkToRun", 1, 2, 2, 2, {"SendMoveSpeed 2"}, 400},
                      RunToggleCase{"RunToWalk", 2, 2, 1, 2, {"SendMoveSpeed 1"}, 400},
                      RunToggleCase{"SprintToRunAtBaseSpeed", 3, 3, 2, 2, {"SendMoveSpeed 2"}, 230},
                      RunToggleCase{"WalkOnlyAllowedSendsNothing", 1, 1, 1, 1, {}, 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneEntryTest, AutoRunToggleIsRefusedWhileDeadAndEndsAMoveToAPoint) {
  EnterFirst();
  // State 1 is dead, and the toggle then leaves auto-run off. In state 0, switching it on also
  // cancels the walk to a clicked point, which would otherwise steer at the same time.
  game.m_World.ownState = 1;
  game.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 0);
  game.m_World.ownState = 0;
  game.m_Follow.active = 1;
  game.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 1);
  EXPECT_EQ(game.m_Follow.active, 0);
  game.ToggleAutoRun();
  EXPECT_EQ(game.m_Control.autoRun, 0);
}

TEST_F(SceneEntryTest, FollowCameraPitchIsClampedAndIgnoresNaN) {
  game.AddFollowCameraPitch(0.2f);
  EXPECT_FLOAT_EQ(world.pitchTarget, 0.2f);
  game.AddFollowCameraPitch(0.2f);
  EXPECT_FLOAT_EQ(world.pitchTarget, 0.25f);
  game.AddFollowCameraPitch(-3.0f);
  EXPECT_FLOAT_EQ(world.pitchTarget, -0.5f);
  // A NaN compares false with both limits, so clamping alone could pass it on; the target has to
  // keep its last value of -0.5.
  game.AddFollowCameraPitch(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(world.pitchTarget, -0.5f);
}

TEST_F(SceneEntryTest, OwnCharacterStandsOnTheGroundAtEntryAndWhileAutoRunning) {
  world.groundSlope = 0.5f;
  world.groundBase = 10.0f;
  SceneEntry e = Entry(5);  // (1, 2, 3)
  game.LoadScene(&e);
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  // The entry gives y as 2, but the ground at x 1 and z 3 is 10 + 0.5 * 4 = 12, and the ground
  // wins.
  EXPECT_FLOAT_EQ(y, 10.0f + 0.5f * (1.0f + 3.0f));
  game.m_Control.autoRun = 1;
  // Ten frames of 0.1 s at 230 units a second come to about 230 units.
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
  // Action 30 is queued at rate 2 with 11 and 12 to follow it.
  game.SetOwnAnimation(30, 0, 0, 2.0f, followUps, 2);
  game.m_Control.autoRun = 1;
  game.UpdateOwnCharacter(0.1f);
  // This frame goes to the animation: auto-run is on, yet no movement flag is set.
  EXPECT_EQ(game.m_World.moveFlags, 0u);
  game.m_Control.autoRun = 0;
  // The model's playback is acted out by hand: PlayOwnAction left the current action at 30, and
  // the test changes it so that the follow-ups come due over the next updates.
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
  // With the sequence used up and the model at action 1, the rate returns from 2 to 1 and the mark
  // is cleared.
  world.currentAction = 1;
  game.UpdateOwnCharacter(0.1f);
  EXPECT_FLOAT_EQ(game.m_World.animationRate, 1.0f);
  EXPECT_EQ(game.m_World.sequenceMarked, 0);
}

TEST_F(SceneEntryTest, OwnPoseIsRefusedOutsideTheWorldAndServerPlacesWithNaNAreDropped) {
  // Outside the world the call has to refuse before it writes, since null pointers are passed for
  // the results.
  EXPECT_FALSE(game.OwnPose(nullptr, nullptr, nullptr, nullptr));
  EnterFirst();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float bad[3] = {nan, 0, 0};
  game.SnapOwnCharacter(bad, 0.0f);
  const float good[3] = {50, 6, 70};
  // One bad value drops the whole placement: a finite position with a NaN heading moves nothing
  // either, so x is still 1.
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
  // 345 over the base speed of 230 gives the rate of 1.5. A negative speed is refused and the
  // earlier one stays.
  EXPECT_FLOAT_EQ(game.m_World.sprintRate, 1.5f);
  game.SetOwnMoveSpeed(-1.0f);
  EXPECT_FLOAT_EQ(game.m_World.runSpeed, 345.0f);
  game.SetOwnEffectSlot(5, 77);
  EXPECT_EQ(game.OwnEffectSlot(5), 77u);
  // This value empties the slot, which then reads back as 0. Slot 99 is out of range, so the write
  // below is dropped and the read gives 0.
  game.SetOwnEffectSlot(5, 0xDEADBEEFu);
  EXPECT_EQ(game.OwnEffectSlot(5), 0u);
  game.SetOwnEffectSlot(99, 1);
  EXPECT_EQ(game.OwnEffectSlot(99), 0u);
  // The gauge takes a percentage and passes on a fraction, so 150 is cut to 1.
  game.SetGauge(56, 150);
  EXPECT_TRUE(Has(h.Ui().Calls(), "SetProgressValue 56 1"));
  game.m_World.ownState = 2;
  EXPECT_EQ(game.OwnPoseByte(), 2);
  // State 2 passes through as the pose byte, while 4 is reported as 0.
  game.m_World.ownState = 4;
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
  // No ground is set in this test, so GroundHeight answers false and the height stays at the given
  // 6.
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
  float distance, range;
  bool otherTarget;
  bool kept;
  const char* text;  // shown text, or null for none
  bool used, moved;
};
class FollowDistanceTest : public ::testing::WithParamInterface<FollowCase>, public SceneEntryTest {};
// The target is put at the given distance along x from the character's actual position, so one
// update decides the case. Following 41 while 40 is the target stands for a target that changed in
// between.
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
  game.Data().m_pTarget = target;
  game.Panels().followId = c.otherTarget ? 41 : 40;
  game.Panels().followMode = c.mode;
  game.m_fPendingRange = c.range;
  game.UpdateOwnCharacter(0.1f);
  EXPECT_EQ(game.Panels().followId != 0, c.kept);
  // Two things are tracked: the expected text, and whether either follow text appeared at all, so
  // that a silent end is checked as silent.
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
// Mode 0 stands within 250 and gives up at 1500 with text 2097. Mode 1 stands within 70 for a
// range of 100 and within 250 for range 0. Mode 2 uses a labelled object within 150. The square of
// 65536 is 2 to the power 32, which 32 bits would hold as 0, making the range look far too short.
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
        FollowCase{"ObjectWithin150IsUsedOnce", 2, kEntityKindObject, 7, 140, 0, false, false, nullptr, true, false},
        FollowCase{"ObjectBeyond150ClosesIn", 2, kEntityKindObject, 7, 160, 0, false, true, nullptr, false, true},
        FollowCase{"ObjectWithoutLabelEndsUnused", 2, kEntityKindObject, 0, 100, 0, false, false, nullptr, false,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A click on the ground at (x, 2, z) as the input makes it.
void ClickGround(CHXO_Game& game, float x, float z) {
  // Setting active starts the walk and second marks the click as new, so the next update shows the
  // marker there.
  game.m_Follow.destination = CBRG_Vector3{x, 2, z};
  game.m_Follow.active = 1;
  game.m_Follow.second = 1;
}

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
  // The destination is changed directly, without a new click, to a point 20 away, so this update
  // has an arrival to handle and no marker to renew.
  game.m_Follow.destination = CBRG_Vector3{x + 20, y, z};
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
  // The marker goes while its scene still exists. The walk is ended too, so its destination does
  // not stay active outside the world.
  EXPECT_LT(IndexOf("RemoveMarker"), IndexOf("RemoveScene"));
  EXPECT_FALSE(world.marker);
  EXPECT_EQ(game.m_Follow.active, 0);
}

TEST_F(SceneEntryTest, InputOperationsReachTheGamesOwnRunAutoRunFacingAndUse) {
  EnterFirst();
  hx::test::RecordingRequests requests;
  game.SetRequests(&requests);
  // CHXO_PendingOps stands between the input and the game. SetGame connects the two, and the
  // checks below look for each operation's effect in the game or its requests.
  CHXO_PendingOps ops(services);
  ops.SetGame(&game);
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
  // The same object answers 0 once the game has left the world, so the answer follows the current
  // state of the game.
  EXPECT_EQ(ops.IsOwnModelLoaded(), 0);
}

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
  game.m_Slots.tradeOpen = c.tradeOpen;
  if (c.containerWindow) h.Ui().SetWindowOpen(c.containerWindow, 1);
  game.m_Control.containerKind = c.containerKind;
  float x = 0, y = 0, z = 0, heading = 0;
  ASSERT_TRUE(game.OwnPose(&x, &y, &z, &heading));
  // Only the answer the rule should give is prepared (both for "only close"), so an answer
  // shows that slot was taken.
  CHXO_DialogResponse& box = game.DialogResponse();
  const uint8_t payload = 1;
  // In the low three bits, 1 declines through slot 1, 2 accepts through slot 0, and 3 closes
  // without an answer.
  if ((c.boxFlags & 7u) != 1u) box.SetResponse(0, 0x7001, 1, &payload);
  if ((c.boxFlags & 7u) != 2u) box.SetResponse(1, 0x7002, 1, &payload);
  box.m_dwBoxFlags = c.boxFlags;
  // The offer is placed where the character stands, so the distance walked is also the distance
  // from the offer.
  box.m_OfferPosition[0] = x;
  box.m_OfferPosition[1] = y;
  box.m_OfferPosition[2] = z;
  game.m_Control.autoRun = c.autoRun ? 1 : 0;
  for (int frame = 0; frame < c.frames; ++frame) game.UpdateOwnCharacter(0.1f);
  std::vector<std::string> sent;
  for (const std::string& line : requests.Calls())
    if (line.rfind("SendClose", 0) == 0) sent.push_back(line);
  EXPECT_EQ(sent, c.sent);
  if (c.containerWindow) {
    EXPECT_EQ(Has(h.Ui().Calls(), "ShowWindow " + std::to_string(c.containerWindow) + " 0"), c.containerClosed);
  }
  EXPECT_EQ(box.Answered(), c.answered);
  EXPECT_EQ((box.m_dwBoxFlags & 0x80u) != 0, c.boxOpen);
}
// Distances follow from 23 units a frame: 14 frames are 322 and 8 are 184, on either side of 250;
// 3 frames are 69 and 2 are 46, on either side of 50. Bit 0x08 closes the box on the first
// movement, 0x10 beyond 50, and 0x80 marks it as open. An open trade keeps the merchant screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalkAwayTest,
    ::testing::Values(
        WalkAwayCase{"MerchantScreenSendsCloseOnce", 0x200C, 0, 0, 0, 0, 3, true, {"SendCloseMerchant"}, false, false,
                     false},
        WalkAwayCase{"MerchantScreenWithTradeStays", 0x200C, 1, 0, 0, 0, 3, true, {}, false, false, false},
        WalkAwayCase{"StandingKeepsTheMerchant", 0x200C, 0, 0, 0, 0, 3, false, {}, false, false, false},
        WalkAwayCase{"LootBeyond250Closes", 0, 0, kUiLoot, 0, 0, 14, true, {"SendCloseLoot"}, true, false, false},
        WalkAwayCase{"LootWithin250Stays", 0, 0, kUiLoot, 0, 0, 8, true, {}, false, false, false},
        WalkAwayCase{"StashBeyond250ClosesWithoutTheLootRequest", 0, 0, kUiStash, 1, 0, 14, true, {}, true, false,
                     false},
        WalkAwayCase{"BoxLeftAlwaysAccepts", 0, 0, 0, 0, 0x80 | 0x08 | 2, 1, true, {}, false, true, false},
        WalkAwayCase{"BoxLeftAlwaysOnlyCloses", 0, 0, 0, 0, 0x80 | 0x08 | 3, 1, true, {}, false, false, false},
        WalkAwayCase{"BoxWithin50StaysOpen", 0, 0, 0, 0, 0x80 | 0x10 | 1, 2, true, {}, false, false, true},
        WalkAwayCase{"BoxBeyond50Declines", 0, 0, 0, 0, 0x80 | 0x10 | 1, 3, true, {}, false, true, false},
        WalkAwayCase{"BoxStaysWhileStanding", 0, 0, 0, 0, 0x80 | 0x08 | 2, 2, false, {}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneEntryTest, SprintingForwardShowsTheTrailOnceAndTakesTheSprintRateUntilItStops) {
  EnterFirst();
  game.m_World.allowedSpeed = game.m_World.currentSpeed = 3;
  // The sprint rate follows from this speed: 345 / 230 = 1.5, the animation rate expected below.
  game.SetOwnMoveSpeed(345.0f);
  game.m_Control.autoRun = 1;
  game.UpdateOwnCharacter(0.1f);
  game.UpdateOwnCharacter(0.1f);
  // Two sprinting frames give one Trail line, so the trail is switched on a change and not sent
  // again each frame.
  EXPECT_EQ(std::count(order.lines.begin(), order.lines.end(), "Trail 1"), 1);
  EXPECT_FLOAT_EQ(world.animationRate, 1.5f);
  EXPECT_EQ(game.FrontEnd().ownSpeed, 3);
  game.m_Control.autoRun = 0;
  game.UpdateOwnCharacter(0.1f);
  EXPECT_TRUE(Has(order.lines, "Trail 0"));
  EXPECT_FLOAT_EQ(world.animationRate, 1.0f);
  // Without the option no trail shows.
  order.lines.clear();
  // The option governs the trail alone; the faster animation stays.
  game.Data().m_Config.showMotionBlur = 0;
  game.m_Control.autoRun = 1;
  game.UpdateOwnCharacter(0.1f);
  EXPECT_FALSE(Has(order.lines, "Trail 1"));
  EXPECT_FLOAT_EQ(world.animationRate, 1.5f);
}

}  // namespace
