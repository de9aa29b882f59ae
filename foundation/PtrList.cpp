// Pooled pointer list.
#include "foundation/PtrList.h"

PoolNode* CBRG_PtrList::PushBack(void* data) {
  PoolNode* node = m_pPool->Take();
  if (node == nullptr) return nullptr;
  node->data = data;
  node->prev = m_pLast;
  if (m_pLast != nullptr) {
    m_pLast->next = node;
  } else {
    m_pFirst = node;
    m_pCursor = node;
  }
  m_pLast = node;
  ++m_Count;
  return node;
}

PoolNode* CBRG_PtrList::PushFront(void* data) {
  PoolNode* node = m_pPool->Take();
  if (node == nullptr) return nullptr;
  node->data = data;
  node->next = m_pFirst;
  if (m_pFirst != nullptr) {
    m_pFirst->prev = node;
  } else {
    m_pLast = node;
  }
  m_pFirst = node;
  ++m_Count;
  return node;
}

void CBRG_PtrList::Unlink(PoolNode* node) {
  // The cursor moves before the neighbours are relinked. The node's own fields are left alone, so
  // Remove and Detach can still read its data afterwards.
  if (node == m_pCursor) m_pCursor = node->next;
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    m_pFirst = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    m_pLast = node->prev;
  }
  if (m_Count > 0) --m_Count;
}

void CBRG_PtrList::Remove(PoolNode* node) {
  if (node == nullptr) return;
  Unlink(node);
  // The node is already out of the list when the deleter runs, and it goes back to the pool last,
  // once its data is no longer needed.
  if (m_Deleter != nullptr) m_Deleter(node->data);
  m_pPool->Give(node);
}

void* CBRG_PtrList::Detach(PoolNode* node) {
  if (node == nullptr) return nullptr;
  Unlink(node);
  void* data = node->data;
  m_pPool->Give(node);
  return data;
}

void CBRG_PtrList::Clear() {
  PoolNode* node = m_pFirst;
  while (node != nullptr) {
    // Read before Give reuses the link. Unlinking each node is needless as all go, but the list's
    // own fields stay stale until the loop ends, so a deleter must not use the list.
    PoolNode* next = node->next;
    if (m_Deleter != nullptr) m_Deleter(node->data);
    m_pPool->Give(node);
    node = next;
  }
  m_pFirst = nullptr;
  m_pLast = nullptr;
  m_pCursor = nullptr;
  m_Count = 0;
}

void* CBRG_PtrList::GetAt(uint32_t index) {
  m_pCursor = m_pFirst;
  // In a list of three, index 2 stops at the last node and index 3 steps off the end.
  for (uint32_t i = 0; i < index && m_pCursor != nullptr; ++i) m_pCursor = m_pCursor->next;
  return m_pCursor != nullptr ? m_pCursor->data : nullptr;
}
