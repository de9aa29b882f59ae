// The panels' writes on the game's GUI listener.
#include "client/world/PanelUI.h"

#include "gui/TextBox.h"
#include "gui/Widget.h"

namespace {
// Gives 1 only for an existing text area; a missing widget counts as not an area. The listener's
// text calls take the result as an argument, and AppendText uses it to choose between adding to a
// line and a plain write.
int IsArea(CHXO_UIEvent& ui, uint32_t id) {
  CGUI_Widget* w = ui.FindWidget(static_cast<int32_t>(id));
  return w && w->GetKind() == GUI_KIND_TEXTAREA;
}
}  // namespace

void CHXO_PanelUIAdapter::SetText(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) {
  // A null or empty text clears the widget, so the old text does not stay behind. AppendText
  // treats the same input as nothing to do.
  if (!text || length <= 0) {
    ClearText(widget);
    return;
  }
  Write(widget, text, length, colour, 1);
}

// SetText calls this with `clear` 1 to replace the content; AppendText and SetTextAfterIcon pass 0
// to add behind it.
void CHXO_PanelUIAdapter::Write(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour, int clear) {
  CGUI_Widget* w = m_Ui.FindWidget(static_cast<int32_t>(widget));
  // A colour of 0 means no colour of its own: a text box then takes the plain route below and its
  // insert colour is left alone.
  if (w && w->GetKind() == GUI_KIND_TEXTBOX && colour) {
    auto* box = static_cast<CGUI_TextBox*>(w);
    // The insert colour belongs to the box, not to this one text, so it must be set before the
    // write and reset after it. Without the reset, later inserts would take this colour too.
    box->SetInsertColour(colour);
    m_Ui.SetWidgetText(widget, 0, text, length, -1, clear, colour, 1);
    box->ResetInsertColour();
    return;
  }
  m_Ui.SetWidgetText(widget, IsArea(m_Ui, widget), text, length, -1, clear, colour, 1);
}

void CHXO_PanelUIAdapter::SetTextAfterIcon(uint32_t widget, uint32_t icon, const char16_t* text, int32_t length,
                                           uint32_t colour) {
  // The old content has to go first, because both steps below leave what the widget holds in
  // place.
  ClearText(widget);
  // The icon step stands before the text, since Write with `clear` 0 puts the text behind what is
  // there. Icon 0 skips it, and an empty text leaves the icon alone.
  if (icon) m_Ui.RemoveTextLine(widget, IsArea(m_Ui, widget), icon, 0, 1);
  if (text && length > 0) Write(widget, text, length, colour, 0);
}

void CHXO_PanelUIAdapter::AppendText(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour,
                                     int32_t tag) {
  if (!text || length <= 0) return;
  // The tag reaches only text areas. For other widgets it is dropped and the text is written
  // behind the present content.
  if (!IsArea(m_Ui, widget)) return Write(widget, text, length, colour, 0);
  m_Ui.AddTextAreaLine(widget, text, length, tag, colour, 0, 0);
}

void CHXO_PanelUIAdapter::EndLine(uint32_t widget) {
  // The interface's line break: a backslash and an n.
  static const char16_t kBreak[] = u"\\n";
  // Length 2 counts the two characters of the break, the backslash and the n, without the closing
  // zero. The widget kind is not checked here, so this is for text areas.
  m_Ui.AddTextAreaLine(widget, kBreak, 2, -1, 0, 0, 0);
}

void CHXO_PanelUIAdapter::ClearText(uint32_t widget) {
  static const char16_t kEmpty[] = u"";
  // The empty text does the clearing through the clear argument 1; its length 0 alone would add
  // nothing.
  m_Ui.SetWidgetText(widget, IsArea(m_Ui, widget), kEmpty, 0, -1, 1, 0, 1);
}

// The top is asked for with a scroll value of -32767, not with 0.
void CHXO_PanelUIAdapter::ScrollToTop(uint32_t widget) { m_Ui.ScrollTextArea(widget, -0x7FFF); }

int32_t CHXO_PanelUIAdapter::GetText(uint32_t widget, char16_t* buffer, int32_t capacity) {
  return m_Ui.GetTextW(widget, buffer, capacity);
}

int32_t CHXO_PanelUIAdapter::GetTextA(uint32_t widget, char* buffer, int32_t capacity) {
  return m_Ui.GetTextA(widget, buffer, capacity);
}

void CHXO_PanelUIAdapter::TypeChar(uint32_t widget, char16_t unit, int32_t clearFirst) {
  m_Ui.TypeChar(widget, IsArea(m_Ui, widget), unit, clearFirst);
}

