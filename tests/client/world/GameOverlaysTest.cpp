// The game's side of other characters: movement operations filling the record's motion queue
// from the process's sample pools, and the radar zoom kept in the configuration.
#include <gtest/gtest.h>

#include "client/game/Game.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/harness/ModelsDouble.h"

namespace hx::test {
namespace {

// Drives the game object through radar zoom, motion queues, weather codes, entity removal,
// landmark checks and picking, then reads the outcome from its records and from the logged
// interface calls. The base fixture opens the process sample pools before a test adds records, and
// closes them only after clearing the entities and seeing no sample left in use. The removal and
// landmark fixtures derive from it, so their tests pass through the same leak check. The weather
// cases need no game at all: they feed a code and a default configuration to one decision
// function.
class GameOverlaysTest : public GameSeamTest {
 protected:
  void SetUp() override {
    CHXO_SamplePools::StartProcess();
    game.SetCharacterModels(&models);
  }
  TestCharacterModels models;
  void TearDown() override {
    // The order matters: clearing the entities hands their motion samples back, the count is read
    // while the pools still exist, and only then are the pools shut down.
    game.Data().ClearEntities(true);
    EXPECT_EQ(CHXO_SamplePools::Process()->UsedCount(), 0u);
    CHXO_SamplePools::ExitProcess();
  }
};

TEST_F(GameOverlaysTest, RadarZoomHalvesAndDoublesWithinItsClampAndIsKept) {
  struct Step { int32_t in; float scale; };
  // From 0.125 an input of 1 halves and an input of 0 doubles. The repeated 0.03125 and 0.25 are
  // the two ends of the clamp, where a further step changes nothing.
  const Step steps[] = {{1, 0.0625f}, {1, 0.03125f}, {1, 0.03125f}, {0, 0.0625f}, {0, 0.125f}, {0, 0.25f}, {0, 0.25f}};
  game.Radar().SetScale(0.125f, 1);
  for (const Step& s : steps) {
    game.ZoomRadar(s.in);
    EXPECT_FLOAT_EQ(game.Radar().Scale(), s.scale);
    // The configuration must follow each step, the clamped ones included, or the kept zoom would
    // drift from the one on screen.
    EXPECT_FLOAT_EQ(game.Data().m_Config.radarScale, s.scale);
  }
}

TEST_F(GameOverlaysTest, MovementOperationsFillTheRecordsQueue) {
  CharacterRecord* r = game.Data().AddCharacter(0x10000005);
  ASSERT_NE(r, nullptr);
  r->x = 10;
  r->facing = 1.0f;
  const float speeds[4] = {230, 160, 80, 60};
  // Starting the queue leaves one sample in it and copies the record's facing; the run speed is
  // the first of the four speeds.
  game.StartMotionQueue(r, speeds);
  CHXO_MotionQueue* q = r->motionQueue;
  ASSERT_EQ(q->SampleCount(), 1u);
  EXPECT_FLOAT_EQ(q->RunSpeed(), 230.0f);
  EXPECT_FLOAT_EQ(q->Facing(), 1.0f);
  const float pos[3] = {20, 0, 0};
  game.AddPositionSample(r, game.Data().GetServerTime() + 100, pos, 0.5f, 2);
  // The two additions together bring the count from 1 to 4, so they add three samples, not one
  // each.
  game.AddStopSample(r, game.Data().GetServerTime() + 200, pos, 0.5f, 2, 64);
  EXPECT_EQ(q->SampleCount(), 4u);
  // Facing is kept within one turn: 7.0 less a full circle of 6.2831853 leaves about 0.7168.
  game.SetMotionFacing(r, 7.0f);
  EXPECT_NEAR(q->Facing(), 7.0f - 6.2831853f, 1e-5f);
  game.ClearMotion(r);
  EXPECT_EQ(q->SampleCount(), 0u);
  // Puts a sample back into the emptied queue, so that removing the record has something to return
  // to the pools.
  game.AddPositionSample(r, 0, pos, 0, 1);
  game.Data().RemoveCharacter(r);  // the queue's samples go back with the record
  EXPECT_EQ(CHXO_SamplePools::Process()->UsedCount(), 0u);
}

TEST_F(GameOverlaysTest, MarkersNeedALoadedMapAndNoRecordNoQueue) {
  const float pos[3] = {1, 2, 3};
  game.SetRadarMarker(7, pos, 16);
  game.SetRelicMarker(8, pos);
  // No map is loaded in this test, so both marker calls must leave their lists empty.
  EXPECT_EQ(game.Radar().MarkerCount(), 0u);
  EXPECT_EQ(game.MapMarkers().MarkerCount(), 0u);
  EXPECT_EQ(game.MotionQueueOf(nullptr), nullptr);
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

struct WeatherCase { uint8_t code; WeatherAction::Kind kind; int32_t intensity; };
class WeatherCodeTest : public ::testing::TestWithParam<WeatherCase> {};

TEST_P(WeatherCodeTest, CodeStartsRainOrSnowAtTheConfiguredCountOrStops) {
  GameConfig config;
  const WeatherAction a = DecideWeather(GetParam().code, config);
  EXPECT_EQ(a.kind, GetParam().kind);
  EXPECT_EQ(a.intensity, GetParam().intensity);
}

// Codes 0x11 to 0x13 give rain and 0x21 to 0x23 snow, with counts 250, 500 and 700 in the default
// configuration. The neighbours on both sides, such as 0x10 and 0x14, and the far value 0xFF stop
// the weather with count 0.
INSTANTIATE_TEST_SUITE_P(
    Codes, WeatherCodeTest,
    ::testing::Values(WeatherCase{0x10, WeatherAction::kStop, 0}, WeatherCase{0x11, WeatherAction::kRain, 250},
                      WeatherCase{0x12, WeatherAction::kRain, 500}, WeatherCase{0x13, WeatherAction::kRain, 700},
                      WeatherCase{0x14, WeatherAction::kStop, 0}, WeatherCase{0x20, WeatherAction::kStop, 0},
                      WeatherCase{0x21, WeatherAction::kSnow, 250}, WeatherCase{0x22, WeatherAction::kSnow, 500},
                      WeatherCase{0x23, WeatherAction::kSnow, 700}, WeatherCase{0x24, WeatherAction::kStop, 0},
                      WeatherCase{0xFF, WeatherAction::kStop, 0}));

class GameEntityRemovalTest : public GameOverlaysTest {
 protected:
  // Finds the record or adds it, then overwrites its position, time and model. Passing false for
  // the model clears a handle that the record already had.
  CharacterRecord* Character(uint32_t id, float x, uint32_t lastUpdate, bool withModel) {
    CharacterRecord* r = game.Data().FindCharacter(id);
    if (!r) r = game.Data().AddCharacter(id);
    r->x = x;
    r->lastUpdate = lastUpdate;
    r->handle = withModel ? models.NewHandle(id, 2) : nullptr;
    return r;
  }
};

TEST_F(GameEntityRemovalTest, RemovingTheTargetClearsItBeforeTheCharacterFades) {
  CharacterRecord* r = Character(0x10000009, 10, 0, false);
  TargetById(game, 0x10000009);
  ASSERT_EQ(game.Data().m_pTarget, r);
  game.SetAttackMode(2);
  CombatText* text = game.Data().NewCombatText();
  text->entity = r;
  // Read before the removal, because the fade's start is checked as this time plus 5.
  const uint32_t now = h.Clock().Now();
  EXPECT_EQ(game.RemoveEntityRecord(0x10000009), 1);
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
  EXPECT_EQ(r->removalPending, 1u);
  EXPECT_EQ(r->removalStart, now + 5);
  // The text attached to the character goes at once, although the record itself stays for the
  // fade.
  EXPECT_EQ(game.Data().CountCombatTexts(0x10000009), 0u);
  EXPECT_NE(game.Data().FindCharacter(0x10000009), nullptr);  // still there while it fades
}

TEST_F(GameEntityRemovalTest, ObjectsGoAtOnceAndUnknownIdsAreReportedAsNothing) {
  ASSERT_NE(game.Data().AddObject(0x20000001), nullptr);
  EXPECT_EQ(game.RemoveEntityRecord(0x20000001), 1);
  EXPECT_EQ(game.Data().FindObject(0x20000001), nullptr);
  // The first removal erased the object, so the same id now counts as unknown and gives 0.
  EXPECT_EQ(game.RemoveEntityRecord(0x20000001), 0);
  EXPECT_EQ(game.RemoveEntityRecord(0x10000077), 0);
  EXPECT_EQ(game.RemoveEntityRecord(0x50000001), 0);
  game.Data().AddObject(0x30000002);
  game.Data().AddObject(0x30000003);
  Character(0x40000004, 0, 0, false);
  // Clearing everything keeps the same split: objects are erased at once, characters are only
  // marked for removal.
  game.RemoveAllEntities();
  EXPECT_EQ(game.Data().ObjectCount(), 0u);
  EXPECT_EQ(game.Data().FindCharacter(0x40000004)->removalPending, 1u);
}

TEST_F(GameEntityRemovalTest, UpkeepForgetsFarAndSilentCharactersOnly) {
  // The fixed time gives the cases their ages: heard at 99000 is 1 second ago, heard at 79000 is
  // 21 seconds ago.
  h.Clock().Set(100000);
  EnterWorld(game, 0x10000001);
  // Standing at 0, it makes each case's x its distance. Its own last update of 0 is 100 seconds
  // old, which would drop another character with a model.
  Character(0x10000001, 0, 0, true);  // the own record is never forgotten
  struct Case { uint32_t id; float x; uint32_t heard; bool model; bool kept; };
  const Case cases[] = {
      {0x10000002, 3001, 99000, true, false},  // still talking, too far
      {0x10000003, 2999, 79000, true, false},  // near, silent for 21 s
      {0x10000004, 2999, 99000, true, true},
      {0x40000005, 5000, 0, false, true},  // no model yet
  };
  for (const Case& c : cases) Character(c.id, c.x, c.heard, c.model);
  // Targets a record that the upkeep will drop; the target pointer must be cleared with it, or it
  // would point at a removed record.
  TargetById(game, 0x10000003);
  ASSERT_EQ(game.Data().m_pTarget, game.Data().FindCharacter(0x10000003));
  game.UpdateWorldNow();
  for (const Case& c : cases) EXPECT_EQ(game.Data().FindCharacter(c.id) != nullptr, c.kept) << std::hex << c.id;
  EXPECT_NE(game.Data().FindCharacter(0x10000001), nullptr);
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

class GameLandmarkTest : public GameOverlaysTest {
 protected:
  void SetUp() override {
    // The base part comes first, since the pools and models must be in place before the entry
    // creates records.
    GameOverlaysTest::SetUp();
    // Scene 1's landmarks in the map data file: the second touches the first at x 100, the
    // third's text 0 ends the list before the fourth.
    h.Folder().Write("HXOMapData.dat",
                     "[Scene1]\r\n"
                     "LandMarkStringID1=501\r\nLandMarkX1=0\r\nLandMarkZ1=0\r\nLandMarkRadius1=100\r\n"
                     "LandMarkStringID2=502\r\nLandMarkX2=200\r\nLandMarkZ2=0\r\nLandMarkRadius2=100\r\n"
                     "LandMarkStringID3=0\r\nLandMarkX3=900\r\nLandMarkZ3=0\r\nLandMarkRadius3=50\r\n"
                     "LandMarkStringID4=504\r\nLandMarkX4=900\r\nLandMarkZ4=0\r\nLandMarkRadius4=50\r\n");
    // The entry at -500 lies outside both landmarks, which cover -100 to 100 and 100 to 300 along
    // x, so a test starts with none entered.
    EnterWorld(game, 0x10000001, {.sceneId = 1, .x = -500.0f});
    ASSERT_EQ(game.Data().LoadLandmarks(1), 1);  // as the scene load does after the entry
    own = game.Data().FindCharacter(0x10000001);
    ASSERT_NE(own, nullptr);
  }
  // Moves the own record, runs one landmark check and returns only the system messages of that
  // check; the log is cleared first so that earlier steps do not show.
  std::vector<std::string> WalkTo(float x) {
    own->x = x;
    h.Ui().ClearCalls();
    game.CheckLandmarkEntry();
    std::vector<std::string> texts;
    for (const std::string& c : h.Ui().Calls())
      if (c.rfind("AddSystemMsg", 0) == 0) texts.push_back(c);
    return texts;
  }
  CharacterRecord* own = nullptr;
};

TEST_F(GameLandmarkTest, EnteringLeavingAndWalkingIntoAnAdjacentLandmark) {
  EXPECT_TRUE(WalkTo(-500).empty());
  EXPECT_EQ(WalkTo(-50), (std::vector<std::string>{"AddSystemMsg \"T786:501\" 0xffff00ff 1"}));
  EXPECT_TRUE(WalkTo(50).empty());  // still inside
  // 150 is outside the first circle and inside the second. Crossing straight over gives the entry
  // text 786 for the new landmark and no leaving text 787 for the old one.
  EXPECT_EQ(WalkTo(150), (std::vector<std::string>{"AddSystemMsg \"T786:502\" 0xffff00ff 1"}));
  EXPECT_EQ(game.LandmarkIndex(), 1);
  EXPECT_EQ(WalkTo(400), (std::vector<std::string>{"AddSystemMsg \"T787:502\" 0xffff00ff 1"}));
  EXPECT_TRUE(WalkTo(900).empty());  // behind the list's end
  EXPECT_EQ(game.LandmarkIndex(), -1);
  // The end of the zone naming one location holds the landmark check until the next scene.
  std::vector<uint8_t> endOfZone(264, 0);
  endOfZone[260] = 1;
  ReceiveMessage(0xA007, endOfZone);
  EXPECT_TRUE(WalkTo(0).empty());
  // An end naming two locations brings no transfer: the hold ends.
  endOfZone[260] = 2;
  // The same position 0 that was silent during the hold now reports an entry, so the held check
  // had not marked the landmark as entered.
  ReceiveMessage(0xA007, endOfZone);
  EXPECT_EQ(WalkTo(0), (std::vector<std::string>{"AddSystemMsg \"T786:501\" 0xffff00ff 1"}));
}

TEST_F(GameLandmarkTest, PickingTakesTheFirstLivingEntityWithAModelWithin200Units) {
  ObjectHandle* handle = models.NewHandle(0x10000004, 2);
  // Moves the own record far off, so that it cannot be the one picked around the origin.
  own->x = 5000;
  CharacterRecord* dead = game.Data().AddCharacter(0x10000002);
  dead->handle = handle;
  // This record lies exactly on the picked point and has a model, so only its pose rules it out.
  dead->pose = 1;
  CharacterRecord* bare = game.Data().AddCharacter(0x10000003);
  bare->x = 10;
  CharacterRecord* alive = game.Data().AddCharacter(0x10000004);
  alive->handle = handle;
  alive->x = 199;
  alive->y = 900;  // height does not count
  EXPECT_EQ(game.FindCharacterAt(0, 0, 0), alive);
  // From z 201 the living character is about 283 units away and the one at the origin 201, so both
  // are out of reach.
  EXPECT_EQ(game.FindCharacterAt(0, 0, 201), nullptr);
  EntityRecord* object = game.Data().AddObject(0x20000001);
  EXPECT_EQ(game.FindObjectAt(0, 0, 0), nullptr);
  object->handle = handle;
  // Exactly 200 units away still counts: the limit is inclusive.
  object->z = -200;
  EXPECT_EQ(game.FindObjectAt(0, 0, 0), object);
}

}  // namespace
}  // namespace hx::test
