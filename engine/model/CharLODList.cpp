// The visible-character list.
#include "engine/model/CharLODList.h"

#include <algorithm>

#include "foundation/StableSort.h"
#include "engine/model/CharBase.h"
#include "engine/world/WorldHost.h"
#include "engine/world/WorldManagers.h"

CBRG_CharLODList::CBRG_CharLODList() : m_pEntries(std::make_unique<Entry[]>(kCapacity)) {}

CBRG_CharLODList::~CBRG_CharLODList() = default;

// An entry keeps only the pointer, so a character must outlive the list's use in this frame. Once
// the list is full, later arrivals are dropped, however near they are.
void CBRG_CharLODList::Add(CBRG_CharBase* character, float distance) {
  if (character == nullptr) return;
  // Distance 0 passes any cut-off of 0 or more, sorts to the front and gives full fade alpha.
  if (character->m_ControlledChar != 0) distance = 0.0f;
  if (distance > m_CutOffDistance || m_Count >= m_Capacity) return;
  m_pEntries[m_Count++] = Entry{character, distance};
}

void CBRG_CharLODList::Render(IBRG_WorldHost* host, int32_t) {
  m_Drawn = 0;
  if (m_Count == 0) return;
  // A strict ordering on the distance; near-equal distances keep the order they came in.
  StableSort(m_pEntries.get(), m_pEntries.get() + m_Count,
             [](const Entry& a, const Entry& b) { return a.distance < b.distance; }, m_SortScratch);
  // The sort has put the nearest first, so the characters past this limit are the farthest. They
  // get neither Update nor Render here.
  const uint32_t shown = std::min(m_MaxCharacters, m_Count);
  const float now = host != nullptr ? host->WorldTime() : 0.0f;
  CBRG_WaterManager* water = host != nullptr ? host->WorldWater() : nullptr;
  const float fadeStart = m_CutOffDistance - kFadeLength;
  // The cap leaves room to add k, at most 4, below without overflowing int32_t.
  const auto detail = static_cast<int32_t>(std::min<uint32_t>(m_AnimationDetail, INT32_MAX - 4));
  for (uint32_t i = 0; i < shown; ++i) {
    CBRG_CharBase* character = m_pEntries[i].character;
    const float distance = m_pEntries[i].distance;
    // With the default range of 6000 the fade starts at 5850: at 5925 the alpha is 1 - 75 *
    // 0.006666667, about 0.5.
    character->m_FadeInAlpha = distance < fadeStart ? 1.0f : 1.0f - (distance - fadeStart) * 0.006666667f;
    if (character->m_FadeInAlpha <= 0.00001f) continue;
    int32_t level = character->SetLODByDistance(distance);
    if (level == 0 && detail > 1) level = 1;
    character->Update(now, level);
    // A new value is set only once the old one is 0, so a wait in progress is not restarted. At
    // distance 1200 with detail 0, k is 2 and the status becomes 2; at 500 or nearer it stays 0.
    if (character->m_UpdateStatus == 0) {
      int32_t k = 0;
      if (distance > 4000.0f) {
        k = 4;
      } else if (distance > 3000.0f) {
        k = 3;
      } else if (distance > 1000.0f) {
        k = 2;
      } else if (distance > 500.0f) {
        k = 1;
      }
      if (k != 0) character->m_UpdateStatus = detail + k;
    }
    character->Render(0);
    ++m_Drawn;

    const float dt = now - character->m_TempValue;
    if (dt <= 0.075f) continue;
    const CBRG_Vector3 p = character->m_Matrix.GetRow(3);
    const CBRG_Vector3 d = p - character->m_RipplePos;
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // The farther the character has moved since its last ripple, the sooner the next one. After 10
    // units (d2 = 100) it waits until dt reaches 0.2; standing still, until 1.5.
    const bool recent = dt < 1.5f && (d2 < 1.0f || (d2 < 500.0f && dt < 0.2f) || (d2 < 1500.0f && dt < 0.1f));
    if (recent || detail >= 2) continue;
    if (water != nullptr) water->AddRipple(p, 100.0f, 5.0f);
    character->m_RipplePos = p;
    character->m_TempValue = now;
  }
}
