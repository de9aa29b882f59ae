// Per-user files: golden bytes of the writers, the loaders' edge cases and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/data/Data.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/UserFileWriters.h"

namespace {

using namespace hx::test;

// Pins the on-disk formats of the per-user files in both directions. A test either saves through
// CHXO_Data and compares the file with bytes built by the shared writers, or writes such bytes,
// whole or damaged, and checks what the loader makes of them. Each test gets its own harness, data
// object and zeroed record, so one test's file or state does not reach the next. The folder and
// the world id set in SetUp come first, because the file names are built from that id.
class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::CreateDirectoryA(m_H.Folder().File("userdata").c_str()));
    m_Data.m_dwWorldId = 3;
  }
  // The name encodes world 3 and player 9, so it must agree with the world id from SetUp and the 9
  // passed by LoadPlayerData, or the loader would look for another file.
  void WritePlayerData(const std::string& bytes) { m_H.Folder().Write("userdata/pdat_3_9.dat", bytes); }
  // Returns 1 when the file was taken and 0 when it was refused; the values outside m_Data land in
  // m_Record.
  int LoadPlayerData() { return m_Data.LoadPlayerData(9, &m_Record, 1); }

  GameHarness m_H{false};
  CHXO_Data m_Data;
  PlayerDataRecord m_Record{};
};

// ---- Player data ------------------------------------------------------------------------------

TEST_F(UserFilesTest, PlayerDataWriterGoldenBytes) {
  m_Data.m_Own.hotBar[0] = {500, 1, 0x40};
  m_Data.m_Own.hotBar[1] = {501, 1, 0x20 | 0x80};  // 0x20 wins
  m_Data.m_Own.hotBar[2] = {502, 1, 0x80};
  m_Data.m_Own.hotBar[3] = {503, 1, 0x08};  // not kept
  for (uint32_t i = 0; i < 6; ++i) m_Data.m_ChatFilters[i] = i + 1;
  m_Data.m_ChatNameLengths[0] = 2;
  std::copy_n(u"ab", 2, m_Data.m_ChatNames[0]);
  m_Data.m_ChatNameTimes[0] = 700;
  // Places 1 and 2 stay empty on purpose: the writer has to skip the gap, so the file holds two
  // names in a row.
  m_Data.m_ChatNameLengths[3] = 1;
  m_Data.m_ChatNames[3][0] = u'c';
  m_Data.m_ChatNameTimes[3] = 800;
  m_Data.m_Config.optionFlags = 0x12;
  const PlayerDataRecord record{2, 4, 5};
  ASSERT_TRUE(m_Data.SavePlayerData(9, &record));

  PlayerDataFixture f;
  // The kind flags become codes: 0x40 is 2, 0x20 is 3 and 0x80 is 100. Slot 1 had both 0x20 and
  // 0x80 and gets 3. Slot 3 had only 0x08, so it is absent here and reads back with id 0.
  f.slots = {{500, 2}, {501, 3}, {502, 100}};
  f.group = 2;
  f.channel = 4;
  f.names = {{u"ab", 700}, {u"c", 800}};
  f.chatTab = 5;
  f.options = 0x12;
  EXPECT_EQ(m_H.Folder().Read("userdata/pdat_3_9.dat"), PlayerDataBytes(f).Str());
  // Slots 0 and 3 come back as slots 0 and 1, oldest tick 0.
  m_Data.ClearChatNames();
  ASSERT_EQ(LoadPlayerData(), 1);
  EXPECT_EQ(m_Data.m_ChatNameLengths[0], 2);
  EXPECT_EQ(m_Data.m_ChatNameLengths[1], 1);
  // The file keeps the raw ticks 700 and 800; the loader subtracts the oldest, so 800 - 700 = 100.
  EXPECT_EQ(m_Data.m_ChatNameTimes[1], 100u);
  // The round trip loses the 0x80 that was set beside 0x20, because the file has one code per
  // slot.
  EXPECT_EQ(m_Data.m_Own.hotBar[1].kindFlags, 0x20);
  EXPECT_EQ(m_Data.m_Own.hotBar[3].objectId, 0u);
}

