// Slash commands that act on the client itself: the chat tab and its filters, the word filter,
// the chat and message logs, macros, settings, the network log, screenshots and the debug
// look-ups.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/game/ChatCommandWords.h"
#include "client/game/Game.h"

using namespace chatwords;

namespace {

constexpr uint32_t kGameMaster = 0x8000;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Sizes both arrays of the word filter listing and caps the count, so entries past the 64th are
// not shown.
constexpr uint32_t kMaxFilterLines = 64;

// A chat tab by name; -1 for another name.
int32_t ChatTab(const char* name) {
  // The returned number is the tab index that the chat window and the filter page both take, so
  // "officer" gives 4 in either use.
  if (Is(name, {"gen", "generic"})) return 0;
  if (Is(name, {"clan"})) return 1;
  if (Is(name, {"friend"})) return 2;
  if (Is(name, {"party"})) return 3;
  if (Is(name, {"officer"})) return 4;
  if (Is(name, {"fdbgs", "hall"})) return 5;
  return -1;
}

}  // namespace

// Tests the command word `w` against one group after another and runs the first match. `handled`
// starts true and is cleared only in the last branch, so a known command with a missing or bad
// argument still counts as handled, and the early returns need not touch it. Text 149 answers a
// missing argument and 148 a bad one.
int CHXO_Game::ExecuteClientCommand(const char* w, bool* handled) {
  *handled = true;
  const CHXO_ChatTokenizer& t = m_ChatTokenizer;
  const Word w1 = Read(t, 1), w2 = Read(t, 2);
  GameConfig& config = m_Data.m_Config;
  // Commands whose one number sets a flag; without it text 149, parameter 1.
  auto needNumber = [&]() {
    // Tests presence, not content, so a caller that needs a range must still clamp the number or
    // reduce it to 0 or 1.
    if (w1.Present()) return true;
    ChatReply(149, 1, 1);
    return false;
  };

  if (Is(w, {"channel", "chn"})) {
    if (!w1.Present()) return 0;
    if (Is(w1.text, {"config", "cfg"})) {
      if (!w2.Present()) return 0;
      const int32_t tab = ChatTab(w2.text);
      // The unknown-name result is negative, so it has to be turned away before the cast to
      // unsigned below.
      if (tab < 0) return ChatReply(148, 1, 2), 0;
      OpenChatFilters(static_cast<uint32_t>(tab));
      return 0;
    }
    const int32_t tab = ChatTab(w1.text);
    if (tab < 0) return ChatReply(148, 1, 1), 0;
    m_pUIEvent->SelectChatChannel(static_cast<uint32_t>(tab), 1);
    ShowItemView(ItemView::kChat, 1, 0);
    RefillChatWindow(tab);
  } else if (Is(w, {"targetfilter", "tf"})) {
    const char c = w1.text[0];
    // The first character alone decides: "1", "h" and "Hostile" all open filter page 1. The menu
    // appears only when no word was given.
    if (!w1.Present())
      BuildPopupMenu(25, 1);
    else if (c == '0' || c == 'F' || c == 'f')
      OpenFriendlyFilters(0);
    else if (c == '1' || c == 'H' || c == 'h')
      OpenFriendlyFilters(1);
    else
      ChatReply(148, 1, 1);
  } else if (Is(w, {"plc.hd", "p.d"})) {
    if (!w1.Present()) return ChatReply(149, 1, 2), 0;
    if (Is(w1.text, {"1", "on"})) {
      config.chatFiltering = 1;
      ChatReplyText("ON");
    } else if (Is(w1.text, {"0", "off"})) {
      config.chatFiltering = 0;
      ChatReplyText("OFF");
    } else if (Is(w1.text, {"+", "add", "-", "del"})) {
      // The entry starts at word 2, after the sign word. With none, the list stays as it is and no
      // reply is given.
      const WideWord text = ReadWide(t, 2, 1);
      if (!text.Present()) return 0;
      const uint32_t n = static_cast<uint32_t>(text.n);
      const int done = Is(w1.text, {"+", "add"}) ? m_ChatFilter.AddUserEntry(text.text, n)
                                                 : m_ChatFilter.RemoveUserEntry(text.text, n);
      if (done) ChatReplyText("OK");
    } else if (Is(w1.text, {"show"})) {
      const char16_t* texts[kMaxFilterLines];
      uint32_t lengths[kMaxFilterLines];
      // The count is cut to the array size, so the loop below stays inside both arrays whatever
      // number the filter returns.
      const uint32_t count = std::min(m_ChatFilter.ListUserEntries(texts, lengths, kMaxFilterLines), kMaxFilterLines);
      if (count == 0 || !m_Services.ui) return 0;
      for (uint32_t i = 0; i < count; ++i)
        m_Services.ui->AddInfoText(texts[i], static_cast<int32_t>(std::min(lengths[i], kCapacity)), kWhite, 0,
                                   i == 0 ? 1 : 0, 1);
      m_Services.ui->ShowWindow(kUiInfo, 1);
    } else {
      ChatReply(148, 1, 1);
    }
  } else if (Is(w, {"chatlog"})) {
    if (needNumber()) SetChatLogging(w1.text);
  } else if (Is(w, {"messagelog"})) {
    if (w1.Present()) SetMessageLogging(w1.text);
  } else if (Is(w, {"macro"})) {
    if (!w1.Present()) {
      if (!m_Services.ui) return 0;
      for (uint32_t n = 0; n < CHXO_MacroList::kSlots; ++n) {
        // Leaves room for the prefix and a full slot. For slot 3 the prefix is "3) ", so h is 3
        // and the slot text starts at line[3], with at least kSlotUnits units left after it.
        char16_t line[8 + CHXO_MacroList::kSlotUnits];
        char head[8];
        const int32_t h = std::snprintf(head, sizeof head, "%u) ", n);
        // The prefix is plain ASCII, so widening each char gives its UTF-16 unit. The terminator
        // is not copied because the length is passed along with the line.
        for (int32_t i = 0; i < h; ++i) line[i] = static_cast<char16_t>(head[i]);
        const uint32_t units = std::min(m_MacroList.GetSlot(n, line + h), CHXO_MacroList::kSlotUnits);
        m_Services.ui->AddInfoText(line, h + static_cast<int32_t>(units), kReplyColour, 0, n == 0 ? 1 : 0, 1);
      }
      m_Services.ui->ShowInfoWindow(1, 1, 0);
      return 0;
    }
    const int32_t n = ReadInt(w1.text);
    if (n < 0 || n > 9) return ChatReply(148, 1, 1), 0;
    const WideWord text = ReadWide(t, 2, 1);
    // A slot number without text changes nothing, so this command cannot empty a slot.
    if (text.Present()) m_MacroList.SetSlot(static_cast<uint32_t>(n), text.text, static_cast<uint32_t>(text.n));
  } else if (Is(w, {"autoface"})) {
    if (!needNumber()) return 0;
    // Tests the first character before parsing, so "on" and "-1" are both refused with 148.
    if (!IsDigit(w1.text[0])) return ChatReply(148, 1, 1), 0;
    // The number is stored as typed while the reply reduces it to 0 or 1: "3" stores 3 and answers
    // "autoface 1".
    config.autoFaceTarget = ReadInt(w1.text);
    ChatReplyText(config.autoFaceTarget == 0 ? "autoface 0" : "autoface 1");
  } else if (Is(w, {"camturn"})) {
    // Out-of-range numbers are pulled to the nearest end, not refused: 0 becomes 1 and 9 becomes
    // 4.
    if (needNumber()) config.cameraTurnSpeed = std::clamp(ReadInt(w1.text), 1, 4);
  } else if (Is(w, {"motionblur"})) {
    if (needNumber()) config.showMotionBlur = ReadInt(w1.text) != 0;
  } else if (Is(w, {"invlootpopup"})) {
    if (needNumber()) m_bLootPopup = ReadInt(w1.text) != 0;
  } else if (Is(w, {"popbr", "popupbroadcast"})) {
    if (needNumber()) m_bBroadcastPopup = ReadInt(w1.text) != 0;
  } else if (Is(w, {"nettimeout"})) {
    // Clamped like the turn speed: 200 becomes 5000 and 300000 becomes 120000.
    if (needNumber()) config.netTimeOut = std::clamp<uint32_t>(ReadUnsigned(w1.text), 5000, 120000);
  } else if (Is(w, {"fps"})) {
    // A switch between 0 and 1. A higher level, say 2, goes to 0 first and then comes back as 1.
    m_Engine.m_StatisticsLevel = m_Engine.m_StatisticsLevel != 0 ? 0 : 1;
  } else if (Is(w, {"netlog"})) {
    if (!w1.Present()) return 0;
    // The client offers a toggle, not separate on and off calls, so the state is read first.
    // Without it, a second "netlog 1" would switch the log off.
    const bool on = m_NetClient.IsNetLogOn() != 0;
    if (std::strcmp(w1.text, "1") == 0) {
      if (on) return ChatReplyText("Already On"), 0;
      m_NetClient.ToggleNetLog(m_szLoginUser, m_Data.m_dwOwnCharId);
      ChatReplyText("Netlog On");
    } else if (std::strcmp(w1.text, "0") == 0) {
      if (!on) return ChatReplyText("Already Off"), 0;
      m_NetClient.ToggleNetLog(m_szLoginUser, m_Data.m_dwOwnCharId);
      ChatReplyText("Netlog Dump");
    } else {
      ChatReply(148, 1, 1);
    }
  } else if (Is(w, {"sshot", "screenshot"})) {
    // The two options may come in either order and their bits add up, so "noself noui" gives 3.
    // `unknown` keeps the position of the last word not recognised.
    uint32_t bits = 0, unknown = 0;
    for (uint32_t i = 1; i <= 2; ++i) {
      const Word option = Read(t, i);
      if (!option.Present()) continue;
      if (Is(option.text, {"noui"}))
        bits |= 1;
      else if (Is(option.text, {"noself"}))
        bits |= 2;
      else
        unknown = i;
    }
    // The screenshot is requested even when an option was not understood; the reply about the bad
    // word follows it.
    m_EventQueue.Post(GAME_EVENT_SCREENSHOT, bits, 0, 1);
    if (unknown) ChatReply(148, 1, unknown);
  } else if (Is(w, {"debug"})) {
    ExecuteDebugCommand();
  } else {
    *handled = false;
  }
  return 0;
}

