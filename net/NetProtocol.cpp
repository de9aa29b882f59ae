// Lobby frames, reply assembly, world list and zone datagram decoding.
#include "net/NetProtocol.h"

#include "net/Lzo.h"
#include "platform/sys/Sys.h"

#include <cstring>

using platform::ByteReader;
using platform::ByteWriter;

namespace {

// Builds the request frames for the lobby connection and takes apart what comes back from the
// lobby and the zone. A builder opens its frame with StartFrame, appends its fields, and lets
// FinishFrame fill in the length; a result of 0 means there is no frame to send. CLobbyReply
// gathers a reply from partial reads, header first and then payload, and the parsers work on
// complete payloads. Zone datagrams go through DecodeDatagram first, and CheckZoneBody then tests
// the unpacked body against its packet type.
const char* const kStateNames[] = {
    "STAT_DISCONNECTED", "STAT_AUTHORIZING", "STAT_AUTHORIZED", "STAT_AUTHENTICATING_WORLD",
    "STAT_LOBBY", "STAT_GETTING_ZONE_INFO", "STAT_CONNECTING_TO_ZONE", "STAT_CONNECTED_TO_ZONE",
    "STAT_PLAYING", "STAT_ZONE_TRANSFER", "STAT_DISCONNECTING_AUTHWORLD", "STAT_DISCONNECTING_ZONE",
    "STAT_DISCONNECTED_ZONE", "STAT_SHUTDOWN", "STAT_RUNNING", "STAT_ZONING", "STAT_ZONE_SUCCESS",
    "STAT_ZONE_FAIL", "STAT_ZONING_W", "STAT_CONNECT_TO_ZONE"};

// Starts a frame: command, length placeholder, then the 13-byte account field unless null.
ByteWriter StartFrame(uint8_t* out, uint8_t command, const char* account) {
  // The writer is bounded by kLobbyRequestCap, so the caller's buffer must have that much room.
  ByteWriter w(out, kLobbyRequestCap);
  w.U8(command);
  w.U16(0);
  if (account != nullptr) w.Bytes(account, kAccountNameSize);
  return w;
}

size_t FinishFrame(ByteWriter& w, uint8_t* out) {
  // A writer that ran out of room is caught before the length is stored. The length counts the
  // bytes after the frame header, account field included.
  if (!w.Ok() || w.Size() - kLobbyHeaderSize > 0xFFFF) return 0;
  platform::StoreU16LE(out + 1, static_cast<uint16_t>(w.Size() - kLobbyHeaderSize));
  return w.Size();
}

}  // namespace

const char* StateName(int32_t state) {
  // The state value is the index, so the table order must match the STAT_ values: 8 gives
  // STAT_PLAYING, while -1 or 20 gives an empty string. The result is never null, so it can be
  // appended directly.
  if (state < 0 || state >= static_cast<int32_t>(std::size(kStateNames))) return "";
  return kStateNames[state];
}

