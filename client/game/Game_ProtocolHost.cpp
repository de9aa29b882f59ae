// What the game protocol reaches of the game object, and the dispatch of received messages.
#include <algorithm>
#include <cstring>

#include "client/game/Game.h"

// Passes received messages to the protocol and gives it the text, log and window services it
// needs. A message is copied into the protocol's own receive buffer, because the dispatch call
// takes no message of its own. Texts are expanded by m_pSteps->GetText into a buffer the caller
// owns. Calls that need the interface do nothing, or answer false, while m_Services.ui is null.
void CHXO_PendingSteps::CreatePendingObjects(uint32_t most) {
  if (IHXO_Protocol* protocol = m_Game.Protocol()) protocol->LoadPendingObjects(most);
}

int CHXO_PendingSteps::DispatchGameMsg(MsgHeader& message) {
  IHXO_Protocol* protocol = m_Game.m_pProtocol.get();
  if (!protocol) return 0;
  MsgHeader& received = protocol->RecvMsg();
  received.id = message.id;
  // A longer message is cut at kMaxMsgLength, and the same capped length bounds the copy below. An
  // empty message leaves the previous payload bytes in place, so length decides what is valid.
  received.length = static_cast<uint16_t>(std::min<size_t>(message.length, kMaxMsgLength));
  if (received.length) std::memcpy(received.payload, message.payload, received.length);
  return protocol->DispatchGameMsg();
}

void CHXO_Game::ConsoleLine(const char* text) { m_Engine.Console().AddLine(text); }

void CHXO_Game::EngineLogLine(const char* text) { m_Services.engine->LogLine(text); }

uint32_t CHXO_Game::ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) {
  // The capacity goes on as an int; without the cap a large unsigned value would turn negative.
  const int capped = static_cast<int>(std::min<uint32_t>(capacity, 0x7FFFFFFF));
  const int length = m_pSteps->GetText(textId, out, capped, 1, &value);
  return length > 0 ? static_cast<uint32_t>(length) : 0;
}

void CHXO_Game::ClearPendingQuit() {
  m_dwCountdownStart = 0;
  m_dwCountdownAction = 0;
  m_CountdownTimer.Stop();
}


void CHXO_Game::AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) {
  if (!m_Services.ui) return;
  char16_t text[256];
  const uint32_t length = ExpandText(textId, value, text, 256);
  m_Services.ui->AddInfoText(text, static_cast<int32_t>(length), colour, 0, firstLine ? 1 : 0, 1);
}

void CHXO_Game::OpenInfoWindow() {
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiInfo, 1);
}


// Item icons, the drag icon and the tutorial window.
uint32_t CHXO_Game::ItemIcon(uint32_t item) { return ItemPicture(item, 0); }
void CHXO_Game::SetDragIcon(uint32_t icon) {
  if (m_Services.ui) m_Services.ui->SetDragIcon(static_cast<int32_t>(std::min<uint32_t>(icon, 0x7FFFFFFF)));
}
bool CHXO_Game::TutorialPending() { return m_bTutorialPending; }
bool CHXO_Game::TutorialWindowOpen() { return m_Services.ui && m_Services.ui->IsWindowOpen(kUiTutorial) != 0; }
