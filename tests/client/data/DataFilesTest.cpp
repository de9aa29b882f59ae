// Client data files in INI form, from written fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/data/Data.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/IniFileWriter.h"

namespace {

using namespace hx::test;

class DataFilesTest : public ::testing::Test {
 protected:
  GameHarness m_H{false};
  CHXO_Data m_Data;
};

TEST_F(DataFilesTest, SceneMapParsesIdsNamesZonesAndNull) {
  // The counts add up to five records, filled in file order. A "null" scene takes no record, so
  // later ones close up: Scene3 of Zone2 lands at index 3 and the spare record is left at index 4.
  m_H.Folder().Write("HXOSceneMap.ini",
                     IniText({{"Map", {{"MapCount", "1"}}},
                              {"Header", {{"ZoneCount", "2"}}},
                              {"Zone1", {{"SceneCount", "2"}, {"Scene1", "12,Harbour"}, {"Music1", "7"}, {"Scene2", "13"}}},
                              {"Zone2", {{"SceneCount", "3"}, {"Scene1", "null"}, {"Scene2", "NULL"}, {"Scene3", "20,a,b"}}}}));
  m_Data.LoadSceneMap();
  // Stops the test here on a wrong count, since the lines below index the array up to 4.
  ASSERT_EQ(m_Data.m_nSceneCount, 5u);
  const SceneRecord* s = m_Data.m_pScenes.get();
  EXPECT_EQ(s[0].sceneId, 12u);
  // The text is split at its first comma only: the number before it is the id and the rest is the
  // name, so "20,a,b" gives the name "a,b". Without a comma the name is empty.
  EXPECT_STREQ(s[0].name, "Harbour");
  EXPECT_EQ(s[0].musicId, 7u);
  EXPECT_EQ(s[1].sceneId, 13u);
  EXPECT_STREQ(s[1].name, "");
  EXPECT_EQ(s[2].sceneId, 0u);  // "NULL" is not "null"
  EXPECT_EQ(s[2].zone, 2u);
  EXPECT_STREQ(s[3].name, "a,b");
  EXPECT_EQ(s[4].sceneId, 0u);  // the "null" slot stays empty at the end
  EXPECT_EQ(s[4].zone, 0u);
  // Music is looked up by scene id, not by position in the array.
  EXPECT_EQ(m_Data.GetSceneMusic(12), 7u);
}

TEST_F(DataFilesTest, ZoneNumbersFollowTheZones) {
  m_H.Folder().Write("HXOSceneMap.ini",
                     IniText({{"Map", {{"MapCount", "1"}}},
                              {"Header", {{"ZoneCount", "2"}}},
                              {"Zone1", {{"SceneCount", "2"}, {"Scene1", "1"}, {"Scene2", "2"}}},
                              {"Zone2", {{"SceneCount", "3"}, {"Scene1", "3"}, {"Scene2", "4"}, {"Scene3", "5"}}}}));
  m_Data.LoadSceneMap();
  ASSERT_EQ(m_Data.m_nSceneCount, 5u);
  // Zones are numbered from 1, and each scene carries the number of the section it was read from:
  // two scenes of Zone1, then three of Zone2.
  const uint32_t zones[] = {1, 1, 2, 2, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m_Data.m_pScenes[i].zone, zones[i]);
}

struct BadSceneMap {
  const char* name;
  std::string ini;
};

class BadSceneMapTest : public ::testing::WithParamInterface<BadSceneMap>, public DataFilesTest {};

// The count and the array must agree: a refused file leaves zero scenes and a null pointer, never
// one without the other.
TEST_P(BadSceneMapTest, LeavesTheSceneMapEmpty) {
  m_H.Folder().Write("HXOSceneMap.ini", GetParam().ini);
  m_Data.LoadSceneMap();
  EXPECT_EQ(m_Data.m_nSceneCount, 0u);
  EXPECT_EQ(m_Data.m_pScenes, nullptr);
}
// The two counts of 2147483648 add up to 4294967296, which is 0 in 32 bits, so the sum has to be
// checked for overflow and not just for size. The case called "missing" writes an empty file,
// where MapCount has no value at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneMapTest,
    ::testing::Values(
        BadSceneMap{"missing", ""},
        BadSceneMap{"no maps", IniText({{"Map", {{"MapCount", "0"}}}, {"Header", {{"ZoneCount", "1"}}}})},
        BadSceneMap{"huge counts", IniText({{"Map", {{"MapCount", "1"}}},
                                            {"Header", {{"ZoneCount", "2"}}},
                                            {"Zone1", {{"SceneCount", "2147483648"}}},
                                            {"Zone2", {{"SceneCount", "2147483648"}}}})},
        BadSceneMap{"negative", IniText({{"Map", {{"MapCount", "1"}}},
                                         {"Header", {{"ZoneCount", "1"}}},
                                         {"Zone1", {{"SceneCount", "-4"}}}})},
        BadSceneMap{"huge zone count", IniText({{"Map", {{"MapCount", "1"}}}, {"Header", {{"ZoneCount", "2147483647"}}}})}));

