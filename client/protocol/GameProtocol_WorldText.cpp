// World text and effect messages: system texts, NPC dialogue, effects, emotes, weather, time.
#include <algorithm>
#include <cmath>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

namespace {
using H = HandlerId;
constexpr uint32_t kWhite = PackArgb(1, 1, 1, 1);
constexpr uint32_t kYellow = PackArgb(1, 1, 1, 0);
// Used as a spacer line; the calls pass its length as a literal 2, which must change along with
// it.
constexpr char16_t kBlank[] = u"  ";
constexpr uint32_t kNpcLines = 10;
constexpr uint32_t kNpcAnswers = 9;
}  // namespace

// Returns the text length, 0 for an empty text, or -1 when the message is held for a missing name.
// On -1 the caller must return before it shows anything, because the message will be handled again
// from the start. The length is capped at kTextUnits.
int32_t CHXO_GameProtocol::ExpandHeld(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out) {
  const uint32_t length = m_Host.ExpandTextArgs(textId, args, count, out, kTextUnits);
  if (HoldMessageForUnknownName()) return -1;
  return static_cast<int32_t>(length < kTextUnits ? length : kTextUnits);
}

// Maps a text type to its colour and the places it is shown. Types 5 to 7 are also announced, type
// 6 goes to all three places, and 240, 241 and 255 go to the information reader only. An unlisted
// type is still shown, as a white system message, but is marked as not known so that callers can
// report it.
CHXO_GameProtocol::TextRoute CHXO_GameProtocol::TextTypeRoute(uint8_t type) {
  switch (type) {
    case 0: return {PackArgb(1, 1, 0, 1), true, false, false, true};
    case 1: return {PackArgb(1, 0, 1, 0), true, false, false, true};
    case 2: return {kYellow, true, false, false, true};
    case 3: case 4: case 8: return {PackArgb(1, 1, 0.5f, 0), true, false, false, true};
    case 5: return {PackArgb(1, 1, 1, 0.9f), true, false, true, true};
    case 6: return {PackArgb(1, 1, 1, 0.9f), true, true, true, true};
    case 7: return {PackArgb(1, 1, 0.9f, 0.9f), true, false, true, true};
    case 240: case 241: case 255: return {kYellow, false, true, false, true};
    default: return {kWhite, true, false, false, false};
  }
}

// One text can go to several places in the same colour. announceAll adds the announcement for
// types that would not have it, and the text is added to the reader before the reader is shown.
void CHXO_GameProtocol::ShowTypedText(const char16_t* text, uint32_t length, uint8_t type, bool announceAll) {
  const TextRoute route = TextTypeRoute(type);
  if (route.info) {
    m_Host.AddInfoText(text, length, route.colour, 0, 0);
    m_Host.ShowInfoReader(type == 241 ? 1 : 0);
  }
  if (route.system) m_Host.AddSystemMessage(text, length, route.colour);
  if (announceAll || route.announce) m_Host.AddAnnouncement(text, length, route.colour);
}

// The text id and two arguments give the text, the type gives its route. Message 0x8051 announces
// the text whatever its type.
void CHXO_GameProtocol::OnString(uint16_t id) {
  if (!LengthIs("STRING", 16, H::kString)) return;
  platform::ByteReader r = Reader();
  const uint16_t textId = r.U16();
  r.Skip(2);
  // Values in a braced list are evaluated from left to right, so the two reads happen in payload
  // order.
  const uint32_t args[2] = {r.U32(), r.U32()};
  const uint8_t type = r.U8();
  Received(H::kString, 0, 0, "CLIENT:: Received message, STRING=%u PARAM1=%u PARAM2=%u TYPE=%u\n", textId, args[0],
           args[1], type);
  char16_t text[kTextUnits];
  const int32_t length = ExpandHeld(textId, args, 2, text);
  // Covers both a held message, -1, and an empty text, 0.
  if (length <= 0) return;
  if (!TextTypeRoute(type).known) m_Host.DebugOutput("Invalid string type!\n");
  ShowTypedText(text, static_cast<uint32_t>(length), type, id == 0x8051);
}