TEST_F(UserFilesTest, PlayerDataLoadsLimitsAndRebasesTicks) {
  PlayerDataFixture f;
  f.slots = {{77, 2}, {0, 0}, {78, 9}};
  f.group = 7;
  f.channel = -3;
  // The oldest tick is deliberately not the first. Subtracting the minimum 3000 gives 2000, 0 and
  // 6000; subtracting the first entry's 5000 would put the second below zero.
  f.names = {{u"a", 5000}, {u"b", 3000}, {u"c", 9000}};
  f.chatTab = 9;
  WritePlayerData(PlayerDataBytes(f).Str());
  // Filled beforehand, so that the id 0 expected after loading shows the slot was cleared and not
  // merely never set.
  m_Data.m_Own.hotBar[1] = {55, 1, 0x40};
  m_Data.m_Own.hotBar[2].kindFlags = 0x10;
  m_Data.m_nChatNameSelected = 2;
  ASSERT_EQ(LoadPlayerData(), 1);
  // The out-of-range values are treated differently: group 7 comes back as 4 and channel -3 as 0,
  // but tab 9 falls to 1, not to the nearest bound 5.
  EXPECT_EQ(m_Record.hotBarGroup, 4);
  EXPECT_EQ(m_Record.chatChannel, 0);
  EXPECT_EQ(m_Record.chatTab, 1);  // outside 0-5
  EXPECT_EQ(m_Data.m_Own.hotBar[0].objectId, 77u);
  EXPECT_EQ(m_Data.m_Own.hotBar[0].kindFlags, 0x40);
  EXPECT_EQ(m_Data.m_Own.hotBar[1].objectId, 0u);  // cleared: the clear flag
  EXPECT_EQ(m_Data.m_Own.hotBar[2].kindFlags, 0x10);  // unknown code keeps the flags
  EXPECT_EQ(m_Data.m_ChatNameTimes[0], 2000u);
  EXPECT_EQ(m_Data.m_ChatNameTimes[1], 0u);
  EXPECT_EQ(m_Data.m_ChatNameTimes[2], 6000u);
  EXPECT_EQ(m_Data.m_nChatNameSelected, 2);
}

TEST_F(UserFilesTest, OlderPlayerDataVersionsTakeDefaults) {
  PlayerDataFixture f;
  // Version 3 takes the chat filters from built-in defaults but still takes the option flags from
  // the file.
  f.version = 3;
  f.options = 0x10;
  WritePlayerData(PlayerDataBytes(f).Str());
  ASSERT_EQ(LoadPlayerData(), 1);
  EXPECT_EQ(m_Data.m_ChatFilters[0], 0xFFFFFFFFu);
  EXPECT_EQ(m_Data.m_ChatFilters[5], 320u);
  EXPECT_EQ(m_Data.m_Config.optionFlags, 0x10u);
  f.version = 1;
  // Set to a value that is neither the file's 0x10 nor the expected 0, so the check proves that
  // version 1 resets the flags instead of keeping or reading them.
  m_Data.m_Config.optionFlags = 5;
  WritePlayerData(PlayerDataBytes(f).Str());
  ASSERT_EQ(LoadPlayerData(), 1);
  EXPECT_EQ(m_Record.chatTab, 1);
  EXPECT_EQ(m_Data.m_Config.optionFlags, 0u);
}

TEST_F(UserFilesTest, WorldIdZeroReadsAndWritesNothing) {
  WritePlayerData(PlayerDataBytes({}).Str());
  m_Data.m_dwWorldId = 0;
  EXPECT_EQ(LoadPlayerData(), 0);
  EXPECT_FALSE(m_Data.SavePlayerData(9, &m_Record));
  EXPECT_FALSE(m_Data.SavePlayerUI(9));
  // SaveGuildNames also returns false when nothing has changed. Adding a name first makes the
  // world id the reason for the refusal.
  m_Data.AddName(1, 0, u"x", 1);
  EXPECT_FALSE(m_Data.SaveGuildNames());
  EXPECT_FALSE(platform::FileExists(m_H.Folder().File("userdata/gnames_0.dat").c_str()));
}

