// The network client against test servers on loopback: the whole road from log-in to
// log-out, every error reply and time-out, and datagram checks.
#include "net/NetClient.h"
#include "tests/net/peers/NetSession.h"

#include "platform/sys/Sys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace hx::test;

// Wraps one framed reply for a server script. The empty third member sends the frame in one go;
// LoginReplyInPiecesIsAssembled fills it to cut the frame up.
LobbyAction ReplyWith(uint8_t command, const Bytes& payload = {}) {
  return LobbyAction{LobbyAction::kReply, LobbyFrameBytes(command, payload), {}};
}

// Each stage needs the state the one before it left: log-in, world list, world selection, lobby
// message, zone entry, data, log-out. A failed wait therefore ends the test with ASSERT, since the
// later calls would be refused or wait for replies that cannot come.
TEST(NetClientTest, WalksFromLogInToLogOutThroughTheServers) {
  NetSession s;
  CNetClient& c = s.Client();
  ASSERT_EQ(c.GetState(), STAT_RUNNING);
  ASSERT_EQ(c.Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  EXPECT_EQ(c.GetState(), STAT_AUTHORIZING);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  EXPECT_EQ(c.GetState(), STAT_AUTHORIZED);
  // The name comes from the server's reply, not from the log-in call. The lobby request and the
  // zone's hello further down are checked against this same name.
  EXPECT_STREQ(c.AccountName(), kServerAccount);

  // The first argument picks the operation: 3 asks the server and the answer arrives later as a
  // message, 1 returns the first entry and stores the count, 2 steps through the entries.
  // Operation 1 does not use up an entry, so the first step still gives World 1, and after World 2
  // the steps go on returning null.
  c.WorldListOp(3, nullptr);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_WORLD_LIST));
  uint16_t count = 0;
  const WorldListEntry* first = c.WorldListOp(1, &count);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(first->name, "World 1");
  EXPECT_STREQ(c.WorldListOp(2, nullptr)->name, "World 1");
  EXPECT_STREQ(c.WorldListOp(2, nullptr)->name, "World 2");
  EXPECT_EQ(c.WorldListOp(2, nullptr), nullptr);
  EXPECT_EQ(c.WorldListOp(2, nullptr), nullptr);

  ASSERT_EQ(c.SelectWorld(0), 0);  // 0 also means the first world
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_WORLD_OK));
  EXPECT_EQ(c.GetState(), STAT_LOBBY);

  uint8_t data[3] = {1, 2, 3};
  ASSERT_EQ(c.Send(MsgHeader{0x2039, 3, data}, 0), 0);  // lobby messages ignore the class
  // The standard world script answers with the request's id plus one and the same data, so 0x2039
  // comes back as 0x203A.
  ASSERT_TRUE(s.StepUntilMessage(0x203A));
  EXPECT_EQ(s.Polled().back().data, (Bytes{1, 2, 3}));
  const Bytes sent = s.World().Requests().back().raw;
  EXPECT_EQ(sent[0], LOBBY_GAME_MSG);
  // The payload starts after three frame bytes, the first of which is the command. A lobby game
  // message opens with the account name, and reading it as a C string relies on its terminating
  // zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent.data() + 3)), kServerAccount);

  ASSERT_EQ(c.EnterWorld(2), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK));
  EXPECT_EQ(c.GetState(), STAT_PLAYING);
  EXPECT_EQ(s.Zone().HelloAccount(), kServerAccount);
  EXPECT_EQ(s.World().Requests().back().payload.back(), 2);  // the slot
  const Bytes entry = s.Polled().back().data;
  ASSERT_EQ(entry.size(), kZoneEntrySize);
  // The entry's bytes count up from 0xA0, so the last of the 32 is 0xA0 + 31 = 0xBF. Checking both
  // ends shows a shifted or shortened copy.
  EXPECT_EQ(entry[0], 0xA0);
  EXPECT_EQ(entry[31], 0xBF);

  // Data both ways.
  uint8_t payload[40];
  for (int i = 0; i < 40; ++i) payload[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(c.Send(MsgHeader{0x5001, 40, payload}, 3), 0);
  ASSERT_EQ(c.Send(MsgHeader{0x5002, 0, nullptr}, 1), 0);
  s.Zone().SendGameMessage(0x4444, Bytes{9, 8, 7}, 3);
  // Both directions are awaited in one condition because the two messages may arrive in either
  // order. The numbers after the condition are the most steps to take, the milliseconds the test
  // clock moves per step and the polls per step.
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().Messages().size() >= 2 && s.Received(0x4444); }, 500, 50, 20));
  EXPECT_EQ(s.Zone().Messages()[0].id, 0x5001);
  EXPECT_EQ(s.Zone().Messages()[0].data, Bytes(payload, payload + 40));
  EXPECT_EQ(s.Zone().Messages()[0].cls, 3);

  // Leaving takes two calls. Logout sends the zone a leave and waits for the answer in
  // STAT_DISCONNECTING_ZONE; the client then rests in STAT_DISCONNECTED. Disconnect takes it on to
  // STAT_SHUTDOWN, from where Start is accepted again.
  ASSERT_EQ(c.Logout(), 0);
  EXPECT_EQ(c.GetState(), STAT_DISCONNECTING_ZONE);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED, 500, 10, 5));
  EXPECT_EQ(s.Zone().CountOf(PKT_LEAVE), 1);
  EXPECT_EQ(c.GetState(), STAT_DISCONNECTED);
  c.Disconnect();
  EXPECT_EQ(c.GetState(), STAT_SHUTDOWN);
  EXPECT_EQ(c.Start(), 0);
}

// Logged out and back in within seconds, the new zone connection numbers its reliable packets
// from 1 again: the zone takes them as new (not as copies of the old connection's) and its own
// reliable messages reach the client.
TEST(NetClientTest, ZoneEnteredAgainAfterLogOutCarriesReliableMessagesBothWays) {
  NetSession s;
  CNetClient& c = s.Client();
  // Sends one reliable message each way and waits for both. The zone's record is kept across
  // connections, so the count from before the send is what shows a new arrival, and the last id is
  // then compared with the one sent. It returns a bool because a lambda with a result cannot use
  // ASSERT itself.
  const auto exchange = [&](uint16_t up, uint16_t down) {
    uint8_t byte = 1;
    const size_t before = s.Zone().Messages().size();
    if (c.Send(MsgHeader{up, 1, &byte}, 3) != 0) return false;
    s.Zone().SendGameMessage(down, Bytes{2}, 3);
    return s.StepUntil([&] { return s.Zone().Messages().size() > before && s.Received(down); }, 500, 50, 20) &&
           s.Zone().Messages().back().id == up;
  };
  ASSERT_TRUE(s.ReachPlaying());
  for (uint16_t i = 0; i < 3; ++i) ASSERT_TRUE(exchange(static_cast<uint16_t>(0x5001 + i), static_cast<uint16_t>(0x4441 + i)));
  // The second connection reuses id 0x4441. Without this clear the record of the first connection
  // would satisfy the later wait, and a lost message would go unnoticed.
  s.Polled().clear();
  ASSERT_EQ(c.Logout(), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED, 500, 10, 5));
  c.Disconnect();
  ASSERT_EQ(c.Start(), 0);
  ASSERT_TRUE(s.ReachPlaying());
  // The same messages as the first connection's first: packets alike in number and contents.
  EXPECT_TRUE(exchange(0x5001, 0x4441));
  // The messages could also arrive by way of resends, so the zone's count of dropped duplicates is
  // checked too: the reused numbers must not have been taken for old ones.
  EXPECT_EQ(s.Zone().DuplicatesDropped(), 0u);
}

