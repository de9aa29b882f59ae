// Deferred game events: announced in one frame, carried out in the next. A pool of elements
// that grows by 100 from 500 up to 2,500 and never moves an element, so queued events stay
// valid while it grows. Main thread only.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/sys/Sys.h"

enum GameEventKind : uint32_t {
  GAME_EVENT_RETURN_TO_MENU = 1,
  GAME_EVENT_LOAD_SCENE = 2,
  GAME_EVENT_PLAY_MUSIC = 3,
  GAME_EVENT_CLICK_USED = 4,
  GAME_EVENT_TEXT_ENTRY = 5,
  GAME_EVENT_SEND_DIALOG_RESPONSE = 6,
  GAME_EVENT_SCREENSHOT = 7,
  GAME_EVENT_SEND_GOLD_ENTRY = 8,
  GAME_EVENT_WINDOW_CLOSED = 9,
  GAME_EVENT_BUG_SCREENSHOT = 10,
  GAME_EVENT_AUDIO_RESET = 11,
};

struct GameEvent {
  GameEvent* prev = nullptr;
  GameEvent* next = nullptr;
  uint32_t kind = 0;
  uint32_t value = 0;
  uint32_t param = 0;
  uint32_t poolIndex = 0;
};

class CHXO_GameEventQueue {
 public:
  static constexpr uint32_t kInitialCapacity = 500;
  static constexpr uint32_t kGrowth = 100;
  static constexpr uint32_t kMaxCapacity = 2500;

  CHXO_GameEventQueue();
  virtual ~CHXO_GameEventQueue();
  CHXO_GameEventQueue(const CHXO_GameEventQueue&) = delete;
  CHXO_GameEventQueue& operator=(const CHXO_GameEventQueue&) = delete;

  // Urgent with more than two queued: second entry; else appended. E_FAIL when the pool is
  // exhausted (nothing queued).
  platform::HRESULT Post(uint32_t kind, uint32_t value, uint32_t param, int urgent);
  // The head of the queue; 1 (outputs untouched) when empty.
  int32_t Peek(uint32_t* kind, uint32_t* value, uint32_t* param) const;
  // Hands out the event taken last time (1 and zeros when none), then takes the head.
  int32_t Take(uint32_t* kind, uint32_t* value, uint32_t* param);
  GameEvent* AllocNode();

  uint32_t Capacity() const { return m_Capacity; }
  uint32_t Used() const { return m_Used; }
  uint32_t Count() const { return m_Count; }

 private:
  struct Element {
    uint32_t free = 1;
    GameEvent event;
  };
  void PushBack(GameEvent* node);
  void InsertAfterHead(GameEvent* node);
  void Unlink(GameEvent* node);

  std::deque<Element> m_Pool;  // elements never move when it grows at the end
  GameEvent* m_pHead = nullptr;
  GameEvent* m_pTail = nullptr;
  uint32_t m_Count = 0;
  GameEvent m_Taken;
  uint32_t m_NextIndex = 0;
  uint32_t m_Used = 0;
  uint32_t m_Capacity = kInitialCapacity;
};
