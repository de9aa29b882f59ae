// Stepping through the chat window's tabs, and received chat lines into the chat window.
#include <algorithm>

#include "client/game/Game.h"

void CHXO_Game::SwitchChatTab(int32_t step) {
  constexpr uint32_t kTabs = 3;
  const uint32_t current = std::min<uint32_t>(m_dwChatTab, kTabs - 1);
  const uint32_t next = step > 0 ? (current + 1) % kTabs : (current + kTabs - 1) % kTabs;
  RefillChatWindow(static_cast<int32_t>(next));
}

void CHXO_Game::AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish, int32_t log) {
  constexpr uint32_t kMaxUnits = 0x10000;  // far beyond any chat line the protocol passes
  if (m_Services.ui && text) m_Services.ui->AddChatLine(text, static_cast<int32_t>(std::min(length, kMaxUnits)), colour, finish, log);
}