// Like OnString, but the message also brings up to 20 units of text for the host's text buffer.
// Here 0x8050 is the id that forces the announcement.
void CHXO_GameProtocol::OnBufferString(uint16_t id) {
  if (!LengthIs("BUFFER_STRING", 56, H::kBufferString)) return;
  platform::ByteReader r = Reader();
  char16_t buffer[20];
  uint32_t units = 0;
  for (uint32_t i = 0; i < 20; ++i) {
    const char16_t c = r.U16();
    if (c == 0) break;
    buffer[units++] = c;
  }
  // The loop stops at the first zero, so the reader may stand anywhere within the 40-byte field:
  // after a three-unit text it is at 8. The seek puts it on the text id in every case.
  r.Seek(40);
  const uint16_t textId = r.U16();
  r.Skip(2);
  const uint32_t args[2] = {r.U32(), r.U32()};
  const uint8_t type = r.U8();
  Received(H::kBufferString, 0, 0, "CLIENT:: Received current weight, STRING=%u PARAM1=%u PARAM2=%u TYPE=%u\n",
           textId, args[0], args[1], type);
  // Set before the expansion, so that a text drawing on the buffer gets the units of this message.
  m_Host.SetTextBuffer(buffer, units);
  char16_t text[kTextUnits];
  const int32_t length = ExpandHeld(textId, args, 2, text);
  if (length <= 0) return;
  if (!TextTypeRoute(type).known) m_Host.DebugOutput("Invalid string type!\n");
  ShowTypedText(text, static_cast<uint32_t>(length), type, id == 0x8050);
}

// n = id - 0x800D arguments; the length is checked against n before anything is read.
void CHXO_GameProtocol::OnVarString(uint16_t id) {
  // Message 0x8010 has 3 arguments and a length of 20. An id below 0x800D wraps to a huge number
  // and is turned away by the next line, which also keeps n within the args array.
  const uint32_t n = static_cast<uint32_t>(id - 0x800D);
  if (n > 16) return;
  if (!LengthIs("VAR_STRING", n == 0 ? 4 : 8 + 4 * n, H::kVarString)) return;
  platform::ByteReader r = Reader();
  const uint16_t textId = r.U16();
  uint8_t type;
  uint32_t args[16] = {};
  // Without arguments the type directly follows the text id, at offset 2. Otherwise two bytes are
  // skipped and it comes after the arguments, at 4 + 4 * n.
  if (n == 0) {
    type = r.U8();
  } else {
    r.Skip(2);
    for (uint32_t i = 0; i < n; ++i) args[i] = r.U32();
    type = r.U8();
  }
  if (ShouldLogReceived(H::kVarString, 0)) {
    Received(H::kVarString, 0, 0, "CLIENT:: Received multi-var message, STRING=%u TYPE=%u COUNT=%u\n", textId, type, n);
    for (uint32_t i = 0; i < n; ++i) Received(H::kVarString, 0, 0, "CLIENT::    String Param %u ::    %u\n", i, args[i]);
  }
  char16_t text[kTextUnits];
  const int32_t length = ExpandHeld(textId, args, n, text);
  // Only a held message ends here. An empty text goes on, because with type 241 a waiting quest
  // title still has to be shown.
  if (length < 0) return;
  if (type == 241) {
    uint32_t title = 0, kind = 0;
    if (m_Host.PendingQuestTitle(&title, &kind)) {
      char16_t heading[kTextUnits];
      const int32_t headingLength = ExpandHeld(title, nullptr, 0, heading);
      // If the title has to be held, nothing has been added and the quest is still pending, so the
      // replayed message finds it again.
      if (headingLength < 0) return;
      const uint32_t colour = kind == 1   ? kYellow
                              : kind == 2 ? PackArgb(1, 0, 1, 0)
                              : kind == 3 ? PackArgb(1, 1, 0, 0)
                                          : kWhite;
      m_Host.AddInfoText(heading, static_cast<uint32_t>(headingLength), colour, 0, 0);
      m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
      // Cleared only after the heading has been added, so each pending title is shown once. The
      // text itself follows below the heading.
      m_Host.ClearPendingQuest();
    }
  }
  if (length > 0) ShowTypedText(text, static_cast<uint32_t>(length), type, false);
}

// k = id - 0x802F text ids, shown in the information reader as expanded.
void CHXO_GameProtocol::OnMultiStr(uint16_t id) {
  // Message 0x8032 has k = 3 and a length of 8. The range check also catches ids below 0x802F,
  // which wrap to a huge number, and keeps k within the ten ids.
  const uint32_t k = static_cast<uint32_t>(id - 0x802F);
  if (k < 3 || k > 10) return;
  if (!LengthIs("MULTI_STR", 2 * k + 2, H::kMultiStr)) return;
  platform::ByteReader r = Reader();
  uint16_t ids[10] = {};
  for (uint32_t i = 0; i < k; ++i) ids[i] = r.U16();
  const uint8_t type = r.U8();
  if (ShouldLogReceived(H::kMultiStr, 0)) {
    Received(H::kMultiStr, 0, 0, "CLIENT:: Received Multi Gen Strings, COUNT=%u TYPE=%u\n", k, type);
    for (uint32_t i = 0; i < k; ++i) Received(H::kMultiStr, 0, 0, "CLIENT::      %u = %u\n", i, ids[i]);
  }
  const uint32_t colour = TextTypeRoute(type).colour;
  // The same types that TextTypeRoute announces.
  const bool announce = type >= 5 && type <= 7;
  bool first = true;
  for (uint32_t i = 0; i < k; ++i) {
    char16_t text[kTextUnits];
    // These texts take no arguments and skip the hold check, so each one is added as soon as it is
    // expanded.
    const uint32_t length = std::min(m_Host.ExpandTextArgs(ids[i], nullptr, 0, text, kTextUnits), kTextUnits);
    if (length == 0) continue;
    // Only the first text that is not empty carries the 1; the same variable tells afterwards
    // whether anything was added.
    m_Host.AddInfoText(text, length, colour, 0, first ? 1 : 0);
    if (announce) m_Host.AddAnnouncement(text, length, colour);
    first = false;
  }
  // Texts the string table lacks add nothing: the reader stays as it was, never opened empty.
  if (first) return;
  m_Host.ScrollInfoToFirstLine();
  m_Host.ShowInfoReader(1);
}