void CHXO_PanelUIAdapter::SetFocus(uint32_t widget) { m_Ui.SetFocusWidget(static_cast<int32_t>(widget)); }
void CHXO_PanelUIAdapter::SetPicture(uint32_t widget, int32_t picture) { m_Ui.SetPicture(widget, picture); }
void CHXO_PanelUIAdapter::SetPictureFrame(uint32_t widget, uint32_t frame) { m_Ui.SetPictureFrame(widget, frame); }
void CHXO_PanelUIAdapter::SetToolTip(uint32_t widget, const char16_t* text, int32_t length) {
  m_Ui.SetToolTip(widget, text, length);
}
void CHXO_PanelUIAdapter::SetToolTipFromText(uint32_t widget, uint32_t textId) {
  m_Ui.SetToolTipFromStringId(widget, textId);
}
void CHXO_PanelUIAdapter::SetCheck(uint32_t widget, int32_t on) { m_Ui.SetCheck(widget, on); }
void CHXO_PanelUIAdapter::EnableWidget(uint32_t widget, int32_t on) { m_Ui.EnableWidget(widget, on); }
void CHXO_PanelUIAdapter::ShowWidget(uint32_t widget, int32_t on) { m_Ui.ShowWidget(widget, on); }
void CHXO_PanelUIAdapter::SetProgress(uint32_t widget, int32_t percent) { m_Ui.SetProgressValue(widget, percent); }
void CHXO_PanelUIAdapter::SetSlider(uint32_t widget, int32_t value) { m_Ui.SetScrollValue(widget, value); }
void CHXO_PanelUIAdapter::PlaceBeside(uint32_t widget, uint32_t anchor) { m_Ui.PlaceBesideWidget(widget, anchor); }
int32_t CHXO_PanelUIAdapter::GetWidgetRect(uint32_t widget, int32_t rect[4]) {
  return m_Ui.GetWidgetRect(widget, rect);
}
int32_t CHXO_PanelUIAdapter::IsOpen(HXO_UIWindow window) { return m_Ui.IsWindowFlagSet(window); }
uint32_t CHXO_PanelUIAdapter::ScreenId() { return m_Ui.GetScreenId(); }
// The tab is stored before the window is shown, so InventoryTab already agrees with the page being
// opened.
void CHXO_PanelUIAdapter::ShowInventoryTab(int32_t tab) {
  m_Ui.SetInventoryTab(static_cast<uint32_t>(tab));
  m_Ui.ShowInventory(tab);
}
int32_t CHXO_PanelUIAdapter::InventoryTab() { return static_cast<int32_t>(m_Ui.GetInventoryTab()); }
void CHXO_PanelUIAdapter::SetPartyPageControl(int32_t value) {
  // Showing the party window is the way to pass the value on, so without this check a closed
  // window would open. While it is closed the value is dropped, not kept for later.
  if (m_Ui.IsWindowFlagSet(UIWIN_PARTY)) m_Ui.ShowPartyWindow(1, 0, value);
}

// Each window has its own listener call with its own further arguments. They are fixed here, so
// callers choose only between open and closed.
void CHXO_PanelUIAdapter::Show(HXO_UIWindow window, int32_t on) {
  switch (window) {
    case UIWIN_STASH: m_Ui.ShowStashWindow(on, -1, 1); break;
    case UIWIN_LOOT: m_Ui.ShowLootWindow(on, 1); break;
    case UIWIN_AMOUNT: m_Ui.ShowAmountDialog(on); break;
    case UIWIN_MERCHANT: m_Ui.ShowMerchantWindow(on, 1); break;
    case UIWIN_SHOP: m_Ui.ShowShopWindow(on, 1); break;
    case UIWIN_CLAN_UPGRADE: m_Ui.ShowClanUpgradeWindow(on, 0, 1); break;
    case UIWIN_AUCTION_POST: m_Ui.ShowAuctionPostWindow(on); break;
    // The present filter kind is handed back in, so that showing or hiding the window does not
    // change it.
    case UIWIN_FILTER: m_Ui.ShowFilterWindow(on, 1, 0, m_Ui.GetFilterKind()); break;
    case UIWIN_TARGET: m_Ui.ShowTargetWindow(on, 1); break;
    case UIWIN_GUARD: m_Ui.ShowGuardWindow(on, 1); break;
    case UIWIN_GUILD_CREATE: m_Ui.ShowGuildCreateWindow(on); break;
    case UIWIN_INFO: m_Ui.ShowInfoWindow(on, 1, 1); break;
    case UIWIN_SYSTEM_MSG: m_Ui.ShowSystemMsgWindow(on, 1, 1); break;
    case UIWIN_LIST927: m_Ui.ShowListPanel927(on, 1); break;
    case UIWIN_FRIEND_LIST: m_Ui.ShowFriendListWindow(on, 1); break;
    case UIWIN_BROTHER_LIST: m_Ui.ShowBrotherListWindow(on, 1); break;
    case UIWIN_IGNORE_LIST: m_Ui.ShowIgnoreListWindow(on, 1); break;
    case UIWIN_CLAN_BAN_LIST: m_Ui.ShowClanBanListWindow(on, 1); break;
    case UIWIN_WHO_LIST: m_Ui.ShowWhoListWindow(on, 1); break;
    case UIWIN_CLAN_MEMBERS: m_Ui.ShowClanMemberWindow(on, 1); break;
    case UIWIN_CLAN_HALL_LIST: m_Ui.ShowClanHallListWindow(on, 1); break;
    case UIWIN_GUILD: m_Ui.ShowGuildWindow(on, 1, 0); break;
    case UIWIN_PANEL1160: m_Ui.ShowPanel1160(on); break;
    // ---- Boxes the scene entry closes
    case UIWIN_CONFIRM_BOX: m_Ui.ShowConfirmBox(on, 0, 0, nullptr); break;
    // Zeros and a null text are passed whatever `on` is, so these two boxes cannot be given
    // content through Show.
    case UIWIN_RESPAWN_BOX: m_Ui.ShowRespawnBox(on, 0, 0, nullptr); break;
    // A window without a case is ignored silently, although IsOpen passes on whichever window it
    // is asked about. A new window needs its own case above.
    default: break;
  }
}

// ---- Radar and map window
void CHXO_PanelUIAdapter::SetWidgetData(uint32_t widget, void* data) { m_Ui.SetWidgetData(widget, data); }
