// Character state applied to models: entity states with the log-out countdown, stances, weapons,
// attachments, hit reactions, actions, effect slots and the status-effect table, on the model
// double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ModelsDouble.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/SceneWorldDouble.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {
namespace {

// Feeds states, stances, weapons, flags, hits and frames to the game and reads back the character
// records, the model double and the recorded requests and UI calls. Tests make a record with
// Character(), act through a game method or a zone message, and then look at the same record and
// its model. Time stands still until a test moves the harness clock, which is how the countdown,
// request limit, fade and attack repeat are checked to the millisecond. The attack tests at the
// end switch from recorded requests to the game's own protocol and read the messages sent on the
// wire.
constexpr uint32_t kOwn = 0x10000001;
constexpr uint32_t kPc = 0x10000002;
constexpr uint32_t kNpc = 0x40000003;
constexpr uint32_t kMerchant = 0x40000004;

// Tables put the parameter base first: the game fixture is over a megabyte, and the sanitizer's
// type check refuses a base that far from the start of the object.
class GameModelsTest : public GameSeamTest {
 protected:
  void SetUp() override {
    CHXO_SamplePools::StartProcess();
    game.SetCharacterModels(&models);
    game.SetRequests(&requests);
    // nothing but the scene entry sets the own id; this game enters no scene
    game.Data().m_dwOwnCharId = kOwn;
    // A fixed start other than 0, so that stored times such as the countdown start can be compared
    // with 50000.
    h.Clock().Set(50000);
  }
  // The records go before the sample pools are shut down, the reverse of the order in which they
  // were set up. The model double is still alive here, since fixture members die after TearDown.
  void TearDown() override {
    game.Data().ClearEntities(true);
    CHXO_SamplePools::ExitProcess();
  }
  // A player (loadState 1) or non-player (2) character, with a model unless told otherwise.
  CharacterRecord* Character(uint32_t id, uint8_t loadState, bool withModel = true) {
    CharacterRecord* r = game.Data().AddCharacter(id);
    r->loadState = loadState;
    if (withModel) r->handle = models.NewHandle(id, loadState == 1 ? 2 : 3);
    return r;
  }
  // Counts lines equal to the whole text, while Has below accepts a prefix; use this one when the
  // arguments matter.
  size_t Count(const std::vector<std::string>& calls, const std::string& line) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), line));
  }
  bool Has(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  void ClearAll() {
    models.ClearCalls();
    requests.ClearCalls();
    h.Ui().ClearCalls();
  }
  TestCharacterModels models;
  RecordingRequests requests;
};

// ---- Own character --------------------------------------------------------------------------

TEST_F(GameModelsTest, SeatedWithPendingQuitStartsTheCountdownOnceAndStandingCancelsIt) {
  // The quit asked while standing: the character is asked to sit, the countdown waits for it.
  game.DoAction(7);
  EXPECT_EQ(requests.Calls(), (std::vector<std::string>{"SendAction 1"}));
  EXPECT_FALSE(game.IsQuitPending());
  ClearAll();
  // The arguments are the character, its state and a sequence number. In these tests state 0
  // stands, 1 is dead, 2 is seated and 3 is half visible.
  game.SetEntityState(kOwn, 2, 1);
  game.SetEntityState(kOwn, 2, 2);  // already running: not again
  EXPECT_EQ(Count(requests.Calls(), "SendQuitRequest 1"), 1u);
  EXPECT_EQ(Count(h.Ui().Calls(), "AddSystemMsg \"T613:20\" 0xffff00ff 1"), 1u);
  EXPECT_EQ(game.m_dwCountdownStart, 50000u);
  EXPECT_TRUE(game.IsQuitPending());
  // The six modes are numbered 0 to 5, so the second to last is 4.
  EXPECT_EQ(models.Of(models.Own()).mode, 4);  // second-to-last of six modes
  ClearAll();
  game.SetEntityState(kOwn, 0, 3);
  // Standing up withdraws the quit with argument 0 and clears the countdown action, which is why
  // sitting down again below starts nothing.
  EXPECT_EQ(requests.Calls(), (std::vector<std::string>{"SendQuitRequest 0"}));
  EXPECT_EQ(Count(h.Ui().Calls(), "AddSystemMsg \"T612\" 0xffff00ff 1"), 1u);
  EXPECT_EQ(game.m_dwCountdownAction, 0u);
  EXPECT_FALSE(game.IsQuitPending());
  EXPECT_EQ(game.m_World.ownState, 0);
  ClearAll();
  game.SetEntityState(kOwn, 2, 4);  // no quit pending any more: no countdown
  EXPECT_TRUE(requests.Calls().empty());
}

struct SequenceCase {
  const char* name;
  uint32_t first;
  uint32_t second;
  bool secondApplies;
};
class OwnSequenceTest : public ::testing::WithParamInterface<SequenceCase>, public GameModelsTest {};

// The first state is 3 and the second 0, so the stored value tells which message won. The own
// state and another character's record are checked with the same pair of numbers.
TEST_P(OwnSequenceTest, ALowerSequenceThanTheStoredOneIsIgnored) {
  const SequenceCase& c = GetParam();
  game.SetEntityState(kOwn, 3, c.first);
  EXPECT_EQ(game.m_World.ownState, 3);
  game.SetEntityState(kOwn, 0, c.second);
  EXPECT_EQ(game.m_World.ownState, c.secondApplies ? 0 : 3);
  // Others keep their own sequence the same way.
  CharacterRecord* pc = Character(kPc, 1);
  game.SetEntityState(kPc, 3, c.first);
  game.SetEntityState(kPc, 0, c.second);
  EXPECT_EQ(pc->pose, c.secondApplies ? 0 : 3);
}

