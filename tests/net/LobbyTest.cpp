// Lobby frames byte for byte, reply assembly from split reads, world list and reply parsing.
#include "net/NetProtocol.h"

#include "platform/sys/Sys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The array is kAccountNameSize (13) bytes, so the eight letters are followed by five zeros.
// AccountField() copies the whole array, which puts that padding into every expected frame.
const char kAccount[kAccountNameSize] = "player01";

// The length goes low byte first and counts the payload alone, without the three header bytes: a
// payload of 1025 bytes gives 0x01, 0x04.
Bytes Frame(uint8_t command, const Bytes& payload) {
  Bytes out{command, static_cast<uint8_t>(payload.size()), static_cast<uint8_t>(payload.size() >> 8)};
  for (uint8_t v_ : payload) out.push_back(v_);
  return out;
}

Bytes AccountField() { return Bytes(kAccount, kAccount + kAccountNameSize); }

// `a` is taken by value, so the caller's bytes stay unchanged and calls can be nested.
Bytes Cat(Bytes a, const Bytes& b) {
  for (uint8_t v_ : b) a.push_back(v_);
  return a;
}

// Stops one byte short of the field, so at least one zero always ends the text; longer texts are
// cut to field - 1 characters.
Bytes Text(const char* s, size_t field) {
  Bytes out(field, 0);
  for (size_t i = 0; s[i] != 0 && i + 1 < field; ++i) out[i] = static_cast<uint8_t>(s[i]);
  return out;
}

// Copies only the n bytes the builder reports, so a refusal (0) becomes an empty vector. The
// parameter is a plain function pointer, which means the lambdas in the rows may not capture
// anything.
Bytes Built(size_t (*build)(uint8_t*)) {
  uint8_t buf[kLobbyRequestCap];
  const size_t n = build(buf);
  return Bytes(buf, buf + n);
}

// `expected` is a function, so the bytes are put together when the test runs. `frameBytes` is
// written out by hand as a second check that does not depend on Frame(): for Login it is 3 + 21 +
// 33 = 57.
struct RequestRow {
  const char* name;
  size_t (*build)(uint8_t*);
  Bytes (*expected)();
  size_t frameBytes;
};
// gtest finds this by argument-dependent lookup and prints the row's name in failures instead of
// the raw bytes of the struct.
void PrintTo(const RequestRow& r, std::ostream* os) { *os << r.name; }

uint8_t g_Chat[168];
uint8_t g_Mail[168];