// Every text is expanded (and the message held when a name is missing) before any line is added,
// so a replayed dialogue is shown once.
void CHXO_GameProtocol::OnNPCMessage() {
  // The long form adds 72 bytes: two 32-bit arguments for each of the nine answers. Everything
  // before them is laid out alike in both forms.
  if (!LengthIsEither("NPC_MESSAGE", 144, 216, H::kNPCMessage)) return;
  const bool full = m_RecvMsg.length == 216;
  platform::ByteReader r = Reader();
  const uint32_t npc = r.U32();
  const uint32_t label = r.U32();
  uint16_t ids[kNpcLines];
  uint32_t first[kNpcLines], second[kNpcLines];
  uint16_t answers[kNpcAnswers], answerIds[kNpcAnswers];
  // The short form has no answer arguments, so these start at zero.
  uint32_t answerFirst[kNpcAnswers] = {}, answerSecond[kNpcAnswers] = {};
  for (uint16_t& v : ids) v = r.U16();
  for (uint32_t& v : first) v = r.U32();
  for (uint32_t& v : second) v = r.U32();
  for (uint16_t& v : answers) v = r.U16();
  for (uint16_t& v : answerIds) v = r.U16();
  if (full) {
    for (uint32_t& v : answerFirst) v = r.U32();
    for (uint32_t& v : answerSecond) v = r.U32();
  }
  // Both lists end at their first id of 0; anything after it is ignored.
  uint32_t lines = 0, answerCount = 0;
  while (lines < kNpcLines && ids[lines] != 0) ++lines;
  while (answerCount < kNpcAnswers && answers[answerCount] != 0) ++answerCount;
  if (ShouldLogReceived(H::kNPCMessage, 0)) {
    Received(H::kNPCMessage, 0, 0, "CLIENT:: Received NPC message, NPC_CHARID=%u LABEL=%u\n", npc, label);
    for (uint32_t i = 0; i < lines; ++i)
      Received(H::kNPCMessage, 0, 0, "CLIENT::      Message %u: StringID=%u VAR1=%u VAR2=%u\n", i, ids[i], first[i],
               second[i]);
    for (uint32_t i = 0; i < answerCount; ++i) {
      if (full)
        Received(H::kNPCMessage, 0, 0, "CLIENT::      Response %u: StringID=%u VAR1=%u VAR2=%u ID=%u\n", i,
                 answers[i], answerFirst[i], answerSecond[i], answerIds[i]);
      else
        Received(H::kNPCMessage, 0, 0, "CLIENT::      Response %u: StringID=%u ID=%u\n", i, answers[i], answerIds[i]);
    }
  }
  struct Line {
    char16_t text[kTextUnits];
    uint32_t length;
  };
  // Message lines use entries 0 to 9 and answers start at entry 10, however many lines there are.
  Line texts[kNpcLines + kNpcAnswers];
  for (uint32_t i = 0; i < lines; ++i) {
    const uint32_t args[2] = {first[i], second[i]};
    const int32_t length = ExpandHeld(ids[i], args, 2, texts[i].text);
    if (length < 0) return;
    texts[i].length = static_cast<uint32_t>(length);
  }
  for (uint32_t i = 0; i < answerCount; ++i) {
    Line& line = texts[kNpcLines + i];
    line.text[0] = u'-';
    line.text[1] = u' ';
    const uint32_t args[2] = {answerFirst[i], answerSecond[i]};
    int32_t length;
    if (full) {
      length = ExpandHeld(answers[i], args, 2, line.text + 2);
      if (length < 0) return;
    } else {
      length = static_cast<int32_t>(m_Host.ExpandTextArgs(answers[i], nullptr, 0, line.text + 2, kTextUnits - 2));
    }
    // The length includes the leading dash and space, so a five-unit answer gives 7. An empty
    // answer gets 0 and is left out below, so no lone dash appears.
    line.length = length > 0 ? std::min<uint32_t>(static_cast<uint32_t>(length), kTextUnits - 2) + 2 : 0;
  }
  const bool wasShowing = m_Host.BeginNpcDialog(label);
  bool firstLine = true;
  for (uint32_t i = 0; i < lines; ++i) {
    if (texts[i].length == 0) continue;
    // The first line shown carries the 1 only when BeginNpcDialog reported that a dialogue was
    // already showing.
    m_Host.AddInfoText(texts[i].text, texts[i].length, kYellow, 0, firstLine && wasShowing ? 1 : 0);
    firstLine = false;
  }
  m_Host.AddInfoText(kBlank, 2, kYellow, 0, 0);
  for (uint32_t i = 0; i < answerCount; ++i) {
    const Line& line = texts[kNpcLines + i];
    // An answer line passes its answer id along, where the other lines pass 0.
    if (line.length > 0) m_Host.AddInfoText(line.text, line.length, PackArgb(1, 0.5f, 0.75f, 1), answerIds[i], 0);
  }
  m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
  // Goes to the first line when the dialogue replaces one already showing or the window is not
  // open; otherwise the scroll position is left alone.
  if (wasShowing || !m_Host.IsInfoWindowOpen()) m_Host.ScrollInfoToFirstLine();
  m_Host.ShowInfoReader(0);
}