// A test that acts on a reply finds its request in the server's record.
TEST(LobbyPeerTest, RequestIsRecordedBeforeItsReplyGoesOut) {
  LobbyPeer peer(StandardLogin);
  // The order of recording and replying is a matter of timing between two threads, so one pass
  // could succeed by luck; twenty passes make a wrong order likely to show.
  for (int round = 0; round < 20; ++round) {
    platform::SOCKET s = platform::socket(platform::SOCK_STREAM);
    ASSERT_EQ(platform::connect(s, platform::MakeSockAddr(platform::inet_addr("127.0.0.1"), peer.Port())), 0);
    const Bytes frame = LobbyFrameBytes(LOBBY_LOGOUT, {});
    ASSERT_EQ(platform::send(s, frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
    uint8_t reply[8];
    // One byte of the reply is enough. The request must already be on record when the first byte
    // arrives, so the frame need not be read to its end before the count is checked.
    ASSERT_GT(platform::recv(s, reply, sizeof reply), 0);
    EXPECT_EQ(peer.Requests().size(), static_cast<size_t>(round + 1)) << "round " << round;
    platform::closesocket(s);
  }
}

// A client under load handles the connect's notification, and sends, seconds after the connect.
TEST(LobbyPeerTest, RequestSentSecondsAfterTheConnectIsRecordedAndAnswered) {
  LobbyPeer peer(StandardLogin);
  platform::SOCKET s = platform::socket(platform::SOCK_STREAM);
  ASSERT_EQ(platform::connect(s, platform::MakeSockAddr(platform::inet_addr("127.0.0.1"), peer.Port())), 0);
  const Bytes frame = LobbyFrameBytes(LOBBY_LOGOUT, {});
  // A single byte leaves the server holding an unfinished frame during the pause. The pause is
  // real time, because the peer is used here without a session and its test clock.
  ASSERT_EQ(platform::send(s, frame.data(), 1), 1);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_EQ(platform::send(s, frame.data() + 1, static_cast<int>(frame.size()) - 1), static_cast<int>(frame.size()) - 1);
  uint8_t reply[8];
  EXPECT_GT(platform::recv(s, reply, sizeof reply), 0);
  EXPECT_EQ(peer.Requests().size(), 1u);
  platform::closesocket(s);
}

// A client that connects and closes without a request leaves the server to the next one.
TEST(LobbyPeerTest, ConnectionClosedBeforeItsFrameCameWholeIsDroppedAndTheNextIsAnswered) {
  LobbyPeer peer(StandardLogin);
  const Bytes frame = LobbyFrameBytes(LOBBY_LOGOUT, {});
  // Zero bytes covers a close before anything was sent. Two bytes covers a close inside the three
  // bytes that precede a payload, where the server cannot yet know the length of the frame.
  for (const int sent : {0, 2}) {
    platform::SOCKET s = platform::socket(platform::SOCK_STREAM);
    ASSERT_EQ(platform::connect(s, platform::MakeSockAddr(platform::inet_addr("127.0.0.1"), peer.Port())), 0);
    if (sent > 0) {
      ASSERT_EQ(platform::send(s, frame.data(), sent), sent);
    }
    platform::closesocket(s);
  }
  platform::SOCKET s = platform::socket(platform::SOCK_STREAM);
  ASSERT_EQ(platform::connect(s, platform::MakeSockAddr(platform::inet_addr("127.0.0.1"), peer.Port())), 0);
  ASSERT_EQ(platform::send(s, frame.data(), static_cast<int>(frame.size())), static_cast<int>(frame.size()));
  uint8_t reply[8];
  EXPECT_GT(platform::recv(s, reply, sizeof reply), 0);
  // The count covers the three connections together: neither the empty one nor the cut one left a
  // request behind.
  EXPECT_EQ(peer.Requests().size(), 1u);
  platform::closesocket(s);
}

TEST(NetClientTest, LobbyLogoutEndsAtTheServersOk) {
  NetSession s;
  CNetClient& c = s.Client();
  ASSERT_EQ(c.Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  // Without a zone connection the log-out goes to the lobby server as a request, so the state is
  // STAT_DISCONNECTING_AUTHWORLD and not the zone state of a log-out while playing.
  c.Logout();
  EXPECT_EQ(c.GetState(), STAT_DISCONNECTING_AUTHWORLD);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED));
  EXPECT_EQ(s.Login().Requests().back().command, LOBBY_LOGOUT);
  EXPECT_EQ(c.GetState(), STAT_DISCONNECTED);
}

TEST(NetClientTest, WrongPasswordFormIsRefusedAndTheClientCanTryAgain) {
  NetSession s;
  CNetClient& c = s.Client();
  ASSERT_EQ(c.Login("127.0.0.1", kTestAccount, "xx"), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_GENERAL_FAILURE));
  // The server's refusal puts the client back in STAT_RUNNING, the state Login needs, so a second
  // try works without Disconnect and Start.
  EXPECT_EQ(c.GetState(), STAT_RUNNING);
  ASSERT_EQ(c.Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
}

TEST(NetClientTest, LoginOnlyWhenRunningAndWithAnAddress) {
  NetSession s;
  CNetClient& c = s.Client();
  // An empty address is refused before the state changes, which is why the next call still finds
  // the client running. The call after that fails because the client is already authorizing.
  EXPECT_EQ(c.Login("", kTestAccount, kTestPasswordForm), -1);
  ASSERT_EQ(c.Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  EXPECT_EQ(c.Login("127.0.0.1", kTestAccount, kTestPasswordForm), -1);
  // The index goes round three local ports: 0 to 1, 1 to 2, and 2 back to 0. It is read before
  // Start because Start is the call that moves it.
  const int portIndex = c.LocalPortIndex();
  EXPECT_EQ(c.Start(), -1);
  EXPECT_EQ(c.LocalPortIndex(), (portIndex + 1) % 3);  // moved even though Start failed
}

TEST(NetClientTest, ReplyWithoutARuleWhileAuthorizingStaysAndPollsGiveNoId) {
  NetSession s;
  CNetClient& c = s.Client();
  s.Login().SetScript([](const LobbyRequest&) { return ReplyWith(LOBBY_OK); });
  ASSERT_EQ(c.Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  // The condition polls by itself and the step helper is told to poll zero times; otherwise the
  // helper could take the poll result this test wants to see. The clock stands still so that the
  // request cannot time out meanwhile.
  ASSERT_TRUE(s.StepUntil([&] { return c.Poll(h) == 1; }, 2000, 0, 0));
  // A return value of 1 with id 0 means there was something to handle but no message to report. A
  // caller must look at the id before it uses the message.
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(c.Poll(h), 1);  // the reply stays waiting
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(c.GetState(), STAT_AUTHORIZING);
}

// One reply to the log-in request, with the message Poll must turn it into and the state the
// client must be in afterwards.
struct LoginErrorRow {
  const char* name;
  uint8_t reply;
  uint16_t message;
  int32_t state;
};
// GoogleTest finds this function by its name and argument type. Without it a failing row would be
// printed as raw bytes.
void PrintTo(const LoginErrorRow& r, std::ostream* os) { *os << r.name; }

// The rows fall into two groups. A failed log-in and an account in use leave the client running,
// so Login may be called again; the other four replies end in STAT_DISCONNECTED.
const LoginErrorRow kLoginErrors[] = {
    {"Fail", LOBBY_FAIL, MSG_NET_GENERAL_FAILURE, STAT_RUNNING},
    {"InUse", LOBBY_IN_USE, MSG_NET_IN_USE, STAT_RUNNING},
    {"Disabled", LOBBY_DISABLED, MSG_NET_DISABLED, STAT_DISCONNECTED},
    {"NoCredit", LOBBY_NO_CREDIT, MSG_NET_NO_CREDIT, STAT_DISCONNECTED},
    {"Billing", LOBBY_BILLING_ISSUE, MSG_NET_BILLING_ISSUE, STAT_DISCONNECTED},
    {"Logout", LOBBY_LOGOUT, MSG_NET_DISCONNECTED, STAT_DISCONNECTED},
};

class LoginErrorTest : public ::testing::TestWithParam<LoginErrorRow> {};

TEST_P(LoginErrorTest, ReplyBecomesMessageAndState) {
  NetSession s;
  const LoginErrorRow row = GetParam();
  s.Login().SetScript([&](const LobbyRequest&) { return ReplyWith(row.reply); });
  ASSERT_EQ(s.Client().Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(row.message));
  EXPECT_EQ(s.Client().GetState(), row.state);
  // In STAT_DISCONNECTED a further poll reports the disconnect again. The record is cleared first
  // because in the Logout row the reply itself already became the same message, and the old entry
  // would pass for the new one.
  if (row.state == STAT_DISCONNECTED) {
    s.Polled().clear();
    s.Step();
    ASSERT_FALSE(s.Polled().empty());
    EXPECT_EQ(s.Polled().back().id, MSG_NET_DISCONNECTED);
  }
}
// The last argument turns the row's name into part of the test name. GoogleTest accepts letters,
// digits and underscores there and wants each name once, so a new row needs a name of its own
// without spaces.
INSTANTIATE_TEST_SUITE_P(Rows, LoginErrorTest, ::testing::ValuesIn(kLoginErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetClientTest, LoginReplyInPiecesIsAssembled) {
  NetSession s;
  // The first piece is the command byte alone, so even the three bytes in front of the payload
  // arrive apart. The client must hold what it has and act when the frame is whole. The payload is
  // 13 bytes, the room for a 12 character name and its terminator.
  s.Login().SetScript([](const LobbyRequest&) {
    return LobbyAction{LobbyAction::kReply, LobbyFrameBytes(LOBBY_LOGIN_OK, Bytes{'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {1, 2, 4}};
  });
  ASSERT_EQ(s.Client().Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  EXPECT_STREQ(s.Client().AccountName(), "AB");
}

TEST(NetClientTest, LoginAccountTextWithoutTerminatorIsCut) {
  NetSession s;
  // Forty characters and no zero among them: the client must neither copy past its own buffer nor
  // read on in search of an end. It keeps 12 characters and adds the terminator.
  s.Login().SetScript([](const LobbyRequest&) { return ReplyWith(LOBBY_LOGIN_OK, Bytes(40, 'Z')); });
  ASSERT_EQ(s.Client().Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  EXPECT_EQ(std::string(s.Client().AccountName()), std::string(12, 'Z'));
}

// Log-in and the world list, leaving the client in STAT_AUTHORIZED.
void ReachWorldList(NetSession& s) {
  // A failing ASSERT returns from this helper, not from the test that called it. A test that must
  // stop there as well wraps the call in ASSERT_NO_FATAL_FAILURE, as is done further down for
  // other helpers.
  ASSERT_EQ(s.Client().Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  s.Client().WorldListOp(3, nullptr);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_WORLD_LIST));
}

// Log-in and selection of world 1, leaving the client in STAT_LOBBY.
void ReachLobby(NetSession& s) {
  ReachWorldList(s);
  ASSERT_EQ(s.Client().SelectWorld(1), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_WORLD_OK));
}

TEST(NetClientTest, WorldListOfTwentyOneEntriesIsRefused) {
  NetSession s;
  ASSERT_EQ(s.Client().Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  // Set after the log-in, because the log-in is answered by the same server and needs its standard
  // script. The payload is well formed for 21 entries, so the count is what gets it refused, and
  // the refusal costs the connection.
  s.Login().SetScript([](const LobbyRequest&) { return ReplyWith(LOBBY_WORLD_LIST, WorldListPayload(21)); });
  s.Client().WorldListOp(3, nullptr);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED));
  EXPECT_EQ(s.Client().GetLastError(), 8u);
  EXPECT_FALSE(s.Received(MSG_NET_WORLD_LIST));
}

TEST(NetClientTest, WorldListWithWrongLengthIsDroppedWithoutMessage) {
  NetSession s;
  ASSERT_EQ(s.Client().Login("127.0.0.1", kTestAccount, kTestPasswordForm), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_LOGIN_OK));
  // One byte less than two entries need, so the length no longer agrees with the count. Unlike a
  // list with too many entries, this one does not end the connection; it is passed over and the
  // client is left with no list.
  Bytes bad = WorldListPayload(2);
  bad.pop_back();
  s.Login().SetScript([&](const LobbyRequest&) { return ReplyWith(LOBBY_WORLD_LIST, bad); });
  s.Client().WorldListOp(3, nullptr);
  EXPECT_FALSE(s.StepUntilMessage(MSG_NET_WORLD_LIST, 300));
  // Starts at 7 so that the zero afterwards shows the call wrote the count although it returned
  // null.
  uint16_t count = 7;
  EXPECT_EQ(s.Client().WorldListOp(1, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s.Client().SelectWorld(1), -1);
  // Error 9 belongs to selecting with no list at hand, whereas error 10 in the next test belongs
  // to a number past the end of a list that is there.
  EXPECT_EQ(s.Client().GetLastError(), 9u);
}

TEST(NetClientTest, SelectingPastTheListFails) {
  NetSession s;
  ReachWorldList(s);
  // The list has two worlds and selection counts from 1, so 3 is the first number past the end.
  EXPECT_EQ(s.Client().SelectWorld(3), -1);
  EXPECT_EQ(s.Client().GetLastError(), 10u);
}

TEST(NetClientTest, WorldRefusalAndSilenceReportGeneralFailure) {
  NetSession s;
  ReachWorldList(s);
  s.World().SetScript([](const LobbyRequest&) { return ReplyWith(LOBBY_FAIL); });
  ASSERT_EQ(s.Client().SelectWorld(1), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_GENERAL_FAILURE));
  EXPECT_EQ(s.Client().GetState(), STAT_AUTHORIZED);

  // The refusal above left a general failure in the record. It has to go before the silent case,
  // which first checks that no such message has come and then waits for one.
  s.Polled().clear();
  s.World().SetScript([](const LobbyRequest&) { return LobbyAction{LobbyAction::kSilence, {}, {}}; });
  ASSERT_EQ(s.Client().SelectWorld(1), 0);
  // Steps of zero milliseconds give the sockets real time while the test clock stands still. The
  // request is thus known to have arrived before the clock moves, and the five seconds that follow
  // are counted from a definite point.
  ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() >= 2; }, 2000, 0));
  for (int i = 0; i < 5; ++i) s.Step(1000);
  EXPECT_FALSE(s.Received(MSG_NET_GENERAL_FAILURE));  // 5 s: still waiting
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_GENERAL_FAILURE, 20, 1000));
  EXPECT_EQ(s.Client().GetState(), STAT_AUTHORIZED);
}

TEST(NetClientTest, LobbyRequestOnAClosedConnectionTimesOut) {
  NetSession s;
  ReachLobby(s);
  s.World().SetScript([](const LobbyRequest&) { return LobbyAction{LobbyAction::kClose, {}, {}}; });
  uint8_t b = 1;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), 0);
  // The first request on record is the world selection, so the second is the message sent here.
  ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() >= 2; }, 2000, 0));
  // The closed connection is not reported when it closes. The client still waits for the request
  // to time out and then reports a general failure, staying in the lobby. Forty steps of a second
  // leave ample room for that.
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_GENERAL_FAILURE, 40, 1000));
  EXPECT_EQ(s.Client().GetState(), STAT_LOBBY);
}

struct LobbyAnswerRow {
  const char* name;
  uint8_t reply;
  uint16_t message;  // 0: nothing is reported
};
void PrintTo(const LobbyAnswerRow& r, std::ostream* os) { *os << r.name; }

// The third row uses a command that means something during log-in but has no rule in the lobby. It
// must be taken out of the way without a message.
const LobbyAnswerRow kLobbyAnswers[] = {
    {"OkIsRequestOk", LOBBY_OK, MSG_NET_REQUEST_OK},
    {"FailIsGeneralFailure", LOBBY_FAIL, MSG_NET_GENERAL_FAILURE},
    {"OtherCommandIsConsumedSilently", LOBBY_LOGIN_OK, 0},
};

class LobbyAnswerTest : public ::testing::TestWithParam<LobbyAnswerRow> {};

