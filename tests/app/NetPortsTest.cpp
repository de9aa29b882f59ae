// The command line's ports token: four ports taken as given, anything else stops the start with
// its message before a game exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Entry.h"

namespace {

// Runs a table of command-line tokens through ReadNetPortsToken and checks the verdict, the error
// text and each port field. A last test passes one bad token to HxMain, to show that the refusal
// reaches the exit code and stderr before a frame runs.
struct PortsCase {
  // Becomes the suffix of the generated test name, so googletest needs it unique and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> tokens;
  bool ok;
  // Refused rows leave this at its defaults, so a failed read must hand back ports equal to a
  // fresh NetPortsToken.
  NetPortsToken ports;
};
// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PortsCase.
void PrintTo(const PortsCase& c, std::ostream* os) { *os << c.name; }

class NetPortsTokenTest : public ::testing::TestWithParam<PortsCase> {};

TEST_P(NetPortsTokenTest, ReadsFourPortsOrRefusesWithAMessage) {
  const PortsCase& c = GetParam();
  NetPortsToken ports;
  std::string error;
  EXPECT_EQ(ReadNetPortsToken(c.tokens, &ports, &error), c.ok);
  // The message must be empty exactly when the read succeeds.
  EXPECT_EQ(error.empty(), c.ok) << error;
  EXPECT_EQ(ports.given, c.ports.given);
  EXPECT_EQ(ports.login, c.ports.login);
  EXPECT_EQ(ports.world, c.ports.world);
  EXPECT_EQ(ports.zone, c.ports.zone);
  EXPECT_EQ(ports.datagramBase, c.ports.datagramBase);
}

// Rows pair up around each limit: datagram base 1024 and 65533 pass, 1023 and 65534 fail. Length
// counts too: 00080 reads as 80, but 017777 is refused although 17777 is in range.
INSTANTIATE_TEST_SUITE_P(
    Tokens, NetPortsTokenTest,
    ::testing::ValuesIn(std::vector<PortsCase>{
        {"None", {"launch", "second"}, true, {}},
        {"Four", {"launch", "-ports=17777,18888,19999,18989"}, true, {true, 17777, 18888, 19999, 18989}},
        {"Edges", {"-ports=1,65535,00080,65533"}, true, {true, 1, 65535, 80, 65533}},
        {"LowestDatagramBase", {"-ports=7,8,9,1024"}, true, {true, 7, 8, 9, 1024}},
        {"Three", {"-ports=17777,18888,19999"}, false, {}},
        {"Five", {"-ports=1,2,3,1024,5"}, false, {}},
        {"Empty", {"-ports="}, false, {}},
        {"EmptyField", {"-ports=1,,3,1024"}, false, {}},
        {"TrailingComma", {"-ports=1,2,3,1024,"}, false, {}},
        {"Zero", {"-ports=0,2,3,1024"}, false, {}},
        {"Above65535", {"-ports=65536,2,3,1024"}, false, {}},
        {"SixDigits", {"-ports=017777,2,3,1024"}, false, {}},
        {"Negative", {"-ports=-1,2,3,1024"}, false, {}},
        {"Letters", {"-ports=1x,2,3,1024"}, false, {}},
        {"Blank", {"-ports=1, 2,3,1024"}, false, {}},
        {"DatagramBaseLow", {"-ports=1,2,3,1023"}, false, {}},
        {"DatagramBaseWraps", {"-ports=1,2,3,65534"}, false, {}},
        {"Twice", {"-ports=1,2,3,1024", "-ports=4,5,6,2048"}, false, {}},
        {"HugeNumber", {"-ports=99999999999999999999,2,3,1024"}, false, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetPortsStart, BadPortsStopTheStartWithTheirMessageAndNoGame) {
  EntryOptions options;
  options.launchToken = "ports-launch";
  options.secondToken = "ports-second";
  options.crashHandler = false;
  options.dialogMessageBox = false;
  options.headless = true;
  bool framed = false;
  options.onFrame = [&framed](CHXO_Game&) { framed = true; };
  ::testing::internal::CaptureStderr();
  // Only the third port is bad: 99999 has five digits but exceeds 65535.
  const int result = HxMain("ports-launch ports-second -ports=7777,8888,99999,8989", options);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(framed);
  EXPECT_EQ(GetGame(), nullptr);
  EXPECT_NE(said.find("hxonline: \"-ports=7777,8888,99999,8989\" is not -ports=LOGIN,WORLD,ZONE,DATAGRAM"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("not starting"), std::string::npos) << said;
}

}  // namespace
