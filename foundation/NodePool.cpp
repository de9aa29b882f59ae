// Node pool and bucket chains.
#include "foundation/NodePool.h"

#include <new>

// constinit fixes the initial state at compile time, so static lists in other source files can
// take nodes during start-up, whatever the order of their constructors.
constinit CBRG_NodePool g_NodePool;

struct CBRG_NodePool::Block {
  Block* previous;
  PoolNode nodes[kBlockNodes];
};

CBRG_NodePool::~CBRG_NodePool() {
  if (m_FreeCount == m_TotalCount) Release();
}

bool CBRG_NodePool::Grow() {
  Block* block = new (std::nothrow) Block();  // value-initialised: zeroed nodes
  if (block == nullptr) return false;
  block->previous = m_pBlocks;
  m_pBlocks = block;
  // Chain the block so that its last node comes first and its first node leads to the old head.
  block->nodes[0].next = m_pFreeHead;
  for (uint32_t i = 1; i < kBlockNodes; ++i) block->nodes[i].next = &block->nodes[i - 1];
  m_pFreeHead = &block->nodes[kBlockNodes - 1];
  m_FreeCount += kBlockNodes;
  m_TotalCount += kBlockNodes;
  return true;
}

PoolNode* CBRG_NodePool::Take() {
  if (m_pFreeHead == nullptr && !Grow()) return nullptr;
  PoolNode* node = m_pFreeHead;
  m_pFreeHead = node->next;
  // Give leaves the old data and prev in place, so they are cleared here. The lists rely on it:
  // PushBack never sets next, and PushFront and InsertHead never set prev.
  node->data = nullptr;
  node->prev = nullptr;
  node->next = nullptr;
  --m_FreeCount;
  return node;
}

void CBRG_NodePool::Give(PoolNode* node) {
  if (node == nullptr) return;
  // The free list is last in, first out and reuses next as its link, so callers must read next
  // before giving a node back, and give it back just once.
  node->next = m_pFreeHead;
  m_pFreeHead = node;
  ++m_FreeCount;
}

void CBRG_NodePool::Release() {
  while (m_pBlocks != nullptr) {
    Block* previous = m_pBlocks->previous;
    delete m_pBlocks;
    m_pBlocks = previous;
  }
  m_pFreeHead = nullptr;
  m_FreeCount = 0;
  m_TotalCount = 0;
}

PoolNode* CBRG_BucketChain::InsertHead(void* data) {
  PoolNode* node = m_pPool->Take();
  if (node == nullptr) return nullptr;
  node->data = data;
  node->next = m_pHead;
  if (m_pHead != nullptr) m_pHead->prev = node;
  m_pHead = node;
  return node;
}

void CBRG_BucketChain::Clear() {
  while (m_pHead != nullptr) {
    // Saved first because Give overwrites the node's next.
    PoolNode* next = m_pHead->next;
    if (m_Deleter != nullptr) m_Deleter(m_pHead->data);
    m_pPool->Give(m_pHead);
    m_pHead = next;
  }
}
