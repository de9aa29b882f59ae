// Pooled hash table.
#include "client/data/PoolHash.h"

#include <cstring>
#include <new>

namespace {

// Keeps nodes in singly linked bucket chains, picked by key modulo bucket count, and recycles them
// through one free list shared by all blocks. An insert sets up the bucket array and adds a block
// when needed, then moves a node from the free list to a chain; Erase and Clear move nodes back,
// and Destroy releases the memory. The iteration position is a bucket index and the node due next,
// which Erase moves on and Clear resets.
constexpr size_t kAlign = 16;

size_t RoundUp(size_t value) { return (value + kAlign - 1) / kAlign * kAlign; }

}  // namespace

// Rounding keeps each node and payload on a 16-byte boundary: a 20-byte payload gives a stride of
// 16 + 32 = 48.
CHXO_PoolHashBase::CHXO_PoolHashBase(size_t payloadSize) : m_NodeStride(kPayloadOffset + RoundUp(payloadSize)) {}

// Virtual calls from here reach this class's FreeMemory, so a subclass with its own memory
// functions must call Destroy in its own destructor.
CHXO_PoolHashBase::~CHXO_PoolHashBase() { Destroy(); }

void* CHXO_PoolHashBase::AllocateMemory(size_t bytes) {
  return ::operator new(bytes, std::align_val_t{kAlign}, std::nothrow);
}

void CHXO_PoolHashBase::FreeMemory(void* memory) {
  ::operator delete(memory, std::align_val_t{kAlign});
}

CHXO_PoolHashBase::Node* CHXO_PoolHashBase::NodeAt(void* block, uint32_t index) const {
  return reinterpret_cast<Node*>(static_cast<char*>(block) + index * m_NodeStride);
}

void** CHXO_PoolHashBase::BlockLink(void* block) const {
  return reinterpret_cast<void**>(static_cast<char*>(block) + kBlockNodes * m_NodeStride);
}

void CHXO_PoolHashBase::Init(uint32_t bucketCount) {
  if (m_Initialised != 0 || bucketCount == 0) return;
  void* memory = AllocateMemory(sizeof(Node*) * bucketCount);
  // Staying uninitialised lets a later insert try again.
  if (memory == nullptr) return;
  std::memset(memory, 0, sizeof(Node*) * bucketCount);
  m_pBuckets = static_cast<Node**>(memory);
  m_BucketCount = bucketCount;
  m_Initialised = 1;
}

bool CHXO_PoolHashBase::AddBlock() {
  size_t bytes = kBlockNodes * m_NodeStride + sizeof(void*);
  void* block = AllocateMemory(bytes);
  if (block == nullptr) return false;
  std::memset(block, 0, bytes);
  for (uint32_t i = 0; i + 1 < kBlockNodes; ++i) NodeAt(block, i)->next = NodeAt(block, i + 1);
  // The last new node leads to the old free list, so nodes left there are not lost.
  NodeAt(block, kBlockNodes - 1)->next = m_pFreeHead;
  m_pFreeHead = NodeAt(block, 0);
  *BlockLink(block) = m_pBlocks;
  m_pBlocks = block;
  return true;
}

uint32_t CHXO_PoolHashBase::BlockCount() const {
  uint32_t count = 0;
  for (void* block = m_pBlocks; block != nullptr; block = *BlockLink(block)) ++count;
  return count;
}

void* CHXO_PoolHashBase::InsertRaw(uint32_t key) {
  if (m_Initialised == 0) Init(kDefaultBuckets);
  if (m_Initialised == 0) return nullptr;
  if (m_pFreeHead == nullptr && !AddBlock()) return nullptr;
  Node* node = m_pFreeHead;
  m_pFreeHead = node->next;
  node->key = key;
  // With 1024 buckets, key 1029 goes to bucket 5. Inserting at the head makes the newest of equal
  // keys the one found and erased first.
  Node*& head = m_pBuckets[key % m_BucketCount];
  node->next = head;
  head = node;
  ++m_Count;
  return Payload(node);
}

void* CHXO_PoolHashBase::FindRaw(uint32_t key) const {
  if (m_Initialised == 0) return nullptr;
  for (Node* node = m_pBuckets[key % m_BucketCount]; node != nullptr; node = node->next) {
    if (node->key == key) return Payload(node);
  }
  return nullptr;
}

CHXO_PoolHashBase::Node* CHXO_PoolHashBase::Advance(Node* node) {
  if (node->next != nullptr) return node->next;
  // Relies on m_IterBucket being the bucket of the given node.
  while (++m_IterBucket < m_BucketCount) {
    if (m_pBuckets[m_IterBucket] != nullptr) return m_pBuckets[m_IterBucket];
  }
  return nullptr;
}

void CHXO_PoolHashBase::Erase(uint32_t key) {
  if (m_Initialised == 0) return;
  Node** link = &m_pBuckets[key % m_BucketCount];
  while (*link != nullptr && (*link)->key != key) link = &(*link)->next;
  Node* node = *link;
  if (node == nullptr) return;
  // Must come before the node joins the free list, which overwrites the next pointer that Advance
  // follows.
  if (node == m_pIterNode) m_pIterNode = Advance(node);
  *link = node->next;
  node->next = m_pFreeHead;
  m_pFreeHead = node;
  --m_Count;
}

void CHXO_PoolHashBase::Clear() {
  if (m_Initialised == 0) return;
  for (uint32_t b = 0; b < m_BucketCount; ++b) {
    while (Node* node = m_pBuckets[b]) {
      m_pBuckets[b] = node->next;
      node->next = m_pFreeHead;
      m_pFreeHead = node;
    }
  }
  m_Count = 0;
  m_IterBucket = 0;
  m_pIterNode = nullptr;
}

void CHXO_PoolHashBase::Destroy() {
  Clear();
  while (m_pBlocks != nullptr) {
    // The link lies inside the block, so it is read before the block is freed.
    void* previous = *BlockLink(m_pBlocks);
    FreeMemory(m_pBlocks);
    m_pBlocks = previous;
  }
  m_pFreeHead = nullptr;
  if (m_pBuckets != nullptr) FreeMemory(m_pBuckets);
  m_pBuckets = nullptr;
  m_BucketCount = 0;
  m_Initialised = 0;
}

bool CHXO_PoolHashBase::First() {
  m_IterBucket = 0;
  m_pIterNode = nullptr;
  if (m_Initialised == 0 || m_BucketCount == 0) return false;
  for (; m_IterBucket < m_BucketCount; ++m_IterBucket) {
    if (m_pBuckets[m_IterBucket] != nullptr) {
      m_pIterNode = m_pBuckets[m_IterBucket];
      return true;
    }
  }
  return false;
}

void* CHXO_PoolHashBase::NextRaw(uint32_t* key) {
  if (key != nullptr) *key = 0;
  if (m_Initialised == 0 || m_pIterNode == nullptr) return nullptr;
  Node* node = m_pIterNode;
  // Stepping on before returning lets the caller erase the node just handed out.
  m_pIterNode = Advance(node);
  if (key != nullptr) *key = node->key;
  return Payload(node);
}
