// Command handler: routing of ids, the commands carried out with the console, range texts,
// the game's range, and event keys.
#include "engine/core/CommandHandler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "platform/window/Window.h"
#include "tests/common/TempDir.h"
#include "tests/engine/core/ConsoleFixture.h"

namespace {

using hx::test::OutputLines;
using hx::test::ParseCommands;
using hx::test::ReceivedCommand;
using platform::S_OK;

// Stores a copy of each record, so the tests can look at ids, modes and parameters after the call
// has returned. A pointer held in a parameter is copied as a pointer only, not what it points to.
class RecordingEngine : public IBRG_EngineCommands {
 public:
  void ExecuteEngineCommand(const CommandRecord& record, float mode, const EventSource& source) override {
    received.push_back({record, mode, source});
  }
  std::vector<ReceivedCommand> received;
};

// Kept apart from the engine recorder so that a test can prove which of the two receivers a
// command reached, and that the other stayed empty.
class RecordingGame : public IBRG_GameCommands {
 public:
  void OnConsoleCommand(const CommandRecord& record, float mode, const EventSource& source) override {
    received.push_back({record, mode, source});
  }
  std::vector<ReceivedCommand> received;
};

struct RouteCase {
  uint32_t id;
  CommandRoute route;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << "id " << c.id; }

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, IdGoesToItsReceiver) { EXPECT_EQ(RouteCommand(GetParam().id), GetParam().route); }

// The ids sit on both sides of the edges between ranges. For example 5 is still a console command
// and 6 is ignored, 127, 128 and 129 give three different routes, and the game range begins at 640
// and ends with 1535. Moving an edge in the routing should show up here as one failing id.
const RouteCase kRouteCases[] = {
    {0, CommandRoute::Ignored},    {1, CommandRoute::Console},    {5, CommandRoute::Console},
    {6, CommandRoute::Ignored},    {13, CommandRoute::Engine},    {33, CommandRoute::Ignored},
    {89, CommandRoute::Engine},    {90, CommandRoute::Ignored},   {127, CommandRoute::Console},
    {128, CommandRoute::Engine},   {129, CommandRoute::Ignored},  {256, CommandRoute::Engine},
    {385, CommandRoute::Engine},   {639, CommandRoute::Ignored},  {640, CommandRoute::Game},
    {1024, CommandRoute::Game},    {1535, CommandRoute::Game},    {1536, CommandRoute::Ignored},
};
INSTANTIATE_TEST_SUITE_P(Ids, RouteTest, ::testing::ValuesIn(kRouteCases));

class CommandHandlerTest : public ::testing::Test {
 protected:
  // Links the two objects both ways: the console hands parsed records to the handler, and the
  // handler prints through the console. Engine and game are left unset, so a test that expects
  // either to receive something must set it first.
  void SetUp() override {
    ASSERT_EQ(ParseCommands(console,
                            "CLEAR 1 0 VERSION 2 0 DUMP 3 1 STR LIST 4 0 RUN 5 1 STR MEMORY 32 0 QUIT 127 0\n"
                            "GAMMA 13 101 FLT RAIN 55 1 INT SNOW 56 1 INT SHADOWLOD 83 101 INT SKYLOD 84 101 INT\n"
                            "TIMEOFDAY 58 1 FLT GAMECMD 1024 2 INT FLT\n"),
              S_OK);
    console.SetHandler(&handler);
    handler.SetConsole(&console);
  }
  // Needs at least one output line, because back() on an empty vector is undefined.
  std::string Last() { return OutputLines(console).back(); }

  CBRG_Console console;
  CBRG_CommandHandler handler;
  RecordingEngine engine;
  RecordingGame game;
};

TEST_F(CommandHandlerTest, ConsoleCommandsRunWithoutTheEngine) {
  ASSERT_EQ(console.ExecuteLine("version"), S_OK);
  EXPECT_EQ(Last(), "->Brisgale Engine Build 138");
  ASSERT_EQ(console.ExecuteLine("memory"), S_OK);
  EXPECT_EQ(Last(), "->Memory Information is only available in DEBUG version!");
  // The list is printed in name order, so its last line is VERSION, the highest name in the
  // fixture's list.
  ASSERT_EQ(console.ExecuteLine("list"), S_OK);
  EXPECT_EQ(Last(), "->VERSION");
  ASSERT_EQ(console.ExecuteLine("clear"), S_OK);
  EXPECT_TRUE(OutputLines(console).empty());
}

