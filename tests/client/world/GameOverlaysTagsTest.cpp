// The game's overlays of other characters and objects on the recording doubles: radar markers,
// drawing and name tags by distance, filter and target; tag colours and second lines with the
// guild-name request asked once while outstanding; floating combat numbers (spacing, the newest
// ten, width from the front-end font) and the combat-text pass removing ended and stranded texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "renderer/Renderer.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/harness/ModelsDouble.h"
#include "tests/common/FontFileWriter.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

constexpr uint32_t kOwn = 0x10000001, kPc = 0x10000002, kNpc = 0x40000003, kObject = 0x20000004;
constexpr float kMap[12] = {0, 0, 0, 0, 0, 8192, 8192, 0, 8192, 8192, 0, 0};

class GameOverlaysTagsTest : public RendererFixture {
 protected:
  void SetUp() override {
    CHXO_SamplePools::StartProcess();
    RendererConfig config = WindowedConfig();
    config.renderStages = 2;
    ASSERT_EQ(Start(config), platform::S_OK);
    ASSERT_EQ(renderer.LoadShaderInit(WriteStageShaders(dir, "colorop SELECTARG1 colorarg1 DIFFUSE").c_str()),
              platform::S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("map.tga", SolidTga(4, 0xff404040));
    dir.Write("blip.tga", SolidTga(4, 0xffffffff));
    dir.Write("iarial.fnt", WriteFnt(8, GridGlyphs(8, 6)));
    dir.Write("iarial.tga", WriteGridFontTexture(8));

    services = h.Services();
    game = std::make_unique<CHXO_Game>(&services, &steps);
    game->SetInputSeams(&w, &w);
    game->SetCharacterModels(&models);
    game->SetRequests(&requests);
    game->Radar().SetRenderer(&renderer);
    game->Radar().SetTextureNames("blip.tga", "blip.tga");
    ASSERT_EQ(game->Radar().Init("map.tga", kMap, nullptr), 1);
    game->GameRenderer().SetRenderer(&renderer);
    ASSERT_EQ(game->GameRenderer().LoadFont(), platform::S_OK);
    EnterWorld(*game, kOwn);
    ASSERT_NE(game->Data().FindCharacter(kOwn), nullptr);
    w.bounds.radius = 10.0f;
    h.Clock().Set(100000);
    h.Ui().ClearCalls();
    models.ClearCalls();
  }
  void TearDown() override {
    if (game) {
      game->Radar().Clear();
      game->Data().ClearEntities(true);
    }
    game.reset();
    CHXO_SamplePools::ExitProcess();
    RendererFixture::TearDown();
  }
  // A player (loadState 1) or non-player (2) character `distance` units along x, with a model.
  CharacterRecord* Character(uint32_t id, uint8_t loadState, float distance, uint32_t flags = 0) {
    CharacterRecord* r = game->Data().AddCharacter(id);
    r->loadState = loadState;
    r->x = distance;
    r->flags = flags;
    r->handle = models.NewHandle(id, loadState == 1 ? 2 : 3);
    static const char16_t kName[] = u"Aldric";
    std::copy(kName, kName + 6, r->name);
    r->nameLength = 6;
    return r;
  }
  // Name tags in use: allocated minus freed, by the interface double's calls.
  int TagsInUse() {
    int n = 0;
    for (const std::string& c : h.Ui().Calls()) {
      if (c == "AllocNameTag") ++n;
      if (c.rfind("FreeNameTag ", 0) == 0) --n;
    }
    return n;
  }
  size_t Count(const std::vector<std::string>& calls, const std::string& line) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), line));
  }
  void ScriptTagSlots(std::initializer_list<int> slots) {
    for (int s : slots) h.Ui().Return("AllocNameTag", s);
  }
  // The player's name-tag (and friendly) filter words, set on the filter window's pages.
  void NameTagFilters(uint32_t tags, uint32_t friendly = 0) {
    game->OpenNameTagFilters();
    ToggleFiltersTo(*game, game->Data().m_dwNameTagFilters, tags);
    game->ApplyFilterOptions();
    game->OpenFriendlyFilters(0);
    ToggleFiltersTo(*game, game->Data().m_dwFriendlyFilters, friendly);
    game->ApplyFilterOptions();
  }

  GameHarness h;
  RecordingSteps steps;
  RecordingInputWorld w;
  TestCharacterModels models;
  RecordingRequests requests;
  GameServices services;
  std::unique_ptr<CHXO_Game> game;
};

