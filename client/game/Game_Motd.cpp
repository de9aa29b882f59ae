// The message of the day, the tip-of-the-day and tutorial windows and the announcement list, as
// the information window and their own windows show them.
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "client/game/Game.h"
#include "client/game/GameUIOps.h"
#include "platform/sys/Sys.h"

namespace {
// Fills the information, tip and tutorial windows and keeps a short list of announcements. Tips
// and tutorial share the option flags and m_bTipPending: opening the tutorial clears kTipsSeen,
// and closing it either goes straight on to the tips or sets the bit and leaves a tip pending.
// ShowTipOfTheDay reads the same bit to choose between the first-time tips and a later one. The
// message of the day and the announcements both add their lines first and then open the
// information window.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLightCyan = 0xFF7FFFFFu;
constexpr char16_t kBlank[] = u"  ";
constexpr uint32_t kMaxAnnouncements = 16;
// Option-flag bits of the tip window.
constexpr uint32_t kTipsOff = 0x02;
constexpr uint32_t kTipsSeen = 0x20;
// Tips 0-9 are the first-time tips; later ones come at random or one by one.
constexpr uint32_t kFirstTips = 10;
constexpr uint32_t kTipArea = 1176;
constexpr uint32_t kTipsOffBox = 1179;
constexpr uint32_t kTutorialText = 1258;
constexpr int32_t kTextUnits = 256;
}  // namespace

// ---- Message of the day --------------------------------------------------------------------

bool CHXO_Game::MotdVersionKnown() { return m_Motd.state != 0; }

void CHXO_Game::MarkMotdToOpen() { m_bMotdWindowRequested = true; }

// Reading uses up the request: a second call returns false until MarkMotdToOpen runs again.
bool CHXO_Game::TakeMotdWindowRequest() {
  const bool requested = m_bMotdWindowRequested;
  m_bMotdWindowRequested = false;
  return requested;
}

// "info" asked for the list, or this is the run's first scene.
bool CHXO_Game::TakeShowRemaining() {
  // Only m_bMotdRequested is cleared below. While firstEntry stays set, each call returns true.
  const bool show = m_bMotdRequested != 0 || m_World.firstEntry != 0;
  m_bMotdRequested = 0;
  return show;
}

void CHXO_Game::ShowMotd() {
  const MotdRecord& record = m_Motd.record;
  // The record's line count and line lengths are both capped, so a count that is too large cannot
  // read past its arrays.
  const uint32_t count = std::min<uint32_t>(record.lineCount, MotdRecord::kMaxLines);
  for (uint32_t i = 0; i < count; ++i)
    AddInfoText(record.lines[i], std::min(record.lengths[i], MotdRecord::kLineUnits), kGreen, 0, i == 0 ? 1 : 0);
  AddInfoText(kBlank, 2, kWhite, 0, 0);
  OpenInfoWindow();
}

// ---- Tip of the day and tutorial -----------------------------------------------------------

uint64_t CHXO_Game::TipCount() const {
  if (!m_EntityTables.IsLoaded(CHXO_EntityTableManager::kTips)) return 0;
  // Ids start at 0, so the count is the highest id plus one, gaps included. The sum is made in 64
  // bits because the highest 32-bit id would otherwise wrap to 0.
  return static_cast<uint64_t>(m_EntityTables.HighestTipId()) + 1;
}

bool CHXO_Game::PutTip(uint32_t tip, bool clear) {
  char16_t text[kTextUnits];
  m_StringTable.SetTipMode(1);
  const int length = m_StringTable.GetText(tip, text, kTextUnits, 0, nullptr);
  const bool missing = m_StringTable.Status() == CHXO_StringTable::kNoText;
  // The string table is shared with ordinary text lookups, so tip mode must be off again before
  // any return.
  m_StringTable.SetTipMode(0);
  if (missing || length <= 0) return false;
  // Clearing waits until a text was found, so a missing tip leaves the area as it was.
  if (clear) m_pPanelUi->ClearText(kTipArea);
  m_pPanelUi->AppendText(kTipArea, text, std::min(length, kTextUnits), kWhite, -1);
  m_pPanelUi->EndLine(kTipArea);
  return true;
}

bool CHXO_Game::WantsTips() { return m_bTipPending; }

void CHXO_Game::ShowTipOfTheDay() {
  uint32_t& flags = m_Data.m_Config.optionFlags;
  if (flags & kTipsOff) return;
  const uint64_t count = TipCount();
  bool shown = false;
  if (flags & kTipsSeen) {
    // Picks from 10 to count - 1: with 50 tips, a random 95 gives 95 % 40 + 10 = 25. With ten tips
    // or fewer there is no later tip to draw, and the current one is used.
    const uint32_t tip =
        count > kFirstTips ? static_cast<uint32_t>(static_cast<uint64_t>(platform::Rand15()) % (count - kFirstTips) + kFirstTips)
                           : m_dwCurrentTip;
    shown = PutTip(tip, true);
    if (shown) m_dwCurrentTip = tip;
  } else {
    // Puts all the first-time tips in one window. The first one found clears the area and the rest
    // are appended; PutTip stands left of the || so that it still runs once shown is true.
    for (uint32_t tip = 0; tip < kFirstTips; ++tip) shown = PutTip(tip, !shown) || shown;
    // Leaves the position on tip 9, so NextTip goes on with tip 10.
    m_dwCurrentTip = kFirstTips - 1;
  }
  // With no text found the window stays shut, and both the seen bit and the pending tip are kept
  // for another try.
  if (!shown) return;
  m_pPanelUi->SetCheck(2, 0);
  m_pPanelUi->ScrollToTop(kTipArea);
  m_pPanelUi->Show(UIWIN_PANEL1160, 1);
  flags |= kTipsSeen;
  m_bTipPending = false;
}