TEST_F(CommandHandlerTest, DumpWritesTheOutputToTheTypedFile) {
  hx::test::TempDir dir;
  console.AddLine("hello");
  // ExecuteLine doesn't echo the line it runs, and the success text is added only after the file
  // is written. The file therefore holds just "hello".
  ASSERT_EQ(console.ExecuteLine(("dump " + dir.File("out.txt")).c_str()), S_OK);
  EXPECT_EQ(dir.Read("out.txt"), "hello\n");
  EXPECT_EQ(Last(), "Console dump completed successfully!");
  // A dump that can't be written still returns S_OK, since the line itself was parsed and handed
  // over. The failure shows only in the output.
  ASSERT_EQ(console.ExecuteLine("dump /no/such/folder/out.txt"), S_OK);
  EXPECT_EQ(Last(), "Failed to dump console outputs!");
}

TEST_F(CommandHandlerTest, RunExecutesAScriptAndStopsRunawayNesting) {
  hx::test::TempDir dir;
  std::string self = dir.File("self.txt");
  // The script prints the version and then runs itself. Each permitted level adds one version
  // line, and the first level beyond kMaxScriptDepth is refused before it prints anything, which
  // gives kMaxScriptDepth versions and exactly one refusal.
  dir.Write("self.txt", "version\nrun " + self + "\n");
  ASSERT_EQ(console.ExecuteLine(("run " + self).c_str()), S_OK);
  int versions = 0;
  int refused = 0;
  for (const std::string& line : OutputLines(console)) {
    // The comparison yields 0 or 1, so adding it counts the matching lines.
    versions += line == "->Brisgale Engine Build 138";
    refused += line == "->Failed to load!";
  }
  EXPECT_EQ(versions, static_cast<int>(CBRG_Console::kMaxScriptDepth));
  EXPECT_EQ(refused, 1);
}

TEST_F(CommandHandlerTest, QuitPrintsAndPostsTheQuitMessage) {
  ASSERT_EQ(console.ExecuteLine("quit"), S_OK);
  EXPECT_EQ(Last(), "->Exitting Program!");
  platform::MSG msg{};
  // PM_REMOVE takes the message off the queue, so the quit request isn't left behind for later
  // code in the same process.
  ASSERT_TRUE(platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE));
  EXPECT_EQ(msg.message, platform::WM_QUIT);
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(CommandHandlerTest, RangeTextsChangeNothing) {
  handler.SetEngine(&engine);
  // The values lie just outside the limits: 9 and 701 for a range of 10 to 700, 3 and -1 for a
  // range of 0 to 2. Each line still returns S_OK, because the range is checked after parsing and
  // is reported as output text.
  const char* const refused[] = {"rain 9", "rain 701", "snow 5", "shadowlod 3", "skylod -1"};
  for (const char* line : refused) ASSERT_EQ(console.ExecuteLine(line), S_OK) << line;
  EXPECT_TRUE(engine.received.empty());
  std::vector<std::string> lines = OutputLines(console);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "->Parameter Range is (10-700)");
  EXPECT_EQ(lines[3], "->Parameter Range is (0-2)");
  EXPECT_EQ(lines[4], "->Parameter Range is (0-2)");
}

TEST_F(CommandHandlerTest, EngineCommandsReachTheEngineInterface) {
  ASSERT_EQ(console.ExecuteLine("gamma 0.5"), S_OK);  // no engine yet: nothing happens
  handler.SetEngine(&engine);
  // Both limits are inclusive, so 10, 700 and 2 pass. SHADOWLOD and GAMMA are declared with count
  // 101, which makes their parameter optional; without it they arrive as queries and print no
  // range text. The earlier gamma line isn't among the six records, as no engine was set then.
  const char* const accepted[] = {"rain 10", "snow 700", "shadowlod 2", "shadowlod", "gamma", "timeofday 6"};
  for (const char* line : accepted) ASSERT_EQ(console.ExecuteLine(line), S_OK) << line;
  ASSERT_EQ(engine.received.size(), 6u);
  EXPECT_EQ(engine.received[0].record.id, 55u);
  EXPECT_EQ(engine.received[0].record.params[0].i, 10);
  EXPECT_EQ(engine.received[3].mode, kCommandModeQuery);
  EXPECT_EQ(engine.received[4].record.id, 13u);
  EXPECT_EQ(engine.received[5].record.params[0].f, 6.0f);
  EXPECT_EQ(engine.received[5].mode, kCommandModeParsed);
  EXPECT_TRUE(OutputLines(console).empty());
}

