// The slash-command interpreter: the typed line, macro slots, the tell shortcut and the command
// words of chat, emotes, actions, lists, social requests and information. Typed lines act only
// through the game's operations and requests; nothing here reaches the engine console.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/game/ChatCommandWords.h"
#include "client/game/Emotes.h"
#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "report/MailText.h"

using namespace chatwords;

namespace {

// Turns a typed line into requests, window changes or a reply to the player. PreprocessChatCommand
// loads either the line or each segment of a macro slot into m_ChatTokenizer, and
// ExecuteChatCommand reads its words from there, so a line must be set before it runs. The word is
// tried against the name shortcut, the channels, the emotes and then the other commands, the first
// match winning; ExecuteClientCommand gets what is left. Chat text passes through SendChat, which
// refuses guild chat without a guild and cuts the text to this many units.
constexpr int32_t kChatUnits = 80;

// Ties two command words to a channel number. A channel with a single word repeats it in the
// second place.
struct Channel {
  const char* words[2];
  uint32_t channel;
  bool ownId;  // param2 is the own character id
};
// "yell" and "broadcast" share channel 4, and only "fc" and "chat" send the own character id
// along.
constexpr Channel kChannels[] = {
    {{"s", "say"}, 1, false},   {{"w", "whisper"}, 2, false}, {{"y", "yell"}, 4, false},
    {{"broadcast", "broadcast"}, 4, false}, {{"pc", "pc"}, 8, false}, {{"cc", "cc"}, 16, false},
    {{"fc", "chat"}, 32, true}, {{"gc", "hc"}, kGuildChat, false},   {{"oo", "oc"}, 512, false},
};

// Null entries are skipped, so a row may have fewer words than `count`.
bool IsAny(const char* word, const char* const* words, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (words[i] && Is(word, {words[i]})) return true;
  return false;
}

// The first letter selects the command group: 'A'-'Y' and 'a'-'y' only.
bool HasCommandLetter(char c) { return (c >= 'a' && c <= 'y') || (c >= 'A' && c <= 'Y'); }

// Blanks the occurrences of `secret` in `text` (nothing for an empty secret).
void MaskSecret(char* text, const char* secret) {
  const size_t n = std::strlen(secret);
  // An empty string is found at every position and would advance the search by 0, so the loop
  // below would never end.
  if (n == 0) return;
  // The stars take exactly the secret's length, so the text keeps its size, and the search goes on
  // behind them: "abab" with the secret "ab" becomes "****".
  for (char* hit = std::strstr(text, secret); hit; hit = std::strstr(hit + n, secret)) std::memset(hit, '*', n);
}

}  // namespace

// Null while there is no protocol, so the result has to be tested before use.
IHXO_ChatRequests* CHXO_Game::ChatRequests() { return m_pProtocol ? m_pProtocol->ChatRequests() : nullptr; }

void CHXO_Game::SendChat(const char16_t* text, int32_t length, uint32_t channel, uint32_t param1, uint32_t param2) {
  if (!text || length < 1) return;
  // Guild chat needs a guild: without one the line would reach nobody, so say why instead, in
  // the colour of the world server's refusals on the other channels (a system text of type 2).
  if (channel == kGuildChat && m_Data.m_Allegiance.guildId == 0) {
    ShowColouredText(kNoGuildText, CHXO_GameProtocol::TextTypeRoute(kRefusalTextType).colour, 0, nullptr);
    return;
  }
  // Long text is cut, not refused: of 100 units the first 80 go out. Without a protocol the line
  // is dropped silently.
  if (IHXO_ChatRequests* r = ChatRequests()) r->SendChat(text, std::min(length, kChatUnits), channel, param1, param2);
}

void CHXO_Game::ChatReplyText(const char16_t* text, int32_t length) {
  if (!m_Services.ui || !text || length < 1) return;
  // The line is added in any case; the configuration only decides whether the message window is
  // shown as well.
  m_Services.ui->AddSystemMsg(text, length, kReplyColour, 1);
  if (m_Data.m_Config.windowOpen[0]) m_Services.ui->ShowSystemMsgWindow(1);
}

