// The game's window operations: the server's window commands and the host operations that
// open, fill and close the interface's windows, the confirmation box and the questions of the
// information window (the pending dialog question, respawn), and the help and facts pages.
#include <algorithm>
#include <iterator>
#include <string>

#include "client/game/Game.h"
#include "client/game/GameUIOps.h"
#include "client/seams/GameRequests.h"
#include "client/seams/ProtocolSeam.h"

namespace {
// Opens, fills and closes the interface's windows for the server's commands and for the game
// itself. Most methods fetch the handler from UIEventIfAny and return quietly without one; the
// help and facts pages use m_pUIEvent directly. ShowItemView, IsItemViewOpen and TogglePanel
// translate the game's own view and screen names into interface calls, and the wager methods build
// on them. Questions are written into the information window as lines of text before it is opened.
// The last lines forward the interface's own requests back to the game object.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr int32_t kTextUnits = 256;
}  // namespace

void CHXO_Game::ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t, uint32_t* param) {
  if (!m_pUIEvent) return;
  // A null param is passed on as 0, so the handler cannot tell it from a real 0. The unnamed
  // fourth argument is ignored.
  m_pUIEvent->ExecuteUICommand(group, kind, command, param ? *param : 0);
}

// ---- Host operations of the protocol's window messages

namespace {

uint32_t SocialKindOf(ListWindow window) {
  switch (window) {
    case ListWindow::kFriend: return 0;
    case ListWindow::kClanMember: return 1;
    case ListWindow::kBrother: return 2;
    case ListWindow::kWho: return 3;
    case ListWindow::kIgnore: return 4;
    case ListWindow::kClanBan: return 5;
  }
  // Reached only by a value outside the enumeration, which is then treated as the friend list.
  return 0;
}

}  // namespace

void CHXO_Game::ShowListWindow(ListWindow window, int32_t show) {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  // Showing goes through one call with a kind number, while hiding addresses each window by its
  // own method. A new list therefore needs an entry in SocialKindOf and one in the switch below.
  if (show) {
    ui->ShowSocialList(SocialKindOf(window));
    return;
  }
  switch (window) {
    case ListWindow::kFriend: ui->ShowFriendListWindow(0, 1); break;
    case ListWindow::kClanMember: ui->ShowClanMemberWindow(0, 1); break;
    case ListWindow::kBrother: ui->ShowBrotherListWindow(0, 1); break;
    case ListWindow::kWho: ui->ShowWhoListWindow(0, 1); break;
    case ListWindow::kIgnore: ui->ShowIgnoreListWindow(0, 1); break;
    case ListWindow::kClanBan: ui->ShowClanBanListWindow(0, 1); break;
  }
}

void CHXO_Game::ShowInfoWindow(int32_t show, int32_t save, int32_t front) {
  if (CHXO_UIEvent* ui = UIEventIfAny()) ui->ShowInfoWindow(show, save, front);
}

void CHXO_Game::ReopenJournal(uint32_t tab) {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  // A journal already on show is closed first, so that the tab is set while it is closed and
  // ShowJournal opens it afresh.
  if (ui->GetScreenId() == SCREEN_JOURNAL) ui->CloseGameScreen();
  ui->SetJournalTab(tab);
  ui->ShowJournal();
}

void CHXO_Game::RefreshWindowIfShown(uint32_t screenMode) {
  CHXO_UIEvent* ui = UIEventIfAny();
  // A panel that is not on show is left alone, so callers may ask for a refresh after any change.
  if (!ui || ui->GetScreenId() != screenMode) return;
  switch (screenMode) {
    // The names cross here: the character sheet's screen is filled by RefreshCharacterInfo, and
    // the inventory's by RefreshCharacterSheet. IsItemViewOpen pairs them the same way.
    case SCREEN_CHAR_SHEET: RefreshCharacterInfo(); break;
    case SCREEN_INVENTORY: RefreshCharacterSheet(); break;
    case SCREEN_SKILLS: RefreshSkillList(); break;
    case SCREEN_STANCES: RefreshStanceList(); break;
    case SCREEN_POWERS: RefreshPowerList(); break;
    default: break;
  }
}

// The box answers through the dialog response; flag 0x80 marks it open until it closes.
void CHXO_Game::ShowConfirmBox(uint32_t textId, const uint32_t* args, uint32_t count) {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  // Null arguments count as none, whatever count says, and at most 16 are passed on.
  const int32_t n = args ? static_cast<int32_t>(std::min<uint32_t>(count, 16)) : 0;
  // Set only after the check for the interface, so the flag is never raised without a box being
  // asked for. The other bits stay as they are.
  m_DialogResponse.m_dwBoxFlags |= 0x80;
  ui->ShowConfirmBox(1, textId, n, args);
}

