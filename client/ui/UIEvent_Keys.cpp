// CHXO_UIEvent: the windows the game's keys and menu actions open, close and ask about.
#include "client/seams/GameInput.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"

namespace {

// The open flag of each key window, in the order of GameWindow.
constexpr HXO_UIWindow kFlags[kWinCount] = {
    UIWIN_POPUP_MENU,    UIWIN_AUCTION_POST, UIWIN_AMOUNT,         UIWIN_MAP,         UIWIN_PANEL1160,
    UIWIN_INFO,          UIWIN_LOOT,         UIWIN_BROTHER_LIST,   UIWIN_FRIEND_LIST, UIWIN_CLAN_MEMBERS,
    UIWIN_CLAN_HALL_LIST, UIWIN_CLAN_OFFICERS, UIWIN_LIST927,      UIWIN_GUILD,       UIWIN_WHO_LIST,
    UIWIN_IGNORE_LIST,   UIWIN_CLAN_BAN_LIST, UIWIN_CHAIN_POWER,   UIWIN_MERCHANT,    UIWIN_SHOP,
    UIWIN_CLAN_UPGRADE,  UIWIN_AUCTION_COLLECT, UIWIN_SIDE_POCKET, UIWIN_OPTIONS,     UIWIN_BUG_REPORT,
    UIWIN_PARTY,         UIWIN_FILTER,       UIWIN_RADAR,          UIWIN_SYSTEM_MSG,  UIWIN_CHAT,
    UIWIN_PANEL0,        UIWIN_CONFIRM_BOX,  UIWIN_GUILD_CREATE,   UIWIN_MESSAGE_BOX,
};

}  // namespace

// The window number is used directly as the index into kFlags, so that table must keep the order
// of GameWindow. The range test runs first, so a number of kWinCount or more answers 0 and the
// table is not read.
int32_t CHXO_UIEvent::IsKeyWindowOpen(uint32_t window) const {
  return window < kWinCount && m_WindowOpen[kFlags[window]] != 0;
}

// Maps a window number to its own opener with the fixed extra arguments a key press uses. A number
// without a case falls to the default and does nothing, which is why no range check stands here.
void CHXO_UIEvent::ShowKeyWindow(uint32_t window, int32_t show) {
  switch (window) {
    case kWinPopupMenu: ShowPopupMenu(show, 0, -1, -1); break;
    case kWinAuctionPost: ShowAuctionPostWindow(show); break;
    case kWinAmountDialog: ShowAmountDialog(show); break;
    case kWinMap: ShowMapWindow(show); break;
    case kWin1160: ShowPanel1160(show); break;
    case kWinInfo: ShowInfoWindow(show, 1, 1); break;
    case kWinLoot: ShowLootWindow(show, 1); break;
    case kWinBrotherList: ShowBrotherListWindow(show, 1); break;
    case kWinFriendList: ShowFriendListWindow(show, 1); break;
    case kWinClanMember: ShowClanMemberWindow(show, 1); break;
    case kWinClanHallList: ShowClanHallListWindow(show, 1); break;
    case kWinClanOfficer: ShowClanOfficerWindow(show, 1); break;
    case kWinList927: ShowListPanel927(show, 1); break;
    case kWinGuild: ShowGuildWindow(show, 1, 0); break;
    case kWinWhoList: ShowWhoListWindow(show, 1); break;
    case kWinIgnoreList: ShowIgnoreListWindow(show, 1); break;
    case kWinClanBanList: ShowClanBanListWindow(show, 1); break;
    case kWinChainPower: ShowChainPowerWindow(show, 1); break;
    case kWinMerchant: ShowMerchantWindow(show, 1); break;
    case kWinShop: ShowShopWindow(show, 1); break;
    case kWinClanUpgrade: ShowClanUpgradeWindow(show, 0, 1); break;
    case kWinAuctionCollect: ShowAuctionCollectWindow(show, 1); break;
    case kWinSidePocket: ShowSidePocketWindow(show, 1, 0); break;
    case kWinOptions:
      // Options has only a toggle, so it is called just when the wanted state differs from the
      // current one. The flag is reduced to 0 or 1 before the comparison, so `show` must be
      // exactly 0 or 1 as well.
      if (show != static_cast<int32_t>(m_WindowOpen[UIWIN_OPTIONS] != 0)) ToggleOptionsWindow();
      break;
    case kWinBugReport: ShowBugReportWindow(show, 1); break;
    case kWinParty: ShowPartyWindow(show, 1, -1); break;
    case kWinFilterOptions: ShowFilterWindow(show, 1, 0, m_FilterKind); break;
    case kWinRadar: ShowRadarWindow(show); break;
    case kWinSystemMsg: ShowSystemMsgWindow(show, 1, 1); break;
    case kWinChat:
      ShowChatWindow(show, 1, 1);
      // The lines are put back after the window is shown, for the channel held in m_ChatChannel;
      // closing skips this.
      if (show && m_pGame) m_pGame->RefillChatWindow(static_cast<int32_t>(m_ChatChannel));
      break;
    case kWinPanel0: ShowPanel0(show, 1); break;
    // A box opens only with its question; the keys only close it.
    case kWinConfirmBox:
      // Closing the box by key counts as declining the question, so it goes through the decline
      // path and the box is not merely hidden.
      if (!show) DeclineConfirmBox();
      break;
    case kWinGuildCreate:
      if (!show) ShowGuildCreateWindow(0);
      break;
    case kWinMessageBox:
      if (!show) AnswerMessageBox();
      break;
    default: break;
  }
}

// Returns 1 when the window was open and its close was started, and 0 when the number is out of
// range or the window is already closed.
int32_t CHXO_UIEvent::CloseKeyWindow(uint32_t window) {
  if (window >= kWinCount || !m_WindowOpen[kFlags[window]]) return 0;
  // The loot and filter windows close through the game object, which has its own step for each.
  // With no game set, both tests fail and the window takes the plain ShowKeyWindow path.
  if (window == kWinLoot && m_pGame) m_pGame->CloseLootWindow();
  else if (window == kWinFilterOptions && m_pGame) m_pGame->RevertFilterOptions();
  else ShowKeyWindow(window, 0);
  return 1;
}

void CHXO_UIEvent::ToggleKeyWindow(uint32_t window) {
  if (window >= kWinCount) return;
  // Closing goes through CloseKeyWindow so that the loot and filter windows keep their special
  // path.
  if (m_WindowOpen[kFlags[window]]) CloseKeyWindow(window);
  else ShowKeyWindow(window, 1);
}

void CHXO_UIEvent::ToggleHotbar() {
  ShowHotbar(m_WindowOpen[UIWIN_HOTBAR] ? 0 : 1, static_cast<int32_t>(m_HotbarGroup), 1);
  // The flag is read again after ShowHotbar has run, so the refresh happens only when the bar
  // ended up open.
  if (m_WindowOpen[UIWIN_HOTBAR] && m_pGame) m_pGame->RefreshHotBar();
}

// Groups run from 0 to 3 and other numbers are ignored. The bar is shown even if it was closed.
void CHXO_UIEvent::ShowHotbarGroup(int32_t group) {
  if (group < 0 || group > 3) return;
  ShowHotbar(1, group, 1);
  if (m_pGame) m_pGame->RefreshHotBar();
}

void CHXO_UIEvent::ScrollTextAreaToTop(uint32_t id) {
  // Lines count from 1: a top line of 0 would leave no line under the pointer to choose.
  if (CGUI_TextArea* area = FindTextArea(id)) {
    area->SetTopLine(1);
    area->SetScrollPos(0);
  }
}