void CHXO_Game::ChatReplyText(const char* text) {
  char16_t wide[kCapacity];
  int32_t n = 0;
  // Bytes are widened through unsigned char, so 0xE9 becomes 0x00E9 and not 0xFFE9 where char is
  // signed. Text beyond kCapacity is cut.
  for (; text[n] && n < static_cast<int32_t>(kCapacity); ++n) wide[n] = static_cast<unsigned char>(text[n]);
  ChatReplyText(wide, n);
}

// Passes on one parameter at most: any non-zero hasParam counts as 1. If GetText yields no units,
// nothing is shown.
void CHXO_Game::ChatReply(uint32_t textId, int32_t hasParam, uint32_t param) {
  char16_t text[kCapacity];
  const int length = m_pSteps->GetText(textId, text, static_cast<int>(kCapacity), hasParam ? 1 : 0, &param);
  ChatReplyText(text, length);
}

void CHXO_Game::RememberReplyName(const char16_t* name, int32_t length) {
  const int32_t slot = m_Data.RememberChatName(name, length);
  // Stops when the name got no slot or is already selected, so several tells in a row to one name
  // announce it only once.
  if (slot == -1 || slot == m_Data.m_nChatNameSelected) return;
  m_Data.m_nChatNameSelected = slot;
  m_StringTable.SetBuffer(name, std::min(length, kNameHashUnits));
  SystemText(290, kReplyColour);
  RefreshReplyName();
}

// The first unit is dropped without being looked at, so the caller must already have recognised it
// as the command sign. A line with nothing behind it is ignored.
void CHXO_Game::PreprocessChatCommand(const char16_t* line, int32_t length) {
  if (!line || length < 2) return;
  if (m_nSendLog != 0) {
    // 16 is the length of the prefix; the rest holds kMaxUnits converted units and the terminator.
    char text[16 + CHXO_ChatTokenizer::kMaxUnits + 1] = "Preprocessing:: ";
    const int32_t shown = std::min<int32_t>(length, CHXO_ChatTokenizer::kMaxUnits);
    size_t at = std::strlen(text);
    for (int32_t i = 0; i < shown; ++i) {
      // Only the low byte of a unit is logged. Where it is zero, as in U+0100, a blank takes its
      // place, since a zero would end the string before the masking and the output had seen the
      // rest.
      const auto c = static_cast<unsigned char>(line[i] & 0xFF);
      text[at++] = c == 0 ? ' ' : static_cast<char>(c);
    }
    text[at] = '\0';
    // A password typed by mistake never reaches the console.
    MaskSecret(text, m_szPasswordForm);
    MaskSecret(text, m_szLoginPassword);
    char out[sizeof text + 16];
    std::snprintf(out, sizeof out, "CLIENT:: %s\n", text);
    ConsoleLine(out);
  }
  // A single digit after the sign names a macro slot, so "/3" runs slot 3. With an empty slot the
  // digit goes on as an ordinary command and ends in reply 147.
  if (length == 2 && line[1] >= u'0' && line[1] <= u'9') {
    char16_t slot[CHXO_MacroList::kSlotUnits];
    const uint32_t units = std::min(m_MacroList.GetSlot(static_cast<uint32_t>(line[1] - u'0'), slot),
                                    CHXO_MacroList::kSlotUnits);
    if (units > 0) {
      // Segments separated by '|'; blanks after a '|' are dropped. A segment never expands
      // another macro.
      uint32_t start = 0, count = 0;
      bool dropBlanks = false;
      // Runs the segment collected so far and sets the start behind unit i. For "sit| stand" the
      // '|' at index 3 runs "sit"; the blank moves the start to 5, and the last unit runs "stand"
      // with a count of 5. An empty segment, as in "a||b", only moves the start.
      auto run = [&](uint32_t i) {
        if (count >= 1) {
          m_ChatTokenizer.SetLine(slot + start, count);
          ExecuteChatCommand();
        }
        start = i + 1;
        count = 0;
        dropBlanks = true;
      };
      for (uint32_t i = 0; i < units; ++i) {
        const char16_t c = slot[i];
        // The last unit closes its segment, and must be counted before the run to be part of it.
        if (i == units - 1) {
          ++count;
          run(i);
        } else if (c == u'|') {
          run(i);
        } else if (dropBlanks && c == u' ') {
          // Only blanks before the segment's first other unit move the start; later ones are
          // counted and stay in the text.
          start = i + 1;
        } else {
          dropBlanks = false;
          ++count;
        }
      }
      return;
    }
  }
  m_ChatTokenizer.SetLine(line + 1, static_cast<uint32_t>(length - 1));
  ExecuteChatCommand();
}

