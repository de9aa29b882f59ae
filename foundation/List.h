// Intrusive doubly linked list of objects that carry their own links, optionally owning them.
#pragma once

#include <cstdint>

class CBRG_ListNode {
 public:
  CBRG_ListNode() = default;
  virtual ~CBRG_ListNode() = default;
  CBRG_ListNode(const CBRG_ListNode&) = delete;
  CBRG_ListNode& operator=(const CBRG_ListNode&) = delete;

  CBRG_ListNode* m_pPrev = nullptr;
  CBRG_ListNode* m_pNext = nullptr;
};

// A node belongs to at most one list at a time. A new list owns its nodes: removing a node
// destroys it.
class CBRG_List {
 public:
  CBRG_List() = default;
  ~CBRG_List() { Clear(); }
  CBRG_List(const CBRG_List&) = delete;
  CBRG_List& operator=(const CBRG_List&) = delete;

  void SetOwns(bool owns) { m_Owns = owns ? 1 : 0; }
  bool Owns() const { return m_Owns != 0; }
  CBRG_ListNode* First() const { return m_pFirst; }
  CBRG_ListNode* Last() const { return m_pLast; }
  CBRG_ListNode* Cursor() const { return m_pCursor; }
  void SetCursor(CBRG_ListNode* node) { m_pCursor = node; }
  uint32_t Count() const { return m_Count; }

  // Appends; in an empty list the node also becomes the cursor.
  void PushBack(CBRG_ListNode* node);
  void PushFront(CBRG_ListNode* node);
  // Links the node just before the cursor, or at the front when the list is empty or the
  // cursor is on the first node (or nowhere).
  void InsertBeforeCursor(CBRG_ListNode* node);
  // Unlinks the node (nullptr does nothing) and destroys it when the list owns its nodes.
  // When the node is the cursor, the cursor moves on to the node that followed it.
  void Remove(CBRG_ListNode* node);
  // Removes the cursor node; the cursor moves on to the node that followed it.
  void RemoveAtCursor();
  // Destroys every node when owning; empties the list (the owning flag stays).
  void Clear();

 private:
  CBRG_ListNode* m_pFirst = nullptr;
  CBRG_ListNode* m_pLast = nullptr;
  CBRG_ListNode* m_pCursor = nullptr;
  uint32_t m_Count = 0;
  int32_t m_Owns = 1;
};
