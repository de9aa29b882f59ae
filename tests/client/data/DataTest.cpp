/*
 * Checks CHXO_Data through its public calls and fields: entity tables, names, recent chat
 * partners, scene and map look-ups, server time and start values. Tests built on DataTest get a
 * new store and a clock they move by hand, so the age of a cached entry or the passing of server
 * time is exact. Several tests look a record up before changing it, because that look-up fills the
 * one-entry cache which the change must then keep correct. The timing test builds its own store,
 * since it hands a call recorder to the constructor.
 */
#include "client/data/Data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "client/game/Game.h"
#include "foundation/TickTimer.h"
#include "tests/client/harness/Harness.h"

namespace {

using hx::test::TestClock;
using hx::test::TestPerfCounters;

// Gives n consecutive letters from first, starting over after 26, so a text cut at the wrong place
// compares unequal. Units(25) runs from a to y, and Units(3, u'p') is "pqr".
std::u16string Units(size_t n, char16_t first = u'a') {
  std::u16string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(first + i % 26));
  return s;
}

class DataTest : public ::testing::Test {
 protected:
  // Declared before m_Data, so it is constructed first and destroyed last; the store never exists
  // without the test clock.
  TestClock m_Clock{1000};
  CHXO_Data m_Data;
};

// ---- Registries -------------------------------------------------------------------------------

TEST_F(DataTest, OneEntryCacheAnswersOnlyForItsOwnKind) {
  ASSERT_NE(m_Data.AddObject(5), nullptr);
  EXPECT_NE(m_Data.FindObject(5), nullptr);  // now in the one-entry cache
  // The cached record has the right id but is an object, so an id match alone must not answer a
  // character look-up.
  EXPECT_EQ(m_Data.FindCharacter(5), nullptr);
  EXPECT_EQ(m_Data.FindEntity(5)->kind, kEntityKindObject);
  CharacterRecord* c = m_Data.AddCharacter(6);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(m_Data.FindEntity(6), c);
  EXPECT_EQ(m_Data.FindObject(6), nullptr);
}

// The two kinds start differently: characters with loadState 1 and kind 0, objects with loadState
// 3 and kind 1. An empty motion queue is expected on the character.
TEST_F(DataTest, NewRecordsCarryTheirStartValues) {
  CharacterRecord* c = m_Data.AddCharacter(10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->loadState, 1);
  EXPECT_EQ(c->kind, 0);
  EXPECT_EQ(c->nameTag, -1);
  EXPECT_EQ(c->nameTag2, -1);
  EXPECT_EQ(c->healthPercent, 100);
  ASSERT_NE(c->motionQueue, nullptr);
  EXPECT_EQ(c->motionQueue->SampleCount(), 0u);
  EntityRecord* o = m_Data.AddObject(11);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->loadState, 3);
  EXPECT_EQ(o->kind, 1);
  EXPECT_EQ(o->nameTag, -1);
}

TEST_F(DataTest, DuplicateAddsReturnNullAndChangeNothing) {
  CharacterRecord* c = m_Data.AddCharacter(7);
  // A marker value: if the second add reset the record before returning null, 0x1234 would be
  // gone.
  c->flags = 0x1234;
  EXPECT_EQ(m_Data.AddCharacter(7), nullptr);
  EXPECT_EQ(m_Data.CharacterCount(), 1u);
  EXPECT_EQ(m_Data.FindCharacter(7)->flags, 0x1234u);
  // Id 7 is already a character, yet the object add succeeds. Ids are unique per table, not across
  // both.
  EntityRecord* o = m_Data.AddObject(7);
  o->label = 9;
  EXPECT_EQ(m_Data.AddObject(7), nullptr);
  EXPECT_EQ(m_Data.ObjectCount(), 1u);
  EXPECT_EQ(m_Data.FindObject(7)->label, 9u);
}