void CHXO_GameProtocol::OnEffect() {
  if (!LengthIs("EFFECT", 20, H::kEffect)) return;
  platform::ByteReader r = Reader();
  const uint32_t effect = r.U32();
  const uint32_t target = r.U32();
  const float x = r.F32(), y = r.F32(), z = r.F32();
  // A position that is not finite is reported as malformed before it reaches the host.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    Malformed("EFFECT", H::kEffect);
    return;
  }
  Received(H::kEffect, target, 0, "CLIENT:: Received SFX, SFXID=%u --- TARGET=%u OR POS= (%5.2f, %5.2f, %5.2f)---\n",
           effect, target, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  // Tested after the log line, so effects are logged even when they are switched off.
  if (m_Data.m_Config.showVFX == 0) return;
  m_Host.ShowEffect(effect, target, x, y, z);
}

// Bits 0 to 5 stand for effects 340 to 345: flags of 0x5 show 340 and 342. Higher bits are
// ignored.
void CHXO_GameProtocol::OnConstFX() {
  if (!LengthIs("CONST_FX", 8, H::kConstFX)) return;
  platform::ByteReader r = Reader();
  const uint32_t entity = r.U32();
  const uint32_t flags = r.U32();
  Received(H::kConstFX, 0, 0, "CLIENT:: Received Const FX Flags, ID=%u FLAG=%.8X\n", entity, flags);
  for (uint32_t bit = 0; bit < 6; ++bit)
    if (flags & (1u << bit)) m_Host.ShowConstEffect(entity, 340 + bit);
}

void CHXO_GameProtocol::OnGenEmote() {
  if (!LengthIs("GEN_EMOTE", 12, H::kGenEmote)) return;
  platform::ByteReader r = Reader();
  const uint32_t character = r.U32();
  const uint32_t target = r.U32();
  const uint16_t emote = r.U16();
  Received(H::kGenEmote, 0, 0, "CLIENT:: Received generic emote, CHAR=%u EMOTE=%u\n", character, emote);
  // The two host calls take the emote and the character in opposite order.
  m_Host.PlayEmote(character, emote, target);
  m_Host.ShowGenericEmote(emote, character, target);
}

void CHXO_GameProtocol::OnWeather() {
  if (!LengthIs("WEATHER", 1, H::kWeather)) return;
  // The payload is read directly, without a reader, so the length check above must stay in front
  // of it.
  const uint8_t code = m_RecvMsg.payload[0];
  Received(H::kWeather, 0, 0, "CLIENT:: Received Weather, ID=%u\n", code);
  m_Host.SetWeather(code);
}

// Both numbers must be finite before the host gets them. The speed comes from the message here,
// while OnPCData passes 0.
void CHXO_GameProtocol::OnGameTime() {
  if (!LengthIs("GAME_TIME", 8, H::kGameTime)) return;
  platform::ByteReader r = Reader();
  const float time = r.F32();
  const float speed = r.F32();
  if (!std::isfinite(time) || !std::isfinite(speed)) {
    Malformed("GAME_TIME", H::kGameTime);
    return;
  }
  Received(H::kGameTime, 0, 0, "CLIENT:: Received Game Time, TIME=%5.2f SPEED=%5.2f\n", static_cast<double>(time),
           static_cast<double>(speed));
  m_Host.SetGameTime(time, speed);
}
