// Wire records and constants of the network client: game messages, connection states and
// pseudo-messages, lobby frames over TCP and zone packets over UDP. All little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One game message in memory. For received messages `payload` is the caller's buffer of at
// least kMaxMsgLength bytes.
struct MsgHeader {
  uint16_t id = 0;
  uint16_t length = 0;
  uint8_t* payload = nullptr;
};

// ---- Sizes ------------------------------------------------------------------------------------
constexpr size_t kMaxMsgLength = 1024;       // payload of a received message
constexpr size_t kAccountNameSize = 13;      // account field of lobby requests and the hello
constexpr size_t kLobbyHeaderSize = 3;       // command, 16-bit length
constexpr size_t kLobbyMaxPayload = 1024;    // of a reply
constexpr size_t kLobbyRequestCap = 1024;    // the whole request frame
constexpr size_t kWorldEntrySize = 50;
constexpr size_t kWorldTextSize = 24;
constexpr size_t kMaxWorldCount = 500;
constexpr size_t kZoneInfoReplySize = 56;
constexpr size_t kZoneEntrySize = 32;
constexpr size_t kPacketHeaderSize = 4;
constexpr size_t kMaxBody = 1532;
constexpr size_t kMaxDatagram = 1536;
constexpr size_t kFillLimit = 1224;
constexpr size_t kPackedMsgHeader = 4;
constexpr size_t kAckBlockSize = 10;
constexpr size_t kZoneInfoSize = 264;
constexpr size_t kMaxZoneIds = 64;
constexpr size_t kCompressMin = 500;  // bodies longer than this are offered to LZO

// ---- Connection states --------------------------------------------------------------------------
enum : int32_t {
  STAT_DISCONNECTED = 0,
  STAT_AUTHORIZING = 1,
  STAT_AUTHORIZED = 2,
  STAT_AUTHENTICATING_WORLD = 3,
  STAT_LOBBY = 4,
  STAT_GETTING_ZONE_INFO = 5,
  STAT_CONNECTING_TO_ZONE = 6,
  STAT_CONNECTED_TO_ZONE = 7,
  STAT_PLAYING = 8,
  STAT_ZONE_TRANSFER = 9,
  STAT_DISCONNECTING_AUTHWORLD = 10,
  STAT_DISCONNECTING_ZONE = 11,
  STAT_DISCONNECTED_ZONE = 12,
  STAT_SHUTDOWN = 13,
  STAT_RUNNING = 14,
  STAT_ZONING = 15,
  STAT_ZONE_SUCCESS = 16,
  STAT_ZONE_FAIL = 17,
  STAT_ZONING_W = 18,
  STAT_CONNECT_TO_ZONE = 19,
};
// "STAT_..." name of a state; "" outside 0..19.
const char* StateName(int32_t state);

// ---- Message ids the client makes or acts on ------------------------------------------------------
enum : uint16_t {
  MSG_NET_LOGIN_OK = 0xA000,
  MSG_NET_WORLD_OK = 0xA001,
  MSG_NET_ZONE_OK = 0xA003,
  MSG_NET_WORLD_LIST = 0xA005,
  MSG_END_OF_ZONE = 0xA007,
  MSG_NET_ZONE_CHANGE = 0xA008,
  MSG_NET_ZONE_FAIL = 0xA009,
  MSG_NET_DISCONNECTED = 0xA00A,
  MSG_NET_ZONE_CONNECT_FAILED = 0xA00F,
  MSG_REQ_MAIL = 0xA018,
  MSG_REQ_MOTD_LIST = 0xA019,
  MSG_NET_MAIL_FAIL = 0xA020,
  MSG_NET_MAIL_OK = 0xA021,
  MSG_NET_CHAR_DISABLED = 0xA022,
  MSG_QUIT_REQUEST = 0xA023,
  MSG_QUIT_CANCEL = 0xA024,
  MSG_NET_IN_USE = 0xA025,
  MSG_NET_DISABLED = 0xA026,
  MSG_LOAD_PROGRESS = 0xA027,
  MSG_NET_CONTROL_61 = 0xA028,
  MSG_NET_ZONE_UNAVAILABLE = 0xA029,
  MSG_REQ_MOTD_LIST_NEW = 0xA031,
  MSG_REQ_MOTD_MESSAGES = 0xA032,
  MSG_NET_NO_CREDIT = 0xA034,
  MSG_NET_BILLING_ISSUE = 0xA035,
  MSG_NET_FRIEND_OK = 0x6015,
  MSG_NET_FRIEND_FAIL = 0x6016,
  MSG_SEND_MAIL = 0x6017,
  MSG_MAIL_SEND_OK = 0x6018,
  MSG_MAIL_SEND_FAIL = 0x6019,
  MSG_NET_REQUEST_OK = 0x800A,
  MSG_NET_GENERAL_FAILURE = 0x800B,
  MSG_REQ_PC_DATA = 0xC008,
  MSG_PC_DATA = 0xD012,
  MSG_SEND_CHAT = 0xC020,
  MSG_MODIFY_FRIEND = 0xC022,
};