// A sequence equal to the stored one is still accepted; only a lower one is dropped. The
// comparison is unsigned: 0xFFFFFFFF after 4 is higher, where a signed reading would make it -1
// and drop it.
INSTANTIATE_TEST_SUITE_P(Sequences, OwnSequenceTest,
                         ::testing::Values(SequenceCase{"FiveThenFour", 5, 4, false},
                                           SequenceCase{"FiveThenFive", 5, 5, true},
                                           SequenceCase{"ZeroStoredTakesAny", 0, 0, true},
                                           SequenceCase{"ZeroAfterFive", 5, 0, false},
                                           SequenceCase{"Higher", 4, 0xFFFFFFFF, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DeathCase {
  const char* name;
  uint32_t options;  // game option bits 0x02, 0x04 and 0x08 switched on at the options page
  bool box;
};

// The options page's boxes switch the game option bits on (argument 0) in the saved option word.
void SwitchOnGameOptions(CHXO_Game& game, uint32_t bits) {
  if (bits & 0x02) game.SetGameOptionBit2(0);
  if (bits & 0x04) game.SetGameOptionBit4(0);
  if (bits & 0x08) game.SetGameOptionBit8(0);
}
class OwnDeathTest : public ::testing::WithParamInterface<DeathCase>, public GameModelsTest {};

TEST_P(OwnDeathTest, DeathShowsTheRespawnBoxOrTheInformationText) {
  WindowTree windows(game, {1146});
  SwitchOnGameOptions(game, GetParam().options);
  // The mask 0x0E is 0x02 + 0x04 + 0x08, the three bits the helper can switch on; other saved
  // options are left out of the comparison.
  ASSERT_EQ(game.Data().m_Config.optionFlags & 0x0Eu, GetParam().options);
  ReceiveMessage(zone::kStance, StancePayload(kOwn, 0, 2));  // the stance to come back to
  ASSERT_EQ(game.Data().m_Own.stance, 2);
  h.Ui().ClearCalls();
  game.SetAttackMode(2);
  models.Of(models.Own()).alpha = 0.5f;
  game.SetEntityState(kOwn, 1, 1);
  const auto& ui = h.Ui().Calls();
  EXPECT_EQ(game.UIEvent().IsWindowFlagSet(UIWIN_RESPAWN_BOX) != 0, GetParam().box);
  EXPECT_EQ(Count(ui, "ShowMessageBox 961 0"), 0u);  // not the generic box
  EXPECT_EQ(Has(ui, "AddInfoText \"T784:0\""), !GetParam().box);
  EXPECT_EQ(Count(ui, "ShowWindow 8 1"), GetParam().box ? 0u : 1u);
  EXPECT_EQ(Count(ui, "SetCursorPicture 1"), 1u);
  const TestCharacterModels::Model& own = models.Of(models.Own());
  EXPECT_EQ(own.mode, 5);  // the last mode
  EXPECT_EQ(own.action, 0);
  EXPECT_FLOAT_EQ(own.alpha, 1.0f);
  // Leaving death: back to the stance mode, the box closes when a death opened it.
  h.Ui().ClearCalls();
  game.SetEntityState(kOwn, 0, 2);
  EXPECT_EQ(models.Of(models.Own()).mode, 2);
  EXPECT_EQ(game.UIEvent().IsWindowFlagSet(UIWIN_RESPAWN_BOX), 0);
}

INSTANTIATE_TEST_SUITE_P(Options, OwnDeathTest,
                         ::testing::Values(DeathCase{"Box", 0, true}, DeathCase{"InfoText", 0x08, false},
                                           DeathCase{"OtherBitsKeepTheBox", 0x06, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The level message opens the notice box unless the options page switched the notice off (game
// option bit 0x04).
class LevelNoticeTest : public ::testing::WithParamInterface<DeathCase>, public GameModelsTest {};

// The notice opens in the same window as the respawn box, which is why that flag is read here and
// DeathCase can be reused. The level is the first byte of the 8-byte message. Case 0x0A sets 0x02
// and 0x08, which do not hide the notice.
TEST_P(LevelNoticeTest, TheLevelMessageOpensTheNoticeUnlessTheOptionsPageSwitchedItOff) {
  WindowTree windows(game, {1146});
  SwitchOnGameOptions(game, GetParam().options);
  game.SetInWorld(1);
  std::vector<uint8_t> level(8, 0);
  level[0] = 12;
  ReceiveMessage(0x200D, level);
  EXPECT_EQ(game.Data().m_Own.sheet.level, 12);
  EXPECT_EQ(game.UIEvent().IsWindowFlagSet(UIWIN_RESPAWN_BOX) != 0, GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(Options, LevelNoticeTest,
                         ::testing::Values(DeathCase{"Shown", 0, true}, DeathCase{"SwitchedOff", 0x04, false},
                                           DeathCase{"OtherBitsKeepTheNotice", 0x0A, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelsTest, HalfVisibleOwnPulsesAndAnUnknownStateIsOnlyStored) {
  game.SetEntityState(kOwn, 3, 1);
  // State 3 halves the alpha and starts a pulse of -0.5.
  EXPECT_FLOAT_EQ(models.Of(models.Own()).alpha, 0.5f);
  EXPECT_FLOAT_EQ(models.Of(models.Own()).pulse, -0.5f);
  models.ClearCalls();
  game.SetEntityState(kOwn, 9, 2);
  EXPECT_EQ(game.m_World.ownState, 9);
  // State 9 has no look of its own, so the number is stored and the model is not touched.
  EXPECT_TRUE(models.Calls().empty());
  models.ownLoaded = false;  // no own model: states are still kept
  game.SetEntityState(kOwn, 1, 3);
  EXPECT_EQ(game.m_World.ownState, 1);
}

// ---- Other characters -----------------------------------------------------------------------

TEST_F(GameModelsTest, AStateForACharacterWithoutModelAsksForItsDataOnceIn3000ms) {
  CharacterRecord* r = Character(kPc, 1, false);
  game.SetEntityState(kPc, 2, 1);
  // The first request went out at once. At 2999 ms the stance and weapon changes still fall within
  // the wait and ask nothing; one millisecond later the next change asks again, making two in all.
  h.Clock().Advance(2999);
  game.SetEntityStance(kPc, 3);
  game.SetEntityWeapon(kPc, 5, 1, 0);
  // 268435458 is 0x10000002, the id of kPc, in decimal.
  EXPECT_EQ(requests.Calls(), (std::vector<std::string>{"SendUnknownEntityRequest 268435458 0 268435458"}));
  h.Clock().Advance(1);
  game.SetEntityStance(kPc, 3);
  EXPECT_EQ(requests.Calls().size(), 2u);
  EXPECT_EQ(r->pose, 0);  // the change is lost
  EXPECT_EQ(r->stance, 0u);
  game.SetEntityState(0x10000099, 1, 1);  // unknown: nothing
  EXPECT_EQ(requests.Calls().size(), 2u);
}

TEST_F(GameModelsTest, SeatedNonPlayerPlays25AndKeepsNoPendingJump) {
  CharacterRecord* npc = Character(kNpc, 2);
  // A pending jump and a queue of three animations are planted so that their clearing can be seen.
  npc->pendingJump = 1;
  npc->animations.count = 3;
  game.SetEntityState(kNpc, 2, 1);
  EXPECT_EQ(models.Of(npc->handle).action, 25);
  EXPECT_EQ(npc->pendingJump, 0u);
  EXPECT_EQ(npc->animations.count, 0u);
  EXPECT_EQ(npc->effectSlots[0], 0u);  // no seated effect on non-player characters
  EXPECT_EQ(npc->pose, 2);
}

TEST_F(GameModelsTest, SeatedPlayerGetsTheSeatedModeAndEffectWhichStandingRemoves) {
  CharacterRecord* pc = Character(kPc, 1);
  // The stance is the mode the player has to come back to on standing up, here 1.
  pc->stance = 1;
  game.SetEntityState(kPc, 2, 1);
  TestCharacterModels::Model& m = models.Of(pc->handle);
  EXPECT_EQ(m.mode, 4);
  EXPECT_EQ(m.action, 0);
  ASSERT_NE(pc->effectSlots[0], 0u);
  // The slot holds the key under which the model keeps the effect, and not the effect number, so
  // the number 489 is looked up through the model.
  EXPECT_EQ(m.effects.at(pc->effectSlots[0]), 489u);
  game.SetEntityState(kPc, 0, 2);
  EXPECT_EQ(pc->effectSlots[0], 0u);
  EXPECT_TRUE(m.effects.empty());
  EXPECT_EQ(m.mode, 1);  // back to its stance
  EXPECT_EQ(pc->pose, 0);
}

TEST_F(GameModelsTest, ADyingTargetIsDroppedResetAndStripped) {
  CharacterRecord* pc = Character(kPc, 1);
  // Two separate flags: 0x8000 goes with flagType and fills slot 5, while 0x40 is a status effect
  // and fills slot 1 with 490.
  pc->flags = 0x8000 | 0x40;  // carries a flag, and a status effect
  pc->flagType = 1;
  game.SetEntityEffectSlot(pc, 6, 700);
  game.SelectTarget(pc, 0);  // the player's click
  game.SetAttackMode(2);
  CombatText* text = game.Data().NewCombatText();
  // The text points at the record, so a death has to remove it along with the target.
  text->entity = pc;
  models.Of(pc->handle).mode = 3;
  game.SetEntityState(kPc, 1, 1);
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
  EXPECT_EQ(game.Data().CountCombatTexts(kPc), 0u);
  const TestCharacterModels::Model& m = models.Of(pc->handle);
  EXPECT_EQ(m.mode, 2);    // one below its mode
  EXPECT_EQ(m.action, 0);
  // Slot 6 was filled before the death and is emptied by it. Slots 5 and 1 are filled afterwards
  // from the flags, so the stripping has to come before the refresh or these two would be lost as
  // well.
  EXPECT_EQ(pc->effectSlots[6], 0u);
  ASSERT_NE(pc->effectSlots[5], 0u);  // the flag's effect
  EXPECT_EQ(m.effects.at(pc->effectSlots[5]), CHXO_Game::FlagTypeToTextId(1));
  ASSERT_NE(pc->effectSlots[1], 0u);  // status effects refreshed
  EXPECT_EQ(m.effects.at(pc->effectSlots[1]), 490u);
  EXPECT_EQ(pc->pose, 1);
}

// While a removal is pending, the new state is kept in the record but the model gets no call at
// all, so its alpha stays at 1.0.
TEST_F(GameModelsTest, AFadingCharacterStoresItsStateWithoutEffects) {
  CharacterRecord* pc = Character(kPc, 1);
  pc->removalPending = 1;
  game.SetEntityState(kPc, 3, 1);
  EXPECT_EQ(pc->pose, 3);
  EXPECT_TRUE(models.Calls().empty());
  EXPECT_FLOAT_EQ(models.Of(pc->handle).alpha, 1.0f);
}

// ---- Stances, weapons, attachments ----------------------------------------------------------

struct StanceCase {
  const char* name;
  uint8_t loadState;
  int32_t action;   // current action before
  bool idles;       // motion flags cleared (players), speed 1 and action 0
};
class StanceTest : public ::testing::WithParamInterface<StanceCase>, public GameModelsTest {};

TEST_P(StanceTest, StanceSetsTheModeAndIdlesWhenTheActionAsksForIt) {
  const StanceCase& c = GetParam();
  CharacterRecord* r = Character(kPc, c.loadState);
  // The hit marks actionBusy[1]. The message then carries rate 1.0 and the three actions 40, 41
  // and 42; the first starts at once, which leaves the two counted below.
  game.PlayHitReaction(kPc);  // hit, then acting with two actions to follow (a player loses the hit)
  ReceiveMessage(0x4005, PayloadBuilder(20).Put(0, kPc).Put(8, 1.0f).Put<uint16_t>(12, 40).Put<uint16_t>(14, 41)
                             .Put<uint16_t>(16, 42).Put<uint8_t>(18, 3).Bytes());
  ASSERT_EQ(r->animations.count, 2u);
  models.ClearCalls();
  // Action and speed are set after the message has started its own action, so the stance change
  // begins from the values in the table.
  models.Of(r->handle).action = c.action;
  models.Of(r->handle).speed = 0.5f;
  game.SetEntityStance(kPc, 3);
  const TestCharacterModels::Model& m = models.Of(r->handle);
  EXPECT_EQ(m.mode, 3);
  EXPECT_EQ(m.action, c.idles ? 0 : c.action);
  EXPECT_FLOAT_EQ(m.speed, c.idles ? 1.0f : 0.5f);
  // Motion flags are cleared for players only; a non-player idles without that call.
  EXPECT_EQ(Has(models.Calls(), "ClearMotionFlags"), c.idles && c.loadState == 1);
  EXPECT_EQ(r->stance, 3u);
  // Whatever the action was, the stance change ends both busy marks and drops the queued
  // animations.
  EXPECT_EQ(r->actionBusy[0] + r->actionBusy[1] + r->animations.count, 0u);
}

// Players idle only when the current action is above 24: 24 itself goes on and 25 is cut off. A
// non-player idles even from action 3.
INSTANTIATE_TEST_SUITE_P(Kinds, StanceTest,
                         ::testing::Values(StanceCase{"PlayerActing24", 1, 24, false},
                                           StanceCase{"PlayerActing25", 1, 25, true},
                                           StanceCase{"NpcAlwaysIdles", 2, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Action 30 lies above the limit of 24, so it ends and the mode follows the stance. For another
// character, pose 1 (dead) blocks the change before the stance is stored.
TEST_F(GameModelsTest, OwnStanceIsStoredAndEndsTheActionUnderWay) {
  models.Of(models.Own()).action = 30;
  game.SetEntityStance(kOwn, 4);
  EXPECT_EQ(models.Of(models.Own()).mode, 4);
  EXPECT_EQ(models.Of(models.Own()).action, 0);
  EXPECT_EQ(game.Data().m_Own.stance, 4);
  CharacterRecord* dead = Character(kPc, 1);
  dead->pose = 1;
  game.SetEntityStance(kPc, 4);  // the dead are left alone
  EXPECT_EQ(dead->stance, 0u);
}

// The own movement held (by a jump) keeps the position update back; a stance change out of an
// action above 24 ends the hold, one out of a lower action keeps it.
struct OwnHoldCase {
  const char* name;
  int32_t action;
  bool released;
};
class OwnHoldTest : public ::testing::WithParamInterface<OwnHoldCase>, public GameModelsTest {};
TEST_P(OwnHoldTest, AStanceChangeOutOfAnActionEndsTheOwnMovementHold) {
  game.SetInWorld(1);
  game.Data().AddCharacter(kOwn);
  // Moving, every position update call sends; a jump holds them back. The frame reads the bound
  // keys only once the frame loop has drawn and the own data has come, which this fixture does
  // not run; set by hand
  game.FrontEnd().ownSpeed = 1;
  // the jump's hold, as the frame with the jump key sets it; set by hand as above
  game.FrontEnd().ownMoveHold = 1;
  // Called while the hold is set, to show that the hold keeps the update back; the same call after
  // the stance change then sends one message or none.
  game.SendPositionUpdateNow();
  EXPECT_TRUE(h.Net().Sent().empty());
  models.Of(models.Own()).action = GetParam().action;
  game.SetEntityStance(kOwn, 2);
  EXPECT_EQ(game.FrontEnd().ownMoveHold == 0, GetParam().released);
  game.SendPositionUpdateNow();
  EXPECT_EQ(h.Net().Sent().size(), GetParam().released ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Actions, OwnHoldTest,
                         ::testing::Values(OwnHoldCase{"Acting25Releases", 25, true},
                                           OwnHoldCase{"Acting24Keeps", 24, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WeaponCase {
  const char* name;
  uint32_t item;
  int32_t store;
  int32_t place;
  // Written in the order of the calls, with a comma after each point, such as 9,10, for place 0.
  const char* points;  // emptied points
  int32_t cursor;      // -1 untouched
  uint8_t attackAfter;
};
class OwnWeaponTest : public ::testing::WithParamInterface<WeaponCase>, public GameModelsTest {};

// The test starts with weapon 77 drawn and attack mode 2, so putting the weapon away has something
// to change. ClearAll then drops what the drawing recorded, and the points and the cursor seen
// belong to the call under test.
TEST_P(OwnWeaponTest, WeaponEmptiesItsPointsAndSetsTheCursor) {
  const WeaponCase& c = GetParam();
  game.SetAttackMode(2);
  ReceiveMessage(zone::kWeapon, WeaponPayload(kOwn, 77));  // the zone draws weapon 77
  ASSERT_EQ(game.m_OwnEntity.drawnWeapon, 77u);
  ASSERT_EQ(game.m_Control.weaponDrawn, 1);
  ClearAll();
  game.SetEntityWeapon(kOwn, c.item, c.store, c.place);
  // The call name and its space take 11 characters, so the point number runs from index 11 to the
  // next space: a call starting with EmptyPoint 9 adds 9 and a comma.
  std::string emptied;
  for (const std::string& call : models.Calls())
    if (call.rfind("EmptyPoint ", 0) == 0) emptied += call.substr(11, call.find(' ', 11) - 11) + ",";
  EXPECT_EQ(emptied, c.points);
  EXPECT_FALSE(Has(models.Calls(), "AttachPart"));  // bare hands and unknown items attach nothing
  const bool cursorSet = Has(h.Ui().Calls(), "SetCursorPicture");
  EXPECT_EQ(cursorSet, c.cursor >= 0);
  if (c.cursor >= 0) {
    EXPECT_EQ(Count(h.Ui().Calls(), "SetCursorPicture " + std::to_string(c.cursor)), 1u);
  }
  EXPECT_EQ(game.AttackMode(), c.attackAfter);
}

// Place 0 empties points 9 and 10, place 1 points 11 and 12 without touching the cursor. Item 0
// puts the weapon away: stored, it sets cursor 1 and ends attack mode 2; not stored, it leaves
// both. An unknown item still counts as drawn and sets cursor 2.
INSTANTIATE_TEST_SUITE_P(
    Items, OwnWeaponTest,
    ::testing::Values(WeaponCase{"BareHandsDrawn", 0x130001, 1, 0, "9,10,", 2, 2},
                      WeaponCase{"SheathedStored", 0, 1, 0, "9,10,", 1, 1},
                      WeaponCase{"SheathedNotStored", 0, 0, 0, "9,10,", -1, 2},
                      WeaponCase{"OnTheBack", 0x130001, 1, 1, "11,12,", -1, 2},
                      WeaponCase{"UnknownItemDrawn", 0x120099, 0, 0, "9,10,", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The second call for the player uses place 1 and must not replace the weapon kept from place 0.
// The non-player keeps no weapon, and its hand points are not emptied. No cursor changes for
// either of them.
TEST_F(GameModelsTest, OtherCharactersStoreTheirWeaponOnlyAsPlayersAtPlaceZero) {
  CharacterRecord* pc = Character(kPc, 1);
  CharacterRecord* npc = Character(kNpc, 2);
  game.SetEntityWeapon(kPc, 0x130001, 1, 0);
  game.SetEntityWeapon(kPc, 0x130002, 1, 1);
  game.SetEntityWeapon(kNpc, 0x130001, 1, 0);
  EXPECT_EQ(pc->weapon, 0x130001u);
  EXPECT_EQ(npc->weapon, 0u);
  EXPECT_EQ(Count(models.Calls(), "EmptyPoint 9 0x40000003"), 0u);
  EXPECT_FALSE(Has(h.Ui().Calls(), "SetCursorPicture"));
}

// Point 3 is emptied before the part is attached, so an old part does not stay beside the new one.
// Attachment 0 empties point 4 and adds nothing, and point 32 gets no call at all.
TEST_F(GameModelsTest, AttachmentEmptiesThePointAndTakesTheNonPlayerTableForNpcs) {
  CharacterRecord* npc = Character(kNpc, 2);
  game.SetEntityAttachment(kNpc, 12, 3);
  game.SetEntityAttachment(kNpc, 0, 4);
  game.SetEntityAttachment(kNpc, 12, 32);  // no such point
  EXPECT_EQ(models.Calls(), (std::vector<std::string>{"EmptyPoint 3 0x40000003", "AttachPart 3 12 npc effect 0x40000003",
                                                      "EmptyPoint 4 0x40000003"}));
  EXPECT_EQ(models.Of(npc->handle).points.size(), 1u);
  EXPECT_EQ(Count(h.Perf().Calls(), "start 13"), 2u);
  EXPECT_EQ(Count(h.Perf().Calls(), "stop 13 miss"), 2u);
}

// ---- Actions --------------------------------------------------------------------------------

TEST_F(GameModelsTest, HitReactionOnlyForIdleOwnAndFreeCharacters) {
  struct Case { int32_t ownAction; bool reacts; };
  // Actions 2 and -1 count as idle and give way to the reaction, action 24; any other, such as 3,
  // goes on.
  for (const Case c : {Case{2, true}, Case{-1, true}, Case{3, false}}) {
    models.Of(models.Own()).action = c.ownAction;
    game.PlayHitReaction(kOwn);
    EXPECT_EQ(models.Of(models.Own()).action, c.reacts ? 24 : c.ownAction);
  }
  CharacterRecord* pc = Character(kPc, 1);
  CharacterRecord* npc = Character(kNpc, 2);
  // Action 40 marks the non-player as busy, so the hit below must leave it at 40, while the free
  // player takes 24.
  game.AnimateEntity(kNpc, 40, 0);  // acting
  game.PlayHitReaction(kPc);
  game.PlayHitReaction(kNpc);
  EXPECT_EQ(models.Of(pc->handle).action, 24);
  EXPECT_EQ(pc->actionBusy[1], 1u);
  EXPECT_EQ(models.Of(npc->handle).action, 40);
  // Set back to 0 by hand: if the second hit were played, the action would be 24 again. The mark
  // left by the first hit prevents that.
  models.Of(pc->handle).action = 0;
  game.PlayHitReaction(kPc);  // already hit
  EXPECT_EQ(models.Of(pc->handle).action, 0);
}

TEST_F(GameModelsTest, AnimateTurnsTowardTheTargetAndLowersNonPlayers) {
  struct Case { uint32_t id; uint8_t loadState; float lowered; };
  for (const Case c : {Case{kPc, 1, 0.0f}, Case{kNpc, 2, 3.0f}}) {
    CharacterRecord* r = Character(c.id, c.loadState);
    game.PlayHitReaction(c.id);  // marked hit
    // The character stands at z 0 and its target at z -20, so forward is (0, 0, -1) and the
    // sideways row, up x forward, is (-1, 0, 0). Both are at height 10, and a non-player ends at
    // 10 - 3 = 7.
    models.Of(r->handle).transform.SetTranslation(0, 10, 0);
    models.Of(models.Own()).transform.SetTranslation(0, 10, -20);
    game.AnimateEntity(c.id, 40, kOwn);
    const CBRG_Matrix& t = models.Of(r->handle).transform;
    EXPECT_NEAR(t.GetRow(2).z, -1.0f, 1e-6f);  // forward toward the target
    EXPECT_NEAR(t.GetRow(0).x, -1.0f, 1e-6f);  // up x forward
    EXPECT_NEAR(t.GetRow(3).y, 10.0f - c.lowered, 1e-6f);
    EXPECT_EQ(models.Of(r->handle).action, 40);
    EXPECT_EQ(r->actionBusy[0], 1u);
    // The action marks the character busy and clears a player's hit mark; a non-player keeps its
    // mark.
    EXPECT_EQ(r->actionBusy[1], c.loadState == 1 ? 0u : 1u);
    // Facing straight along -z is half a turn, which may come out as plus or minus pi, so the sign
    // is left out.
    EXPECT_NEAR(std::fabs(r->motionQueue->Facing()), 3.14159265f, 1e-5f);
  }
}

// A seated player and a dead non-player get no model call. Two characters at the same point give
// no direction to turn to, so the transform is left alone, but action 41 still plays.
TEST_F(GameModelsTest, AnimateLeavesTheDeadTheSeatedAndTheUnmovedAlone) {
  CharacterRecord* seated = Character(kPc, 1);
  seated->pose = 2;
  CharacterRecord* dead = Character(kNpc, 2);
  dead->pose = 1;
  game.AnimateEntity(kPc, 40, 0);
  game.AnimateEntity(kNpc, 40, 0);
  EXPECT_TRUE(models.Calls().empty());
  // A target at the same place does not turn it.
  CharacterRecord* pc = Character(0x10000005, 1);
  Character(0x10000006, 1);
  game.AnimateEntity(0x10000005, 41, 0x10000006);
  EXPECT_FALSE(Has(models.Calls(), "SetTransform"));
  EXPECT_EQ(models.Of(pc->handle).action, 41);
}

// Only the states 1 and 2 lead to the idle action. All four cases end with state and stance at 0,
// so every round delivers both again before the reset.
TEST_F(GameModelsTest, ResetPCStatePlaysIdleSixSecondsBackWhenResting) {
  struct Case { int32_t rest; bool idles; };
  for (const Case c : {Case{1, true}, Case{2, true}, Case{3, false}, Case{0, false}}) {
    DeliverEntityState(game, kOwn, static_cast<uint8_t>(c.rest));
    ReceiveMessage(zone::kStance, StancePayload(kOwn, 0, 5));
    ASSERT_EQ(game.Data().m_Own.stance, 5);
    models.ClearCalls();
    game.ResetPCState();
    EXPECT_EQ(Has(models.Calls(), "PlayAction 0 94"), c.idles) << c.rest;
    EXPECT_EQ(game.m_World.ownState, 0);
    EXPECT_EQ(game.Data().m_Own.stance, 0);
  }
}

TEST_F(GameModelsTest, ResetEntityModeStepsPlayersDownAndLoops23ForNpcs) {
  CharacterRecord* pc = Character(kPc, 1);
  CharacterRecord* npc = Character(kNpc, 2);
  // A player's mode is lowered by one on a reset; starting from 0 shows that it stops there and
  // does not go to -1.
  models.Of(pc->handle).mode = 0;  // never below 0
  game.ResetEntityMode(pc->handle);
  game.ResetEntityMode(npc->handle);
  // A null handle must be ignored, as the checks below still expect the results of the first two
  // calls.
  game.ResetEntityMode(nullptr);
  EXPECT_EQ(models.Of(pc->handle).mode, 0);
  EXPECT_EQ(models.Of(pc->handle).action, 0);
  EXPECT_EQ(models.Of(npc->handle).action, 23);
  EXPECT_EQ(models.Of(npc->handle).loop, 1);
  EXPECT_EQ(Count(models.Calls(), "StopLoopingEffects 0x10000002"), 1u);
}

// The number counts back from the six modes: 1 gives 6 - 1 = 5 and 2 gives 6 - 2 = 4. With 7 the
// call does nothing, so not even action 9 starts. With 0 the mode stays at 4 and action 9 plays.
TEST_F(GameModelsTest, PlayCharacterActionCountsModesFromTheEnd) {
  CharacterRecord* pc = Character(kPc, 1);
  game.PlayCharacterAction(pc, 1, 0, true);
  EXPECT_EQ(models.Of(pc->handle).mode, 5);
  game.PlayCharacterAction(pc, 2, 0, true);
  EXPECT_EQ(models.Of(pc->handle).mode, 4);
  game.PlayCharacterAction(pc, 7, 9, false);  // beyond the model's modes: nothing
  EXPECT_EQ(models.Of(pc->handle).action, 0);
  game.PlayCharacterAction(pc, 0, 9, false);
  EXPECT_EQ(models.Of(pc->handle).mode, 4);
  EXPECT_EQ(models.Of(pc->handle).action, 9);
}

// ---- Effect slots and status effects --------------------------------------------------------

TEST_F(GameModelsTest, EffectSlotsReplaceEmptyWithDeadbeefAndIgnoreSlotsAboveNine) {
  CharacterRecord* pc = Character(kPc, 1);
  game.SetEntityEffectSlot(pc, 3, 500);
  game.SetEntityEffectSlot(pc, 3, 501);
  TestCharacterModels::Model& m = models.Of(pc->handle);
  ASSERT_EQ(m.effects.size(), 1u);
  EXPECT_EQ(m.effects.begin()->second, 501u);
  game.SetEntityEffectSlot(pc, 3, 0xDEADBEEF);
  EXPECT_EQ(pc->effectSlots[3], 0u);
  EXPECT_TRUE(m.effects.empty());
  game.SetEntityEffectSlot(pc, 10, 500);
  game.SetEntityEffectSlot(nullptr, 1, 500);
  EXPECT_TRUE(m.effects.empty());
}

struct StatusCase {
  const char* name;
  uint32_t flags;
  uint32_t slot;
  uint32_t effect;  // 0: the slot stays empty
};
class StatusTableTest : public ::testing::WithParamInterface<StatusCase>, public GameModelsTest {};

// A flag is set, checked and taken away again. The size check makes sure that no second slot was
// filled, and the last two checks that the effect leaves the model as well as the slot.
TEST_P(StatusTableTest, EachFlagKeepsItsEffectInItsSlotWhileSet) {
  const StatusCase& c = GetParam();
  CharacterRecord* pc = Character(kPc, 1);
  pc->flags = c.flags;
  game.UpdateEntityStatusEffects(pc);
  const TestCharacterModels::Model& m = models.Of(pc->handle);
  if (c.effect) {
    ASSERT_NE(pc->effectSlots[c.slot], 0u);
    EXPECT_EQ(m.effects.at(pc->effectSlots[c.slot]), c.effect);
  } else {
    EXPECT_EQ(pc->effectSlots[c.slot], 0u);
  }
  EXPECT_EQ(m.effects.size(), c.effect ? 1u : 0u);
  pc->flags = 0;
  game.UpdateEntityStatusEffects(pc);
  EXPECT_EQ(pc->effectSlots[c.slot], 0u);
  EXPECT_TRUE(models.Of(pc->handle).effects.empty());
}

// 0x10000 and 0x20000 share slot 7. With both set, 0x30000, the first wins and the slot shows
// 1503. Flag 0x100 has no row in the game's table, so nothing is made.
INSTANTIATE_TEST_SUITE_P(Rows, StatusTableTest,
                         ::testing::Values(StatusCase{"Flag40", 0x40, 1, 490}, StatusCase{"Flag80", 0x80, 2, 491},
                                           StatusCase{"Flag800", 0x800, 4, 331},
                                           StatusCase{"Flag10000", 0x10000, 7, 1503},
                                           StatusCase{"Flag20000", 0x20000, 7, 1502},
                                           StatusCase{"BothTake1503", 0x30000, 7, 1503},
                                           StatusCase{"Flag40000", 0x40000, 8, 806},
                                           StatusCase{"Flag80000", 0x80000, 9, 807},
                                           StatusCase{"UnlistedFlag", 0x100, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The zone's flag message for the own character puts the flag's effect on the own model and
// takes it away again.
TEST_F(GameModelsTest, OwnFlagsFromTheZoneShowTheirEffectsOnTheOwnModel) {
  // The payload is two little-endian 32-bit values, the character id and then the whole flag word,
  // so a value of 0 takes all flags away.
  const auto flags = [this](uint32_t value) {
    std::vector<uint8_t> p(8, 0);
    platform::StoreU32LE(p.data(), kOwn);
    platform::StoreU32LE(p.data() + 4, value);
    DeliverGameMsg(game, 0x2041, p);
  };
  flags(0x40);
  // The own slot gives the effect number itself, where a record's slot gives a key into the
  // model's effects.
  ASSERT_EQ(game.OwnEffectSlot(1), 490u);
  EXPECT_EQ(models.Of(models.Own()).effects.size(), 1u);
  EXPECT_EQ(models.Of(models.Own()).effects.begin()->second, 490u);
  flags(0x40);  // already shown: not again
  EXPECT_EQ(Count(models.Calls(), "CreateEffect 490 own"), 1u);
  flags(0);
  EXPECT_EQ(game.OwnEffectSlot(1), 0u);
  EXPECT_TRUE(models.Of(models.Own()).effects.empty());
}

// Slot 7 is emptied and filled again even with unchanged flags: two updates make the effect twice
// and remove it once, which leaves one. A non-player gets nothing with all flags set, and a player
// without a model keeps its slot empty.
TEST_F(GameModelsTest, SlotSevenIsMadeAgainAtEveryUpdateAndNpcsGetNoStatusEffects) {
  CharacterRecord* pc = Character(kPc, 1);
  pc->flags = 0x10000;
  game.UpdateEntityStatusEffects(pc);
  game.UpdateEntityStatusEffects(pc);
  EXPECT_EQ(Count(models.Calls(), "CreateEffect 1503 0x10000002"), 2u);
  EXPECT_EQ(Count(models.Calls(), "RemoveEffect 1503 0x10000002"), 1u);
  EXPECT_EQ(models.Of(pc->handle).effects.size(), 1u);
  CharacterRecord* npc = Character(kNpc, 2);
  npc->flags = 0xFFFFFFFF;
  game.UpdateEntityStatusEffects(npc);
  EXPECT_TRUE(models.Of(npc->handle).effects.empty());
  CharacterRecord* bare = Character(0x10000007, 1, false);
  bare->flags = 0x40;
  game.UpdateEntityStatusEffects(bare);
  EXPECT_EQ(bare->effectSlots[1], 0u);
}

// ---- Models of records ----------------------------------------------------------------------

TEST_F(GameModelsTest, LoadAndReleaseAModelWithItsEffectsAndNameTags) {
  CharacterRecord* r = Character(kNpc, 2, false);
  r->x = 5;
  r->facing = NAN;  // a bad facing does not spoil the transform
  // The last argument says whether the model is a player's: false gives a handle of type 3, for
  // which IsPlayerCharacterModel is false.
  ASSERT_TRUE(game.LoadCharacterModel(r, 12, false));
  ASSERT_NE(r->handle, nullptr);
  EXPECT_EQ(r->handle->m_Type, 3u);
  EXPECT_FLOAT_EQ(models.Of(r->handle).transform.GetRow(3).x, 5.0f);
  EXPECT_TRUE(std::isfinite(models.Of(r->handle).transform.GetRow(0).x));
  EXPECT_FALSE(game.IsPlayerCharacterModel(r));
  game.SetEntityEffectSlot(r, 2, 600);
  // Both name tags are given back to the UI on release and set to -1, the value for no tag, so
  // that they are not freed a second time.
  r->nameTag = 4;
  r->nameTag2 = 5;
  game.ReleaseEntityModel(r);
  EXPECT_EQ(r->handle, nullptr);
  EXPECT_EQ(r->effectSlots[2], 0u);
  EXPECT_EQ(r->nameTag, -1);
  EXPECT_EQ(r->nameTag2, -1);
  EXPECT_EQ(Count(h.Ui().Calls(), "FreeNameTag 4"), 1u);
  EXPECT_EQ(Count(h.Ui().Calls(), "FreeNameTag 5"), 1u);
  EXPECT_EQ(models.freed, 1u);
  // A failed creation has to return false and leave the handle null, not pointing at the model
  // released above.
  models.failCreate = true;
  EXPECT_FALSE(game.LoadCharacterModel(r, 12, true));
  EXPECT_EQ(r->handle, nullptr);
}

TEST_F(GameModelsTest, SpeedBlurAndDistanceNeedAModel) {
  CharacterRecord* pc = Character(kPc, 1);
  game.SetModelSpeedFactor(pc, 1.5f);
  // An infinite factor is refused and the 1.5 set before it stays.
  game.SetModelSpeedFactor(pc, INFINITY);
  EXPECT_FLOAT_EQ(models.Of(pc->handle).speed, 1.5f);
  game.SetShowMotionBlur(0);  // the options page's box
  game.SetModelMotionBlur(pc, true);
  EXPECT_FALSE(models.Of(pc->handle).blur);
  game.SetShowMotionBlur(1);
  game.SetModelMotionBlur(pc, true);
  EXPECT_TRUE(models.Of(pc->handle).blur);
  EXPECT_TRUE(game.IsPlayerCharacterModel(pc));
  // For an unknown id the call returns false and leaves the output alone, so the -1 must still be
  // there.
  float d2 = -1;
  EXPECT_FALSE(game.DistanceSquaredTo(0x10000099, &d2));
  EXPECT_EQ(d2, -1);
}

// ---- The per-frame pass ----------------------------------------------------------------------

struct FadeCase {
  const char* name;
  uint32_t after;  // ms after the removal
  float alpha;     // -1: on the removal list
  float sunk;      // how far a dead character has sunk (extent 20)
};
class EntityFadeTest : public ::testing::WithParamInterface<FadeCase>, public GameModelsTest {};

// The fade begins 5 ms after the removal and lasts 1000 ms. At 505 ms half is over, so alpha is
// 0.5 and a dead character has sunk 20 * 0.5 = 10. At 1004 ms 0.001 is left and it has sunk 19.98.
// At 1005 ms it goes on the removal list.
TEST_P(EntityFadeTest, ARemovedCharacterFadesOver1000msAndTheDeadSink) {
  const FadeCase& c = GetParam();
  for (uint8_t pose : {uint8_t{0}, uint8_t{1}}) {
    // Each pose gets its own id, so the second round does not meet the record still fading from
    // the first.
    const uint32_t id = kPc + pose;
    CharacterRecord* r = Character(id, 1);
    r->pose = pose;
    r->y = 100;
    models.Of(r->handle).transform.SetTranslation(0, 100, 0);
    const uint32_t removed = h.Clock().Now();
    ASSERT_EQ(game.RemoveEntityRecord(id), 1);
    r->y = 100;  // where the view put the model
    h.Clock().Set(removed + c.after);
    game.UpdateEntities();
    const TestCharacterModels::Model& m = models.Of(r->handle);
    if (c.alpha < 0) {
      EXPECT_EQ(r->removalPending, 2u);
      EXPECT_FLOAT_EQ(m.alpha, 1.0f);  // untouched: it goes
    } else {
      EXPECT_EQ(r->removalPending, 1u);
      EXPECT_NEAR(m.alpha, c.alpha, 1e-4f);
      EXPECT_NEAR(m.transform.GetRow(3).y, pose == 1 ? 100.0f - c.sunk : 100.0f, 1e-3f);
    }
    // The clock goes back to the moment of removal, so both poses are measured from the same time.
    h.Clock().Set(removed);
  }
}

INSTANTIATE_TEST_SUITE_P(Times, EntityFadeTest,
                         ::testing::Values(FadeCase{"BeforeItsStart", 3, 1.0f, 0.0f},
                                           FadeCase{"Half", 505, 0.5f, 10.0f},
                                           FadeCase{"AlmostGone", 1004, 0.001f, 19.98f},
                                           FadeCase{"Gone", 1005, -1.0f, 0.0f},
                                           FadeCase{"LongAfter", 900000, -1.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameModelsTest, FadedCharactersAreForgottenOnceAndWithoutAModelAtOnce) {
  CharacterRecord* bare = Character(kNpc, 2, false);
  bare->removalPending = 1;
  // The start still lies 5 ms ahead, but with no model to fade the record is put on the list at
  // the first update.
  bare->removalStart = h.Clock().Now() + 5;
  CharacterRecord* pc = Character(kPc, 1);
  game.SelectTarget(pc, 0);  // the player's click
  ASSERT_EQ(game.Data().m_pTarget, pc);
  ASSERT_EQ(game.RemoveEntityRecord(kPc), 1);
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
  game.UpdateEntities();
  EXPECT_EQ(bare->removalPending, 2u);
  h.Clock().Advance(2000);
  game.UpdateEntities();
  game.UpdateEntities();  // listed once
  // 2 means that the character is on the removal list; the second update above finds it there and
  // leaves it.
  EXPECT_EQ(pc->removalPending, 2u);
  game.RemoveFadedCharacter(kPc);
  game.RemoveFadedCharacter(kNpc);
  game.RemoveFadedCharacter(kPc);  // gone already
  EXPECT_EQ(game.Data().FindCharacter(kPc), nullptr);
  EXPECT_EQ(game.Data().FindCharacter(kNpc), nullptr);
  // Two records were forgotten but only kPc had a model, and asking for it twice did not free the
  // model twice.
  EXPECT_EQ(models.freed, 1u);
  Character(kOwn, 1);
  game.RemoveFadedCharacter(kOwn);  // never the own record
  EXPECT_NE(game.Data().FindCharacter(kOwn), nullptr);
}

// The elapsed time is a 32-bit difference, so it survives the wrap of the clock: 100 - 0xFFFFFFF0
// is 116 ms and gives 0.884. In the last case the difference is -116 when read as signed, so the
// fade has not begun and alpha is 1.
TEST_F(GameModelsTest, FadeAlphaCountsByWrappingTicks) {
  EXPECT_FLOAT_EQ(CHXO_Game::FadeAlpha(0xFFFFFF00u + 500, 0xFFFFFF00u), 0.5f);
  EXPECT_FLOAT_EQ(CHXO_Game::FadeAlpha(100, 0xFFFFFFF0u + 0), 1.0f - 116.0f / 1000.0f);
  EXPECT_FLOAT_EQ(CHXO_Game::FadeAlpha(0xFFFFFFF0u, 100), 1.0f);  // start still ahead
}

TEST_F(GameModelsTest, NonPlayersStandThreeUnitsLowerAndTheSeatedRestOnTheirLastSample) {
  struct Case { uint32_t id; uint8_t loadState; uint8_t pose; uint32_t flags; float y; float alpha; };
  // Only a living, standing non-player is lowered, from 50 to 47. Flag 0x100000 leaves the height
  // alone and sets the alpha to 0.33. All five are moved by the one UpdateEntities call below.
  const Case cases[] = {
      {kPc, 1, 0, 0, 50.0f, 1.0f},
      {kNpc, 2, 0, 0, 47.0f, 1.0f},
      {0x10000005, 1, 2, 0, 50.0f, 1.0f},        // seated: the sample as it is
      {0x40000006, 2, 1, 0, 50.0f, 1.0f},        // dead non-player: no drop either
      {0x10000007, 1, 0, 0x100000, 50.0f, 0.33f},  // half-hidden player
  };
  const float speeds[4] = {230, 160, 80, 60};
  for (const Case& c : cases) {
    CharacterRecord* r = Character(c.id, c.loadState);
    r->pose = c.pose;
    r->flags = c.flags;
    r->y = 50;
    game.StartMotionQueue(r, speeds);
  }
  game.UpdateEntities();
  for (const Case& c : cases) {
    CharacterRecord* r = game.Data().FindCharacter(c.id);
    EXPECT_NEAR(models.Of(r->handle).transform.GetRow(3).y, c.y, 1e-4f) << std::hex << c.id;
    EXPECT_NEAR(models.Of(r->handle).alpha, c.alpha, 1e-6f) << std::hex << c.id;
  }
}

TEST_F(GameModelsTest, AJumpPointStartsTheJumpWhichEndsWhenTheModelLands) {
  CharacterRecord* r = Character(kPc, 1);
  const float speeds[4] = {230, 160, 80, 60};
  game.StartMotionQueue(r, speeds);
  const float at[3] = {0, 0, 0};
  const uint32_t t = game.Data().GetServerTime();
  // A stop sample 10 ms ahead that carries jump 64; the jump starts once the queue's time has
  // passed this point.
  game.AddStopSample(r, t + 10, at, 0.0f, 0, 64);
  ObjectHandle* model = r->handle;
  // At most four frames of 50 ms, so a jump that does not start ends in the ASSERT below and not
  // in an endless loop.
  for (int frame = 0; frame < 4 && !r->pendingJump; ++frame) {
    h.Clock().Advance(50);
    game.UpdateEntities();
  }
  ASSERT_EQ(r->pendingJump, 1u);
  EXPECT_EQ(Count(models.Calls(), "StartJump 64 0x10000002"), 1u);
  // Taken while in the air: the sample of the jump stays in the queue until the landing and is
  // then the one removed.
  const uint32_t before = r->motionQueue->SampleCount();
  game.UpdateEntities();  // still in the air
  EXPECT_EQ(r->pendingJump, 1u);
  models.Of(model).jumping = false;
  game.UpdateEntities();
  EXPECT_EQ(r->pendingJump, 0u);
  EXPECT_EQ(r->motionQueue->SampleCount(), before - 1);
  EXPECT_EQ(Count(models.Calls(), "StartJump 64 0x10000002"), 1u);
}

// A step waits while the model is busy (action 30) and starts when it is idle (2 or 0). Step 61
// plays at the factor 1.5; the last step, 62, plays at 1.0, so the model does not stay at the
// changed speed, and the count goes to 0.
TEST_F(GameModelsTest, AnAnimationSequencePlaysEachStepWhenTheModelIsIdleThenRate1) {
  CharacterRecord* r = Character(kPc, 1);
  r->animations.count = 2;
  r->animations.ids[0] = 61;
  r->animations.ids[1] = 62;
  r->animations.factor = 1.5f;
  models.Of(r->handle).action = 30;  // busy: waits
  game.UpdateEntities();
  EXPECT_EQ(models.Of(r->handle).action, 30);
  models.Of(r->handle).action = 2;
  game.UpdateEntities();
  EXPECT_EQ(models.Of(r->handle).action, 61);
  EXPECT_FLOAT_EQ(models.Of(r->handle).speed, 1.5f);
  models.Of(r->handle).action = 0;
  game.UpdateEntities();
  EXPECT_EQ(models.Of(r->handle).action, 62);
  EXPECT_FLOAT_EQ(models.Of(r->handle).speed, 1.0f);
  EXPECT_EQ(r->animations.count, 0u);
  r->animations.count = 0xFFFFFFFF;  // a count beyond the five ids stops at five
  // Position 5 is just past the five ids, so with the count held to five there is nothing left to
  // play and no read beyond the array.
  r->animations.position = 5;
  models.ClearCalls();
  game.UpdateEntities();
  EXPECT_FALSE(Has(models.Calls(), "PlayAction"));
}

// ---- Combat ---------------------------------------------------------------------------------

// The own character's hit sound is the one its scene entry chose by its model (base 3: 112).
TEST_F(GameModelsTest, HitsPlayPainOverTheOwnAndPlayerModelsAndAvoidsTheReactionAndSound109) {
  TestSceneWorld world;
  game.SetSceneWorld(&world);
  LoadOneSceneMap(h, game, 5);
  const SceneEntry entry{5, kOwn, 0x23, 0, 0, 0, 0};
  game.LoadScene(&entry);
  // The world is a local of this test and the game outlives it, so the game must let go of it
  // before the test ends.
  game.SetSceneWorld(nullptr);
  ASSERT_EQ(game.FrontEnd().sceneId, 5u);
  h.Audio().ClearCalls();
  CharacterRecord* pc = Character(kPc, 1);
  CharacterRecord* npc = Character(kNpc, 2);
  models.Of(pc->handle).transform.SetTranslation(10, 0, 0);
  models.Of(npc->handle).transform.SetTranslation(0, 0, 30);
  game.PlayCombatHit(kOwn, 5);
  game.PlayCombatHit(kPc, 5);
  game.PlayCombatHit(kNpc, 5);
  // Pain plays over what the model plays.
  EXPECT_EQ(models.Of(models.Own()).overlay, 49);
  EXPECT_EQ(models.Of(pc->handle).overlay, 49);
  EXPECT_EQ(models.Of(models.Own()).action, -1);
  EXPECT_EQ(models.Of(npc->handle).overlay, -1);  // non-players show no pain
  EXPECT_EQ(models.Of(npc->handle).action, -1);
  // Three hits landed but one sound played: a value of 5 is heard only for the own character.
  EXPECT_EQ(h.Audio().Calls().size(), 1u);
  EXPECT_EQ(h.Audio().Calls()[0].rfind("PlaySound 112 ", 0), 0u);
  h.Audio().ClearCalls();
  // The own model has to be idle for the reaction; -2 then plays action 24 and sound 109 on any
  // known character, non-players included.
  models.Of(models.Own()).action = 0;
  game.PlayCombatHit(kOwn, -2);
  game.PlayCombatHit(kNpc, -2);
  game.PlayCombatHit(kNpc, -1);  // a miss: nothing
  game.PlayCombatHit(0x10000099, -2);
  EXPECT_EQ(models.Of(models.Own()).action, 24);
  EXPECT_EQ(models.Of(npc->handle).action, 24);
  // Two sounds for four calls: the miss and the unknown id are silent.
  ASSERT_EQ(h.Audio().Calls().size(), 2u);
  EXPECT_EQ(h.Audio().Calls()[0].rfind("PlaySound 109 ", 0), 0u);
}

// The combat feedback message through the game's protocol: a hit on the own character plays the
// pain action over what its model plays.
TEST_F(GameModelsTest, AHitFromTheServerPlaysThePainOverlayOnTheOwnModel) {
  game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net, *game.Services().clock,
                                                       game));
  auto* protocol = static_cast<CHXO_GameProtocol*>(game.Protocol());
  const std::vector<uint8_t> hit = {5, 0, 0, 0, 0x01, 0, 0, 0x10, 25, 0, 0, 0, 40, 0, 0, 0};  // attacker 5, 25 points
  MsgHeader& m = protocol->RecvMsg();
  // The message is laid directly into the receive buffer with its id and length, as if it had been
  // read from the net; the dispatch returns 1 when it was handled.
  m.id = 0x5002;
  m.length = static_cast<uint16_t>(hit.size());
  std::copy(hit.begin(), hit.end(), m.payload);
  ASSERT_EQ(protocol->DispatchGameMsg(), 1);
  EXPECT_EQ(models.Of(models.Own()).overlay, 49);
  EXPECT_EQ(models.Of(models.Own()).action, -1);
}

TEST_F(GameModelsTest, CombatLinesNameOnlyCharactersWithModelNameAndNoRemoval) {
  struct Case { bool model; uint32_t removal; int32_t nameLength; IHXO_ProtocolHost::NameState state; };
  // The first row has a model, a name and no removal; each row after it breaks one of the three
  // conditions. An id without any record gives kNoRecord, which is a different answer from
  // kUnusable.
  const Case cases[] = {
      {true, 0, 3, IHXO_ProtocolHost::NameState::kNamed},
      {false, 0, 3, IHXO_ProtocolHost::NameState::kUnusable},
      {true, 1, 3, IHXO_ProtocolHost::NameState::kUnusable},
      {true, 0, 0, IHXO_ProtocolHost::NameState::kUnusable},
  };
  uint32_t id = 0x10000010;
  for (const Case& c : cases) {
    CharacterRecord* r = Character(id, 1, c.model);
    r->removalPending = c.removal;
    r->nameLength = c.nameLength;
    EXPECT_EQ(game.CombatNameState(id), c.state) << std::hex << id;
    ++id;
  }
  EXPECT_EQ(game.CombatNameState(0x10000099), IHXO_ProtocolHost::NameState::kNoRecord);
}

// The arguments are the attacker, the target and the health in percent. A hit on the own character
// stores the attacker, and 0 does not overwrite the one stored. A hit on another character stores
// its health in the record.
TEST_F(GameModelsTest, HealthGoesToTheRecordAndTheAttackerIsRememberedForTheOwn) {
  CharacterRecord* pc = Character(kPc, 1);
  game.ApplyCombatHealth(kPc, kOwn, 40);
  EXPECT_EQ(game.m_World.lastAttacker, kPc);
  game.ApplyCombatHealth(0, kOwn, 40);  // no attacker: kept
  EXPECT_EQ(game.m_World.lastAttacker, kPc);
  game.ApplyCombatHealth(kOwn, kPc, 30);
  EXPECT_EQ(pc->healthPercent, 30u);
  game.ApplyCombatHealth(kOwn, 0x10000099, 30);  // unknown: nothing
}

TEST_F(GameModelsTest, DeadAndRestingPosesAreKeptThroughAStanceChange) {
  struct Case { uint8_t loadState; uint8_t pose; int32_t mode; };
  // Mode 9 lies outside the six modes and marks a model that was left alone. A dead player goes
  // back to 5 and a seated one to 4, and their movement freeze ends; a standing player and a
  // non-player keep both the 9 and the freeze.
  const Case cases[] = {{1, 1, 5}, {1, 2, 4}, {1, 0, 9}, {2, 1, 9}};
  uint32_t id = 0x10000020;
  for (const Case& c : cases) {
    CharacterRecord* r = Character(id, c.loadState);
    r->pose = c.pose;
    r->movementFreeze = 1;
    models.Of(r->handle).mode = 9;
    game.KeepPoseAfterStance(id);
    EXPECT_EQ(models.Of(r->handle).mode, c.mode);
    EXPECT_EQ(r->movementFreeze, c.mode == 9 ? 1u : 0u);
    ++id;
  }
  DeliverEntityState(game, kOwn, 2);
  models.Of(models.Own()).mode = 9;
  game.KeepPoseAfterStance(kOwn);
  EXPECT_EQ(models.Of(models.Own()).mode, 4);
}

// ---- The attack repeat ----------------------------------------------------------------------

// The game with its own protocol on the wire: attack mode 2 from the zone repeats the attack
// request every 2,000 ms while the target lives; each stop point ends the repeat, and a character
// the player chooses after it (a merchant) is never attacked.
enum class AttackStop {
  kZone,            // the zone's message
  kOutOfRange,      // the half-second check finds the target beyond 3,000 units
  kSceneLoad,       // the scene entry
  kClickOnNothing,  // a left click that picks no entity
};
struct AttackStopRow {
  const char* name;
  AttackStop step;
  // The id and the payload are used by kZone rows only; the other steps leave them at their
  // defaults.
  uint16_t id = 0;  // the zone's message that stops it
  std::vector<uint8_t> payload = {};
};
// Lets the test library print a row by its name and not as a dump of its bytes.
void PrintTo(const AttackStopRow& r, std::ostream* os) { *os << r.name; }

class AttackRepeatTest : public GameModelsTest {
 protected:
  void SetUp() override {
    GameModelsTest::SetUp();
    // With the recording double taken away, the attack requests reach the net double, where
    // AttacksSent reads them.
    game.SetRequests(nullptr);  // requests go out through the protocol
    h.Clock().Set(1000);
    game.SetInWorld(1);
    npc = Character(kNpc, 2);
    game.SelectTarget(npc, 0);  // the player's click
    // The byte in the message is one above the mode it sets: 3 gives attack mode 2, and 2 gives
    // mode 1.
    Frame(ZoneMessage{0x5001, {3}});  // the zone: attack mode 2
    h.Net().ClearSent();
  }
  // A zone message taken by the game's protocol (this game's frame steps record what they
  // dispatch), then a frame of the game.
  void Frame(std::optional<ZoneMessage> zone = std::nullopt) {
    if (zone) DeliverGameMsg(game, *zone);
    game.UpdateFrame(1);
  }
  // Attack requests on the wire since the last look, with their targets.
  std::vector<uint32_t> AttacksSent() {
    // An attack request has id 0x5000 and 12 bytes, with the target in the last four. The sent
    // list is cleared at the end, so two looks do not count the same request twice.
    std::vector<uint32_t> targets;
    for (const SentMessage& m : h.Net().Sent())
      if (m.id == 0x5000 && m.payload.size() == 12) targets.push_back(platform::LoadU32LE(m.payload.data() + 8));
    h.Net().ClearSent();
    return targets;
  }
  CharacterRecord* npc = nullptr;
};
class AttackStopTest : public AttackRepeatTest, public ::testing::WithParamInterface<AttackStopRow> {};

// Nothing goes out at 1999 ms and the request goes out at 2000. When mode 2 comes again 1000 ms
// into a beat, the next request still follows 1000 ms later; a restarted timer would need 2000.
TEST_F(AttackRepeatTest, AttackModeTwoSendsTheAttackRequestAgainEvery2000Ms) {
  EXPECT_EQ(game.AttackMode(), 2);
  h.Clock().Advance(1999);
  Frame();
  EXPECT_TRUE(AttacksSent().empty());
  h.Clock().Advance(1);
  Frame();
  EXPECT_EQ(AttacksSent(), std::vector<uint32_t>{kNpc});
  h.Clock().Advance(2000);
  Frame();
  EXPECT_EQ(AttacksSent(), std::vector<uint32_t>{kNpc});
  // Attack mode 2 again from the zone keeps the beat; mode 1 ends the repeat.
  h.Clock().Advance(1000);
  Frame(ZoneMessage{0x5001, {3}});
  h.Clock().Advance(1000);
  Frame();
  EXPECT_EQ(AttacksSent(), std::vector<uint32_t>{kNpc});
  Frame(ZoneMessage{0x5001, {2}});
  h.Clock().Advance(4000);
  Frame();
  EXPECT_TRUE(AttacksSent().empty());
}

TEST_P(AttackStopTest, NoAttackRequestAfterTheStopPointNorForAMerchantChosenThen) {
  const AttackStopRow& row = GetParam();
  // The half-second range check hangs on these timers, so the out-of-range row needs them running.
  game.StartRefreshTimers();
  h.Clock().Advance(2000);
  Frame();
  // Shows that the repeat is running before the stop; without this, the silence afterwards would
  // prove nothing.
  ASSERT_EQ(AttacksSent(), std::vector<uint32_t>{kNpc});
  switch (row.step) {
    case AttackStop::kZone: Frame(ZoneMessage{row.id, row.payload}); break;
    case AttackStop::kOutOfRange:
      // The distance is compared as a square: 3,000 * 3,000 = 9,000,000, so this is just beyond
      // the limit.
      steps.targetDistanceSquared = 9000001.0f;
      h.Clock().Advance(500);
      Frame();
      steps.targetDistanceSquared = -1.0f;
      break;
    case AttackStop::kSceneLoad: EnterWorld(game, kOwn); break;
    case AttackStop::kClickOnNothing:
      game.OnClick(10, 10, CBRG_InputHandler::kButtonLeft, 0);
      Frame();
      break;
  }
  EXPECT_EQ(game.AttackMode(), 1);
  // A whole beat passes, so a repeat that was still running would show here.
  h.Clock().Advance(2000);
  Frame();
  EXPECT_TRUE(AttacksSent().empty());
  // The player then clicks a merchant: nothing attacks it in the next 5 s.
  CharacterRecord* merchant = Character(kMerchant, 2);
  game.TargetEntityById(kMerchant);
  ASSERT_EQ(game.Data().m_pTarget, merchant);
  // Twenty frames of 250 ms make 5,000 ms, long enough for two beats of the repeat.
  for (int i = 0; i < 20; ++i) {
    h.Clock().Advance(250);
    Frame();
  }
  EXPECT_TRUE(AttacksSent().empty());
}

// Message 0x1002 serves three rows that differ in character and state: the target dead (1), the
// own character dead (1) and the own character seated (2).
const AttackStopRow kAttackStopRows[] = {
    {"TargetDies", AttackStop::kZone, 0x1002, EntityStatePayload(kNpc, 1, 0)},
    {"TargetRemoved", AttackStop::kZone, 0x1003, PayloadBuilder(8).Put(4, kNpc).Bytes()},
    {"ZoneClearsTheTarget", AttackStop::kZone, 0x1000, PayloadBuilder(12).Bytes()},
    {"TargetOutOfRange", AttackStop::kOutOfRange},
    {"SceneLoad", AttackStop::kSceneLoad},
    {"ClickOnNothing", AttackStop::kClickOnNothing},
    {"OwnDeath", AttackStop::kZone, 0x1002, EntityStatePayload(kOwn, 1, 0)},
    {"OwnSeated", AttackStop::kZone, 0x1002, EntityStatePayload(kOwn, 2, 0)},
    {"WeaponPutAway", AttackStop::kZone, 0x5004, WeaponPayload(kOwn, 0)},
    {"StanceWithoutWeapon", AttackStop::kZone, 0x5003, StancePayload(kOwn, 0, 2)},
};
INSTANTIATE_TEST_SUITE_P(StopPoints, AttackStopTest, ::testing::ValuesIn(kAttackStopRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
