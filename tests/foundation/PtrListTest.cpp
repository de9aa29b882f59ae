// Node pool, pooled pointer list and bucket chains.
#include "foundation/PtrList.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/NodePool.h"

namespace {

// Checks that list and chain nodes are borrowed from a pool and go back to it, and that stored
// data is deleted only when an owner function is set. Counted adds to a caller's counter when
// destroyed, which makes deletions visible. A free count equal to the total shows that no node is
// still held.
struct Counted {
  explicit Counted(int id, int* destroyed) : id(id), destroyed(destroyed) {}
  ~Counted() { ++*destroyed; }
  int id;
  int* destroyed;
};

// Walks the list by next and by prev and expects the same order and the stored count, so a broken
// link in either direction fails the calling test. The data must point to int.
std::vector<int> Values(const CBRG_PtrList& list) {
  std::vector<int> forward;
  for (PoolNode* n = list.First(); n != nullptr; n = n->next) forward.push_back(*static_cast<int*>(n->data));
  std::vector<int> backward;
  for (PoolNode* n = list.Last(); n != nullptr; n = n->prev) backward.insert(backward.begin(), *static_cast<int*>(n->data));
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(forward.size(), list.Count());
  return forward;
}

TEST(NodePool, StartsEmptyAndGrowsByOneBlockWhenExhausted) {
  CBRG_NodePool pool;
  EXPECT_EQ(pool.TotalCount(), 0u);
  std::vector<PoolNode*> taken;
  // The pool starts without a block, so the first Take allocates one and the loop drains it
  // exactly.
  for (uint32_t i = 0; i < CBRG_NodePool::kBlockNodes; ++i) taken.push_back(pool.Take());
  EXPECT_EQ(pool.BlockCount(), 1u);
  EXPECT_EQ(pool.FreeCount(), 0u);
  taken.push_back(pool.Take());  // the 5001st node
  EXPECT_EQ(pool.BlockCount(), 2u);
  EXPECT_EQ(pool.TotalCount(), 2 * CBRG_NodePool::kBlockNodes);
  EXPECT_EQ(pool.FreeCount(), CBRG_NodePool::kBlockNodes - 1);
  // A set drops duplicates, so equal sizes mean that no node was handed out twice.
  EXPECT_EQ(std::set<PoolNode*>(taken.begin(), taken.end()).size(), taken.size());
  for (PoolNode* node : taken) pool.Give(node);
  EXPECT_EQ(pool.FreeCount(), pool.TotalCount());
}

TEST(NodePool, HandsOutBlockNodesLastFirstThenTheOldFreeHead) {
  CBRG_NodePool pool;
  ASSERT_TRUE(pool.Grow());
  PoolNode* oldHead = pool.Take();
  PoolNode* below = pool.Take();
  EXPECT_EQ(below, oldHead - 1);  // last node first, then down in address order
  // The free list is last in, first out: oldHead has to be given back second to become its head.
  pool.Give(below);
  pool.Give(oldHead);  // free head again
  // Grows while free nodes remain; the new block must go in front of them.
  ASSERT_TRUE(pool.Grow());
  std::vector<PoolNode*> second;
  for (uint32_t i = 0; i < CBRG_NodePool::kBlockNodes; ++i) second.push_back(pool.Take());
  // The first node taken has the highest address of the block and the last one the lowest, 4999
  // places down.
  EXPECT_EQ(second.back() - second.front(), -static_cast<ptrdiff_t>(CBRG_NodePool::kBlockNodes - 1));
  EXPECT_EQ(pool.Take(), oldHead);  // follows the new block's first node
  for (PoolNode* node : second) pool.Give(node);
  pool.Give(oldHead);
}

TEST(NodePool, GivenNodeIsTakenNextAndCleared) {
  CBRG_NodePool pool;
  PoolNode* node = pool.Take();
  // Stale values, so that the null checks below prove the node was cleared between Give and the
  // next Take.
  node->data = node;
  node->prev = node;
  pool.Give(node);
  PoolNode* again = pool.Take();
  EXPECT_EQ(again, node);
  EXPECT_EQ(again->data, nullptr);
  EXPECT_EQ(again->prev, nullptr);
  EXPECT_EQ(again->next, nullptr);
  pool.Give(again);
}

class PtrListTest : public ::testing::Test {
 protected:
  // Must stay declared before the list: members are destroyed in reverse order, and the list gives
  // its nodes back to the pool when it is destroyed.
  CBRG_NodePool pool;
  CBRG_PtrList list{pool};
  int values[6] = {0, 1, 2, 3, 4, 5};
};

TEST_F(PtrListTest, PushBackAndFrontLinkInOrder) {
  list.PushBack(&values[1]);
  list.PushBack(&values[2]);
  list.PushFront(&values[0]);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2}));
  // The cursor stays on the first node ever pushed; adding at either end does not move it.
  EXPECT_EQ(*static_cast<int*>(list.Cursor()->data), 1);
  EXPECT_FALSE(list.Owns());
}

