// Targeting on the harness: nearest-entity cycling by distance, following range, the last
// attacker, reply names, party rows and what a target change closes and sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "client/game/Game.h"
#include "engine/world/GOManager.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/common/ModelFiles.h"
#include "tools/writers/CharacterWriters.h"

namespace {

using namespace hx::test;

class GameTargetingTest : public PanelGameTest {
 protected:
  // A character at distance d along z from the own character at the origin, its model drawn there.
  CharacterRecord* At(uint32_t id, float d, uint8_t loadState = 1, bool model = true) {
    CharacterRecord* r = game.Data().AddCharacter(id);
    r->z = d;
    r->loadState = loadState;
    r->healthPercent = 100;
    if (model) {
      ObjectHandle& own = handles.emplace_back();
      own.m_Id = id;
      own.m_Type = loadState == 1 ? kHandlePlayerCharacter : kHandleNonPlayerCharacter;
      r->handle = &own;
      Draw(*r, d);
    }
    return r;
  }
  // The character's model drawn at distance d along z.
  void Draw(const CharacterRecord& r, float d) {
    auto& placed = w.placedAt;
    placed.erase(std::remove_if(placed.begin(), placed.end(), [&](const auto& p) { return p.first == r.handle; }), placed.end());
    placed.emplace_back(r.handle, CBRG_Vector3{0.0f, 0.0f, d});
  }
  uint32_t TargetId() { return game.Data().m_pTarget ? game.Data().m_pTarget->id : 0; }
  bool Said(uint32_t textId, uint32_t colour) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "AddSystemMsg \"T%u\" 0x%08x 1", textId, colour);
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), std::string(expected)) != calls.end();
  }
  bool Sent(const std::string& line) {
    const std::vector<std::string> c = Sends();
    return std::find(c.begin(), c.end(), line) != c.end();
  }
  // The friendly filter page with its boxes ticked to the mask, then applied.
  void TickFriendlyFilters(uint32_t mask) {
    game.OpenFriendlyFilters(0);
    ToggleFiltersTo(game, game.Data().m_dwFriendlyFilters, mask);
    game.ApplyFilterOptions();
    p->ClearCalls();
  }

  std::deque<ObjectHandle> handles;
};

TEST_F(GameTargetingTest, NearestPlayerKeyCyclesOutwardThenWrapsToTheNearest) {
  At(10, 10.0f);
  At(20, 20.0f);
  At(30, 30.0f);
  std::vector<uint32_t> picked;
  for (int i = 0; i < 4; ++i) {
    game.TargetNextNearest(1);
    picked.push_back(TargetId());
  }
  EXPECT_EQ(picked, (std::vector<uint32_t>{10, 20, 30, 10}));
  EXPECT_TRUE(Sent("SendTargetRequest 30"));
  EXPECT_TRUE(Sent("SendTargetDataRequest 20"));
}

// The key measures where the characters are drawn: a walker whose last step put its record far
// away while its model is still near is the nearest, and the one standing between comes next.
TEST_F(GameTargetingTest, NearestKeyMeasuresWhereTheModelsStandNotWhereTheirStepsEnd) {
  CharacterRecord* walker = At(10, 10.0f, 2);
  At(20, 20.0f, 2);
  walker->z = 500.0f;  // the end of the step it walks
  game.TargetNextNearest(2);
  EXPECT_EQ(TargetId(), 10u);
  game.TargetNextNearest(2);
  EXPECT_EQ(TargetId(), 20u);
}

// A round of presses picks each character once: after the target is set another way (here the
// party window's row), the next press starts a new round from it.
TEST_F(GameTargetingTest, NearestKeyRoundPicksEachOnceAndATargetSetAnotherWayStartsANewRound) {
  for (uint32_t id : {10u, 20u, 30u, 40u}) At(id, static_cast<float>(id));
  const auto press = [&] {
    game.TargetNextNearest(1);
    return TargetId();
  };
  EXPECT_EQ(press(), 10u);
  EXPECT_EQ(press(), 20u);
  EXPECT_EQ(press(), 30u);
  ASSERT_EQ(game.TargetEntityById(10), 1);
  EXPECT_EQ(press(), 20u);  // the old round would pass over 20 and 30
  EXPECT_EQ(press(), 30u);
  EXPECT_EQ(press(), 40u);
  EXPECT_EQ(press(), 10u);  // every one picked: the round starts again from the nearest
}