// ---- Lobby commands ----------------------------------------------------------------------------
enum : uint8_t {
  LOBBY_LOGIN = 1,
  LOBBY_LOGOUT = 2,
  LOBBY_LOGIN_OK = 3,
  LOBBY_RELOGIN = 4,
  LOBBY_WORLD_LIST = 5,
  LOBBY_OK = 6,
  LOBBY_FAIL = 7,
  LOBBY_SELECT_WORLD = 10,
  LOBBY_ENTER_WORLD = 12,
  LOBBY_ZONE_INFO = 13,
  LOBBY_ZONE_CHANGE = 15,
  LOBBY_GAME_MSG = 21,
  LOBBY_CHAT = 22,  // recorded as the last command of a chat request
  LOBBY_CHAT_BIT6 = 34,
  LOBBY_CHAT_BIT5 = 35,
  LOBBY_FRIEND = 36,
  LOBBY_CHAT_BIT4 = 38,
  LOBBY_MAIL = 39,
  LOBBY_MOTD_LIST = 41,
  LOBBY_MAIL_REQUEST = 42,
  LOBBY_CHAT_BIT3 = 44,
  LOBBY_CHAR_DISABLED = 49,
  LOBBY_CHAT_BIT7 = 51,
  LOBBY_IN_USE = 54,
  LOBBY_DISABLED = 55,
  LOBBY_ZONE_UNAVAILABLE = 62,
  LOBBY_MOTD_LIST_NEW = 63,
  LOBBY_MOTD_MESSAGES = 64,
  LOBBY_CHAT_BIT8 = 66,
  LOBBY_NO_CREDIT = 68,
  LOBBY_BILLING_ISSUE = 69,
  LOBBY_CHAT_BIT9 = 73,
};

// ---- Zone packet types and classes -----------------------------------------------------------------
enum : uint8_t {
  PKT_LEAVE = 2,
  PKT_ZONE_PORT = 6,
  PKT_ZONE_REFUSED = 7,
  PKT_ZONE_HELLO = 10,
  PKT_ZONE_INFO = 14,
  PKT_ZONE_TRANSFER = 15,
  PKT_DATA_ACK = 20,
  PKT_DATA = 21,
  PKT_QUIT_CANCEL = 52,
  PKT_LOAD_PROGRESS = 60,
  PKT_CONTROL_61 = 61,
};
constexpr uint8_t kReliableFlag = 2;
constexpr bool IsReliableFlags(uint8_t flags) { return (flags & kReliableFlag) != 0; }
constexpr int ClassOfFlags(uint8_t flags) { return flags & 7; }
// The classes that have a place on the zone connection: 3 and 7 reliable, 1 and 5 not.
constexpr bool IsZoneClass(int cls) { return cls == 1 || cls == 3 || cls == 5 || cls == 7; }

struct PacketHeader {
  uint8_t type = 0;
  uint8_t sequence = 0;
  uint8_t flags = 0;
  uint8_t compressed = 0;
};

// ---- Lobby request frames --------------------------------------------------------------------------
// Each builder writes one whole frame into `out` (kLobbyRequestCap bytes) and returns its
// length, or 0 when the frame would not fit or the message is too short for its fields.
// `account` is the client's 13-byte account field.
namespace lobby {
size_t BuildLogin(uint8_t* out, const char* account, const char* password);
size_t BuildAccountOnly(uint8_t* out, uint8_t command, const char* account);
size_t BuildEnterWorld(uint8_t* out, const char* account, uint8_t slot);
size_t BuildGameMsg(uint8_t* out, const char* account, const MsgHeader& msg);
// Chat channel word (payload offset 160) to its lobby command; 0 for none.
uint8_t ChatCommandForChannel(uint32_t channel);
size_t BuildChat(uint8_t* out, const char* account, uint8_t command, const MsgHeader& msg);
size_t BuildFriend(uint8_t* out, const char* account, uint32_t value);
size_t BuildMail(uint8_t* out, const char* account, const MsgHeader& msg);
size_t BuildMotdListNew(uint8_t* out, const char* account, uint8_t value);
size_t BuildMotdMessages(uint8_t* out, const char* account, uint8_t b0, uint8_t b1);
}  // namespace lobby