TEST_F(DataTest, RemovingTheCachedRecordClearsTheCache) {
  m_Data.AddCharacter(3);
  // This find is what loads the cache; the add alone does not. Without it the removal would be
  // tested against the table only.
  ASSERT_NE(m_Data.FindCharacter(3), nullptr);
  m_Data.RemoveCharacterById(3);
  EXPECT_EQ(m_Data.FindCharacter(3), nullptr);
  m_Data.AddObject(4);
  ASSERT_NE(m_Data.FindObject(4), nullptr);
  m_Data.RemoveObjectById(4);
  EXPECT_EQ(m_Data.FindObject(4), nullptr);
  // A reused node under a new id is not taken for the old one.
  m_Data.AddObject(8);
  EXPECT_EQ(m_Data.FindObject(4), nullptr);
}

TEST_F(DataTest, ErasingDuringIterationVisitsEveryOtherRecordOnce) {
  for (uint32_t id = 1; id <= 300; ++id) m_Data.AddCharacter(id);
  uint32_t visited = 0;
  // NextCharacter takes no argument, so the store itself keeps the walk's position. Removing the
  // current record must leave that position usable, or the walk would skip records or read a freed
  // one.
  for (CharacterRecord* r = m_Data.FirstCharacter(); r; r = m_Data.NextCharacter()) {
    ++visited;
    if (r->id % 2) m_Data.RemoveCharacter(r);
  }
  EXPECT_EQ(visited, 300u);
  EXPECT_EQ(m_Data.CharacterCount(), 150u);
  // Of ids 1 to 300 the 150 odd ones were removed, so exactly the even ones must still be found.
  for (uint32_t id = 1; id <= 300; ++id) EXPECT_EQ(m_Data.FindCharacter(id) != nullptr, id % 2 == 0) << id;
}

TEST_F(DataTest, RemovingAnEntityDropsTheTargetAndItsCombatTexts) {
  CharacterRecord* c = m_Data.AddCharacter(1);
  EntityRecord* o = m_Data.AddObject(2);
  CharacterRecord* other = m_Data.AddCharacter(3);
  // Two texts for each of three entities make 6. Removing the character leaves 4, and removing the
  // object leaves 2, both owned by id 3.
  for (EntityRecord* e : {static_cast<EntityRecord*>(c), o, static_cast<EntityRecord*>(other)}) {
    m_Data.NewCombatText()->entity = e;
    m_Data.NewCombatText()->entity = e;
  }
  m_Data.m_pTarget = c;
  m_Data.RemoveCharacter(c);
  EXPECT_EQ(m_Data.m_pTarget, nullptr);
  EXPECT_EQ(m_Data.CountCombatTexts(0), 4u);
  m_Data.m_pTarget = o;
  m_Data.RemoveObject(o);
  EXPECT_EQ(m_Data.m_pTarget, nullptr);
  EXPECT_EQ(m_Data.CountCombatTexts(0), 2u);
  // The pool nodes are reused by new entities; the walk reads only the remaining texts' owner.
  m_Data.AddCharacter(50);
  m_Data.AddObject(51);
  // Restarts the walk. A text still pointing at a reused node would show id 50 or 51 here instead
  // of 3.
  m_Data.FirstCombatText();
  while (CombatText* t = m_Data.NextCombatText()) EXPECT_EQ(t->entity->id, 3u);
}

TEST_F(DataTest, ClearEntitiesEmptiesTablesTextsAndOptionallyIcons) {
  m_Data.m_Config.iconMap[0] = 40;
  m_Data.AddCharacter(1);
  m_Data.AddObject(2);
  m_Data.NewCombatText();
  m_Data.AddEffectIcons(1, 0, 0);
  m_Data.m_pTarget = m_Data.FindCharacter(1);
  // With false the entities, combat texts and target go but the icon stays; the later call with
  // true drops the icon too.
  m_Data.ClearEntities(false);
  EXPECT_EQ(m_Data.CharacterCount(), 0u);
  EXPECT_EQ(m_Data.ObjectCount(), 0u);
  EXPECT_EQ(m_Data.CountCombatTexts(0), 0u);
  EXPECT_EQ(m_Data.m_pTarget, nullptr);
  EXPECT_EQ(m_Data.EffectIconCount(), 1u);
  m_Data.ClearEntities(true);
  EXPECT_EQ(m_Data.EffectIconCount(), 0u);
  // Motion queues went back: 600 characters need only two blocks in all.
  for (uint32_t id = 1; id <= 600; ++id) ASSERT_NE(m_Data.AddCharacter(id), nullptr);
}

