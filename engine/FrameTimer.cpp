// Frame timer update and reset.
#include "engine/FrameTimer.h"

#include <cmath>

#include "platform/sys/Sys.h"

// Turns millisecond ticks into game time. Update adds the real step times m_Rate to m_GameClock,
// then sets m_Base to the tick minus that clock, so the next step counts from this tick. Reset
// starts both clocks at 0.
void CBRG_FrameTimer::Update() {
  const uint32_t now = platform::GetTickCount();
  const float nowSeconds = static_cast<float>(now) * 0.001f;
  if (m_Paused != 0) {
    // While paused the base moves along with the real clock, so the first step after the pause
    // does not contain it.
    m_Base = now - m_GameClock;
    m_PrevGameClock = m_GameClock;
    m_Offset = nowSeconds - m_GameTime;
    m_LastRealStep = 0;
    m_Step = 0.0f;
    return;
  }
  // The real clock went back behind the game clock (tick wrap): start counting from here.
  if (now < m_PrevGameClock) m_Base = now - m_GameClock;
  m_PrevGameClock = m_GameClock;
  m_LastRealStep = now - m_Base - m_PrevGameClock;
  m_GameClock = m_PrevGameClock +
                static_cast<uint32_t>(std::lround(static_cast<double>(m_LastRealStep) * m_Rate));
  m_Base = now - m_GameClock;
  m_GameTime = static_cast<float>(m_GameClock) * 0.001f;
  m_Step = static_cast<float>(m_LastRealStep) * 0.001f;
  // With a cap of 1 second, a 3-second stall advances the game by 1000 ms, and the new base drops
  // the other 2 seconds.
  if (m_Step > m_MaxStep) {
    m_GameClock = m_PrevGameClock + static_cast<uint32_t>(std::lround(m_MaxStep * 1000.0f));
    m_Base = now - m_GameClock;
    m_Step = m_MaxStep;
    m_GameTime = static_cast<float>(m_PrevGameClock) * 0.001f + m_MaxStep;
    m_Offset = nowSeconds - m_GameTime;
  }
  ++m_FrameCount;
}

void CBRG_FrameTimer::Reset() {
  const uint32_t now = platform::GetTickCount();
  m_GameClock = 0;
  m_PrevGameClock = 0;
  m_Step = 0.0f;
  m_GameTime = 0.0f;
  m_LastRealStep = 0;
  m_FrameCount = 0;
  m_Base = now;
  m_Offset = static_cast<float>(now) * 0.001f;
}
