// What the combat, world text and offer messages reach of the game object here: expanded texts,
// system and information lines, the information reader, the start and end of an NPC dialog, the
// team challenge button, the chat filter and the tutorial flag.
#include <algorithm>

#include "client/game/Game.h"

namespace {
int32_t Units(uint32_t length) { return static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFF)); }
}  // namespace

uint32_t CHXO_Game::ExpandTextArgs(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out,
                                   uint32_t capacity) {
  const int capped = static_cast<int>(std::min<uint32_t>(capacity, 0x7FFFFFFF));
  const int length = m_pSteps->GetText(textId, out, capped, std::min<uint32_t>(count, 16), args);
  return length > 0 ? static_cast<uint32_t>(length) : 0;
}

void CHXO_Game::AddSystemMessage(const char16_t* text, uint32_t length, uint32_t colour) {
  if (m_Services.ui) m_Services.ui->AddSystemMsg(text, Units(length), colour, 1);
}

void CHXO_Game::DebugOutput(const char* text) { platform::OutputDebugStringA(text); }

void CHXO_Game::AddInfoText(const char16_t* text, uint32_t length, uint32_t colour, uint32_t answerId,
                            int32_t firstLine) {
  if (m_Services.ui)
    m_Services.ui->AddInfoText(text, Units(length), colour, static_cast<int32_t>(answerId), firstLine, 1);
}

bool CHXO_Game::IsInfoWindowOpen() { return m_Services.ui && m_Services.ui->IsWindowOpen(kUiInfo) != 0; }

// Option 1 raises the reader over the other windows.
void CHXO_Game::ShowInfoReader(int32_t option) {
  if (m_Services.ui) m_Services.ui->ShowInfoWindow(1, 1, option != 0 ? 1 : 0);
}

void CHXO_Game::SetTextBuffer(const char16_t* text, uint32_t length) { m_StringTable.SetBuffer(text, Units(length)); }

bool CHXO_Game::BeginNpcDialog(uint32_t label) {
  const bool was = m_bNpcDialogOpen != 0;
  m_dwTalkLabel = label;
  m_bNpcDialogOpen = 1;
  return was;
}

void CHXO_Game::ClearPendingNpcMessage() { m_bNpcDialogOpen = 0; }

void CHXO_Game::ShowTeamChallengeButton() {
  if (!m_Services.ui) return;
  m_Services.ui->ShowWidget(1187, 1);
  m_Services.ui->EnableWidget(1187, 1);
}

uint32_t CHXO_Game::FilterChatText(char16_t* text, uint32_t length) {
  if (m_Data.m_Config.chatFiltering) m_ChatFilter.FilterText(text, length);
  return length;
}

// ---- Tutorial ----
void CHXO_Game::SetTutorialPending() { m_bTutorialPending = true; }

// The interface's call.
void CHXO_GameUIOps::ClearPendingNpcMessage() { m_Game.ClearPendingNpcMessage(); }