void CHXO_Game::BeginWager(uint32_t partner) {
  // A fresh session first, so nothing of an earlier trade remains. pTrade then points at this
  // member and owns nothing; EndWager ends the trade by setting it to null.
  m_Items.trade = TradeSession{};
  m_Items.trade.partner = partner;
  m_Items.pTrade = &m_Items.trade;
  // Open side pockets are closed before the trade window appears, but only on screens from
  // SCREEN_IN_GAME upwards.
  if (IsItemViewOpen(ItemView::kSidePockets) && ScreenMode() >= SCREEN_IN_GAME)
    ShowItemView(ItemView::kSidePockets, 0, 0);
  // TogglePanel acts like a key press, so it is called only when the inventory is not yet the
  // current screen.
  if (ScreenMode() != SCREEN_INVENTORY) TogglePanel(SCREEN_INVENTORY);
  ShowItemView(ItemView::kTrade, 1, 638);
  RefreshItemView(ItemView::kTrade);
}

void CHXO_Game::EndWager() {
  m_Items.pTrade = nullptr;
  ShowItemView(ItemView::kTrade, 0, 0);
}

void CHXO_Game::ScrollInfoToFirstLine() {
  if (CHXO_UIEvent* ui = UIEventIfAny()) ui->ScrollTextAreaToTop(670);
}

bool CHXO_Game::IsItemViewOpen(ItemView view) {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return false;
  switch (view) {
    case ItemView::kTrade: return ui->IsWindowFlagSet(UIWIN_TRADE) != 0;
    case ItemView::kSidePockets: return ui->IsWindowFlagSet(UIWIN_SIDE_POCKET) != 0;
    case ItemView::kContainer:
      // A container shows in either the loot or the stash window, so one open window is enough.
      // The last two views have no window flag and are told by the current screen.
      return ui->IsWindowFlagSet(UIWIN_LOOT) != 0 || ui->IsWindowFlagSet(UIWIN_STASH) != 0;
    case ItemView::kLoot: return ui->IsWindowFlagSet(UIWIN_LOOT) != 0;
    case ItemView::kStash: return ui->IsWindowFlagSet(UIWIN_STASH) != 0;
    case ItemView::kMerchant: return ui->IsWindowFlagSet(UIWIN_MERCHANT) != 0;
    case ItemView::kShop: return ui->IsWindowFlagSet(UIWIN_SHOP) != 0;
    case ItemView::kClanUpgrade: return ui->IsWindowFlagSet(UIWIN_CLAN_UPGRADE) != 0;
    case ItemView::kAuction: return ui->IsWindowFlagSet(UIWIN_AUCTION_COLLECT) != 0;
    case ItemView::kChat: return ui->IsWindowFlagSet(UIWIN_CHAT) != 0;
    case ItemView::kCharacterSheet: return ui->GetScreenId() == SCREEN_INVENTORY;
    case ItemView::kCharacterInfo: return ui->GetScreenId() == SCREEN_CHAR_SHEET;
  }
  return false;
}

void CHXO_Game::ShowItemView(ItemView view, int32_t show, int32_t arg) {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  // Only the trade, side pocket, stash and clan upgrade windows use arg. The character views do
  // nothing here, since they are whole screens that TogglePanel opens.
  switch (view) {
    case ItemView::kTrade: ui->ShowTradeWindow(show, 1, static_cast<uint32_t>(arg)); break;
    case ItemView::kSidePockets: ui->ShowSidePocketWindow(show, 1, arg); break;
    case ItemView::kContainer:
      // Kind 0 opens the loot window and any other kind the stash. Kind 3 keeps the current stash
      // tab, while the others pass -1: with tab 2 selected, kind 3 passes 2 and kind 1 passes -1.
      if (m_Items.container.kind == 0) ui->ShowLootWindow(show, 1);
      else ui->ShowStashWindow(show, m_Items.container.kind == 3 ? static_cast<int32_t>(ui->GetStashTab()) : -1, 1);
      break;
    case ItemView::kLoot: ui->ShowLootWindow(show, 1); break;
    case ItemView::kStash: ui->ShowStashWindow(show, arg, 1); break;
    case ItemView::kMerchant: ui->ShowMerchantWindow(show, 1); break;
    case ItemView::kShop: ui->ShowShopWindow(show, 1); break;
    case ItemView::kClanUpgrade: ui->ShowClanUpgradeWindow(show, arg, 1); break;
    case ItemView::kAuction: ui->ShowAuctionCollectWindow(show, 1); break;
    case ItemView::kChat: ui->ShowChatWindow(show, 1, 0); break;
    case ItemView::kCharacterSheet:
    case ItemView::kCharacterInfo: break;
  }
}