// ---- Radar markers, drawing and name tags by distance, filter and target ----------------------

struct OverlayCase {
  const char* what;
  uint8_t loadState;
  uint32_t flags;
  float distance;
  uint32_t tagFilter;
  uint32_t friendlyFilter;
  uint32_t flagType;
  bool target;
  bool drawn;
  uint32_t marker;  // 0: none
  bool tag;
};

const OverlayCase kOverlayCases[] = {
    {"3000.5 units: not drawn, no marker, no tag", 1, 0, 3000.5f, 7, 0, 0, true, false, 0, false},
    {"2999 units: a player's marker, too far for a tag", 1, 0, 2999.0f, 7, 0, 0, true, true, 1, false},
    {"player flag 0x1000 marks 33", 1, 0x1000, 1000.0f, 7, 0, 0, false, true, 33, true},
    {"player flag 0x2000 marks 65", 1, 0x2000, 1000.0f, 7, 0, 0, false, true, 65, true},
    {"non-player characters mark 4", 2, 0, 1000.0f, 7, 0, 0, false, true, 4, true},
    {"1499 units, filter 0, not the target: no tag", 1, 0, 1499.0f, 0, 0, 0, false, true, 1, false},
    {"1499 units, filter 0, the target: tag", 1, 0, 1499.0f, 0, 0, 0, true, true, 1, true},
    {"1501 units, the target: no tag", 1, 0, 1501.0f, 7, 0, 0, true, true, 1, false},
    {"filter 1 leaves non-player characters out", 2, 0, 100.0f, 1, 0, 0, false, true, 4, false},
    {"filter 2 takes non-player characters without flag bit 0", 2, 0, 100.0f, 2, 0, 0, false, true, 4, true},
    {"filter 2 leaves flagged non-player characters out", 2, 1, 100.0f, 2, 0, 0, false, true, 4, false},
    {"filter 4 takes flagged characters", 2, 1, 100.0f, 4, 0, 0, false, true, 4, true},
    {"filter 8 takes a friendly flag", 1, 0, 100.0f, 8, 1u << 3, 55003, false, true, 1, true},
    {"filter 8 leaves an unfriendly flag out", 1, 0, 100.0f, 8, 1u << 3, 55004, false, true, 1, false},
    {"filter 16 takes an unfriendly flag", 1, 0, 100.0f, 16, 1u << 3, 55004, false, true, 1, true},
    {"a non-finite position counts as out of range", 1, 0, std::numeric_limits<float>::quiet_NaN(), 7, 0, 0, true,
     false, 0, false},
};

TEST_F(GameOverlaysTagsTest, MarkersDrawingAndTagsFollowDistanceFilterAndTarget) {
  for (const OverlayCase& c : kOverlayCases) {
    SCOPED_TRACE(c.what);
    NameTagFilters(c.tagFilter, c.friendlyFilter);
    // Start from a shown tag and a present marker so that both directions are seen.
    CharacterRecord* r = Character(kPc, c.loadState, 10.0f, c.flags);
    r->flagType = c.flagType;
    TargetById(*game, kPc);
    game->UpdateWorldOverlays();
    ASSERT_NE(game->Radar().FindMarker(kPc), nullptr);
    ASSERT_GE(r->nameTag, 0);
    TargetById(*game, c.target ? kPc : 0);
    r->x = c.distance;
    game->UpdateWorldOverlays();
    EXPECT_EQ(models.Drawn(r->handle), c.drawn);
    const RadarMarker* marker = game->Radar().FindMarker(kPc);
    EXPECT_EQ(marker ? marker->flags : 0u, c.marker);
    EXPECT_EQ(r->nameTag >= 0, c.tag);
    EXPECT_EQ(TagsInUse(), c.tag ? 1 : 0);
    TargetById(*game, 0);
    game->Radar().RemoveMarker(kPc);
    game->Data().RemoveCharacter(r);
    h.Ui().ClearCalls();
  }
}

