// Zone, message-of-the-day and mail events (group 0xA000, passed on by the game core) and the
// tutorial zone-in.
#include <algorithm>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

namespace {
using H = HandlerId;
constexpr uint32_t kWhite = PackArgb(1, 1, 1, 1);
constexpr uint32_t kYellow = PackArgb(1, 1, 1, 0);
constexpr uint32_t kRemainingColour = PackArgb(1, 1, 0.5f, 0);
constexpr char16_t kBlank[] = u"  ";
constexpr uint32_t kMotdTexts = 10;

// Units up to the first zero, at most `max`.
uint32_t ReadUnits(platform::ByteReader& r, char16_t* out, uint32_t max) {
  uint32_t n = 0;
  bool ended = false;
  for (uint32_t i = 0; i < max; ++i) {
    const char16_t c = r.U16();
    // Reading goes on after the zero, so the reader always ends behind the whole field and the
    // caller's next read starts at the right place. No zero is written to the output; the returned
    // count is the only mark of its end.
    if (c == 0) ended = true;
    if (!ended) out[n++] = c;
  }
  return n;
}
}  // namespace

// Returns 1 for an id it has a handler for, even if that handler then rejects the length, and 0
// for any other id.
int CHXO_GameProtocol::HandleZoneMessage(uint16_t id) {
  switch (id) {
    case 0xA007: OnEndOfZone(); return 1;
    case 0xA016: OnMOTDData(); return 1;
    case 0xA017: OnMailData(); return 1;
    case 0xA020: OnMailFail(); return 1;
    case 0xA030: OnMOTDVer(); return 1;
    case 0xA033: OnMOTDMessage(); return 1;
    default: return 0;
  }
}

void CHXO_GameProtocol::OnEndOfZone() {
  if (!LengthIs("END_OF_ZONE", 264, H::kSystemMessage)) return;
  platform::ByteReader r = Reader();
  const uint32_t map = r.U32();
  // Skips the 256 bytes between the map and the count.
  r.Seek(260);
  const uint32_t count = std::min<uint32_t>(r.U32(), 64);
  Received(H::kSystemMessage, 0, 0, "CLIENT:: Received End of Zone, MAP=%u LOC_COUNT=%u\n", map, count);
  // Only a count of exactly 1 is passed on as true and brings up text 101.
  m_Host.ZoneEnded(count == 1);
  if (count == 1) m_Host.ShowSystemText(101, kSystemColour);
}

// A line count above 10 is clamped; 0 leaves nothing to fetch.
void CHXO_GameProtocol::OnMOTDVer() {
  if (!LengthIs("MOTD_VER", 12, H::kSystemMessage)) return;
  platform::ByteReader r = Reader();
  const uint32_t version = r.U32();
  const uint8_t count = r.U8();
  r.Skip(3);
  const uint32_t stamp = r.U32();
  Received(H::kSystemMessage, 0, 0, "CLIENT:: Received MOTD ver, VER=%u COUNT=%u CHARCACHE=%u\n", version, count, stamp);
  // A new stamp makes both name tables stale. This comes before the window request is looked at,
  // so the names are cleared even when the method returns there.
  if (stamp != m_Data.m_dwNamesVersion) {
    m_Data.ClearNames(0);
    m_Data.ClearNames(1);
    m_Data.m_dwNamesVersion = stamp;
  }
  if (m_Host.TakeMotdWindowRequest()) return;
  MotdDownload& motd = m_Host.Motd();
  const uint8_t language = static_cast<uint8_t>(m_Data.m_Config.language);
  MotdRecord cached;
  // The saved copy must match in language as well as version, since value holds the language it
  // was fetched in.
  if (CHXO_Data::LoadMotd(&cached) && cached.version == version && cached.value == language) {
    motd = MotdDownload{};
    motd.record = cached;
    motd.startTick = m_Clock.Now();
    motd.state = 2;
    SendMOTDListRequest();
    return;
  }
  // Starting from an empty download clears the mask and counter of received lines left by an
  // earlier one.
  motd = MotdDownload{};
  motd.record.version = version;
  motd.record.value = language;
  motd.record.lineCount = std::min<uint8_t>(count, MotdRecord::kMaxLines);
  motd.startTick = m_Clock.Now();
  motd.state = 1;
  // With no lines to wait for, the empty record is saved right away, so the same version and
  // language match the saved copy next time.
  if (motd.record.lineCount == 0) {
    CHXO_Data::SaveMotd(&motd.record);
    motd.state = 2;
    SendMOTDListRequest();
    return;
  }
  SendMOTDMessagesRequest(1);
}

