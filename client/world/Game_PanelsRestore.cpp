// The help and facts pages opened by flag, the information reader's NPC-dialogue flag and the
// refresh after the hidden interface comes back.
#include <algorithm>
#include <iterator>
#include <string>

#include "client/game/Game.h"
#include "client/game/GameUIOps.h"

void CHXO_Game::OpenHelpPages(int32_t open) {
  if (open && IsFactsPageOpen()) m_pUIEvent->OpenFactsPage(0, "", "", 0, "", 0, m_hWnd);
  m_pUIEvent->OpenHelpPages(open ? 1 : 0, static_cast<int32_t>(m_Data.m_Config.language), m_hWnd);
}

void CHXO_Game::OpenFactsPage(int32_t open) {
  if (!open) {
    m_pUIEvent->OpenFactsPage(0, "", "", 0, "", 0, m_hWnd);
    return;
  }
  // The facts page lives on the first web host; without one there is nothing to open.
  if (m_WebHostList.empty() || !m_WebHostList.front().data()[0]) return;
  // The selected world's name as 8-bit text: the low byte of each unit.
  std::string world;
  const int32_t index = m_Front.selectedWorld;
  if (index >= 0 && index < FrontEndState::kMaxWorlds) {
    const WorldSlot& slot = m_Front.worlds[index];
    const int32_t length = std::clamp<int32_t>(slot.nameLength, 0, static_cast<int32_t>(std::size(slot.name)));
    for (int32_t i = 0; i < length && slot.name[i]; ++i) world += static_cast<char>(slot.name[i] & 0xff);
  }
  if (IsHelpPagesOpen()) m_pUIEvent->OpenHelpPages(0, 0, m_hWnd);
  m_pUIEvent->OpenFactsPage(1, m_szLoginUser, m_WebHostList.front().data(), static_cast<int32_t>(m_Data.m_dwOwnCharId),
                            world.c_str(), static_cast<int32_t>(m_Data.m_Config.language), m_hWnd);
}

int32_t CHXO_Game::IsHelpPagesOpen() { return m_pUIEvent->IsHelpPagesOpen(); }
int32_t CHXO_Game::IsFactsPageOpen() { return m_pUIEvent->IsFactsPageOpen(); }

void CHXO_Game::ClearPendingNpcMessage() { m_bNpcDialogOpen = 0; }

void CHXO_Game::RefreshRestoredUI() {
  RefreshHotBar();
  RefreshEffectIcons();
  UpdateHudBars(0);
  RefreshReplyName();
  RefreshTargetPanel();
}

// The interface handler's calls for these.
void CHXO_GameUIOps::ShowHelpPages(int32_t open) { m_Game.OpenHelpPages(open); }
int32_t CHXO_GameUIOps::IsHelpPageOpen() { return m_Game.IsHelpPagesOpen(); }
void CHXO_GameUIOps::ClearPendingNpcMessage() { m_Game.ClearPendingNpcMessage(); }
void CHXO_GameUIOps::RefreshRestoredUI() { m_Game.RefreshRestoredUI(); }