TEST_F(GameOverlaysTagsTest, OwnCharacterAndCharactersWithoutAModelGetNoOverlays) {
  CharacterRecord* bare = game->Data().AddCharacter(kPc);
  bare->x = 10;
  game->UpdateWorldOverlays();
  EXPECT_EQ(game->Radar().MarkerCount(), 0u);
  EXPECT_TRUE(h.Ui().Calls().empty());
  EXPECT_TRUE(models.Calls().empty());
}

// ---- Bodies at the camera ------------------------------------------------------------------------

// A character on the line of sight from the camera to the own character, `along` of the way: after
// the own character's move, one the camera stands in is hidden with its tag, one further on stays
// drawn and named.
struct CameraBodyCase {
  const char* name;
  float along;
  bool shown;
};

class CameraBodyTest : public ::testing::WithParamInterface<CameraBodyCase>, public GameOverlaysTagsTest {};

TEST_P(CameraBodyTest, OnlyABodyTheCameraStandsInIsHiddenWithItsTag) {
  NameTagFilters(7);
  game->UpdateOwnCharacter(0.02f);
  const CBRG_Vector3 camera = game->Engine().Camera().m_world.GetRow(3);
  CBRG_Vector3 own{};
  game->GetOwnPosition(&own);
  // The line of sight: from the camera along the view to the own character's depth.
  const CBRG_Vector3 look = game->Engine().Camera().m_world.GetRow(2);
  const CBRG_Vector3 toOwn = own - camera;
  const float depth = toOwn.x * look.x + toOwn.y * look.y + toOwn.z * look.z;
  ASSERT_GT(depth, 100.0f) << "the camera stands behind the own character";
  CharacterRecord* r = Character(kNpc, 2, 0.0f);
  const CBRG_Vector3 at = camera + look * (depth * GetParam().along);
  r->x = at.x, r->y = at.y, r->z = at.z;
  w.entityPosition = at;
  game->UpdateWorldOverlays();
  ASSERT_TRUE(models.Drawn(r->handle));
  ASSERT_GE(r->nameTag, 0);
  game->UpdateOwnCharacter(0.02f);
  EXPECT_EQ(models.Drawn(r->handle), GetParam().shown);
  EXPECT_EQ(r->nameTag >= 0, GetParam().shown);
}

const CameraBodyCase kCameraBodies[] = {
    {"AroundTheCameraHidden", 0.0f, false},
    {"TenUnitsAheadOfTheCameraHidden", 0.05f, false},
    {"HalfWayToTheOwnCharacterShown", 0.5f, true},
    {"BesideTheOwnCharacterShown", 0.9f, true},
};
INSTANTIATE_TEST_SUITE_P(Line, CameraBodyTest, ::testing::ValuesIn(kCameraBodies),
                         [](const auto& info) { return std::string(info.param.name); });

// A foe or guard (a box 20 across) on the sight line from the camera to a point `height` above
// the own character's feet (its chest at 60), `along` of the way and `aside` units off it to the
// camera's right: the camera stays where it was (bodies are no walls to it), the own character is
// not faded, and a body on the line is drawn see-through, one beside it, or one the camera stands
// in (hidden), not. Near the own character the lines to its legs (25) and head (95) pass 30 units
// below and above the chest line: a body there on one of them alone is seen through too.
struct OccluderCase {
  const char* name;
  float along, aside;
  bool seeThrough, drawn;
  float height = 60.0f;
};

