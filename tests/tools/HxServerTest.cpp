// The local servers driven by the real network client on loopback: log-in, world list, world
// choice, character list, creation and choice, zone entry; bad input; the password kept out of
// the log and the record.
#include "tools/hxserver/LocalServer.h"

#include "foundation/Crc32.h"
#include "net/NetClient.h"
#include "tests/common/TempDir.h"
#include "tests/net/peers/NetSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <mutex>
#include <thread>

namespace hx::server {
namespace {

using namespace platform;

// The tests search the log and the record for this text, so it must not be part of anything
// written there for another reason, such as the account name.
constexpr char kPassword[] = "sesame42";

// A network client against the local servers, on the real clock.
class Driver {
 public:
  // The ports are read from the running server, because the fixture asks for port 0. The server
  // must have started before a Driver is made.
  explicit Driver(const CLocalServer& server, const std::string& logFolder)
      : m_client(test::MakeLoopbackClient(server.LoginPort(), server.WorldPort(), server.ZonePort(), logFolder, m_notices)) {}
  // Disconnects while both members still exist; they are destroyed after this body.
  ~Driver() { m_client->Disconnect(); }
  CNetClient& Client() { return *m_client; }

  // Polls until message `id` arrives (its payload returned) or the time is up.
  std::optional<Bytes> WaitFor(uint16_t id, int milliseconds = 5000, const std::function<bool()>& stop = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // `stop` is asked before every round, and an empty function counts as no stop condition. It
    // lets a test end the wait on something other than a message, such as a line in the record.
    while (std::chrono::steady_clock::now() < deadline && !(stop && stop())) {
      m_notices.DeliverTo(*m_client);
      uint8_t buffer[kMaxMsgLength];
      MsgHeader h{0, 0, buffer};
      if (m_client->Poll(h) != 0 && h.id != 0) {
        // Messages with another id are thrown away, so a test must wait for messages in the order
        // they arrive. An id of 0 never gets here: WaitFor(0, ...) just keeps the client running
        // until `stop` or the deadline.
        if (h.id == id) return Bytes(buffer, buffer + h.length);
        // Goes on without the pause below, so that messages already waiting are read at once.
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached on the deadline as well as through `stop`; a caller that must tell them apart has to
    // check its condition itself.
    return std::nullopt;
  }
  // The payload is taken by value because the header points into it, and the copy lives until Send
  // returns. Its length must fit 16 bits, or the cast would cut it.
  int Send(uint16_t id, Bytes payload) {
    MsgHeader h{id, static_cast<uint16_t>(payload.size()), payload.data()};
    return m_client->Send(h, 0);
  }
 private:
  // Must stay declared before m_client: the constructor passes it to the client's creation, and
  // members are destroyed in reverse order, so the client goes first.
  test::SocketNotices m_notices;
  std::unique_ptr<CNetClient> m_client;
};

// Gives every test its own server, with its log and record in a temporary folder, so characters
// created in one test are unknown to the next.
class HxServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = std::fopen(m_dir.File("server.log").c_str(), "w");
    ServerOptions o;
    // Port 0 lets the system pick free ports, so tests running side by side don't collide. The
    // real numbers come from LoginPort, WorldPort and ZonePort after Start.
    o.loginPort = o.worldPort = o.zonePort = 0;
    o.account = "tester";
    o.passwordForm = PasswordForm(kPassword);
    o.recordPath = m_dir.File("record.txt");
    o.log = m_log;
    m_server = std::make_unique<CLocalServer>(o);
    ASSERT_TRUE(m_server->Start());
  }
  void TearDown() override {
    // The server writes to m_log, so it has to be gone before the file is closed.
    m_server.reset();
    std::fclose(m_log);
  }
  // The log is written through a buffered FILE in this process; without the flush the file on disk
  // could lack the newest lines.
  std::string Log() { std::fflush(m_log); return m_dir.Read("server.log"); }
  // Logs in, chooses the second world and enters it with the first character.
  static void EnterTheWorld(Driver& d) {
    // Each step needs the answer to the one before it, hence the wait after every request. A
    // failed ASSERT leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(d.Client().Login("127.0.0.1", "tester", PasswordForm(kPassword).c_str()), 0);
    ASSERT_TRUE(d.WaitFor(MSG_NET_LOGIN_OK));
    // Operation 3 asks the server for the list, which arrives as a message; operation 1 reads the
    // list the client then holds.
    d.Client().WorldListOp(3, nullptr);
    ASSERT_TRUE(d.WaitFor(MSG_NET_WORLD_LIST));
    ASSERT_EQ(d.Client().SelectWorld(2), 0);
    ASSERT_TRUE(d.WaitFor(MSG_NET_WORLD_OK));
    ASSERT_EQ(d.Client().EnterWorld(1), 0);
    ASSERT_TRUE(d.WaitFor(MSG_NET_ZONE_OK));
  }
  std::string Recorded() { return m_dir.Read("record.txt"); }

