// Game event queue.
#include "client/data/GameEventQueue.h"

// Keeps posted events in a linked list threaded through pool slots and hands them out one call
// late. Take returns the event lifted by the call before, then copies the head into m_Taken and
// frees its slot. With A and B queued, the first Take gives 1 and lifts A, and the second gives 0
// with A and lifts B.
CHXO_GameEventQueue::CHXO_GameEventQueue() : m_Pool(kInitialCapacity) {}

CHXO_GameEventQueue::~CHXO_GameEventQueue() = default;

GameEvent* CHXO_GameEventQueue::AllocNode() {
  if (m_Used == m_Capacity) {
    if (m_Capacity >= kMaxCapacity) return nullptr;
    m_Pool.resize(m_Capacity + kGrowth);
    m_Capacity += kGrowth;
  }
  // Searches round robin from the slot after the last one given out. The growth above leaves at
  // least one slot free, so one lap finds it.
  for (uint32_t looked = 0; looked < m_Capacity; ++looked) {
    const uint32_t index = m_NextIndex;
    m_NextIndex = (m_NextIndex + 1) % m_Capacity;
    Element& element = m_Pool[index];
    if (element.free) {
      element.free = 0;
      element.event = GameEvent{};
      element.event.poolIndex = index;
      ++m_Used;
      return &element.event;
    }
  }
  return nullptr;
}

platform::HRESULT CHXO_GameEventQueue::Post(uint32_t kind, uint32_t value, uint32_t param, int urgent) {
  GameEvent* node = AllocNode();
  if (!node) return platform::E_FAIL;
  node->kind = kind;
  node->value = value;
  node->param = param;
  // A newer urgent event goes ahead of older ones: A B C becomes A U B C, then A V U B C.
  if (urgent && m_Count > 2)
    InsertAfterHead(node);
  else
    PushBack(node);
  return platform::S_OK;
}

int32_t CHXO_GameEventQueue::Peek(uint32_t* kind, uint32_t* value, uint32_t* param) const {
  if (!m_pHead) return 1;
  *kind = m_pHead->kind;
  *value = m_pHead->value;
  *param = m_pHead->param;
  return 0;
}

int32_t CHXO_GameEventQueue::Take(uint32_t* kind, uint32_t* value, uint32_t* param) {
  int32_t result = 1;
  // Kind 0 means no event is held. Peek looks at the list and does not see a held one.
  if (m_Taken.kind != 0) {
    *kind = m_Taken.kind;
    *value = m_Taken.value;
    *param = m_Taken.param;
    result = 0;
  } else {
    *kind = *value = *param = 0;
  }
  m_Taken = GameEvent{};
  if (GameEvent* head = m_pHead) {
    m_Taken.kind = head->kind;
    m_Taken.value = head->value;
    m_Taken.param = head->param;
    Unlink(head);
    m_Pool[head->poolIndex].free = 1;
    --m_Used;
  }
  return result;
}

void CHXO_GameEventQueue::PushBack(GameEvent* node) {
  node->prev = m_pTail;
  node->next = nullptr;
  if (m_pTail)
    m_pTail->next = node;
  else
    m_pHead = node;
  m_pTail = node;
  ++m_Count;
}

void CHXO_GameEventQueue::InsertAfterHead(GameEvent* node) {
  GameEvent* after = m_pHead;
  node->prev = after;
  node->next = after->next;
  if (after->next)
    after->next->prev = node;
  else
    m_pTail = node;
  after->next = node;
  ++m_Count;
}

void CHXO_GameEventQueue::Unlink(GameEvent* node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    m_pHead = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    m_pTail = node->prev;
  node->prev = node->next = nullptr;
  --m_Count;
}
