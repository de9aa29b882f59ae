// Pooled hash table.
#include "client/data/PoolHash.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct NameEntry {  // the shape of the name caches' 52-byte entries
  uint32_t id;
  uint32_t kind;
  char16_t text[22];
};
// 4 + 4 + 22 * 2 = 52; the text starts at offset 8, so no padding is added.
static_assert(sizeof(NameEntry) == 52);

using Table = CHXO_PoolHash<NameEntry>;

// Keys in iteration order.
std::vector<uint32_t> Walk(Table& table) {
  std::vector<uint32_t> keys;
  // First returns false when there is nothing to visit, and it has to run before Next to set the
  // starting point. The id check inside the loop holds only for entries made by Add, which stores
  // the key in the payload.
  if (!table.First()) return keys;
  uint32_t key = 0;
  while (NameEntry* entry = table.Next(&key)) {
    EXPECT_EQ(entry->id, key);
    keys.push_back(key);
  }
  EXPECT_EQ(key, 0u);
  return keys;
}

NameEntry* Add(Table& table, uint32_t key) {
  NameEntry* entry = table.Insert(key);
  if (entry != nullptr) {
    // Insert does not clear a recycled payload, so old contents would otherwise show through. A
    // failed insert is passed on as null.
    std::memset(entry, 0, sizeof(*entry));
    entry->id = key;
  }
  return entry;
}

TEST(PoolHash, ConstructionAllocatesNothing) {
  Table table;
  EXPECT_FALSE(table.IsInitialised());
  EXPECT_EQ(table.BlockCount(), 0u);
  EXPECT_EQ(table.Find(1), nullptr);
  // Erase and Clear have to cope with a table that has no buckets yet.
  table.Erase(1);
  table.Clear();
  EXPECT_FALSE(table.First());
  uint32_t key = 9;
  EXPECT_EQ(table.Next(&key), nullptr);
  EXPECT_EQ(key, 0u);
}

TEST(PoolHash, FirstInsertInitialisesWith1024Buckets) {
  Table table;
  ASSERT_NE(Add(table, 7), nullptr);
  EXPECT_TRUE(table.IsInitialised());
  EXPECT_EQ(table.BucketCount(), 1024u);
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_EQ(table.Find(7)->id, 7u);
}

TEST(PoolHash, InitHappensOnceAndIgnoresZeroBuckets) {
  Table table;
  table.Init(0);  // would make every key's bucket a division by zero
  EXPECT_FALSE(table.IsInitialised());
  table.Init(128);
  // The second call changes nothing, so the bucket count of the first one stays.
  table.Init(64);
  EXPECT_EQ(table.BucketCount(), 128u);
}

TEST(PoolHash, DuplicateKeyAddsANodeFoundAndErasedNewestFirst) {
  Table table;
  Add(table, 5)->kind = 1;
  Add(table, 5)->kind = 2;
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_EQ(table.Find(5)->kind, 2u);
  // Erase takes out one node per call, the newest with that key, and uncovers the older one.
  table.Erase(5);
  EXPECT_EQ(table.Find(5)->kind, 1u);
  table.Erase(5);
  EXPECT_EQ(table.Find(5), nullptr);
  // Erasing a missing key must not lower the count, which would wrap below zero.
  table.Erase(5);
  EXPECT_EQ(table.Count(), 0u);
}

TEST(PoolHash, KeysDifferingByTheBucketCountShareAChainAndAreBothFound) {
  Table table;
  table.Init(128);
  Add(table, 5);
  // 5, 133 and 128005 all leave 5 when divided by 128. So does 261, which was never added: its
  // lookup has to compare the keys along the whole chain before it gives up.
  Add(table, 5 + 128);
  Add(table, 5 + 128 * 1000);
  EXPECT_EQ(table.Find(5)->id, 5u);
  EXPECT_EQ(table.Find(133)->id, 133u);
  EXPECT_EQ(table.Find(128005)->id, 128005u);
  EXPECT_EQ(table.Find(261), nullptr);
  // New nodes go to the front, so 133 sits in the middle of its chain and its neighbours must be
  // joined.
  table.Erase(133);
  EXPECT_EQ(table.Find(5)->id, 5u);
  EXPECT_EQ(table.Find(128005)->id, 128005u);
}