TEST_F(DataFilesTest, MapDataAndLandmarks) {
  // Scene3 leaves out MinY and MaxX to bring in their defaults, and LandMarkStringID3 is 0 to end
  // the landmark list before the fourth. Landmark 2 has no position keys and still counts.
  m_H.Folder().Write("HXOMapData.dat",
                     IniText({{"Main", {{"NodeTexture", "node.dds"}}},
                              {"Scene3", {{"MapName", "m3.dds"}, {"SceneNameID", "9"}, {"MinX", "-10"}, {"MaxY", "20"},
                                          {"LandMarkStringID1", "5"}, {"LandMarkX1", "1"},
                                          {"LandMarkStringID2", "6"}, {"LandMarkStringID3", "0"},
                                          {"LandMarkStringID4", "8"}}},
                              {"Scene4", {{"MapName", "NULL"}}},
                              {"Scene600", {{"MapName", "far.dds"}}}}));
  m_Data.LoadMapData();
  EXPECT_STREQ(m_Data.m_szNodeTexture, "node.dds");
  // Absent from the file, so the built-in name is used.
  EXPECT_STREQ(m_Data.m_szAvatarNodeTexture, "radarblp.dds");
  MapRecord* map = m_Data.GetMapScene(3);
  // Guards the reads through map below.
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->nameId, 9u);
  // Four corner points of three floats each, with the middle one 0 and the map's Y stored third.
  // MinX is -10 and MaxY is 20 from the file; the missing MinY and MaxX become -32000 and 32000.
  const float corners[12] = {-10, 0, -32000, -10, 0, 20, 32000, 0, 20, 32000, 0, -32000};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(map->corners[i], corners[i]) << i;
  // A MapName of "NULL" means that the scene has no map, so the lookup finds nothing.
  EXPECT_EQ(m_Data.GetMapScene(4), nullptr);
  EXPECT_EQ(m_Data.LoadLandmarks(3), 1);
  EXPECT_EQ(m_Data.m_Landmarks.sceneId, 3u);
  EXPECT_EQ(m_Data.m_Landmarks.marks[1].stringId, 6u);
  EXPECT_EQ(m_Data.m_Landmarks.marks[2].stringId, 0u);
  EXPECT_EQ(m_Data.m_Landmarks.marks[3].stringId, 0u);  // landmark 4 is never reached
  // A failed load also clears the marks of the scene loaded before, so nothing of scene 3 shows up
  // under scene 4.
  EXPECT_EQ(m_Data.LoadLandmarks(4), 0);
  EXPECT_EQ(m_Data.m_Landmarks.marks[0].stringId, 0u);
}

struct ImageCase {
  const char* count;
  int32_t expected;
};
class ProgressBarTest : public ::testing::WithParamInterface<ImageCase>, public DataFilesTest {};