  test::TempDir m_dir;
  FILE* m_log = nullptr;
  std::unique_ptr<CLocalServer> m_server;
};

// Builds a creation request: a number at offset 4 and the name from offset 8 in little-endian
// 16-bit units. At most 20 units are copied, so the name ends by offset 48, and the zeroed buffer
// terminates a shorter one.
Bytes CreateChar(const char16_t* name) {
  Bytes p(kCreateCharSize, 0);
  p[0] = 2;
  // The tests look for this 3 again, in the character list at offset 144 and in the zone entry at
  // offset 8.
  StoreU32LE(p.data() + 4, 3);
  for (size_t k = 0; name[k] != 0 && k < 20; ++k) StoreU16LE(p.data() + 8 + 2 * k, name[k]);
  p[54] = 1;
  return p;
}

// Walks through the whole path on one client, from log-in to playing, then compares the record
// with the steps taken. The order matters: slot numbers and counts depend on the characters
// created and deleted before.
TEST_F(HxServerTest, RealClientLogsInListsCreatesSelectsAndEntersTheZone) {
  Driver d(*m_server, m_dir.Path());
  const std::string form = PasswordForm(kPassword);
  ASSERT_EQ(form.size(), 13u);
  ASSERT_EQ(d.Client().Login("127.0.0.1", "tester", form.c_str()), 0);
  ASSERT_TRUE(d.WaitFor(MSG_NET_LOGIN_OK));
  d.Client().WorldListOp(3, nullptr);
  ASSERT_TRUE(d.WaitFor(MSG_NET_WORLD_LIST));
  uint16_t count = 0;
  const WorldListEntry* first = d.Client().WorldListOp(1, &count);
  ASSERT_EQ(count, 2);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "Demo World 1");
  EXPECT_STREQ(first->address, "127.0.0.1");
  ASSERT_EQ(d.Client().SelectWorld(2), 0);
  ASSERT_TRUE(d.WaitFor(MSG_NET_WORLD_OK));