TEST(PoolHash, BlocksAreAddedOnlyWhenTheFreeListIsEmpty) {
  Table table;
  // A block holds 500 nodes, so the last insert needs a second one.
  for (uint32_t i = 0; i < 501; ++i) ASSERT_NE(Add(table, i), nullptr);
  EXPECT_EQ(table.BlockCount(), 2u);
  table.Clear();
  EXPECT_EQ(table.Count(), 0u);
  // Clear keeps both blocks, and their 1000 nodes exactly cover these inserts without a third.
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_NE(Add(table, i * 7), nullptr);
  EXPECT_EQ(table.BlockCount(), 2u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_NE(table.Find(i * 7), nullptr) << i;
  // Fewer than 1000 addresses would mean that one node had been handed out twice.
  std::set<NameEntry*> distinct;
  for (uint32_t i = 0; i < 1000; ++i) distinct.insert(table.Find(i * 7));
  EXPECT_EQ(distinct.size(), 1000u);
}

TEST(PoolHash, IteratesBucketByBucketNewestFirst) {
  Table table;
  table.Init(4);
  for (uint32_t key : {1u, 5u, 2u, 4u}) Add(table, key);
  // Keys 4, 5, 1 and 2 fall into buckets 0, 1, 1 and 2. Within bucket 1 key 5 was added later and
  // comes first.
  EXPECT_EQ(Walk(table), (std::vector<uint32_t>{4, 5, 1, 2}));
}

TEST(PoolHash, FirstOnInitialisedEmptyTableIsFalse) {
  Table table;
  table.Init(16);
  EXPECT_FALSE(table.First());
  EXPECT_EQ(table.Next(), nullptr);
  Add(table, 3);
  // A table emptied by Erase has to look the same to First as one that was never filled.
  table.Erase(3);
  EXPECT_FALSE(table.First());
}

TEST(PoolHash, ErasingTheNodeNextInLineLetsTheIterationContinue) {
  Table table;
  table.Init(4);
  for (uint32_t key : {1u, 5u, 9u, 2u}) Add(table, key);  // bucket 1: 9, 5, 1; bucket 2: 2
  ASSERT_TRUE(table.First());
  EXPECT_EQ(table.Next()->id, 9u);
  // Erase has to move the iteration on to key 1, or the following Next would return a node that is
  // already on the free list.
  table.Erase(5);  // the node Next would return
  EXPECT_EQ(table.Next()->id, 1u);
  table.Erase(2);  // next in line is the head of the following bucket
  // No bucket after the erased node holds anything, so the iteration ends.
  EXPECT_EQ(table.Next(), nullptr);
  EXPECT_EQ(table.Count(), 2u);
}

TEST(PoolHash, ErasingEachReturnedNodeVisitsEveryNode) {
  Table table;
  table.Init(8);
  // 40 keys in 8 buckets make chains of five, so the walk has to continue after erasures both
  // inside a chain and at its end.
  for (uint32_t key = 0; key < 40; ++key) Add(table, key);
  std::vector<uint32_t> seen;
  ASSERT_TRUE(table.First());
  uint32_t key = 0;
  while (table.Next(&key) != nullptr) {
    seen.push_back(key);
    table.Erase(key);
  }
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(table.Count(), 0u);
}

TEST(PoolHash, RecycledPayloadKeepsItsOldContents) {
  Table table;
  // Insert is called directly because Add would zero the payload and hide what is being checked.
  NameEntry* first = table.Insert(1);
  first->kind = 77;
  table.Erase(1);
  NameEntry* again = table.Insert(2);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->kind, 77u);
}

TEST(PoolHash, DestroyFreesEverythingAndTheTableCanBeUsedAgain) {
  Table table;
  for (uint32_t i = 0; i < 600; ++i) Add(table, i);
  table.Destroy();
  EXPECT_FALSE(table.IsInitialised());
  EXPECT_EQ(table.BlockCount(), 0u);
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.Find(1), nullptr);
  // Destroy also drops the buckets, so this insert has to initialise the table again.
  Add(table, 1);
  EXPECT_EQ(table.Find(1)->id, 1u);
}

struct BigRecord {  // the character records' size
  uint8_t bytes[236];
};

TEST(PoolHash, LargePayloadsDoNotOverlap) {
  CHXO_PoolHash<BigRecord> table;
  table.Init(128);
  std::vector<BigRecord*> records;
  for (uint32_t i = 0; i < 600; ++i) {
    BigRecord* r = table.Insert(i);
    ASSERT_NE(r, nullptr);
    // Neighbouring records get different bytes, so an overlap would change the first or last byte
    // of one of them.
    std::memset(r->bytes, static_cast<int>(i & 0xFF), sizeof(r->bytes));
    records.push_back(r);
  }
  for (uint32_t i = 0; i < 600; ++i) {
    // The second block must not move records of the first, as callers keep the pointers that
    // Insert gave them.
    EXPECT_EQ(table.Find(i), records[i]);
    EXPECT_EQ(records[i]->bytes[0], i & 0xFF);
    EXPECT_EQ(records[i]->bytes[235], i & 0xFF);
  }
}

// A table whose memory runs out on demand.
class StarvedTable : public Table {
 public:
  // Once this destructor has finished, virtual calls no longer reach this class, so the memory is
  // given back while they still do.
  ~StarvedTable() override { Destroy(); }
  bool failBlocks = false;
  bool failBuckets = false;

 protected:
  void* AllocateMemory(size_t bytes) override {
    // The size tells the two kinds of request apart. 1024 bucket pointers are exactly the limit
    // and count as buckets, while 500 entries of 52 bytes take at least 26000 bytes and count as a
    // block.
    bool isBlock = bytes > 1024 * sizeof(void*);
    if ((isBlock && failBlocks) || (!isBlock && failBuckets)) return nullptr;
    return Table::AllocateMemory(bytes);
  }
};

TEST(PoolHash, InsertWithoutMemoryForABlockReturnsNullAndChangesNothing) {
  StarvedTable table;
  Add(table, 1);
  // Fills the first block completely, so that the next insert must ask for memory.
  for (uint32_t i = 2; i <= 500; ++i) Add(table, i);
  table.failBlocks = true;
  EXPECT_EQ(table.Insert(501), nullptr);
  EXPECT_EQ(table.Count(), 500u);
  EXPECT_EQ(table.BlockCount(), 1u);
  EXPECT_EQ(table.Find(501), nullptr);
  EXPECT_EQ(Walk(table).size(), 500u);
  table.failBlocks = false;
  EXPECT_NE(Add(table, 501), nullptr);
}

TEST(PoolHash, FailedInitLeavesTheTableUninitialisedAndInsertTriesAgain) {
  StarvedTable table;
  table.failBuckets = true;
  table.Init(128);
  EXPECT_FALSE(table.IsInitialised());
  EXPECT_EQ(table.Insert(1), nullptr);
  EXPECT_EQ(table.Find(1), nullptr);
  table.failBuckets = false;
  EXPECT_NE(Add(table, 1), nullptr);
  // The failed Init(128) leaves nothing behind, so the insert falls back to the default bucket
  // count.
  EXPECT_EQ(table.BucketCount(), 1024u);
}

}  // namespace