struct BadPlayerData {
  const char* name;
  std::string bytes;
};

std::vector<BadPlayerData> BadPlayerDataCases() {
  std::vector<BadPlayerData> cases;
  PlayerDataFixture good;
  good.names = {{u"abc", 1}, {u"de", 2}};
  const Bytes full = PlayerDataBytes(good);
  // Each cut has to be shorter than the whole file, or the case would be a good file and load.
  // Shortening the names in `good` moves the end, so check the largest cuts then.
  for (size_t cut : {0, 3, 4, 7, 8, 100, 208, 211, 212, 236, 240, 252, 255, 256, 258, 262, 264, 267, 275})
    cases.push_back({"cut", full.Cut(cut)});
  PlayerDataFixture six = good;
  six.names.assign(6, {u"n", 1});
  cases.push_back({"six names", PlayerDataBytes(six).Str()});
  PlayerDataFixture longName = good;
  longName.names = {{std::u16string(21, u'x'), 1}};
  cases.push_back({"length 21", PlayerDataBytes(longName).Str()});
  PlayerDataFixture huge = good;
  // The count claims 0x7FFFFFFF names while two follow. Multiplied by any entry size above one it
  // no longer fits a signed 32-bit number, so a size check that wraps would show up here.
  huge.countOverride = 0x7FFFFFFF;
  cases.push_back({"count beyond the file", PlayerDataBytes(huge).Str()});
  PlayerDataFixture v5 = good;
  v5.version = 5;
  cases.push_back({"version 5", PlayerDataBytes(v5).Str()});
  // The replacement tag is also four bytes, so everything behind it stays in place and only the
  // tag can cause the refusal.
  cases.push_back({"wrong magic", "XDAT" + full.Str().substr(4)});
  return cases;
}

// Uses WithParamInterface because TestWithParam derives from ::testing::Test itself, which would
// give the class two Test bases next to the fixture.
class BadPlayerDataTest : public ::testing::WithParamInterface<BadPlayerData>, public UserFilesTest {};

TEST_P(BadPlayerDataTest, IsRefused) {
  WritePlayerData(GetParam().bytes);
  EXPECT_EQ(LoadPlayerData(), 0);
}
// Without a name generator the cases are numbered from 0 in list order: the 19 cuts are 0 to 18
// and "six names" is 19. Inserting a case renumbers those behind it.
INSTANTIATE_TEST_SUITE_P(Cases, BadPlayerDataTest, ::testing::ValuesIn(BadPlayerDataCases()));

TEST_F(UserFilesTest, ResetPlayerDataSetsTheDefaults) {
  // State is dirtied before the reset, so the expected defaults cannot simply be those of a fresh
  // object.
  m_Data.m_Own.hotBar[4] = {9, 1, 0x40};
  m_Data.m_dwGameFilters = 0;
  m_Data.RememberChatName(u"a", 1);
  m_Data.ResetPlayerData();
  EXPECT_EQ(m_Data.m_Own.hotBar[4].objectId, 0u);
  EXPECT_EQ(m_Data.m_dwGameFilters, 31u);
  EXPECT_EQ(m_Data.m_dwNameTagFilters, 7u);
  EXPECT_EQ(m_Data.m_ChatFilters[1], 80u);
  EXPECT_EQ(m_Data.m_ChatNameLengths[4], 0);
}

// ---- UI settings ------------------------------------------------------------------------------