// Twelve image sections are always written, two more than the record can hold, so a count of 50 is
// limited to 10 by the record and not by the file. A negative count gives 0.
TEST_P(ProgressBarTest, ImageCountIsBoundedByTheImagesAndTheRecord) {
  std::vector<IniSection> sections = {{"Main", {{"ImageCount", GetParam().count}, {"ProgressBarTexture", "bar.dds"},
                                                {"ProgressBarLeft", "4"}}}};
  for (int i = 1; i <= 12; ++i) {
    // Only the case that expects 2 gets an empty texture in Image3: its count says 5, but reading
    // stops at the first image without a texture.
    sections.push_back({"Image" + std::to_string(i), {{"Texture", i == 3 && GetParam().expected == 2 ? "" : "t.dds"}, {"Left", "1"}}});
  }
  m_H.Folder().Write("HXOProgBar.dat", IniText(sections));
  m_Data.LoadProgressBar();
  EXPECT_EQ(m_Data.m_Loading.imageCount, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Counts, ProgressBarTest,
                         ::testing::Values(ImageCase{"5", 2}, ImageCase{"50", 10}, ImageCase{"-3", 0}, ImageCase{"4", 4}));

TEST_F(DataFilesTest, CharWindowAndTypesOutsideTheTableGiveDefaults) {
  m_H.Folder().Write("HXOCharWnd.dat",
                     IniText({{"CharType2", {{"DefaultHairModel", "5"}, {"CameraPos1024Z", "400"}}}}));
  m_Data.LoadCharWindow();
  EXPECT_EQ(m_Data.CharType(2).defaults[2], 5);
  // The Z value of CameraPos1024 goes to camera[1][0][2]. Type 1 has no section here and keeps the
  // default of 300 for the same element.
  EXPECT_FLOAT_EQ(m_Data.CharType(2).camera[1][0][2], 400.0f);
  EXPECT_FLOAT_EQ(m_Data.CharType(1).camera[1][0][2], 300.0f);
  // Numbers on both sides of the table, 0 and 17, must still return a usable record holding the
  // defaults.
  EXPECT_EQ(m_Data.CharType(17).defaults[2], 1);
  EXPECT_EQ(m_Data.CharType(0).defaults[2], 1);
}

TEST_F(DataFilesTest, ClanLogosStopAtTheFirstZeroClan) {
  // Clan2 is left out and reads as 0, which ends the list, so the entry for clan 30 is never
  // reached. An unknown clan gets logo 0.
  m_H.Folder().Write("logo.dat", IniText({{"Clan", {{"Clan1", "10"}, {"Logo1", "3"}, {"Clan3", "30"}, {"Logo3", "4"}}}}));
  m_Data.LoadClanLogos();
  EXPECT_EQ(m_Data.GetClanLogo(10), 3u);
  EXPECT_EQ(m_Data.GetClanLogo(30), 0u);
}

TEST_F(DataFilesTest, CharCreationSlotsAndUpVector) {
  m_H.Folder().Write("HXOPCGen.dat",
                     IniText({{"Main", {{"CameraPosZ", "250"}, {"CameraTargetZ", "0"}}},
                              {"Model2", {{"ListID", "-1"}, {"ActualModelID", "9"}}},
                              {"Model3", {{"ListID", "4"}, {"ActualModelID", "7"}}}}));
  m_Data.LoadCharCreation();
  EXPECT_EQ(m_Data.CharModel(1).listId, -1);  // no section: no carousel entry
  EXPECT_EQ(m_Data.CharModel(2).listId, -1);
  // A ListID of -1 marks the slot as unused, so its ActualModelID of 9 is not taken over.
  EXPECT_EQ(m_Data.CharModel(2).modelId, 0);
  EXPECT_EQ(m_Data.CharModel(3).listId, 4);
  EXPECT_EQ(m_Data.CharModel(3).modelId, 7);
  EXPECT_FLOAT_EQ(m_Data.CharModel(3).distance, 250.0f);
  // A number outside the table gives list id 0, unlike an empty slot inside it, which gives -1.
  EXPECT_EQ(m_Data.CharModel(17).listId, 0);
  const float* d = m_Data.m_CharCreation.direction;
  EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-4f);
  // The absolute value accepts either sense of the quarter turn.
  EXPECT_NEAR(std::fabs(d[1]), 1.0f, 1e-4f);  // looking along z, a quarter turn about x points along y
}

TEST_F(DataFilesTest, CameraAtItsTargetGivesUpVectorNotNaN) {
  // Position and target coincide, so the view vector has length 0 and normalising it would divide
  // by zero.
  m_H.Folder().Write("HXOPCGen.dat", IniText({{"Main", {{"CameraPosZ", "0"}, {"CameraTargetZ", "0"}}}}));
  m_Data.LoadCharCreation();
  const float* d = m_Data.m_CharCreation.direction;
  // Exact comparison fits because the fallback is the fixed vector (0, 1, 0); NaN equals nothing
  // and would fail here.
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_EQ(d[1], 1.0f);
  EXPECT_EQ(d[2], 0.0f);
}

TEST_F(DataFilesTest, UIDefinitionAndLanguageOutsideTheListsTakesEnglish) {
  // Each language section fills just one of its lists, so the other list has to come from the
  // built-in names.
  m_H.Folder().Write("HXOUIDef.dat", IniText({{"Eng", {{"MenuTex_800", "eng800.dat"}}},
                                              {"Malay", {{"GameTex_1024", "malay1024.dat"}}}}));
  m_Data.LoadUIDefinition();
  m_Data.m_Config.language = 3;
  EXPECT_STREQ(m_Data.GameTextureList(true), "malay1024.dat");
  // Malay is a valid language without a menu list in the file, so it gets the built-in name and
  // not the one from the Eng section. Language 9 below is outside the lists and does take the Eng
  // entry.
  EXPECT_STREQ(m_Data.MenuTextureList(false), "uimenutex_EN800.dat");
  m_Data.m_Config.language = 9;
  EXPECT_STREQ(m_Data.MenuTextureList(false), "eng800.dat");
  EXPECT_STREQ(m_Data.m_Config.uiGame[1], "uigame1024.prj");
}