// Lines outside a download, numbered 0 or above the count, or already received are ignored.
void CHXO_GameProtocol::OnMOTDMessage() {
  if (!LengthIs("MOTD_MSG", 502, H::kSystemMessage)) return;
  platform::ByteReader r = Reader();
  const uint8_t line = r.U8();
  r.Skip(1);
  Received(H::kSystemMessage, 0, 0, "CLIENT:: Received MOTD msg, ID=%u\n", line);
  MotdDownload& motd = m_Host.Motd();
  MotdRecord& record = motd.record;
  if (motd.state != 1 || line == 0 || line > record.lineCount) return;
  const uint16_t bit = static_cast<uint16_t>(1u << (line - 1));
  if (motd.receivedMask & bit) return;
  char16_t units[MotdRecord::kLineUnits];
  for (char16_t& c : units) c = r.U16();
  char16_t* out = record.lines[line - 1];
  uint32_t n = 0;
  for (uint32_t i = 0; i < MotdRecord::kLineUnits && units[i] != 0 && n < MotdRecord::kLineUnits; ++i) {
    // A carriage return and line feed become a backslash and the letter n. Two units replace two,
    // so the stored line is never longer than the received one.
    if (units[i] == u'\r' && i + 1 < MotdRecord::kLineUnits && units[i + 1] == u'\n' && n < MotdRecord::kLineUnits - 1) {
      out[n++] = u'\\';
      out[n++] = u'n';
      ++i;
      continue;
    }
    out[n++] = units[i];
  }
  record.lengths[line - 1] = n;
  if (units[0] == 0 && line != record.lineCount) {
    m_Host.DebugOutput("CHXO_Game::OnMOTDMessage() - Found null terminator in wrong msg line!");
    record.lineCount = line;
  }
  motd.receivedMask |= bit;
  ++motd.received;
  // The finished record is saved, the state moves to 2, and only then is the list requested, so
  // the answer finds the text ready.
  if (motd.received >= record.lineCount) {
    CHXO_Data::SaveMotd(&record);
    motd.state = 2;
    SendMOTDListRequest();
    return;
  }
  for (uint32_t i = 1; i <= record.lineCount; ++i) {
    if (!(motd.receivedMask & (1u << (i - 1)))) {
      SendMOTDMessagesRequest(i);
      return;
    }
  }
}

