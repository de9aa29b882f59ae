// Day colour tracks.
#include "engine/world/TimeOfDayKeys.h"

#include <cmath>

namespace {

// Turns a time of day into a blended colour. SetKeys stores the keys and closes them with a wrap
// key, Update blends the two keys around the given time, and Colour packs the result through
// ToByte, so it shows the state of the last Update.
uint32_t ToByte(float value) {
  float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);
}

}  // namespace

void CBRG_TimeOfDayKeys::SetKeys(const DayKey* keys, uint32_t count) {
  if (count == 0) return;
  m_Keys.assign(keys, keys + count);
  DayKey wrap = keys[0];
  wrap.m_Time = 86400.0f;
  m_Keys.push_back(wrap);
}

void CBRG_TimeOfDayKeys::Update(float secondsOfDay) {
  if (m_Keys.empty()) return;
  float t = std::fmod(secondsOfDay, 86400.0f);
  const DayKey* found = nullptr;
  for (size_t i = 1; i < m_Keys.size(); ++i) {
    if (!(m_Keys[i].m_Time < t)) {
      found = &m_Keys[i];
      break;
    }
  }
  if (found == nullptr) {
    for (int c = 0; c < 3; ++c) m_Current[c] = m_Keys.back().m_Colour[c];
  } else {
    // The search starts at index 1, so found[-1] is a valid key. Keys at 0 and 43200 with t =
    // 10800 give f = 0.25.
    const DayKey& a = found[-1];
    float span = found->m_Time - a.m_Time;
    float f = span != 0.0f ? (t - a.m_Time) / span : 0.0f;
    for (int c = 0; c < 3; ++c) m_Current[c] = a.m_Colour[c] + (found->m_Colour[c] - a.m_Colour[c]) * f;
  }
  m_Current[3] = 1.0f;
}

uint32_t CBRG_TimeOfDayKeys::Colour() const {
  return (ToByte(m_Current[3]) << 24) | (ToByte(m_Current[0]) << 16) | (ToByte(m_Current[1]) << 8) |
         ToByte(m_Current[2]);
}
