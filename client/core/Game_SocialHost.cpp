// What the party, list, journal, clan and guild messages reach of the game object. The party,
// chain-power, guild-creation and amount windows and the list window's panels belong to the
// interface parts: until they land those operations do nothing (marked below).
#include <algorithm>

#include "client/core/Game.h"

uint32_t CHXO_Game::PartyMemberIds(uint32_t* ids, uint32_t capacity) {
  const PartyList& party = m_Data.m_Party;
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
  m_Services.ui->AddTextAreaLine(widget, text, static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFF)), colour);
}

void CHXO_Game::FreeNameTag(int32_t slot) {
  if (m_Services.ui) m_Services.ui->FreeNameTag(slot);
}

bool CHXO_Game::TakeExpandColour(uint32_t* colour) { return m_StringTable.GetTextColour(colour) != 0; }

// Do nothing until the interface's party, chain-power, list, guild and amount windows land.
void CHXO_Game::ShowChainPowerWindow(int32_t, int32_t) {}
void CHXO_Game::ShowSocialList(uint32_t) {}
void CHXO_Game::OpenGuildCreateWindow(const char16_t*, uint32_t) {}
void CHXO_Game::OpenTreasuryAmount() {}
void CHXO_Game::HideClanWindows() {}
void CHXO_Game::ShowClanWindow(ClanWindow) {}
