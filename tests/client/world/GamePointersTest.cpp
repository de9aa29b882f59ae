// The radar and map pointers on the harness: tool tips over characters, objects and landmarks,
// click to target, the game master's teleport onto an entity or the ground under the point
// (a scripted ray), and the map's position and name texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "client/game/Game.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

namespace {

using namespace hx::test;

// Both marker sets span one world unit (no map loaded); widgets 35 and 892 lie at 100-200
// pixels, so pixel (150, 150) is the world point (0.5, 0, 0.5).
class GamePointersTest : public PanelGameTest {
 protected:
  // Gives both widgets a 100 by 100 pixel rectangle and lays each marker set over the same square,
  // so pointer pixels and world points agree. The recorded calls are cleared last, because tests
  // compare the whole list and setup writes must not appear in it.
  GamePointersTest() {
    ui.rects[35] = {100, 100, 200, 200};
    ui.rects[892] = {100, 100, 200, 200};
    game.Radar().GetQuadCorners(100, 100, 100, 100);
    game.MapMarkers().GetQuadCorners(100, 100, 100, 100);
    DeliverZoneOk(game, SceneEntry{7, 1, 0, 0.0f, 0.0f, 0.0f, 0.0f});
    ui.ClearCalls();
  }
  // The height of 40 matters only to the teleport, whose expected text "150 40 0" shows that a
  // jump onto a character takes its height.
  CharacterRecord* Character(uint32_t id, float x, float z) {
    CharacterRecord* r = game.Data().AddCharacter(id);
    r->x = x;
    r->z = z;
    r->y = 40.0f;
    r->handle = &handle;
    r->loadState = 1;
    r->nameLength = 3;
    // copy_n writes no terminator, so nameLength has to match the number of units copied.
    std::copy_n(u"Bob", 3, r->name);
    return r;
  }
  EntityRecord* Object(uint32_t id, float x, float z) {
    EntityRecord* r = game.Data().AddObject(id);
    r->x = x;
    r->z = z;
    r->handle = &handle;
    r->nameLength = 4;
    std::copy_n(u"Gate", 4, r->name);
    return r;
  }
  // The scene's one landmark in the map data file, loaded as the scene load does.
  void Landmark(float x, float z, float radius, uint32_t text) {
    // The section name has to carry the same scene number as the constructor's zone entry and the
    // LoadLandmarks call below. The text id comes back in the expected writes, so 4321 reads as
    // "T4321".
    h.Folder().Write("HXOMapData.dat", "[Scene7]\r\nLandMarkStringID1=" + std::to_string(text) +
                                           "\r\nLandMarkX1=" + std::to_string(x) + "\r\nLandMarkZ1=" +
                                           std::to_string(z) + "\r\nLandMarkRadius1=" + std::to_string(radius) +
                                           "\r\n");
    // A failed ASSERT returns from this helper only; the calling test still runs on without its
    // landmark.
    ASSERT_EQ(game.Data().LoadLandmarks(7), 1);
  }
  // Matches a whole recorded line at any position, so it proves neither order nor that nothing
  // else was sent; tests that need this compare Sends() itself.
  bool Sent(const std::string& line) {
    const std::vector<std::string> c = Sends();
    return std::find(c.begin(), c.end(), line) != c.end();
  }
  bool Said(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  // Gives 0 when there is no target, so ids used in tests must not be 0.
  uint32_t TargetId() { return game.Data().m_pTarget ? game.Data().m_pTarget->id : 0; }

  // Records from both helpers point at this one handle, so they are told apart by id and not by
  // handle.
  ObjectHandle handle;
};

// Each test places its own entities with one branch per kind. The teleport test has branches for
// kCharacter and kObject only, so a row there with another kind would run over empty ground.
enum class Under { kNothing, kCharacter, kObject, kLandmark, kCharacterFar };

struct TipCase {
  const char* name;
  Under under;
  int32_t x, y;
  const char* tip;  // the one tool-tip write of widget 36
};

// The characters stand 150 units from the world point and are named; the far one at 201 is not, so
// the two rows bracket the pick range. The landmark's centre is about 13.4 units away, inside its
// radius of 20. Pixels 99 and 201 are one step outside the widget, while 200 is still inside.
const TipCase kTipCases[] = {
    {"CharacterNameOverCharacter", Under::kCharacter, 150, 150, "ToolTip 36 \"Bob\""},
    {"ObjectNameOverObject", Under::kObject, 150, 150, "ToolTip 36 \"Gate\""},
    {"LandmarkTextOverLandmark", Under::kLandmark, 150, 150, "ToolTip 36 \"T4321\""},
    {"EmptiedOverNothing", Under::kNothing, 150, 150, "ToolTip 36 \"\""},
    {"CharacterPastPickRangeNotNamed", Under::kCharacterFar, 150, 150, "ToolTip 36 \"\""},
    {"EmptiedLeftOfRadar", Under::kCharacter, 99, 150, "ToolTip 36 \"\""},
    {"EmptiedBelowRadar", Under::kCharacter, 150, 201, "ToolTip 36 \"\""},
    {"EdgeCountsAsInside", Under::kCharacter, 200, 200, "ToolTip 36 \"Bob\""},
};

// WithParamInterface adds only the parameter, since the fixture already brings the test base
// class; TestWithParam would bring in a second one.
class RadarTipTest : public ::testing::WithParamInterface<TipCase>, public GamePointersTest {};

TEST_P(RadarTipTest, MoveShowsTheNameUnderThePointer) {
  const TipCase& c = GetParam();
  if (c.under == Under::kCharacter) Character(0x10000005, 0.5f + 150.0f, 0.5f);
  if (c.under == Under::kCharacterFar) Character(0x10000005, 0.5f + 201.0f, 0.5f);
  if (c.under == Under::kObject) Object(0x20000006, 0.5f, 0.5f - 150.0f);
  if (c.under == Under::kLandmark) Landmark(10.0f, 10.0f, 20.0f, 4321);
  game.PickEntityAtCursor(0, c.x, c.y);
  // Compares the full list, so a move has to write exactly one tool tip, even when it only empties
  // it.
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{c.tip}));
  EXPECT_EQ(TargetId(), 0u);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Radar, RadarTipTest, ::testing::ValuesIn(kTipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePointersTest, UnmovedPointerKeepsItsToolTipAndLeavingClearsIt) {
  Character(0x10000005, 0.5f, 0.5f);
  game.PickEntityAtCursor(0, 150, 150);
  game.PickEntityAtCursor(0, 150, 150);
  EXPECT_EQ(ui.Calls().size(), 1u);
  // One pixel of movement is enough for a new write, although the same character is still under
  // the pointer.
  game.PickEntityAtCursor(0, 151, 150);
  EXPECT_EQ(ui.Calls().size(), 2u);
  game.PickEntityAtCursor(3, 0, 0);
  EXPECT_EQ(ui.Calls().back(), "ToolTip 36 \"\"");
}

TEST_F(GamePointersTest, ClickTargetsTheCharacterAtTheLastPointerPosition) {
  Character(0x10000005, 0.5f, 100.0f);
  game.PickEntityAtCursor(0, 150, 150);
  game.PickEntityAtCursor(1, 0, 0);  // the click's own coordinates are not used
  EXPECT_EQ(TargetId(), 0x10000005u);
  EXPECT_TRUE(Sent("SendTargetRequest " + Num(0x10000005)));
  // The own character at the origin turns to face it.
  EXPECT_NEAR(game.m_World.facing, 6.2831853f + std::atan2(-0.5f, 100.0f), 1e-4f);
}

TEST_F(GamePointersTest, ClickOverNothingOrOutsideTargetsNothing) {
  Character(0x10000005, 0.5f, 0.5f);
  game.PickEntityAtCursor(0, 250, 150);
  game.PickEntityAtCursor(1, 0, 0);
  EXPECT_EQ(TargetId(), 0u);
  // Moves the character 899.5 units from the point, so this time the pointer is inside the radar
  // but nothing is in range.
  game.Data().FindCharacter(0x10000005)->x = 900.0f;
  game.PickEntityAtCursor(0, 150, 150);
  game.PickEntityAtCursor(1, 0, 0);
  EXPECT_EQ(TargetId(), 0u);
  EXPECT_TRUE(Sends().empty());
}

struct TeleportCase {
  const char* name;
  bool gameMaster;
  Under under;
  float ray;  // the scripted collision's answer
  const char* sent;  // nullptr: nothing sent
  bool cast;
  bool noGround;
};

// Coordinates lose their fraction toward zero: 150.5 is sent as 150 and -149.5 as -149. A ground
// height is the ray's start less the distance, so 250000 - 1000 gives 249000. A hit at the full
// length of 1000000 still counts and gives -750000; -1 stands for no hit.
const TeleportCase kRadarTeleports[] = {
    {"NotGameMasterDoesNothing", false, Under::kCharacter, 1000.0f, nullptr, false, false},
    {"NotGameMasterOverGroundDoesNothing", false, Under::kNothing, 1000.0f, nullptr, false, false},
    {"OntoTheCharacter", true, Under::kCharacter, 1000.0f, "SendAdminTeleport 150 40 0", false, false},
    {"OntoTheObject", true, Under::kObject, 1000.0f, "SendAdminTeleport 0 0 -149", false, false},
    {"OntoTheGroundHit", true, Under::kNothing, 1000.0f, "SendAdminTeleport 0 249000 0", true, false},
    {"GroundAtTheRayEnd", true, Under::kNothing, 1000000.0f, "SendAdminTeleport 0 -750000 0", true, false},
    {"NoGroundSaysSo", true, Under::kNothing, -1.0f, nullptr, true, true},
};

class RadarTeleportTest : public ::testing::WithParamInterface<TeleportCase>, public GamePointersTest {};

TEST_P(RadarTeleportTest, RightButtonTeleportsOnlyTheGameMaster) {
  const TeleportCase& c = GetParam();
  if (c.gameMaster) DeliverAddFlag(game, 1, 0x8000u);
  if (c.under == Under::kCharacter) Character(0x10000005, 0.5f + 150.0f, 0.5f);
  if (c.under == Under::kObject) Object(0x20000006, 0.5f, 0.5f - 150.0f);
  w.rayDistance = c.ray;
  // The move has to come first: the right button acts on the last pointer position, and its own 0,
  // 0 is not used.
  game.PickEntityAtCursor(0, 150, 150);
  game.PickEntityAtCursor(2, 0, 0);
  const std::vector<std::string> sends = Sends();
  EXPECT_EQ(sends, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
  // Checked in every row, so it also proves that no ray is cast when an entity is under the
  // pointer or the flag is missing.
  EXPECT_EQ(w.Has("CastRay 1000000"), c.cast);
  if (c.cast) {
    EXPECT_FLOAT_EQ(w.rayOrigin.x, 0.5f);
    EXPECT_FLOAT_EQ(w.rayOrigin.y, 250000.0f);
    EXPECT_FLOAT_EQ(w.rayOrigin.z, 0.5f);
    EXPECT_FLOAT_EQ(w.rayDirection.y, -1.0f);
  }
  EXPECT_EQ(Said("AddSystemMsg \"T1039\" 0xffffff00 1"), c.noGround);
  EXPECT_EQ(TargetId(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Radar, RadarTeleportTest, ::testing::ValuesIn(kRadarTeleports),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamePointersTest, MapMoveShowsThePositionAndTheLandmarkOrSceneName) {
  game.PickMapMarker(0, 150, 150);
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Text 895 \"T798:0:0\" 0xFFFFFFFF", "Text 900 \"T4707\" 0xFFFFFFFF"}));
  ui.ClearCalls();
  // The point under pixel (151, 150) is about 0.7 units from this centre, inside the radius of 5,
  // so the landmark's text replaces the scene's name and turns green.
  Landmark(0.0f, 0.0f, 5.0f, 4321);
  game.PickMapMarker(0, 151, 150);
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Text 895 \"T798:0:0\" 0xFFFFFFFF", "Text 900 \"T4321\" 0xFF00FF00"}));
  ui.ClearCalls();
  // Outside the map a move writes nothing, whereas the radar empties its tool tip there.
  game.PickMapMarker(0, 99, 150);
  EXPECT_TRUE(ui.Calls().empty());
  // Leaving puts the scene's name back but does not rewrite the position text.
  game.PickMapMarker(3, 0, 0);
  EXPECT_EQ(ui.Calls(), (std::vector<std::string>{"Text 900 \"T4707\" 0xFFFFFFFF"}));
}