TEST_P(LobbyAnswerTest, ReplyInTheLobbyBecomesMessageAndKeepsTheState) {
  NetSession s;
  ReachLobby(s);
  const LobbyAnswerRow row = GetParam();
  s.World().SetScript([&](const LobbyRequest&) { return ReplyWith(row.reply); });
  s.Polled().clear();
  uint8_t b = 1;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), 0);
  if (row.message != 0) {
    ASSERT_TRUE(s.StepUntilMessage(row.message));
    EXPECT_EQ(s.Polled().size(), 1u);
  } else {
    // There is no message to wait for in the silent row. The test waits until the server has the
    // request, the second after the world selection, and then takes fifty more steps so that a
    // wrongly reported reply would have time to appear.
    ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() >= 2; }, 2000, 0));
    for (int i = 0; i < 50; ++i) s.Step();
    EXPECT_TRUE(s.Polled().empty());
  }
  EXPECT_EQ(s.Client().GetState(), STAT_LOBBY);
  // The reply was consumed: the next request gets its own answer.
  s.World().SetScript([](const LobbyRequest&) { return ReplyWith(LOBBY_OK); });
  s.Polled().clear();
  // A reply left behind would keep the client from reading the new one, so the second request and
  // its own LOBBY_OK are the proof that the first reply was removed.
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_REQUEST_OK));
  EXPECT_EQ(s.Client().GetState(), STAT_LOBBY);
}
INSTANTIATE_TEST_SUITE_P(Rows, LobbyAnswerTest, ::testing::ValuesIn(kLobbyAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetClientTest, LobbyReplyOf1024BytesIsReadAnd1025Disconnects) {
  NetSession s;
  ReachLobby(s);
  // The length is little-endian: 0xFC + 0x03 * 256 = 1020. With the four bytes of id and length
  // the payload is exactly 1024, the largest the client accepts.
  Bytes inner{0x11, 0x22, 0xFC, 0x03};  // id 0x2211, m = 1020
  inner.resize(1024, 0x5A);
  s.World().SetScript([&](const LobbyRequest&) { return ReplyWith(LOBBY_GAME_MSG, inner); });
  uint8_t b = 1;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), 0);
  ASSERT_TRUE(s.StepUntilMessage(0x2211));
  EXPECT_EQ(s.Polled().back().data.size(), 1020u);
  // The script refers to this same vector, so the next request is answered with 1025 bytes without
  // setting a new script. The length field still says 1020; it is the size of the frame that ends
  // the connection.
  inner.push_back(0);
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED));
  EXPECT_EQ(s.Client().GetLastError(), 8u);
}

TEST(NetClientTest, LobbyGameMessageLongerThanItsFrameIsDropped) {
  NetSession s;
  ReachLobby(s);
  // The inner length says 50 while two data bytes follow. The frame itself is whole, so the
  // message is dropped and the connection and the state stay as they were.
  const Bytes lying{0x11, 0x22, 50, 0, 1, 2};
  s.World().SetScript([&](const LobbyRequest&) { return ReplyWith(LOBBY_GAME_MSG, lying); });
  uint8_t b = 1;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), 0);
  ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() >= 2; }, 2000, 0));
  for (int i = 0; i < 50; ++i) s.Step();
  EXPECT_FALSE(s.Received(0x2211));
  EXPECT_EQ(s.Client().GetState(), STAT_LOBBY);
}

TEST(NetClientTest, LobbyMessageTooLongForTheFrameIsAFailure) {
  NetSession s;
  ReachLobby(s);
  // On the wire the data has 20 bytes in front: three of the frame, 13 of the account name and
  // four of id and length. 1005 bytes thus make a frame of 1025, and Send refuses it without
  // sending.
  Bytes big(1005, 1);
  EXPECT_EQ(s.Client().Send(MsgHeader{0x2039, static_cast<uint16_t>(big.size()), big.data()}, 0), -1);
}

TEST(NetClientTest, NewRequestWhileOneIsOutstandingTakesTheSlot) {
  NetSession s;
  ReachLobby(s);
  s.World().SetScript([](const LobbyRequest& r) {
    // Byte 17 is the first data byte, after the 13 byte name and the four bytes of id and length.
    // The value tells the two requests apart: 1 is left unanswered, 2 gets the standard reply.
    if (r.payload.size() > 17 && r.payload[17] == 1) return LobbyAction{LobbyAction::kSilence, {}, {}};
    return StandardWorld(r);
  });
  uint8_t one = 1, two = 2;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &one}, 0), 0);
  ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() >= 2; }, 2000, 0));
  // The client keeps one lobby request at a time. The second send replaces the one still waiting,
  // so 0x2042 arrives without the first having timed out, and the first request's 0x203A does not
  // arrive.
  ASSERT_EQ(s.Client().Send(MsgHeader{0x2041, 1, &two}, 0), 0);
  ASSERT_TRUE(s.StepUntilMessage(0x2042));
  EXPECT_FALSE(s.Received(0x203A));
}

struct EnterErrorRow {
  const char* name;
  uint8_t reply;
  uint16_t message;
};
void PrintTo(const EnterErrorRow& r, std::ostream* os) { *os << r.name; }
const EnterErrorRow kEnterErrors[] = {
    {"CharDisabled", LOBBY_CHAR_DISABLED, MSG_NET_CHAR_DISABLED},
    {"ZoneUnavailable", LOBBY_ZONE_UNAVAILABLE, MSG_NET_ZONE_UNAVAILABLE},
};
class EnterWorldErrorTest : public ::testing::TestWithParam<EnterErrorRow> {};

TEST_P(EnterWorldErrorTest, ReplyBecomesMessage) {
  NetSession s;
  ReachLobby(s);
  const EnterErrorRow row = GetParam();
  s.World().SetScript([&](const LobbyRequest&) { return ReplyWith(row.reply); });
  ASSERT_EQ(s.Client().EnterWorld(1), 0);
  ASSERT_TRUE(s.StepUntilMessage(row.message));
  // These refusals are reported but do not take the client back to the lobby state; it stays in
  // STAT_GETTING_ZONE_INFO.
  EXPECT_EQ(s.Client().GetState(), STAT_GETTING_ZONE_INFO);
}
INSTANTIATE_TEST_SUITE_P(Rows, EnterWorldErrorTest, ::testing::ValuesIn(kEnterErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetClientTest, PollThatConnectsTheZoneHasNoIdAndZoneOkFollows) {
  NetSession s;
  ReachLobby(s);
  CNetClient& c = s.Client();
  ASSERT_EQ(c.EnterWorld(1), 0);
  uint8_t buffer[kMaxMsgLength];
  MsgHeader h{0, 0, buffer};
  int rc = 0;
  // The test needs the result of the very poll that changes the state. It therefore polls inside
  // the condition and keeps the result, with the helper's own polls set to zero; a poll made by
  // the helper could be the one that connects and its result would be lost here.
  ASSERT_TRUE(s.StepUntil([&] {
    rc = c.Poll(h);
    return c.GetState() != STAT_GETTING_ZONE_INFO;
  }, 2000, 0, 0));
  EXPECT_EQ(rc, 1);
  // The poll that takes the world server's answer starts the zone connection but has nothing to
  // tell yet. The zone is reported by a later poll, once it has answered the hello.
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(c.GetState(), STAT_CONNECTING_TO_ZONE);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK));
}

TEST(NetClientTest, ZoneRefusingTheHelloReportsZoneFailOnEveryPoll) {
  NetSession s;
  ReachLobby(s);
  s.Zone().Script().hello = ZoneScript::kRefuse;
  ASSERT_EQ(s.Client().EnterWorld(1), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_FAIL));
  s.Polled().clear();
  s.Step();
  s.Step();
  // Each plain step polls once, so two steps give two messages: the failure is a lasting state
  // that is reported again, not an event reported once.
  ASSERT_EQ(s.Polled().size(), 2u);
  EXPECT_EQ(s.Polled()[1].id, MSG_NET_ZONE_FAIL);
}

// The zone's answer taken during the hello wait counts as a received datagram.
TEST(NetClientTest, HelloAnswerCountsAsReceived) {
  NetSession s;
  ReachLobby(s);
  ASSERT_EQ(s.Client().ToggleNetLog("Hero", 1), 0);
  s.Zone().Script().hello = ZoneScript::kRefuse;
  ASSERT_EQ(s.Client().EnterWorld(1), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_FAIL));
  EXPECT_EQ(GlobalNetLogStats().received.load(), 1u);
  ASSERT_EQ(s.Client().ToggleNetLog("Hero", 1), 0);
}

TEST(NetClientTest, SilentZoneGetsSixMoreHellosThenConnectFailed) {
  NetSession s;
  ReachLobby(s);
  s.Zone().Script().hello = ZoneScript::kSilent;
  ASSERT_EQ(s.Client().EnterWorld(1), 0);
  // The clock is read once the client is connecting to the zone, so the time spent on the world
  // server's reply is not part of the measurement.
  ASSERT_TRUE(s.StepUntil([&] { return s.Client().GetState() == STAT_CONNECTING_TO_ZONE; }));
  const uint32_t start = s.Clock().Now();
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_CONNECT_FAILED, 100, 1000));
  // Seven is the first hello and six repeats. At one repeat every 6 s that is 6 * 6 = 36 s; the
  // clock moves a second per step, hence the room up to 38 s.
  EXPECT_EQ(s.Zone().HelloCount(), 7);
  const uint32_t took = s.Clock().Now() - start;
  EXPECT_GE(took, 36000u);
  EXPECT_LE(took, 38000u);
}

TEST(NetClientTest, DatagramFromAnotherLocalAddressIsIgnored) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  const uint32_t dropped = s.Client().DroppedDatagrams();
  platform::SOCKET stranger = platform::socket(platform::SOCK_DGRAM);
  ASSERT_EQ(platform::bind(stranger, platform::MakeSockAddr(platform::inet_addr("127.0.0.2"), 0)), 0);
  const Bytes forged{PKT_DATA, 0, 3, 0, 1, 0, 0x99, 0x99, 7};
  ASSERT_EQ(platform::sendto(stranger, forged.data(), static_cast<int>(forged.size()), s.Zone().ClientAddress()),
            static_cast<int>(forged.size()));
  // The step helper waits until the client has seen as many datagrams as it was told of. One sent
  // outside the zone peer's own bookkeeping has to be reported, and a dropped one counts as seen.
  s.NoteSentToClient(1);
  for (int i = 0; i < 20; ++i) s.Step(10, 10);
  platform::closesocket(stranger);
  EXPECT_EQ(s.Client().DroppedDatagrams(), dropped + 1);
  EXPECT_FALSE(s.Received(0x9999));
}

TEST(NetClientTest, LyingDatagramsFromTheZoneAreDroppedAndTheRestStillArrives) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  const uint32_t dropped = s.Client().DroppedDatagrams();
  // The first four bytes are the packet type, its number, its class and a compression flag; a
  // message follows as length, id and data, both numbers little-endian. This one claims 40 data
  // bytes and has one.
  s.Zone().SendRaw(Bytes{PKT_DATA, 0, 1, 0, 40, 0, 0x21, 0x21, 1});         // message past the body
  s.Zone().SendRaw(Bytes{PKT_DATA_ACK, 0, 1, 0, 1, 2, 3});                    // ack block cut short
  s.Zone().SendRaw(Bytes{PKT_ZONE_PORT, 0, 1, 0, 7});                          // port cut short
  s.Zone().SendRaw(Bytes{PKT_DATA, 0, 1, 1, 0xEE, 0xEE, 0xEE});               // bad compression
  s.Zone().SendRaw(Bytes{PKT_DATA});                                           // no header
  // One byte above the limit, so the case tests the limit itself and not merely a very large size.
  Bytes oversized(kMaxDatagram + 1, 0);
  oversized[0] = PKT_DATA;
  s.Zone().SendRaw(oversized);                                                 // longer than a datagram may be
  s.Zone().SendRaw(Bytes{PKT_DATA, 0, 1, 0, 1, 0, 0x22, 0x22, 5});            // fine
  s.NoteSentToClient(7);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(s.StepUntilMessage(0x2222, 100, 10, 10));
  // Every one counts as seen: the step helper never waits out its bound for a missing one.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Six of the seven are faulty and each is counted once. The good one comes last, so its arrival
  // shows that the faulty ones neither stopped the receive thread nor ended the connection.
  EXPECT_EQ(s.Client().DroppedDatagrams(), dropped + 6);
  EXPECT_FALSE(s.Received(0x2121));
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

TEST(NetClientTest, ClassZeroHasNoPlaceOnTheZoneConnection) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  uint8_t b = 1;
  // Class 0 serves lobby messages and class 2 is not accepted either, although the same message
  // goes out as class 1.
  EXPECT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 0), -1);
  EXPECT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 2), -1);
  EXPECT_EQ(s.Client().Send(MsgHeader{0x2039, 1, &b}, 1), 0);
}

TEST(NetClientTest, OversizedMessageIsAFailureInEitherSendBranch) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // The same message is sent twice because Send handles a message differently when a flush is due
  // and when it is not. Both ways must refuse the size.
  Bytes big(1529, 1);
  const MsgHeader h{0x3000, static_cast<uint16_t>(big.size()), big.data()};
  EXPECT_EQ(s.Client().Send(h, 3), -1);  // flush branch
  EXPECT_EQ(s.Client().Send(h, 3), -1);  // between flushes
}