TEST_F(UserFilesTest, UISettingsRoundTripWithGoldenHeader) {
  m_Data.ResetPlayerUI();
  m_Data.m_Config.windowOpen[1] = 0;
  m_Data.m_Config.windowPos[18][1][0] = 640;
  m_Data.m_Config.windowPos[1][0][1] = 12;
  m_Data.m_Config.layoutExtra[1] = 3;
  ASSERT_TRUE(m_Data.SavePlayerUI(9));
  const std::string file = m_H.Folder().Read("userdata/3_9.ui");
  // 44 bytes precede the layouts. Each of the two layouts has 18 groups of two 4-byte coordinates
  // and one extra value: 18 * 8 + 4 = 148, so the file is 340 bytes.
  ASSERT_EQ(file.size(), 44u + 2 * 148);
  Bytes header;
  header.Tag("PCUI").U32(2).U32(1).U32(0x1D).U32(3).U32(0).U32(0x3E000000);
  EXPECT_EQ(file.substr(0, 28), header.Str());
  EXPECT_EQ(file.substr(44, 8), Bytes().U32(0xFEEDFACE).U32(12).Str());  // group 1 first
  // Loading into a second object shows the values came from the file; it needs the same world id
  // to find it.
  CHXO_Data other;
  other.m_dwWorldId = 3;
  ASSERT_EQ(other.LoadPlayerUI(9), 1);
  EXPECT_EQ(other.m_Config.windowOpen[1], 0);
  EXPECT_EQ(other.m_Config.windowOpen[2], 1);
  EXPECT_EQ(other.m_Config.windowPos[18][1][0], 640);
  EXPECT_EQ(other.m_Config.windowPos[1][0][1], 12);
  EXPECT_EQ(other.m_Config.layoutExtra[1], 3u);
  EXPECT_FLOAT_EQ(other.m_Config.cameraValues[1], 0.22268f);
}

TEST_F(UserFilesTest, UISettingsVersionOneHasNoGroup18) {
  Bytes b;
  b.Tag("PCUI").U32(1).U32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  for (int layout = 0; layout < 2; ++layout) {
    // Seventeen pairs stand for groups 1 to 17, so a version 1 layout is 17 * 8 + 4 = 140 bytes, 8
    // fewer than in version 2.
    for (int i = 0; i < 17; ++i) b.U32(i).U32(i);
    b.U32(0);
  }
  m_H.Folder().Write("userdata/3_9.ui", b.Str());
  // Group 18 is not in the file, so this old value must give way to kNoPosition and not survive
  // the load.
  m_Data.m_Config.windowPos[18][0][0] = 5;
  ASSERT_EQ(m_Data.LoadPlayerUI(9), 1);
  EXPECT_EQ(m_Data.m_Config.windowPos[18][0][0], GameConfig::kNoPosition);
  EXPECT_EQ(m_Data.m_Config.windowPos[18][1][1], GameConfig::kNoPosition);
  // One missing byte damages only the last value of the second layout, yet the whole file is
  // refused.
  m_H.Folder().Write("userdata/3_9.ui", b.Cut(b.Size() - 1));
  EXPECT_EQ(m_Data.LoadPlayerUI(9), 0);
}

// A settings file cut anywhere applies nothing: the configuration stays as it was.
class CutUISettingsTest : public ::testing::WithParamInterface<size_t>, public UserFilesTest {};

TEST_P(CutUISettingsTest, LeavesTheConfigurationAsItWas) {
  m_Data.ResetPlayerUI();
  m_Data.m_Config.cameraMode = 0;
  m_Data.m_Config.radarScale = 0.5f;
  m_Data.m_Config.windowPos[1][0][1] = 12;
  ASSERT_TRUE(m_Data.SavePlayerUI(9));
  const std::string file = m_H.Folder().Read("userdata/3_9.ui");
  // The file now holds the edited settings and the live configuration the defaults. A loader that
  // applied fields while still reading would leave edited values behind, which the comparisons
  // below would catch.
  m_Data.ResetPlayerUI();
  const GameConfig before = m_Data.m_Config;
  m_H.Folder().Write("userdata/3_9.ui", file.substr(0, file.size() - GetParam()));
  EXPECT_EQ(m_Data.LoadPlayerUI(9), 0);
  EXPECT_EQ(m_Data.m_Config.cameraMode, before.cameraMode);
  EXPECT_EQ(m_Data.m_Config.radarScale, before.radarScale);
  EXPECT_EQ(std::memcmp(m_Data.m_Config.windowOpen, before.windowOpen, sizeof(before.windowOpen)), 0);
  EXPECT_EQ(std::memcmp(m_Data.m_Config.windowPos, before.windowPos, sizeof(before.windowPos)), 0);
  EXPECT_EQ(std::memcmp(m_Data.m_Config.cameraValues, before.cameraValues, sizeof(before.cameraValues)), 0);
}
// Cut from the end: in the second layout, in the first, in the camera values, after the header.
INSTANTIATE_TEST_SUITE_P(Cuts, CutUISettingsTest, ::testing::Values(1u, 100u, 200u, 300u, 320u));

