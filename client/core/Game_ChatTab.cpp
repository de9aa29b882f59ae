// Stepping through the chat window's tabs.
#include <algorithm>

#include "client/core/Game.h"

// Moves the chat window one tab on, or back for zero and negative steps, wrapping among three: 2
// on gives 0.
void CHXO_Game::SwitchChatTab(int32_t step) {
  constexpr uint32_t kTabs = 3;
  const uint32_t current = std::min<uint32_t>(m_dwChatTab, kTabs - 1);
  const uint32_t next = step > 0 ? (current + 1) % kTabs : (current + kTabs - 1) % kTabs;
  RefillChatWindow(static_cast<int32_t>(next));
}