namespace lobby {

size_t BuildLogin(uint8_t* out, const char* account, const char* password) {
  // No account field at the front here: the account travels as a 21-byte string field of the body,
  // followed by 33 bytes for the password.
  ByteWriter w = StartFrame(out, LOBBY_LOGIN, nullptr);
  w.FixedString(account, 21);
  w.FixedString(password, 33);
  return FinishFrame(w, out);
}

size_t BuildAccountOnly(uint8_t* out, uint8_t command, const char* account) {
  ByteWriter w = StartFrame(out, command, account);
  return FinishFrame(w, out);
}

size_t BuildEnterWorld(uint8_t* out, const char* account, uint8_t slot) {
  ByteWriter w = StartFrame(out, LOBBY_ENTER_WORLD, account);
  // The whole frame is 17 bytes: 1 command, 2 length, 13 account and 1 slot.
  w.U8(slot);
  return FinishFrame(w, out);
}

size_t BuildGameMsg(uint8_t* out, const char* account, const MsgHeader& msg) {
  // A null payload is accepted only with length 0, where there is nothing to copy.
  if (msg.length > 0 && msg.payload == nullptr) return 0;
  ByteWriter w = StartFrame(out, LOBBY_GAME_MSG, account);
  w.U16(msg.id);
  w.U16(msg.length);
  w.Bytes(msg.payload, msg.length);
  return FinishFrame(w, out);
}

// Each channel is a single bit, 8 being bit 3 and 512 bit 9. A combination such as 24 matches no
// case and gives 0, on which SendPlaying sends the chat over the zone connection instead.
uint8_t ChatCommandForChannel(uint32_t channel) {
  switch (channel) {
    case 8: return LOBBY_CHAT_BIT3;
    case 16: return LOBBY_CHAT_BIT4;
    case 32: return LOBBY_CHAT_BIT5;
    case 64: return LOBBY_CHAT_BIT6;
    case 128: return LOBBY_CHAT_BIT7;
    case 256: return LOBBY_CHAT_BIT8;
    case 512: return LOBBY_CHAT_BIT9;
    default: return 0;
  }
}

size_t BuildChat(uint8_t* out, const char* account, uint8_t command, const MsgHeader& msg) {
  // The last field read is the 32-bit value at 164, which ends at byte 168.
  if (msg.payload == nullptr || msg.length < 168) return 0;
  ByteWriter w = StartFrame(out, command, account);
  // The fields change order: the value from offset 164 goes ahead of the first 160 bytes. The
  // channel at 160 is not copied, since the command already expresses it.
  w.U32(platform::LoadU32LE(msg.payload + 164));
  w.Bytes(msg.payload, 160);
  w.U32(0x00020000u);
  return FinishFrame(w, out);
}

size_t BuildFriend(uint8_t* out, const char* account, uint32_t value) {
  ByteWriter w = StartFrame(out, LOBBY_FRIEND, account);
  w.U32(value);
  return FinishFrame(w, out);
}

size_t BuildMail(uint8_t* out, const char* account, const MsgHeader& msg) {
  if (msg.payload == nullptr || msg.length < 168) return 0;
  uint32_t units = platform::LoadU32LE(msg.payload + 164);
  // Limited before doubling, because a 32-bit count of 0x80000001 times 2 would wrap to 2.
  if (units > 80) units = 80;
  // The text starts at offset 4 and may not run into the count itself.
  const size_t textBytes = std::min<size_t>(units * 2, 160);
  ByteWriter w = StartFrame(out, LOBBY_MAIL, account);
  w.U32(platform::LoadU32LE(msg.payload));
  w.Bytes(msg.payload + 4, textBytes);
  // Padding keeps the text field at 160 bytes: 10 units give 20 bytes of text and 140 zeros.
  w.Zeros(160 - textBytes);
  return FinishFrame(w, out);
}

size_t BuildMotdListNew(uint8_t* out, const char* account, uint8_t value) {
  ByteWriter w = StartFrame(out, LOBBY_MOTD_LIST_NEW, account);
  w.U8(value);
  return FinishFrame(w, out);
}

size_t BuildMotdMessages(uint8_t* out, const char* account, uint8_t b0, uint8_t b1) {
  ByteWriter w = StartFrame(out, LOBBY_MOTD_MESSAGES, account);
  w.U8(b0);
  w.U8(b1);
  return FinishFrame(w, out);
}

}  // namespace lobby

// ---- CLobbyReply ------------------------------------------------------------------------------

void CLobbyReply::Begin() {
  // Needed before every reply, as a completed one leaves the body state and its counts behind.
  m_InBody = false;
  m_Missing = kLobbyHeaderSize;
  m_Have = 0;
  m_Command = 0;
  m_Length = 0;
}

// Points at the next free byte of the current part; a read there should ask for no more than
// m_Missing bytes.
uint8_t* CLobbyReply::WritePtr() { return m_InBody ? m_Payload + m_Have : m_Header + m_Have; }

// Called with the size of each read. For a payload of 5 bytes, the full header gives kNeedMore, a
// read of 2 leaves 3 missing, and a read of 3 gives kComplete.
CLobbyReply::Step CLobbyReply::Advance(size_t got) {
  if (got > m_Missing) got = m_Missing;
  m_Have += got;
  m_Missing -= got;
  if (m_Missing > 0) return kNeedMore;
  if (m_InBody) return kComplete;
  m_Command = m_Header[0];
  m_Length = platform::LoadU16LE(m_Header + 1);
  if (m_Length == 0) return kComplete;
  // Refused before switching to the body, so no payload byte is asked for with an oversized
  // length.
  if (m_Length > kLobbyMaxPayload) return kTooLong;
  m_InBody = true;
  // Starts again at 0 because it now counts into m_Payload instead of m_Header.
  m_Have = 0;
  m_Missing = m_Length;
  return kNeedMore;
}

// ---- Replies ------------------------------------------------------------------------------------

bool ParseWorldList(const uint8_t* payload, size_t length, std::vector<WorldListEntry>& out) {
  out.clear();
  ByteReader r(payload, length);
  const uint16_t count = r.U16();
  // The size must match the count exactly; a count of 0 with 2 bytes is a valid empty list. A
  // refusal here leaves the list empty.
  if (!r.Ok() || count > kMaxWorldCount || length != count * kWorldEntrySize + 2) return false;
  out.resize(count);
  for (WorldListEntry& e : out) {
    r.FixedString(e.name, sizeof e.name, kWorldTextSize);
    r.FixedString(e.address, sizeof e.address, kWorldTextSize);
    e.status = r.U16();
  }
  return r.Ok();
}

bool ParseZoneInfoReply(const uint8_t* payload, size_t length, uint8_t entry[kZoneEntrySize],
                        char address[kWorldTextSize + 1]) {
  if (length != kZoneInfoReplySize) return false;
  ByteReader r(payload, length);
  r.Bytes(entry, kZoneEntrySize);
  // The buffer is one byte longer than the field, leaving room for a terminator when the text
  // fills it.
  r.FixedString(address, kWorldTextSize + 1, kWorldTextSize);
  return r.Ok();
}

