// The engine's game-time source: real milliseconds turned into game time with a rate, a
// pause, and a cap on one frame's step so that a stall does not jump the game.
#pragma once

#include <cstdint>

class CBRG_FrameTimer {
 public:
  // Reads the real clock (platform::GetTickCount, milliseconds) and advances the game time.
  void Update();
  // Game time back to 0 at the current real time.
  void Reset();

  float m_Offset = 0.0f;    // real seconds minus game seconds
  float m_GameTime = 0.0f;  // seconds
  float m_Step = 0.0f;      // seconds of the last frame
  float m_MaxStep = 1.0f;   // seconds
  float m_Rate = 1.0f;      // game milliseconds per real millisecond
  uint32_t m_GameClock = 0;
  uint32_t m_PrevGameClock = 0;
  uint32_t m_Base = 0;      // real clock minus game clock
  uint32_t m_LastRealStep = 0;
  uint32_t m_FrameCount = 0;
  int32_t m_Paused = 0;
};