// ---- Names ------------------------------------------------------------------------------------

TEST_F(UserFilesTest, NamesWriterGoldenBytesAndReload) {
  m_Data.m_dwNamesVersion = 6;
  m_Data.AddName(7, 1, u"Kim", 3);
  m_Data.AddName(8, 0, u"Guild", 5);
  ASSERT_TRUE(m_Data.SaveGuildNames());
  EXPECT_EQ(m_Data.m_bNamesChanged, 0);
  // Name 8 was added last but stands first in the file, so entries do not follow the order of
  // adding.
  EXPECT_EQ(m_H.Folder().Read("userdata/gnames_3.dat"),
            NamesBytes(3, {{8, 0, u"Guild"}, {7, 1, u"Kim"}}, -1, 6).Str());
  EXPECT_FALSE(m_Data.SaveGuildNames());  // nothing changed
  CHXO_Data other;
  other.m_dwWorldId = 3;
  // Raised by hand to show that a complete load clears it; the tests with damaged files expect it
  // to stay 1.
  other.m_bNamesChanged = 1;
  other.LoadGuildNames();
  EXPECT_EQ(other.m_bNamesChanged, 0);
  ASSERT_NE(other.FindName(7, 1), nullptr);
  // The string is built with an explicit length, so the check does not rely on a terminator in the
  // stored text.
  EXPECT_EQ(std::u16string(other.FindName(7, 1)->text, 3), u"Kim");
  EXPECT_EQ(other.m_dwNamesVersion, 6u);
}

TEST_F(UserFilesTest, NamesKindTwoStopsAndKeepsTheChangedFlag) {
  // The entry of kind 2 sits in the middle: the one before it is kept, the one behind it is never
  // reached. Unlike the settings file, names are applied entry by entry.
  m_H.Folder().Write("userdata/gnames_3.dat", NamesBytes(2, {{1, 0, u"a"}, {2, 2, u"b"}, {3, 1, u"c"}}).Str());
  m_Data.m_bNamesChanged = 1;
  m_Data.LoadGuildNames();
  EXPECT_NE(m_Data.FindName(1, 0), nullptr);
  EXPECT_EQ(m_Data.FindName(3, 1), nullptr);
  EXPECT_EQ(m_Data.m_bNamesChanged, 1);
}

TEST_F(UserFilesTest, NamesWithTheSameIdTwiceFindTheLaterOne) {
  m_H.Folder().Write("userdata/gnames_3.dat", NamesBytes(1, {{4, 0, u"old"}, {4, 0, u"newer"}}).Str());
  m_Data.LoadGuildNames();
  ASSERT_NE(m_Data.FindName(4, 0), nullptr);
  // The lengths tell the duplicates apart: 5 is "newer", 3 would be "old".
  EXPECT_EQ(m_Data.FindName(4, 0)->length, 5u);
}

struct BadNames {
  const char* name;
  std::string bytes;
  // Whether the entry with id 1 is expected to survive, which depends on the damage lying behind
  // it.
  bool firstKept;
};

std::vector<BadNames> BadNamesCases() {
  const Bytes full = NamesBytes(3, {{1, 0, u"a"}, {2, 1, u"bb"}});
  std::vector<BadNames> cases;
  // The first entry ends 32 bytes in: a file cut behind it keeps it.
  for (size_t cut : {0, 5, 9, 15, 19, 21, 23, 27, 31, 32, 35, 41, 45}) cases.push_back({"cut", full.Cut(cut), cut >= 32});
  cases.push_back({"length 300", NamesBytes(2, {{1, 0, u"a"}, {2, 0, u"b", 300}}).Str(), true});
  cases.push_back({"length 21", NamesBytes(2, {{1, 0, u"a"}, {2, 0, std::u16string(21, u'x')}}).Str(), true});
  cases.push_back({"count beyond the file", NamesBytes(2, {{1, 0, u"a"}}, 1000000).Str(), true});
  // An unknown version is refused before any entry is read, so here even the intact first one is
  // not kept.
  cases.push_back({"version 4", NamesBytes(4, {{1, 0, u"a"}}).Str(), false});
  return cases;
}