  ASSERT_EQ(d.Send(MSG_REQ_CHAR_LIST, {}), 0);
  auto list = d.WaitFor(MSG_CHAR_LIST);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), kCharListSize);
  // A new server already has one character. Byte 0 is the count and byte 1 the most the account
  // can hold.
  EXPECT_EQ((*list)[0], 1);
  EXPECT_EQ((*list)[1], kMaxCharacters);

  // Slot 2 is still empty, so choosing it is answered with the data for creating a character.
  ASSERT_EQ(d.Send(MSG_SELECT_CHAR, {2, 0}), 0);
  auto creation = d.WaitFor(MSG_NEW_CHAR_DATA);
  ASSERT_TRUE(creation);
  EXPECT_EQ(creation->size(), kNewCharDataSize);
  ASSERT_EQ(d.Send(MSG_REQ_NEW_CHAR_DATA, {1}), 0);
  auto templ = d.WaitFor(MSG_TEMPLATE_DATA);
  ASSERT_TRUE(templ);
  EXPECT_EQ(templ->size(), kTemplateDataSize);
  ASSERT_EQ(d.Send(MSG_CREATE_CHAR, CreateChar(u"Brin")), 0);
  ASSERT_TRUE(d.WaitFor(MSG_CHAR_GEN_OK));
  // The same name again must fail, and the list read next still counts two characters, not three.
  ASSERT_EQ(d.Send(MSG_CREATE_CHAR, CreateChar(u"Brin")), 0);
  auto fail = d.WaitFor(MSG_CHAR_GEN_FAIL);
  ASSERT_TRUE(fail);
  EXPECT_EQ(fail->size(), 2u);

  ASSERT_EQ(d.Send(MSG_REQ_CHAR_LIST, {}), 0);
  list = d.WaitFor(MSG_CHAR_LIST);
  ASSERT_TRUE(list);
  ASSERT_EQ((*list)[0], 2);
  // After the two leading bytes each name takes 40 bytes (20 units), so the second name starts at
  // 2 + 40 = 42.
  EXPECT_EQ(LoadU16LE(list->data() + 2 + 40), u'B');
  EXPECT_EQ(LoadU32LE(list->data() + 140 + 4), 3u);

  // A third character, deleted again: the answer is the new list.
  ASSERT_EQ(d.Send(MSG_CREATE_CHAR, CreateChar(u"Cara")), 0);
  ASSERT_TRUE(d.WaitFor(MSG_CHAR_GEN_OK));
  // Slots count from 1: the first character, Brin and then Cara in slot 3.
  ASSERT_EQ(d.Send(MSG_DELETE_CHAR, {3}), 0);
  list = d.WaitFor(MSG_CHAR_LIST);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0], 2);
  ASSERT_EQ(d.Send(MSG_DELETE_CHAR, {7}), 0);  // no such slot: the list unchanged
  list = d.WaitFor(MSG_CHAR_LIST);
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0], 2);

  ASSERT_EQ(d.Client().EnterWorld(2), 0);
  auto entry = d.WaitFor(MSG_NET_ZONE_OK);
  ASSERT_TRUE(entry);
  EXPECT_EQ(d.Client().GetState(), STAT_PLAYING);
  // Makes sure the reads at offsets 0, 4 and 8 below stay inside the payload.
  ASSERT_GE(entry->size(), 28u);
  EXPECT_EQ(LoadU32LE(entry->data()), 1u);
  // The character entered leads the list from now on: the selection shows it first next time.
  const auto played = m_server->Characters();
  ASSERT_EQ(played.size(), 2u);
  // Brin was entered from slot 2 and now stands first; the id in the zone entry must be that of
  // this character.
  EXPECT_EQ(played[0].name, u"Brin");
  EXPECT_EQ(LoadU32LE(entry->data() + 4), played[0].characterId);
  EXPECT_EQ(LoadU32LE(entry->data() + 8), 3u);
  // While playing, the message-of-the-day version: no lines.
  ASSERT_EQ(d.Send(MSG_REQ_MOTD_LIST_NEW, {0}), 0);
  auto motd = d.WaitFor(0xA030);
  ASSERT_TRUE(motd);
  ASSERT_EQ(motd->size(), 12u);
  EXPECT_EQ(LoadU32LE(motd->data()), 1u);
  EXPECT_EQ((*motd)[4], 0);
  // The list asked for after a version without lines: nothing to send.
  ASSERT_EQ(d.Send(MSG_REQ_MOTD_LIST, {}), 0);
  // This request brings no message to wait for, so the client is kept running until the record
  // shows it. The result is ignored because the search below reports a missing line.
  d.WaitFor(0, 3000, [&] { return Recorded().find("world LOBBY_MOTD_LIST -> LOBBY_OK") != std::string::npos; });

  const std::string record = Recorded();
  size_t at = 0;
  for (const char* line : {"login LOBBY_LOGIN account=tester -> LOBBY_LOGIN_OK", "login LOBBY_RELOGIN -> LOBBY_WORLD_LIST worlds=2",
                           "world LOBBY_SELECT_WORLD -> LOBBY_OK", "world MSG_REQ_CHAR_LIST -> MSG_CHAR_LIST count=1",
                           "world MSG_SELECT_CHAR slot=2 -> MSG_NEW_CHAR_DATA", "world MSG_CREATE_CHAR name=Brin -> MSG_CHAR_GEN_OK",
                           "world MSG_CREATE_CHAR name=Brin -> MSG_CHAR_GEN_FAIL", "world MSG_REQ_CHAR_LIST -> MSG_CHAR_LIST count=2",
                           "world MSG_DELETE_CHAR slot=3 -> MSG_CHAR_LIST count=2",
                           "world LOBBY_ENTER_WORLD slot=2 -> LOBBY_ZONE_INFO", "zone PKT_ZONE_HELLO account=ACC-0001",
                           "world LOBBY_MOTD_LIST_NEW language=0 -> MSG_MOTD_VER count=0", "world LOBBY_MOTD_LIST -> LOBBY_OK"}) {
    // Each search starts where the previous line was found, so the lines must appear in this order
    // while others may stand between them.
    const size_t found = record.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << record;
    at = found;
  }
  // Neither the plain password nor the form sent over the network may turn up in either file.
  for (const std::string& text : {Log(), record}) {
    EXPECT_EQ(text.find(kPassword), std::string::npos);
    EXPECT_EQ(text.find(form), std::string::npos);
  }
}