const RequestRow kRequests[] = {
    {"Login", [](uint8_t* o) { return lobby::BuildLogin(o, "someone", "ab01234567890"); },
     [] { return Frame(LOBBY_LOGIN, Cat(Text("someone", 21), Text("ab01234567890", 33))); }, 57},
    {"Logout", [](uint8_t* o) { return lobby::BuildAccountOnly(o, LOBBY_LOGOUT, kAccount); },
     [] { return Frame(LOBBY_LOGOUT, AccountField()); }, 16},
    {"Relogin", [](uint8_t* o) { return lobby::BuildAccountOnly(o, LOBBY_RELOGIN, kAccount); },
     [] { return Frame(LOBBY_RELOGIN, AccountField()); }, 16},
    {"SelectWorld", [](uint8_t* o) { return lobby::BuildAccountOnly(o, LOBBY_SELECT_WORLD, kAccount); },
     [] { return Frame(LOBBY_SELECT_WORLD, AccountField()); }, 16},
    {"EnterWorld", [](uint8_t* o) { return lobby::BuildEnterWorld(o, kAccount, 3); },
     [] { return Frame(LOBBY_ENTER_WORLD, Cat(AccountField(), {3})); }, 17},
    {"ZoneChange", [](uint8_t* o) { return lobby::BuildAccountOnly(o, LOBBY_ZONE_CHANGE, kAccount); },
     [] { return Frame(LOBBY_ZONE_CHANGE, AccountField()); }, 16},
    {"GameMsg",
     [](uint8_t* o) {
       uint8_t data[3] = {7, 8, 9};
       MsgHeader h{0x2039, 3, data};
       // The id and the length both travel low byte first, ahead of the data: 3 + 13 + 4 + 3 = 23
       // bytes.
       return lobby::BuildGameMsg(o, kAccount, h);
     },
     [] { return Frame(LOBBY_GAME_MSG, Cat(AccountField(), {0x39, 0x20, 3, 0, 7, 8, 9})); }, 23},
    {"Chat",
     [](uint8_t* o) {
       for (int i = 0; i < 168; ++i) g_Chat[i] = static_cast<uint8_t>(i);
       // The two words are stored after the fill loop, which would otherwise overwrite them. The
       // word at 164 is expected directly behind the account as 4, 3, 2, 1, while the 16 at 160
       // does not appear in the frame as it stands.
       platform::StoreU32LE(g_Chat + 160, 16);
       platform::StoreU32LE(g_Chat + 164, 0x01020304);
       MsgHeader h{MSG_SEND_CHAT, 168, g_Chat};
       return lobby::BuildChat(o, kAccount, LOBBY_CHAT_BIT4, h);
     },
     [] {
       Bytes p = Cat(AccountField(), {4, 3, 2, 1});
       for (int i = 0; i < 160; ++i) p.push_back(static_cast<uint8_t>(i));
       // Four fixed bytes close the frame behind the 160 text bytes: 3 + 13 + 4 + 160 + 4 = 184.
       return Frame(LOBBY_CHAT_BIT4, Cat(p, {0, 0, 2, 0}));
     },
     184},
    {"Friend", [](uint8_t* o) { return lobby::BuildFriend(o, kAccount, 0xAABBCCDD); },
     [] { return Frame(LOBBY_FRIEND, Cat(AccountField(), {0xDD, 0xCC, 0xBB, 0xAA})); }, 20},
    {"Mail",
     [](uint8_t* o) {
       // The filler marks everything behind the announced text. Two units cover only four of these
       // bytes, so any further 0xEE in the frame would mean that the builder copied past the
       // length at 164.
       std::fill(std::begin(g_Mail), std::end(g_Mail), 0xEE);
       platform::StoreU32LE(g_Mail, 42);
       platform::StoreU32LE(g_Mail + 164, 2);  // two UTF-16 units
       MsgHeader h{MSG_SEND_MAIL, 168, g_Mail};
       return lobby::BuildMail(o, kAccount, h);
     },
     [] {
       Bytes p = Cat(AccountField(), {42, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE});
       // The text field keeps its full 160 bytes whatever the text's length: 4 bytes of text and
       // 156 zeros.
       p.resize(p.size() + 156, 0);
       return Frame(LOBBY_MAIL, p);
     },
     180},
    {"MotdList", [](uint8_t* o) { return lobby::BuildAccountOnly(o, LOBBY_MOTD_LIST, kAccount); },
     [] { return Frame(LOBBY_MOTD_LIST, AccountField()); }, 16},
    {"MailRequest", [](uint8_t* o) { return lobby::BuildAccountOnly(o, LOBBY_MAIL_REQUEST, kAccount); },
     [] { return Frame(LOBBY_MAIL_REQUEST, AccountField()); }, 16},
    {"MotdListNew", [](uint8_t* o) { return lobby::BuildMotdListNew(o, kAccount, 5); },
     [] { return Frame(LOBBY_MOTD_LIST_NEW, Cat(AccountField(), {5})); }, 17},
    {"MotdMessages", [](uint8_t* o) { return lobby::BuildMotdMessages(o, kAccount, 1, 2); },
     [] { return Frame(LOBBY_MOTD_MESSAGES, Cat(AccountField(), {1, 2})); }, 18},
};

class LobbyRequestTest : public ::testing::TestWithParam<RequestRow> {};

TEST_P(LobbyRequestTest, FrameMatchesByteForByte) {
  const Bytes got = Built(GetParam().build);
  EXPECT_EQ(got.size(), GetParam().frameBytes);
  EXPECT_EQ(got, GetParam().expected());
}
// The row names become test names, so they must be unique and made of letters, digits or
// underscores. The "Rows/" prefix keeps this suite apart from the plain tests below that use the
// same suite name.
INSTANTIATE_TEST_SUITE_P(Rows, LobbyRequestTest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyRequestTest, RefusesWhatDoesNotFitOrIsTooShort) {
  uint8_t out[kLobbyRequestCap];
  std::vector<uint8_t> big(1005);
  MsgHeader h{1, static_cast<uint16_t>(big.size()), big.data()};
  EXPECT_EQ(lobby::BuildGameMsg(out, kAccount, h), 0u);  // 20 + 1005 > 1024
  // The largest message that fits: 20 + 1004 = 1024. `big` still holds 1005 bytes, so the builder
  // reads only memory that exists.
  h.length = 1004;
  EXPECT_EQ(lobby::BuildGameMsg(out, kAccount, h), 1024u);
  uint8_t shortChat[100] = {};
  // 100 bytes end before the words at 160 and 164 that a full 168-byte message carries, so the
  // builder has to refuse by length before it reads them.
  MsgHeader chat{MSG_SEND_CHAT, sizeof shortChat, shortChat};
  EXPECT_EQ(lobby::BuildChat(out, kAccount, LOBBY_CHAT_BIT3, chat), 0u);
  EXPECT_EQ(lobby::BuildMail(out, kAccount, chat), 0u);
}

