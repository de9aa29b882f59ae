// CHXO_UIEvent: the in-game general handler (HUD buttons, chat windows, chat entry and the
// information reader), chat layouts and channels, and the sent-chat history.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/seams/ChatChannels.h"
#include "client/ui/UIEvent.h"
#include "foundation/DebugPrintf.h"
#include "gui/TextBox.h"

namespace {

// One chat layout's widget ids. The channels array is indexed by channel number in the same order
// as kChatChannels, so a button's position decides which channel it selects and which tip it
// shows.
struct ChatLayoutWidgets {
  uint32_t window, title, list;
  uint32_t channels[kChatChannelCount];
  uint32_t tab;
};
constexpr ChatLayoutWidgets kLayouts[3] = {
    {71, 75, 78, {74, 72, 73, 79, 81, 82}, 80},
    {1036, 1050, 1049, {1041, 1043, 1042, 1044, 1045, 1046}, 1052},
    {1055, 1069, 1068, {1060, 1062, 1061, 1063, 1064, 1065}, 1071},
};
constexpr uint32_t kChatBox = 946;

// An index above 2 falls back to layout 0, so callers can pass m_ChatLayout without a range check.
const ChatLayoutWidgets& Layout(uint32_t layout) { return kLayouts[layout < 3 ? layout : 0]; }

// Null data gives -1, which the typed-character path rejects and the control-character switch
// sends to its default.
int32_t EventValue(const void* data) { return data ? *static_cast<const int32_t*>(data) : -1; }

}  // namespace

uint32_t CHXO_UIEvent::ChatWindowId() const { return Layout(m_ChatLayout).window; }
// Measures how much taller a window of layout 1 or 2 is than layout 0's window: heights of 300 and
// 180 give 120. Null, any other window, or a missing layout 0 window gives 0.
int32_t CHXO_UIEvent::ChatWindowRise(CGUI_Widget* window) {
  if (!window) return 0;
  const uint32_t id = static_cast<uint32_t>(window->GetId());
  if (id != kLayouts[1].window && id != kLayouts[2].window) return 0;
  CGUI_Widget* first = FindWidget(static_cast<int32_t>(kLayouts[0].window));
  if (!first) return 0;
  int32_t x, y, w, h, firstHeight;
  first->GetRect(&x, &y, &w, &firstHeight);
  window->GetRect(&x, &y, &w, &h);
  return h - firstHeight;
}

uint32_t CHXO_UIEvent::ChatListId() const { return Layout(m_ChatLayout).list; }
uint32_t CHXO_UIEvent::ChannelButtonId(uint32_t channel) const { return Layout(m_ChatLayout).channels[channel % kChatChannelCount]; }

// Searches the current layout only, so a button belonging to another layout gives -1.
int32_t CHXO_UIEvent::ChannelOfButton(uint32_t id) const {
  const ChatLayoutWidgets& layout = Layout(m_ChatLayout);
  for (int32_t c = 0; c < 6; ++c)
    if (layout.channels[c] == id) return c;
  return -1;
}

// Every layout's channel buttons take their channel's tip.
void CHXO_UIEvent::ApplyChannelToolTips() {
  for (const ChatLayoutWidgets& l : kLayouts)
    for (uint32_t c = 0; c < kChatChannelCount; ++c) SetToolTipFromStringId(l.channels[c], kChatChannels[c].tip);
}

// Checks one button of the current layout and unchecks the rest. The filters go to the game only
// when send is nonzero, but the channel is stored either way.
void CHXO_UIEvent::SelectChatChannel(uint32_t channel, int send) {
  if (channel >= 6) return;
  for (uint32_t c = 0; c < 6; ++c) SetCheck(ChannelButtonId(c), c == channel);
  if (send && m_pGame) m_pGame->SendChatFilters(static_cast<int32_t>(channel));
  m_ChatChannel = channel;
}

