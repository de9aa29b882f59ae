// Logs: the plain log's file and sink, and the engine log's "->" lines echoed to the console.
#include "foundation/Log.h"

#include "engine/core/ConsoleLog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "tests/common/LogLines.h"
#include "tests/common/TempDir.h"
#include "tests/engine/core/ConsoleFixture.h"

namespace {

using hx::test::OutputLines;

using RecordingSink = hx::test::LineSink;

// Open does nothing unless the file flag was set before, and Print with neither file nor sink must
// simply return.
TEST(LogTest, WithoutFileFlagOrSinkNothingHappens) {
  hx::test::TempDir dir;
  CBRG_Log log;
  log.Open(dir.File("log.txt").c_str());
  EXPECT_FALSE(log.IsOpen());
  log.Print("nothing %d", 1);
  EXPECT_FALSE(platform::FileExists(dir.File("log.txt").c_str()));
}

TEST(LogTest, WritesLinesToTheFileAndTheSink) {
  hx::test::TempDir dir;
  RecordingSink sink;
  {
    CBRG_Log log;
    // The flag has to come before Open, which otherwise creates no file.
    log.SetFileFlag(true);
    log.Open(dir.File("log.txt").c_str());
    ASSERT_TRUE(log.IsOpen());
    log.SetSink(&sink);
    log.Print("value = %d", 7);
    // PrintText takes its text literally; through Print the percent sign would be read as a
    // format.
    log.PrintText("100% sure");
    EXPECT_EQ(dir.Read("log.txt"), "value = 7\n100% sure\n");  // flushed at once
  }
  // The sink receives lines without the newline that the file gets. It is declared outside the
  // block so that it outlives the log pointing to it.
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"value = 7", "100% sure"}));
}

// A sink alone is enough for output. The 5000 characters shrink to kLineSize - 1, which leaves one
// place for the terminator.
TEST(LogTest, LongMessagesAreCutToTheLineBuffer) {
  RecordingSink sink;
  CBRG_Log log;
  log.SetSink(&sink);
  log.Print("%s", std::string(5000, 'a').c_str());
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].size(), CBRG_Log::kLineSize - 1);
}

// After a failed Open the flag itself reports the outcome, so later prints do not try the file.
TEST(LogTest, FileThatCannotBeOpenedClearsTheFlag) {
  CBRG_Log log;
  log.SetFileFlag(true);
  log.Open("/no/such/folder/log.txt");
  EXPECT_FALSE(log.FileFlag());
  EXPECT_FALSE(log.IsOpen());
}

TEST(ConsoleLogTest, FileGetsPrefixedTextAsItStandsAndTheConsoleALine) {
  hx::test::TempDir dir;
  CBRG_Console console;
  {
    CBRG_ConsoleLog log;
    log.SetConsole(&console);
    log.OpenFile(dir.File(CBRG_ConsoleLog::kFileName).c_str());
    log.Print("Initializing...\n");
    log.Print("\tInitializing Renderer...");
    log.Print("DONE!\n");
  }
  // The log adds "->" per call but no newline. "DONE!" therefore continues the renderer's line in
  // the file, with its own prefix in the middle.
  EXPECT_EQ(dir.Read("BRGEngineLog.txt"), "->Initializing...\n->\tInitializing Renderer...->DONE!\n");
  // The console gets one line per call instead, with tab and newline turned into spaces.
  EXPECT_EQ(OutputLines(console),
            (std::vector<std::string>{"->Initializing... ", "-> Initializing Renderer...", "->DONE! "}));
}

// Losing the file clears the flag but must not silence the console, which is fed separately.
TEST(ConsoleLogTest, MissingFileLeavesTheConsoleEcho) {
  CBRG_Console console;
  CBRG_ConsoleLog log;
  log.SetConsole(&console);
  log.OpenFile("/no/such/folder/BRGEngineLog.txt");
  EXPECT_FALSE(log.FileFlag());
  log.Print("still %s\n", "shown");
  EXPECT_EQ(OutputLines(console), (std::vector<std::string>{"->still shown "}));
}

TEST(ConsoleLogTest, LongMessagesKeep1021CharactersAfterThePrefix) {
  hx::test::TempDir dir;
  {
    CBRG_ConsoleLog log;
    log.OpenFile(dir.File("log.txt").c_str());
    log.Print("%s", std::string(3000, 'b').c_str());
  }
  // Prefix and text together make 1023 characters; the rest of the 3000 is dropped. No console is
  // set here, so the file works without one.
  EXPECT_EQ(dir.Read("log.txt"), "->" + std::string(1021, 'b'));
}

}  // namespace