TEST(NetClientTest, ControlMessagesBecomeControlPackets) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // With the leave left unanswered, the quit request cannot lead to a disconnect, and the state at
  // the end shows what the client does on its own.
  s.Zone().Script().answerLeave = false;
  EXPECT_EQ(s.Client().Send(MsgHeader{MSG_QUIT_CANCEL, 0, nullptr}, 3), 0);
  EXPECT_EQ(s.Client().Send(MsgHeader{MSG_LOAD_PROGRESS, 0, nullptr}, 3), 0);
  EXPECT_EQ(s.Client().Send(MsgHeader{MSG_NET_CONTROL_61, 0, nullptr}, 3), 0);
  EXPECT_EQ(s.Client().Send(MsgHeader{MSG_QUIT_REQUEST, 0, nullptr}, 3), 0);
  s.Step(0, 0);  // each went out at once: no poll, no time passed
  EXPECT_EQ(s.Zone().CountOf(PKT_QUIT_CANCEL), 1);
  EXPECT_EQ(s.Zone().CountOf(PKT_LOAD_PROGRESS), 1);
  EXPECT_EQ(s.Zone().CountOf(PKT_CONTROL_61), 1);
  EXPECT_EQ(s.Zone().CountOf(PKT_LEAVE), 1);
  EXPECT_EQ(s.Zone().HandledCountOf(PKT_LEAVE), 1);
  EXPECT_EQ(s.Zone().HandledCountOf(PKT_QUIT_CANCEL), 1);
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);  // a quit request is the zone's to answer
}

TEST(NetClientTest, ZoneLeaveWithoutAnswerEndsAfterSixSeconds) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.Zone().Script().answerLeave = false;
  s.Client().Logout();
  // Five seconds of silence must not be enough. The following wait allows up to five more steps of
  // a second, within which the six second limit falls.
  for (int i = 0; i < 5; ++i) s.Step(1000);
  EXPECT_FALSE(s.Received(MSG_NET_DISCONNECTED));
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED, 5, 1000));
}

TEST(NetClientTest, ZoneLeavePacketDisconnects) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // Number 1 and class 3 make this a reliable packet. Without any Logout from the client, the
  // zone's leave alone ends the connection.
  s.Zone().SendPacket(PKT_LEAVE, 1, 3, {});
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED, 100, 10, 5));
  EXPECT_EQ(s.Client().GetState(), STAT_DISCONNECTED);
}

// Builds a zone-information body: a word at 0, zone ids from byte 4 on, and the number of zones in
// the single byte 260. The second id is written whatever the count says, so the count alone
// decides how many are meant. Byte 261 is filled to show whether a reader takes more than one byte
// for the count.
Bytes ZoneInfoBlock(uint8_t count, uint32_t firstId) {
  Bytes b(kZoneInfoSize, 0);
  platform::StoreU32LE(b.data(), 12);
  platform::StoreU32LE(b.data() + 4, firstId);
  platform::StoreU32LE(b.data() + 8, firstId + 1);
  b[260] = count;
  b[261] = 0xEE;  // reserved
  return b;
}

TEST(NetClientTest, ZoneInformationWithTwoZonesRequestsNoTransfer) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.Zone().SendPacket(PKT_ZONE_INFO, 200, 3, ZoneInfoBlock(2, 31));
  ASSERT_TRUE(s.StepUntilMessage(MSG_END_OF_ZONE, 100, 10, 5));
  EXPECT_EQ(s.Polled().back().data.size(), kZoneInfoSize);
  // Reading four bytes here would give 0xEE02 if the filled byte 261 had come through. The value 2
  // shows that the client clears the bytes after the count before it passes the block on.
  EXPECT_EQ(platform::LoadU32LE(s.Polled().back().data.data() + 260), 2u);
  EXPECT_EQ(platform::LoadU32LE(s.Polled().back().data.data() + 8), 32u);
  // Two zones leave a choice open, so the client reports them and requests nothing. The ten steps
  // give a wrongly sent transfer request time to reach the zone.
  for (int i = 0; i < 10; ++i) s.Step();
  EXPECT_EQ(s.Zone().CountOf(PKT_ZONE_TRANSFER), 0);
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

TEST(NetClientTest, ZoneTransferToAnotherServerGoesThroughTheWorldServer) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.Polled().clear();
  // Requests from log-in and world entry are already on record. The count taken here is also the
  // index of the first request made because of the transfer.
  const size_t before = s.World().Requests().size();
  s.Zone().SendPacket(PKT_ZONE_INFO, 201, 3, ZoneInfoBlock(1, 55));
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().CountOf(PKT_ZONE_TRANSFER) == 1; }, 200, 10, 5));
  // A block with a single zone is acted on without the game: the client asks for that zone, here
  // id 55, the block's first.
  EXPECT_EQ(s.Zone().LastTransferZone(), 55u);
  // Accepted: the world server is asked (from the main thread) and names the zone again, which
  // the client greets again (within 6 s) before it plays on.
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK, 1000, 10, 5));
  ASSERT_GT(s.World().Requests().size(), before);
  EXPECT_EQ(s.World().Requests()[before].command, LOBBY_ZONE_CHANGE);
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

// The world server names the zone already in use: no new socket, the zone is greeted again at
// once, and the zone is reported connected on its answer, not before; after the zone's acceptance
// (STAT_ZONING_W) and when the acceptance was lost and the transfer's repeat asked the world
// server (STAT_ZONING) alike.
struct ZoneInUseRow {
  const char* name;
  ZoneScript::Transfer transfer;
  int transferRequests;  // the transfer requests the zone saw by the time the world server answered
};
void PrintTo(const ZoneInUseRow& r, std::ostream* os) { *os << r.name; }
const ZoneInUseRow kZoneInUseRows[] = {{"AfterTheZonesAcceptance", ZoneScript::kAccept, 1},
                                       {"AcceptanceLostAndTheRepeatAskedTheWorldServer", ZoneScript::kIgnore, 2}};
class ZoneInUseTest : public ::testing::TestWithParam<ZoneInUseRow> {};

TEST_P(ZoneInUseTest, TransferNamingTheAddressInUseGreetsTheZoneAtOnceAndReportsItConnectedOnItsAnswer) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  const int hellos = s.Zone().HelloCount();
  s.Zone().Script().transfer = GetParam().transfer;
  // A zone that answered at once would take the client through STAT_CONNECTING_TO_ZONE before the
  // test could look. Silence holds it there.
  s.Zone().Script().hello = ZoneScript::kSilent;  // the answer held back at first
  s.Polled().clear();
  const size_t asked = s.World().Requests().size();
  s.Zone().SendPacket(PKT_ZONE_INFO, 201, 3, ZoneInfoBlock(1, 55));
  ASSERT_TRUE(s.StepUntil([&] { return s.Client().GetState() == STAT_CONNECTING_TO_ZONE; }, 400, 100, 5));
  EXPECT_EQ(s.Zone().CountOf(PKT_ZONE_TRANSFER), GetParam().transferRequests);
  ASSERT_EQ(s.World().Requests().size(), asked + 1);
  EXPECT_EQ(s.World().Requests()[asked].command, LOBBY_ZONE_CHANGE);
  // Greeted at once: the hello arrives while the test clock stands still.
  const uint32_t connecting = s.Clock().Now();
  // Steps of zero milliseconds rule out the timed repeat as the source of this hello: the
  // connection itself must have sent it.
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().HelloCount() > hellos; }, 20000, 0, 5));
  EXPECT_EQ(s.Clock().Now() - connecting, 0u);
  // Unanswered, the zone is not reported connected; the hello goes again after 6 s.
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().HelloCount() > hellos + 1; }, 100, 100, 5));
  EXPECT_FALSE(s.Received(MSG_NET_ZONE_OK));
  EXPECT_EQ(s.Client().GetState(), STAT_CONNECTING_TO_ZONE);
  // Answered: connected, with the world server's entry.
  s.Zone().Script().hello = ZoneScript::kAnswerPort;
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK, 400, 100, 5));
  const Bytes reply = ZoneInfoReplyPayload("127.0.0.1");
  // The message carries the start of the world server's reply, kZoneEntrySize bytes; what follows
  // them in the reply is not part of it.
  EXPECT_EQ(s.Polled().back().data, Bytes(reply.begin(), reply.begin() + kZoneEntrySize));
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
  EXPECT_FALSE(s.Received(MSG_NET_ZONE_CONNECT_FAILED));
  // Repeating the hello must not ask the world server again, so the one request from the transfer
  // is still the last.
  EXPECT_EQ(s.World().Requests().size(), asked + 1);
}
INSTANTIATE_TEST_SUITE_P(Rows, ZoneInUseTest, ::testing::ValuesIn(kZoneInUseRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetClientTest, RefusedZoneChangeIsAskedAgainUntilTheWorldServerNamesTheZone) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  int refusals = 1;
  s.World().SetScript([&](const LobbyRequest& r) {
    // Refuses the first zone change and passes later ones, and requests of other kinds, to the
    // standard script. The counter lives in the test, so the script changes its answer without
    // being replaced.
    if (r.command == LOBBY_ZONE_CHANGE && refusals > 0) {
      --refusals;
      return ReplyWith(LOBBY_FAIL);
    }
    return StandardWorld(r);
  });
  s.Polled().clear();
  const size_t before = s.World().Requests().size();
  s.Zone().SendPacket(PKT_ZONE_INFO, 203, 3, ZoneInfoBlock(1, 57));
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK, 1000, 10, 5));
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
  // The refusal reports nothing of its own; the change is requested a second time.
  EXPECT_FALSE(s.Received(MSG_NET_GENERAL_FAILURE));
  EXPECT_FALSE(s.Received(MSG_NET_ZONE_FAIL));
  EXPECT_FALSE(s.Received(MSG_NET_ZONE_CONNECT_FAILED));
  // Exactly two requests: the refused one and its repeat. A third would mean that the client went
  // on asking after it had its answer.
  ASSERT_EQ(s.World().Requests().size(), before + 2);
  EXPECT_EQ(s.World().Requests()[before].command, LOBBY_ZONE_CHANGE);
  EXPECT_EQ(s.World().Requests()[before + 1].command, LOBBY_ZONE_CHANGE);
}

TEST(NetClientTest, ZoneTransferServedByTheSameZoneServer) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.Polled().clear();
  s.Zone().Script().transfer = ZoneScript::kSameServer;
  s.Zone().SendPacket(PKT_ZONE_INFO, 202, 3, ZoneInfoBlock(1, 56));
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK, 400, 10, 5));
  // The reported entry is the one from entering the world, brought up to date. Byte 4 still has
  // 0xA0 + 4 = 0xA4 from the counting pattern, while the words at 0 and 12 carry what the zone
  // sent with the change.
  const Bytes entry = s.Polled().back().data;
  EXPECT_EQ(platform::LoadU32LE(entry.data()), 0x77u);
  EXPECT_EQ(entry[4], 0xA4);  // character id kept
  EXPECT_EQ(platform::LoadF32LE(entry.data() + 12), 1.5f);
}

TEST(NetClientTest, WorldServersAnswerDuringTheTransferIsTakenWhileZoneMessagesWaitOnEveryPoll) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // The zone leaves the transfer unanswered: its repeat asks the world server, which names the zone in use.
  s.Zone().Script().transfer = ZoneScript::kIgnore;
  s.Polled().clear();
  s.Zone().SendPacket(PKT_ZONE_INFO, 206, 3, ZoneInfoBlock(1, 60));
  // The request count is taken while the transfer is running and before its repeat, so the world
  // server's request caused by the repeat is the next one.
  ASSERT_TRUE(s.StepUntil([&] { return s.Client().GetState() == STAT_ZONING; }, 100, 10, 5));
  const size_t asked = s.World().Requests().size();
  // Two game messages a step and one poll a step: a message waits on every poll.
  bool ok = false;
  for (int step = 0; step < 300 && !ok; ++step) {
    // Two messages in and one poll per step mean that the queue grows. A client that looked at the
    // world server only when no zone message was waiting would not get to the answer. The packets
    // may share number 0 because class 1 is unreliable.
    for (int i = 0; i < 2; ++i) s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(0x5005, {9}));
    s.Step(50, 1);
    ok = s.Received(MSG_NET_ZONE_OK);
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
  EXPECT_FALSE(s.Received(MSG_NET_ZONE_CONNECT_FAILED));
  // Taken on the first poll after the first repeat's answer.
  ASSERT_EQ(s.World().Requests().size(), asked + 1);
  EXPECT_EQ(s.World().Requests()[asked].command, LOBBY_ZONE_CHANGE);
  // The first request and one repeat. More would mean that the answer had been left lying until a
  // later repeat.
  EXPECT_EQ(s.Zone().CountOf(PKT_ZONE_TRANSFER), 2);
}

