// Day clock and orbit updates.
#include "engine/DayClock.h"

#include <cmath>

#include "platform/sys/Sys.h"

// Accumulates real milliseconds from tick differences, scales them to a time of day and turns that
// into orbit positions. StartAt and SetSpeed solve for the offset that makes Update's (now +
// offset) * speed give the wanted time. The speed must therefore be set before StartAt; writing
// m_TimeSpeed alone later makes the time jump.
double CBRG_DayClock::NowSeconds() {
  const uint32_t tick = platform::GetTickCount();
  if (m_Started) {
    m_Elapsed += static_cast<uint32_t>(tick - m_LastTick);
  }
  m_Started = true;
  m_LastTick = tick;
  return static_cast<double>(m_Elapsed) * 0.001;
}

void CBRG_DayClock::StartAt(double hours) {
  m_Offset = hours * 3600.0 / m_TimeSpeed - NowSeconds();
}

void CBRG_DayClock::SetSpeed(float timeSpeed) {
  m_TimeSpeed = timeSpeed;
  m_Offset = static_cast<double>(m_TimeOfDay) / timeSpeed - NowSeconds();
}

bool CBRG_DayClock::Update() {
  double t = (NowSeconds() + m_Offset) * static_cast<double>(m_TimeSpeed);
  if (t < 0.0) t += kDaySeconds;
  t = std::fmod(t, static_cast<double>(kDaySeconds));
  if (t < 0.0) t += kDaySeconds;  // a clock far behind: fmod keeps the sign
  const float timeOfDay = static_cast<float>(t);
  const bool noon = timeOfDay > kNoonSeconds && m_TimeOfDay < kNoonSeconds;
  if (noon && ++m_DayCounter >= kDayCycle) m_DayCounter = 0;
  // A double just below 86400 can round up to 86400 as a float, which would break the range.
  m_TimeOfDay = timeOfDay < kDaySeconds ? timeOfDay : 0.0f;
  return noon;
}

void CBRG_Orbit::Update(float timeOfDay) {
  constexpr float kTwoPi = 6.2831853f;
  constexpr float kPi = 3.14159265f;
  // At phase 0, noon gives angle 0 and the highest y; midnight gives pi and the lowest.
  float angle = timeOfDay / CBRG_DayClock::kDaySeconds * kTwoPi - kPi + m_Phase;
  if (angle < 0.0f) angle += kTwoPi;
  if (angle > kTwoPi) angle -= kTwoPi;
  m_Angle = angle;
  m_Position[0] = 0.0f;
  m_Position[1] = m_Radius * std::cos(angle);
  m_Position[2] = m_Radius * std::sin(angle);
}