class CameraOccluderTest : public ::testing::WithParamInterface<OccluderCase>, public GameOverlaysTagsTest {};

TEST_P(CameraOccluderTest, ABodyBetweenTheCameraAndTheOwnCharacterIsSeenThroughAndMovesNothing) {
  const OccluderCase& c = GetParam();
  NameTagFilters(7);
  for (int frame = 0; frame < 12; ++frame) game->UpdateOwnCharacter(0.02f);
  const CBRG_Camera& view = game->Engine().Camera();
  const CBRG_Vector3 camera = view.m_world.GetRow(3);
  const float distance = view.m_currentDistance;
  ASSERT_GT(distance, 100.0f) << "the camera stands well behind the own character";
  CBRG_Vector3 own{};
  game->GetOwnPosition(&own);
  const CBRG_Vector3 target = own + CBRG_Vector3{0.0f, c.height, 0.0f};
  CharacterRecord* r = Character(kNpc, 2, 0.0f);
  const CBRG_Vector3 at = camera + (target - camera) * c.along + view.m_world.GetRow(0) * c.aside;
  r->x = at.x, r->y = at.y, r->z = at.z;
  w.entityPosition = at;
  game->UpdateWorldOverlays();
  for (int frame = 0; frame < 12; ++frame) game->UpdateOwnCharacter(0.02f);
  EXPECT_EQ(models.SeeThrough(r->handle), c.seeThrough);
  EXPECT_EQ(models.Drawn(r->handle), c.drawn);
  const CBRG_Vector3 now = view.m_world.GetRow(3);
  EXPECT_NEAR(now.x, camera.x, 0.01f);
  EXPECT_NEAR(now.y, camera.y, 0.01f);
  EXPECT_NEAR(now.z, camera.z, 0.01f);
  // The own character's fade goes by this distance (it starts below 10): unchanged, it stays off.
  EXPECT_EQ(view.m_currentDistance, distance);
  // Stepped aside off the line, the body is drawn solid again.
  const CBRG_Vector3 off = at + view.m_world.GetRow(0) * 200.0f;
  r->x = off.x, r->y = off.y, r->z = off.z;
  w.entityPosition = off;
  game->UpdateWorldOverlays();
  game->UpdateOwnCharacter(0.02f);
  EXPECT_FALSE(models.SeeThrough(r->handle));
  EXPECT_TRUE(models.Drawn(r->handle));
}