// ---- Names ------------------------------------------------------------------------------------

TEST_F(DataTest, AddNameCutsToTwentyUnitsAndSetsTheChangedFlag) {
  std::u16string name = Units(25);
  NameEntry* e = m_Data.AddName(1, 1, name.data(), 25);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->length, 20u);
  EXPECT_EQ(std::u16string(e->text, 20), name.substr(0, 20));
  EXPECT_EQ(m_Data.m_bNamesChanged, 1);
  // The kind is part of the key: the name stored under id 1, kind 1 is not found under id 1, kind
  // 0.
  EXPECT_EQ(m_Data.FindName(1, 0), nullptr);
  EXPECT_EQ(m_Data.FindName(1, 1), e);
  // An existing entry is returned unchanged.
  EXPECT_EQ(m_Data.AddName(1, 1, u"x", 1), e);
  EXPECT_EQ(e->length, 20u);
}

TEST_F(DataTest, AnotherNameKindAddsNothingAndClearNamesAlwaysMarksChange) {
  // Kind 2 is refused with null, and a refused add must leave the changed flag alone.
  EXPECT_EQ(m_Data.AddName(1, 2, u"abc", 3), nullptr);
  EXPECT_EQ(m_Data.FindName(1, 2), nullptr);
  EXPECT_EQ(m_Data.m_bNamesChanged, 0);
  m_Data.AddName(4, 0, u"guild", 5);
  // The add just before raised the flag, so it is lowered here to show that ClearNames raises it
  // by itself. Kind 5 holds no names, and the kind 0 entry survives until kind 0 is cleared.
  m_Data.m_bNamesChanged = 0;
  m_Data.ClearNames(5);
  EXPECT_EQ(m_Data.m_bNamesChanged, 1);
  EXPECT_NE(m_Data.FindName(4, 0), nullptr);
  m_Data.ClearNames(0);
  EXPECT_EQ(m_Data.FindName(4, 0), nullptr);
}