// Every text is expanded (and the message held when a name is missing) before any line is added.
void CHXO_GameProtocol::OnMOTDData() {
  if (!LengthIs("MOTD_DATA", 104, H::kSystemMessage)) return;
  platform::ByteReader r = Reader();
  uint16_t ids[kMotdTexts];
  uint32_t first[kMotdTexts], second[kMotdTexts];
  for (uint16_t& v : ids) v = r.U16();
  // The remaining count lies between the ids and their arguments, so these reads must keep their
  // order.
  const uint32_t remaining = r.U32();
  for (uint32_t& v : first) v = r.U32();
  for (uint32_t& v : second) v = r.U32();
  Received(H::kSystemMessage, 0, 0, "CLIENT:: Received MOTD, REM=%u\n", remaining);
  char16_t texts[kMotdTexts][kTextUnits];
  int32_t lengths[kMotdTexts] = {};
  uint32_t count = 0;
  while (count < kMotdTexts && ids[count] != 0) {
    const uint32_t args[2] = {first[count], second[count]};
    lengths[count] = ExpandHeld(ids[count], args, 2, texts[count]);
    if (lengths[count] < 0) return;
    ++count;
  }
  MotdDownload& motd = m_Host.Motd();
  bool firstLine = true;
  // A text that is ready goes in front of the listed texts, and none of those is then marked as
  // the first line.
  if (motd.state == 2) {
    m_Host.ShowMotd();
    m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
    firstLine = false;
  }
  bool shown = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (lengths[i] == 0) continue;
    const uint32_t length = static_cast<uint32_t>(lengths[i]);
    m_Host.AddInfoText(texts[i], length, kYellow, 0, firstLine ? 1 : 0);
    m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
    m_Host.AddAnnouncement(texts[i], length, kYellow);
    firstLine = false;
    shown = true;
  }
  // Called on its own line so that it runs whatever the other two conditions are. The line with
  // the remaining count follows if it was asked for, a text was shown, or the count is not 0.
  const bool flags = m_Host.TakeShowRemaining();
  if (!flags && !shown && remaining == 0) return;
  char16_t line[kTextUnits];
  const uint32_t length = std::min(m_Host.ExpandTextArgs(160, &remaining, 1, line, kTextUnits), kTextUnits);
  m_Host.AddInfoText(line, length, kRemainingColour, 0, 0);
  m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
  if (motd.state == 2) {
    // State 3 keeps the next such message from showing the same text again.
    motd.state = 3;
    m_Host.ScrollInfoToFirstLine();
  }
  m_Host.ShowInfoReader(0);
}

// Sender and mail text are read to their first zero within 20 and 80 units.
void CHXO_GameProtocol::OnMailData() {
  if (!LengthIs("MAIL_DATA", 202, H::kSystemMessage)) return;
  platform::ByteReader r = Reader();
  char16_t sender[20];
  char16_t text[80];
  const uint32_t senderLength = ReadUnits(r, sender, 20);
  uint32_t textLength = ReadUnits(r, text, 80);
  const uint8_t remaining = r.U8();
  Received(H::kSystemMessage, 0, 0, "CLIENT:: Received mail, REM=%u\n", remaining);
  // Without a sender the mail text is left out as well, and only the remaining count is shown.
  if (senderLength > 0) {
    m_Host.AddInfoText(sender, senderLength, PackArgb(1, 0.5f, 1, 1), 0, 0);
    // The filter may change the length, so the result is capped at the size of the buffer and
    // tested again for being empty.
    textLength = std::min<uint32_t>(m_Host.FilterChatText(text, textLength), 80);
    if (textLength > 0) m_Host.AddInfoText(text, textLength, PackArgb(1, 0, 1, 0), 0, 0);
  }
  m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
  char16_t line[kTextUnits];
  // Widened because the expansion reads its arguments as 32-bit values through a pointer.
  const uint32_t value = remaining;
  const uint32_t length = std::min(m_Host.ExpandTextArgs(160, &value, 1, line, kTextUnits), kTextUnits);
  m_Host.AddInfoText(line, length, kRemainingColour, 0, 0);
  m_Host.AddInfoText(kBlank, 2, kWhite, 0, 0);
  m_Host.ShowInfoReader(0);
}

// Nothing is read from the payload, so the length is not checked.
void CHXO_GameProtocol::OnMailFail() {
  Received(H::kSystemMessage, 0, 0, "CLIENT:: Received mail fail\n");
  m_Host.ShowSystemText(161, kSystemColour);
}

// Works in either order with OnPCData: if that data has arrived, the window opens now; otherwise
// the tutorial is left pending and OnPCData opens it.
void CHXO_GameProtocol::OnTutorialZoneIn() {
  Received(H::kTutorialZoneIn, 0, 0, "CLIENT:: Received Tutorial Zone-in Msg\n");
  if (m_bPCDataReceived)
    m_Host.ShowTutorialWindow();
  else
    m_Host.SetTutorialPending();
}