const OccluderCase kOccluders[] = {
    {"HalfWayOnTheLineSeenThrough", 0.5f, 0.0f, true, true},
    {"JustBeforeTheOwnCharacterSeenThrough", 0.85f, 0.0f, true, true},
    {"BesideTheLineSolid", 0.5f, 40.0f, false, true},
    {"AtTheCameraHiddenNotSeenThrough", 0.0f, 0.0f, false, false},
    {"BeforeTheLegsOnlySeenThrough", 0.9f, 0.0f, true, true, 25.0f},
    {"BeforeTheHeadOnlySeenThrough", 0.9f, 0.0f, true, true, 95.0f},
    {"BelowTheLegsLineSolid", 0.9f, 0.0f, false, true, -10.0f},
};
INSTANTIATE_TEST_SUITE_P(Sight, CameraOccluderTest, ::testing::ValuesIn(kOccluders),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Tag texts, colours and placing -----------------------------------------------------------

TEST_F(GameOverlaysTagsTest, TagColourComesFromFlagBitZeroOrTheRelation) {
  const struct {
    uint32_t flags, colour;
  } cases[] = {{0, 0xFFFFFF00u},  {1, 0xFFFFFF00u},  {1 | 24, 0xFFFFFF00u}, {4, 0xFF7F7F7Fu},
               {8, 0xFF00FF00u},  {12, 0xFF7FBFFFu}, {16, 0xFFFFFF00u},     {20, 0xFFFF7F3Fu},
               {24, 0xFFFF0000u}, {28, 0xFF7F00FFu}, {32 + 24, 0xFFFF0000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(CHXO_Game::NameTagColour(c.flags), c.colour);
  }
}

TEST_F(GameOverlaysTagsTest, SecondLineIsTheTitleElseTheCachedGuildAndTheNameSitsBelowIt) {
  const char16_t guild[] = u"Iron";
  game->Data().AddName(77, 0, guild, 4);
  struct Case {
    const char* what;
    uint32_t title, guild;
    const char* second;  // null: no second line
  };
  const Case cases[] = {{"a title wins over the guild", 55003, 77, "\"T55003\""},
                        {"the cached guild name", 0, 77, "\"Iron\""},
                        {"neither: the name alone, 20 pixels up", 0, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterRecord* r = Character(kPc, 1, 100.0f, 24);
    r->clanStringId = c.title;
    r->guildId = c.guild;
    ScriptTagSlots({3, 4});
    game->UpdateWorldOverlays();
    std::vector<std::string> expected{"AllocNameTag", "SetNameTag 3 \"Aldric\" 0xffff0000"};
    if (c.second) {
      expected.insert(expected.end(), {"AllocNameTag", std::string("SetNameTag 4 ") + c.second + " 0xffff0000",
                                       "PlaceNameTag 3 1 0", "PlaceNameTag 4 1 20"});
    } else {
      expected.push_back("PlaceNameTag 3 1 20");
    }
    EXPECT_EQ(h.Ui().Calls(), expected);
    EXPECT_TRUE(requests.Calls().empty());
    game->Data().RemoveCharacter(r);
    h.Ui().ClearCalls();
  }
}

TEST_F(GameOverlaysTagsTest, UncachedGuildIsAskedForOnceWhileOutstandingAndShownWhenItArrives) {
  CharacterRecord* a = Character(kPc, 1, 100.0f);
  CharacterRecord* b = Character(kPc + 1, 1, 200.0f);
  a->guildId = b->guildId = 91;
  ScriptTagSlots({1, 2, 3});
  for (int frame = 0; frame < 3; ++frame) game->UpdateWorldOverlays();
  EXPECT_EQ(requests.Calls(), (std::vector<std::string>{"SendGuildNameRequest 91"}));
  EXPECT_LT(a->nameTag2, 0);
  EXPECT_EQ(Count(h.Ui().Calls(), "PlaceNameTag 1 1 20"), 3u);

  // Unanswered for a minute: asked again, once.
  h.Clock().Advance(CHXO_Game::kGuildRequestRetryMs);
  game->UpdateWorldOverlays();
  game->UpdateWorldOverlays();
  EXPECT_EQ(requests.Calls().size(), 2u);

  // The answer fills the cache: the next frame shows it, the name line drops to the point.
  const char16_t name[] = u"Oak";
  game->Data().AddName(91, 0, name, 3);
  h.Ui().ClearCalls();
  game->UpdateWorldOverlays();
  EXPECT_GE(a->nameTag2, 0);
  EXPECT_GE(b->nameTag2, 0);
  EXPECT_EQ(Count(h.Ui().Calls(), "PlaceNameTag 1 1 0"), 1u);
  EXPECT_EQ(Count(h.Ui().Calls(), "SetNameTag 3 \"Oak\" 0xffffff00"), 1u);
  EXPECT_EQ(requests.Calls().size(), 2u);
}

TEST_F(GameOverlaysTagsTest, RebuildFromTheServerRefreshesShownTagsOnlyAndOverlongNamesAreCut) {
  CharacterRecord* r = Character(kPc, 1, 100.0f);
  game->UpdateNameTag(static_cast<EntityRecord*>(r));  // not shown: nothing now
  EXPECT_TRUE(h.Ui().Calls().empty());
  r->nameLength = 1000;  // a corrupt length never reads past the 20 units
  ScriptTagSlots({5, 6});
  game->UpdateWorldOverlays();
  ASSERT_EQ(r->nameTag, 5);
  EXPECT_EQ(h.Ui().Calls()[1].substr(0, 12), "SetNameTag 5");
  h.Ui().ClearCalls();
  r->nameLength = 3;
  game->UpdateNameTag(static_cast<EntityRecord*>(r));
  EXPECT_EQ(h.Ui().Calls(), (std::vector<std::string>{"FreeNameTag 5", "AllocNameTag", "SetNameTag 6 \"Ald\" 0xffffff00",
                                                      "PlaceNameTag 6 1 20"}));
}

TEST_F(GameOverlaysTagsTest, ObjectTagsAreWhiteForTheTargetOrFilterValueFour) {
  EntityRecord* o = game->Data().AddObject(kObject);
  o->handle = models.NewHandle(kObject, 0);
  o->x = 300;
  const char16_t label[] = u"Well";
  std::copy(label, label + 4, o->name);
  o->nameLength = 4;
  struct Case {
    const char* what;
    uint32_t filter;
    bool target;
    float distance;
    bool tag;
  };
  const Case cases[] = {{"filter 4", 4, false, 300, true},
                        {"filter 3 without target", 3, false, 300, false},
                        {"the target with filter 0", 0, true, 300, true},
                        {"beyond 1500 units", 4, true, 1500.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameTagFilters(c.filter);
    TargetById(*game, c.target ? kObject : 0);
    o->x = c.distance;
    h.Ui().ClearCalls();
    ScriptTagSlots({9});
    game->UpdateWorldOverlays();
    EXPECT_EQ(o->nameTag >= 0, c.tag);
    if (c.tag && Count(h.Ui().Calls(), "AllocNameTag")) {
      EXPECT_EQ(Count(h.Ui().Calls(), "SetNameTag 9 \"Well\" 0xffffffff"), 1u);
    }
    game->UpdateObjectNameTag(o, 0);
  }
  TargetById(*game, 0);
}

// The scene entry's radar and map window over a map of 8192 units: the radar's window of an
// eighth around the entry, the map window's whole map; a map picture that does not load leaves
// both not loaded, and the map widget still holds its set.
TEST_F(GameOverlaysTagsTest, SceneMarkersLoadOverTheMapCentredOnTheEntryOrStayUnloaded) {
  RecordingPanelUI panel;
  panel.rects[35] = {10, 20, 74, 84};
  panel.rects[892] = {0, 0, 200, 100};
  game->SetPanelUI(&panel);
  game->MapMarkers().SetRenderer(&renderer);
  // The map data file names the markers' pictures, read as the program starts.
  h.Folder().Write("HXOMapData.dat", "[Main]\r\nAvatarNodeTexture=blip.tga\r\nNodeTexture=blip.tga\r\n");
  game->Data().LoadMapData();
  ASSERT_STREQ(game->Data().m_szNodeTexture, "blip.tga");
  ASSERT_STREQ(game->Data().m_szAvatarNodeTexture, "blip.tga");
  ASSERT_FLOAT_EQ(game->Data().m_Config.radarScale, 0.125f);  // the configured scale before any zoom
  struct Case {
    const char* picture;
    int loaded;
  };
  for (const Case c : {Case{"map.tga", 1}, Case{"missing.tga", 0}}) {
    SCOPED_TRACE(c.picture);
    MapRecord map{};
    map.present = 1;
    platform::StrCopy(map.mapName, sizeof map.mapName, c.picture);
    std::copy(std::begin(kMap), std::end(kMap), map.corners);
    const SceneEntry entry{1, kOwn, 0, 4096.0f, 0.0f, 2048.0f, 0.0f};
    game->SetupSceneMarkers(map, entry);
    EXPECT_EQ(game->Radar().IsLoaded(), c.loaded);
    EXPECT_EQ(game->MapMarkers().IsLoaded(), c.loaded);
    EXPECT_EQ(panel.widgetData[892], &game->MapMarkers());
    if (!c.loaded) continue;
    float radar[4], whole[4];
    game->Radar().Window(radar);
    game->MapMarkers().Window(whole);
    const float radarWanted[4] = {0.4375f, 0.5625f, 0.6875f, 0.8125f}, wholeWanted[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(radar[i], radarWanted[i], 1e-5f) << i;
      EXPECT_NEAR(whole[i], wholeWanted[i], 1e-5f) << i;
    }
    // The avatar stands in the middle of the radar widget.
    const RadarMarker& avatar = game->Radar().Avatar();
    EXPECT_NEAR((avatar.vertices[0].x + avatar.vertices[2].x) / 2.0f, 42.0f, 0.5f);
    EXPECT_NEAR((avatar.vertices[0].y + avatar.vertices[2].y) / 2.0f, 52.0f, 0.5f);
  }
  game->SetPanelUI(nullptr);
}

TEST_F(GameOverlaysTagsTest, ANameArrivingForTheTargetRefreshesAnOpenTargetPanelOnly) {
  RecordingPanelUI panel;
  game->SetPanelUI(&panel);
  CharacterRecord* r = Character(kPc, 1, 100.0f);
  struct Case {
    const char* what;
    uint32_t id;
    bool target, open, refreshed;
  };
  const Case cases[] = {{"the target, panel open", kPc, true, true, true},
                        {"the target, panel closed", kPc, true, false, false},
                        {"another character", kPc + 5, true, true, false},
                        {"no target", kPc, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetById(*game, c.target ? kPc : 0);
    ASSERT_EQ(game->Data().m_pTarget, c.target ? r : nullptr);
    panel.open[UIWIN_TARGET] = c.open ? 1 : 0;
    panel.ClearCalls();
    game->CharacterNameKnown(c.id, u"Aldric", 6);
    EXPECT_EQ(!panel.Calls().empty(), c.refreshed);
  }
  TargetById(*game, 0);
  game->SetPanelUI(nullptr);
}

// ---- Floating combat numbers ------------------------------------------------------------------

TEST_F(GameOverlaysTagsTest, NumbersFloatOnlyOverTheOwnOrALoadedStayingEntity) {
  CharacterRecord* loaded = Character(kNpc, 2, 100.0f);
  CharacterRecord* leaving = Character(kPc, 1, 100.0f);
  leaving->removalPending = 1;
  CharacterRecord* bare = game->Data().AddCharacter(kPc + 1);
  struct Case {
    const char* what;
    uint32_t target;
    bool own;
    EntityRecord* entity;  // null: nothing floats
  };
  const Case cases[] = {{"own character", kOwn, true, game->Data().FindCharacter(kOwn)},
                        {"loaded non-player character", kNpc, false, loaded},
                        {"removal pending", kPc, false, nullptr},
                        {"no model", kPc + 1, false, nullptr},
                        {"unknown id", 0x10000999, false, nullptr},
                        {"id 0", 0, false, nullptr}};
  (void)bare;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(game->FloatCombatNumber(c.target, c.own, "-12", 0), c.entity != nullptr);
    CHXO_PoolList<CombatText>& texts = game->Data().CombatTexts();
    ASSERT_EQ(texts.Count(), c.entity ? 1u : 0u);
    if (c.entity) {
      EXPECT_EQ(texts.Head()->entity, c.entity);
      EXPECT_EQ(texts.Head()->start, 100000u);
      EXPECT_EQ(texts.Head()->end, 102000u);
      EXPECT_EQ(texts.Head()->xOffset, -9);  // three glyphs of 6 pixels, halved
      game->Data().RemoveCombatText(texts.Head());
    }
  }
}

TEST_F(GameOverlaysTagsTest, AnOverlongNumberTextIsCutAndCentredByTheCutWidth) {
  Character(kNpc, 2, 100.0f);
  const std::string configured(255, 'M');  // the miss text comes from the configuration
  ASSERT_TRUE(game->FloatCombatNumber(kNpc, false, configured.c_str(), 0));
  const CombatText* t = game->Data().CombatTexts().Head();
  EXPECT_EQ(std::string(t->text), std::string(CombatText::kTextSize - 1, 'M'));
  EXPECT_EQ(t->xOffset, -static_cast<int32_t>((CombatText::kTextSize - 1) * 6 / 2));
}

TEST_F(GameOverlaysTagsTest, NumbersOfOneEntityAre500MsApartAndTheEleventhKeepsTheNewestTen) {
  Character(kNpc, 2, 100.0f);
  std::vector<uint32_t> starts;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(game->FloatCombatNumber(kNpc, false, "MISS", 0));
  for (CombatText* t = game->Data().CombatTexts().Head(); t; t = CHXO_PoolList<CombatText>::NextOf(t))
    starts.push_back(t->start);
  EXPECT_EQ(starts, (std::vector<uint32_t>{100000, 100500, 101000}));
  EXPECT_EQ(game->Data().CombatTexts().Head()->xOffset, -12);
  for (int i = 3; i < 11; ++i) ASSERT_TRUE(game->FloatCombatNumber(kNpc, false, "-1", 0));
  // The eleventh: the oldest goes, the newest ten restart 500 ms apart from now.
  EXPECT_EQ(game->Data().CountCombatTexts(kNpc), 10u);
  starts.clear();
  for (CombatText* t = game->Data().CombatTexts().Head(); t; t = CHXO_PoolList<CombatText>::NextOf(t))
    starts.push_back(t->start);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], 100000u + 500u * i) << i;
}

TEST_F(GameOverlaysTagsTest, TextPassRemovesEndedAndStrandedTextsAndKeepsPendingOnes) {
  CharacterRecord* npc = Character(kNpc, 2, 100.0f);
  CharacterRecord* dead = Character(kPc, 1, 100.0f);
  dead->pose = 1;
  CharacterRecord* unloaded = Character(kPc + 1, 1, 100.0f);
  auto text = [&](EntityRecord* e, uint32_t start) {
    CombatText* t = game->Data().NewCombatText();
    t->entity = e;
    t->start = start;
    t->end = start + 2000;
    t->SetText("-1");
  };
  text(npc, 97000);     // ended
  text(npc, 99000);     // shown
  text(npc, 100400);    // pending
  text(dead, 99500);    // its entity is dead
  text(unloaded, 99500);
  unloaded->handle = nullptr;  // lost its model
  w.entityPosition = CBRG_Vector3{0, 0, 0};
  renderer.BeginFrame(0, 0);
  game->RenderCombatTexts();
  renderer.EndFrame(0.0f);  // frees the frame's text items
  std::vector<uint32_t> left;
  for (CombatText* t = game->Data().CombatTexts().Head(); t; t = CHXO_PoolList<CombatText>::NextOf(t))
    left.push_back(t->start);
  EXPECT_EQ(left, (std::vector<uint32_t>{99000, 100400}));
}

TEST_F(GameOverlaysTagsTest, TargetHealthSetsTheBarAndPercentsOutOfRangeChangeNothing) {
  struct Case {
    uint32_t percent;
    float bottomV;  // the bar's lower texture row: 0.5 full, 0 empty
  };
  const Case cases[] = {{100, 0.5f}, {50, 0.25f}, {101, 0.25f}, {0xFFFFFFFFu, 0.25f}, {0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.percent);
    game->SetTargetHealth(c.percent);
    EXPECT_FLOAT_EQ(game->HealthIndicator().Bar().vertices[0].uv0[1], c.bottomV);
  }
}

}  // namespace
}  // namespace hx::test
