// Intrusive doubly linked list.
#include "foundation/List.h"

// Links caller-supplied nodes into a chain while keeping the ends, the count and a cursor in step.
// Nodes carry their own links, so insertion allocates nothing, and an owning list deletes nodes on
// removal and clearing.
void CBRG_List::PushBack(CBRG_ListNode* node) {
  if (node == nullptr) return;
  node->m_pPrev = m_pLast;
  node->m_pNext = nullptr;
  if (m_pLast != nullptr) {
    m_pLast->m_pNext = node;
  } else {
    m_pFirst = node;
    m_pCursor = node;
  }
  m_pLast = node;
  ++m_Count;
}

// Leaves the cursor alone, even when the list was empty.
void CBRG_List::PushFront(CBRG_ListNode* node) {
  if (node == nullptr) return;
  node->m_pPrev = nullptr;
  node->m_pNext = m_pFirst;
  if (m_pFirst != nullptr) {
    m_pFirst->m_pPrev = node;
  } else {
    m_pLast = node;
  }
  m_pFirst = node;
  ++m_Count;
}

void CBRG_List::InsertBeforeCursor(CBRG_ListNode* node) {
  if (node == nullptr) return;
  if (m_pFirst == nullptr || m_pCursor == nullptr || m_pCursor == m_pFirst) {
    PushFront(node);
    return;
  }
  node->m_pPrev = m_pCursor->m_pPrev;
  node->m_pNext = m_pCursor;
  m_pCursor->m_pPrev->m_pNext = node;
  m_pCursor->m_pPrev = node;
  ++m_Count;
}

// The node must be in this list, which is not checked.
void CBRG_List::Remove(CBRG_ListNode* node) {
  if (node == nullptr) return;
  // Must run before the links are cleared below; removing the last node leaves the cursor null.
  if (node == m_pCursor) m_pCursor = node->m_pNext;
  if (node->m_pPrev != nullptr) {
    node->m_pPrev->m_pNext = node->m_pNext;
  } else {
    m_pFirst = node->m_pNext;
  }
  if (node->m_pNext != nullptr) {
    node->m_pNext->m_pPrev = node->m_pPrev;
  } else {
    m_pLast = node->m_pPrev;
  }
  node->m_pPrev = nullptr;
  node->m_pNext = nullptr;
  if (m_Count > 0) --m_Count;
  if (m_Owns != 0) delete node;
}

void CBRG_List::RemoveAtCursor() { Remove(m_pCursor); }

void CBRG_List::Clear() {
  if (m_Owns != 0) {
    CBRG_ListNode* node = m_pFirst;
    while (node != nullptr) {
      // The link has to be read before its node is deleted.
      CBRG_ListNode* next = node->m_pNext;
      delete node;
      node = next;
    }
  }
  m_pFirst = nullptr;
  m_pLast = nullptr;
  m_pCursor = nullptr;
  m_Count = 0;
}
