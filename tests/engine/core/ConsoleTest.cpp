// Console: command list parsing, command lines to records or result codes, the output ring,
// history, completion, the toggle key cycle, saving the output and running scripts.
#include "engine/core/Console.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"
#include "tests/common/TempDir.h"
#include "tests/engine/core/ConsoleFixture.h"

namespace {

using hx::test::CountingConsole;
using hx::test::OutputLines;
using hx::test::ParseCommands;
using hx::test::RecordingHandler;
using hx::test::Type;
using platform::E_FAIL;
using platform::S_OK;

// The list mixes cases, line ends and types on purpose. GAMMA's count of 101 means one optional
// parameter, MANY declares more parameters than a record has slots, and four names begin with W so
// that they share a hash bucket for the completion tests.
const char kCommandList[] =
    "// name id count types\r\n"
    "CLEAR 1 0\r\n"
    "gamma 13 101 FLT\r\n"
    "Wireframe 12 1 INT\r\n"
    "WINDSPEED 20 1 dwr\r\n"
    "CAMPOS 40 1 VEC\r\n"
    "DUMP 3 1 STR\r\n"
    "SPAWN 100 2 INT VEC\r\n"
    "MANY 23 4 INT INT INT INT\r\n"
    "NOTHING 24 1 NON\r\n"
    "WINDOW 25 0\r\n"
    "WIDTH 26 0\r\n";

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ParseCommands(console, kCommandList), S_OK);
    console.SetHandler(&handler);
  }
  CountingConsole console;
  RecordingHandler handler;
};

// ---- Command list -----------------------------------------------------------------------

TEST_F(ConsoleTest, ParsesNamesIdsCountsAndEveryType) {
  // The comment line is skipped, which leaves eleven commands.
  ASSERT_EQ(console.Commands().Count(), 11u);
  const ConsoleCommand* gamma = console.Commands().Find("GaMmA");
  ASSERT_NE(gamma, nullptr);
  EXPECT_STREQ(gamma->name, "GAMMA");
  EXPECT_EQ(gamma->id, 13u);
  // The count is kept as written. The 100 that marks optional parameters isn't removed, so code
  // that reads paramCount must allow for it.
  EXPECT_EQ(gamma->paramCount, 101u);
  EXPECT_EQ(gamma->paramTypes[0], kParamFloat);
  EXPECT_EQ(gamma->hash, static_cast<uint32_t>('G'));
  EXPECT_EQ(console.Commands().Find("WINDSPEED")->paramTypes[0], kParamInt);
  EXPECT_EQ(console.Commands().Find("CAMPOS")->paramTypes[0], kParamVector);
  EXPECT_EQ(console.Commands().Find("DUMP")->paramTypes[0], kParamWord);
  const ConsoleCommand* spawn = console.Commands().Find("spawn");
  EXPECT_EQ(spawn->paramTypes[0], kParamInt);
  EXPECT_EQ(spawn->paramTypes[1], kParamVector);
  // Index 2 is the last slot whose type is kept; MANY's fourth INT has nowhere to go.
  EXPECT_EQ(console.Commands().Find("MANY")->paramTypes[2], kParamInt);
  EXPECT_EQ(console.Commands().Find("MISSING"), nullptr);
  EXPECT_EQ(console.Commands().Find(nullptr), nullptr);
}