TEST_F(DataTest, EntityNameCacheReplacesTheLeastRecentlyUsedOfASet) {
  // 17 ids of set 5, each used at its own time; id 5 + 128 was used last of the first 16.
  for (uint32_t i = 0; i < 16; ++i) {
    // Steps the clock so that no two entries share a use time. Counted from the start, ids 5, 133,
    // 261 and so on are stored at 10, 20, 30, up to 160. Since 128 is added each time, all have
    // the remainder 5 and compete for the same 16 places.
    m_Clock.Advance(10);
    std::u16string name = Units(3, static_cast<char16_t>(u'a' + i));
    m_Data.CacheEntityName(5 + 128 * i, name.data(), 3);
  }
  m_Clock.Advance(10);
  char16_t buffer[20];
  uint32_t length = 0;
  ASSERT_EQ(m_Data.GetCachedEntityName(5, buffer, 20, &length), 1);  // refreshes id 5
  m_Clock.Advance(10);
  // The read at 170 made id 5 recent, so id 133, last used at 20, is now the oldest. It gives way
  // to id 2053.
  m_Data.CacheEntityName(5 + 128 * 16, u"new", 3);
  EXPECT_EQ(m_Data.GetCachedEntityName(5, buffer, 20, &length), 1);
  EXPECT_EQ(m_Data.GetCachedEntityName(5 + 128, buffer, 20, &length), 0);
  EXPECT_EQ(m_Data.GetCachedEntityName(5 + 128 * 16, buffer, 20, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"new");
}

TEST_F(DataTest, EntityNameCacheStoresTwentyUnitsAndHonoursTheCallersCapacity) {
  std::u16string name = Units(25);
  m_Data.CacheEntityName(9, name.data(), 25);
  char16_t buffer[21] = {};
  uint32_t length = 0;
  ASSERT_EQ(m_Data.GetCachedEntityName(9, buffer, 20, &length), 1);
  EXPECT_EQ(length, 20u);
  char16_t small[9];
  // A guard just past the capacity of 8 passed below; it must survive, which shows that the copy
  // stops at the caller's limit and adds no terminator beyond it.
  small[8] = u'#';
  ASSERT_EQ(m_Data.GetCachedEntityName(9, small, 8, &length), 1);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(std::u16string(small, 8), name.substr(0, 8));
  EXPECT_EQ(small[8], u'#');
}

// ---- Recent chat names ------------------------------------------------------------------------

TEST_F(DataTest, SixthChatPartnerReplacesTheLeastRecentlyUsed) {
  // Filling from the end puts ann in slot 4, bob in 3, cid in 2, dan in 1 and eve in 0.
  const char16_t* names[] = {u"ann", u"bob", u"cid", u"dan", u"eve"};
  for (int i = 0; i < 5; ++i) {
    m_Clock.Advance(10);
    m_Data.RememberChatName(names[i], 3);
  }
  // Empty slots are filled from the last one.
  EXPECT_EQ(std::u16string(m_Data.m_ChatNames[4], 3), u"ann");
  m_Clock.Advance(10);
  EXPECT_EQ(m_Data.RememberChatName(u"ann", 3), 4);  // refreshed
  m_Clock.Advance(10);
  const int32_t slot = m_Data.RememberChatName(u"fay", 3);
  EXPECT_EQ(slot, 3);  // "bob" was least recent
  EXPECT_EQ(std::u16string(m_Data.m_ChatNames[3], 3), u"fay");
}

TEST_F(DataTest, ReplacingTheSelectedChatPartnerClearsTheSelection) {
  m_Data.RememberChatName(u"ann", 3);  // slot 4
  // Slot 3 is the next free one after ann took slot 4, so the coming name lands on the selected
  // slot.
  m_Data.m_nChatNameSelected = 3;
  // Here -1 does not mean that nothing was stored: bob is in slot 3, and the result reports the
  // cleared selection. Callers can't use it as a plain failure code.
  EXPECT_EQ(m_Data.RememberChatName(u"bob", 3), -1);
  EXPECT_EQ(m_Data.m_nChatNameSelected, -1);
  EXPECT_EQ(std::u16string(m_Data.m_ChatNames[3], 3), u"bob");
}

TEST_F(DataTest, ChatNameLengthsZeroAndTwentyFive) {
  m_Data.m_nChatNameSelected = 2;
  // A zero length also gives -1, but this time no slot is filled and the selection stays at 2.
  EXPECT_EQ(m_Data.RememberChatName(u"x", 0), -1);
  EXPECT_EQ(m_Data.m_nChatNameSelected, 2);
  for (int32_t length : m_Data.m_ChatNameLengths) EXPECT_EQ(length, 0);
  std::u16string name = Units(25);
  EXPECT_EQ(m_Data.RememberChatName(name.data(), 25), 4);
  EXPECT_EQ(m_Data.m_ChatNameLengths[4], 20);
  EXPECT_EQ(m_Data.RememberChatName(name.data(), 20), 4);  // the cut name is the same partner
  m_Data.ClearChatNames();
  EXPECT_EQ(m_Data.m_ChatNameLengths[4], 0);
  EXPECT_EQ(m_Data.m_nChatNameSelected, -1);
}

// ---- Look-ups ---------------------------------------------------------------------------------

struct MapCase {
  uint32_t id;
  bool found;
};
// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from DataTest.
class MapSceneTest : public ::testing::WithParamInterface<MapCase>, public DataTest {};

TEST_P(MapSceneTest, ServesIdsOneTo512) {
  m_Data.m_pMaps = std::make_unique<MapRecord[]>(CHXO_Data::kMapScenes);  // as the map-data read makes them
  // Marks each map present, so the range of the id is the one thing left to decide the result.
  for (uint32_t i = 0; i < CHXO_Data::kMapScenes; ++i) m_Data.m_pMaps[i].present = 1;
  MapRecord* map = m_Data.GetMapScene(GetParam().id);
  EXPECT_EQ(map != nullptr, GetParam().found);
  if (map) {
    // Ids count from 1 and the array from 0: id 1 is element 0 and id 512 is element 511.
    EXPECT_EQ(map, &m_Data.m_pMaps[GetParam().id - 1]);
  }
}
INSTANTIATE_TEST_SUITE_P(Ids, MapSceneTest, ::testing::Values(MapCase{0, false}, MapCase{1, true},
                                                              MapCase{512, true}, MapCase{513, false}));

// Id 7 is within the range, but m_pMaps has not been allocated, so the look-up must give null
// rather than index it.
TEST_F(DataTest, MapSceneWithoutMapIsAbsent) { EXPECT_EQ(m_Data.GetMapScene(7), nullptr); }

struct TurnCase {
  int32_t speed;
  float factor;
};
// Each step of speed doubles the factor: 1 gives 0.5, 2 gives 1, 3 gives 2 and 4 gives 4.
class TurnFactorTest : public ::testing::WithParamInterface<TurnCase>, public DataTest {};

TEST_P(TurnFactorTest, GivesTheFactorOfTheSpeed) {
  m_Data.m_Config.cameraTurnSpeed = GetParam().speed;
  EXPECT_FLOAT_EQ(m_Data.GetCameraTurnFactor(), GetParam().factor);
}
INSTANTIATE_TEST_SUITE_P(Speeds, TurnFactorTest,
                         ::testing::Values(TurnCase{1, 0.5f}, TurnCase{2, 1.0f}, TurnCase{3, 2.0f}, TurnCase{4, 4.0f}));

TEST_F(DataTest, SceneNameNeedsRoomForItsTerminator) {
  m_Data.m_pScenes = std::make_unique<SceneRecord[]>(2);
  m_Data.m_nSceneCount = 2;
  // Both records carry id 12, and the first one has to win: the name is "Harbour" and the music 7,
  // not "Second" and 9.
  m_Data.m_pScenes[0] = SceneRecord{12, 7, 1, "Harbour"};
  m_Data.m_pScenes[1] = SceneRecord{12, 9, 1, "Second"};
  char buffer[8];
  EXPECT_EQ(m_Data.GetSceneName(12, buffer, 8), 1);
  EXPECT_STREQ(buffer, "Harbour");
  // "Harbour" is 7 characters plus a terminator, so 8 bytes fit and 7 don't. The fill shows that a
  // refused copy leaves the start of the buffer untouched rather than cutting the name.
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_EQ(m_Data.GetSceneName(12, buffer, 7), 0);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(m_Data.GetSceneName(13, buffer, 8), 0);
  EXPECT_EQ(m_Data.GetSceneMusic(12), 7u);
  EXPECT_EQ(m_Data.GetSceneMusic(13), 0u);
}

TEST_F(DataTest, SceneLookUpsWithoutSceneMapFindNothing) {
  char buffer[16];
  EXPECT_EQ(m_Data.GetSceneName(1, buffer, 16), 0);
  EXPECT_EQ(m_Data.GetSceneMusic(1), 0u);
}

TEST_F(DataTest, ClanLogoOfTheFirstMatchingPair) {
  // Two pairs share the key 77; the lower index decides, so the answer is 5. An unknown key gives
  // 0.
  m_Data.m_ClanLogos[3] = {77, 5};
  m_Data.m_ClanLogos[4] = {77, 6};
  EXPECT_EQ(m_Data.GetClanLogo(77), 5u);
  EXPECT_EQ(m_Data.GetClanLogo(78), 0u);
}

TEST_F(DataTest, ServerTimeFollowsTheTickAcrossTheWrap) {
  m_Clock.Set(0xFFFFFF00u);
  // The two arguments add up to the time at this moment, 5100. From 0xFFFFFF00 a step of 0x200
  // takes the tick to 0x100, and the unsigned difference is still 0x200, giving 5612.
  m_Data.SetServerTime(5000, 100);
  EXPECT_EQ(m_Data.GetServerTime(), 5100u);
  m_Clock.Advance(0x200);  // the tick wraps
  EXPECT_EQ(m_Data.GetServerTime(), 5100u + 0x200);
  m_Data.SetServerTime(10, 0);
  EXPECT_EQ(m_Data.GetServerTime(), 10u);
}

TEST_F(DataTest, ResetOwnCharacterZeroesTheBlockAndRestoresStartValues) {
  // Proves that 2 is the start value before it is overwritten, so the later check shows a restore
  // and not just a zeroed block.
  EXPECT_EQ(m_Data.m_Own.stance, 2);
  m_Data.m_dwOwnCharId = 44;
  m_Data.m_Own.stance = 0;
  m_Data.m_Own.moveMode = 5;
  m_Data.m_Own.hotBar[7].objectId = 99;
  m_Data.m_pOwnTimer->Start(100);
  m_Data.ResetOwnCharacter();
  // The id lives outside m_Own and must survive the reset. The timer object remains as well, but
  // no longer runs.
  EXPECT_EQ(m_Data.m_dwOwnCharId, 44u);
  EXPECT_EQ(m_Data.m_Own.stance, 2);
  EXPECT_EQ(m_Data.m_Own.moveMode, 2);
  EXPECT_EQ(m_Data.m_Own.hotBar[7].objectId, 0u);
  ASSERT_NE(m_Data.m_pOwnTimer, nullptr);
  EXPECT_EQ(m_Data.m_pOwnTimer->IsActive(), 0);
}

TEST_F(DataTest, ConstructionSetsTheStartValues) {
  EXPECT_EQ(m_Data.m_nListKind, -1);
  EXPECT_EQ(m_Data.m_nChatNameSelected, -1);
  EXPECT_EQ(m_Data.m_dwGameFilters, 31u);
  EXPECT_EQ(m_Data.m_dwNameTagFilters, 7u);
  EXPECT_STREQ(m_Data.m_szMissText, "MISS");
  EXPECT_STREQ(m_Data.m_szAvoidText, "AVOID");
}

// ---- Timing -----------------------------------------------------------------------------------

TEST(DataTimingTest, FindsReportAHitOnlyWhenTheOneEntryCacheAnswers) {
  TestClock clock;
  TestPerfCounters perf;
  CHXO_Data data(&perf);
  data.AddCharacter(1);
  data.AddObject(2);
  data.NewCombatText();
  // Drops the calls recorded during the setup above, so the expected list starts with the first
  // find.
  perf.ClearCalls();
  data.FindCharacter(1);  // table
  data.FindCharacter(1);  // one-entry cache
  data.FindObject(2);     // table
  data.FindObject(2);     // cache
  data.FindObject(3);     // miss
  // A "miss" means the one-entry cache did not answer, not that the record is absent: the first
  // find of id 1 succeeds through the table and still counts as one. Characters use counter 2 and
  // objects counter 3.
  EXPECT_EQ(perf.Calls(), (std::vector<std::string>{"start 2", "stop 2 miss", "start 2", "stop 2 hit", "start 3",
                                                    "stop 3 miss", "start 3", "stop 3 hit", "start 3",
                                                    "stop 3 miss"}));
  perf.ClearCalls();
  data.AddCharacter(4);
  data.AddObject(5);
  data.NewCombatText();
  // The three adds use counters 5, 6 and 7, and each one stops with a miss.
  EXPECT_EQ(perf.Calls(), (std::vector<std::string>{"start 5", "stop 5 miss", "start 6", "stop 6 miss", "start 7",
                                                    "stop 7 miss"}));
}

}  // namespace
