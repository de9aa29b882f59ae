// The engine's day clock and the sun and moon orbits. The clock counts real seconds in double
// precision from a 64-bit extension of the wrapping millisecond tick, so the time of day stays
// exact over days of running and across the tick's wrap.
#pragma once

#include <cstdint>

class CBRG_DayClock {
 public:
  static constexpr float kDaySeconds = 86400.0f;
  static constexpr float kNoonSeconds = 43200.0f;
  static constexpr uint32_t kDayCycle = 30;

  // Real seconds since the clock was first read; wrap-safe as long as it is read at least once
  // every 49 days.
  double NowSeconds();
  // Starts the day at the given hour with the current TimeSpeed.
  void StartAt(double hours);
  // Keeps the time of day under a new speed.
  void SetSpeed(float timeSpeed);
  // Time of day from the real clock; counts a day at each crossing of noon (0 to 29). True
  // when this update crossed noon.
  bool Update();
  // The sky's phase index for the day counter (0 to 14).
  uint32_t SkyPhase() const { return m_DayCounter / 2; }

  float m_TimeSpeed = 2000.0f;  // game seconds per real second
  double m_Offset = 0.0;        // real seconds added before scaling
  double m_StartHours = 0.0;    // hour of the day the engine's start sets the clock to
  float m_TimeOfDay = 0.0f;     // 0 <= t < 86400
  uint32_t m_DayCounter = 0;

 private:
  bool m_Started = false;
  uint32_t m_LastTick = 0;
  uint64_t m_Elapsed = 0;  // milliseconds since the first read
};

// Sun or moon: y = radius cos(angle), z = radius sin(angle), x 0.
class CBRG_Orbit {
 public:
  void Place(float phase, float radius) {
    m_Phase = phase;
    m_Radius = radius;
  }
  void Update(float timeOfDay);

  float m_Phase = 0.0f;
  float m_Radius = 0.0f;
  float m_Angle = 0.0f;  // 0 to 2 pi
  float m_Position[3] = {};
};
