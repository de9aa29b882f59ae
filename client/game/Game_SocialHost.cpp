// What the party, list, journal, clan and guild messages reach of the game object: the party,
// chain-power, guild-creation, amount, clan and guild windows of the game's interface, and the
// guild-creation window's confirmation.
#include <algorithm>

#include "client/game/Game.h"

namespace {
// Passes requests about party, lists and guilds on to the interface and hands party member ids
// back to the caller. Calls go through m_Services.ui or the handler from UIEventIfAny, and methods
// that use either of these do nothing when it is null. Creating a guild takes two steps that share
// text box 912: OpenGuildCreateWindow prepares and focuses it, and ConfirmCreateGuild later reads
// the name from it, sends it and closes the window.
constexpr uint32_t kGuildNameBox = 912;
}  // namespace

uint32_t CHXO_Game::PartyMemberIds(uint32_t* ids, uint32_t capacity) {
  const PartyList& party = m_Data.m_Party;
  // The smallest of the stored count, the array size and the caller's room wins: a party of 5 with
  // capacity 3 copies 3 ids and returns 3.
  const uint32_t count = std::min<uint32_t>({party.count, PartyList::kMembers, capacity});
  for (uint32_t i = 0; i < count; ++i) ids[i] = party.members[i].id;
  return count;
}

bool CHXO_Game::IsPartyShown() {
  if (!m_Services.ui) return false;
  return m_Services.ui->IsWindowOpen(kUiPartyList) != 0 || m_Services.ui->GetScreenId() == 0x2015;
}

void CHXO_Game::AddWidgetText(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour, bool clear) {
  if (!m_Services.ui) return;
  if (clear) m_Services.ui->SetWidgetText(widget, u"", 0);
  // The cap keeps the length from turning negative in the conversion to int32_t.
  m_Services.ui->AddTextAreaLine(widget, text, static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFF)), colour);
}

void CHXO_Game::FreeNameTag(int32_t slot) {
  if (m_Services.ui) m_Services.ui->FreeNameTag(slot);
}

bool CHXO_Game::TakeExpandColour(uint32_t* colour) { return m_StringTable.GetTextColour(colour) != 0; }

void CHXO_Game::ShowChainPowerWindow(int32_t show, int32_t refresh) {
  if (CHXO_UIEvent* ui = UIEventIfAny()) ui->ShowChainPowerWindow(show, refresh);
}

void CHXO_Game::ShowSocialList(uint32_t panel) {
  if (CHXO_UIEvent* ui = UIEventIfAny()) ui->ShowSocialList(panel);
}

void CHXO_Game::OpenGuildCreateWindow(const char16_t* text, uint32_t length) {
  constexpr uint32_t kPrompt = 915, kNameBox = 912;
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  // A window already on show is closed first, so the prompt changes while it is hidden. The focus
  // comes last, once the name box is on show.
  if (ui->IsWindowFlagSet(UIWIN_GUILD_CREATE)) ui->ShowGuildCreateWindow(0);
  // A null text gives an empty prompt of length 0, whatever length was passed; other texts are cut
  // at 256 units.
  ui->SetWidgetText(kPrompt, text ? text : u"", text ? static_cast<int32_t>(std::min<uint32_t>(length, 256)) : 0);
  ui->ShowGuildCreateWindow(1);
  ui->SetFocusWidget(static_cast<int32_t>(kNameBox));
}

void CHXO_Game::ConfirmCreateGuild() {
  // The permission is checked at the moment of confirming. Without it, or with an empty name,
  // nothing is sent, but the window still closes.
  if (m_Data.m_Allegiance.guildCreateAllowed) {
    char16_t name[kNameUnits];
    const int32_t n = m_pPanelUi->GetText(kGuildNameBox, name, static_cast<int32_t>(kNameUnits));
    if (n > 0 && m_pProtocol) m_pProtocol->SendCreateGuild(name, static_cast<uint32_t>(n));
  }
  m_pPanelUi->Show(UIWIN_GUILD_CREATE, 0);
}

void CHXO_Game::OpenTreasuryAmount() {
  constexpr uint32_t kAmountWindow = 99, kStashGold = 130, kTreasuryEntry = 4;
  if (!m_Services.ui) return;
  m_Services.ui->ShowAmountDialog(1);
  m_Services.ui->PlaceBesideWidget(kAmountWindow, kStashGold);
  m_dwGoldEntryKind = kTreasuryEntry;
  ConfirmGoldEntry();
}

void CHXO_Game::HideClanWindows() {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  ui->ShowClanMemberWindow(0, 1);
  ui->ShowClanHallListWindow(0, 1);
  ui->ShowListPanel927(0, 1);
  ui->ShowClanOfficerWindow(0, 1);
  ui->ShowGuildWindow(0, 1, 0);
}

void CHXO_Game::ShowClanWindow(ClanWindow window) {
  // The guild window serves three of the six cases; this third argument tells allies, members and
  // officers apart.
  constexpr uint32_t kGuildAllies = 12, kGuildMembers = 13, kGuildOfficers = 14;
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  switch (window) {
    case ClanWindow::kHallList: ui->ShowClanHallListWindow(1, 1); break;
    case ClanWindow::kGuildAllies: ui->ShowGuildWindow(1, 1, kGuildAllies); break;
    case ClanWindow::kHallMembers: ui->ShowClanMemberWindow(1, 1); break;
    case ClanWindow::kGuildMembers: ui->ShowGuildWindow(1, 1, kGuildMembers); break;
    case ClanWindow::kClanOfficers: ui->ShowClanOfficerWindow(1, 1); break;
    case ClanWindow::kGuildOfficers: ui->ShowGuildWindow(1, 1, kGuildOfficers); break;
  }
}

// The administrator's list of a clan's members shows in the clan member window.
void CHXO_Game::ShowAdminClanList() {
  if (CHXO_UIEvent* ui = UIEventIfAny()) ui->ShowClanMemberWindow(1, 1);
}