TEST_F(CommandHandlerTest, GameRangePassesUnchanged) {
  handler.SetGame(&game);
  // GAMECMD is declared as INT FLT, so 3 lands in the integer member of slot 0 and 1.5 in the
  // float member of slot 1.
  ASSERT_EQ(console.ExecuteLine("gamecmd 3 1.5"), S_OK);
  ASSERT_EQ(game.received.size(), 1u);
  EXPECT_EQ(game.received[0].record.id, 1024u);
  EXPECT_EQ(game.received[0].record.params[0].i, 3);
  EXPECT_EQ(game.received[0].record.params[1].f, 1.5f);
  EXPECT_EQ(game.received[0].mode, kCommandModeParsed);
  EXPECT_EQ(game.received[0].source.kind, kEventSourcePlain);
}

TEST_F(CommandHandlerTest, EventKeysCarryTheirTargetLatenessAndSource) {
  handler.SetEngine(&engine);
  handler.SetGame(&game);
  float matrix[16] = {};
  // A key's two numbers fill slots 0 and 1, and its target pointer fills slot 2. The lateness
  // given to ExecuteCommand arrives as the mode, here 0.25, where a typed line would carry one of
  // the mode constants.
  EventKey effect{{256, {0x00010007u, 0}, matrix}, 0.0f};
  EventKey message{{700, {1, 2}, nullptr}, 0.0f};
  auto* character = reinterpret_cast<CBRG_CharBase*>(&message);  // only carried, never used
  handler.ExecuteCommand(&effect, 0.25f, EventSource{kEventSourceAnimModel, nullptr});
  handler.ExecuteCommand(&message, 0.5f, EventSource{kEventSourceCharacter, character});
  // A null key must be ignored; the size checks below would fail if it produced a record.
  handler.ExecuteCommand(nullptr, 0.0f, EventSource{});
  ASSERT_EQ(engine.received.size(), 1u);
  EXPECT_EQ(engine.received[0].record.id, 256u);
  EXPECT_EQ(engine.received[0].record.params[0].u, 0x00010007u);
  EXPECT_EQ(engine.received[0].record.params[2].p, matrix);
  EXPECT_EQ(engine.received[0].mode, 0.25f);
  EXPECT_EQ(engine.received[0].source.kind, kEventSourceAnimModel);
  EXPECT_EQ(engine.received[0].source.character, nullptr);
  ASSERT_EQ(game.received.size(), 1u);
  EXPECT_EQ(game.received[0].record.params[1].u, 2u);
  EXPECT_EQ(game.received[0].source.kind, kEventSourceCharacter);
  EXPECT_EQ(game.received[0].source.character, character);
}

TEST_F(CommandHandlerTest, EventKeysNeverReachFileOrPositionCommands) {
  handler.SetEngine(&engine);
  handler.SetGame(&game);
  hx::test::TempDir dir;
  console.AddLine("kept");
  // These commands take a word or a vector through a pointer when typed. A key can only supply a
  // plain number such as 0x1234 in that slot, and reading it as an address would be invalid, so
  // the handler has to drop such keys before they reach any receiver.
  for (uint32_t id : {3u, 5u, 100u, 101u, 1033u}) {
    EventKey key{{id, {0x1234, 0}, nullptr}, 0.0f};
    handler.ExecuteCommand(&key, 0.0f, EventSource{});
  }
  EXPECT_TRUE(engine.received.empty());
  EXPECT_TRUE(game.received.empty());  // the game's server-name command reads a pointer
  // Dump and run report their result as output lines, so an unchanged output shows that neither
  // was carried out.
  EXPECT_EQ(OutputLines(console), (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(IsConsoleOnlyCommand(3));
  EXPECT_FALSE(IsConsoleOnlyCommand(256));
}

TEST_F(CommandHandlerTest, TypedLinesNeverReachEventTargetCommands) {
  handler.SetEngine(&engine);
  // The reverse rule: these ids take their target from slot 2, which only an event key fills with
  // a real pointer. The record is built by hand with the mode of a typed line (-1) and a number in
  // that slot, and it must stop at the handler.
  for (uint32_t id : {128u, 256u, 384u, 385u}) {
    CommandRecord record{};
    record.id = id;
    record.params[2].u = 0x1234;
    handler.ExecuteCommand(record, -1.0f, EventSource{});
  }
  EXPECT_TRUE(engine.received.empty());
}

}  // namespace
