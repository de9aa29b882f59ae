// A float that follows its target over time at separate rising and falling rates, with an
// optional temporary target that holds until a given time.
#pragma once

#include <cstdint>

class CBRG_SmoothValue {
 public:
  // Moves the value toward the goal for the time since the last update (seconds). Nothing
  // moves when less than 0.00001 s passed (or the time went back); the time is taken always.
  void Update(float time);

  float m_value = 0.0f;
  float m_target = 0.0f;
  float m_tempTarget = 0.0f;
  float m_tempUntil = 0.0f;  // the temporary target holds until this time
  float m_lastTime = 0.0f;
  float m_riseRate = 0.0f;  // per second, while the goal is above the value
  float m_fallRate = 0.0f;
  int32_t m_tempActive = 0;
};