TEST(LobbyRequestTest, MailTextIsCutToEightyUnits) {
  uint8_t mail[168];
  std::fill(std::begin(mail), std::end(mail), 0x41);
  // 500 units would be 1000 bytes, far more than the 160 bytes of text in the message. The builder
  // has to limit the count to 80 units before copying.
  platform::StoreU32LE(mail + 164, 500);
  MsgHeader h{MSG_SEND_MAIL, 168, mail};
  uint8_t out[kLobbyRequestCap];
  // This must stop the test on failure, because `out` is not initialised and the next check reads
  // its last frame byte.
  ASSERT_EQ(lobby::BuildMail(out, kAccount, h), 180u);
  // Index 179 is the last byte of the 180-byte frame, so the text fills its field to the end with
  // no terminator.
  EXPECT_EQ(out[3 + 13 + 4 + 159], 0x41);
}

struct ChannelRow {
  uint32_t channel;
  uint8_t command;
};
void PrintTo(const ChannelRow& r, std::ostream* os) { *os << r.channel; }
class ChatChannelTest : public ::testing::TestWithParam<ChannelRow> {};
TEST_P(ChatChannelTest, ChoosesCommand) {
  EXPECT_EQ(lobby::ChatCommandForChannel(GetParam().channel), GetParam().command);
}
// The whole value has to match, not a single bit: 24 is 8 and 16 together and gives 0, as do 0 and
// 4.
const ChannelRow kChannels[] = {{8, 44}, {16, 38}, {32, 35}, {64, 34}, {128, 51},
                                {256, 66}, {512, 73}, {0, 0}, {4, 0}, {24, 0}};
INSTANTIATE_TEST_SUITE_P(Rows, ChatChannelTest, ::testing::ValuesIn(kChannels));

// Feeds a reply in the given piece sizes (the last piece repeats) as ReceiveTcp reads it.
CLobbyReply::Step FeedInPieces(CLobbyReply& r, const Bytes& stream, std::vector<size_t> pieces) {
  // Starting over here lets a test feed the same reply object several streams in turn.
  r.Begin();
  size_t at = 0, k = 0;
  CLobbyReply::Step step = CLobbyReply::kNeedMore;
  while (at < stream.size() && step == CLobbyReply::kNeedMore) {
    // A read never exceeds the chosen piece, what the reply still lacks or what is left of the
    // stream. Once k passes the end, the last piece repeats: {1, 2, 5} reads a 16-byte frame as 1,
    // 2, 5, 5, 3. `pieces` must not be empty, since size() - 1 would wrap round.
    size_t n = std::min({pieces[std::min(k++, pieces.size() - 1)], r.Missing(), stream.size() - at});
    std::copy_n(stream.begin() + static_cast<long>(at), n, r.WritePtr());
    at += n;
    step = r.Advance(n);
  }
  // Still kNeedMore if the stream ran out before the frame was whole.
  return step;
}

TEST(LobbyReplyTest, HeaderSplitOneThenTwoBytesIsAssembled) {
  CLobbyReply r;
  const Bytes frame = Frame(LOBBY_LOGIN_OK, AccountField());
  EXPECT_EQ(FeedInPieces(r, frame, {1, 2, 5}), CLobbyReply::kComplete);
  EXPECT_EQ(r.Command(), LOBBY_LOGIN_OK);
  EXPECT_EQ(r.Length(), 13);
  EXPECT_EQ(Bytes(r.Payload(), r.Payload() + 13), AccountField());
}

TEST(LobbyReplyTest, EmptyPayloadCompletesAtTheHeader) {
  CLobbyReply r;
  // No bytes follow the header, so the Advance() call that takes its last byte must itself report
  // completion.
  EXPECT_EQ(FeedInPieces(r, Frame(LOBBY_OK, {}), {3}), CLobbyReply::kComplete);
  EXPECT_EQ(r.Command(), LOBBY_OK);
  EXPECT_EQ(r.Length(), 0);
}

TEST(LobbyReplyTest, ReadsExactly1024AndRefuses1025) {
  CLobbyReply r;
  Bytes payload(1024);
  // Because 7 is odd, the values repeat only after 256 bytes, so a 100-byte piece written to the
  // wrong place would show.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(FeedInPieces(r, Frame(LOBBY_GAME_MSG, payload), {100}), CLobbyReply::kComplete);
  EXPECT_EQ(Bytes(r.Payload(), r.Payload() + 1024), payload);
  payload.push_back(0);
  EXPECT_EQ(FeedInPieces(r, Frame(LOBBY_GAME_MSG, payload), {3}), CLobbyReply::kTooLong);
}