// With a single character the key keeps it and says there is nothing else; none at all says so too.
TEST_F(GameTargetingTest, NearestKeyWithOnlyTheTargetLeftKeepsItAndSaysSo) {
  game.TargetNextNearest(1);
  EXPECT_TRUE(Said(139, 0xFF00FF00u));
  At(10, 10.0f);
  game.TargetNextNearest(1);
  EXPECT_EQ(TargetId(), 10u);
  h.Ui().ClearCalls();
  game.TargetNextNearest(1);
  EXPECT_EQ(TargetId(), 10u);
  EXPECT_TRUE(Said(139, 0xFF00FF00u));
}

struct NearestCase {
  const char* name;
  int32_t kind;
  uint8_t loadState;
  uint8_t pose;
  uint32_t flags;
  uint32_t flagType;
  uint32_t friendlyMask;
  float distance;
  bool chosen;
};

const NearestCase kNearestCases[] = {
    {"PlayerBeyond3000NeverChosen", 1, 1, 0, 0, 0, 0, 3001.0f, false},
    {"PlayerAt3000Chosen", 1, 1, 0, 0, 0, 0, 3000.0f, true},
    {"DeadPlayerSkipped", 1, 1, 1, 0, 0, 0, 50.0f, false},
    {"NpcWithoutObjectFlag", 2, 2, 0, 0, 0, 0, 50.0f, true},
    {"NpcWithObjectFlagIsNoNpc", 2, 2, 0, 1, 0, 0, 50.0f, false},
    {"DeadObjectStillAnObject", 3, 2, 1, 1, 0, 0, 50.0f, true},
    {"FriendlySideInMask", 4, 1, 0, 0, 55002, 1u << 2, 50.0f, true},
    {"FriendlySideNotInMask", 4, 1, 0, 0, 55002, 1u << 3, 50.0f, false},
    {"NoSideFriendlyByBitZero", 4, 1, 0, 0, 0, 1u, 50.0f, true},
    {"HostileNpcOutsideMask", 5, 2, 0, 0, 55003, 1u << 2, 50.0f, true},
    {"HostileSkipsFriendly", 5, 1, 0, 0, 55003, 1u << 3, 50.0f, false},
    {"UnknownClassDoesNothing", 6, 1, 0, 0, 0, 0, 50.0f, false},
};

class NearestTest : public ::testing::WithParamInterface<NearestCase>, public GameTargetingTest {};

TEST_P(NearestTest, ChoosesOnlyCharactersOfTheClassWithinRange) {
  const NearestCase& c = GetParam();
  CharacterRecord* r = At(40, c.distance, c.loadState);
  r->pose = c.pose;
  r->flags = c.flags;
  r->flagType = c.flagType;
  TickFriendlyFilters(c.friendlyMask);
  game.TargetNextNearest(c.kind);
  EXPECT_EQ(TargetId(), c.chosen ? 40u : 0u);
  EXPECT_EQ(Said(139, 0xFF00FF00u), !c.chosen && c.kind <= 5);
}

