/*
 * Checks the text file a message log writes, byte for byte, as well as where it is created and
 * when a start is refused. The fixture replaces the log's clock with a settable time, so the file
 * name and line stamps are known in advance. Tests start the log in 8-bit or wide mode, add lines
 * and call Stop before reading, since the expected content includes the closing text.
 */
#include "client/ui/MessageLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"

namespace {

using namespace hx::test;

class MessageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads m_Time on each call, so a test moves the clock by assigning to that field.
    // It is declared before m_Log and therefore outlives it.
    m_Log.SetClock([this](platform::SYSTEMTIME* t) { *t = m_Time; });
    m_Log.SetName("chat", nullptr);
  }
  // Putting a zero after each character gives UTF-16 little-endian bytes, which holds for ASCII
  // input only.
  std::string Wide(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
      out += c;
      out += '\0';
    }
    return out;
  }

  GameHarness m_H{false};
  // The third value is the weekday, so 13 is the day and 14 the hour.
  platform::SYSTEMTIME m_Time{2005, 10, 4, 13, 14, 30, 0, 0};
  CHXO_MessageLog m_Log;
};

const char* kFile = "chat - 10_13_05 14_30_00.txt";

// The name and opening line keep the start time, while the stamp takes the time of AddLine, hence
// second 05. U+00E9 fits in one byte and becomes E9, U+4E00 does not and becomes a question mark,
// and the percent sign must come through as plain text.
TEST_F(MessageLogTest, EightBitFileIsByteExact) {
  ASSERT_EQ(m_Log.Start(0, ""), 1);
  m_Time.wSecond = 5;
  EXPECT_EQ(m_Log.AddLine(u"100% \u00e9\u4e00", 7), 1);
  EXPECT_EQ(m_Log.Stop(), 1);
  EXPECT_EQ(m_H.Folder().Read(kFile),
            "Log started at 10_13_05 on 14_30_00\r\n10/13/05 14:30:05 :: 100% \xe9?\r\n\r\nLog ended\r\n");
}

TEST_F(MessageLogTest, WideFileIsByteExact) {
  ASSERT_EQ(m_Log.Start(1, nullptr), 1);
  EXPECT_EQ(m_Log.AddLine(u"\u4e00", 1), 1);
  m_Log.Stop();
  // The file opens with the byte order mark FF FE. U+4E00 is stored as 00 4E, and its string needs
  // the explicit length 2 because the leading zero would otherwise end it.
  EXPECT_EQ(m_H.Folder().Read(kFile), "\xFF\xFE" + Wide("Log started at 10_13_05 on 14_30_00\r\n10/13/05 14:30:00 :: ") +
                                          std::string("\x00\x4e", 2) + Wide("\r\n\r\nLog ended\r\n"));
}

// The limit covers the text without its time stamp. The two searches together pin the run of x at
// exactly 255.
TEST_F(MessageLogTest, LongLinesAreCutTo255InEightBitMode) {
  ASSERT_EQ(m_Log.Start(0, ""), 1);
  const std::u16string text(300, u'x');
  m_Log.AddLine(text.data(), 300);
  m_Log.Stop();
  const std::string file = m_H.Folder().Read(kFile);
  EXPECT_NE(file.find(std::string(255, 'x') + "\r\n"), std::string::npos);
  EXPECT_EQ(file.find(std::string(256, 'x')), std::string::npos);
}

TEST_F(MessageLogTest, StartTwiceStopNeverStartedAndSameSecondRestart) {
  CHXO_MessageLog idle;
  EXPECT_EQ(idle.Stop(), 0);
  EXPECT_EQ(idle.AddLine(u"a", 1), 0);
  ASSERT_EQ(m_Log.Start(0, ""), 1);
  m_Log.AddLine(u"first", 5);
  // Starting a running log is refused and leaves it open.
  EXPECT_EQ(m_Log.Start(0, ""), 0);
  m_Log.Stop();
  ASSERT_EQ(m_Log.Start(0, ""), 1);  // same second: the earlier file is replaced
  m_Log.Stop();
  EXPECT_EQ(m_H.Folder().Read(kFile).find("first"), std::string::npos);
}

struct PlaceCase {
  const char* name;
  const char* folder;
  const char* prefix;
  const char* expected;  // relative to the working folder
};
class MessageLogPlaceTest : public ::testing::WithParamInterface<PlaceCase>, public MessageLogTest {};

TEST_P(MessageLogPlaceTest, FilesLandOnlyInsideTheWorkingFolder) {
  platform::CreateDirectoryA("logs");
  m_Log.SetName(GetParam().prefix, nullptr);
  // The harness folder's path is known only at run time, so a leading slash in the table stands
  // for an absolute path built here.
  const std::string folder = GetParam().folder[0] == '/' ? m_H.Folder().Path() + "/abs" : GetParam().folder;
  ASSERT_EQ(m_Log.Start(0, folder.c_str()), 1);
  m_Log.Stop();
  EXPECT_TRUE(platform::FileExists(m_H.Folder().File(GetParam().expected).c_str())) << m_Log.FileName();
}
// A folder that is absolute or climbs out does not fail the start; the file lands in the working
// folder instead. A prefix with a separator is replaced by MessageLog.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLogPlaceTest,
    ::testing::Values(PlaceCase{"empty", "", "chat", "chat - 10_13_05 14_30_00.txt"},
                      PlaceCase{"subfolder", "logs/", "chat", "logs/chat - 10_13_05 14_30_00.txt"},
                      PlaceCase{"backslashes", "logs\\", "chat", "logs/chat - 10_13_05 14_30_00.txt"},
                      PlaceCase{"parent", "../x", "chat", "chat - 10_13_05 14_30_00.txt"},
                      PlaceCase{"absolute", "/", "chat", "chat - 10_13_05 14_30_00.txt"},
                      PlaceCase{"parent inside", "a/../../b", "chat", "chat - 10_13_05 14_30_00.txt"},
                      PlaceCase{"prefix with a separator", "", "a/b", "MessageLog - 10_13_05 14_30_00.txt"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "parent inside" becomes
      // parent_inside. Names must stay unique after this.
      std::string n = info.param.name;
      for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

// An ordinary file of the same name is replaced, but a link there must make Start fail, or the log
// would overwrite the link's target.
TEST_F(MessageLogTest, SymbolicLinkAtTheTargetIsNotFollowed) {
  const std::string outside = m_H.Folder().File("outside.txt");
  m_H.Folder().Write("outside.txt", "keep");
  ASSERT_EQ(::symlink(outside.c_str(), m_H.Folder().File(kFile).c_str()), 0);
  EXPECT_EQ(m_Log.Start(0, ""), 0);
  EXPECT_EQ(m_H.Folder().Read("outside.txt"), "keep");
}

}  // namespace
