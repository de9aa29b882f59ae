// Received chat lines into the chat window.
#include <algorithm>

#include "client/game/Game.h"

void CHXO_Game::AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish, int32_t log) {
  constexpr uint32_t kMaxUnits = 0x10000;  // far beyond any chat line the protocol passes
  if (m_Services.ui && text) m_Services.ui->AddChatLine(text, static_cast<int32_t>(std::min(length, kMaxUnits)), colour, finish, log);
}