void CHXO_UIEvent::SetChatLayout(uint32_t layout, int reopen) {
  if (layout > 2) return;
  const bool wasOpen = m_WindowOpen[UIWIN_CHAT] != 0;
  // The close runs while m_ChatLayout still names the old layout, because ChatWindowId and
  // ChatListId change with it.
  if (reopen) ShowChatWindow(0, 1, 0);
  m_ChatLayout = layout;
  if (reopen && wasOpen) ShowChatWindow(1, 1, 0);
}

// ---- History

void CHXO_UIEvent::SubmitChatInput() {
  // The extra zeroed unit keeps the text terminated even when the line fills all kUnits.
  char16_t text[HXO_ChatHistoryLine::kUnits + 1] = {};
  CGUI_TextBox* box = FindTextBox(kChatBox);
  const std::u16string line = box ? box->GetText() : std::u16string();
  const int32_t n = static_cast<int32_t>(line.size());
  // The prompt text standing in the box is not a line of the player's.
  if (n > 0 && !m_ChatPrompt && m_pGame) {
    // A failed allocation skips only the history; the line is still sent below.
    if (HXO_ChatHistoryLine* record = m_History.Alloc()) {
      record->length = static_cast<uint32_t>(std::min<int32_t>(n, HXO_ChatHistoryLine::kUnits));
      std::memcpy(record->text, line.data(), record->length * sizeof(char16_t));
      while (m_History.Count() > m_HistoryLimit) m_History.Free(m_History.Head());
      // Trimming may have freed the record the recall cursor pointed to, so the cursor is set
      // again afterwards, to the newest line.
      m_pRecall = m_History.Tail();
    }
    const int32_t sent = std::min<int32_t>(n, HXO_ChatHistoryLine::kUnits);
    std::memcpy(text, line.data(), static_cast<size_t>(sent) * sizeof(char16_t));
    // A lone slash has n == 1 and goes out as ordinary chat.
    if (text[0] == u'/' && n > 1) {
      m_pGame->PreprocessChatCommand(text, sent);
    } else {
      DebugPrintf("Detected NORMAL CHAT message\n");
      m_pGame->SendChat(text, sent, kChatChannels[m_ChatChannel % kChatChannelCount].chatType, 0, 0);
    }
  }
  // Reached for empty lines too, and only after the typed text has been copied out of the box.
  if (m_pGame) m_pGame->SetChatInputPrompt(1);
}

// With lines A, B, C and the cursor on C, older calls show C, B, then A, leaving the cursor null;
// a further older call changes nothing. A newer call from null starts at the head, and one past
// the newest line empties the box and returns the cursor to the tail.
void CHXO_UIEvent::RecallChatLine(int older) {
  CGUI_TextBox* box = FindTextBox(kChatBox);
  if (!box) return;
  if (older) {
    if (!m_pRecall) return;
    box->ClearText();
    box->InsertText(m_pRecall->text, static_cast<int32_t>(m_pRecall->length), 0);
    SetFocusWidget(kChatBox);
    m_pRecall = CHXO_PoolList<HXO_ChatHistoryLine>::PrevOf(m_pRecall);
    return;
  }
  HXO_ChatHistoryLine* next =
      m_pRecall ? CHXO_PoolList<HXO_ChatHistoryLine>::NextOf(m_pRecall) : m_History.Head();
  box->ClearText();
  SetFocusWidget(kChatBox);
  if (next) {
    box->InsertText(next->text, static_cast<int32_t>(next->length), 0);
    m_pRecall = next;
  } else {
    m_pRecall = m_History.Tail();
  }
}

// ---- General handler

