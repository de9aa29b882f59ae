// Owning intrusive list.
#include "foundation/List.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Exercises the linking, cursor and ownership rules of CBRG_List with nodes that count their own
// destruction. The fixture creates numbered items on the heap and hands them to the list; the
// tests change the list and then compare the ids read back through Ids, which also verifies the
// back links and the count. The shared counter shows whether nodes were destroyed, so a test that
// reads it must consider every item made with its address.
struct Item : CBRG_ListNode {
  Item(int id, int* destroyed) : id(id), destroyed(destroyed) {}
  ~Item() override {
    if (destroyed != nullptr) ++*destroyed;
  }
  int id;
  int* destroyed;
};

// Ids from first to last; also checks that walking back from the last gives the same order.
std::vector<int> Ids(const CBRG_List& list) {
  std::vector<int> forward;
  for (CBRG_ListNode* n = list.First(); n != nullptr; n = n->m_pNext) forward.push_back(static_cast<Item*>(n)->id);
  std::vector<int> backward;
  // Inserting at the front undoes the reversed walk, so a broken m_pPrev link shows up as a
  // mismatch with the forward ids.
  for (CBRG_ListNode* n = list.Last(); n != nullptr; n = n->m_pPrev) backward.insert(backward.begin(), static_cast<Item*>(n)->id);
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(forward.size(), list.Count());
  return forward;
}

// Null maps to -1 so that a missing cursor fails a comparison instead of being dereferenced; ids
// used in tests should therefore not be negative.
int IdOf(CBRG_ListNode* node) { return node != nullptr ? static_cast<Item*>(node)->id : -1; }

class ListTest : public ::testing::Test {
 protected:
  // The caller must give the item to an owning list, which then destroys it; nothing else here
  // frees it.
  Item* Make(int id) { return new Item(id, &destroyed); }
  void Fill(std::initializer_list<int> ids) {
    for (int id : ids) list.PushBack(Make(id));
  }
  // Must stay declared before list: members are destroyed in reverse order, and the list's
  // remaining items still increment this counter as they go.
  int destroyed = 0;
  CBRG_List list;
};

TEST_F(ListTest, NewListIsEmptyAndOwning) {
  EXPECT_TRUE(list.Owns());
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Cursor(), nullptr);
}

TEST_F(ListTest, PushBackAppendsAndFirstNodeBecomesCursor) {
  Fill({1, 2, 3});
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(IdOf(list.Cursor()), 1);
}

TEST_F(ListTest, PushFrontPrepends) {
  list.PushFront(Make(1));
  list.PushFront(Make(2));
  list.PushBack(Make(3));
  EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 3}));
}

TEST_F(ListTest, RemoveOfOnlyNodeEmptiesTheListAndDestroysTheNode) {
  Item* only = Make(1);
  list.PushBack(only);
  list.Remove(only);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(ListTest, RemoveFixesFirstAndLastAndIgnoresNull) {
  Fill({1, 2, 3, 4});
  list.Remove(nullptr);
  list.Remove(list.First());
  list.Remove(list.Last());
  EXPECT_EQ(Ids(list), (std::vector<int>{2, 3}));
  EXPECT_EQ(destroyed, 2);
}

TEST_F(ListTest, NonOwningListNeverDestroysNodes) {
  // Has to come before the pushes and removals, because the items below live on the stack and an
  // owning list would try to destroy them.
  list.SetOwns(false);
  Item a(1, &destroyed), b(2, &destroyed);
  list.PushBack(&a);
  list.PushBack(&b);
  list.Remove(&a);
  // Empties the list before a and b go out of scope, so it is not left holding pointers to them.
  // Their destructors run only after the counter has been checked.
  list.Clear();
  EXPECT_EQ(destroyed, 0);
  EXPECT_FALSE(list.Owns());
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(ListTest, InsertBeforeCursorOnFirstNodeInsertsAtFront) {
  Fill({1, 2});
  list.SetCursor(list.First());
  list.InsertBeforeCursor(Make(9));
  EXPECT_EQ(Ids(list), (std::vector<int>{9, 1, 2}));
}

TEST_F(ListTest, InsertBeforeCursorInTheMiddle) {
  Fill({1, 2, 3});
  list.SetCursor(list.Last());
  list.InsertBeforeCursor(Make(9));
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 9, 3}));
  EXPECT_EQ(IdOf(list.Cursor()), 3);
}

TEST_F(ListTest, InsertBeforeCursorIntoEmptyListMakesFirstAndLast) {
  // There is no cursor yet in an empty list, so the new node has to become both ends.
  list.InsertBeforeCursor(Make(5));
  EXPECT_EQ(Ids(list), (std::vector<int>{5}));
}

TEST_F(ListTest, RemoveAtCursorMovesCursorToFollowingNode) {
  Fill({1, 2, 3});
  list.SetCursor(list.First()->m_pNext);
  list.RemoveAtCursor();
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(IdOf(list.Cursor()), 3);
  // The cursor is on 3, the last node; with no following node it becomes null and does not fall
  // back to 1.
  list.RemoveAtCursor();
  EXPECT_EQ(list.Cursor(), nullptr);
  list.RemoveAtCursor();  // no cursor: nothing happens
  EXPECT_EQ(Ids(list), (std::vector<int>{1}));
}

// Removing the cursor node by pointer must not leave the cursor on a destroyed node: the
// following insert at the cursor would write into freed memory.
TEST_F(ListTest, RemoveOfCursorNodeMovesCursorOn) {
  Fill({1, 2, 3});
  CBRG_ListNode* second = list.First()->m_pNext;
  list.SetCursor(second);
  list.Remove(second);
  EXPECT_EQ(IdOf(list.Cursor()), 3);
  list.InsertBeforeCursor(Make(7));
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 7, 3}));
  // The cursor stayed on 3 when 7 was inserted before it, so this again removes the cursor node,
  // now with nothing after it.
  list.Remove(list.Last());
  EXPECT_EQ(list.Cursor(), nullptr);
}

TEST_F(ListTest, ClearDestroysOwnedNodesAndKeepsOwningFlag) {
  Fill({1, 2, 3});
  list.Clear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.Cursor(), nullptr);
  EXPECT_TRUE(list.Owns());
  // Filling again shows that Clear leaves the list usable, with no stale links to the destroyed
  // nodes.
  Fill({4});
  EXPECT_EQ(Ids(list), (std::vector<int>{4}));
}

// Uses no fixture because the list has to die inside the test body: the inner scope ends its life
// while the counter outside can still be read.
TEST(ListLifetime, DestructorDestroysOwnedNodes) {
  int destroyed = 0;
  {
    CBRG_List list;
    list.PushBack(new Item(1, &destroyed));
    list.PushBack(new Item(2, &destroyed));
  }
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