// A tell sent in the world by the real client goes to the world server by its name's hash (the
// first 20 units): to the second player it is delivered and comes back as the teller's own tell
// line; to a name no one in the world has, a system line says so.
TEST_F(HxServerTest, ATellReachesANamedPlayerOrSaysNoOneHasThatName) {
  Driver d(*m_server, m_dir.Path());
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld(d));
  // The first character is the one EnterTheWorld enters with, so its id is the speaker's in the
  // lines that come back.
  const uint32_t own = m_server->Characters()[0].characterId;
  // Lays out the 180-byte chat message: text from 0, type at 160, the hash of the name at 164 and
  // the teller's id at 168. The text must stay below 80 units, or it would run into the type.
  const auto tell = [&](const std::u16string& name, const std::u16string& text) {
    Bytes p(180, 0);
    for (size_t i = 0; i < text.size(); ++i) StoreU16LE(p.data() + 2 * i, text[i]);
    Bytes bytes;
    // The hash covers the name's little-endian bytes without a terminator: "Brynja" gives 12
    // bytes, beginning 42 00 for B.
    for (char16_t c : name.substr(0, 20)) bytes.insert(bytes.end(), {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)});
    StoreU32LE(p.data() + 160, 64);
    StoreU32LE(p.data() + 164, CCrc32().Compute(bytes.data(), bytes.size()));
    StoreU32LE(p.data() + 168, own);
    return d.Send(MSG_SEND_CHAT, p);
  };
  ASSERT_EQ(tell(u"Brynja", u"well met"), 0);
  const auto line = d.WaitFor(0x6010);
  ASSERT_TRUE(line);
  ASSERT_EQ(line->size(), 180u);
  // The line that comes back is laid out differently from the one sent: speaker's id at 0, text
  // from 4, type at 168.
  EXPECT_EQ(LoadU32LE(line->data()), own);
  const std::u16string said = u"well met";
  // Runs one unit past the text to check the terminating zero too.
  for (size_t i = 0; i <= said.size(); ++i) EXPECT_EQ(LoadU16LE(line->data() + 4 + 2 * i), i < said.size() ? said[i] : 0) << i;
  EXPECT_EQ(LoadU32LE(line->data() + 168), 64u);
  ASSERT_EQ(tell(u"Nobodyhere", u"anyone?"), 0);
  const auto why = d.WaitFor(0x8005);
  ASSERT_TRUE(why);
  ASSERT_EQ(why->size(), 16u);
  // The system line carries the number of a text, not the text itself; 2245 is the one for an
  // unknown name.
  EXPECT_EQ(LoadU16LE(why->data()), 2245u);
  const std::string record = Recorded();
  EXPECT_NE(record.find("world tell to=Brynja text=well met -> delivered"), std::string::npos) << record;
  EXPECT_NE(record.find(" -> no one of that name"), std::string::npos) << record;
  EXPECT_EQ(record.find("world unexpected command"), std::string::npos) << record;
}

