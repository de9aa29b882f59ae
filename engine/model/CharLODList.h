// The characters visible in a frame: each frame the scene's cull pass adds the visible ones with
// their distances, and the render step sorts them, keeps the nearest, fades the far ones over
// the last 150 units of the range, gives each a level of detail and a pose-update rate, updates
// and draws them, and leaves ripples where they move on water. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CBRG_CharBase;
class IBRG_WorldHost;

class CBRG_CharLODList {
 public:
  static constexpr uint32_t kCapacity = 300;
  static constexpr float kFadeLength = 150.0f;

  struct Entry {
    CBRG_CharBase* character;
    float distance;
  };

  CBRG_CharLODList();
  ~CBRG_CharLODList();
  CBRG_CharLODList(const CBRG_CharLODList&) = delete;
  CBRG_CharLODList& operator=(const CBRG_CharLODList&) = delete;

  void BeginFrame() { m_Count = 0; }
  // The player's own character counts as distance 0; farther than the range, or a full list,
  // is not taken.
  void Add(CBRG_CharBase* character, float distance);
  // Sorts, fades, updates and draws; the flag is not used. m_Drawn counts the characters drawn.
  void Render(IBRG_WorldHost* host, int32_t flag);

  uint32_t Count() const { return m_Count; }
  const Entry& EntryAt(uint32_t i) const { return m_pEntries[i]; }

  float m_CutOffDistance = 6000.0f;  // the range (console command 80)
  uint32_t m_MaxCharacters = 60;     // console command 81
  uint32_t m_AnimationDetail = 0;    // console command 82
  uint32_t m_Drawn = 0;              // characters drawn in the frame

 private:
  std::unique_ptr<Entry[]> m_pEntries;
  std::vector<Entry> m_SortScratch;
  uint32_t m_Count = 0;
  uint32_t m_Capacity = kCapacity;
};
