/*
 * Checks lists whose records come from blocks of 500 and are handed out as bare payload pointers,
 * from which NextOf and PrevOf find the neighbours. A list keeps a cursor and a separate iterator,
 * and freeing the record that either one stands on moves it to the next record. Lists of int cover
 * order, insertion and refused frees, a counting payload covers construction and destruction, and
 * one table of releases is run over three record types.
 */
#include "client/data/PoolList.h"

#include "client/data/CooldownList.h"
#include "client/game/GamePlay.h"
#include "client/protocol/NameWaitList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using IntList = CHXO_PoolList<int>;

// Follows the links directly, so neither the cursor nor the iterator moves.
std::vector<int> Items(IntList& list) {
  std::vector<int> out;
  for (int* p = list.Head(); p; p = IntList::NextOf(p)) out.push_back(*p);
  return out;
}

// Alloc appends at the tail, so records stand in the order of the calls.
int* Add(IntList& list, int v) {
  int* p = list.Alloc();
  *p = v;
  return p;
}

TEST(PoolListTest, GrowsByBlocksOf500AndReusesThemAfterClear) {
  IntList list;
  EXPECT_EQ(list.BlockCount(), 0u);
  for (int i = 0; i < 501; ++i) ASSERT_NE(list.Alloc(), nullptr);
  EXPECT_EQ(list.BlockCount(), 2u);
  EXPECT_EQ(list.Count(), 501u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Cursor(), nullptr);
  // Clear puts the records of both blocks back on the free list, so 1000 more fit without a new
  // block.
  for (int i = 0; i < 1000; ++i) ASSERT_NE(list.Alloc(), nullptr);
  EXPECT_EQ(list.BlockCount(), 2u);
}

TEST(PoolListTest, FreeingTheCursorsOrIteratorsRecordMovesThemOn) {
  IntList list;
  int* a = Add(list, 1);
  int* b = Add(list, 2);
  int* c = Add(list, 3);
  list.Rewind();
  list.Advance();
  EXPECT_EQ(list.Cursor(), b);
  EXPECT_EQ(list.IterFirst(), a);  // iterator now on b
  EXPECT_TRUE(list.Free(b));
  EXPECT_EQ(list.Cursor(), c);
  // The iterator was due to return b; freeing b moved it on to c.
  EXPECT_EQ(list.IterNext(), c);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 3}));
  EXPECT_TRUE(list.FreeAtCursor());
  // The freed record was the tail, so there is no next record for the cursor to move to.
  EXPECT_EQ(list.Cursor(), nullptr);
  EXPECT_EQ(list.Tail(), a);
  EXPECT_EQ(list.Count(), 1u);
}

TEST(PoolListTest, RefusesToFreeAnotherListsRecordOrAFreedOne) {
  IntList one, two;
  int* a = Add(one, 1);
  Add(two, 2);
  // Accepting a record of another list would link it into the wrong free list and spoil both
  // counts. The refusal is reported as false and changes neither list.
  EXPECT_FALSE(two.Free(a));
  EXPECT_EQ(one.Count(), 1u);
  EXPECT_EQ(two.Count(), 1u);
  EXPECT_TRUE(one.Free(a));
  // A second free would put the record on the free list twice.
  EXPECT_FALSE(one.Free(a));
  EXPECT_EQ(one.Count(), 0u);
}

struct InsertCase {
  const char* name;
  // With index 1 the cursor stands on 2, so the new record goes between 1 and 2.
  int cursorIndex;  // -1: no cursor
  std::vector<int> expected;
};

class PoolListInsertTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(PoolListInsertTest, InsertsBeforeTheCursorOrAtTheTail) {
  IntList list;
  for (int v : {1, 2, 3}) Add(list, v);
  list.Rewind();
  if (GetParam().cursorIndex < 0) {
    list.SetCursor(nullptr);
  } else {
    for (int i = 0; i < GetParam().cursorIndex; ++i) list.Advance();
  }
  int* cursorBefore = list.Cursor();
  int* p = list.InsertBeforeCursor();
  ASSERT_NE(p, nullptr);
  *p = 9;
  EXPECT_EQ(Items(list), GetParam().expected);
  // The cursor stays on the record it had and does not move to the inserted one.
  EXPECT_EQ(list.Cursor(), cursorBefore);
  EXPECT_EQ(list.Count(), 4u);
  // The back links agree with the forward ones.
  std::vector<int> backwards;
  // Walks from the tail and puts each value in front, so the result reads forwards and can be
  // compared with the same list.
  for (int* q = list.Tail(); q; q = IntList::PrevOf(q)) backwards.insert(backwards.begin(), *q);
  EXPECT_EQ(backwards, GetParam().expected);
}

