// Doubly linked list of pointers through nodes of the node pool, optionally owning the data.
#pragma once

#include <cstdint>

#include "foundation/NodePool.h"

class CBRG_PtrList {
 public:
  explicit CBRG_PtrList(CBRG_NodePool& pool = g_NodePool) : m_pPool(&pool) {}
  ~CBRG_PtrList() { Clear(); }
  CBRG_PtrList(const CBRG_PtrList&) = delete;
  CBRG_PtrList& operator=(const CBRG_PtrList&) = delete;

  // The list owns its data while it has a deleter; nullptr makes it not owning (the default).
  void SetOwner(DataDeleter deleter) { m_Deleter = deleter; }
  bool Owns() const { return m_Deleter != nullptr; }
  PoolNode* First() const { return m_pFirst; }
  PoolNode* Last() const { return m_pLast; }
  PoolNode* Cursor() const { return m_pCursor; }
  void SetCursor(PoolNode* node) { m_pCursor = node; }
  uint32_t Count() const { return m_Count; }

  // Link a new node carrying `data`; in an empty list it also becomes the cursor. nullptr
  // when the pool is out of memory (nothing is linked).
  PoolNode* PushBack(void* data);
  PoolNode* PushFront(void* data);
  // Unlinks the node (nullptr does nothing), deletes its data when owning and gives the node
  // back to the pool. When the node is the cursor, the cursor moves on to the next node.
  void Remove(PoolNode* node);
  // Like Remove, but hands the data back to the caller instead of deleting it.
  void* Detach(PoolNode* node);
  void RemoveAtCursor() { Remove(m_pCursor); }
  // Every node back to the pool (its data deleted when owning); the list becomes empty.
  void Clear();
  // Moves the cursor `index` steps from the first node and returns its data; past the end
  // the cursor is nullptr and so is the result.
  void* GetAt(uint32_t index);

 private:
  void Unlink(PoolNode* node);

  CBRG_NodePool* m_pPool;
  PoolNode* m_pFirst = nullptr;
  PoolNode* m_pLast = nullptr;
  PoolNode* m_pCursor = nullptr;
  uint32_t m_Count = 0;
  DataDeleter m_Deleter = nullptr;
};