TEST(NetClientTest, RefusedZoneTransferReportsZoneFail) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // Here the zone answers and says no, so the client reports a zone failure without waiting for
  // repeats or going on to another server.
  s.Zone().Script().transfer = ZoneScript::kRefuseTransfer;
  s.Zone().SendPacket(PKT_ZONE_INFO, 203, 3, ZoneInfoBlock(1, 57));
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_FAIL, 400, 10, 5));
  EXPECT_EQ(s.Client().GetState(), STAT_ZONE_FAIL);
}

// A zone transfer that neither the zone nor the world server answers.
void StartUnansweredTransfer(NetSession& s) {
  ASSERT_TRUE(s.ReachPlaying());
  s.Zone().Script().transfer = ZoneScript::kIgnore;
  // The world server closes instead of answering, because the client turns to it when the zone
  // stays silent. Leaving its standard script in place would let the transfer succeed by that
  // road.
  s.World().SetScript([](const LobbyRequest&) { return LobbyAction{LobbyAction::kClose, {}, {}}; });
  s.Zone().SendPacket(PKT_ZONE_INFO, 204, 3, ZoneInfoBlock(1, 58));
}

// The receive thread starts the transfer; on a busy machine it may take long to get there.
struct UnansweredTransferRow {
  const char* name;
  int receiveDelayMs;  // the receive thread held this long in its zone-information handling
};
void PrintTo(const UnansweredTransferRow& r, std::ostream* os) { *os << r.name; }
const UnansweredTransferRow kUnansweredTransferRows[] = {{"Promptly", 0}, {"ReceiveThreadHeldUp", 400}};
class UnansweredTransferTest : public ::testing::TestWithParam<UnansweredTransferRow> {};

TEST_P(UnansweredTransferTest, ZoneTransferWithoutAnswerGivesUpAfterFiveRepeats) {
  const int delayMs = GetParam().receiveDelayMs;
  // The debug sink is called on the thread that writes the line, so sleeping in it holds up the
  // receive thread at a known place. Other lines pass without delay.
  platform::SetDebugSink([delayMs](const char* line) {
    if (std::strncmp(line, "END OF ZONE", 11) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  });
  // Takes the sink out again even when an ASSERT returns early. It is declared before the session
  // and so destroyed after it: the sink stays in place until the client's threads have ended.
  struct SinkBack {
    ~SinkBack() { platform::SetDebugSink(nullptr); }
  } sinkBack;
  NetSession s;
  ASSERT_NO_FATAL_FAILURE(StartUnansweredTransfer(s));
  ASSERT_TRUE(s.StepUntil([&] { return s.Client().GetState() == STAT_ZONING; }, 100, 10, 5));
  const uint32_t start = s.Clock().Now();
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_CONNECT_FAILED, 400, 250, 5));
  // The first request and five repeats make six. Each is given 6 s, so giving up takes 6 * 6 = 36
  // s; the extra second covers the 250 ms steps. The delay of the receive thread is real time and
  // must not change these numbers.
  EXPECT_EQ(s.Zone().CountOf(PKT_ZONE_TRANSFER), 6);
  EXPECT_GE(s.Clock().Now() - start, 36000u);
  EXPECT_LE(s.Clock().Now() - start, 37000u);
}
INSTANTIATE_TEST_SUITE_P(Rows, UnansweredTransferTest, ::testing::ValuesIn(kUnansweredTransferRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetClientTest, MessageTakenWhenTheTransferGivesUpIsStillReported) {
  NetSession s;
  ASSERT_NO_FATAL_FAILURE(StartUnansweredTransfer(s));
  // The sixth request is the last, so from here a single wait of 6 s separates the client from
  // giving up.
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().CountOf(PKT_ZONE_TRANSFER) == 6; }, 400, 250, 5));
  s.Polled().clear();
  // The give-up and a game message fall on the same poll.
  s.Clock().Advance(6000);
  s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(0x5005, {9}));
  s.Step(0, 1);
  ASSERT_EQ(s.Polled().size(), 1u);
  // One poll can return one message. The game message comes first and the failure is kept for the
  // next poll; neither may be lost to the other.
  EXPECT_EQ(s.Polled()[0].id, 0x5005);
  s.Step(0, 1);
  ASSERT_EQ(s.Polled().size(), 2u);
  EXPECT_EQ(s.Polled()[1].id, MSG_NET_ZONE_CONNECT_FAILED);
}

// The zone serves the new zone itself: its zone-change message is the zone connected.
TEST(NetClientTest, ZoneChangeMessageReportsTheZoneConnectedAndLeavesAnAcknowledgementQueued) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.Zone().Script().transfer = ZoneScript::kSameServer;
  s.Polled().clear();
  s.Zone().SendPacket(PKT_ZONE_INFO, 205, 3, ZoneInfoBlock(1, 59));
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK, 400, 250, 1));
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
  EXPECT_FALSE(s.Received(MSG_NET_ZONE_CONNECT_FAILED));
  EXPECT_TRUE(s.Client().HasUnacknowledged());  // the acknowledgement packet waits for the next flush
  // Counted before the flush, because the waiting acknowledgement and the poll's own both have to
  // be seen to leave.
  const int acks = s.Zone().CountOf(PKT_DATA_ACK);
  // Time passes without a poll, 600 ms being more than the 500 ms between the poll's
  // acknowledgements, so the next poll is sure to find one due.
  s.Step(600, 0);
  s.Step(10, 1);  // the poll's 500 ms acknowledgement flushes it along with its own
  s.Step(10, 0);
  EXPECT_EQ(s.Zone().CountOf(PKT_DATA_ACK), acks + 2);
}

TEST(NetClientTest, ZonePortBelow40000IsTakenInTheHelloExchangeButNotInATransfersHello) {
  {
    // A session of its own inside a block, so that it is shut down before the second one starts
    // its client and servers.
    NetSession s;
    s.Zone().Script().answerPort = 30000;
    ASSERT_TRUE(s.ReachPlaying());
  }
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // The world server names a zone server on another address.
  ZonePeer second("127.0.0.2", s.Zone().HelloPort());
  // The same port number that was accepted on entering the world, now given by the zone server of
  // a transfer.
  second.Script().answerPort = 30000;
  s.World().SetScript([](const LobbyRequest& r) {
    if (r.command == LOBBY_ZONE_CHANGE) return ReplyWith(LOBBY_ZONE_INFO, ZoneInfoReplyPayload("127.0.0.2"));
    return StandardWorld(r);
  });
  // The session does not know this second zone server, so the test runs it by hand. The running
  // total is kept to report just the difference to the step helper; reporting the total each time
  // would make the helper wait for datagrams that were not sent.
  size_t delivered = 0;
  auto pumpSecond = [&] {
    second.Pump(s.Clock().Now());
    s.NoteSentToClient(static_cast<uint32_t>(second.DeliveredToClient().size() - delivered));
    delivered = second.DeliveredToClient().size();
  };
  s.Zone().SendPacket(PKT_ZONE_INFO, 201, 3, ZoneInfoBlock(1, 55));
  // The server is run inside the condition, before the check, because it counts a hello when it is
  // pumped.
  ASSERT_TRUE(s.StepUntil([&] { pumpSecond(); return second.HelloCount() == 1; }, 400, 10, 5));
  for (int i = 0; i < 20; ++i) {
    pumpSecond();
    s.Step(10, 5);
  }
  EXPECT_EQ(s.Client().GetState(), STAT_CONNECTING_TO_ZONE);
  s.Polled().clear();
  // 40000 is the lowest port the client takes here. The refused answer did not end the attempt:
  // the hello is repeated after 6 s, and the second answer completes the connection, hence two
  // hellos.
  second.Script().answerPort = 40000;
  ASSERT_TRUE(s.StepUntil([&] { pumpSecond(); return s.Received(MSG_NET_ZONE_OK); }, 100, 500, 5));
  EXPECT_EQ(second.HelloCount(), 2);
  EXPECT_EQ(s.Client().GetState(), STAT_PLAYING);
}

TEST(NetClientTest, PcDataEndsThePeriodicAcknowledgementsAndEachFlushCarriesOneBlock) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  const int atZoneOk = s.Zone().CountOf(PKT_DATA_ACK);
  // Fifteen steps of 100 ms are 1.5 s. At one acknowledgement every 500 ms, two are certain
  // wherever in its interval the client started.
  for (int i = 0; i < 15; ++i) s.Step(100);
  EXPECT_GE(s.Zone().CountOf(PKT_DATA_ACK), atZoneOk + 2);  // every 500 ms until MSG_PC_DATA

  s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(MSG_PC_DATA, {}));
  ASSERT_TRUE(s.StepUntilMessage(MSG_PC_DATA, 100, 10, 5));
  s.Step(10);
  const int afterPcData = s.Zone().CountOf(PKT_DATA_ACK);
  // Two seconds, four of the former intervals, without a further acknowledgement packet.
  for (int i = 0; i < 20; ++i) s.Step(100);
  EXPECT_EQ(s.Zone().CountOf(PKT_DATA_ACK), afterPcData);

  // Reliable packets are noted; their block leaves with the next flush of Send, once.
  for (uint8_t n = 1; n <= 6; ++n) s.Zone().SendPacket(PKT_DATA, n, 3, PackedMsg(static_cast<uint16_t>(0x4400 + n), {n}));
  ASSERT_TRUE(s.StepUntilMessage(0x4406, 100, 10, 10));
  for (int i = 0; i < 3; ++i) s.Step(10);
  // The six reliable packets have been read, yet no packet has gone out for them: receiving notes
  // the numbers, and sending them waits for a flush.
  EXPECT_EQ(s.Zone().CountOf(PKT_DATA_ACK), afterPcData);
  uint8_t b = 1;
  // An unreliable message is enough to cause the flush. One block has room for ten numbers, so the
  // six noted above fit in a single acknowledgement packet.
  ASSERT_EQ(c.Send(MsgHeader{0x5003, 1, &b}, 1), 0);
  for (int i = 0; i < 3; ++i) s.Step(10);
  EXPECT_EQ(s.Zone().CountOf(PKT_DATA_ACK), afterPcData + 1);
  ASSERT_FALSE(s.Zone().Messages().empty());
  EXPECT_EQ(s.Zone().Messages().back().id, 0x5003);
}

TEST(NetClientTest, DuplicateOrEmptyDataAckStillAcknowledges) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  // The first settings apply to what the zone receives and lose the lot; the second leave the
  // other direction alone. The real zone thus cannot acknowledge anything, and what the client
  // takes as acknowledged comes from the packets built here.
  s.Zone().SetSimulation(NetSimSettings{1.0, 0, 0, 0}, NetSimSettings{});  // the zone hears nothing
  Bytes withMessage(kAckBlockSize, 0);
  withMessage[0] = 1;  // names number 1 before it is in flight: no effect yet
  const Bytes message = PackedMsg(0x4501, {7});
  withMessage.insert(withMessage.end(), message.begin(), message.end());
  s.Zone().SendPacket(PKT_DATA_ACK, 9, 3, withMessage);
  ASSERT_TRUE(s.StepUntilMessage(0x4501, 100, 10, 5));
  uint8_t b = 1;
  ASSERT_EQ(c.Send(MsgHeader{0x5001, 1, &b}, 3), 0);  // reliable number 1
  // The number 9 is known, so the message inside must not be delivered twice. The acknowledgement
  // block must still be read: this time number 1 is in flight, and this copy is the one that
  // confirms it.
  s.Zone().SendPacket(PKT_DATA_ACK, 9, 3, withMessage);  // the same packet again
  for (int i = 0; i < 60; ++i) s.Step(10, 5);
  int copies = 0;
  for (const PolledMsg& m : s.Polled()) copies += m.id == 0x4501 ? 1 : 0;
  EXPECT_EQ(copies, 1);
  EXPECT_FALSE(c.HasUnacknowledged());

  ASSERT_EQ(c.Send(MsgHeader{0x5002, 1, &b}, 3), 0);  // reliable number 2
  EXPECT_TRUE(c.HasUnacknowledged());
  Bytes block(kAckBlockSize, 0);
  block[0] = 2;
  const size_t polled = s.Polled().size();
  // Nothing but the block, with no message after it. The client must read it and add nothing to
  // the messages it reports, which the comparison of the counts shows.
  s.Zone().SendPacket(PKT_DATA_ACK, 0, 1, block);  // a body of exactly 10 bytes
  for (int i = 0; i < 60; ++i) s.Step(10, 5);
  EXPECT_FALSE(c.HasUnacknowledged());
  EXPECT_EQ(s.Polled().size(), polled);
}