bool ParseLobbyGameMsg(const uint8_t* payload, size_t length, MsgHeader& out) {
  ByteReader r(payload, length);
  const uint16_t id = r.U16();
  const uint16_t m = r.U16();
  // The payload pointer is an input: the caller sets it to a buffer with room for kMaxMsgLength
  // bytes. Bytes after the message are ignored, and a refusal leaves the id and length untouched.
  if (!r.Ok() || m > r.Remaining() || m > kMaxMsgLength || out.payload == nullptr) return false;
  out.id = id;
  out.length = m;
  r.Bytes(out.payload, m);
  return true;
}

// ---- Datagrams -------------------------------------------------------------------------------

const char* DatagramErrorText(DatagramError e) {
  switch (e) {
    case DatagramError::kNone: return "ok";
    case DatagramError::kShort: return "shorter than its header";
    case DatagramError::kTooLong: return "longer than 1536 bytes";
    case DatagramError::kBodyTooLong: return "body longer than 1532 bytes";
    case DatagramError::kBadCompression: return "body fails to decompress";
    case DatagramError::kBadMessages: return "a message runs past the body";
    case DatagramError::kShortAckBlock: return "acknowledgement block cut short";
    case DatagramError::kBadPort: return "zone port too short";
    case DatagramError::kBadZoneInfo: return "zone information of wrong size or count";
  }
  return "";
}

DatagramError DecodeDatagram(const uint8_t* data, size_t size, PacketHeader& header, uint8_t* body,
                             size_t& bodyLength) {
  bodyLength = 0;
  if (size < kPacketHeaderSize) return DatagramError::kShort;
  if (size > kMaxDatagram) return DatagramError::kTooLong;
  header.type = data[0];
  header.sequence = data[1];
  header.flags = data[2];
  header.compressed = data[3];
  const size_t inLength = size - kPacketHeaderSize;
  if (header.compressed != 0) {
    size_t out = 0;
    // Output is capped at kMaxBody, which the body buffer must hold. On failure the header is
    // already filled in, but the body length stays 0.
    if (!LzoDecompress(data + kPacketHeaderSize, inLength, body, kMaxBody, &out))
      return DatagramError::kBadCompression;
    bodyLength = out;
    return DatagramError::kNone;
  }
  if (inLength > kMaxBody) return DatagramError::kBodyTooLong;
  if (inLength > 0) std::memcpy(body, data + kPacketHeaderSize, inLength);
  bodyLength = inLength;
  return DatagramError::kNone;
}

// Walks from message to message by their length fields and returns where the last whole one ends.
// With 4-byte headers and a 20-byte body, a first length of 6 moves to 10; a second length of 8
// exceeds the 6 bytes left, so the result is 10. An offset past the body comes back unchanged, so
// HandleDatagram relies on CheckZoneBody having ensured the acknowledgement block is there.
size_t WholePackedMsgsEnd(const uint8_t* body, size_t bodyLength, size_t offset) {
  while (offset < bodyLength) {
    if (bodyLength - offset < kPackedMsgHeader) break;
    const size_t m = platform::LoadU16LE(body + offset);
    if (m > bodyLength - offset - kPackedMsgHeader) break;
    offset += kPackedMsgHeader + m;
  }
  return offset;
}

bool CheckPackedMsgs(const uint8_t* body, size_t bodyLength, size_t offset) {
  return offset <= bodyLength && WholePackedMsgsEnd(body, bodyLength, offset) == bodyLength;
}

// Runs before HandleDatagram acts on the body, which then reads the port and the acknowledgement
// block without testing the length again. Types not listed pass with any length.
DatagramError CheckZoneBody(const PacketHeader& header, const uint8_t* body, size_t bodyLength) {
  ZoneInfo info;
  switch (header.type) {
    case PKT_ZONE_PORT: return bodyLength < 2 ? DatagramError::kBadPort : DatagramError::kNone;
    // Data bodies are not refused for their messages: the whole ones that fit are kept.
    case PKT_DATA_ACK: return bodyLength < kAckBlockSize ? DatagramError::kShortAckBlock : DatagramError::kNone;
    case PKT_ZONE_INFO:
      // Parsed into a local copy just for the verdict; HandleZoneInfo parses again into the shared
      // one under the receive lock.
      return ParseZoneInfo(body, bodyLength, info) ? DatagramError::kNone : DatagramError::kBadZoneInfo;
    default: return DatagramError::kNone;
  }
}

bool ParseZoneInfo(const uint8_t* body, size_t length, ZoneInfo& out) {
  if (length != kZoneInfoSize) return false;
  ByteReader r(body, length);
  out.map = r.U32();
  for (uint32_t& id : out.ids) id = r.U32();
  out.count = r.U8();
  // The count is tested after the fields are written, so a count that is too large returns false
  // with the output already changed; a wrong size leaves it untouched.
  return r.Ok() && out.count <= kMaxZoneIds;
}
