// The player's bug report: the window's opener and send steps, and the game's side of the report.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "client/core/Game.h"

// Carries a bug report from its window to the outgoing message. The opener needs a report object
// that can open and an interface, and it closes an already open window before showing it again.
// Submission has two steps: step 0 reads the boxes, hides the window and either composes at once
// or posts the screenshot event, while step 1 takes the screenshot and composes. The host methods
// below supply the report with game data, front-buffer pixels, system text and the send call.
void CHXO_Game::OpenBugReport() {
  if (!m_BugReport.CanOpen() || !m_Services.ui) return;
  IHXO_GameUI& ui = *m_Services.ui;
  if (ui.IsWindowOpen(kUiBugReport)) ui.ShowWindow(kUiBugReport, 0);
  ui.ShowWindow(kUiBugReport, 1);
  if (m_Data.m_BugReport.email[0]) ui.SetWidgetTextA(kBugAddressBox, m_Data.m_BugReport.email);
  m_pUIEvent->SetFocusWidget(static_cast<int32_t>(kBugMessageBox));
}

int CHXO_Game::SubmitBugReport(int32_t step) {
  if (step == 1) {
    m_BugReport.TakeScreenshotAndCompose();
    return 1;
  }
  if (step != 0 || !m_Services.ui) return 0;
  IHXO_GameUI& ui = *m_Services.ui;
  char address[257] = {};
  ui.GetTextA(kBugAddressBox, address, 256);
  // The buffer is one byte longer than the limit passed, so this byte ends the text even when all
  // 256 are filled.
  address[256] = '\0';
  // 8-bit reports keep up to 2048 bytes, UTF-16 ones 1023 units (the files cut them).
  char16_t message[2049] = {};
  const int32_t units = ui.GetTextW(kBugMessageBox, message, 2048);
  // A zero or negative count gives an empty message, and a larger one is cut to 2048 so the view
  // stays inside the buffer.
  const size_t length = units > 0 ? std::min<size_t>(static_cast<size_t>(units), 2048) : 0;
  // A refused submission returns before the window is hidden, so the player can still change the
  // text.
  if (!m_BugReport.AcceptSubmission(address, std::u16string_view(message, length))) return 0;
  ui.ShowWindow(kUiBugReport, 0);
  // The screenshot is taken in the next frame, with the window gone.
  if (ui.GetCheck(kBugScreenshotBox))
    m_EventQueue.Post(GAME_EVENT_BUG_SCREENSHOT, 0, 0, 0);
  else
    m_BugReport.Compose(false);
  return 1;
}

// ---- The game's side of the report -------------------------------------------------------------

uint32_t CHXO_GameBugReportHost::OwnCharacterId() { return m_Game.m_Data.m_dwOwnCharId; }

std::string CHXO_GameBugReportHost::AccountName() { return m_Game.m_szLoginUser; }

std::string CHXO_GameBugReportHost::VersionText() { return m_Game.m_szVersion; }

void CHXO_GameBugReportHost::FillStatData(CHXO_BugStatData& out) {
  CHXO_Data& data = m_Game.m_Data;
  out.charId = data.m_dwOwnCharId;
  // The report's own slot count drives the loop, so the hot bar must hold at least as many slots.
  for (size_t i = 0; i < std::size(out.quickSlots); ++i) {
    const HotBarSlot& slot = data.m_Own.hotBar[i];
    out.quickSlots[i] = {slot.objectId, slot.count, slot.kindFlags};
  }
  auto entity = [](const EntityRecord& record) {
    CHXO_BugStatData::Entity e;
    e.id = record.id;
    e.modelId = record.model;
    e.label = record.label;
    e.kind = record.loadState;
    e.modelLoaded = record.handle != nullptr;
    e.position[0] = record.x;
    e.position[1] = record.y;
    e.position[2] = record.z;
    return e;
  };
  for (CharacterRecord* c = data.FirstCharacter(); c; c = data.NextCharacter()) out.characters.push_back(entity(*c));
  for (EntityRecord* o = data.FirstObject(); o; o = data.NextObject()) out.objects.push_back(entity(*o));
}

bool CHXO_GameBugReportHost::GrabFrontBuffer(uint32_t& width, uint32_t& height, std::vector<uint8_t>& bgra) {
  width = height = 0;
  std::unique_ptr<uint8_t[]> pixels = m_Game.m_Engine.Renderer().GrabFrontBuffer(&width, &height);
  if (!pixels || width == 0 || height == 0) return false;
  // Four bytes a pixel, with the product formed in size_t: 1920 by 1080 copies 8294400 bytes.
  bgra.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * height * 4);
  return true;
}

void CHXO_GameBugReportHost::ShowSystemText(int textId) {
  if (textId > 0) m_Game.ShowSystemText(static_cast<uint32_t>(textId));
}

// Without a protocol object the report is dropped and the caller gets no sign of it.
void CHXO_GameBugReportHost::SendBugReport(uint32_t charId, uint32_t time) {
  if (m_Game.m_pProtocol) m_Game.m_pProtocol->SendBugReport(charId, time);
}
