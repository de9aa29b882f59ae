/*
 * Exercises the in-memory lists of CHXO_Data: combat texts, effect icons and list window entries.
 * A test clock set up before the data object supplies the current tick, so started and pending
 * texts can be told apart exactly. Small helpers add records and collect the list order into
 * vectors for comparison. Combat texts and list entries are walked with a cursor kept inside
 * CHXO_Data, and several tests check that removals or lookups during a walk leave it valid. Effect
 * icons are added and removed by bit masks that select entries of the configured icon map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "tests/client/harness/Harness.h"

namespace {

using hx::test::TestClock;

class DataListsTest : public ::testing::Test {
 protected:
  // Each text gets a span of 2000 ticks, which lets a test see whether rescheduling moves start
  // and end together.
  CombatText* Text(EntityRecord* entity, uint32_t start) {
    CombatText* t = m_Data.NewCombatText();
    t->entity = entity;
    t->start = start;
    t->end = start + 2000;
    return t;
  }
  std::vector<uint32_t> Starts(uint32_t entityId) {
    std::vector<uint32_t> out;
    // Walks from the head without First or Next, so the list's own cursor stays where a test has
    // put it. Texts without an entity are skipped before the id is read.
    for (CombatText* t = m_Data.CombatTexts().Head(); t; t = CHXO_PoolList<CombatText>::NextOf(t)) {
      if (t->entity && t->entity->id == entityId) out.push_back(t->start);
    }
    return out;
  }

  TestClock m_Clock{100000};
  CHXO_Data m_Data;
};

// ---- Combat texts -----------------------------------------------------------------------------

TEST_F(DataListsTest, NewCombatTextIsZeroedEvenFromAReusedRecord) {
  CombatText* t = m_Data.NewCombatText();
  // Fills the record before it is released, so leftovers would show if the next request reused it
  // uncleared.
  t->start = 5;
  t->SetText("-12!");
  m_Data.RemoveCombatText(t);
  CombatText* again = m_Data.NewCombatText();
  EXPECT_EQ(again->start, 0u);
  EXPECT_EQ(again->text[0], '\0');
}

TEST_F(DataListsTest, CombatTextIsWrittenByABoundedCopy) {
  CombatText* t = m_Data.NewCombatText();
  std::string longText(255, 'M');
  t->SetText(longText.c_str());
  // The last element is kept for the terminating zero, so the stored text is one shorter than the
  // array.
  EXPECT_EQ(std::strlen(t->text), CombatText::kTextSize - 1);
}

TEST_F(DataListsTest, ScheduleKeepsTheNewestTenAndSpacesPendingOnes) {
  CharacterRecord* a = m_Data.AddCharacter(1);
  CharacterRecord* b = m_Data.AddCharacter(2);
  const uint32_t now = m_Clock.Now();
  // Twelve texts of entity 1: the first three have started, the rest are pending.
  for (uint32_t n = 0; n < 12; ++n) {
    // Texts 0 to 2 start in the past and texts 3 to 11 at now + 3000 up to now + 11000.
    Text(a, n < 3 ? now - 100 : now + 1000 * n);
    // Placed in the middle of the other texts to show that the limit and the new times apply to
    // the scheduled entity alone.
    if (n == 5) Text(b, now + 50);
  }
  m_Data.NewCombatText();  // one without an entity
  m_Data.ScheduleCombatTexts(1);
  // The oldest two went for the limit, the third had started; nine pending ones stay.
  std::vector<uint32_t> expected;
  // Pending texts are set 500 ticks apart beginning at now: the one due at now + 3000 moves to
  // now, the last from now + 11000 to now + 4000.
  for (uint32_t i = 0; i < 9; ++i) expected.push_back(now + 500 * i);
  EXPECT_EQ(Starts(1), expected);
  for (CombatText* t = m_Data.CombatTexts().Head(); t; t = CHXO_PoolList<CombatText>::NextOf(t)) {
    if (t->entity == a) {
      // The end has to move along with the start, or a text moved forward would stay on screen too
      // long.
      EXPECT_EQ(t->end - t->start, 2000u);
    }
  }
  EXPECT_EQ(Starts(2), (std::vector<uint32_t>{now + 50}));
  EXPECT_EQ(m_Data.CountCombatTexts(1), 9u);
  // Id 0 counts the whole list: nine of entity 1, one of entity 2 and the one without an entity,
  // which scheduling leaves alone.
  EXPECT_EQ(m_Data.CountCombatTexts(0), 11u);
}

TEST_F(DataListsTest, ScheduleAcrossTheTickWrapNeitherShowsEarlyNorDrops) {
  CharacterRecord* a = m_Data.AddCharacter(1);
  m_Clock.Set(0xFFFFFF00u);
  Text(a, 0xFFFFFF00u + 0x200);  // wraps to 0x100: still 512 ms ahead
  Text(a, 0xFFFFFF00u - 5);      // started 5 ms ago
  m_Data.ScheduleCombatTexts(1);
  // The started text is dropped and the pending one is moved to now. A plain comparison would take
  // 0x100 for a time long past and drop it as well.
  EXPECT_EQ(Starts(1), (std::vector<uint32_t>{0xFFFFFF00u}));
  m_Clock.Set(0x10);  // after the wrap
  Text(a, 0x10 + 300);
  m_Data.RemovePendingCombatTexts(1);
  // At tick 0x10 the text started at 0xFFFFFF00 is 272 ms old and must stay, although its number
  // is larger than the clock. Only the one 300 ms ahead goes.
  EXPECT_EQ(Starts(1), (std::vector<uint32_t>{0xFFFFFF00u}));
}

TEST_F(DataListsTest, RemovingTheCursorsTextMovesTheCursorOnAndOthersKeepIt) {
  CharacterRecord* a = m_Data.AddCharacter(1);
  CombatText* t1 = Text(a, 1);
  CombatText* t2 = Text(a, 2);
  CombatText* t3 = Text(a, 3);
  m_Data.FirstCombatText();
  // Next returns the text under the cursor and then moves the cursor on, so the text just returned
  // can be removed without disturbing the walk.
  EXPECT_EQ(m_Data.NextCombatText(), t1);  // cursor on t2
  m_Data.RemoveCombatText(t1);
  EXPECT_EQ(m_Data.CombatTexts().Cursor(), t2);
  m_Data.RemoveCombatText(t2);
  EXPECT_EQ(m_Data.CombatTexts().Cursor(), t3);
  EXPECT_EQ(m_Data.NextCombatText(), t3);
  EXPECT_EQ(m_Data.NextCombatText(), nullptr);
}

TEST_F(DataListsTest, RemoveTextsOfRestoresTheCursorOnlyWhenItsTextStays) {
  CharacterRecord* a = m_Data.AddCharacter(1);
  CharacterRecord* b = m_Data.AddCharacter(2);
  CombatText* ta = Text(a, 1);
  CombatText* tb = Text(b, 1);
  m_Data.NewCombatText();  // no entity
  m_Data.CombatTexts().SetCursor(tb);
  m_Data.RemoveCombatTextsOf(1);
  // Three texts become one: besides entity 1's text, the one without an entity is removed too.
  EXPECT_EQ(m_Data.CountCombatTexts(0), 1u);
  EXPECT_EQ(m_Data.CombatTexts().Cursor(), tb);
  ta = Text(a, 1);
  m_Data.CombatTexts().SetCursor(ta);
  m_Data.RemoveCombatTextsOf(1);
  // With the cursor's own text gone there is nothing to restore, so the walk ends.
  EXPECT_EQ(m_Data.CombatTexts().Cursor(), nullptr);
}

TEST_F(DataListsTest, RemovePendingKeepsStartedTexts) {
  CharacterRecord* a = m_Data.AddCharacter(1);
  const uint32_t now = m_Clock.Now();
  Text(a, now);
  Text(a, now + 1);
  Text(a, now - 1);
  m_Data.NewCombatText();
  m_Data.RemovePendingCombatTexts(1);
  // A start equal to now counts as started; only now + 1 is still pending.
  EXPECT_EQ(Starts(1), (std::vector<uint32_t>{now, now - 1}));
  // The text without an entity went as well, though its start of 0 lies in the past.
  EXPECT_EQ(m_Data.CountCombatTexts(0), 2u);
}

// ---- Effect icons -----------------------------------------------------------------------------

class EffectIconTest : public DataListsTest {
 protected:
  void SetUp() override {
    // Bits of the first mask select entries 1 to 32 and those of the second 33 to 64, so the icon
    // number shows which mask and bit it came from.
    for (uint32_t i = 0; i < 64; ++i) m_Data.m_Config.iconMap[i] = 100 + i + 1;  // entry n -> 100 + n
  }
  std::vector<uint32_t> Icons(std::vector<uint32_t>* counts = nullptr, std::vector<uint32_t>* values = nullptr) {
    uint32_t ids[8], c[8], v[8];
    // Values come before counts in this call, the reverse of the helper's own parameters.
    m_Data.GetEffectIcons(ids, 8, v, c);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < m_Data.EffectIconCount() && i < 8; ++i) {
      out.push_back(ids[i]);
      if (counts) counts->push_back(c[i]);
      if (values) values->push_back(v[i]);
    }
    return out;
  }
};

TEST_F(EffectIconTest, MaskBitsSelectIconMapEntriesAndIgnoreTheSecondMask) {
  // 0x5 has bits 0 and 2 set, giving entries 1 and 3. The second mask would add icon 133 but is
  // ignored while the first is not zero.
  m_Data.AddEffectIcons(0x5, 0x1, 7);
  EXPECT_EQ(Icons(), (std::vector<uint32_t>{101, 103}));
  m_Data.AddEffectIcons(0x1, 0, 8);
  std::vector<uint32_t> counts, values;
  EXPECT_EQ(Icons(&counts, &values), (std::vector<uint32_t>{101, 103}));
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 1}));
  // Adding an icon again raises its count and takes the newer value, so 101 has count 2 and value
  // 8 while 103 keeps 1 and 7.
  EXPECT_EQ(values, (std::vector<uint32_t>{8, 7}));
}

TEST_F(EffectIconTest, SecondMaskCountsOnlyWithoutFirstMask) {
  m_Data.AddEffectIcons(0, 0x1, 3);
  EXPECT_EQ(Icons(), (std::vector<uint32_t>{133}));
}

TEST_F(EffectIconTest, SpecialMasksSetTheValueOfIcons76And75) {
  m_Data.AddEffectIcons(CHXO_Data::kIconSpecial76, 0x1, 1);
  m_Data.AddEffectIcons(CHXO_Data::kIconSpecial76, 0, 2);
  m_Data.AddEffectIcons(CHXO_Data::kIconSpecial75, 0, 3);
  std::vector<uint32_t> counts, values;
  EXPECT_EQ(Icons(&counts, &values), (std::vector<uint32_t>{76, 75}));
  // The special icons do not count up: the second add only replaced the value 1 by 2, so one
  // removal is enough.
  EXPECT_EQ(counts, (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(values, (std::vector<uint32_t>{2, 3}));
  m_Data.RemoveEffectIcons(CHXO_Data::kIconSpecial76, 0, 0);
  EXPECT_EQ(Icons(), (std::vector<uint32_t>{75}));
  m_Data.RemoveEffectIcons(CHXO_Data::kIconSpecial75, 0, 0);
  EXPECT_EQ(Icons(), std::vector<uint32_t>{});
}

TEST_F(EffectIconTest, RemoveCountsDownWithoutForceAndDropsWithForce) {
  m_Data.AddEffectIcons(0x1, 0, 0);
  m_Data.AddEffectIcons(0x1, 0, 0);
  m_Data.AddEffectIcons(0, 0x2, 0);
  // Without force the count of 101 drops from 2 to 1 and the icon stays.
  m_Data.RemoveEffectIcons(0x1, 0, 0);
  std::vector<uint32_t> counts;
  EXPECT_EQ(Icons(&counts), (std::vector<uint32_t>{101, 134}));
  EXPECT_EQ(counts, (std::vector<uint32_t>{1, 1}));
  m_Data.RemoveEffectIcons(0x1, 0x2, 0);  // both masks are handled when removing
  EXPECT_EQ(Icons(), std::vector<uint32_t>{});
  m_Data.AddEffectIcons(0x1, 0, 0);
  m_Data.AddEffectIcons(0x1, 0, 0);
  // Force removes the icon at once although its count is 2.
  m_Data.RemoveEffectIcons(0x1, 0, 1);
  EXPECT_EQ(Icons(), std::vector<uint32_t>{});
}

TEST_F(EffectIconTest, GetEffectIconsZeroesUnusedWordsAndTakesOptionalArrays) {
  m_Data.AddEffectIcons(0x1, 0, 9);
  uint32_t ids[3] = {7, 7, 7};
  m_Data.GetEffectIcons(ids, 3, nullptr, nullptr);
  EXPECT_EQ(ids[0], 101u);
  EXPECT_EQ(ids[1], 0u);
  EXPECT_EQ(ids[2], 0u);
}

// ---- List window ------------------------------------------------------------------------------

ListWindowEntry Entry(uint32_t id, uint32_t key, const char16_t* text = u"", uint8_t flags = 0) {
  ListWindowEntry e{};
  e.id = id;
  e.sortKey = key;
  // Length is in characters and the copy below in bytes, hence the factor. The terminator is not
  // copied; the entry was zeroed above.
  e.length[0] = static_cast<uint32_t>(std::char_traits<char16_t>::length(text));
  std::memcpy(e.text[0], text, e.length[0] * sizeof(char16_t));
  e.flags = flags;
  return e;
}

std::vector<uint32_t> Ids(CHXO_Data& data) {
  std::vector<uint32_t> out;
  // Uses the shared cursor and leaves it at the end, so a walk in progress cannot go on after this
  // call.
  data.FirstListWindowEntry();
  while (ListWindowEntry* e = data.NextListWindowEntry()) out.push_back(e->id);
  return out;
}

TEST_F(DataListsTest, ListWindowOrdersByKeyLargestFirstKeepingArrivalOfEquals) {
  m_Data.AddListWindowEntry(Entry(1, 5, u"M"), 3);
  m_Data.AddListWindowEntry(Entry(2, 9), 3);
  m_Data.AddListWindowEntry(Entry(3, 5, u"M"), 3);
  m_Data.AddListWindowEntry(Entry(4, 7), 3);
  // Entries 1 and 3 tie on the key and on the first character, so they stay in order of arrival.
  EXPECT_EQ(Ids(m_Data), (std::vector<uint32_t>{2, 4, 1, 3}));
  // Equal keys: a smaller first character goes ahead.
  m_Data.AddListWindowEntry(Entry(5, 5, u"A"), 3);
  EXPECT_EQ(Ids(m_Data), (std::vector<uint32_t>{2, 4, 5, 1, 3}));
}

TEST_F(DataListsTest, ListWindowFlagsAppendAndRefuseDuplicateKeys) {
  m_Data.AddListWindowEntry(Entry(1, 5), 3);
  // The append flag overrides the order: key 9 would otherwise go in front of key 5.
  m_Data.AddListWindowEntry(Entry(2, 9, u"", ListWindowEntry::kFlagAppend), 3);
  EXPECT_EQ(Ids(m_Data), (std::vector<uint32_t>{1, 2}));
  // Refused because key 5 is already in the list. The next entry is refused for its id, although
  // its key is new.
  m_Data.AddListWindowEntry(Entry(0, 5, u"", ListWindowEntry::kFlagUniqueKey), 3);
  m_Data.AddListWindowEntry(Entry(1, 1), 3);  // same id
  EXPECT_EQ(Ids(m_Data), (std::vector<uint32_t>{1, 2}));
  m_Data.AddListWindowEntry(Entry(0, 6, u"", ListWindowEntry::kFlagUniqueKey), 3);
  m_Data.AddListWindowEntry(Entry(0, 6), 3);  // id 0 without the flag is never a duplicate
  EXPECT_EQ(Ids(m_Data), (std::vector<uint32_t>{0, 0, 1, 2}));
}

TEST_F(DataListsTest, ListWindowOfAnotherKindEmptiesTheList) {
  m_Data.AddListWindowEntry(Entry(1, 5), 3);
  m_Data.m_nListTotal = 40;
  m_Data.m_dwListOwnerId = 8;
  m_Data.AddListWindowEntry(Entry(2, 5), 4);
  // The second argument is the kind of list. A new kind first drops the old entries and resets the
  // total and the owner, then adds the entry.
  EXPECT_EQ(Ids(m_Data), (std::vector<uint32_t>{2}));
  EXPECT_EQ(m_Data.m_nListKind, 4);
  EXPECT_EQ(m_Data.m_nListTotal, 0);
  EXPECT_EQ(m_Data.m_dwListOwnerId, 0u);
  m_Data.ClearListWindowEntries();
  EXPECT_EQ(m_Data.m_nListKind, -1);
  EXPECT_EQ(m_Data.ListWindowCount(), 0u);
}

TEST_F(DataListsTest, ListWindowTextLengthsAreCutTo256) {
  ListWindowEntry e = Entry(1, 5, u"abc");
  e.length[0] = 300;
  e.length[1] = 70000;
  e.length[2] = 2;
  m_Data.AddListWindowEntry(e, 1);
  std::vector<char16_t> buffer(400);
  EXPECT_EQ(m_Data.GetListWindowText(1, 0, buffer.data(), 400), 256u);
  EXPECT_EQ(m_Data.GetListWindowText(1, 1, buffer.data(), 400), 256u);
  // The caller's buffer size is a second limit: two characters are stored, but there is room for
  // one.
  EXPECT_EQ(m_Data.GetListWindowText(1, 2, buffer.data(), 1), 1u);
  EXPECT_EQ(m_Data.GetListWindowText(1, 3, buffer.data(), 400), 0u);
  // An unknown id gives length 0, the same as an empty text.
  EXPECT_EQ(m_Data.GetListWindowText(2, 0, buffer.data(), 400), 0u);
}

TEST_F(DataListsTest, ListWindowTextCopyLeavesTheCursor) {
  m_Data.AddListWindowEntry(Entry(1, 9, u"one"), 1);
  m_Data.AddListWindowEntry(Entry(2, 5, u"two"), 1);
  m_Data.FirstListWindowEntry();
  ASSERT_EQ(m_Data.NextListWindowEntry()->id, 1u);
  char16_t buffer[8];
  // Looks up the very entry the cursor stands on; the walk must still return entry 2 afterwards.
  EXPECT_EQ(m_Data.GetListWindowText(2, 0, buffer, 8), 3u);
  EXPECT_EQ(std::u16string(buffer, 3), u"two");
  ListWindowEntry* next = m_Data.NextListWindowEntry();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->id, 2u);
}

}  // namespace