int CHXO_UIEvent::OnGameEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  // Returns 1 for a consumed event and 0 for one left to others. The order of tests matters, since
  // the first match returns.
  const uint32_t uid = static_cast<uint32_t>(id);
  const ChatLayoutWidgets& layout = Layout(m_ChatLayout);
  IHXO_UIGame* game = m_pGame;
  const bool up = code == GUI_EV_LBUTTONUP;
  const bool rup = code == GUI_EV_RBUTTONUP;

  // Title bars of the draggable windows.
  for (const ChatLayoutWidgets& l : kLayouts)
    if (uid == l.title) return HandleTitleBar(l.window, code, data);
  if (uid == 69) return HandleTitleBar(66, code, data);
  if (uid == 668) return HandleTitleBar(665, code, data);
  for (const ChatLayoutWidgets& l : kLayouts)
    if (uid == l.list) return 1;

  // Title bars and chat lists are handled above without a game; everything below dereferences it.
  if (!game) return 0;
  const int32_t channel = ChannelOfButton(uid);
  if (channel >= 0) {
    if (up) {
      SelectChatChannel(static_cast<uint32_t>(channel), 1);
      game->RefillChatWindow(channel);
      // A prompt standing in the chat box names the new channel.
      if (m_ChatPrompt) game->SetChatInputPrompt(1);
    } else if (rup) {
      game->OpenChatFilters(channel);
    } else {
      return 0;
    }
    Suppress();
    return 1;
  }

  if (uid == kChatBox) {
    if (up) {
      if (m_ChatPrompt) game->SetChatInputPrompt(0);
    } else if (rup) {
      game->BuildPopupMenu(24, 1);
      ClearFocus(1);
    } else if (code == GUI_EV_CHAR) {
      CGUI_TextBox* box = FindTextBox(kChatBox);
      const int32_t c = EventValue(data);
      // The length is tested before typing, so a full box drops the character, though the event is
      // still consumed.
      if (box && c >= 0 && box->GetLength() < kChatBoxChars) box->TypeChar(static_cast<char16_t>(c));
    } else if (code == GUI_EV_CONTROLCHAR) {
      switch (EventValue(data)) {
        case 8:
          if (CGUI_TextBox* box = FindTextBox(kChatBox)) box->Backspace();
          break;
        case 9: game->InsertEntityName(0, 0, 1); break;
        case 13:
          SubmitChatInput();
          ClearFocus(1);
          game->SetTextEntryActive();
          break;
        case 27:
          game->SetChatInputPrompt(1);
          // Cancelling entry also restarts recall from the newest line.
          m_pRecall = m_History.Tail();
          ClearFocus(1);
          break;
        case 33: RecallChatLine(1); break;
        case 34: RecallChatLine(0); break;
        default: return 0;
      }
    } else {
      return 0;
    }
    Suppress();
    return 1;
  }

  // Only line selection answers the dialog; a left click on the same widget is swallowed in the
  // switch below.
  if (uid == 670 && code == GUI_EV_LINESELECTED) {
    game->SendDialogResponse(static_cast<uint16_t>(EventValue(data)));
    ShowInfoWindow(0, 1, 0);
    Suppress();
    return 1;
  }

  // Tabs of all three layouts are accepted whichever is current. Right release is consumed without
  // any action.
  if (uid == layout.tab || uid == 80 || uid == 1052 || uid == 1071) {
    if (up) game->CycleChatLayout(1);
    else if (!rup) return 0;
    Suppress();
    return 1;
  }

  if (!up) return 0;
  switch (uid) {
    case 44: game->BuildPopupMenu(21, 1); break;
    case 48: ToggleHideUI(1); break;
    case 49:
    case 65: game->BuildPopupMenu(17, 1); break;
    case 50:
    case 51:
    case 52:
    // Ids 50 to 53 map to menus 27 to 30.
    case 53: game->BuildPopupMenu(static_cast<int32_t>(uid) - 23, 1); break;
    case 54: game->ShowHelpPages(game->IsHelpPageOpen() ? 0 : 1); break;
    case 56:
    case 57:
    case 670: break;
    case 67: ShowSystemMsgWindow(0, 1, 0); break;
    case 77:
    case 1040:
    case 1059: ShowChatWindow(0, 1, 0); break;
    case 666:
      ShowInfoWindow(0, 1, 0);
      game->PostGameEvent(9, 665);
      break;
    default: return 0;
  }
  // Cases that break, even those doing nothing, count as handled; unknown ids have already
  // returned 0.
  Suppress();
  return 1;
}
