// The help and facts pages opened by flag, the information reader's NPC-dialogue flag and the
// refresh after the hidden interface comes back.
#include "client/core/Game.h"
#include "client/core/GameUIOps.h"

void CHXO_Game::OpenHelpPages(int32_t open) {
  m_pUIEvent->OpenHelpPages(open ? 1 : 0, static_cast<int32_t>(m_Data.m_Config.language), m_hWnd);
}

void CHXO_Game::OpenFactsPage(int32_t open) {
  const char* host = m_WebHostList.empty() ? "" : m_WebHostList.front().data();
  m_pUIEvent->OpenFactsPage(open ? 1 : 0, m_szLoginUser, host, static_cast<int32_t>(m_Data.m_dwOwnCharId), "",
                            static_cast<int32_t>(m_Data.m_Config.language), m_hWnd);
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
