// The game's console commands 1024-1034 as a table: state changed, console lines, requests put on
// the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game/Game.h"
#include "net/NetClient.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"

namespace {

// Runs console commands through the game's OnConsoleCommand and checks what each one leaves
// behind. A table row gives the command's id, parameter and screen; the test sets known starting
// values, sends the record, then compares the printed lines, the requests sent and the member that
// the id affects. Console output builds up in a list, so lines from the preparation are skipped
// before comparing. A separate test covers a server name given to an empty list.
std::vector<std::string> ConsoleLines(const CBRG_Console& console) {
  std::vector<std::string> lines;
  for (PoolNode* node = console.Output().First(); node != nullptr; node = node->next)
    lines.emplace_back(static_cast<const char*>(node->data));
  return lines;
}

struct CommandCase {
  const char* name;
  uint32_t id;
  uint32_t p1;
  const char* text;  // p1 as a word when set
  uint32_t screen;
  std::vector<std::string> lines;
  uint16_t sent;  // the request put on the wire, or 0
};

// Lengths on either side of the limit: 22 characters are accepted, 23 refused. The strings must
// stay defined above the table, which keeps pointers into them.
const std::string kLongName(23, 'n');
const std::string kLongestName(22, 'm');

// For 1034 the new port base is p1 + 8989. So 56544 gives 65533 and is accepted, 56545 gives 65534
// and is refused, 56547 gives 65536, which no longer fits 16 bits, and -8000 gives 989, below
// 1024. Zero, or a screen other than the title's 0x1000, gets the warning instead.
const CommandCase kCases[] = {
    {"RecvLog2", 1024, 2, nullptr, 0, {"CLIENT:: RECV LOG output set to 2 "}, 0},
    {"RecvLog3KeepsTheLevel", 1024, 3, nullptr, 0, {"Invalid parameter! "}, 0},
    {"SendLog1", 1025, 1, nullptr, 0, {"CLIENT:: SEND LOG output set to 1 "}, 0},
    {"SendLogHugeRefused", 1025, 0xFFFFFFFFu, nullptr, 0, {"Invalid parameter! "}, 0},
    {"PositionWithoutModel", 1026, 0, nullptr, 0, {"CLIENT:: No avatar model currently loaded! "}, 0},
    {"TeleportWithoutModel", 1027, 5, nullptr, 0, {"CLIENT:: No avatar model currently loaded! "}, 0},
    {"Version", 1028, 0, nullptr, 0, {"CLIENT:: Kelvane\x99 ( ) 1.2.3 "}, 0},
    {"IdFilter", 1029, 4711, nullptr, 0, {"CLIENT:: ID filter set to 4711 "}, 0},
    {"HideInterface", 1030, 9, nullptr, 0, {"CLIENT:: Hide interface flag is now 1 "}, 0},
    {"Echo", 1031, 0, nullptr, 0, {"CLIENT:: Sending echo "}, 0xA00C},
    {"Nothing", 1032, 0, nullptr, 0, {}, 0},
    {"ServerName", 1033, 0, "alpha.example", 0, {}, 0},
    {"ServerNameEmpty", 1033, 0, "", 0, {}, 0},
    {"ServerName22", 1033, 0, kLongestName.c_str(), 0, {}, 0},
    {"ServerName23Refused", 1033, 0, kLongName.c_str(), 0, {"Invalid parameter! "}, 0},
    {"UdpBaseOnTitle", 1034, 11, nullptr, 0x1000, {}, 0},
    {"UdpBaseZero", 1034, 0, nullptr, 0x1000, {"Warning: can only set UDP ports before login "}, 0},
    {"UdpBaseAfterLogin", 1034, 11, nullptr, 0x1001, {"Warning: can only set UDP ports before login "}, 0},
    {"UdpBaseWrapsRefused", 1034, 56547, nullptr, 0x1000, {"Invalid parameter! "}, 0},
    {"UdpBaseLastPortsFit", 1034, 56544, nullptr, 0x1000, {}, 0},
    {"UdpBaseLastPortWrapsRefused", 1034, 56545, nullptr, 0x1000, {"Invalid parameter! "}, 0},
    {"UdpBaseBelow1024Refused", 1034, static_cast<uint32_t>(-8000), nullptr, 0x1000, {"Invalid parameter! "}, 0},
    {"OtherIdsDoNothing", 1100, 1, nullptr, 0, {}, 0},
};

class GameConsoleTest : public ::testing::WithParamInterface<CommandCase>, public hx::test::GameSeamTest {
 protected:
  // The port base is static and outlives the game object, so it is reset before and after each
  // case to keep rows independent of their order.
  GameConsoleTest() { CNetClient::SetUdpPortBase(8989); }
  ~GameConsoleTest() override { CNetClient::SetUdpPortBase(8989); }
};

TEST_P(GameConsoleTest, CommandActsAndPrints) {
  const CommandCase& c = GetParam();
  h.Ui().SetScreenId(c.screen);
  // The log levels before the command, set by their own commands (their two lines are dropped).
  hx::test::RunConsoleCommand(game, 1024, 1);
  // The starting levels differ from what the accepted rows set (2 for receive, 1 for send), so
  // both a change and a refusal that keeps the old level can be seen.
  hx::test::RunConsoleCommand(game, 1025, 2);
  // A list that already holds two names (the game's own members, written as Run would).
  ServerName first{}, second{};
  first[0] = 'a';
  second[0] = 'b';
  std::vector<ServerName>& list = const_cast<std::vector<ServerName>&>(game.ServerList());
  list = {first, second};
  std::snprintf(const_cast<char*>(game.Version()), 8, "1.2.3");

  CommandRecord record{};
  record.id = c.id;
  record.params[0].u = c.p1;
  if (c.text) record.params[0].p = c.text;
  record.params[1].u = 6;
  record.params[2].u = 7;
  game.OnConsoleCommand(record, kCommandModeParsed, EventSource{});

  std::vector<std::string> lines = ConsoleLines(game.Engine().Console());
  // The two preparation lines must be there, or stepping past them below would run beyond the end
  // of the list.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.lines);
  EXPECT_EQ(SentIds(), c.sent ? std::vector<uint16_t>{c.sent} : std::vector<uint16_t>{});
  // Refusal is read from the row's own expected line, so the state checks below follow the table
  // without a separate column.
  const bool refused = !c.lines.empty() && (c.lines[0].rfind("Invalid", 0) == 0 || c.lines[0].rfind("Warning", 0) == 0);
  switch (c.id) {
    case 1024: EXPECT_EQ(game.m_nRecvLog, refused ? 1 : static_cast<int32_t>(c.p1)); break;
    case 1025: EXPECT_EQ(game.m_nSendLog, refused ? 2 : static_cast<int32_t>(c.p1)); break;
    case 1029: EXPECT_EQ(game.m_dwLogIdFilter, c.p1); break;
    // The parameter is not stored: the row passes 9 and the flag becomes 1.
    case 1030: EXPECT_EQ(game.m_bHideInterface, 1); break;
    case 1033: {
      // Replaces the first name, never adds one; refused or empty names change nothing.
      ASSERT_EQ(game.ServerList().size(), 2u);
      // An empty name prints no refusal, yet must leave the first entry alone, so it is tested
      // separately from refused.
      const bool replaced = c.text[0] && !refused;
      EXPECT_EQ(std::string(game.ServerList()[0].data()), replaced ? std::string(c.text) : std::string("a"));
      EXPECT_EQ(std::string(game.ServerList()[1].data()), "b");
      break;
    }
    case 1034:
      EXPECT_EQ(CNetClient::GetUdpPort(0), refused ? 8989 : static_cast<uint16_t>(c.p1 + 8989));
      break;
    default: break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GameConsoleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table test starts with two names and so shows replacement only; with no entry to replace,
// the name must be appended.
TEST(GameConsoleListTest, AServerNameOnAnEmptyListIsAdded) {
  hx::test::GameHarness h;
  GameServices services = h.Services();
  CHXO_Game game(&services);
  CommandRecord record{};
  record.id = 1033;
  record.params[0].p = "first.example";
  game.OnConsoleCommand(record, kCommandModeParsed, EventSource{});
  ASSERT_EQ(game.ServerList().size(), 1u);
  EXPECT_STREQ(game.ServerList()[0].data(), "first.example");
}

}  // namespace