// Playing, with a zone that hears nothing and the client's reliable message 0x5001 (number 1)
// sent just now.
void SendOneUnheardReliable(NetSession& s) {
  // The reliable message stays open until a test acknowledges it, since the zone loses what it is
  // sent. That lets the tests using this helper decide when and how the acknowledgement comes.
  ASSERT_TRUE(s.ReachPlaying());
  s.Zone().SetSimulation(NetSimSettings{1.0, 0, 0, 0}, NetSimSettings{});
  uint8_t b = 1;
  ASSERT_EQ(s.Client().Send(MsgHeader{0x5001, 1, &b}, 3), 0);
}

TEST(NetClientTest, RoundTripEstimateStaysAt250UntilTheEleventhAcknowledgementPacket) {
  NetSession s;
  ASSERT_NO_FATAL_FAILURE(SendOneUnheardReliable(s));
  CNetClient& c = s.Client();
  // The one delay of the test. The later steps do not move the clock, so the message is measured
  // at 40 ms and the estimate can take no other value from it.
  s.Clock().Advance(40);
  Bytes block(kAckBlockSize, 0);
  block[0] = 1;
  for (int n = 1; n <= 10; ++n) {
    // Packets count towards the eleven even when they confirm nothing new. The estimate therefore
    // keeps its starting value of 250 through ten of them and changes with the next.
    s.Zone().SendPacket(PKT_DATA_ACK, 0, 1, block);  // only the first acknowledges anything
    s.Step(0);
    EXPECT_EQ(c.GetRoundTripTime(), 250u) << "after acknowledgement packet " << n;
  }
  s.Zone().SendPacket(PKT_DATA_ACK, 0, 1, block);
  s.Step(0);
  EXPECT_EQ(c.GetRoundTripTime(), 40u);
}

// A client in the world that sends one reliable request and then only class-1 messages every
// 500 ms (as a walking player's position updates): the zone answers each of its acknowledgement
// packets with one of its own, so the estimate follows the zone's answers held back by each
// row's delay, up and down, within one step of the test's clock.
TEST(NetClientTest, RoundTripEstimateFollowsTheZonesHeldBackAnswersWhileOnlyUnreliableMessagesGoOut) {
  constexpr uint32_t kStepMs = 50;
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(MSG_PC_DATA, {}));  // the poll's own acknowledgements end
  ASSERT_TRUE(s.StepUntilMessage(MSG_PC_DATA, 100, 10, 5));
  EXPECT_EQ(c.GetRoundTripTime(), 250u);
  uint8_t b = 1;
  // Up from 450 to 900 and then down to 40, so an estimate that could only grow, or only shrink,
  // would fail one of the rows.
  for (const uint32_t delay : {450u, 900u, 40u}) {
    s.Zone().SetSimulation(NetSimSettings{}, NetSimSettings{.delayMs = delay});
    ASSERT_EQ(c.Send(MsgHeader{0x5006, 0, nullptr}, 3), 0);  // the one reliable request
    // The packets delivered so far, so that each delay is judged by the answers that came during
    // its own round.
    const size_t zoneAcks = s.Zone().DeliveredCount();
    uint32_t sinceSend = 0;
    const bool measured = s.StepUntil(
        [&] {
          // The step is added before the comparison, so with 50 ms steps a message goes out on
          // every tenth check.
          if ((sinceSend += kStepMs) >= 500) {
            sinceSend = 0;
            EXPECT_EQ(c.Send(MsgHeader{0xC003, 1, &b}, 1), 0);
          }
          // The client sees an answer at the first step after it is due, so the estimate may be up
          // to one step above the delay but not below it.
          return c.GetRoundTripTime() >= delay && c.GetRoundTripTime() <= delay + kStepMs;
        },
        800, kStepMs);
    EXPECT_TRUE(measured) << "held back " << delay << " ms; estimate " << c.GetRoundTripTime();
    // The estimate is not renewed before the eleventh acknowledgement packet, so an earlier
    // success would mean that a value from the previous delay had been taken for the new one.
    EXPECT_GE(s.Zone().DeliveredCount(), zoneAcks + 11);
  }
}

// One message sent while playing: which server or servers must get it, and what the world server's
// answer must become.
struct RouteRow {
  const char* name;
  uint16_t id;
  uint32_t channel;     // chat channel word, for MSG_SEND_CHAT
  uint8_t lobbyCommand; // 0: nothing to the world server
  bool toZone;
  uint8_t reply;
  uint16_t reported;    // message the reply becomes; 0 for none
};
void PrintTo(const RouteRow& r, std::ostream* os) { *os << r.name; }

// Friend changes go to both servers; mail and the MOTD list go to the world server alone. For chat
// the channel word decides: 16 goes to the world server, 1 to the zone. The same answer, LOBBY_OK,
// becomes a different message for each kind of request, so the client must remember what it asked.
const RouteRow kRoutes[] = {
    {"MailSent", MSG_SEND_MAIL, 0, LOBBY_MAIL, false, LOBBY_OK, MSG_MAIL_SEND_OK},
    {"MailRefused", MSG_SEND_MAIL, 0, LOBBY_MAIL, false, LOBBY_FAIL, MSG_MAIL_SEND_FAIL},
    {"MailRequest", MSG_REQ_MAIL, 0, LOBBY_MAIL_REQUEST, false, LOBBY_OK, MSG_NET_MAIL_OK},
    {"MailRequestRefused", MSG_REQ_MAIL, 0, LOBBY_MAIL_REQUEST, false, LOBBY_FAIL, MSG_NET_MAIL_FAIL},
    {"Friend", MSG_MODIFY_FRIEND, 0, LOBBY_FRIEND, true, LOBBY_OK, MSG_NET_FRIEND_OK},
    {"FriendRefused", MSG_MODIFY_FRIEND, 0, LOBBY_FRIEND, true, LOBBY_FAIL, MSG_NET_FRIEND_FAIL},
    {"MotdList", MSG_REQ_MOTD_LIST, 0, LOBBY_MOTD_LIST, false, LOBBY_OK, 0},
    {"ChatGuild", MSG_SEND_CHAT, 16, LOBBY_CHAT_BIT4, false, LOBBY_OK, 0},
    {"ChatLocal", MSG_SEND_CHAT, 1, 0, true, 0, 0},
};

class PlayingRouteTest : public ::testing::TestWithParam<RouteRow> {};

TEST_P(PlayingRouteTest, MessageGoesWhereItsIdSays) {
  const RouteRow row = GetParam();
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.World().SetScript([&](const LobbyRequest&) { return ReplyWith(row.reply); });
  const size_t worldBefore = s.World().Requests().size();
  uint8_t payload[200] = {};
  platform::StoreU32LE(payload, 0x01020304);
  // The channel word sits at byte 160 of a chat message. It is written in the other rows too,
  // where the client goes by the id and the row's channel is 0.
  platform::StoreU32LE(payload + 160, row.channel);
  platform::StoreU32LE(payload + 164, 3);
  ASSERT_EQ(s.Client().Send(MsgHeader{row.id, sizeof payload, payload}, 3), 0);
  if (row.lobbyCommand != 0) {
    ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() > worldBefore; }, 2000, 0));
    EXPECT_EQ(s.World().Requests().back().command, row.lobbyCommand);
  }
  if (row.reported != 0) {
    ASSERT_TRUE(s.StepUntilMessage(row.reported, 2000, 0));
  }
  // A message sent to the zone by mistake needs time to arrive before its absence means anything.
  // The steps come before the check for that reason.
  for (int i = 0; i < 30; ++i) s.Step(10, 5);
  bool atZone = false;
  for (const ZoneMessage& m : s.Zone().Messages()) atZone = atZone || m.id == row.id;
  EXPECT_EQ(atZone, row.toZone);
  if (row.lobbyCommand == 0) {
    EXPECT_EQ(s.World().Requests().size(), worldBefore);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PlayingRouteTest, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// The two newer MOTD requests go to the world server but leave the last lobby command: their
// replies are read as the mail request's before them.
TEST(NetClientTest, NewerMotdRequestsLeaveTheLastLobbyCommand) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  s.World().SetScript([&](const LobbyRequest&) { return ReplyWith(LOBBY_OK); });
  uint8_t mail[200] = {};
  // This request sets the last lobby command. The two requests in the loop do not replace it, so
  // their LOBBY_OK is still reported as mail sent.
  ASSERT_EQ(s.Client().Send(MsgHeader{MSG_SEND_MAIL, sizeof mail, mail}, 3), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_MAIL_SEND_OK, 2000, 0));
  uint8_t args[2] = {5, 6};
  for (uint16_t id : {MSG_REQ_MOTD_LIST_NEW, MSG_REQ_MOTD_MESSAGES}) {
    SCOPED_TRACE(id);
    const size_t before = s.World().Requests().size();
    ASSERT_EQ(s.Client().Send(MsgHeader{id, sizeof args, args}, 3), 0);
    ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() > before; }, 2000, 0));
    EXPECT_EQ(s.World().Requests().back().command,
              id == MSG_REQ_MOTD_LIST_NEW ? LOBBY_MOTD_LIST_NEW : LOBBY_MOTD_MESSAGES);
    ASSERT_TRUE(s.StepUntilMessage(MSG_MAIL_SEND_OK, 2000, 0));
  }
}

// "NetLog.txt" that cannot be opened: -1 and the log stays on; the next switch writes it.
TEST(NetClientTest, NetLogThatCannotBeWrittenStaysOn) {
  NetSession s;
  CNetClient& c = s.Client();
  ASSERT_EQ(c.ToggleNetLog("Hero", 7), 0);
  const std::string blocked = s.LogFolder() + "/NetLog.txt";
  // A folder of the same name makes opening the file for writing fail, whatever rights the test
  // runs with. That it can be created here also shows that switching the log on does not write the
  // file.
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  EXPECT_EQ(c.ToggleNetLog("Hero", 7), -1);
  EXPECT_EQ(c.IsNetLogOn(), 1);
  ASSERT_EQ(rmdir(blocked.c_str()), 0);
  EXPECT_EQ(c.ToggleNetLog("Hero", 7), 0);
  EXPECT_EQ(c.IsNetLogOn(), 0);
}