void CHXO_Game::CloseTipOfTheDay() {
  uint32_t& flags = m_Data.m_Config.optionFlags;
  if (m_Services.ui && m_Services.ui->GetCheck(kTipsOffBox) != 0)
    flags |= kTipsOff;
  else
    flags &= ~kTipsOff;
  m_pPanelUi->Show(UIWIN_PANEL1160, 0);
}

// After the last tip the count starts again at the first tip that is not a first-time one.
void CHXO_Game::NextTip() {
  const uint64_t next = static_cast<uint64_t>(m_dwCurrentTip) + 1;
  // With 12 tips the order after 10 is 11, then 10 again.
  m_dwCurrentTip = next < TipCount() ? static_cast<uint32_t>(next) : kFirstTips;
  m_pPanelUi->ClearText(kTipArea);
  PutTip(m_dwCurrentTip, false);
}

// Shown once: the pending zone-in is used up.
void CHXO_Game::ShowTutorialWindow() {
  if (m_pPanelUi->IsOpen(UIWIN_PANEL1160)) m_pPanelUi->Show(UIWIN_PANEL1160, 0);
  char16_t text[kTextUnits];
  const int length = m_pSteps->GetText(2668, text, kTextUnits, 0, nullptr);
  // A negative length from the lookup becomes 0, which gives an empty text.
  m_pPanelUi->SetText(kTutorialText, text, std::clamp(length, 0, kTextUnits), kWhite);
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiTutorial, 1);
  m_bTutorialPending = false;
  // Makes the next ShowTipOfTheDay start with the first-time tips.
  m_Data.m_Config.optionFlags &= ~kTipsSeen;
}

void CHXO_Game::CloseTutorialWindow(int32_t stay) {
  if (m_Services.ui) m_Services.ui->ShowWindow(kUiTutorial, 0);
  // Staying shows the tips now, with kTipsSeen still clear from the opening. Leaving sends the
  // exit request and sets the bit, so the pending tip will be a later one.
  if (stay) {
    ShowTipOfTheDay();
    return;
  }
  if (IHXO_GameRequests* r = Requests()) r->SendExitTutorial();
  m_Data.m_Config.optionFlags |= kTipsSeen;
  m_bTipPending = true;
}

// ---- Announcements -------------------------------------------------------------------------

void CHXO_Game::AddAnnouncement(const char16_t* text, uint32_t length, uint32_t colour) {
  HXO_Announcement* record = m_Announcements.Alloc();
  if (!record) return;
  // A null text is stored as an empty announcement. No terminator is written after the copy, so
  // readers must go by length.
  const uint32_t units = text ? std::min(length, HXO_Announcement::kUnits) : 0;
  std::copy_n(text ? text : u"", units, record->text);
  record->length = units;
  record->colour = colour;
  record->time = static_cast<uint32_t>(std::time(nullptr));
  // The new record is already counted, so the list may briefly hold 17 before its head is freed.
  if (m_Announcements.Count() > kMaxAnnouncements) m_Announcements.Free(m_Announcements.Head());
}

void CHXO_Game::ShowAnnouncements() {
  if (!m_Services.ui) return;
  IHXO_GameUI& ui = *m_Services.ui;
  if (m_Announcements.Count() == 0) ui.AddInfoText(kBlank, 2, kWhite, 0, 0, 1);
  bool first = true;
  for (HXO_Announcement* a = m_Announcements.Head(); a; a = CHXO_PoolList<HXO_Announcement>::NextOf(a)) {
    const time_t when = static_cast<time_t>(a->time);
    struct tm local {};
    localtime_r(&when, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.2d:%.2d:%.2d - ", local.tm_hour, local.tm_min, local.tm_sec);
    char16_t wide[64];
    int32_t n = 0;
    // The stamp is plain ASCII, so each byte widens to one unit; "14:05:09 - " gives n = 11.
    for (; stamp[n] != '\0' && n < 63; ++n) wide[n] = static_cast<char16_t>(static_cast<unsigned char>(stamp[n]));
    ui.AddInfoText(wide, n, kLightCyan, 0, first ? 1 : 0, 0);
    const int32_t length = static_cast<int32_t>(std::min(a->length, HXO_Announcement::kUnits));
    ui.AddInfoText(a->text, length, a->colour, 0, 0, 1);
    first = false;
  }
  OpenInfoWindow();
}

// ---- The interface's calls ------------------------------------------------------------------

void CHXO_GameUIOps::CloseTutorialWindow(int32_t stay) { m_Game.CloseTutorialWindow(stay); }
void CHXO_GameUIOps::CloseTipOfTheDay() { m_Game.CloseTipOfTheDay(); }
void CHXO_GameUIOps::NextTip() { m_Game.NextTip(); }
