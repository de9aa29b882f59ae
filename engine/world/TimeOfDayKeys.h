// One colour track over the day: keys of time (seconds) and colour, interpolated linearly.
#pragma once

#include <cstdint>
#include <vector>

struct DayKey {
  float m_Time = 0.0f;
  float m_Colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class CBRG_TimeOfDayKeys {
 public:
  CBRG_TimeOfDayKeys() = default;
  // Replaces the keys with the given ones plus a copy of the first at 86400 (so the colour
  // wraps at midnight). An empty list leaves the track unchanged.
  void SetKeys(const DayKey* keys, uint32_t count);
  // Recomputes the current colour for a time of day (modulo 86400).
  void Update(float secondsOfDay);
  uint32_t KeyCount() const { return static_cast<uint32_t>(m_Keys.size()); }
  const DayKey& Key(uint32_t index) const { return m_Keys[index]; }
  const float* Current() const { return m_Current; }
  // The current colour as packed A8R8G8B8.
  uint32_t Colour() const;

 private:
  std::vector<DayKey> m_Keys;
  float m_Current[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
