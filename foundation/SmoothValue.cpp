// Smoothed value update.
#include "foundation/SmoothValue.h"

void CBRG_SmoothValue::Update(float time) {
  const float dt = time - m_lastTime;
  m_lastTime = time;  // taken even when nothing moves, so a clock that went back carries on from there
  if (dt < 0.00001f) return;
  float goal = m_target;
  if (m_tempActive) {
    goal = m_tempTarget;
    if (time > m_tempUntil) m_tempActive = 0;
  }
  const float rate = goal > m_value ? m_riseRate : m_fallRate;
  m_value += dt * (goal - m_value) * rate;
}