// Two count bytes, then 50 bytes for each world: name 24, address 24, status 2. The status is
// 0x8000 plus the index, so world 3 carries 0x8003.
Bytes WorldList(int count) {
  Bytes p{static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  for (int i = 0; i < count; ++i) {
    p = Cat(p, Text(("World" + std::to_string(i)).c_str(), 24));
    p = Cat(p, Text("127.0.0.1", 24));
    p = Cat(p, {static_cast<uint8_t>(i), 0x80});
  }
  return p;
}

TEST(WorldListTest, ParsesRecordsInOrder) {
  std::vector<WorldListEntry> list;
  const Bytes p = WorldList(20);
  // 2 + 20 * 50 = 1002 bytes of payload, plus the 3 header bytes.
  ASSERT_EQ(p.size() + 3, 1005u);
  ASSERT_TRUE(ParseWorldList(p.data(), p.size(), list));
  ASSERT_EQ(list.size(), 20u);
  EXPECT_STREQ(list[19].name, "World19");
  EXPECT_STREQ(list[0].address, "127.0.0.1");
  EXPECT_EQ(list[3].status & 0xFF, 3);
}

TEST(WorldListTest, TwentyOneWorldsAreRefusedBeforeParsing) {
  CLobbyReply r;
  // 2 + 21 * 50 = 1052 bytes exceed the 1024 a reply can hold, so the reply itself refuses the
  // frame.
  EXPECT_EQ(FeedInPieces(r, Frame(LOBBY_WORLD_LIST, WorldList(21)), {512}), CLobbyReply::kTooLong);
}

TEST(WorldListTest, WrongLengthOrCountEmptiesTheList) {
  std::vector<WorldListEntry> list;
  Bytes p = WorldList(2);
  // Fills the list first, so that the failed parse below has something to clear.
  ASSERT_TRUE(ParseWorldList(p.data(), p.size(), list));
  p.push_back(0);
  EXPECT_FALSE(ParseWorldList(p.data(), p.size(), list));
  EXPECT_TRUE(list.empty());
  const Bytes huge{0xF5, 0x01};  // 501 worlds
  EXPECT_FALSE(ParseWorldList(huge.data(), huge.size(), list));
  const Bytes none{0, 0};
  // Zero worlds is a valid answer. An empty list therefore does not tell failure from success;
  // only the return value does.
  EXPECT_TRUE(ParseWorldList(none.data(), none.size(), list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(ParseWorldList(none.data(), 1, list));
}

TEST(WorldListTest, UnterminatedTextsAreCutAtTheirField) {
  Bytes p{1, 0};
  // Text() always leaves a zero, so the record is filled directly. All 24 characters must come
  // back, which takes a terminator behind each field in the entry.
  p.resize(2 + 50, 'A');
  std::vector<WorldListEntry> list;
  ASSERT_TRUE(ParseWorldList(p.data(), p.size(), list));
  EXPECT_EQ(std::string(list[0].name), std::string(24, 'A'));
  EXPECT_EQ(std::string(list[0].address), std::string(24, 'A'));
}

TEST(LobbyGameMsgTest, LengthMayNotRunPastTheFrame) {
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  const Bytes ok{0x34, 0x12, 2, 0, 9, 8};
  ASSERT_TRUE(ParseLobbyGameMsg(ok.data(), ok.size(), h));
  EXPECT_EQ(h.id, 0x1234);
  EXPECT_EQ(h.length, 2);
  EXPECT_EQ(buffer[1], 8);
  // Announces three data bytes where only two follow the four bytes of id and length.
  const Bytes lying{0x34, 0x12, 3, 0, 9, 8};
  EXPECT_FALSE(ParseLobbyGameMsg(lying.data(), lying.size(), h));
  EXPECT_FALSE(ParseLobbyGameMsg(ok.data(), 3, h));
}

TEST(ZoneInfoReplyTest, NeedsExactly56BytesAndTerminatesTheAddress) {
  // 32 bytes of zone entry and 24 of address. The address buffer has one byte more, because the
  // text may fill its field without a zero.
  Bytes p(56, 0);
  for (int i = 0; i < 32; ++i) p[i] = static_cast<uint8_t>(i);
  std::fill(p.begin() + 32, p.end(), '9');
  uint8_t entry[kZoneEntrySize];
  char address[kWorldTextSize + 1];
  ASSERT_TRUE(ParseZoneInfoReply(p.data(), p.size(), entry, address));
  EXPECT_EQ(entry[31], 31);
  EXPECT_EQ(std::string(address), std::string(24, '9'));
  EXPECT_FALSE(ParseZoneInfoReply(p.data(), 55, entry, address));
}

}  // namespace