const InsertCase kInsertCases[] = {
    {"Head", 0, {9, 1, 2, 3}},
    {"Middle", 1, {1, 9, 2, 3}},
    {"NoCursor", -1, {1, 2, 3, 9}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PoolListInsertTest, ::testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PoolListTest, AppendsAtHeadAndWalksWithTheCursor) {
  IntList list;
  Add(list, 2);
  *list.AllocHead() = 1;
  Add(list, 3);
  std::vector<int> walked;
  // Puts the cursor on the head; each Next then returns the cursor's record and steps on, until
  // null ends the loop.
  list.First();
  while (int* p = list.Next()) walked.push_back(*p);
  EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
}

struct Counted {
  static inline int built = 0;
  static inline int destroyed = 0;
  Counted() { ++built; }
  ~Counted() { ++destroyed; }
  int value = 7;
};

TEST(PoolListTest, BuildsPayloadsWithTheirBlockAndDestroysThemOnceWithThePool) {
  // The counters are static and outlive a test, so they start from zero here.
  Counted::built = Counted::destroyed = 0;
  {
    CHXO_PoolList<Counted> list;
    EXPECT_EQ(Counted::built, 0);
    Counted* a = list.Alloc();
    EXPECT_EQ(a->value, 7);
    // One Alloc builds the payloads of the whole block.
    EXPECT_EQ(Counted::built, 500);
    list.Free(a);
    // The freed record is used again, so 600 records need two blocks and 1000 payloads in all.
    // Taking a record a second time does not construct it again.
    for (int i = 0; i < 600; ++i) list.Alloc();
    EXPECT_EQ(Counted::built, 1000);
    list.Clear();
    // Clear only recycles the records; their destructors run when the list itself goes.
    EXPECT_EQ(Counted::destroyed, 0);
  }
  EXPECT_EQ(Counted::destroyed, 1000);
}



// The release of the held-message, announcement and cooldown lists: unlinks the record, moves a
// cursor or iterator on it along, puts it first on the free list and returns the count left.
struct ReleaseCase {
  const char* name;
  int release;    // index of the released record; -1 null, -2 a record of another list
  int cursor;     // the cursor's index, -1 none
  int iterator;   // the iterator's index (the next record it returns; from 1), -1 none
  uint32_t left;  // count returned
  int cursorAfter, iteratorAfter;
};
// Each row starts with three records. Releasing the tail leaves nothing to move to, so cursor and
// iterator both end at none. In the last two rows the release is refused and the full count of 3
// comes back.
const ReleaseCase kReleaseCases[] = {
    {"HeadWithCursorOnIt", 0, 0, -1, 2, 1, -1},
    {"MiddleWithIteratorOnIt", 1, -1, 1, 2, -1, 2},
    {"TailWithBothOnIt", 2, 2, 2, 2, -1, -1},
    {"NullChangesNothing", -1, 1, 1, 3, 1, 1},
    {"AnotherListsRecordChangesNothing", -2, 0, 1, 3, 0, 1},
};

// Each row of the table runs once for every record type named below.
template <class T>
class PoolReleaseTest : public ::testing::Test {};
using ReleasedRecords = ::testing::Types<HeldMessage, HXO_Announcement, CooldownEntry>;
TYPED_TEST_SUITE(PoolReleaseTest, ReleasedRecords);

TYPED_TEST(PoolReleaseTest, ReleaseUnlinksMovesCursorAndIteratorOnAndReturnsTheCountLeft) {
  for (const ReleaseCase& c : kReleaseCases) {
    SCOPED_TRACE(c.name);
    CHXO_PoolList<TypeParam> list, other;
    TypeParam* records[3] = {list.Alloc(), list.Alloc(), list.Alloc()};
    TypeParam* foreign = other.Alloc();
    // Turns the negative indices of the table into null.
    const auto at = [&](int i) { return i >= 0 ? records[i] : nullptr; };
    list.SetCursor(at(c.cursor));
    if (c.iterator >= 0) {
      // IterFirst returns record 0 and leaves the iterator on record 1, so the indices start at 1
      // and the loop makes one step fewer than the index.
      list.IterFirst();
      for (int i = 1; i < c.iterator; ++i) list.IterNext();
    }
    TypeParam* released = c.release == -2 ? foreign : at(c.release);
    EXPECT_EQ(list.Release(released), c.left);
    EXPECT_EQ(list.Count(), c.left);
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_EQ(list.Cursor(), at(c.cursorAfter));
    if (c.iterator >= 0) {
      // The iterator's place cannot be read directly, so the record it returns next shows where it
      // stands.
      EXPECT_EQ(list.IterNext(), at(c.iteratorAfter));
    }
    if (c.release >= 0) {
      EXPECT_FALSE(list.Contains(released));
      EXPECT_EQ(list.Alloc(), released) << "a released record is the first taken again";
    }
  }
}

TEST(PoolReleaseTest, CooldownRemovalReturnsTheCountLeft) {
  CHXO_CooldownList cooldowns;
  CooldownEntry* entry = cooldowns.Append();
  cooldowns.Append();
  EXPECT_EQ(cooldowns.Remove(nullptr), 2u);
  EXPECT_EQ(cooldowns.Remove(entry), 1u);
  // The entry is already out of the list, so removing it again only reports the count.
  EXPECT_EQ(cooldowns.Remove(entry), 1u);
}

}  // namespace