// A line on each of the world server's chat channels, sent by the real client in the world: the
// world and broadcast lines come back as the speaker's chat line of that type; on a group's channel
// (party, clan, guild, alliance), which the local world never forms, a system line says why the
// line reached no one.
struct WorldChatCase {
  uint32_t type;
  // Otherwise the text number expected at the start of the 0x8005 message.
  uint16_t refusal;  // 0: the line comes back
  const char* recorded;
};
constexpr WorldChatCase kWorldChatCases[] = {
    {8, 5011, "world chat party -> refused, text 5011"},
    {16, 0, "world chat world text=c16 -> carried"},
    {32, 5012, "world chat clan -> refused, text 5012"},
    {128, 0, "world chat broadcast text=c128 -> carried"},
    {256, 2243, "world chat guild -> refused, text 2243"},
    {512, 5013, "world chat alliance -> refused, text 5013"},
};

// All channels share one session, so each reply has to be consumed before the next line is sent;
// the refusal or the returned line is awaited in every round.
TEST_F(HxServerTest, EachWorldChatChannelCarriesTheLineOrSaysTheCharacterIsInNoSuchGroup) {
  Driver d(*m_server, m_dir.Path());
  ASSERT_NO_FATAL_FAILURE(EnterTheWorld(d));
  const uint32_t own = m_server->Characters()[0].characterId;
  for (const WorldChatCase& c : kWorldChatCases) {
    // Names the channel in failure messages, which would otherwise look the same for every row.
    SCOPED_TRACE(c.type);
    const std::string digits = std::to_string(c.type);
    // Every channel gets its own text, such as "c16" for type 16, so a line left over from another
    // channel can't pass for this one.
    const std::u16string text = u"c" + std::u16string(digits.begin(), digits.end());
    Bytes p(180, 0);
    for (size_t i = 0; i < text.size(); ++i) StoreU16LE(p.data() + 2 * i, text[i]);
    StoreU32LE(p.data() + 160, c.type);
    ASSERT_EQ(d.Send(MSG_SEND_CHAT, p), 0);
    if (c.refusal != 0) {
      const auto why = d.WaitFor(0x8005);
      ASSERT_TRUE(why);
      ASSERT_EQ(why->size(), 16u);
      EXPECT_EQ(LoadU16LE(why->data()), c.refusal);
    } else {
      const auto line = d.WaitFor(0x6010);
      ASSERT_TRUE(line);
      ASSERT_EQ(line->size(), 180u);
      EXPECT_EQ(LoadU32LE(line->data()), own);
      for (size_t i = 0; i <= text.size(); ++i)
        EXPECT_EQ(LoadU16LE(line->data() + 4 + 2 * i), i < text.size() ? text[i] : 0) << i;
      EXPECT_EQ(LoadU32LE(line->data() + 168), c.type);
    }
  }
  const std::string record = Recorded();
  for (const WorldChatCase& c : kWorldChatCases) EXPECT_NE(record.find(c.recorded), std::string::npos) << c.recorded << "\n" << record;
  EXPECT_EQ(record.find("world unexpected command"), std::string::npos) << record;
}

TEST_F(HxServerTest, WrongPasswordFormOrAccountIsRefused) {
  // First the right account with a wrong password, then the right password with another account:
  // either alone must be refused.
  for (const auto& [account, password] : {std::pair{"tester", "sesame43"}, std::pair{"other", kPassword}}) {
    Driver d(*m_server, m_dir.Path());
    ASSERT_EQ(d.Client().Login("127.0.0.1", account, PasswordForm(password).c_str()), 0);
    const std::string refused = std::string("login LOBBY_LOGIN account=") + account + " -> LOBBY_FAIL";
    // Login returning 0 above doesn't mean it was accepted. The wait ends as soon as the refusal
    // is recorded, and fails if the OK message comes before that.
    EXPECT_FALSE(d.WaitFor(MSG_NET_LOGIN_OK, 3000, [&] { return Recorded().find(refused) != std::string::npos; }));
    // A wait that simply ran out would also return nothing, so the refusal itself must be in the
    // record.
    EXPECT_NE(Recorded().find(refused), std::string::npos) << Recorded();
    // Polls a little longer to catch an OK that arrives after the refusal.
    EXPECT_FALSE(d.WaitFor(MSG_NET_LOGIN_OK, 100)) << account;
  }
  // "sesame4" begins both passwords used here, sesame42 and sesame43, so one search covers the
  // two.
  EXPECT_EQ(Log().find("sesame4"), std::string::npos);
  EXPECT_EQ(Recorded().find("sesame4"), std::string::npos);
}