// Opens the panel of a screen mode as its key would (the inventory on its last tab).
void CHXO_Game::TogglePanel(uint32_t screenMode) {
  CHXO_UIEvent* ui = UIEventIfAny();
  if (!ui) return;
  switch (screenMode) {
    case SCREEN_CHAR_SHEET: ui->ToggleCharSheet(); break;
    case SCREEN_INVENTORY: ui->ToggleInventory(static_cast<int32_t>(ui->GetInventoryTab())); break;
    case SCREEN_SKILLS: ui->ToggleSkills(); break;
    case SCREEN_STANCES: ui->ToggleStances(); break;
    case SCREEN_POWERS: ui->TogglePowers(); break;
    case SCREEN_JOURNAL: ui->ToggleJournal(); break;
    case SCREEN_PARTY_LIST: ui->TogglePartyList(1); break;
    default: break;
  }
}

// ---- Questions of the information window -------------------------------------------------------

uint32_t CHXO_Game::AddInfoTextId(uint32_t textId, uint32_t colour, bool firstLine) {
  char16_t text[kTextUnits];
  const int length = m_pSteps->GetText(textId, text, kTextUnits, 0, nullptr);
  // A missing or empty text adds no line, and the result 0 tells the caller so.
  if (length <= 0) return 0;
  // The length is held to the size of the local buffer before the text is read from it.
  const uint32_t units = static_cast<uint32_t>(std::min(length, kTextUnits));
  AddInfoText(text, units, colour, 0, firstLine ? 1 : 0);
  return units;
}

// The pending team challenge names its item by the relation id.
void CHXO_Game::ShowDialogQuestion() {
  const CHXO_DialogResponse& pending = m_DialogResponse;
  if (!pending.m_bTeamChallenge || pending.m_dwRelationId == 0) return;
  char16_t description[1024];
  uint32_t length = 1024;
  // The description is fetched before anything is written, so a failed or empty lookup leaves the
  // information window untouched instead of showing a question without its item.
  if (!m_EntityTables.GetItemDescription(pending.m_dwRelationId, 0, description, &length) || length == 0) return;
  AddInfoTextId(1979, kGreen, false);
  AddInfoText(description, std::min<uint32_t>(length, 1024), kWhite, 0, 0);
  OpenInfoWindow();
}

void CHXO_Game::Respawn(int32_t confirmed) {
  // Both steps need ownState 1, so a confirmation that comes after the state has changed sends
  // nothing.
  if (m_World.ownState != 1) return;
  // The first call, unconfirmed, only writes the question and opens the window; the second,
  // confirmed, sends the request if there is a request object.
  if (confirmed) {
    if (IHXO_GameRequests* r = Requests()) r->SendRespawn();
    return;
  }
  AddInfoTextId(784, kMagenta, false);
  OpenInfoWindow();
}

// ---- Help and facts pages ----------------------------------------------------------------------

void CHXO_Game::OpenHelpPages(int32_t open) {
  // Help and facts pages exclude each other: opening one closes the other first. Closing help
  // leaves the facts page alone.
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
  // An index outside the table, such as a negative one, leaves the name empty, and the page still
  // opens.
  if (index >= 0 && index < FrontEndState::kMaxWorlds) {
    const WorldSlot& slot = m_Front.worlds[index];
    // The stored length is clamped to the array before it is used, and the loop also stops at the
    // first zero unit. Each unit keeps its low byte: 0x0141 becomes 0x41.
    const int32_t length = std::clamp<int32_t>(slot.nameLength, 0, static_cast<int32_t>(std::size(slot.name)));
    for (int32_t i = 0; i < length && slot.name[i]; ++i) world += static_cast<char>(slot.name[i] & 0xff);
  }
  // Done only after the host check, so a request that cannot open the facts page does not close
  // the help.
  if (IsHelpPagesOpen()) m_pUIEvent->OpenHelpPages(0, 0, m_hWnd);
  m_pUIEvent->OpenFactsPage(1, m_szLoginUser, m_WebHostList.front().data(), static_cast<int32_t>(m_Data.m_dwOwnCharId),
                            world.c_str(), static_cast<int32_t>(m_Data.m_Config.language), m_hWnd);
}

int32_t CHXO_Game::IsHelpPagesOpen() { return m_pUIEvent->IsHelpPagesOpen(); }
int32_t CHXO_Game::IsFactsPageOpen() { return m_pUIEvent->IsFactsPageOpen(); }

// The interface handler's calls for these.
void CHXO_GameUIOps::Respawn(int32_t confirmed) { m_Game.Respawn(confirmed); }
void CHXO_GameUIOps::ShowDialogQuestion() { m_Game.ShowDialogQuestion(); }
void CHXO_GameUIOps::ShowHelpPages(int32_t open) { m_Game.OpenHelpPages(open); }
int32_t CHXO_GameUIOps::IsHelpPageOpen() { return m_Game.IsHelpPagesOpen(); }