// ---- Lobby replies -------------------------------------------------------------------------------
// Reads one reply frame from a stream in pieces: ask Missing() bytes at WritePtr(), then Advance.
class CLobbyReply {
 public:
  enum Step { kNeedMore, kComplete, kTooLong };
  void Begin();
  size_t Missing() const { return m_Missing; }
  uint8_t* WritePtr();
  Step Advance(size_t got);
  bool InBody() const { return m_InBody; }
  uint8_t Command() const { return m_Command; }
  uint16_t Length() const { return m_Length; }
  const uint8_t* Payload() const { return m_Payload; }

 private:
  bool m_InBody = false;
  size_t m_Missing = kLobbyHeaderSize;
  size_t m_Have = 0;
  uint8_t m_Header[kLobbyHeaderSize] = {};
  uint8_t m_Command = 0;
  uint16_t m_Length = 0;
  uint8_t m_Payload[kLobbyMaxPayload] = {};
};

// A world of the world list, its texts terminated.
struct WorldListEntry {
  char name[kWorldTextSize + 1] = {};
  char address[kWorldTextSize + 1] = {};
  uint16_t status = 0;
};
// Parses a LOBBY_WORLD_LIST payload; false (and an empty list) when the count is above 500
// or the length is not count * 50 + 2.
bool ParseWorldList(const uint8_t* payload, size_t length, std::vector<WorldListEntry>& out);
// Parses a 56-byte LOBBY_ZONE_INFO payload into the 32-byte zone entry and the address text.
bool ParseZoneInfoReply(const uint8_t* payload, size_t length, uint8_t entry[kZoneEntrySize],
                        char address[kWorldTextSize + 1]);
// Copies a LOBBY_GAME_MSG payload (id, length m, m bytes) into `out`, whose payload buffer
// holds kMaxMsgLength bytes; false when m runs past the payload.
bool ParseLobbyGameMsg(const uint8_t* payload, size_t length, MsgHeader& out);

// ---- Zone datagrams ------------------------------------------------------------------------------
enum class DatagramError {
  kNone,
  kShort,
  kTooLong,
  kBodyTooLong,
  kBadCompression,
  kBadMessages,   // a PackedMsg header or message runs past the body
  kShortAckBlock, // PKT_DATA_ACK shorter than its acknowledgement block
  kBadPort,       // PKT_ZONE_PORT without its 16-bit port
  kBadZoneInfo,   // PKT_ZONE_INFO not 264 bytes or its count above 64
};
const char* DatagramErrorText(DatagramError e);
// Splits a received datagram into its header and body; a compressed body is decompressed
// (safely) into `body` (kMaxBody bytes), a plain one is copied there.
DatagramError DecodeDatagram(const uint8_t* data, size_t size, PacketHeader& header, uint8_t* body,
                             size_t& bodyLength);
// True when PackedMsg records from `offset` fill the body exactly, none running past its end.
bool CheckPackedMsgs(const uint8_t* body, size_t bodyLength, size_t offset);
// End of the whole PackedMsg records from `offset` that fit the body (`offset` when none does).
size_t WholePackedMsgsEnd(const uint8_t* body, size_t bodyLength, size_t offset);
// Checks a decoded body against what its packet type needs before anything reads it.
DatagramError CheckZoneBody(const PacketHeader& header, const uint8_t* body, size_t bodyLength);

// Zone information block of PKT_ZONE_INFO and MSG_END_OF_ZONE.
struct ZoneInfo {
  uint32_t map = 0;
  uint32_t ids[kMaxZoneIds] = {};
  uint8_t count = 0;
};
// False when the block is not 264 bytes or its count is above 64.
bool ParseZoneInfo(const uint8_t* body, size_t length, ZoneInfo& out);
