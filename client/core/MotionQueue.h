// A character's queue of timed position samples. The data object keeps one per character
// record in a pooled list; the samples and their playback come with the movement handlers.
#pragma once

#include <cstdint>

class CHXO_MotionQueue {
 public:
  CHXO_MotionQueue() = default;
  virtual ~CHXO_MotionQueue() = default;
  CHXO_MotionQueue(const CHXO_MotionQueue&) = delete;
  CHXO_MotionQueue& operator=(const CHXO_MotionQueue&) = delete;

  // Empties the queue and its pending stop.
  void Clear();

  uint32_t SampleCount() const { return m_nCount; }
  bool HasPendingStop() const { return m_bPendingStop != 0; }

 protected:
  void* m_pHead = nullptr;
  void* m_pTail = nullptr;
  uint32_t m_nCount = 0;
  int32_t m_bPendingStop = 0;
  float m_fFacing = 0.0f;
  uint32_t m_dwFacingTick = 0;
};
