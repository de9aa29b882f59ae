// Models of the world messages on the model double: effects at a position or on a character,
// constant effects, appearance changes and the out-of-date mark, game objects made and moved,
// the entity table's values of the ability lists, the world upkeep's requests and the gold dialog
// on death.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/game/Game.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/ChatDoubles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ModelsDouble.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {
namespace {

// Drives the game against recording doubles and checks the exact calls it makes. The shared
// fixture wires a model double, a request recorder and a protocol recorder into the game; a test
// adds characters or objects to the game's data, calls one game method and compares the recorded
// call lines, in order, with the expected ones. Since these lists also hold calls made while a
// case is being prepared, some tests empty them just before the step they check. Time comes from
// the harness clock, so waiting is simulated by setting it.
constexpr uint32_t kOwn = 0x10000001;
constexpr uint32_t kPc = 0x40000002;
constexpr uint32_t kNpc = 0x10000003;
constexpr uint32_t kObject = 0x20000004;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
using Lines = std::vector<std::string>;

class GameModelsWorldTest : public GameSeamTest {
 protected:
  GameModelsWorldTest() {
    // The game takes ownership of the recorder, so the plain pointer is taken before the move. It
    // is for reading the recorded calls only and must not be deleted here.
    auto owned = std::make_unique<ChatRecordingProtocol>();
    protocol = owned.get();
    game.SetProtocol(std::move(owned));
    game.SetCharacterModels(&models);
    game.SetRequests(&requests);
    // nothing but the scene entry sets the own id; this game enters no scene
    game.Data().m_dwOwnCharId = kOwn;
    // A fixed start time. The upkeep tests reuse 50000 as the time a character was last heard and
    // as the start tick of the message of the day.
    h.Clock().Set(50000);
  }
  // The destructor body runs before the members are destroyed, so the records, which hold handles
  // obtained from models, are cleared while models still exists.
  ~GameModelsWorldTest() override { game.Data().ClearEntities(true); }
  // A player (loadState 1) or non-player (2) character, with a model unless told otherwise.
  CharacterRecord* Character(uint32_t id, uint8_t loadState, bool withModel = true) {
    // The record is registered with the game's data first and then filled in, so callers may go on
    // changing fields such as pose or removalPending through the returned pointer.
    CharacterRecord* r = game.Data().AddCharacter(id);
    r->loadState = loadState;
    // The second argument tells the kinds of handle apart: 2 for a player, 3 for a non-player, and
    // 0 in Object below. Making a handle adds no line to the model calls, so tests can compare the
    // whole list afterwards.
    if (withModel) r->handle = models.NewHandle(id, loadState == 1 ? 2 : 3);
    return r;
  }
  EntityRecord* Object(uint32_t id) {
    EntityRecord* r = game.Data().AddObject(id);
    r->loadState = 4;
    r->handle = models.NewHandle(id, 0);
    return r;
  }
  // The chat recorder inside the protocol keeps its own list and needs its own clearing. Call this
  // after the preparation and before the step under test, or calls made by the preparation end up
  // in the comparison.
  void ClearAll() {
    models.ClearCalls();
    requests.ClearCalls();
    protocol->ClearCalls();
    protocol->chat.ClearCalls();
    h.Perf().ClearCalls();
  }
  TestCharacterModels models;
  RecordingRequests requests;
  ChatRecordingProtocol* protocol = nullptr;
};

// ---- Effects ----------------------------------------------------------------------------------

enum class Setup { kNone, kOwnAlive, kOwnDead, kPc, kNpc, kPcDead, kPcLeaving, kPcWithoutModel, kObject };

struct EffectCase {
  const char* name;
  Setup setup;
  // Entity id the effect is meant for; 0 means the position is used instead.
  uint32_t target;
  // Only x varies, to bring in NaN and infinity. The test passes y as 2 and z as 3, which is why
  // the expected text reads (1, 2, 3).
  float x;
  Lines modelCalls;
  Lines requestCalls;
};

// WithParamInterface adds parameters to a fixture that is already a test class. TestWithParam
// would bring in a second testing::Test base.
class EffectTest : public ::testing::WithParamInterface<EffectCase>, public GameModelsWorldTest {};

TEST_P(EffectTest, EffectGoesToThePositionOrTheLivingModelOnly) {
  const EffectCase& c = GetParam();
  switch (c.setup) {
    case Setup::kOwnDead:
      // What the entity state message calls (this fixture's protocol records and dispatches nothing).
      game.SetEntityState(kOwn, 1, 0);
      // Whatever the death itself made the doubles record is dropped, leaving only what ShowEffect
      // does.
      ClearAll();
      break;
    case Setup::kPc: Character(kPc, 1); break;
    case Setup::kNpc: Character(kNpc, 2); break;
    // A pose of 1 marks the character as dead. The record and its model are still there, so the
    // missing effect is due to the pose alone.
    case Setup::kPcDead: Character(kPc, 1)->pose = 1; break;
    case Setup::kPcLeaving: Character(kPc, 1)->removalPending = 1; break;
    case Setup::kPcWithoutModel: Character(kPc, 1, false); break;
    case Setup::kObject: Object(kObject); break;
    // kNone and kOwnAlive need no preparation: the fixture has already set the own id, and the own
    // model belongs to the double.
    default: break;
  }
  game.ShowEffect(77, c.target, c.x, 2.0f, 3.0f);
  EXPECT_EQ(models.Calls(), c.modelCalls);
  EXPECT_EQ(requests.Calls(), c.requestCalls);
}

// Ids in the request lines are decimal: 1073741826 is 0x40000002, kPc. The character without a
// model leads to a request and no effect, while an id with no record leads to neither. The
// generated names must be unique and alphanumeric, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Targets, EffectTest,
    ::testing::Values(
        EffectCase{"AtThePosition", Setup::kNone, 0, 1.0f, {"CreateEffectAt 77 (1, 2, 3)"}, {}},
        EffectCase{"NaNPositionMakesNone", Setup::kNone, 0, kNaN, {}, {}},
        EffectCase{"InfinitePositionMakesNone", Setup::kNone, 0, kInf, {}, {}},
        EffectCase{"OnTheOwnModel", Setup::kOwnAlive, kOwn, 1.0f, {"PlayEffect 77 own"}, {}},
        EffectCase{"NotOnTheDeadOwnModel", Setup::kOwnDead, kOwn, 1.0f, {}, {}},
        EffectCase{"OnAPlayerCharacter", Setup::kPc, kPc, 1.0f, {"PlayEffect 77 0x40000002"}, {}},
        EffectCase{"OnANonPlayerCharacter", Setup::kNpc, kNpc, 1.0f, {"PlayEffect 77 0x10000003"}, {}},
        EffectCase{"NotOnTheDead", Setup::kPcDead, kPc, 1.0f, {}, {}},
        EffectCase{"NotOnOneBeingRemoved", Setup::kPcLeaving, kPc, 1.0f, {}, {}},
        EffectCase{"WithoutModelItsDataIsAskedFor", Setup::kPcWithoutModel, kPc, 1.0f, {},
                   {"SendUnknownEntityRequest 1073741826 0 1073741826"}},
        EffectCase{"UnknownCharacterNothing", Setup::kNone, kPc, 1.0f, {}, {}},
        EffectCase{"GameObjectIdNothing", Setup::kObject, kObject, 1.0f, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelsWorldTest, EffectCreationIsTimedAsALoadWhetherMadeOrNot) {
  Character(kPc, 1);
  game.ShowEffect(5, kPc, 0.0f, 0.0f, 0.0f);
  // The first effect goes on a character and succeeds, the second goes to a position and fails.
  // Both must leave the same start and stop pair, so a failed creation may not skip the stop.
  models.failEffects = true;
  game.ShowEffect(5, 0, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(h.Perf().Calls(), (Lines{"start 12", "stop 12 miss", "start 12", "stop 12 miss"}));
}

TEST_F(GameModelsWorldTest, ConstantEffectsGoOnLivingCharactersOnly) {
  Character(kPc, 1);
  Character(kNpc, 2)->pose = 1;
  game.ShowConstEffect(kPc, 340);
  game.ShowConstEffect(kPc, 345);
  game.ShowConstEffect(kNpc, 341);  // dead
  game.ShowConstEffect(kOwn, 342);
  EXPECT_EQ(models.Calls(), (Lines{"PlayEffect 340 0x40000002", "PlayEffect 345 0x40000002", "PlayEffect 342 own"}));
}

// ---- Appearance and the out-of-date mark -------------------------------------------------------

TEST_F(GameModelsWorldTest, OwnAppearanceKeepsTheModeAndPlaysIdleUnblended) {
  // A mode other than the default makes the restore visible: the expected SetMode 3 has to come
  // from the value held before the appearance changed.
  models.Of(models.Own()).mode = 3;
  // A null record stands for the own character.
  game.ChangeAppearance(nullptr, 4242);
  EXPECT_EQ(models.Calls(), (Lines{"ChangeAppearance 4242 own", "SetMode 3 -1 own", "PlayAction 0 100 own"}));
  EXPECT_EQ(models.Of(models.Own()).appearance, 4242u);
  ClearAll();
  // With the own model not loaded, the change is dropped without a single model call.
  models.ownLoaded = false;
  game.ChangeAppearance(nullptr, 7);
  EXPECT_TRUE(models.Calls().empty());
}

TEST_F(GameModelsWorldTest, AppearanceChangesOnlyPlayerCharacterModels) {
  CharacterRecord* pc = Character(kPc, 1);
  CharacterRecord* npc = Character(kNpc, 2);
  // The player's mode of 1 has to come back in the SetMode line. The same request for the
  // non-player adds no lines at all.
  models.Of(pc->handle).mode = 1;
  game.ChangeAppearance(pc, 9);
  game.ChangeAppearance(npc, 9);
  EXPECT_EQ(models.Calls(),
            (Lines{"ChangeAppearance 9 0x40000002", "SetMode 1 -1 0x40000002", "PlayAction 0 100 0x40000002"}));
}

TEST_F(GameModelsWorldTest, AFailedAppearanceMarksTheModelOutOfDateUntilCleared) {
  CharacterRecord* pc = Character(kPc, 1);
  EXPECT_FALSE(game.ModelOutOfDate(pc, false));
  // Makes the double refuse the next appearance, which is what sets the mark.
  models.failAppearance = true;
  game.ChangeAppearance(pc, 9);
  EXPECT_TRUE(game.ModelOutOfDate(pc, false));
  EXPECT_TRUE(game.ModelOutOfDate(pc, false));  // reading keeps it
  // Passing true clears the mark but still returns the value from before the clearing, so this
  // call yields true and the next one false.
  EXPECT_TRUE(game.ModelOutOfDate(pc, true));
  EXPECT_FALSE(game.ModelOutOfDate(pc, false));
  // A record without a model and a null record both read as not out of date, even when clearing is
  // asked for.
  CharacterRecord* bare = Character(kNpc, 2, false);
  EXPECT_FALSE(game.ModelOutOfDate(bare, true));
  EXPECT_FALSE(game.ModelOutOfDate(nullptr, true));
}

// ---- Game objects -----------------------------------------------------------------------------

TEST_F(GameModelsWorldTest, ObjectModelIsPlacedTurnedAtThePosition) {
  EntityRecord* object = Object(kObject);
  const float pos[3] = {10.0f, 20.0f, 30.0f};
  // A quarter turn in radians. It moves the x and z axes onto each other, so a missing or wrongly
  // directed turn shows up in the rows.
  const float facing = 1.5707964f;
  game.PlaceObjectModel(object, pos, facing);
  ASSERT_EQ(models.Calls(), (Lines{"PlaceObject 0x20000004"}));
  const CBRG_Matrix& m = models.Of(object->handle).transform;
  CBRG_Matrix expected;
  expected.SetRotationY(facing);
  // Rows 0 to 2 hold the rotation and are compared with a tolerance because they come from sine
  // and cosine. Row 3 holds the position, which must arrive unchanged and is compared exactly.
  for (int row = 0; row < 3; ++row) {
    const CBRG_Vector3 got = m.GetRow(row), want = expected.GetRow(row);
    EXPECT_NEAR(got.x, want.x, 1e-6f);
    EXPECT_NEAR(got.y, want.y, 1e-6f);
    EXPECT_NEAR(got.z, want.z, 1e-6f);
  }
  const CBRG_Vector3 at = m.GetRow(3);
  EXPECT_EQ(at.x, 10.0f);
  EXPECT_EQ(at.y, 20.0f);
  EXPECT_EQ(at.z, 30.0f);
}

struct PlaceCase {
  const char* name;
  float y;
  float facing;
  bool character;
};
// Each case spoils one thing only: the height, the facing, or the kind of entity. The character
// case has finite values throughout, so it is refused for being a character.
class BadPlaceTest : public ::testing::WithParamInterface<PlaceCase>, public GameModelsWorldTest {};

TEST_P(BadPlaceTest, NonFinitePlacementsAndCharacterModelsAreNotMoved) {
  const PlaceCase& c = GetParam();
  EntityRecord* r = c.character ? static_cast<EntityRecord*>(Character(kPc, 1)) : Object(kObject);
  const float pos[3] = {1.0f, c.y, 3.0f};
  game.PlaceObjectModel(r, pos, c.facing);
  EXPECT_TRUE(models.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadPlaceTest,
                         ::testing::Values(PlaceCase{"NaNHeight", kNaN, 0.0f, false},
                                           PlaceCase{"InfiniteHeight", -kInf, 0.0f, false},
                                           PlaceCase{"NaNFacing", 0.0f, kNaN, false},
                                           PlaceCase{"CharacterModel", 0.0f, 0.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelsWorldTest, GameObjectHandleCarriesTheEntityIdTypeAndLabelAndIsTimed) {
  // The recorded line shows the id in decimal, 536870916 for 0x20000004. The label does not appear
  // in that line and is read from the double's model state instead.
  ObjectHandle* handle = game.CreateGameObjectHandle(kObject, 12, 1.0f, 2.0f, 3.0f, 0.0f, 6001);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->m_Id, kObject);
  EXPECT_EQ(handle->m_Type, 0u);
  EXPECT_EQ(models.Calls(), (Lines{"CreateGameObjectHandle 536870916 12"}));
  EXPECT_EQ(models.Of(handle).label, 6001u);
  EXPECT_EQ(models.Of(handle).transform.GetRow(3).y, 2.0f);
  // A failed creation returns null but is still timed, so two identical pairs are expected.
  // Objects are timed under 11, effects under 12.
  models.failCreate = true;
  EXPECT_EQ(game.CreateGameObjectHandle(kObject, 999, 1.0f, 2.0f, 3.0f, 0.0f, 0), nullptr);
  EXPECT_EQ(h.Perf().Calls(), (Lines{"start 11", "stop 11 miss", "start 11", "stop 11 miss"}));
}

TEST_F(GameModelsWorldTest, NonFiniteObjectPositionLoadsNothing) {
  // The position is checked before the model double is reached: the result is null and no creation
  // call is recorded.
  EXPECT_EQ(game.CreateGameObjectHandle(kObject, 12, kNaN, 0.0f, 0.0f, 0.0f, 0), nullptr);
  EXPECT_EQ(game.CreateGameObjectHandle(kObject, 12, 0.0f, kInf, 0.0f, 0.0f, 0), nullptr);
  EXPECT_TRUE(models.Calls().empty());
}

// ---- Entity table values of the ability lists ---------------------------------------------------

TEST_F(GameModelsWorldTest, AbilityValuesComeFromTheTableByKeyAndAbsentOnesAreZero) {
  using hx::data::ItemTableBytes;
  // Both rows share the id 900 and differ in the second column, so a lookup must match both
  // numbers. Key 3 gives 41 and 42, key 2 gives 51 and 52; the fifth column is not returned.
  h.Folder().Write("map.bin", ItemTableBytes(1, {0},
                                             {{900, 3, 41, 42, 43, {{u"Skill", u"d"}}, ""},
                                              {900, 2, 51, 52, 0, {{u"Power", u"d"}}, ""}})
                                  .Str());
  CBRG_FileSystem files;
  game.EntityTables().SetFileSystem(&files);
  game.EntityTables().LoadMap("map.bin", 0);
  // Starting at 7 proves that the method writes its outputs. A lookup that finds nothing must
  // store 0 and not leave the old values.
  uint32_t a = 7, b = 7;
  game.EntityTableValues(3, 900, &a, &b);
  EXPECT_EQ(a, 41u);
  EXPECT_EQ(b, 42u);
  game.EntityTableValues(2, 900, &a, &b);
  EXPECT_EQ(a, 51u);
  EXPECT_EQ(b, 52u);
  game.EntityTableValues(1, 900, &a, &b);  // no stance of that id
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

TEST_F(GameModelsWorldTest, AbilityValuesWithoutATableAreZero) {
  uint32_t a = 7, b = 7;
  game.EntityTableValues(3, 900, &a, &b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
}

// ---- The world upkeep's requests --------------------------------------------------------------

struct UpkeepCase {
  const char* name;
  bool targetCharacter;
  bool targetObject;
  bool serverData;
  // Id of the guarded character; 0 means that no guard is set.
  uint32_t guarded;
  int32_t partyOpen;
  // Expected protocol calls in the order they are sent: target, then guard, then party.
  Lines sends;
};
class UpkeepTest : public ::testing::WithParamInterface<UpkeepCase>, public GameModelsWorldTest {};

TEST_P(UpkeepTest, UpkeepAsksForTargetGuardAndPartyData) {
  const UpkeepCase& c = GetParam();
  // The target chosen by the zone's targeting message or by the player here.
  const auto choose = [&](EntityRecord* target) {
    // Both ways select the same record, but only SelectServerTarget turns on m_bServerTargetData,
    // which the upkeep needs before it asks for target data.
    if (c.serverData)
      game.SelectServerTarget(target);
    else
      game.SelectTarget(target, 1);
  };
  if (c.targetCharacter) {
    CharacterRecord* heard = Character(kPc, 1);
    heard->lastUpdate = 50000;  // heard just now, beside the own character: kept by the upkeep
    choose(heard);
  }
  if (c.targetObject) choose(Object(kObject));
  // Checks the preparation before the upkeep runs. The flag is also set for an object chosen by
  // the server, yet the ObjectTarget case expects no request, so the flag alone is not enough.
  ASSERT_EQ(game.m_bServerTargetData, c.serverData && (c.targetCharacter || c.targetObject));
  // The guard the zone's guard message names (what its handler calls: this game's protocol
  // records).
  if (c.guarded) game.SetGuardState(c.guarded, 0.0f, false);
  // Selecting a target and setting a guard may record calls of their own; only those of the upkeep
  // are to be compared.
  ClearAll();
  h.Ui().SetWindowOpen(kUiPartyList, c.partyOpen);
  game.UpdateWorldNow();
  EXPECT_EQ(protocol->Calls(), c.sends);
  // Lets go of the target before the fixture's destructor clears the records.
  game.ClearTarget();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpkeepTest,
    ::testing::Values(
        UpkeepCase{"Nothing", false, false, false, 0, 0, {}},
        UpkeepCase{"ServerChosenCharacterTarget", true, false, true, 0, 0, {"SendTargetDataRequest 1073741826"}},
        UpkeepCase{"TargetChosenHere", true, false, false, 0, 0, {}},
        UpkeepCase{"ObjectTarget", false, true, true, 0, 0, {}},
        UpkeepCase{"GuardedCharacter", false, false, false, 0x10000009, 0, {"SendTargetDataRequest 268435465"}},
        UpkeepCase{"PartyWindowOpen", false, false, false, 0, 1, {"SendPartyMemberUpdateRequest"}},
        UpkeepCase{"All", true, false, true, 0x10000009, 1,
                   {"SendTargetDataRequest 1073741826", "SendTargetDataRequest 268435465",
                    "SendPartyMemberUpdateRequest"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelsWorldTest, ServerTargetingDecidesWhetherTheUpkeepAsksForTargetData) {
  CharacterRecord* pc = Character(kPc, 1);
  EXPECT_TRUE(game.SelectServerTarget(pc));
  EXPECT_TRUE(game.m_bServerTargetData);
  // Selecting null through the server path drops the flag again, so the upkeep stops asking.
  game.SelectServerTarget(nullptr);
  EXPECT_FALSE(game.m_bServerTargetData);
}

struct MotdCase {
  const char* name;
  uint8_t state;
  // Milliseconds between the start tick and the upkeep.
  uint32_t waited;
  uint8_t stateAfter;
  Lines chat;
};
class MotdUpkeepTest : public ::testing::WithParamInterface<MotdCase>, public GameModelsWorldTest {};

TEST_P(MotdUpkeepTest, AStalledMessageOfTheDayIsListedThenShownAfterTwoMinutes) {
  const MotdCase& c = GetParam();
  game.Motd().state = c.state;
  // The clock is set relative to this tick, so the elapsed time equals waited exactly and the
  // limit can be tested to the millisecond.
  game.Motd().startTick = 50000;
  h.Clock().Set(50000 + c.waited);
  game.UpdateWorldNow();
  EXPECT_EQ(game.Motd().state, c.stateAfter);
  EXPECT_EQ(protocol->chat.Calls(), c.chat);
}

// The limit is exclusive: at 120000 ms state 1 stays, at 120001 it becomes 2 and the list is
// requested. One upkeep advances one state only, since that case ends in 2 and not in 3. States 0
// and 3 do not change however long the wait.
INSTANTIATE_TEST_SUITE_P(States, MotdUpkeepTest,
                         ::testing::Values(MotdCase{"DownloadingAtTwoMinutesWaits", 1, 120000, 1, {}},
                                           MotdCase{"DownloadingLaterAsksForTheList", 1, 120001, 2,
                                                    {"SendMOTDListRequest"}},
                                           MotdCase{"CompleteLaterIsShown", 2, 120001, 3, {}},
                                           MotdCase{"CompleteEarlyWaits", 2, 1000, 2, {}},
                                           MotdCase{"ShownStaysShown", 3, 500000, 3, {}},
                                           MotdCase{"NoVersionYetNothing", 0, 500000, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelsWorldTest, MessageOfTheDayStartTickWrapsAroundTheClock) {
  game.Motd().state = 1;
  // The start lies 256 ms before the 32-bit tick counter wraps. Elapsed time has to be an unsigned
  // difference: 0x100 - 0xFFFFFF00 gives 0x200, which is 512 ms and far below the limit.
  game.Motd().startTick = 0xFFFFFF00u;
  h.Clock().Set(0x100);  // 512 ms later across the wrap
  game.UpdateWorldNow();
  EXPECT_EQ(game.Motd().state, 1);
  // This sum wraps to 119745, a value smaller than the start tick, yet the unsigned difference is
  // 120001, just past the limit, so the state advances.
  h.Clock().Set(0xFFFFFF00u + 120001u);
  game.UpdateWorldNow();
  EXPECT_EQ(game.Motd().state, 2);
}

// ---- The gold-amount dialog on death -----------------------------------------------------------

class GoldDialogDeathTest : public ::testing::WithParamInterface<int32_t>, public GameModelsWorldTest {};

TEST_P(GoldDialogDeathTest, DeathPostsTheThirdSlotOnlyWhileTheGoldDialogIsOpen) {
  const int32_t open = GetParam();
  uint8_t payload[4] = {1, 2, 3, 4};
  // The 7 given to Reset comes back as the event's param, and the slot number 3 as its value.
  game.GoldEntry().Reset(7);
  game.GoldEntry().SetSlot(3, 0x7006, 4, payload);
  h.Ui().SetWindowOpen(kUiAmount, open);
  game.SetEntityState(kOwn, 1, 1);
  // An assertion, because the Peek below makes sense only with exactly one event queued.
  ASSERT_EQ(game.EventQueue().Count(), open ? 1u : 0u);
  // With the dialog closed, the empty queue is the whole expectation.
  if (!open) return;
  uint32_t kind = 0, value = 0, param = 0;
  ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);  // 0: an event is waiting
  EXPECT_EQ(kind, static_cast<uint32_t>(GAME_EVENT_SEND_GOLD_ENTRY));
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(param, 7u);
}

INSTANTIATE_TEST_SUITE_P(Dialog, GoldDialogDeathTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(info.param ? "Open" : "Closed"); });

}  // namespace
}  // namespace hx::test