// The stated length is independent of the payload, which lets a test announce more bytes than it
// sends.
Bytes Frame(uint8_t command, uint16_t stated, const Bytes& payload) { return peers::LobbyFrameBytesWithLength(command, stated, payload); }

// Puts the account field in front of the rest, padded with zeros. The world server turns away
// frames from an unknown account, so this is needed to get as far as the checks of the contents.
// The stated lengths below count the field as 13 bytes: 17 for four bytes of contents.
Bytes WithAccount(const Bytes& rest) {
  Bytes p(kAccountNameSize + rest.size(), 0);
  std::memcpy(p.data(), "ACC-0001", 8);
  for (size_t i = 0; i < rest.size(); ++i) p[kAccountNameSize + i] = rest[i];
  return p;
}

void SendRaw(uint16_t port, const Bytes& bytes) {
  SOCKET s = socket(SOCK_STREAM);
  ASSERT_EQ(connect(s, MakeSockAddr(inet_addr("127.0.0.1"), port)), 0);
  send(s, bytes.data(), static_cast<int>(bytes.size()));
  // Closes just the sending side: the server sees the end of the stream and needn't wait for bytes
  // that never come, while its answer can still be read.
  shutdown(s, SD_SEND);
  uint8_t sink[256];
  // Discards what the server sends until it closes the connection or is silent for three seconds.
  while (WaitReadable(s, nullptr, 3000) == 1 && recv(s, sink, sizeof sink) > 0) {
  }
  closesocket(s);
}