// Word 0 of the tokenizer is the command, the others its arguments. The result is 0 on every path,
// so it does not tell whether the command was known.
int CHXO_Game::ExecuteChatCommand() {
  const CHXO_ChatTokenizer& t = m_ChatTokenizer;
  const uint32_t own = m_Data.m_dwOwnCharId;
  IHXO_ChatRequests* chat = ChatRequests();
  IHXO_GameRequests* game = Requests();

  if (m_Data.m_nChatNameSelected != -1) {
    const WideWord first = ReadWide(t, 0, 0);
    // Once a reply name is selected, "Anna> hi" is a tell: the name is the 4 units before the '>',
    // the text starts at word 1. The test stands before the letter check, so names that begin with
    // some other character get through too.
    if (first.n > 0 && first.text[first.n - 1] == u'>') {
      const int32_t nameUnits = first.n - 1;
      const uint32_t hash = NameHash(m_Crc32, first.text, nameUnits, kWholeWord);
      m_Data.RememberChatName(first.text, nameUnits);
      // A last argument of 1 reads the rest of the line from the given word; 0 reads that word
      // alone.
      const WideWord text = ReadWide(t, 1, 1);
      SendChat(text.text, text.n, 64, hash, own);
      return 0;
    }
  }

  const Word word = Read(t, 0);
  if (!word.Present()) return 0;
  if (!HasCommandLetter(word.text[0])) {
    ChatReply(147);
    return 0;
  }
  const char* w = word.text;

  for (const Channel& c : kChannels) {
    if (!IsAny(w, c.words, 2)) continue;
    const WideWord text = ReadWide(t, 1, 1);
    SendChat(text.text, text.n, c.channel, 0, c.ownId ? own : 0);
    return 0;
  }
  // Emotes are tried before the commands below, so a word in kEmoteTable hides a command spelled
  // the same.
  for (const HXO_Emote& e : kEmoteTable) {
    if (!IsAny(w, e.words, 3)) continue;
    if (game) game->SendEmote(e.id);
    return 0;
  }

  // A tell to a name (at most 20 units count) with the rest of the line from word `from`.
  const auto tell = [&](const char16_t* name, int32_t length, uint32_t from) {
    const int32_t units = std::min(length, kNameHashUnits);
    const uint32_t hash = NameHash(m_Crc32, name, units, kNameHashUnits);
    // The name is remembered before the text is read. A tell without text therefore sends nothing,
    // as SendChat drops empty text, but still selects the name for later replies.
    RememberReplyName(name, units);
    const WideWord text = ReadWide(t, from, 1);
    SendChat(text.text, text.n, 64, hash, own);
  };
  if (Is(w, {"tell"})) {
    const WideWord name = ReadWide(t, 1, 0);
    if (name.Present())
      tell(name.text, name.n, 2);
    else
      ChatReply(149, 1, 1);
    return 0;
  }
  if (Is(w, {"re", "reply"})) {
    const int32_t units = static_cast<int32_t>(std::min<uint32_t>(m_Items.replyLength, kNameUnits));
    // The name comes from storage and not from the line, so the text starts at word 1; in "/tell
    // Anna hi" it starts at word 2. Without a stored name nothing happens.
    if (units >= 1) tell(m_Items.replyName, units, 1);
    return 0;
  }

  // ---- Actions and movement
  if (Is(w, {"sit", "rest"})) {
    if (game) game->SendAction(1);
  } else if (Is(w, {"stand"})) {
    if (game) game->SendAction(2);
  } else if (Is(w, {"r", "release"})) {
    if (game) game->SendRespawn();
  } else if (Is(w, {"stuck"})) {
    if (chat) chat->SendSturcRequest();
  } else if (Is(w, {"bindloc"})) {
    if (chat) chat->SendBindSceneInfoRequest();
  } else if (Is(w, {"leave"})) {
    if (chat) chat->SendLeaveScene();
  } else if (Is(w, {"assist"})) {
    if (chat) chat->SendAssist();
  } else if (Is(w, {"attack"})) {
    const Word n = Read(t, 1);
    if (!n.Present())
      AttackTarget(0);
    else if (ReadInt(n.text) != 0)
      AttackTarget(1);
    else if (m_pProtocol)
      m_pProtocol->SendStopAttack();
  } else if (Is(w, {"atkmode"})) {
    const Word n = Read(t, 1);
    const int32_t mode = ReadInt(n.text);
    if (!n.Present())
      BuildPopupMenu(6, 1);
    else if (mode >= 1 && mode <= 5) {
      if (game) game->SendAttackMode(static_cast<uint8_t>(mode));
    } else {
      ChatReply(148, 1, 1);
    }
  } else if (Is(w, {"face", "f"})) {
    FaceTarget();
  } else if (Is(w, {"follow"})) {
    FollowTarget(0);
  } else if (Is(w, {"q", "quit"})) {
    DoAction(kActionQuit);
  } else if (Is(w, {"exit", "x"})) {
    DoAction(kActionLogOut);
  } else if (Is(w, {"x!"})) {
    DoAction(kActionQuitNow);
  }
  // ---- Lists, social requests and information
  else if (Is(w, {"who"})) {
    if (game) game->SendWhoRequest(0, 1);
  } else if (Is(w, {"whois"})) {
    const WideWord name = ReadWide(t, 1, 0);
    if (name.Present()) {
      // whois hashes with the kWholeWord limit, while friend, ignore and message use
      // kNameHashUnits. The limits are not interchangeable, since a name cut at a different length
      // hashes differently.
      const uint32_t hash = NameHash(m_Crc32, name.text, name.n, kWholeWord);
      if (hash != 0 && chat) chat->SendWhois(hash);
    } else if (IsTargetPC()) {
      const CharacterRecord* record = m_Data.FindCharacter(m_Data.m_pTarget->id);
      // The record's length is clamped before it bounds the read of record->name. A missing record
      // counts as length 0 and gets the same reply as an empty name. Reading m_pTarget here relies
      // on IsTargetPC() having confirmed a target.
      const int32_t units = record ? std::clamp<int32_t>(record->nameLength, 0, kNameUnits) : 0;
      if (units < 1) {
        ChatReply(1105);
      } else {
        const uint32_t hash = NameHash(m_Crc32, record->name, units, kWholeWord);
        if (hash != 0 && chat) chat->SendWhois(hash);
      }
    } else {
      ChatReply(149, 1, 1);
    }
  } else if (Is(w, {"friend"})) {
    const WideWord name = ReadWide(t, 1, 0);
    // A single letter is not taken as a name; it asks for the list, as no argument does.
    if (name.n >= 2) {
      if (chat) chat->SendModifyFriend(NameHash(m_Crc32, name.text, name.n, kNameHashUnits));
    } else if (game) {
      game->SendFriendListRequest(0, 1);
    }
  } else if (Is(w, {"ignore"})) {
    const WideWord name = ReadWide(t, 1, 0);
    const int32_t total = m_Data.m_nIgnoreTotal;
    const int32_t first = m_Data.m_nIgnoreStart;
    // Names need two units, which leaves a lone '+' or '-' free for paging through the list.
    if (name.n >= 2) {
      if (chat) chat->SendIgnoreChat(NameHash(m_Crc32, name.text, name.n, kNameHashUnits));
    } else if (!name.Present() || total == 0) {
      if (game) game->SendIgnoreListRequest(0, 1);
    } else if (name.text[0] == u'+') {
      // Pages are ten entries long. From start 10, a total of 25 moves on to 20, while a total of
      // 15 stays at 10.
      const int32_t next = total < first + 10 ? first : first + 10;
      // The start is sent as 16 bits, so it is capped before the cast; 65540 would otherwise wrap
      // round to 4.
      if (game) game->SendIgnoreListRequest(static_cast<uint16_t>(std::min(next, 0xFFFF)), 1);
    } else if (name.text[0] == u'-') {
      // Never goes below the list's beginning: 25 becomes 15, and any start under 10 becomes 0.
      const int32_t previous = first > 9 ? first - 10 : 0;
      if (game) game->SendIgnoreListRequest(static_cast<uint16_t>(std::min(previous, 0xFFFF)), 1);
    }
  } else if (Is(w, {"gmlist", "gmwho"})) {
    if (m_pProtocol) m_pProtocol->SendGMListRequest(0);
  } else if (Is(w, {"findparty"})) {
    if (game) game->SendPartyFinderRequest(0);
  } else if (Is(w, {"info"})) {
    if (chat) chat->SendMOTDListRequest();
    m_bMotdRequested = 1;
    m_World.firstEntry = 0;  // the first scene's summary is not owed any more
  } else if (Is(w, {"motd"})) {
    if (chat) chat->SendMOTDListRequestNew();
  } else if (Is(w, {"rating"})) {
    if (game) game->SendClanRatingRequest();
  } else if (Is(w, {"message", "msg"})) {
    const WideWord name = ReadWide(t, 1, 0);
    if (!name.Present()) {
      if (chat) chat->SendMailRequest(0);
    } else {
      // A name without text is answered with reply 149 instead of sending an empty mail; longer
      // text is cut to kChatUnits.
      const WideWord text = ReadWide(t, 2, 1);
      if (!text.Present())
        ChatReply(149, 1, 1);
      else if (chat)
        chat->SendMail(NameHash(m_Crc32, name.text, name.n, kNameHashUnits), text.text, std::min(text.n, kChatUnits));
    }
  } else if (Is(w, {"auction"})) {
    uint32_t set = m_Items.auction.set;
    const Word named = Read(t, 1);
    // Another set can be chosen only with flag 0x8000 on the own character and an argument of at
    // least two characters; otherwise the current set is requested.
    if ((m_Data.m_Own.flags & 0x8000) && named.n >= 2) set = ReadUnsigned(named.text);
    if (game) game->SendAuctionListRequest(set);
    if (m_Services.ui) m_Services.ui->ShowWindow(kUiAuction, 1);
    RefreshAuctionWindow();
  } else if (Is(w, {"party", "py"})) {
    const Word sub = Read(t, 1);
    if (Is(sub.text, {"invite"})) {
      if (game) game->SendPartyOffer();
    } else if (Is(sub.text, {"leave"})) {
      if (game) game->SendLeaveParty();
    }
  } else if (Is(w, {"brother", "br"})) {
    const Word sub = Read(t, 1);
    if (!sub.Present()) {
      ChatReply(149, 1, 1);
    } else if (Is(sub.text, {"invite"})) {
      if (game) game->SendBrotherhoodOffer();
    } else if (Is(sub.text, {"kick"})) {
      const WideWord name = ReadWide(t, 2, 0);
      if (name.Present()) {
        // The last argument tells how the member is given: 1 for a name hash, 0 for the id of the
        // current target.
        if (game) game->SendKickBrother(NameHash(m_Crc32, name.text, name.n, kWholeWord), 1);
      } else if (m_Data.m_pTarget) {
        if (game) game->SendKickBrother(m_Data.m_pTarget->id, 0);
      } else {
        ChatReply(1105);
      }
    } else if (Is(sub.text, {"leave"})) {
      if (game) game->SendLeaveBrotherhood();
    } else if (Is(sub.text, {"list"})) {
      if (game) game->SendBrotherListRequest(0, 1);
    }
  } else if (Is(w, {"chain", "chainpower"})) {
    ShowChainPowerWindow(1, 1);
    RefreshChainPowerSlots();
    if (game) game->SendChainPowersRequest();
  } else if (Is(w, {"time"})) {
    ShowGameTime();
  } else if (Is(w, {"dir"})) {
    ShowPositionAndHeading();
  } else if (Is(w, {"pos", "position"})) {
    CBRG_Vector3 p{};
    GetOwnPosition(&p);
    // Converting a float outside the int32_t range is undefined, hence the clamp. Going through
    // int32_t keeps negative values: -5.7 becomes -5 and travels as 4294967291.
    const uint32_t args[3] = {static_cast<uint32_t>(static_cast<int32_t>(std::clamp(p.x, -2e9f, 2e9f))),
                              static_cast<uint32_t>(static_cast<int32_t>(std::clamp(p.y, -2e9f, 2e9f))),
                              static_cast<uint32_t>(static_cast<int32_t>(std::clamp(p.z, -2e9f, 2e9f)))};
    char16_t text[kCapacity];
    ChatReplyText(text, m_pSteps->GetText(610, text, static_cast<int>(kCapacity), 3, args));
  } else if (Is(w, {"announce", "hist", "history"})) {
    ShowAnnouncements();
  } else if (Is(w, {"help"})) {
    ShowHelpPages();
  } else if (Is(w, {"facts"})) {
    ShowFactsPage();
  } else if (Is(w, {"map"})) {
    if (m_Services.ui) m_Services.ui->ShowWindow(kUiMap, m_Services.ui->IsWindowOpen(kUiMap) ? 0 : 1);
  } else if (Is(w, {"bug"})) {
    // The two arguments may come in either order: one starting with a digit sets the image quality
    // from 0 to 3 and ticks the screenshot box, one with an '@' is tried as the address. Others
    // are ignored.
    for (uint32_t i = 1; i <= 2; ++i) {
      const Word arg = Read(t, i);
      if (!arg.Present()) continue;
      if (IsDigit(arg.text[0])) {
        const int32_t quality = ReadInt(arg.text);
        if (quality >= 0 && quality <= 3) {
          m_Data.m_BugReport.imageQuality = quality;
          if (m_Services.ui) m_Services.ui->SetCheck(kBugScreenshotBox, 1);
        }
      } else if (const char* at = std::strchr(arg.text, '@'); at && at[1] != '\0') {
        // The settings' own address check holds here too.
        if (IsValidMailAddress(arg.text)) {
          char* email = m_Data.m_BugReport.email;
          // One byte of the field is kept for the terminator, so a longer address is cut to fit.
          const size_t n = strnlen(arg.text, sizeof m_Data.m_BugReport.email - 1);
          std::memcpy(email, arg.text, n);
          email[n] = '\0';
        }
      }
    }
    // Comes after the arguments are stored, because OpenBugReport copies the stored address into
    // the window.
    OpenBugReport();
  } else if (Is(w, {"gm"})) {
    ExecuteGMCommand();
  } else if (Is(w, {"cl", "clan"})) {
    ExecuteClanCommand();
  } else if (Is(w, {"fdbgs", "fq"})) {
    ExecuteGuildCommand();
  } else {
    // Stays false unless ExecuteClientCommand claims the word; the player then gets the same reply
    // as for a word without a command letter.
    bool handled = false;
    ExecuteClientCommand(w, &handled);
    if (!handled) ChatReply(147);
  }
  return 0;
}

// Passes the line on unchecked; null and too short lines are turned away by
// CHXO_Game::PreprocessChatCommand.
void CHXO_GameUIOps::PreprocessChatCommand(const char16_t* text, int32_t length) {
  m_Game.PreprocessChatCommand(text, length);
}

// Goes through CHXO_Game::SendChat, so text sent from the interface meets the same guild check and
// length limit as a typed command.
void CHXO_GameUIOps::SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1,
                              uint32_t param2) {
  m_Game.SendChat(text, length, type, param1, param2);
}
