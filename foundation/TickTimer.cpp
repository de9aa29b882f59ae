// One-shot tick timer.
#include "foundation/TickTimer.h"

#include "platform/sys/Sys.h"

void CHXO_TickTimer::Start(uint32_t milliseconds) {
  m_StartTick = platform::GetTickCount();
  m_EndTick = m_StartTick + milliseconds;
  m_Active = 1;
}

int CHXO_TickTimer::IsExpired() const {
  if (m_Active == 0) return 0;
  // Unsigned differences survive the wrap: start 0xFFFFFFF0 plus 0x20 ends at 0x10, and tick 0x08
  // counts as 0x18 elapsed.
  return platform::GetTickCount() - m_StartTick >= m_EndTick - m_StartTick ? 1 : 0;
}