TEST_F(PtrListTest, GetAtWalksTheCursorAndPastTheEndGivesNull) {
  for (int i = 0; i < 3; ++i) list.PushBack(&values[i]);
  EXPECT_EQ(list.GetAt(0), &values[0]);
  EXPECT_EQ(list.GetAt(2), &values[2]);
  EXPECT_EQ(list.Cursor(), list.Last());
  // Running off the end loses the cursor, and the huge index below must then cope with starting
  // from null.
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.Cursor(), nullptr);
  EXPECT_EQ(list.GetAt(1000000), nullptr);
}

TEST_F(PtrListTest, RemoveGivesTheNodeBackAndFixesEnds) {
  for (int i = 0; i < 4; ++i) list.PushBack(&values[i]);
  uint32_t freeBefore = pool.FreeCount();
  list.Remove(list.First());
  list.Remove(list.Last());
  list.Remove(nullptr);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2}));
  // Two removals return two nodes; removing null does nothing.
  EXPECT_EQ(pool.FreeCount(), freeBefore + 2);
}

TEST_F(PtrListTest, RemovingTheCursorNodeMovesTheCursorOn) {
  for (int i = 0; i < 3; ++i) list.PushBack(&values[i]);
  list.GetAt(1);
  // The cursor moves to the next node rather than pointing at one already back in the pool. After
  // the last node there is none, so it ends as null.
  list.Remove(list.Cursor());
  EXPECT_EQ(list.Cursor()->data, &values[2]);
  list.RemoveAtCursor();
  EXPECT_EQ(list.Cursor(), nullptr);
  EXPECT_EQ(Values(list), (std::vector<int>{0}));
}

TEST_F(PtrListTest, ClearOfNonOwningListReturnsNodesWithoutTouchingData) {
  int destroyed = 0;
  // These live on the stack, so a list that deleted them would corrupt the program.
  Counted a(1, &destroyed), b(2, &destroyed);
  list.PushBack(&a);
  list.PushBack(&b);
  list.Clear();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Cursor(), nullptr);
  EXPECT_EQ(pool.FreeCount(), pool.TotalCount());
  EXPECT_EQ(a.id + b.id, 3);
}

TEST_F(PtrListTest, OwningListDeletesDataOnRemoveClearAndDestruction) {
  int destroyed = 0;
  {
    CBRG_PtrList owning(pool);
    // The list stores untyped pointers, so the deleter has to know the type for the destructor to
    // run.
    owning.SetOwner(&DeleteObject<Counted>);
    for (int i = 0; i < 4; ++i) owning.PushBack(new Counted(i, &destroyed));
    owning.Remove(owning.First());
    EXPECT_EQ(destroyed, 1);
    owning.Clear();
    EXPECT_EQ(destroyed, 4);
    // Left in the list on purpose: the list's destructor must delete it at the end of the block,
    // which brings the count from 4 to 5.
    owning.PushBack(new Counted(9, &destroyed));
  }
  EXPECT_EQ(destroyed, 5);
  EXPECT_EQ(pool.FreeCount(), pool.TotalCount());
}

TEST_F(PtrListTest, DetachHandsTheDataBackUndeleted) {
  int destroyed = 0;
  CBRG_PtrList owning(pool);
  owning.SetOwner(&DeleteObject<Counted>);
  auto* item = new Counted(1, &destroyed);
  owning.PushBack(item);
  // Detach gives up the node but passes ownership of the data to the caller, who deletes it below.
  EXPECT_EQ(owning.Detach(owning.First()), item);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(owning.Count(), 0u);
  delete item;
}

TEST(PtrListGlobalPool, UsesTheGlobalPoolByDefault) {
  CBRG_PtrList list;
  int value = 3;
  list.PushBack(&value);
  // At least one block, not exactly one, because the global pool is shared with other code in the
  // process.
  EXPECT_GE(g_NodePool.TotalCount(), CBRG_NodePool::kBlockNodes);
  EXPECT_EQ(list.GetAt(0), &value);
}

TEST(BucketChain, InsertsAtHeadAndClearsIntoThePool) {
  CBRG_NodePool pool;
  int destroyed = 0;
  CBRG_BucketChain chain(pool);
  chain.SetOwner(&DeleteObject<Counted>);
  PoolNode* first = chain.InsertHead(new Counted(1, &destroyed));
  PoolNode* second = chain.InsertHead(new Counted(2, &destroyed));
  // New nodes go in at the head, so the chain reads in reverse order of insertion.
  EXPECT_EQ(chain.Head(), second);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(first->prev, second);
  chain.Clear();
  EXPECT_EQ(chain.Head(), nullptr);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(pool.FreeCount(), pool.TotalCount());
}

}  // namespace
