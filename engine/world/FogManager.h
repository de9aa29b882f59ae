// The fog types of "FogList.txt" and the fog in use, blended towards a target over time.
#pragma once

#include <cstdint>

#include "platform/sys/Sys.h"

class CBRG_FileSystem;

// Colour as blue, green, red bytes and a fourth byte (0 in the table, 255 once blended).
struct FogEntry {
  uint32_t m_Colour = 0;
  float m_Distance = 0.0f;
};

class CBRG_FogManager {
 public:
  static constexpr uint32_t kFogTypes = 100;

  CBRG_FogManager() = default;
  // Reads one fog type per line ("%u %u %u %f %u": red, green, blue, distance, unused), at most
  // 100. E_FAIL when the file is missing or a line holds no fog (the lines before stay).
  platform::HRESULT Load(const char* fileName, CBRG_FileSystem* fileSystem);
  // The same over text in memory.
  platform::HRESULT Parse(const char* text, uint32_t size);
  // Target := the table's entry; an id of 100 or more keeps the target.
  void SetTarget(uint32_t id);
  void SetTargetColour(uint32_t colour, float distance);
  // Current := target.
  void Snap() { m_Current = m_Target; }
  // One step with factor t: colour moves by t, distance by t / 2.
  const FogEntry& Blend(float t);

  const FogEntry& Entry(uint32_t id) const { return m_Table[id < kFogTypes ? id : 0]; }
  // Whether the list gave a line for fog type `id`.
  bool Contains(uint32_t id) const { return id < m_Count; }
  uint32_t Count() const { return m_Count; }
  const FogEntry& Target() const { return m_Target; }
  const FogEntry& Current() const { return m_Current; }

 private:
  FogEntry m_Table[kFogTypes];
  uint32_t m_Count = 0;  // lines read into the table
  FogEntry m_Target;
  FogEntry m_Current;
};