TEST(NetClientTest, NetLogWritesItsReportOnceSwitchedOff) {
  NetSession s;
  CNetClient& c = s.Client();
  EXPECT_EQ(c.IsNetLogOn(), 0);
  ASSERT_EQ(c.ToggleNetLog("Hero", 7), 0);
  EXPECT_EQ(c.IsNetLogOn(), 1);
  ASSERT_EQ(c.ToggleNetLog("Hero", 7), 0);
  EXPECT_EQ(c.IsNetLogOn(), 0);
  // Switched on a third time and left on, so that Disconnect has a report to write.
  ASSERT_EQ(c.ToggleNetLog("Hero", 7), 0);
  c.Disconnect();  // writes the second report and leaves the log off
  EXPECT_EQ(c.IsNetLogOn(), 0);
  TempDir unused;
  std::FILE* f = std::fopen((s.LogFolder() + "/NetLog.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char text[4096] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const std::string report(text, n);
  EXPECT_EQ(report.find("Net log for Hero and CharID 7\n"), 0u);
  // Searching from offset 10 skips the heading at the start of the file and finds the next one.
  // Both reports are there, so the second was added to the file and did not replace the first.
  EXPECT_NE(report.find("Net log for Hero", 10), std::string::npos);
  EXPECT_EQ(report.find("Last Comms Error"), std::string::npos);
  std::FILE* net = std::fopen((s.LogFolder() + "/net.txt").c_str(), "rb");
  ASSERT_NE(net, nullptr);
  std::fclose(net);
}

TEST(NetClientTest, SettingsOfPortsPriorityAndReceiveThread) {
  NetSession s;
  CNetClient& c = s.Client();
  const uint16_t base = CNetClient::GetUdpPort(0);
  // The three local ports follow one another, so a single base value determines them.
  EXPECT_EQ(CNetClient::GetUdpPort(2), base + 2);
  c.SetNetPriority(5);
  EXPECT_EQ(c.GetNetPriority(), 5);
  c.SetNetPriority(-3);
  c.SetNetPriority(7);
  // After -3 the later 7 has no effect: once negative, the priority keeps reading -1.
  EXPECT_EQ(c.GetNetPriority(), -1);  // a negative value sticks as -1
  int rc = -1;
  // The receive thread starts in its own time, which the test clock does not govern. The loop asks
  // again each millisecond for up to 3 s of real time instead of relying on a fixed sleep.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (rc != 0 && std::chrono::steady_clock::now() < deadline) {
    rc = c.SetThreadPriority(0);  // -1 until the receive thread has started
    if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(rc, 0);
  c.Disconnect();
  EXPECT_EQ(c.SetThreadPriority(0), -1);  // no receive thread after Disconnect
}

TEST(NetClientTest, PasswordNeverReachesTheLogs) {
  // Declared outside the block so that it outlives the session, whose threads may still write
  // lines while it shuts down.
  std::string logged;
  platform::SetLogSink([&](const char* line) { logged += line; });
  platform::SetDebugSink([&](const char* line) { logged += line; });
  {
    // The session ends with this block, before the sinks are taken out. Lines written during
    // shutdown are therefore searched as well as those from log-in, play and log-out.
    NetSession s;
    ASSERT_TRUE(s.ReachPlaying());
    s.Client().Logout();
    s.StepUntilMessage(MSG_NET_DISCONNECTED, 100, 10, 5);
  }
  platform::SetLogSink(nullptr);
  platform::SetDebugSink(nullptr);
  EXPECT_EQ(logged.find(kTestPasswordForm), std::string::npos);
}

// ---- Shutting down while the zone keeps sending ----

TEST(NetClientShutdownTest, DisconnectWhileTheReceiveThreadHandlesZoneInformationEndsShutDown) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  // Atomic, since the receive thread sets it and the test thread reads it.
  std::atomic<bool> inHandler{false};
  // Holds the receive thread inside its handling of a zone-information packet until the
  // client is shut down (or 300 ms have passed).
  platform::SetDebugSink([&](const char* line) {
    if (std::strncmp(line, "END OF ZONE", 11) != 0) return;
    inHandler = true;
    // The limit lets the handler return even if the state does not change. A Disconnect that waits
    // for the thread before it changes the state would otherwise wait without end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (c.GetState() != STAT_SHUTDOWN && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  });
  s.Zone().SendPacket(PKT_ZONE_INFO, 90, 3, ZoneInfoBlock(1, 55));  // count 1: a transfer request
  // Neither the clock nor Poll is used, so the test goes on to Disconnect while the receive thread
  // is still held in the sink.
  ASSERT_TRUE(s.StepUntil([&] { return inHandler.load(); }, 200, 0, 0));
  c.Disconnect();
  platform::SetDebugSink(nullptr);
  // The handler goes on to start a transfer after it is let go. Its own change of state must not
  // replace STAT_SHUTDOWN, or the Start below would be refused.
  EXPECT_EQ(c.GetState(), STAT_SHUTDOWN);
  EXPECT_EQ(c.Start(), 0);
  EXPECT_EQ(c.GetState(), STAT_RUNNING);
}

TEST(NetClientShutdownTest, DisconnectWhileTheZoneKeepsSendingThenStartWorks) {
  for (int round = 0; round < 8; ++round) {
    NetSession s(static_cast<uint32_t>(round + 1));
    ASSERT_TRUE(s.ReachPlaying());
    // Copied before the thread starts, so the flood works from its own fixed address while the
    // session is being shut down.
    const platform::SockAddrIn client = s.Zone().ClientAddress();
    std::atomic<bool> stop{false};
    // Zone information (transfer requests), port answers and leaves, as fast as they go.
    std::thread flood([&] {
      platform::SOCKET out = platform::socket(platform::SOCK_DGRAM);
      platform::bind(out, platform::MakeSockAddr(platform::inet_addr("127.0.0.1"), s.Zone().DataPort()));
      uint8_t n = 1;
      while (!stop) {
        Bytes info{PKT_ZONE_INFO, n, 3, 0};
        const Bytes block = ZoneInfoBlock(1, 60);
        info.insert(info.end(), block.begin(), block.end());
        // The port is sent high byte first: 0x9C * 256 + 0x40 = 40000, the lowest one a transfer
        // accepts.
        const Bytes port{PKT_ZONE_PORT, 0, 1, 0, 0x9C, 0x40};
        const Bytes leave{PKT_LEAVE, static_cast<uint8_t>(n + 1), 3, 0};
        for (const Bytes* d : {static_cast<const Bytes*>(&info), &port, &leave}) platform::sendto(out, d->data(), static_cast<int>(d->size()), client);
        // Each pass uses n and n + 1, so n moves on by two: 1, 3, 5 up to 251, then 251 % 250 + 2
        // = 3. The numbers differ from pass to pass, so they are not dropped as copies of the one
        // before, and 0, which a reliable packet may not have, does not occur.
        n = static_cast<uint8_t>(n % 250 + 2);
      }
      platform::closesocket(out);
    });
    // The wait grows from 2 to 9 ms over the eight rounds, so that Disconnect meets the receive
    // thread at different points of its work.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + round));
    s.Client().Disconnect();
    // Stopped after Disconnect has returned, so the flood lasts through the whole shutdown. The
    // thread is joined before anything is checked, because destroying a running std::thread ends
    // the program.
    stop = true;
    flood.join();
    EXPECT_EQ(s.Client().GetState(), STAT_SHUTDOWN) << "round " << round;
    EXPECT_EQ(s.Client().Start(), 0) << "round " << round;
  }
}

// The receive thread takes many datagrams a call; a disconnect while it works through them
// leaves nothing of them to the next session on the same client.
TEST(NetClientShutdownTest, DisconnectDuringABurstThenTheNextSessionGetsOnlyItsOwnMessages) {
  for (int round = 0; round < 4; ++round) {
    NetSession s(static_cast<uint32_t>(round + 1));
    ASSERT_TRUE(s.ReachPlaying());
    // The ids run from 0x4B01 to 0x4B78, that is 0x4B00 + 120. They are sent without a step in
    // between, so the disconnect can fall in the middle of them.
    for (int n = 1; n <= 120; ++n)
      s.Zone().SendPacket(PKT_DATA, static_cast<uint8_t>(n), 3, PackedMsg(static_cast<uint16_t>(0x4B00 + n), {static_cast<uint8_t>(n)}));
    s.Client().Disconnect();
    EXPECT_EQ(s.Client().GetState(), STAT_SHUTDOWN) << "round " << round;
    ASSERT_EQ(s.Client().Start(), 0) << "round " << round;
    s.Polled().clear();
    ASSERT_TRUE(s.ReachPlaying()) << "round " << round;
    // An id outside the burst's range. Once it has arrived, messages left over from the first
    // session would have been reported before it.
    s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(0x4C01, {}));
    ASSERT_TRUE(s.StepUntilMessage(0x4C01, 300, 10, 5)) << "round " << round;
    for (const PolledMsg& m : s.Polled()) EXPECT_FALSE(m.id > 0x4B00 && m.id <= 0x4B78) << "round " << round << " id " << m.id;
  }
}

// ---- Acknowledgements during a long frame ----

TEST(NetClientTest, TenSecondStallWithTheZoneSendingLeavesRoomForReliableSends) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  // A scene load: no poll and no send for ten seconds while the zone's acknowledgement
  // packets keep coming.
  for (int n = 1; n <= 100; ++n) {
    Bytes body(kAckBlockSize, 0);
    const Bytes message = PackedMsg(static_cast<uint16_t>(0x4A00 + n), {static_cast<uint8_t>(n)});
    body.insert(body.end(), message.begin(), message.end());
    s.Zone().SendPacket(PKT_DATA_ACK, static_cast<uint8_t>(n), 3, body);
    // A hundred steps of 100 ms make the ten seconds. Zero polls stand for a game that is busy
    // elsewhere, while the receive thread goes on taking packets.
    s.Step(100, 0);
  }
  uint8_t b = 1;
  // Reliable sends are limited by the packets still unacknowledged. The acknowledgements the
  // client produced during the stall must not have used up that room, so these five must be
  // accepted straight away.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.Send(MsgHeader{static_cast<uint16_t>(0x5100 + i), 1, &b}, 3), 0) << i;
  // Up to 200 polls per step, because the hundred messages from the stall are waiting and each
  // poll returns one.
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().Messages().size() >= 5; }, 100, 10, 200));
  EXPECT_EQ(s.Zone().Messages().back().id, 0x5104);
  EXPECT_TRUE(s.Zone().ClientAcknowledged(100));
  int delivered = 0;
  // The upper limit 0x4A64 is 0x4A00 + 100. The count must be exactly 100: less means that the
  // queue lost messages during the stall, more that some came twice.
  for (const PolledMsg& m : s.Polled()) delivered += m.id > 0x4A00 && m.id <= 0x4A64 ? 1 : 0;
  EXPECT_EQ(delivered, 100);
}

// A burst of reliable packets lands while the game sends nothing: the block of ten last numbers
// alone would leave the first ten unnamed when the game's next flush acknowledges.
TEST(NetClientTest, TwentyReliablePacketsInOneBurstAreEachNamedInAnAcknowledgement) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  // The character data ends the half-second acknowledgements.
  s.Zone().SendGameMessage(MSG_PC_DATA, Bytes(16, 0), 3);
  ASSERT_TRUE(s.StepUntilMessage(MSG_PC_DATA));
  for (int i = 0; i < 20; ++i) s.Step(10, 1);
  for (int n = 101; n <= 120; ++n) {
    // Checked before each packet goes out, so that an acknowledgement found later can only belong
    // to this burst.
    ASSERT_FALSE(s.Zone().ClientAcknowledged(static_cast<uint8_t>(n))) << n;
    s.Zone().SendPacket(PKT_DATA, static_cast<uint8_t>(n), 3, PackedMsg(static_cast<uint16_t>(0x4E00 + n), {1}));
  }
  ASSERT_TRUE(s.StepUntilMessage(0x4E00 + 120, 100, 10, 40));
  uint8_t b = 1;
  ASSERT_EQ(c.Send(MsgHeader{0x5003, 1, &b}, 1), 0);  // the game's next flush
  // The last number is awaited, as it is named in the latest block. Ten numbers to a block would
  // cover 111 to 120, so the loop below depends on 101 to 110 having been sent in a block of their
  // own.
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().ClientAcknowledged(120); }, 100, 10, 1));
  for (int n = 101; n <= 120; ++n) EXPECT_TRUE(s.Zone().ClientAcknowledged(static_cast<uint8_t>(n))) << n;
}

// ---- Damaged and doubtful data packets ----

TEST(NetClientTest, DataPacketWithABadMessageLengthKeepsItsWholeMessagesNumberAndAcknowledgements) {
  NetSession s;
  ASSERT_NO_FATAL_FAILURE(SendOneUnheardReliable(s));
  CNetClient& c = s.Client();
  ASSERT_TRUE(c.HasUnacknowledged());
  uint8_t b = 1;
  const uint32_t dropped = c.DroppedDatagrams();
  Bytes body(kAckBlockSize, 0);
  body[0] = 1;
  // Two whole messages and then one that claims 40 bytes and has two. The fault lies at the end,
  // so the client has already read good messages when it meets it.
  for (const Bytes& part : {PackedMsg(0x4601, {1}), PackedMsg(0x4602, {2, 3}), Bytes{40, 0, 0x03, 0x46, 9, 9}})
    body.insert(body.end(), part.begin(), part.end());
  s.Zone().SendPacket(PKT_DATA_ACK, 77, 3, body);
  ASSERT_TRUE(s.StepUntilMessage(0x4602, 100, 10, 5));
  for (int i = 0; i < 60; ++i) s.Step(10, 5);  // the acknowledgement packet it queued goes out
  EXPECT_TRUE(s.Received(0x4601));
  EXPECT_FALSE(s.Received(0x4603));
  EXPECT_FALSE(c.HasUnacknowledged());  // its acknowledgement block was read
  EXPECT_EQ(c.DroppedDatagrams(), dropped + 1);  // the cut is counted
  // Its number was noted: the client's next acknowledgement names it, and the same packet
  // again is a duplicate.
  s.Zone().SetSimulation(NetSimSettings{}, NetSimSettings{});
  // The zone hears again from here on. The second copy must deliver nothing, but its number has to
  // be acknowledged, or a zone would go on resending it.
  s.Zone().SendPacket(PKT_DATA_ACK, 77, 3, body);
  s.Clock().Advance(200);
  ASSERT_EQ(c.Send(MsgHeader{0x5002, 1, &b}, 1), 0);
  ASSERT_TRUE(s.StepUntil([&] { return s.Zone().ClientAcknowledged(77); }, 50, 10, 5));
  int copies = 0;
  for (const PolledMsg& m : s.Polled()) copies += m.id == 0x4601 ? 1 : 0;
  EXPECT_EQ(copies, 1);
}

