// The process-wide pool of 12-byte list nodes behind every pointer list and bucket chain.
// Nodes come from blocks of 5000; blocks are never freed while the program runs.
#pragma once

#include <cstdint>

// A pool node: the data it carries and its two links. While free, `next` links the free list.
struct PoolNode {
  void* data;
  PoolNode* prev;
  PoolNode* next;
};

// Frees what an owning list or chain holds when it lets go of a node.
using DataDeleter = void (*)(void* data);
template <class T>
void DeleteObject(void* data) {
  delete static_cast<T*>(data);
}
template <class T>
void DeleteArray(void* data) {
  delete[] static_cast<T*>(data);
}

class CBRG_NodePool {
 public:
  static constexpr uint32_t kBlockNodes = 5000;

  constexpr CBRG_NodePool() = default;
  // Deletes every block once all nodes are back. While a list still holds nodes (a static
  // list destroyed after the pool at exit) the blocks are left to the process's end.
  ~CBRG_NodePool();
  CBRG_NodePool(const CBRG_NodePool&) = delete;
  CBRG_NodePool& operator=(const CBRG_NodePool&) = delete;

  // Adds one block of zeroed nodes to the free list; false when out of memory.
  bool Grow();
  // A cleared node, growing the pool first when it is empty; nullptr when out of memory.
  PoolNode* Take();
  void Give(PoolNode* node);
  // Exit-time clean-up: deletes every block. Nodes still held by lists become invalid.
  void Release();

  uint32_t FreeCount() const { return m_FreeCount; }
  uint32_t TotalCount() const { return m_TotalCount; }
  uint32_t BlockCount() const { return m_TotalCount / kBlockNodes; }

 private:
  struct Block;
  Block* m_pBlocks = nullptr;
  PoolNode* m_pFreeHead = nullptr;
  uint32_t m_FreeCount = 0;
  uint32_t m_TotalCount = 0;
};

// The one pool every CBRG_PtrList and bucket chain takes its nodes from by default.
extern CBRG_NodePool g_NodePool;

// A hash-table bucket: a chain of pool nodes linked at the head.
class CBRG_BucketChain {
 public:
  explicit CBRG_BucketChain(CBRG_NodePool& pool = g_NodePool) : m_pPool(&pool) {}
  ~CBRG_BucketChain() { Clear(); }
  CBRG_BucketChain(const CBRG_BucketChain&) = delete;
  CBRG_BucketChain& operator=(const CBRG_BucketChain&) = delete;

  // nullptr makes the chain not owning.
  void SetOwner(DataDeleter deleter) { m_Deleter = deleter; }
  bool Owns() const { return m_Deleter != nullptr; }
  PoolNode* Head() const { return m_pHead; }
  // Links a new node carrying `data` at the head; nullptr when out of memory.
  PoolNode* InsertHead(void* data);
  // Every node back to the pool, its data deleted when the chain owns it.
  void Clear();

 private:
  CBRG_NodePool* m_pPool;
  PoolNode* m_pHead = nullptr;
  DataDeleter m_Deleter = nullptr;
};
