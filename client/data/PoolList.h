// Doubly linked list whose records come from blocks of 500 that the list keeps until it is
// destroyed: the game's pending lists and the data object's short-lived lists. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// Payloads are built when their block is added and destroyed when the pool is destroyed, so a
// record taken from the free list still holds what it held before (callers reset it).
template <class T>
class CHXO_PoolList {
 public:
  static constexpr uint32_t kBlockRecords = 500;

  CHXO_PoolList() = default;
  ~CHXO_PoolList() { Destroy(); }
  CHXO_PoolList(const CHXO_PoolList&) = delete;
  CHXO_PoolList& operator=(const CHXO_PoolList&) = delete;

  // ---- Adding: each returns the payload, or nullptr when no block could be added ----
  T* Alloc() { return Link(Take(), m_pTail, nullptr); }
  T* AllocHead() { return Link(Take(), nullptr, m_pHead); }
  // Before the given record of this list; at the tail for nullptr or another list's record.
  T* InsertBefore(T* at) {
    Record* r = RecordOf(at);
    if (!r || r->owner != this) return Alloc();
    return Link(Take(), r->prev, r);
  }
  // Before the cursor's record; at the tail when the cursor is null.
  T* InsertBeforeCursor() { return InsertBefore(Cursor()); }

  // ---- Removing ----
  // Unlinks the record and returns it to the free list; the cursor and the iterator move on
  // when either was on it. A record that is not in this list is left alone (false).
  bool Free(T* payload) {
    Record* r = RecordOf(payload);
    if (!r || r->owner != this) return false;
    if (m_pCursor == r) m_pCursor = r->next;
    if (m_pIter == r) m_pIter = r->next;
    (r->prev ? r->prev->next : m_pHead) = r->next;
    (r->next ? r->next->prev : m_pTail) = r->prev;
    r->owner = nullptr;
    r->prev = nullptr;
    r->next = m_pFree;
    m_pFree = r;
    --m_Count;
    return true;
  }
  // The release of a record: as Free, and the count that remains; a null record, a freed one
  // or one of another list changes nothing.
  uint32_t Release(T* payload) {
    Free(payload);
    return m_Count;
  }
  bool FreeAtCursor() { return m_pCursor ? Free(Payload(m_pCursor)) : false; }
  // Every used record back to the free list; the blocks stay.
  void Clear() {
    while (m_pHead) Free(Payload(m_pHead));
    m_pCursor = m_pHead = m_pTail = m_pIter = nullptr;
    m_Count = 0;
  }
  // Clear, then destroys every payload and frees every block.
  void Destroy() {
    Clear();
    while (m_pBlocks) {
      Block* b = m_pBlocks;
      m_pBlocks = b->next;
      for (Record& r : b->records) Payload(&r)->~T();
      delete b;
    }
    m_pFree = nullptr;
  }

  // ---- Cursor ----
  void Rewind() { m_pCursor = m_pHead; }
  void Advance() {
    if (m_pCursor) m_pCursor = m_pCursor->next;
  }
  T* Cursor() const { return m_pCursor ? Payload(m_pCursor) : nullptr; }
  // Places the cursor on a record of this list (nullptr, or a record not in it, clears it).
  void SetCursor(T* payload) {
    Record* r = RecordOf(payload);
    m_pCursor = (r && r->owner == this) ? r : nullptr;
  }
  // Cursor walk: First rewinds; Next returns the record under the cursor and advances.
  void First() { Rewind(); }
  T* Next() {
    T* current = Cursor();
    Advance();
    return current;
  }

  // ---- Iterator (independent of the cursor) ----
  T* IterFirst() {
    m_pIter = m_pHead;
    return IterNext();
  }
  T* IterNext() {
    if (!m_pIter) return nullptr;
    Record* r = m_pIter;
    m_pIter = r->next;
    return Payload(r);
  }

  // ---- Queries ----
  T* Head() const { return m_pHead ? Payload(m_pHead) : nullptr; }
  T* Tail() const { return m_pTail ? Payload(m_pTail) : nullptr; }
  static T* NextOf(T* payload) { return Neighbour(payload, &Record::next); }
  static T* PrevOf(T* payload) { return Neighbour(payload, &Record::prev); }
  bool Contains(const T* payload) const {
    const Record* r = RecordOf(const_cast<T*>(payload));
    return r && r->owner == this;
  }
  uint32_t Count() const { return m_Count; }
  uint32_t BlockCount() const {
    uint32_t n = 0;
    for (Block* b = m_pBlocks; b; b = b->next) ++n;
    return n;
  }

 private:
  // The payload's storage comes first, so a payload pointer is also its record's address.
  struct Record {
    alignas(T) unsigned char storage[sizeof(T)];
    Record* prev;
    Record* next;
    const CHXO_PoolList* owner;  // null while free
  };
  struct Block {
    Block* next;
    Record records[kBlockRecords];
  };

  static T* Payload(Record* r) { return std::launder(reinterpret_cast<T*>(r->storage)); }
  static Record* RecordOf(T* payload) { return reinterpret_cast<Record*>(payload); }
  static T* Neighbour(T* payload, Record* Record::*link) {
    Record* r = payload ? RecordOf(payload)->*link : nullptr;
    return r ? Payload(r) : nullptr;
  }

  bool AddBlock() {
    Block* b = new (std::nothrow) Block;
    if (!b) return false;
    for (Record& r : b->records) new (r.storage) T();
    // The new records go in front of the free list, first record first.
    for (uint32_t i = 0; i < kBlockRecords; ++i) {
      Record& r = b->records[i];
      r.prev = nullptr;
      r.owner = nullptr;
      r.next = (i + 1 < kBlockRecords) ? &b->records[i + 1] : m_pFree;
    }
    m_pFree = &b->records[0];
    b->next = m_pBlocks;
    m_pBlocks = b;
    return true;
  }
  Record* Take() {
    if (!m_pFree && !AddBlock()) return nullptr;
    Record* r = m_pFree;
    m_pFree = r->next;
    return r;
  }
  T* Link(Record* r, Record* prev, Record* next) {
    if (!r) return nullptr;
    r->owner = this;
    r->prev = prev;
    r->next = next;
    (prev ? prev->next : m_pHead) = r;
    (next ? next->prev : m_pTail) = r;
    ++m_Count;
    return Payload(r);
  }

  Block* m_pBlocks = nullptr;
  Record* m_pFree = nullptr;
  Record* m_pCursor = nullptr;
  Record* m_pHead = nullptr;
  Record* m_pTail = nullptr;
  Record* m_pIter = nullptr;
  uint32_t m_Count = 0;
};