class BadNamesTest : public ::testing::WithParamInterface<BadNames>, public UserFilesTest {};

TEST_P(BadNamesTest, StopsWithoutClearingTheChangedFlag) {
  m_H.Folder().Write("userdata/gnames_3.dat", GetParam().bytes);
  m_Data.m_bNamesChanged = 1;
  m_Data.LoadGuildNames();
  EXPECT_EQ(m_Data.m_bNamesChanged, 1);
  EXPECT_EQ(m_Data.FindName(1, 0) != nullptr, GetParam().firstKept);
  EXPECT_EQ(m_Data.FindName(2, 1), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Cases, BadNamesTest, ::testing::ValuesIn(BadNamesCases()));

// ---- Message of the day -----------------------------------------------------------------------

TEST_F(UserFilesTest, MotdRoundTripWithGoldenBytes) {
  MotdRecord record{};
  record.version = 12;
  record.value = 3;
  record.lineCount = 2;
  std::copy_n(u"Hello", 5, record.lines[0]);
  record.lengths[0] = 5;
  // An empty line still counts: lineCount is 2, and the file must carry the second line with
  // length 0.
  record.lengths[1] = 0;
  ASSERT_TRUE(CHXO_Data::SaveMotd(&record));
  EXPECT_EQ(m_H.Folder().Read("motd.dat"), MotdBytes(12, 3, {u"Hello", u""}).Str());
  MotdRecord loaded;
  ASSERT_EQ(CHXO_Data::LoadMotd(&loaded), 1);
  EXPECT_EQ(loaded.version, 12u);
  EXPECT_EQ(loaded.lineCount, 2);
  EXPECT_EQ(std::u16string(loaded.lines[0], loaded.lengths[0]), u"Hello");
}

TEST_F(UserFilesTest, MalformedMotdReturnsZeroWithTheRecordZeroed) {
  const std::string cases[] = {
      MotdBytes(1, 0, std::vector<std::u16string>(11, u"x")).Str(),
      MotdBytes(1, 0, {std::u16string(251, u'x')}).Str(),
      MotdBytes(1, 0, {u"ab"}).Cut(24),
      MotdBytes(1, 0, {u"ab"}, 5).Str(),
      "",
  };
  for (const std::string& bytes : cases) {
    m_H.Folder().Write("motd.dat", bytes);
    MotdRecord record;
    // A leftover value makes the zero checks meaningful: only the loader can have cleared it, even
    // for the empty file.
    record.version = 99;
    EXPECT_EQ(CHXO_Data::LoadMotd(&record), 0);
    EXPECT_EQ(record.version, 0u);
    EXPECT_EQ(record.lineCount, 0);
  }
}

TEST_F(UserFilesTest, FailedWriteLeavesThePreviousFileWhole) {
  MotdRecord record{};
  record.version = 1;
  ASSERT_TRUE(CHXO_Data::SaveMotd(&record));
  const std::string before = m_H.Folder().Read("motd.dat");
  // The player-data target is a folder: the write fails and nothing is half written.
  ASSERT_TRUE(platform::CreateDirectoryA(m_H.Folder().File("userdata/pdat_3_9.dat").c_str()));
  // A folder holding the target's name makes the write fail without depending on permissions or
  // disk space.
  EXPECT_FALSE(m_Data.SavePlayerData(9, &m_Record));
  EXPECT_TRUE(platform::DirectoryExists(m_H.Folder().File("userdata/pdat_3_9.dat").c_str()));
  EXPECT_EQ(m_H.Folder().Read("motd.dat"), before);
}

}  // namespace