TEST_F(DataFilesTest, UIDefinitionWindowOffsetsOutsideTheRangeAreLoggedAndTakeNone) {
  m_H.Folder().Write("HXOUIDef.dat",
                     IniText({{"Main", {{"WindowWidthOffset", "-3"}, {"WindowHeightOffset", "1025"}}}}));
  m_Data.LoadUIDefinition();
  EXPECT_EQ(m_Data.m_Config.windowOffset[0], 0);
  EXPECT_EQ(m_Data.m_Config.windowOffset[1], 0);
  const std::vector<std::string> expected = {
      "CHXO_Data::LoadUIDefinition() - WindowWidthOffset=-3 outside 0 to 1024, 0 taken\n",
      "CHXO_Data::LoadUIDefinition() - WindowHeightOffset=1025 outside 0 to 1024, 0 taken\n"};
  // Other code may write debug lines as well, so only those naming this loader are compared, in
  // the order width, then height.
  std::vector<std::string> logged;
  for (const std::string& line : m_H.DebugLines())
    if (line.find("LoadUIDefinition") != std::string::npos) logged.push_back(line);
  EXPECT_EQ(logged, expected);
  // The upper limit itself is valid. Loading again with the same object also replaces the 0 left
  // by the first load.
  m_H.Folder().Write("HXOUIDef.dat", IniText({{"Main", {{"WindowWidthOffset", "1024"}}}}));
  m_Data.LoadUIDefinition();
  EXPECT_EQ(m_Data.m_Config.windowOffset[0], 1024);
}

TEST_F(DataFilesTest, BugReportSettingsAndEmptyAddressWritesNothing) {
  // SendTo "NULL" switches the recipient off and gives an empty string, whereas an address that
  // fails the check brings back the built-in one. With no Server1 the first server is the local
  // host.
  m_H.Folder().Write("bugrpt.ini", IniText({{"ServerList", {{"SendTo", "NULL"}}}}));
  m_H.Folder().Write("bugrptop.ini", IniText({{"Options", {{"E-mail", ""}, {"ImageQuality", "3"}}}}));
  m_Data.LoadBugReportSettings();
  EXPECT_STREQ(m_Data.m_BugReport.recipient, "");
  EXPECT_STREQ(m_Data.m_BugReport.servers[0], "127.0.0.1");
  EXPECT_EQ(m_Data.m_BugReport.imageQuality, 3);
  const std::string before = m_H.Folder().Read("bugrptop.ini");
  m_Data.SaveBugReportOptions();
  // With an empty address the save leaves the file unchanged, imageQuality included; once an
  // address is set, the same call writes it.
  EXPECT_EQ(m_H.Folder().Read("bugrptop.ini"), before);
  platform::StrCopy(m_Data.m_BugReport.email, 256, "me@example.org");
  m_Data.SaveBugReportOptions();
  EXPECT_NE(m_H.Folder().Read("bugrptop.ini").find("E-mail=me@example.org"), std::string::npos);
}

TEST_F(DataFilesTest, BugReportServersStopAtNull) {
  // Server3 is missing and ends the list, so Server4 is not read although it is there and
  // serverCount stays at 2.
  m_H.Folder().Write("bugrpt.ini", IniText({{"ServerList", {{"SendTo", "a@b.example"}, {"Server1", "s1"},
                                                              {"Server2", "s2"}, {"Server4", "s4"}}}}));
  m_Data.LoadBugReportSettings();
  EXPECT_STREQ(m_Data.m_BugReport.recipient, "a@b.example");
  EXPECT_STREQ(m_Data.m_BugReport.servers[1], "s2");
  EXPECT_STREQ(m_Data.m_BugReport.servers[3], "");
  EXPECT_EQ(m_Data.m_BugReport.serverCount, 2);
}

TEST_F(DataFilesTest, BugReportAddressesThatFailTheCheckAreDropped) {
  m_H.Folder().Write("bugrpt.ini", IniText({{"ServerList", {{"SendTo", "a@b"}}}}));
  // The value contains angle brackets and a line break. The address must be dropped whole, not cut
  // down to the part that looks valid.
  m_H.Folder().Write("bugrptop.ini", IniText({{"Options", {{"E-mail", "me@x.org>\r\nRCPT TO:<y@z.org"}}}}));
  m_Data.LoadBugReportSettings();
  // The two addresses fail differently: a bad recipient is replaced by the built-in one, while a
  // bad sender address is left empty.
  EXPECT_STREQ(m_Data.m_BugReport.recipient, CHXO_BugReportSettings::BuiltInRecipient());
  EXPECT_STREQ(m_Data.m_BugReport.email, "");
}

}  // namespace
