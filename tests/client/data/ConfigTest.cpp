// "HXConfig.ini": defaults, load limits, the icon map, round trips and the move of old files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "client/data/Data.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/IniFileWriter.h"

namespace {

using hx::test::GameHarness;
using hx::test::IniText;

class ConfigTest : public ::testing::Test {
 protected:
  // Adds MovedDataFiles=2, the value MoveDataFiles leaves once it is done, so the file describes a
  // folder whose old files have already been moved. When section is itself "System" the text has
  // two [System] headings, with the tested key under the first one.
  void WriteConfig(const std::string& section, const std::string& key, const std::string& value) {
    m_H.Folder().Write("HXConfig.ini", IniText({{section, {{key, value}}}}) + "[System]\r\nMovedDataFiles=2\r\n");
  }
  std::string Ini(const char* section, const char* key) {
    char buffer[256];
    platform::GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof(buffer),
                                       m_H.Folder().File("HXConfig.ini").c_str());
    return buffer;
  }

  // Declared before m_Data, so the harness is built first and torn down last.
  GameHarness m_H{false};
  CHXO_Data m_Data;
};

TEST_F(ConfigTest, MissingFileGivesDefaultsAndSaveCreatesIt) {
  m_Data.m_Config.movedDataFiles = 2;
  m_Data.LoadConfig();
  const GameConfig& c = m_Data.m_Config;
  EXPECT_EQ(c.keys[kKeyForward], 87);
  EXPECT_EQ(c.keys[kKeyActivateSlot1 + 9], 48);
  EXPECT_EQ(c.keys[kKeyScreenShot], 123);
  EXPECT_EQ(c.netTimeOut, 20000u);
  EXPECT_EQ(c.menuTimeOut, 60000u);
  EXPECT_EQ(c.maxViewDistance, 30000);
  EXPECT_STREQ(c.itemTable, "map.bin");
  EXPECT_FLOAT_EQ(c.minRecticleSize, 25.0f);
  EXPECT_EQ(c.inputMethod, 2);
  EXPECT_EQ(c.inputVariant, 1);
  EXPECT_EQ(c.iconMap[0], 0u);
  EXPECT_STREQ(m_Data.m_szMissText, "MISS");
  // The missing file also triggered the move: MovedDataFiles is 2 now and is saved.
  EXPECT_EQ(c.movedDataFiles, 2);
  // Saving writes the loaded defaults, but ScreenShot, DebugRecvMessages and FontSize are
  // read-only settings: they are loaded, yet SaveConfig adds no key for them.
  m_Data.SaveConfig();
  EXPECT_EQ(Ini("Key_Bindings", "Forward"), "87");
  EXPECT_EQ(Ini("System", "MenuTimeOutValue"), "60000");
  EXPECT_EQ(Ini("System", "IconMapFile"), "iconmap.dat");
  EXPECT_EQ(Ini("System", "MovedDataFiles"), "2");
  EXPECT_EQ(Ini("Key_Bindings", "ScreenShot"), "<none>");
  EXPECT_EQ(Ini("System", "DebugRecvMessages"), "<none>");
  EXPECT_EQ(Ini("Interface", "FontSize"), "<none>");
}

struct LimitCase {
  const char* key;
  const char* value;
  // Signed 64 bits hold both the unsigned maximum 4294967295 and the negative -5 that the table
  // needs.
  int64_t expected;
};

// Widens the field behind a key to one common type. A key without a branch gives -999, which no
// case expects, so a mistyped key fails instead of passing.
int64_t Read(const GameConfig& c, const std::string& key) {
  if (key == "NetTimeOutValue") return c.netTimeOut;
  if (key == "MenuTimeOutValue") return c.menuTimeOut;
  if (key == "ShadowDetailValue") return c.shadowDetailValue;
  if (key == "ShadowDetail") return c.shadowDetail;
  if (key == "MaxViewDistance") return c.maxViewDistance;
  if (key == "MouseSpeed") return c.mouseSpeed;
  if (key == "CameraTurnSpeed") return c.cameraTurnSpeed;
  if (key == "PCDetailValue") return c.pcDetailValue;
  return -999;
}

class ConfigLimitTest : public ::testing::WithParamInterface<LimitCase>, public ConfigTest {};