INSTANTIATE_TEST_SUITE_P(Classes, NearestTest, ::testing::ValuesIn(kNearestCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTargetingTest, CharacterWithoutAModelOnlyHasItsDataRequested) {
  At(50, 100.0f, 1, false);
  game.TargetNextNearest(1);
  EXPECT_EQ(TargetId(), 0u);
  EXPECT_TRUE(Sent("SendUnknownEntityRequest 50 0 50"));
}

struct FollowCase {
  const char* name;
  int32_t mode;
  float distance;
  int result;
  uint32_t text;
};

const FollowCase kFollowCases[] = {
    {"Mode0From1499Starts", 0, 1499.0f, 1, 2095},
    {"Mode0From1500Fails", 0, 1500.0f, 0, 2097},
    {"Mode1From1500Fails", 1, 1500.0f, 0, 1059},
    {"Mode2From1500Fails", 2, 1500.0f, 0, 1059},
    {"Mode1From1499StartsSilently", 1, 1499.0f, 1, 0},
};

class FollowTest : public ::testing::WithParamInterface<FollowCase>, public GameTargetingTest {};

TEST_P(FollowTest, StartsOnlyWithinFifteenHundredUnits) {
  const FollowCase& c = GetParam();
  game.SelectTarget(At(60, c.distance), 1);
  h.Ui().ClearCalls();
  ASSERT_EQ(game.m_Control.mouseLook, 1);  // the scene entry's camera, as the configuration keeps it
  EXPECT_EQ(game.FollowTarget(c.mode), c.result);
  EXPECT_EQ(game.Panels().followId, c.result ? 60u : 0u);
  if (c.text) {
    EXPECT_TRUE(Said(c.text, 0xFFFF00FFu));
  }
  // A follow that started turns the follow camera after the character.
  EXPECT_EQ(game.m_FollowCamera.turning, c.result == 1);
}

INSTANTIATE_TEST_SUITE_P(Range, FollowTest, ::testing::ValuesIn(kFollowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTargetingTest, FollowWithoutTargetOrWhileDeadRefuses) {
  EXPECT_EQ(game.FollowTarget(0), 0);
  EXPECT_TRUE(Said(1105, 0xFFFF00FFu));
  game.SelectTarget(At(61, 10.0f), 1);
  game.SetEntityState(1, 1, 0);  // what the entity state message calls (this fixture's protocol records)
  EXPECT_EQ(game.FollowTarget(0), 0);
  EXPECT_TRUE(Said(1040, 0xFFFF00FFu));
}

struct ChangeCase {
  const char* name;
  int32_t followCamera;
  int32_t locked;
  int32_t silent;
  bool stopAttack;
};

const ChangeCase kChangeCases[] = {
    {"FollowCameraSilentSendsStop", 1, 0, 1, true},
    {"FollowCameraServerChoiceNoStop", 1, 0, 0, false},
    {"LockedCameraNoStop", 1, 1, 1, false},
    {"NoFollowCameraNoStop", 0, 0, 1, false},
};

class TargetChangeTest : public ::testing::WithParamInterface<ChangeCase>, public GameTargetingTest {};

TEST_P(TargetChangeTest, ClosesTradeWindowsAndStopsAttackOnlyWithFollowCameraAndSilent) {
  const ChangeCase& c = GetParam();
  game.ResetCamera(c.followCamera);  // the mouse-look key's camera switch
  if (c.locked) StartServerCameraOrbit(game);
  DispatchWithGameProtocol(game, 0x701F, std::vector<uint8_t>(108, 0));  // the stash's contents
  p->ClearCalls();
  for (HXO_UIWindow win : {UIWIN_MERCHANT, UIWIN_SHOP, UIWIN_STASH}) ui.open[win] = 1;
  game.SelectTarget(At(70, 10.0f), c.silent);
  EXPECT_EQ(ui.open[UIWIN_MERCHANT], 0);
  EXPECT_EQ(ui.open[UIWIN_SHOP], 0);
  EXPECT_EQ(ui.open[UIWIN_STASH], 0);
  EXPECT_EQ(Sent("SendStopAttack"), c.stopAttack);
  EXPECT_EQ(Sent("SendTargetDataRequest 70"), c.silent == 1);
}

INSTANTIATE_TEST_SUITE_P(Change, TargetChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two animated objects of the game's engine (the character kit: its last clip is the default,
// the others its idles), each an object entity with a handle as the handle pool makes them.
class AnimatedTargetTest : public GameTargetingTest {
 protected:
  AnimatedTargetTest() {
    for (const auto& [name, bytes] : hx::data::MakeCharacterKit().files) h.Folder().Write(name, AsString(bytes));
    game.Engine().FileSystem().AddSearchDir(h.Folder().Path().c_str());
    for (int i = 0; i < 2; ++i) {
      GORecord* record = game.Engine().GameObjects().LoadAnimatedGO(
          hx::data::CharacterKit::kModel, hx::data::CharacterKit::kSkeleton, CBRG_Matrix(), kGONodeAnimate, 0, 0.0f, 0);
      objects[i] = record;
      if (!record) continue;
      handles[i].m_Id = 0x20000010u + static_cast<uint32_t>(i);
      handles[i].m_Type = kHandleGameObject;
      handles[i].m_pObject = record;
      record->handle = &handles[i];
      // The world's object message gives the record its handle through the engine's handle
      // pool, which the harness does not run.
      game.Data().AddObject(handles[i].m_Id)->handle = &handles[i];
    }
  }
  ~AnimatedTargetTest() override {
    for (GORecord* record : objects)
      if (record) game.Engine().GameObjects().ReleaseObject(record);
  }
  CBRG_AnimController& Controller(int i) { return objects[i]->AnimNode()->m_Controller; }
  // The object's animation as the engine's frames drive it, a second on.
  void Animate(int i) { Controller(i).Update(game.Engine().WorldTime() + 1.0f, CBRG_Matrix()); }
  // The clip the controller plays or blends into.
  int32_t Playing(int i) {
    const CBRG_AnimController& c = Controller(i);
    return c.m_Blending ? c.m_Pending : c.m_Current;
  }

  GORecord* objects[2] = {};
  ObjectHandle handles[2];
};

TEST_F(AnimatedTargetTest, TheNewTargetPlaysItsDefaultAndThePreviousGoesBackToItsIdles) {
  ASSERT_NE(objects[0], nullptr) << h.Folder().Read("BRGEngineLog.txt");
  ASSERT_NE(objects[1], nullptr);
  ASSERT_EQ(Playing(0), hx::data::CharacterKit::kIdleClip);
  const int32_t defaultClip = Controller(0).m_Default;
  ASSERT_NE(defaultClip, hx::data::CharacterKit::kIdleClip);
  ASSERT_EQ(game.TargetEntityById(handles[0].m_Id), 1);
  EXPECT_EQ(Playing(0), defaultClip);
  EXPECT_EQ(Playing(1), hx::data::CharacterKit::kIdleClip);
  // The engine's frames blend the object into its default clip.
  Animate(0);
  ASSERT_EQ(Controller(0).m_Current, defaultClip);
  ASSERT_EQ(game.TargetEntityById(handles[1].m_Id), 1);
  EXPECT_EQ(Playing(1), defaultClip);
  EXPECT_LT(Playing(0), Controller(0).m_RandomRange);  // one of its idles
  // Cleared: the last target goes back to its idles too.
  Animate(1);
  game.ClearTarget();
  EXPECT_LT(Playing(1), Controller(1).m_RandomRange);
}

TEST_F(GameTargetingTest, ServerConfirmationAnnouncesThePlayerByName) {
  CharacterRecord* r = At(80, 10.0f);
  EXPECT_TRUE(game.SelectServerTarget(r));
  const auto& calls = h.Ui().Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "AddSystemMsg \"T105:80\" 0xff00ff00 1"), calls.end());
  EXPECT_FALSE(Sent("SendTargetDataRequest 80"));
}

TEST_F(GameTargetingTest, LastAttackerOutOfRangeKeptMissingForgotten) {
  At(90, 3001.0f);
  game.ApplyCombatHealth(90, 1, 80);  // a blow from 90 on the own character
  game.TargetLastAttacker();
  EXPECT_EQ(TargetId(), 0u);
  EXPECT_EQ(game.m_World.lastAttacker, 90u);
  game.Data().FindCharacter(90)->x = 100.0f;
  game.Data().FindCharacter(90)->z = 100.0f;
  game.TargetLastAttacker();
  EXPECT_EQ(TargetId(), 90u);
  EXPECT_TRUE(Sent("SendTargetRequest 90"));
  // The own character turns to face it (an eighth of a turn short of a whole one).
  EXPECT_NEAR(game.m_World.facing, 6.2831853f - 0.7853982f, 1e-4f);
  game.ApplyCombatHealth(91, 1, 70);
  game.TargetLastAttacker();
  EXPECT_EQ(game.m_World.lastAttacker, 0u);
}

TEST_F(GameTargetingTest, ReplyNameMatchesOnlyTheWholeName) {
  CharacterRecord* bobby = At(100, 10.0f);
  std::copy_n(u"Bobby", 5, bobby->name);
  bobby->nameLength = 5;
  const std::u16string tell = u"/tell Bob hi";  // the last one told is the one to reply to
  game.PreprocessChatCommand(tell.data(), static_cast<int32_t>(tell.size()));
  ASSERT_GE(game.Data().m_nChatNameSelected, 0);
  game.TargetReplyName();
  EXPECT_EQ(TargetId(), 0u);
  CharacterRecord* bob = At(101, 20.0f);
  std::copy_n(u"Bob", 3, bob->name);
  bob->nameLength = 3;
  game.TargetReplyName();
  EXPECT_EQ(TargetId(), 101u);
  game.ClearReplyName();
  EXPECT_EQ(game.Data().m_nChatNameSelected, -1);
  EXPECT_TRUE(Said(291, 0xFFFF00FFu));
}

struct PartyCase {
  const char* name;
  int32_t count;
  int32_t first;
  int32_t n;
  int32_t skipOwn;
  uint32_t target;
};

const PartyCase kPartyCases[] = {
    {"ThirdRowOfFirstPage", 4, 0, 3, 0, 111},
    {"PageOffsetCounts", 4, 1, 3, 0, 112},
    {"SkipOwnCountsOthers", 4, 0, 2, 1, 111},
    {"PastCountIgnored", 3, 0, 4, 0, 0},
    {"CountBeyondArrayBounded", 50, 0, 11, 0, 0},
    {"RowZeroIgnored", 4, 0, 0, 0, 0},
};

class PartyTest : public ::testing::WithParamInterface<PartyCase>, public GameTargetingTest {};

TEST_P(PartyTest, TargetsTheRowsMemberWithinTheArray) {
  const PartyCase& c = GetParam();
  const std::vector<uint32_t> ids = {110, 1, 111, 112};
  for (uint32_t id : ids)
    if (id != 1) At(id, 10.0f);
  DeliverPartyData(game, ids, static_cast<uint8_t>(c.count));
  for (int32_t i = 0; i < c.first; ++i) game.PagePartyMembers(0);  // the party window's next-page button
  ASSERT_EQ(game.Data().m_Party.firstShown, static_cast<uint32_t>(c.first));
  game.TargetPartyMember(c.n, c.skipOwn);
  EXPECT_EQ(TargetId(), c.target);
}

INSTANTIATE_TEST_SUITE_P(Rows, PartyTest, ::testing::ValuesIn(kPartyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTargetingTest, InputTargetingReachesTheGamesOwnOperations) {
  At(120, 10.0f);
  game.ResetCamera(0);  // the free camera: a new target stops no attack
  CHXO_Game& ops = game;
  ops.TargetNextNearest(1);
  EXPECT_EQ(TargetId(), 120u);
  ops.SendTargetRequest(0);
  ops.AttackTarget(2);
  EXPECT_EQ(ops.FollowTarget(0), 1);
  EXPECT_EQ(Sends(), (std::vector<std::string>{"SendTargetRequest 120", "SendTargetDataRequest 120", "SendTargetRequest 0",
                                               "SendAttackRequest 2"}));
}

// The game's own steps measure the target through its model (the half-second check drops a target
// beyond 3,000 units by it, through the game's ClearTarget); no target, or one without a model,
// measures negative.
TEST_F(GameTargetingTest, OwnStepsMeasureTheTargetThroughItsModelAndTheGameClearsIt) {
  CHXO_PendingSteps own(game);
  EXPECT_LT(own.GetTargetDistanceSquared(), 0.0f);
  CharacterRecord* far = At(40, 10.0f);
  game.SelectTarget(far, 1);
  ASSERT_EQ(TargetId(), 40u);
  Draw(*far, 3001.0f);  // where its model stands
  EXPECT_NEAR(own.GetTargetDistanceSquared(), 3001.0f * 3001.0f, 1.0f);
  far->handle = nullptr;
  EXPECT_LT(own.GetTargetDistanceSquared(), 0.0f);
  game.ClearTarget();
  EXPECT_EQ(TargetId(), 0u);
  EXPECT_LT(own.GetTargetDistanceSquared(), 0.0f);
}

// The input's chat-input and cursor operations.
TEST_F(GameTargetingTest, InputChatOperationsReachTheGame) {
  CHXO_Game& ops = game;
  ops.TypeIntoChatInput(u"/x", 2u);
  EXPECT_EQ(h.Ui().Typed(946), u"/x");
  ops.TypeIntoChatInput(u"/", 1u);
  EXPECT_EQ(h.Ui().Typed(946), u"/") << "typing replaces what the input held";
  EXPECT_EQ(ops.TypeReplyPrefix(), 0) << "no recent name to reply to";
  ops.CancelPendingAction(1049);
  EXPECT_TRUE(std::any_of(h.Ui().Calls().begin(), h.Ui().Calls().end(),
                          [](const std::string& c) { return c.rfind("AddSystemMsg \"T1049\"", 0) == 0; }));
}

}  // namespace