// Sends each server input that a different check must turn away, then looks for the log line of
// each check, and at last logs in normally to show that the server still answers.
TEST_F(HxServerTest, GarbageFramesAndDatagramsAreLoggedAndTheServerKeepsServing) {
  SendRaw(m_server->LoginPort(), Frame(99, 3, {1, 2, 3}));
  SendRaw(m_server->LoginPort(), Frame(LOBBY_LOGIN, 4, {1, 2, 3, 4}));
  SendRaw(m_server->LoginPort(), Frame(LOBBY_LOGIN, 60000, {1, 2}));  // stated length never arrives
  SendRaw(m_server->LoginPort(), {0xFF});
  SendRaw(m_server->WorldPort(), Frame(LOBBY_ENTER_WORLD, 1, {1}));    // no account field
  // The contents name message 0x2039 with 0x40 = 64 bytes of payload, but none follow.
  SendRaw(m_server->WorldPort(), Frame(LOBBY_GAME_MSG, 17, WithAccount({0x39, 0x20, 0x40, 0})));
  SendRaw(m_server->WorldPort(), Frame(LOBBY_GAME_MSG, 17, WithAccount({0x32, 0x20, 0, 0})));  // short creation
  SendRaw(m_server->WorldPort(), Frame(LOBBY_ENTER_WORLD, 14, WithAccount({9})));  // empty slot
  SendRaw(m_server->WorldPort(), Frame(LOBBY_MOTD_LIST_NEW, 13, WithAccount({})));  // no language byte
  SendRaw(m_server->WorldPort(), Frame(LOBBY_CHAT_BIT6, 17, WithAccount({1, 2, 3, 4})));  // a tell without its text
  SendRaw(m_server->WorldPort(), Frame(LOBBY_CHAT_BIT3, 17, WithAccount({1, 2, 3, 4})));  // a party line without its text
  SendRaw(m_server->WorldPort(), Frame(LOBBY_CHAT_BIT4, 13 + 200, WithAccount(Bytes(200, 0x41))));  // a world line too long
  SOCKET u = socket(SOCK_DGRAM);
  // An empty datagram, two short ones and one of 1600 bytes; each goes out by itself, as datagrams
  // have no stream to break.
  for (const Bytes& d : {Bytes{}, Bytes{1}, Bytes{0, 21, 0, 2, 0, 1}, Bytes(1600, 0xEE)})
    sendto(u, d.data(), static_cast<int>(d.size()), MakeSockAddr(inet_addr("127.0.0.1"), m_server->ZonePort()));
  closesocket(u);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Nothing comes back for the datagrams, so the log is polled. If the three seconds run out, the
  // checks below decide.
  while (Log().find("do not decode") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const std::string log = Log();
  // Every line is searched from the start of the log, so their order doesn't matter here.
  for (const char* line : {"log-in: unexpected command 99", "log-in: LOBBY_LOGIN of 4 bytes refused",
                           "world: command 12 with 1 bytes from an unknown account", "world: game message frame of 4 bytes with a wrong length",
                           "world: game message 0x2032 with 0 bytes not understood", "world: LOBBY_ENTER_WORLD for slot 9",
                           "world: LOBBY_MOTD_LIST_NEW of 0 bytes refused", "world: tell of 4 bytes refused (168 expected)",
                           "world: party chat of 4 bytes refused (168 expected)", "world: world chat of 200 bytes refused (168 expected)",
                           "zone: "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  Driver d(*m_server, m_dir.Path());
  ASSERT_EQ(d.Client().Login("127.0.0.1", "tester", PasswordForm(kPassword).c_str()), 0);
  EXPECT_TRUE(d.WaitFor(MSG_NET_LOGIN_OK));
}

// Starts one good server, then changes a single option at a time in copies of its settings. Start
// must return false for each copy, and the shared log must name the reason.
TEST(HxServerStart, TakenPortOrBadOptionsFailWithAReason) {
  test::TempDir dir;
  FILE* log = std::fopen(dir.File("log").c_str(), "w");
  ServerOptions o;
  o.loginPort = o.worldPort = o.zonePort = 0;
  o.passwordForm = PasswordForm("hxdemo");
  o.log = log;
  CLocalServer first(o);
  ASSERT_TRUE(first.Start());
  ServerOptions taken = o;
  // Takes the port that `first` still holds; the login and zone ports remain 0, so the world port
  // is the one that can't be had.
  taken.worldPort = first.WorldPort();
  EXPECT_FALSE(CLocalServer(taken).Start());
  ServerOptions noPassword = o;
  noPassword.passwordForm = PasswordForm("x");
  EXPECT_FALSE(CLocalServer(noPassword).Start());
  ServerOptions badAddress = o;
  badAddress.address = "localhost; rm";
  EXPECT_FALSE(CLocalServer(badAddress).Start());
  // The range includes 0 but not 24. NaN needs its own check, since every ordered comparison with
  // it is false.
  for (float hours : {-1.0f, 24.0f, std::numeric_limits<float>::quiet_NaN()}) {
    ServerOptions badHours = o;
    badHours.startHours = hours;
    EXPECT_FALSE(CLocalServer(badHours).Start()) << hours;
  }
  for (int i = 0; i < 4; ++i) {
    ServerOptions badPlace = o;
    // Spoils one of the four numbers at a time: indexes 0 and 2 get NaN, 1 and 3 infinity, so each
    // must be checked by itself.
    badPlace.startPlace[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    EXPECT_FALSE(CLocalServer(badPlace).Start()) << i;
  }
  ServerOptions noMarkers = o;
  noMarkers.markerMs = 0;
  EXPECT_FALSE(CLocalServer(noMarkers).Start());
  std::fclose(log);
  const std::string text = dir.Read("log");
  EXPECT_NE(text.find("world port taken"), std::string::npos) << text;
  EXPECT_NE(text.find("password of at least 2"), std::string::npos) << text;
  EXPECT_NE(text.find("is not an IPv4 address"), std::string::npos) << text;
  EXPECT_NE(text.find("the time of day must lie in 0 to 24 hours"), std::string::npos) << text;
  EXPECT_NE(text.find("the entry place and facing must be numbers"), std::string::npos) << text;
  EXPECT_NE(text.find("the zone's marker interval must not be 0"), std::string::npos) << text;
}

}  // namespace
}  // namespace hx::server
