// One-shot time-out on the wrapping 32-bit millisecond tick.
#pragma once

#include <cstdint>

class CHXO_TickTimer {
 public:
  CHXO_TickTimer() = default;
  virtual ~CHXO_TickTimer() = default;

  // Starts (or restarts) a time-out of `milliseconds` from now and makes the timer active.
  void Start(uint32_t milliseconds);
  // 0 while inactive; otherwise 1 once the time-out has passed, also across the tick wrap.
  int IsExpired() const;
  void SetActive(int32_t active) { m_Active = active; }
  int32_t IsActive() const { return m_Active; }

 private:
  int32_t m_Active = 0;
  uint32_t m_StartTick = 0;
  uint32_t m_EndTick = 0;
};