TEST(NetClientTest, ReliablePacketNumberedZeroIsDropped) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  const uint32_t dropped = s.Client().DroppedDatagrams();
  // Number 0 is kept for unreliable packets. In a reliable one it could be neither acknowledged
  // nor recognised as a copy. Class 7 is treated like class 3 in this.
  s.Zone().SendPacket(PKT_DATA, 0, 3, PackedMsg(0x4701, {1}));
  s.Zone().SendPacket(PKT_DATA, 0, 7, PackedMsg(0x4702, {1}));
  s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(0x4703, {1}));  // unreliable: number 0 is right
  ASSERT_TRUE(s.StepUntilMessage(0x4703, 100, 10, 5));
  for (int i = 0; i < 5; ++i) s.Step(10, 5);
  EXPECT_FALSE(s.Received(0x4701));
  EXPECT_FALSE(s.Received(0x4702));
  EXPECT_EQ(s.Client().DroppedDatagrams(), dropped + 2);
}

TEST(NetClientTest, ResendThatGrewDeliversOnlyItsNewMessages) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  const Bytes first = PackedMsg(0x4801, {1});
  Bytes grown = first;
  // The same first message with two more behind it, as a sender makes when it adds messages to a
  // packet that is still unacknowledged.
  for (const Bytes& part : {PackedMsg(0x4802, {2}), PackedMsg(0x4803, {3})}) grown.insert(grown.end(), part.begin(), part.end());
  s.Zone().SendPacket(PKT_DATA, 40, 3, first);
  ASSERT_TRUE(s.StepUntilMessage(0x4801, 100, 10, 5));
  // Number 40 is known, so the packet as a whole looks like a copy. The client must remember how
  // much of it was delivered and go on from there: 0x4802 and 0x4803 are new, 0x4801 is not.
  s.Zone().SendPacket(PKT_DATA, 40, 3, grown);
  ASSERT_TRUE(s.StepUntilMessage(0x4803, 100, 10, 5));
  s.Zone().SendPacket(PKT_DATA, 40, 3, first);  // a late copy of the first sending
  // Serves as an end mark. When 0x4804 has arrived the late copy before it has been handled, and
  // the list can be compared without further waiting.
  s.Zone().SendPacket(PKT_DATA, 41, 3, PackedMsg(0x4804, {}));
  ASSERT_TRUE(s.StepUntilMessage(0x4804, 100, 10, 5));
  std::vector<uint16_t> ids;
  for (const PolledMsg& m : s.Polled()) {
    if (m.id >= 0x4801 && m.id <= 0x4804) ids.push_back(m.id);
  }
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x4801, 0x4802, 0x4803, 0x4804}));
}

// ---- Zone connect failures ----

struct BadZoneRow {
  const char* name;
  bool transfer;  // named for a zone transfer rather than at entering the world
};
void PrintTo(const BadZoneRow& r, std::ostream* os) { *os << r.name; }
const BadZoneRow kBadZoneRows[] = {{"EnteringTheWorld", false}, {"ZoneTransfer", true}};
class BadZoneAddressTest : public ::testing::TestWithParam<BadZoneRow> {};

TEST_P(BadZoneAddressTest, AddressThatIsNotDottedReportsConnectFailedOnceThenDisconnected) {
  NetSession s;
  CNetClient& c = s.Client();
  auto badAddress = [](const LobbyRequest& r) {
    // Both requests whose answer names a zone get a host name in place of a dotted address; the
    // others are answered as usual, so the test gets as far as the zone connection.
    if (r.command == LOBBY_ENTER_WORLD || r.command == LOBBY_ZONE_CHANGE)
      return ReplyWith(LOBBY_ZONE_INFO, ZoneInfoReplyPayload("zone.example.net"));
    return StandardWorld(r);
  };
  if (GetParam().transfer) {
    // The bad script is set once play has begun, because entering the world needs a usable address
    // too.
    ASSERT_TRUE(s.ReachPlaying());
    s.World().SetScript(badAddress);
    s.Zone().SendPacket(PKT_ZONE_INFO, 206, 3, ZoneInfoBlock(1, 61));
  } else {
    ReachLobby(s);
    s.World().SetScript(badAddress);
    ASSERT_EQ(c.EnterWorld(1), 0);
  }
  const int hellos = s.Zone().HelloCount();
  s.Polled().clear();
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_CONNECT_FAILED, 2000, 10, 1));
  EXPECT_EQ(c.GetState(), STAT_DISCONNECTED);
  // Twenty seconds, several times the 6 s after which a hello is repeated. A client that still
  // believed it was connecting would send one or report the failure again in that time.
  for (int i = 0; i < 20; ++i) s.Step(1000, 1);
  int failures = 0;
  for (const PolledMsg& m : s.Polled()) failures += m.id == MSG_NET_ZONE_CONNECT_FAILED ? 1 : 0;
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(s.Polled().back().id, MSG_NET_DISCONNECTED);
  EXPECT_EQ(s.Zone().HelloCount(), hellos);  // no hello on a socket that was never made
  EXPECT_EQ(c.GetState(), STAT_DISCONNECTED);
  c.Disconnect();
  EXPECT_EQ(c.Start(), 0);
}
INSTANTIATE_TEST_SUITE_P(Rows, BadZoneAddressTest, ::testing::ValuesIn(kBadZoneRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Routes and the receive queue ----

TEST(NetClientTest, PcDataRequestIsFlushedAloneWithoutAcknowledgementResendOrFlushTick) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  uint8_t b = 1;
  s.Zone().SetSimulation(NetSimSettings{1.0, 0, 0, 0}, NetSimSettings{});  // the zone hears nothing
  ASSERT_EQ(c.Send(MsgHeader{0x5201, 1, &b}, 3), 0);  // a normal flush: the flush tick is now
  s.Clock().Advance(2500);                            // its resend is due
  // Runs the zone while it still loses what it receives. If the simulation were lifted first, the
  // earlier message could get through and the count of one below would be wrong.
  s.Step(0, 0);
  s.Zone().SetSimulation(NetSimSettings{}, NetSimSettings{});
  const int acks = s.Zone().CountOf(PKT_DATA_ACK);
  ASSERT_EQ(c.Send(MsgHeader{MSG_REQ_PC_DATA, 1, &b}, 1), 0);
  s.Step(0, 0);
  ASSERT_EQ(s.Zone().Messages().size(), 1u);  // at once, and alone
  EXPECT_EQ(s.Zone().Messages()[0].id, MSG_REQ_PC_DATA);
  EXPECT_EQ(s.Zone().CountOf(PKT_DATA_ACK), acks);  // no acknowledgement packet
  // The flush tick was left 2.5 s back: the next normal message flushes at once, with its
  // acknowledgement and the resend that is due.
  ASSERT_EQ(c.Send(MsgHeader{0x5202, 1, &b}, 1), 0);
  s.Step(0, 0);
  // One from before and two from this flush. The class 3 message is the resend of 0x5201, which
  // goes out together with the new one.
  ASSERT_EQ(s.Zone().Messages().size(), 3u);
  EXPECT_EQ(s.Zone().Messages()[1].id, 0x5201);  // class 3 goes first
  EXPECT_EQ(s.Zone().Messages()[2].id, 0x5202);
  EXPECT_EQ(s.Zone().CountOf(PKT_DATA_ACK), acks + 1);
}

struct MotdRow {
  const char* name;
  uint16_t id;
  uint8_t command;
  Bytes expected;  // payload bytes after the account name
};
void PrintTo(const MotdRow& r, std::ostream* os) { *os << r.name; }
const MotdRow kMotdRows[] = {
    {"ListNew", MSG_REQ_MOTD_LIST_NEW, LOBBY_MOTD_LIST_NEW, {0x21}},
    {"Messages", MSG_REQ_MOTD_MESSAGES, LOBBY_MOTD_MESSAGES, {0x21, 0x42}},
};
// Both requests are given the same four bytes. The row says how many the client must take, one for
// the list and two for the messages, so the size check shows that the rest is left out.
class MotdRequestTest : public ::testing::TestWithParam<MotdRow> {};

TEST_P(MotdRequestTest, GoesToTheWorldServerWithItsPayloadBytesAndNotToTheZone) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  const size_t before = s.World().Requests().size();
  uint8_t payload[4] = {0x21, 0x42, 0x63, 0x84};
  ASSERT_EQ(s.Client().Send(MsgHeader{GetParam().id, sizeof payload, payload}, 3), 0);
  ASSERT_TRUE(s.StepUntil([&] { return s.World().Requests().size() > before; }, 2000, 0));
  const LobbyRequest r = s.World().Requests().back();
  EXPECT_EQ(r.command, GetParam().command);
  ASSERT_EQ(r.payload.size(), kAccountNameSize + GetParam().expected.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.payload.data())), kServerAccount);
  // The name fills a fixed kAccountNameSize bytes however short it is, so the request's own bytes
  // start at a fixed offset.
  EXPECT_EQ(Bytes(r.payload.begin() + kAccountNameSize, r.payload.end()), GetParam().expected);
  for (int i = 0; i < 10; ++i) s.Step(10, 5);
  EXPECT_TRUE(s.Zone().Messages().empty());
  EXPECT_EQ(s.Client().Send(MsgHeader{GetParam().id, 0, payload}, 3), -1);  // too short
}
INSTANTIATE_TEST_SUITE_P(Rows, MotdRequestTest, ::testing::ValuesIn(kMotdRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NetClientTest, FlushReceivedDropsWhatWaitsAndLaterPacketsStillArrive) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  // Three reliable messages and one unreliable, so that the flush is tested on both kinds.
  for (uint8_t n = 1; n <= 3; ++n) s.Zone().SendPacket(PKT_DATA, n, 3, PackedMsg(static_cast<uint16_t>(0x4900 + n), {n}));
  s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(0x4904, {}));
  for (int i = 0; i < 5; ++i) s.Step(10, 0);  // taken by the receive thread, not read
  s.Client().FlushReceived();
  // Number 4 follows on from the flushed packets. The flush discards what is waiting to be read;
  // it must not upset the connection, which goes on with the next number.
  s.Zone().SendPacket(PKT_DATA, 4, 3, PackedMsg(0x4905, {}));
  ASSERT_TRUE(s.StepUntilMessage(0x4905, 100, 10, 5));
  for (uint16_t id = 0x4901; id <= 0x4904; ++id) EXPECT_FALSE(s.Received(id)) << id;
}

TEST(NetClientTest, ReceiveThreadSuspendsOnZoneDisconnectAndResumesAtTheNextZoneEntry) {
  NetSession s;
  ASSERT_TRUE(s.ReachPlaying());
  CNetClient& c = s.Client();
  s.Zone().SendPacket(PKT_LEAVE, 1, 3, {});
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_DISCONNECTED, 100, 10, 5));
  s.Step(100, 1);  // the thread reaches its suspension point
  // The thread stops in real time, not by the test clock, so it gets a moment before the counter
  // is read. Read too early, the counter could still rise because of earlier datagrams.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const uint32_t seen = c.DatagramsSeen();
  s.Zone().SendRaw(PackedMsg(0x4A01, {}));  // any datagram: nobody takes it now
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(c.DatagramsSeen(), seen);

  // The next zone entry: the same zone server, which answers the hello repeated after 6 s.
  s.Polled().clear();
  // Entering the world again works from here without a new log-in, since the zone's leave ended
  // the zone connection alone. It is also what sets the receive thread going again.
  ASSERT_EQ(c.EnterWorld(1), 0);
  ASSERT_TRUE(s.StepUntilMessage(MSG_NET_ZONE_OK, 100, 500, 1));
  EXPECT_GT(c.DatagramsSeen(), seen);
  EXPECT_EQ(c.GetState(), STAT_PLAYING);
  s.Zone().SendPacket(PKT_DATA, 0, 1, PackedMsg(0x4A02, {}));
  // The step helper's count of datagrams is off by the one sent while suspended: wait in
  // real time.
  for (int i = 0; i < 400 && !s.Received(0x4A02); ++i) {
    s.Step(10, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(s.Received(0x4A02));
}

}  // namespace