TEST_P(ConfigLimitTest, LoadAppliesTheKeysLimit) {
  WriteConfig("System", GetParam().key, GetParam().value);
  m_Data.LoadConfig();
  EXPECT_EQ(Read(m_Data.m_Config, GetParam().key), GetParam().expected);
}

// Text "-1" becomes 4294967295 in an unsigned field: NetTimeOutValue is then cut to its ceiling of
// 120000, while MenuTimeOutValue has a floor of 5000 but keeps the huge value. ShadowDetail passes
// -5 through unchanged, unlike ShadowDetailValue, where 3 ends as 2. CameraTurnSpeed is held
// between 1 and 4.
const LimitCase kLimitCases[] = {
    {"NetTimeOutValue", "1000", 5000},      {"NetTimeOutValue", "200000", 120000},
    {"NetTimeOutValue", "-1", 120000},      {"MenuTimeOutValue", "1000", 5000},
    {"MenuTimeOutValue", "-1", 4294967295}, {"ShadowDetailValue", "258", 2},
    {"ShadowDetailValue", "3", 2},          {"ShadowDetail", "-5", -5},
    {"MaxViewDistance", "100", 16000},      {"MouseSpeed", "0", 1},
    {"CameraTurnSpeed", "0", 1},            {"CameraTurnSpeed", "9", 4},
    {"PCDetailValue", "513", 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, ConfigLimitTest, ::testing::ValuesIn(kLimitCases));

// The account the log-in form remembers: a stored value that is no account name is refused
// with one problem line and nothing is remembered; the file then keeps no such key.
struct KeptAccountCase {
  const char* value;
  // What m_Config holds after loading; an empty string means that no account is remembered.
  const char* kept;
  // Kept apart from an empty result because an empty stored value is also not remembered, yet
  // brings no problem line.
  bool refused;
};
class KeptAccountTest : public ::testing::WithParamInterface<KeptAccountCase>, public ConfigTest {};

TEST_P(KeptAccountTest, StoredAccountIsKeptOnlyWhenItIsAnAccountName) {
  WriteConfig("Login", "Account", GetParam().value);
  // LoadConfig returns its problem lines as one text, which is empty when there is nothing to
  // report.
  const std::string problems = m_Data.LoadConfig();
  EXPECT_STREQ(m_Data.m_Config.keptAccount, GetParam().kept);
  if (GetParam().refused)
    EXPECT_EQ(problems,
              "HXConfig.ini [Login] Account is no account name (1 to 20 letters, digits or signs); no account is "
              "remembered\n");
  else
    EXPECT_EQ(problems, "");
  m_Data.SaveConfig();
  // With nothing remembered, the key must be gone from the file after saving, not left there with
  // an empty value.
  EXPECT_EQ(Ini("Login", "Account"), GetParam().kept[0] ? GetParam().kept : "<none>");
}
// Twenty characters are still kept; the twenty-first refuses the whole name instead of cutting it.
// In the two escaped values the letter m ends the hex escape; a letter from a to f in its place
// would be read as part of the byte.
INSTANTIATE_TEST_SUITE_P(
    Values, KeptAccountTest,
    ::testing::Values(KeptAccountCase{"demo", "demo", false}, KeptAccountCase{"", "", false},
                      KeptAccountCase{"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", false},
                      KeptAccountCase{"abcdefghijklmnopqrstu", "", true},  // 21 characters
                      KeptAccountCase{"de mo", "", true}, KeptAccountCase{"de%mo", "", true},
                      KeptAccountCase{"d'emo", "", true}, KeptAccountCase{"d\xe9mo", "", true},
                      KeptAccountCase{"d\x01mo", "", true}));

struct ReticleCase {
  const char* text;
  float expected;
};
class ReticleTest : public ::testing::WithParamInterface<ReticleCase>, public ConfigTest {};

TEST_P(ReticleTest, MinRecticleSizeIsReadInTheCLocale) {
  WriteConfig("Interface", "MinRecticleSize", GetParam().text);
  // A comma-decimal locale where the system has one; the value must not depend on it.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The pointer from setlocale may be overwritten by the next call, so the name is copied before
  // the locale changes.
  const std::string saved = old ? old : "C";
  // Where this locale is not installed the call returns null and changes nothing, and the test
  // runs on in the current one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  m_Data.LoadConfig();
  // The locale belongs to the whole process, so it is put back before the check and before other
  // tests run.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(m_Data.m_Config.minRecticleSize, GetParam().expected);
}
// Only upper-case "NULL" selects the default of 25; "null" and an empty text are parsed as numbers
// and give 0. With a decimal comma in force, a locale-aware parser would stop at the point in
// "12.5" and give 12.
INSTANTIATE_TEST_SUITE_P(Texts, ReticleTest,
                         ::testing::Values(ReticleCase{"NULL", 25.0f}, ReticleCase{"12.5", 12.5f},
                                           ReticleCase{"null", 0.0f}, ReticleCase{"", 0.0f}));

TEST_F(ConfigTest, InputMethodMapsToMethodAndVariant) {
  // Stored values 2 and 3 share method 2 and differ in the variant, 1 or 2. Values outside 0 to 3
  // also take method 2, but with variant 0.
  const std::pair<const char*, std::pair<int, int>> cases[] = {
      {"0", {0, 1}}, {"1", {1, 1}}, {"2", {2, 1}}, {"3", {2, 2}}, {"7", {2, 0}}, {"-1", {2, 0}}};
  for (const auto& [value, expected] : cases) {
    // Each pass replaces the file while m_Data stays the same object, so loading has to overwrite
    // both fields left by the previous pass.
    WriteConfig("Language", "InputMethod", value);
    m_Data.LoadConfig();
    EXPECT_EQ(m_Data.m_Config.inputMethod, expected.first) << value;
    EXPECT_EQ(m_Data.m_Config.inputVariant, expected.second) << value;
  }
}

TEST_F(ConfigTest, IconMapComesFromTheNamedFile) {
  m_H.Folder().Write("HXConfig.ini", "[System]\r\nIconMapFile=icons.ini\r\nMovedDataFiles=2\r\n");
  // Keys count from 1 and the array from 0: key 1 fills iconMap[0] and key 64 fills iconMap[63].
  // Keys that are absent leave 0.
  m_H.Folder().Write("icons.ini", "[IconMap]\r\n1=40\r\n64=77\r\n");
  m_Data.LoadConfig();
  EXPECT_EQ(m_Data.m_Config.iconMap[0], 40u);
  EXPECT_EQ(m_Data.m_Config.iconMap[1], 0u);
  EXPECT_EQ(m_Data.m_Config.iconMap[63], 77u);
}

TEST_F(ConfigTest, RoundTripKeepsUnsavedLinesAndEveryBinding) {
  m_H.Folder().Write("HXConfig.ini",
                     "; my settings\r\n[Key_Bindings]\r\nScreenShot=44\r\nForward=38\r\nFaceTarget=71\r\n"
                     "[System]\r\nDebugRecvMessages=3\r\nMovedDataFiles=2\r\nUnknown=x\r\n[Interface]\r\nFontSize=14\r\n");
  m_Data.LoadConfig();
  EXPECT_EQ(m_Data.m_Config.keys[kKeyScreenShot], 44);
  m_Data.m_Config.keys[kKeyScreenShot] = 99;  // never written back
  m_Data.m_Config.keys[kKeyCharacterScreen] = 100;
  m_Data.SaveConfig();
  EXPECT_EQ(Ini("Key_Bindings", "ScreenShot"), "44");
  EXPECT_EQ(Ini("System", "DebugRecvMessages"), "3");
  EXPECT_EQ(Ini("System", "Unknown"), "x");
  EXPECT_EQ(Ini("Interface", "FontSize"), "14");
  // Saving has to update the existing text: a file written afresh from m_Config would lose this
  // comment line and the unknown key.
  EXPECT_NE(m_H.Folder().Read("HXConfig.ini").find("; my settings"), std::string::npos);
  // A second object has only the file to load from, so matching bindings prove that they were
  // stored.
  CHXO_Data again;
  again.LoadConfig();
  for (uint32_t i = 0; i < kKeyBindingCount; ++i) {
    // Skipped because the two differ on purpose: memory holds 99 and the file still 44.
    if (i == kKeyScreenShot) continue;
    EXPECT_EQ(again.m_Config.keys[i], m_Data.m_Config.keys[i]) << "binding " << i;
  }
  EXPECT_EQ(again.m_Config.keys[kKeyForward], 38);
  EXPECT_EQ(again.m_Config.keys[kKeyFaceTarget], 71);
  EXPECT_EQ(again.m_Config.keys[kKeyCharacterScreen], 100);
}

TEST_F(ConfigTest, ReadOnlyFileIsRewritten) {
  const std::string path = m_H.Folder().Write("HXConfig.ini", "[System]\r\nMovedDataFiles=2\r\nGamma=10\r\n");
  ::chmod(path.c_str(), 0444);
  // The file has lost its write permission by now, and the save below must still get the new value
  // into it.
  m_Data.LoadConfig();
  m_Data.m_Config.gamma = 70;
  m_Data.SaveConfig();
  EXPECT_EQ(Ini("System", "Gamma"), "70");
}

TEST_F(ConfigTest, MovedDataFilesZeroIsNotWritten) {
  m_Data.m_Config.movedDataFiles = 0;
  m_Data.SaveConfig();
  EXPECT_EQ(Ini("System", "MovedDataFiles"), "<none>");
  // A default that is written without any load shows that the save did run and left out just the
  // zero marker.
  EXPECT_EQ(Ini("System", "FeedbackMode"), "2");
}

// ---- Moving old per-user files ----------------------------------------------------------------

TEST_F(ConfigTest, MoveDataFilesMovesOnlyRegularPerUserFiles) {
  // Each file contains its own name, so a later read tells which file it came from. The first
  // three match in mixed case; the others fail on the ending, the prefix, the leading dot or both
  // parts.
  for (const char* name : {"PDAT_1_2.DAT", "gnames_3.Dat", "7_8.UI", "pdat.txt", "names.dat", ".hidden.ui", "x"}) {
    m_H.Folder().Write(name, name);
  }
  // A folder whose name ends like a per-user file; it must stay, contents included.
  m_H.Folder().Write("x.ui/inner", "folder");
  ASSERT_EQ(::symlink("PDAT_1_2.DAT", m_H.Folder().File("pdat_link.dat").c_str()), 0);
  m_H.Folder().Write("UserData/gnames_3.Dat", "old");  // already there: never replaced
  m_Data.MoveDataFiles();
  EXPECT_EQ(m_Data.m_Config.movedDataFiles, 2);
  const std::string dir = m_H.Folder().Path() + "/UserData/";
  EXPECT_TRUE(platform::FileExists((dir + "PDAT_1_2.DAT").c_str()));
  EXPECT_TRUE(platform::FileExists((dir + "7_8.UI").c_str()));
  EXPECT_EQ(m_H.Folder().Read("UserData/gnames_3.Dat"), "old");
  // When the target exists the source is left in place too, so neither version is lost.
  EXPECT_EQ(m_H.Folder().Read("gnames_3.Dat"), "gnames_3.Dat");
  for (const char* stays : {"pdat.txt", "names.dat", ".hidden.ui", "x", "x.ui/inner"}) {
    EXPECT_TRUE(platform::FileExists(m_H.Folder().File(stays).c_str())) << stays;
  }
  struct stat st;
  // lstat looks at the link itself. Its target has just been moved away, so stat would follow it
  // to a missing file and fail although the link is still there.
  EXPECT_EQ(::lstat(m_H.Folder().File("pdat_link.dat").c_str(), &st), 0);
}

TEST_F(ConfigTest, MoveDataFilesCreatesTheFolder) {
  m_H.Folder().Write("pdat_1_1.dat", "p");
  m_Data.MoveDataFiles();
  EXPECT_TRUE(platform::FileExists(m_H.Folder().File("userdata/pdat_1_1.dat").c_str()));
}

TEST_F(ConfigTest, MoveDataFilesReportsAFileNamedUserdata) {
  m_H.Folder().Write("userdata", "not a folder");
  m_H.Folder().Write("pdat_1_1.dat", "p");
  m_Data.MoveDataFiles();
  // Zero means the move is not done, and SaveConfig writes no marker for zero.
  EXPECT_EQ(m_Data.m_Config.movedDataFiles, 0);
  EXPECT_EQ(m_H.DebugLines(), std::vector<std::string>{"CHXO_Data::MoveDataFiles() - Failed to create save dir!"});
  EXPECT_TRUE(platform::FileExists(m_H.Folder().File("pdat_1_1.dat").c_str()));
}

}  // namespace