TEST_F(GamePointersTest, MapRightButtonCastsTheRayEvenOverACharacter) {
  Character(0x10000005, 0.5f, 0.5f);
  w.rayDistance = 2500.0f;
  game.PickMapMarker(0, 150, 150);
  game.PickMapMarker(2, 0, 0);
  EXPECT_TRUE(Sends().empty());  // without the flag
  DeliverAddFlag(game, 1, 0x8000u);
  game.PickMapMarker(2, 0, 0);
  // The height is 250000 - 2500, not the character's 40, which shows that the map ignores the
  // character the radar would have jumped onto.
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendAdminTeleport 0 247500 0"}));
  w.rayDistance = -1.0f;
  game.PickMapMarker(2, 0, 0);
  EXPECT_TRUE(Said("AddSystemMsg \"T1039\" 0xffffff00 1"));
}

TEST_F(GamePointersTest, MapMovedPlacesItsMarkersOverTheViewAgain) {
  // Differs from the rectangle the constructor used, so the corners below can match only if the
  // markers were laid out again.
  ui.rects[892] = {300, 40, 500, 240};
  game.PickMapMarker(4, 0, 0);
  const RadarMarker& background = game.MapMarkers().Background();
  EXPECT_FLOAT_EQ(background.vertices[3].x, 300.0f);
  EXPECT_FLOAT_EQ(background.vertices[3].y, 40.0f);
  EXPECT_FLOAT_EQ(background.vertices[1].x, 500.0f);
  EXPECT_FLOAT_EQ(background.vertices[1].y, 240.0f);
  // The top right pixel gives x 1 and z 0: x grows to the right, z grows downward, and the map
  // still spans one world unit after the move.
  const CBRG_Vector3 corner = game.MapMarkers().ScreenToMap(500.0f, 40.0f);
  EXPECT_FLOAT_EQ(corner.x, 1.0f);
  EXPECT_FLOAT_EQ(corner.z, 0.0f);
}

}  // namespace