int CHXO_Game::ExecuteDebugCommand() {
  const CHXO_ChatTokenizer& t = m_ChatTokenizer;
  const Word w1 = Read(t, 1), w2 = Read(t, 2), w3 = Read(t, 3);
  if (!w1.Present()) return ChatReply(149, 1, 1), 0;
  // One buffer serves the item name, the description and the string look-up, so each result must
  // be shown before the next call overwrites it.
  char16_t text[kCapacity];
  if (Is(w1.text, {"errorlevel"})) {
    if (!w2.Present()) return ChatReply(149, 1, 1), 0;
    m_StringTable.SetDebugLevel(ReadUnsigned(w2.text));
  } else if (Is(w1.text, {"map"})) {
    if (!w2.Present() || !w3.Present()) return ChatReply(149, 1, 3), 0;
    const uint32_t id = ReadUnsigned(w2.text), type = ReadUnsigned(w3.text);
    if (id == 0) return ChatReplyText("Error:: Cannot find item"), 0;
    if (type > 6) return ChatReplyText("Error:: Invalid type ID"), 0;
    // `length` goes in as the buffer's capacity and comes back as the text's length. The min
    // before display keeps the shown part within the buffer.
    uint32_t length = kCapacity;
    if (!m_EntityTables.GetItemName(id, type, text, &length)) return ChatReplyText("Error:: Cannot find item"), 0;
    if (length == 0)
      ChatReplyText("No Name");
    else
      ChatReplyText(text, static_cast<int32_t>(std::min(length, kCapacity)));
    // The name look-up has changed `length`, so the capacity must be set again; after a 5-unit
    // name the description would otherwise be offered 5 units. A missing description is not
    // treated as an error.
    length = kCapacity;
    if (m_EntityTables.GetItemDescription(id, type, text, &length) && length > 0)
      ChatReplyText(text, static_cast<int32_t>(std::min(length, kCapacity)));
    else
      ChatReplyText("No Description");
  } else if (Is(w1.text, {"string"})) {
    if (!w2.Present()) return ChatReplyText("Error:: Cannot find or invalid string"), 0;
    uint32_t values[16] = {};
    // Words 3 to 18 become the string's parameters 0 to 15, so word 5 fills values[2].
    for (uint32_t i = 0; i < 16; ++i) values[i] = ReadUnsigned(Read(t, 3 + i).text);
    const int length = m_StringTable.GetText(ReadUnsigned(w2.text), text, static_cast<int>(kCapacity), 16, values);
    if (length < 1) return ChatReplyText("Error:: Cannot find or invalid string"), 0;
    ChatReplyText(text, length);
  } else if (Is(w1.text, {"setitem"})) {
    const uint32_t id = ReadUnsigned(w2.text);
    // The tests run left to right, so the set look-up is reached only with a nonzero id. A result
    // of 0 means no lines were added, and the window is then left alone.
    if (!w2.Present() || id == 0 || AddSetItemLines(id) == 0)
      return ChatReplyText("Error:: Cannot find or invalid set"), 0;
    if (m_Services.ui) m_Services.ui->ShowInfoWindow(1, 1, 0);
  } else if (Is(w1.text, {"script"})) {
    // This is the one debug sub-command that sends something to the server, and the one that asks
    // for the game-master flag.
    if (!(m_Data.m_Own.flags & kGameMaster)) return SystemText(147, kReplyColour), 0;
    const int32_t id = ReadInt(w2.text);
    // Only ids that fit the 16-bit message id.
    if (!w2.Present() || id < 0 || id > 0xFFFF) return ChatReply(148, 1, 1), 0;
    // The range check above makes this cast lossless. The message carries its id alone, with 0 and
    // null in the other fields.
    MsgHeader message{static_cast<uint16_t>(id), 0, nullptr};
    if (m_Services.net) m_Services.net->Send(message, 7);
  } else {
    ChatReply(147);
  }
  return 0;
}

void CHXO_Game::ShowHelpPages() { OpenHelpPages(IsHelpPagesOpen() ? 0 : 1); }

void CHXO_Game::ShowFactsPage() { OpenFactsPage(IsFactsPageOpen() ? 0 : 1); }