TEST_F(ConsoleTest, CommandsAreSortedByName) {
  std::vector<std::string> names;
  // Names are stored in upper case, so a plain string comparison is enough to check the order.
  for (uint32_t i = 0; i < console.Commands().Count(); ++i) names.emplace_back(console.Commands().At(i).name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  console.ListCommands();
  std::vector<std::string> lines = OutputLines(console);
  ASSERT_EQ(lines.size(), names.size());
  EXPECT_EQ(lines.front(), "->" + names.front());
}

// The count is used only when the result is S_OK; for a refused list the test expects the earlier
// commands instead.
struct ListCase {
  const char* name;
  const char* text;
  platform::HRESULT result;
  uint32_t count;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class CommandListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(CommandListTest, ParsesOrRefusesTheWholeList) {
  CBRG_Console console;
  // A good list is loaded first, so that a refused one can be seen to leave all eleven commands in
  // place. Parsing either replaces the whole table or changes nothing.
  ASSERT_EQ(ParseCommands(console, kCommandList), S_OK);
  EXPECT_EQ(ParseCommands(console, GetParam().text), GetParam().result);
  EXPECT_EQ(console.Commands().Count(), GetParam().result == S_OK ? GetParam().count : 11u);
}

// A wrong type name refuses the list, while a pointer command with the wrong parameter type is
// only left out. In both the skipped and the oversized entries the types must still be consumed,
// or the next name would be read from the wrong word. For "A 1 102 INT FLT B 2 0", 102 - 100 = 2
// types are read and B starts the next command. For "A 1 5 ..." all five types are read and three
// are kept.
const ListCase kListCases[] = {
    {"unknown type refuses", "A 1 1 INT\nB 2 1 BYTE\n", E_FAIL, 0},
    {"missing type refuses", "A 1 2 INT", E_FAIL, 0},
    {"ends after a name", "A 1 0\nB", S_OK, 2},
    {"ends after an id", "A 1 0\nB 7", S_OK, 2},
    {"non-numeric id stays 0", "A x 0", S_OK, 1},
    {"optional count reads count-100 types", "A 1 102 INT FLT B 2 0", S_OK, 2},
    {"types beyond three are dropped", "A 1 5 INT INT INT FLT STR B 2 0", S_OK, 2},
    {"empty list", "// nothing\r\n", S_OK, 0},
    {"file name command declared as a number is skipped alone", "DUMP 3 1 INT\nA 1 0", S_OK, 1},
    {"script command declared as a vector is skipped alone", "A 1 0 RUN 5 101 VEC B 2 0", S_OK, 2},
    {"character position declared as a real is skipped alone", "PC 100 2 INT FLT NPC 101 1 INT", S_OK, 1},
    {"pointer commands with their own types load", "DUMP 3 1 STR RUN 5 101 STR PC 100 2 INT VEC NPC 101 1 INT", S_OK, 4},
    {"server name declared as a number is skipped alone", "ADDSERVER 1033 1 INT\nA 1 0", S_OK, 1},
    {"server name declared as a word loads", "ADDSERVER 1033 1 STR", S_OK, 1},
};
INSTANTIATE_TEST_SUITE_P(Lists, CommandListTest, ::testing::ValuesIn(kListCases));

TEST(CommandTableTest, SkippedPointerCommandIsNamedInTheLog) {
  // Declared before the log, so the sink is destroyed after it.
  struct Lines : CBRG_LogSink {
    void Line(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
  } sink;
  CBRG_Log log;
  log.SetSink(&sink);
  CBRG_CommandTable table;
  const std::string text = "DUMP 3 1 INT\nCLEAR 1 0\n";
  // Leaving out a command isn't an error for the list: the result stays S_OK, and the log line is
  // the only notice given.
  ASSERT_EQ(table.Parse(text.data(), static_cast<uint32_t>(text.size()), &log), S_OK);
  EXPECT_EQ(table.Find("DUMP"), nullptr);
  EXPECT_NE(table.Find("CLEAR"), nullptr);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "WARNING:: Command DUMP (3) skipped: a parameter it passes on has the wrong type\n");
}

TEST(CommandTableTest, NamesAreCutAndAtMostAThousandCommandsAreRead) {
  // The long name comes first so that it falls within the thousand commands that are read. The
  // text holds 1 + 1100 entries, and the last 101 are not taken.
  std::string text = std::string(80, 'q') + " 1 0\n";
  for (int i = 0; i < 1100; ++i) text += "C" + std::to_string(i) + " " + std::to_string(i) + " 0\n";
  CBRG_CommandTable table;
  ASSERT_EQ(table.Parse(text.data(), static_cast<uint32_t>(text.size())), S_OK);
  EXPECT_EQ(table.Count(), 1000u);
  ASSERT_NE(table.Find(std::string(63, 'Q').c_str()), nullptr);
  // The name is cut to 63 characters when stored but not when searched for, so the full 80
  // characters don't match.
  EXPECT_EQ(table.Find(std::string(80, 'Q').c_str()), nullptr);
}

// The bucket depends on the first character only, so names with the same initial always share one.
// Null has a value of its own, apart from the 0 of an empty name.
TEST(CommandTableTest, HashIsTheUpperCasedFirstCharacter) {
  EXPECT_EQ(CBRG_CommandTable::Hash("wire"), static_cast<uint32_t>('W'));
  EXPECT_EQ(CBRG_CommandTable::Hash(""), 0u);
  EXPECT_EQ(CBRG_CommandTable::Hash(nullptr), 0xFFFFFFFFu);
}

TEST(ConsoleLoadTest, LoadsThroughTheFileSystemAndDropsTheHandler) {
  // Cleared first, so that lookups cached by earlier tests can't affect how these files are found.
  platform::ClearPathCache();
  hx::test::TempDir dir;
  dir.Write("cmdlist.txt", "CLEAR 1 0\r\nGAMMA 13 101 FLT\r\n");
  dir.Write("bad.txt", "CLEAR 1 1 WORD\r\n");
  CBRG_FileSystem fs;
  fs.AddSearchDir(dir.Path().c_str());
  CBRG_Console console;
  RecordingHandler handler;
  console.SetHandler(&handler);
  ASSERT_EQ(console.LoadCommands("cmdlist.txt", &fs), S_OK);
  EXPECT_EQ(console.Commands().Count(), 2u);
  // Loading drops the handler, so a caller must set it again after LoadCommands or commands can't
  // be executed.
  EXPECT_EQ(console.Commands().Handler(), nullptr);
  EXPECT_EQ(console.LoadCommands("bad.txt", &fs), E_FAIL);
  // Unlike a refused Parse, which keeps the old table, a failed load leaves the table empty.
  EXPECT_EQ(console.Commands().Count(), 0u);
  EXPECT_EQ(console.LoadCommands("missing.txt", &fs), E_FAIL);
}

// ---- Command lines ----------------------------------------------------------------------

// What reached the handler, written out by the command's parameter types.
std::string Describe(const CBRG_Console& console, const hx::test::ReceivedCommand& got) {
  // The mode is shown as a whole number: -1 for a line with parsed parameters, -2 for a query.
  std::string text = "id " + std::to_string(got.record.id) + " mode " + std::to_string(static_cast<int>(got.mode));
  const ConsoleCommand* command = nullptr;
  // A record carries only the id, so the command is searched for by id to learn the types of its
  // parameters.
  for (uint32_t i = 0; i < console.Commands().Count(); ++i) {
    if (console.Commands().At(i).id == got.record.id) command = &console.Commands().At(i);
  }
  for (int slot = 0; slot < 3 && command != nullptr; ++slot) {
    const CommandParam& p = got.record.params[slot];
    char part[300] = "";
    // Words and vectors are read through the pointer in the record. This happens after ExecuteLine
    // has returned, so the console must keep that storage valid beyond the call.
    switch (command->paramTypes[slot]) {
      case kParamInt: std::snprintf(part, sizeof(part), " i%d", p.i); break;
      case kParamFloat: std::snprintf(part, sizeof(part), " f%g", p.f); break;
      case kParamWord: std::snprintf(part, sizeof(part), " s%s", static_cast<const char*>(p.p)); break;
      case kParamVector: {
        const auto* v = static_cast<const float*>(p.p);
        std::snprintf(part, sizeof(part), " v%g,%g,%g", v[0], v[1], v[2]);
        break;
      }
      // A slot without a type should be zero. Any other value is printed with a question mark, so
      // a stray parameter makes the comparison fail.
      default: if (p.u != 0) std::snprintf(part, sizeof(part), " ?%u", p.u); break;
    }
    text += part;
  }
  return text;
}

struct LineCase {
  const char* line;
  platform::HRESULT result;
  const char* received;  // "" when nothing reaches the handler
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

// ConsoleTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class CommandLineTest : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineTest, TurnsALineIntoARecordOrAResultCode) {
  EXPECT_EQ(console.ExecuteLine(GetParam().line), GetParam().result);
  // Only the first record is described, and the size check below makes sure that there is no
  // second one.
  std::string received = handler.received.empty() ? "" : Describe(console, handler.received.front());
  EXPECT_EQ(received, GetParam().received);
  EXPECT_LE(handler.received.size(), 1u);
  if (!handler.received.empty()) {
    EXPECT_EQ(handler.received.front().source.kind, kEventSourcePlain);
    EXPECT_EQ(handler.received.front().source.character, nullptr);
  }
}

// An INT takes one word and a VEC takes three, so "spawn 4 1 2 3" fills two slots and "campos 1 2"
// has too few words. "gamma" alone is a query because its parameter is optional, while "wireframe"
// alone is refused. Extra words are ignored, and 2.9 read as an integer gives 2. MANY needs all
// four words but passes on three.
const LineCase kLineCases[] = {
    {"gamma", S_OK, "id 13 mode -2 f0"},
    {"GAMMA 0.75", S_OK, "id 13 mode -1 f0.75"},
    {"gamma abc", kConsoleBadParam, ""},
    {"wireframe 1", S_OK, "id 12 mode -1 i1"},
    {"wireframe 2.9 left over", S_OK, "id 12 mode -1 i2"},
    {"wireframe", kConsoleBadParamCount, ""},
    {"windspeed -7", S_OK, "id 20 mode -1 i-7"},
    {"campos 1 2.5 -3", S_OK, "id 40 mode -1 v1,2.5,-3"},
    {"campos 1 2", kConsoleBadParamCount, ""},
    {"campos 1 x 3", kConsoleBadParam, ""},
    {"dump out.txt", S_OK, "id 3 mode -1 sout.txt"},
    {"dump", kConsoleBadParamCount, ""},
    {"spawn 4 1 2 3", S_OK, "id 100 mode -1 i4 v1,2,3"},
    {"many 1 2 3 4", S_OK, "id 23 mode -1 i1 i2 i3"},
    {"nothing extra", S_OK, "id 24 mode -1"},
    {"  clear  ", S_OK, "id 1 mode -1"},
    {"nosuch 1", kConsoleNoSuchCommand, ""},
    {"", E_FAIL, ""},
    {"   ", E_FAIL, ""},
};
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, ::testing::ValuesIn(kLineCases));

TEST_F(ConsoleTest, LineWithoutHandlerCannotExecute) {
  console.SetHandler(nullptr);
  // The command exists, so the missing handler is the only reason for the failure.
  EXPECT_EQ(console.ExecuteLine("clear"), kConsoleNoHandler);
}

TEST(ConsoleErrorTextTest, EachCodeHasItsText) {
  EXPECT_STREQ(ConsoleErrorText(kConsoleBadParamCount), "->Invalid no of Parameter!");
  EXPECT_STREQ(ConsoleErrorText(kConsoleNoSuchCommand), "->No Such Command!");
  EXPECT_STREQ(ConsoleErrorText(kConsoleNoHandler), "->Cannot execute");
  EXPECT_STREQ(ConsoleErrorText(kConsoleBadParam), "->Invalid Parameter!");
  // Codes without a text of their own, such as E_FAIL, get the general one.
  EXPECT_STREQ(ConsoleErrorText(E_FAIL), "->Unknown Error!");
  // Success gives null, so a caller must check the result before printing it.
  EXPECT_EQ(ConsoleErrorText(S_OK), nullptr);
}

TEST_F(ConsoleTest, EnterEchoesExecutesAndShowsTheErrorText) {
  Type(console, "gamma abc\r");
  // The typed line is echoed before it is executed, so the error text always follows its own
  // command.
  EXPECT_EQ(OutputLines(console), (std::vector<std::string>{"gamma abc", "->Invalid Parameter!"}));
  EXPECT_EQ(console.InputLength(), 0u);
  Type(console, "gamma 1\r");
  ASSERT_EQ(handler.received.size(), 1u);
  EXPECT_EQ(handler.received[0].record.params[0].f, 1.0f);
  // A line that succeeds adds only its echo: 2 + 1 = 3.
  EXPECT_EQ(OutputLines(console).size(), 3u);
}

TEST_F(ConsoleTest, MalformedListLeavesNoCommands) {
  ASSERT_EQ(ParseCommands(console, "A 1 1 BAD"), E_FAIL);
  // The refused list left the earlier commands in place, so they are cleared explicitly to reach
  // an empty table. Enter must then report an unknown command.
  console.Commands().Clear();
  Type(console, "clear\r");
  EXPECT_EQ(OutputLines(console).back(), "->No Such Command!");
}

// ---- Output ring ------------------------------------------------------------------------

TEST(ConsoleOutputTest, TheThousandAndFirstLineReplacesTheOldest) {
  CBRG_Console console;
  for (int i = 0; i < 1001; ++i) console.Printf("line %d", i);
  std::vector<std::string> lines = OutputLines(console);
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 1000");
  // Output and history draw their lines from one pool. With 1000 lines of output and no history,
  // 20 are left, as many as the history can hold.
  EXPECT_EQ(console.FreeLineCount(), 20u);
}

TEST(ConsoleOutputTest, LinesAreCutAndControlCharactersBecomeBlanks) {
  CBRG_Console console;
  // Each control character becomes one blank, so "\r\n" turns into two.
  console.AddLine("a\tb\r\nc");
  // The text is far longer than a line; it must be cut to 255 characters, not refused or split.
  console.Printf("%s", std::string(3000, 'x').c_str());
  std::vector<std::string> lines = OutputLines(console);
  EXPECT_EQ(lines[0], "a b  c");
  EXPECT_EQ(lines[1], std::string(255, 'x'));
}

TEST_F(ConsoleTest, ClearReturnsOutputLinesAndKeepsTheHistory) {
  // Uses three pool lines: the echo, the error text and one history entry.
  Type(console, "nosuch\r");
  for (int i = 0; i < 5; ++i) console.AddLine("x");
  Type(console, "abc");
  console.Clear();
  EXPECT_TRUE(OutputLines(console).empty());
  EXPECT_EQ(console.InputLength(), 0u);
  EXPECT_EQ(console.History().Count(), 1u);
  // Only the history entry is still in use, so every output line went back to the pool.
  EXPECT_EQ(console.FreeLineCount(), CBRG_Console::kLineCount - 1);
  console.HistoryNext();
  EXPECT_STREQ(console.Input(), "nosuch");
}

TEST_F(ConsoleTest, ChangesRedraw) {
  int before = console.redraws;
  console.AddLine("x");
  Type(console, "a");
  // The second argument is false, so the character is ignored and causes no redraw. Only AddLine
  // and the 'a' count.
  console.HandleChar('b', false);
  EXPECT_EQ(console.redraws, before + 2);
}

// ---- Input keys, history, completion, toggle --------------------------------------------

TEST_F(ConsoleTest, InputKeys) {
  Type(console, "ab|");
  EXPECT_STREQ(console.Input(), "ab");  // '|' is 124, above the accepted range
  // 8 is Backspace and removes one character, 27 is Escape and empties the input, and 13 is Enter,
  // which does nothing on an empty line, not even an echo.
  console.HandleChar(8, true);
  EXPECT_STREQ(console.Input(), "a");
  console.HandleChar(27, true);
  EXPECT_EQ(console.InputLength(), 0u);
  console.HandleChar(13, true);
  EXPECT_TRUE(OutputLines(console).empty());
  Type(console, std::string(300, 'z'));
  // Characters beyond 255 are dropped and the input already typed is kept.
  EXPECT_EQ(console.InputLength(), 255u);
}

TEST_F(ConsoleTest, HistoryKeepsTwentyNewestFirstAndCycles) {
  // One more command than the history holds, so "cmd0" is pushed out.
  for (int i = 0; i < 21; ++i) Type(console, "cmd" + std::to_string(i) + "\r");
  EXPECT_EQ(console.History().Count(), 20u);
  console.HistoryNext();
  EXPECT_STREQ(console.Input(), "cmd20");
  console.HistoryNext();
  EXPECT_STREQ(console.Input(), "cmd19");
  // Eighteen steps back from "cmd19" reach "cmd1". The next step wraps round to the newest, and
  // HistoryPrev wraps back again.
  for (int i = 0; i < 18; ++i) console.HistoryNext();
  EXPECT_STREQ(console.Input(), "cmd1");  // the oldest kept; cmd0 was dropped
  console.HistoryNext();
  EXPECT_STREQ(console.Input(), "cmd20");
  console.HistoryPrev();
  EXPECT_STREQ(console.Input(), "cmd1");
  console.HandleChar('x', true);
  // Typing ends the browsing: the cursor returns to -1, and from there HistoryPrev starts at the
  // newest entry, just as HistoryNext does.
  EXPECT_EQ(console.HistoryCursor(), -1);
  console.HistoryPrev();
  EXPECT_STREQ(console.Input(), "cmd20");
  // Each pool line is free, in the history or in the output. A sum below kLineCount would mean
  // that a line was lost when the oldest entry was dropped.
  EXPECT_EQ(console.FreeLineCount() + console.History().Count() + console.Output().Count(), CBRG_Console::kLineCount);
}

TEST(ConsoleHistoryTest, EmptyHistoryDoesNothing) {
  CBRG_Console console;
  console.HistoryNext();
  console.HistoryPrev();
  // With nothing to show, the cursor must stay at -1 and not point at an entry.
  EXPECT_EQ(console.HistoryCursor(), -1);
  EXPECT_EQ(console.InputLength(), 0u);
}

TEST_F(ConsoleTest, TabCyclesThroughMatchesThenLeavesTheInputOnceThenStartsAgain) {
  Type(console, "wi");
  std::vector<std::string> seen;
  // Matching goes by the typed "wi", not by the input as completed, or WIREFRAME would match only
  // itself. Four names match, so the fifth Tab leaves WIDTH standing and the sixth begins again
  // with WIREFRAME.
  for (int i = 0; i < 8; ++i) {
    console.HandleChar('\t', true);
    seen.emplace_back(console.Input());
  }
  // Bucket order: the sorted commands were each linked at the head of the chain, so the
  // chain runs from the last name to the first; then the input stays once.
  EXPECT_EQ(seen, (std::vector<std::string>{"WIREFRAME", "WINDSPEED", "WINDOW", "WIDTH", "WIDTH", "WIREFRAME",
                                            "WINDSPEED", "WINDOW"}));
}

TEST_F(ConsoleTest, TypingAfterACompletionStartsANewOne) {
  Type(console, "ga");
  console.HandleChar('\t', true);
  EXPECT_STREQ(console.Input(), "GAMMA");
  // Emptying the input must also end the running completion; otherwise the next Tab would go on
  // from "ga" instead of matching "cl".
  console.HandleChar(27, true);
  Type(console, "cl");
  console.HandleChar('\t', true);
  EXPECT_STREQ(console.Input(), "CLEAR");
  Type(console, " ");
  Type(console, "x");
  console.HandleChar('\t', true);
  EXPECT_STREQ(console.Input(), "CLEAR x");  // no command begins so
}

TEST_F(ConsoleTest, TabWithEmptyInputDoesNothing) {
  // An empty input must not be taken as a prefix that fits every command.
  console.HandleChar('\t', true);
  EXPECT_EQ(console.InputLength(), 0u);
}

TEST_F(ConsoleTest, ToggleKeysCycleClosedInputOutputOnly) {
  EXPECT_EQ(console.State(), kConsoleClosed);
  // The return value tells whether the console used the character. While closed it takes only the
  // toggle keys and leaves the rest to the caller.
  EXPECT_FALSE(console.OnChar('a'));
  EXPECT_TRUE(console.OnChar('~'));
  EXPECT_EQ(console.State(), kConsoleInput);
  EXPECT_TRUE(console.OnChar('a'));
  EXPECT_STREQ(console.Input(), "a");
  EXPECT_TRUE(console.OnChar('`'));
  EXPECT_EQ(console.State(), kConsoleOutputOnly);
  // In the output-only state typed characters are passed over again, and the input keeps what it
  // had.
  EXPECT_FALSE(console.OnChar('b'));
  EXPECT_STREQ(console.Input(), "a");
  console.OnChar('~');
  EXPECT_EQ(console.State(), kConsoleClosed);
}

// ---- Saving and scripts -----------------------------------------------------------------

TEST_F(ConsoleTest, SaveOutputWritesEveryLineOldestFirst) {
  hx::test::TempDir dir;
  console.AddLine("one");
  console.AddLine("two");
  ASSERT_EQ(console.SaveOutput(dir.File("dump.txt").c_str()), S_OK);
  EXPECT_EQ(dir.Read("dump.txt"), "one\ntwo\n");
  // Missing folders aren't created; the save fails instead.
  EXPECT_EQ(console.SaveOutput(dir.File("no/such/folder/dump.txt").c_str()), E_FAIL);
}

TEST_F(ConsoleTest, ScriptRunsEachLineWithoutTouchingTheHistory) {
  hx::test::TempDir dir;
  // Covers an empty line, a line of blanks, a leading tab and an unknown command, which neither
  // stops the script nor changes its S_OK result.
  std::string path = dir.Write("run.txt", "gamma 0.5\r\n\r\n   \r\n\twireframe 1\r\nnosuch\r\n");
  ASSERT_EQ(console.RunScript(path.c_str()), S_OK);
  ASSERT_EQ(handler.received.size(), 2u);
  EXPECT_EQ(handler.received[0].record.id, 13u);
  EXPECT_EQ(handler.received[1].record.params[0].i, 1);
  std::vector<std::string> lines = OutputLines(console);
  // The six lines are the opening text, the echoes of the three commands, the error for "nosuch"
  // and the closing time. Blank lines give no echo.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "->Running '" + path + "'...");
  EXPECT_EQ(lines[1], "gamma 0.5 ");  // CR LF read as one line end, as in text mode
  EXPECT_EQ(lines[4], "->No Such Command!");
  // rfind with position 0 checks only the start of the line, because the measured time differs
  // from run to run.
  EXPECT_EQ(lines[5].rfind("->Time Taken '", 0), 0u);
  EXPECT_EQ(console.History().Count(), 0u);
  EXPECT_EQ(console.InputLength(), 0u);
}

TEST_F(ConsoleTest, MissingScriptFailsWithItsText) {
  // The failure is both returned and printed, so a script started from a typed line also shows why
  // nothing ran.
  EXPECT_EQ(console.RunScript("/no/such/script.txt"), E_FAIL);
  EXPECT_EQ(OutputLines(console).back(), "->Failed to load!");
}

}  // namespace
