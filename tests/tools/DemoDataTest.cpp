// The demo data generator: deterministic output, the required files, the string-table source's
// bad lines and missing sources reported.
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdemo/Pictures.h"
#include "tools/hxdemo/Types.h"
#include "tools/hxdemo/World.h"

#include "client/game/Emotes.h"
#include "tests/common/TempDir.h"
#include "tools/writers/CharacterWriters.h"
#include "engine/world/PortalScene.h"
#include "tests/engine/world/PortalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace hx::demo {
namespace {

const std::string kSource = std::string(HX_SOURCE_DIR) + "/tools/hxdemo/source";
const std::string kPrograms = std::string(HX_SOURCE_DIR) + "/data/Shaders";

TEST(DemoData, GeneratesTheSameBytesTwiceWithEveryRequiredFile) {
  test::TempDir a, b;
  std::vector<std::string> first, second;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, a.Path(), &first, &error)) << error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, b.Path(), &second, &error)) << error;
  EXPECT_EQ(first, second);
  EXPECT_EQ(ChecksumFiles(a.Path(), first), ChecksumFiles(b.Path(), second));
  for (const char* name : {"setting.ini", "searchdir.ini", "cmdlist.txt", "HXConfig.ini", "string.bin", "alphanoz.ush",
                           "Shaders/bboard.vso", "Shaders/Blur.pso", "Shaders/shader.shd", "iarial.fnt", "iarial.tga",
                           "uimenu800.prj", "uimenu1024.prj", "uimenutex_EN800.dat", "uimenu800_0.tga",
                           "Eexui07.dds", "Eexui02.dds", "indicator.dds", "click.wav", "FogList.txt", "tip.bin", "map.bin",
                           "uimenu800_0.msk", "FTFactor.ush", "FDAlpha.ush", "kit_body.brm", "kit_body.bra",
                           "kit_body.bxd", "kit_action.txt", "kit_anim.txt", "ForumList.txt", "icons.tga",
                           "iconlist.dat", "viconlist.dat", "g.msh"})
    EXPECT_NE(std::find(first.begin(), first.end(), name), first.end()) << name;
  // A changed byte changes the checksum.
  const uint64_t before = ChecksumFiles(a.Path(), first);
  a.Write("cmdlist.txt", a.Read("cmdlist.txt") + " ");
  EXPECT_NE(ChecksumFiles(a.Path(), first), before);
}

// The generated sound list: each sound's id and file.
std::map<uint32_t, std::string> SoundList(const test::TempDir& out) {
  std::istringstream lines(out.Read("SndList.txt"));
  std::map<uint32_t, std::string> sounds;
  uint32_t id = 0;
  std::string name;
  while (lines >> id >> name) sounds[id] = name;
  return sounds;
}

// Every sound the sound list names is a file of the data set, the fight music the client draws
// from while a weapon is out (tracks 40 to 45) among them.
TEST(DemoData, EverySoundOfTheListIsInTheDataSetTheFightMusicToo) {
  test::TempDir out;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &written, &error)) << error;
  const std::map<uint32_t, std::string> sounds = SoundList(out);
  ASSERT_FALSE(sounds.empty());
  for (uint32_t track = 40; track <= 45; ++track) EXPECT_TRUE(sounds.count(track)) << "fight track " << track;
  for (const auto& [sound, file] : sounds)
    EXPECT_NE(std::find(written.begin(), written.end(), file), written.end()) << sound << " " << file;
}

// Zero crossings of 16-bit mono samples [from, to) of a wave file's bytes (its data after the
// 44-byte header).
int Crossings(const std::string& wave, size_t from, size_t to) {
  int n = 0;
  int16_t last = 0;
  for (size_t i = from; i < to && 44 + 2 * i + 1 < wave.size(); ++i) {
    const auto v = static_cast<int16_t>(static_cast<uint8_t>(wave[44 + 2 * i]) | static_cast<uint8_t>(wave[45 + 2 * i]) << 8);
    n += i > from && (v >= 0) != (last >= 0) ? 1 : 0;
    last = v;
  }
  return n;
}

// The front end loops sound 0: the demo's menu track, a phrase of several seconds whose notes
// change pitch, not the 50 ms click, which keeps a sound of its own.
TEST(DemoData, SoundZeroTheFrontEndsMusicIsAPhraseOfNotesAndNotTheClick) {
  test::TempDir out;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &written, &error)) << error;
  std::map<uint32_t, std::string> sounds = SoundList(out);
  ASSERT_TRUE(sounds.count(0));
  EXPECT_NE(sounds[0], "click.wav");
  bool clickKept = false;
  for (const auto& [sound, file] : sounds) clickKept = clickKept || file == "click.wav";
  EXPECT_TRUE(clickKept);
  const std::string track = out.Read(sounds[0]), click = out.Read("click.wav");
  ASSERT_GT(track.size(), 44u);
  constexpr size_t kRate = 22050;
  const size_t frames = (track.size() - 44) / 2;
  EXPECT_GE(frames, 4 * kRate) << "seconds: " << frames / kRate;
  EXPECT_LT((click.size() - 44) / 2, kRate / 10);
  // Its notes, an eighth of it each: the first (220 Hz) crosses zero about 440 times a second,
  // the fourth (440 Hz) twice as often.
  const size_t note = frames / 8;
  const int first = Crossings(track, note / 4, note * 3 / 4), fourth = Crossings(track, 3 * note + note / 4, 3 * note + note * 3 / 4);
  EXPECT_GT(fourth, first * 3 / 2) << first << " " << fourth;
  EXPECT_GT(first, 0);
}

// The characters' action list: the stance mode with the kit's movement actions, a non-player
// character's fall (23, the dead clip) and rest (25, the seated clip) and every emote's action
// (26 to 48: the wave, the greeting, the laugh or the bow clip, the README's four emotes each
// its own), the fighting stance's mode
// moving the same and standing on guard where the first idles, then the seated and the dead mode, the last two, each playing its own clip.
TEST(DemoData, TheCharacterActionsHoldBothStanceModesTheFightingOneOnGuardAndEndWithTheSeatedAndDeadModes) {
  test::TempDir out;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &written, &error)) << error;
  const std::string actions = out.Read("kit_action.txt");
  std::vector<std::vector<std::string>> modes;
  std::istringstream lines(actions);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "(") modes.emplace_back();
    if (line.rfind("\taction ", 0) == 0 && !modes.empty()) modes.back().push_back(line);
  }
  ASSERT_EQ(modes.size(), 4u);
  const auto plays = [](int32_t clip) { return "\taction 1 " + std::to_string(clip) + " 0 0"; };
  using Kit = data::CharacterKit;
  for (size_t stance : {0u, 1u}) {
    ASSERT_EQ(modes[stance].size(), 49u) << stance;
    EXPECT_EQ(modes[stance][3], plays(Kit::kWalkClip)) << stance;
    EXPECT_EQ(modes[stance][5], plays(Kit::kRunClip)) << stance;
    // Standing still: the first mode idles, the fighting stance stands on guard.
    EXPECT_EQ(modes[stance][0], plays(stance == 0 ? Kit::kIdleClip : Kit::kGuardClip)) << stance;
    EXPECT_EQ(modes[stance][Kit::kNpcDeadAction], plays(Kit::kDeadClip)) << stance;
    EXPECT_EQ(modes[stance][Kit::kNpcSeatedAction], plays(Kit::kSeatedClip)) << stance;
    EXPECT_EQ(modes[stance][Kit::kWaveAction], plays(Kit::kWaveClip)) << stance;
    EXPECT_EQ(modes[stance][27], plays(Kit::kBowClip)) << "salute " << stance;
    EXPECT_EQ(modes[stance][Kit::kGreetAction], plays(Kit::kGreetClip)) << "greet " << stance;
    EXPECT_EQ(modes[stance][Kit::kLaughAction], plays(Kit::kLaughClip)) << "laugh " << stance;
    for (const HXO_Emote& e : kEmoteTable) {
      const std::string& action = modes[stance][e.id + 25];
      EXPECT_TRUE(action == plays(Kit::kWaveClip) || action == plays(Kit::kBowClip) || action == plays(Kit::kGreetClip) ||
                  action == plays(Kit::kLaughClip))
          << e.words[0] << ": " << action;
    }
  }
  for (const auto& [mode, clip] : {std::pair{2u, Kit::kSeatedClip}, std::pair{3u, Kit::kDeadClip}})
    for (const std::string& action : modes[mode]) EXPECT_EQ(action, plays(clip)) << mode;
}

// The emote pages of the pop-up menu: each entry's label in the demo's string source is the chat
// command word of the emote the entry sends, so the menu and the chat line name an emote alike.
TEST(DemoData, EachEmoteMenuLabelIsTheCommandWordOfTheEmoteItSends) {
  std::map<uint32_t, std::string> labels;
  std::ifstream in(kSource + "/strings-game.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    uint32_t id = 0;
    std::string text;
    if (!(row >> id)) continue;
    std::getline(row >> std::ws, text);
    labels[id] = text;
  }
  for (const HXO_Emote& e : kEmoteTable) {
    std::string label = labels[e.menuEntry];
    std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(label, e.words[0]) << "entry " << e.menuEntry;
  }
}

// The help's pages have no close button of their own: the first page says which keys close it.
TEST(DemoData, TheHelpsFirstPageSaysHowToCloseIt) {
  test::TempDir out;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &written, &error)) << error;
  std::ifstream in(out.Path() + "/help/eng/mainhelp.htm");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("Escape, the help button or /help again closes it."), std::string::npos) << page;
}

TEST(DemoData, StringTableHoldsTheNewCharacterRowText) {
  std::string image, error;
  ASSERT_TRUE(BuildStringTable("# c\n99 New character\n960 Caf\xC3\xA9\n", &image, &error)) << error;
  const std::string header("\x01\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\x02\0\0\0", 20);
  ASSERT_EQ(image.substr(0, 20), header);
  const std::string row("\x63\0\0\0\x0D\0N\0e\0w\0", 12);
  EXPECT_EQ(image.substr(20, 12), row);
  EXPECT_EQ(image.substr(image.size() - 2), std::string("\xE9\0", 2));
}

struct BadSource {
  const char* text;
  const char* error;
};

class DemoStringSource : public ::testing::TestWithParam<BadSource> {};

TEST_P(DemoStringSource, BadLineIsRefusedWithItsNumber) {
  std::string image, error;
  EXPECT_FALSE(BuildStringTable(GetParam().text, &image, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Lines, DemoStringSource,
                         ::testing::ValuesIn(std::vector<BadSource>{
                             {"1 a\nnoid\n", "line 2: expected \"<id> <text>\""},
                             {"x1 a\n", "line 1: expected \"<id> <text>\""},
                             {"1234567890 a\n", "line 1: expected \"<id> <text>\""},
                             {"# c\n\n5 \xC3\n", "line 3: expected \"<id> <text>\""},
                             {"5 \xF0\x9F\x98\x80\n", "line 1: expected \"<id> <text>\""},
                         }));

// A copy of the real sources with one change made by `change`.
struct SourceFault {
  const char* name;
  void (*change)(const std::filesystem::path& src);
  const char* error;  // part of the error
};

class DemoSourceFault : public ::testing::TestWithParam<SourceFault> {};

TEST_P(DemoSourceFault, IsReportedByNameAndNothingIsClaimedWritten) {
  test::TempDir src, out;
  std::filesystem::copy(kSource, src.Path(), std::filesystem::copy_options::recursive);
  GetParam().change(src.Path());
  std::vector<std::string> files{"stale"};
  std::string error;
  EXPECT_FALSE(GenerateDemoData(src.Path(), kPrograms, out.Path(), &files, &error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  EXPECT_TRUE(files.empty());
}

void Append(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::app) << text;
}

// Replaces the first `from` in the file with `to`.
void ReplaceFirst(const std::filesystem::path& file, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text.replace(at, from.size(), to);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DemoSourceFault,
    ::testing::ValuesIn(std::vector<SourceFault>{
        {"SettingsMissing", [](const auto& s) { std::filesystem::remove(s / "files/setting.ini"); }, "setting.ini"},
        {"StageShaderListMissing", [](const auto& s) { std::filesystem::remove(s / "files/Shaders/shader.shd"); },
         "shader.shd"},
        {"StringsBad", [](const auto& s) { Append(s / "strings.txt", "bad\n"); }, "strings.txt: line"},
        {"FontFaceHeightBad", [](const auto& s) { Append(s / "font.txt", "x.fnt x.tga Arial 0\n"); }, "font.txt: line 3"},
        {"TipBad", [](const auto& s) { Append(s / "tips.txt", "tip\n"); }, "tips.txt: line"},
        {"ItemWithoutDescription", [](const auto& s) { Append(s / "items.txt", "5 5 Rope\n"); },
         "items.txt: line 17: expected"},
        {"ItemValuesBad", [](const auto& s) { Append(s / "items.txt", "5 1 values=1 Rope | A coil.\n"); },
         "items.txt: line 17: expected"},
        {"ItemValuesTrailing", [](const auto& s) { Append(s / "items.txt", "5 1 values=1,2x Rope | A coil.\n"); },
         "items.txt: line 17: expected"},
        {"SoundBad", [](const auto& s) { Append(s / "sounds.txt", "x.wav 1 1 1 1\n"); }, "sounds.txt: line 13"},
        {"SoundNoteBad", [](const auto& s) { Append(s / "sounds.txt", "x.wav 22050 1 440,x 0.1\n"); }, "sounds.txt: line 13"},
        {"SoundNoteEmpty", [](const auto& s) { Append(s / "sounds.txt", "x.wav 22050 1 ,440 0.1\n"); }, "sounds.txt: line 13"},
        {"MenuUnknownKind", [](const auto& s) { Append(s / "menu.txt", "slider 1 0 0 10 10\n"); }, "menu.txt: line"},
        {"MenuUnknownLook", [](const auto& s) { Append(s / "menu.txt", "panel 1 0 0 10 10 look none\n"); },
         "unknown look \"none\""},
        {"MenuBadFillColour", [](const auto& s) { Append(s / "game.txt", "hbar 1 0 0 10 10 fillcolour red\n"); },
         "bad colour \"red\""},
        {"CompanionBadLine", [](const auto& s) { Append(s / "game-chat.txt", "slider 1 0 0 10 10\n"); }, "game.txt: line"},
        {"CompanionStringBad", [](const auto& s) { Append(s / "strings-game.txt", "bad\n"); }, "strings.txt: line"},
        {"WindowLayersPastFour", [](const auto& s) { Append(s / "game.txt", "window 1 0 0 10 10 layers 5\n"); },
         "\"layers\" takes 1 to 4 and goes on a window"},
        {"LayersOnAPanel", [](const auto& s) { Append(s / "game.txt", "panel 1 0 0 10 10 layers 1\n"); },
         "\"layers\" takes 1 to 4 and goes on a window"},
        // The map window's name box given the id of a box elsewhere: the game would only find one.
        {"TextBoxIdTwice", [](const auto& s) { Append(s / "game-tools.txt", "textbox 894 0 0 10 10\n"); },
         "widget 894 of this kind is declared twice"},
        // A text box takes the cell of a text box with a cell of its own at least as large, never
        // of a smaller or missing one, and only a text box takes one.
        {"CellOfALargerBox", [](const auto& s) { Append(s / "game-tools.txt", "textarea 3901 0 0 400 200 cell 946\n"); },
         "text box 3901 takes the cell of 946, which is no text box of its own cell at least as large"},
        {"CellOfAMissingBox", [](const auto& s) { Append(s / "game-tools.txt", "textbox 3902 0 0 10 10 cell 3999\n"); },
         "text box 3902 takes the cell of 3999, which is no text box of its own cell at least as large"},
        {"CellOnAButton", [](const auto& s) { Append(s / "game-tools.txt", "button 3903 0 0 10 10 cell 946\n"); },
         "\"cell\" takes the id of a text box and goes on a text box"},
        {"MenuOpenBrace", [](const auto& s) { Append(s / "menu.txt", "panel 1 0 0 10 10\n{\n"); }, "unmatched \"{\""},
        {"MenuEmptyRectangle", [](const auto& s) { Append(s / "menu.txt", "button 1 10 10 10 20 label \"a\"\n"); },
         "empty rectangle"},
        {"PictureWithoutEnd", [](const auto& s) { Append(s / "pictures.txt", "picture a.tga 4 4\nfill 0 0 4 4 0xFF000000\n"); },
         "has no \"end\""},
        {"PictureBadColour", [](const auto& s) { Append(s / "pictures.txt", "picture a.tga 4 4\nfill 0 0 4 4 red\nend\n"); },
         "bad drawing \"fill\""},
        {"PictureGlowWithoutRim", [](const auto& s) { Append(s / "pictures.txt", "picture a.tga 4 4\nglow 0 0 4 4 0xFF000000\nend\n"); },
         "bad drawing \"glow\""},
        {"DescriptionBad", [](const auto& s) { Append(s / "described/FogList.txt.desc", "fog x\n"); }, "FogList.txt.desc: "},
        // Greenhill's map picture is drawn to the map data's name and bounds.
        {"MapDataWithoutGreenhillsMapName", [](const auto& s) { ReplaceFirst(s / "files/HXOMapData.dat", "MapName=", "Picture="); },
         "HXOMapData.dat: scene 1 has no MapName"},
        {"MapDataBoundNotANumber", [](const auto& s) { ReplaceFirst(s / "files/HXOMapData.dat", "MaxX=12000", "MaxX=east"); },
         "HXOMapData.dat: scene 1 has no number MaxX"},
        {"MapDataBoundsEmpty", [](const auto& s) { ReplaceFirst(s / "files/HXOMapData.dat", "MaxY=12000", "MaxY=-12000"); },
         "HXOMapData.dat: scene 1 has empty bounds"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DemoData, WithoutGpuProgramsNothingIsWritten) {
  test::TempDir empty, out;
  std::vector<std::string> files;
  std::string error;
  EXPECT_FALSE(GenerateDemoData(kSource, empty.Path(), out.Path(), &files, &error));
  EXPECT_NE(error.find("no GPU programs"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(out.Path()) / "setting.ini"));
}

// A description and its companion files: which are read and in which order.
struct CompanionCase {
  const char* name;
  std::map<std::string, std::string> files;  // beside "game.txt" ("" = the source is missing)
  bool ok;
  std::string text;
};
void PrintTo(const CompanionCase& c, std::ostream* os) { *os << c.name; }

class DemoDescriptionCompanions : public ::testing::TestWithParam<CompanionCase> {};

TEST_P(DemoDescriptionCompanions, AreReadAfterTheSourceInNameOrderAndOthersAreLeftOut) {
  test::TempDir dir;
  for (const auto& [name, text] : GetParam().files) dir.Write(name, text);
  std::string text;
  EXPECT_EQ(ReadDescription(dir.File("game.txt"), &text), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(text, GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DemoDescriptionCompanions,
    ::testing::ValuesIn(std::vector<CompanionCase>{
        {"SourceAlone", {{"game.txt", "a\n"}}, true, "a\n"},
        {"CompanionsInNameOrder", {{"game.txt", "a\n"}, {"game-b.txt", "c\n"}, {"game-a.txt", "b\n"}}, true, "a\n\nb\n\nc\n"},
        {"OtherNamesLeftOut",
         {{"game.txt", "a\n"}, {"games.txt", "x\n"}, {"game-a.dat", "x\n"}, {"menu-a.txt", "x\n"}, {"xgame-a.txt", "x\n"}},
         true, "a\n"},
        {"SourceMissing", {{"game-a.txt", "b\n"}}, false, ""},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The number of top-level records of each keyword in a type list.
std::map<std::string, int> RecordKeywords(const std::string& list) {
  std::map<std::string, int> out;
  int depth = 0;
  std::string word;
  for (char c : list + " ") {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth == 0 && std::isalnum(static_cast<unsigned char>(c))) word += c;
    else if (!word.empty()) out[word] += 1, word.clear();
  }
  return out;
}

// The data set of the real sources generated into `out`; its files.
std::vector<std::string> GenerateInto(const test::TempDir& out) {
  std::vector<std::string> files;
  std::string error;
  EXPECT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &files, &error)) << error;
  return files;
}

TEST(DemoData, EveryOneOfTheSixteenPlayerTypesNamesAnItemListTheDataSetHolds) {
  test::TempDir out;
  const std::vector<std::string> files = GenerateInto(out);
  ASSERT_FALSE(files.empty());
  const std::string list = out.Read("PCList.txt");
  const std::map<std::string, int> keywords = RecordKeywords(list);
  for (const char* fixed : {"MALE", "FEMALE", "MALE2", "FEMALE2", "MALE3", "FEMALE3"})
    EXPECT_EQ(keywords.count(fixed) ? keywords.at(fixed) : 0, 1) << fixed;
  EXPECT_EQ(keywords.count("TEMP") ? keywords.at("TEMP") : 0, 10);
  size_t lists = 0;
  for (size_t at = list.find("ITEMLIST "); at != std::string::npos; at = list.find("ITEMLIST ", at + 1)) {
    ++lists;
    const size_t from = at + 9, end = list.find_first_of("\r\n ", from);
    const std::string name = list.substr(from, end - from);
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  }
  EXPECT_EQ(lists, 16u);
}

TEST(DemoData, PlayerTypesWithoutARecordToCopyAreRefused) {
  std::map<std::string, std::string> files{{"PCList.txt", "// nothing\r\n"}};
  std::string error;
  EXPECT_FALSE(CompletePlayerTypes(&files, &error));
  EXPECT_NE(error.find("no type"), std::string::npos) << error;
}

// A generated terrain file of 2 x 2 groups of `side` x `side` words after its 16-byte header
// (magic, version 100, groups per side 2); empty when it does not hold that.
std::string TerrainGroupFile(const std::string& name, const char* magic, size_t side) {
  test::TempDir out;
  if (GenerateInto(out).empty()) return {};
  const std::string bytes = out.Read(name);
  uint32_t header[2] = {};
  if (bytes.size() != 16u + 4u * side * side * 2u || bytes.substr(0, 4) != magic) return {};
  std::memcpy(header, bytes.data() + 4, sizeof header);
  return header[0] == 100u && header[1] == 2u ? bytes : std::string();
}

TEST(DemoData, TheTerrainShadowFileHoldsEveryGroupLitOnTheFlatAndShadedOnTheHill) {
  const std::string sha = TerrainGroupFile("demo.SHA", "BTSH", 512);
  ASSERT_FALSE(sha.empty());
  uint32_t kind = 0;
  std::memcpy(&kind, sha.data() + 12, 4);
  EXPECT_EQ(kind, 2u);
  uint16_t darkest = 0xFFFF;
  int full = 0;
  for (size_t at = 16; at + 1 < sha.size(); at += 2) {
    uint16_t v;
    std::memcpy(&v, sha.data() + at, 2);
    EXPECT_TRUE(v & 0x8000u) << at;
    if (v == 0xFFFF) ++full;
    darkest = std::min<uint16_t>(darkest, v & 0x7FFF);
    if (HasFailure()) break;
  }
  EXPECT_GT(full, 512 * 512);          // the plain around the hill, fully lit
  EXPECT_LT(darkest & 0x1F, 20);       // the hill's far side, shaded
}

TEST(DemoData, TheTerrainLayerFileLaysGrassEverywhereRockOnTheHillsEarthOnTheVillageSquareAndStoneOnTheGates) {
  const std::string tla = TerrainGroupFile("demo.TLA", "BTLA", 256);
  ASSERT_FALSE(tla.empty());
  int grassOnly = 0, rock = 0, earth = 0, gateStone = 0;
  for (size_t at = 16; at + 1 < tla.size(); at += 2) {
    uint16_t v;
    std::memcpy(&v, tla.data() + at, 2);
    EXPECT_EQ(v & 0xF, 0xF) << at;  // the grass under every other layer
    if (v == 0x000F) ++grassOnly;
    if ((v >> 4 & 0xF) == 0xF) ++rock;
    if ((v >> 8 & 0xF) == 0xF) ++earth;
    if (v >> 12) ++gateStone;
    if (HasFailure()) break;
  }
  EXPECT_GT(grassOnly, 2 * 256 * 256);  // the plains
  EXPECT_GT(rock, 500);                  // the hills' steep sides and tops
  EXPECT_GT(earth, 200);                 // the square (about 1100 units across) and its path
  // The fourth layer, the gates' stone, only on the two gates (circles of 300 and 90 units).
  EXPECT_GT(gateStone, 20);
  EXPECT_LT(gateStone, 80);
}

// A gate of the demo's zone table: the scene it stands in, the scene it leads to, its middle and
// radius.
struct TableGate {
  uint32_t scene = 0, to = 0;
  float x = 0, z = 0, radius = 0;
};

// The gates of the demo's zone table in its order; a failure for a gate line that does not read.
std::vector<TableGate> ZoneTableGates() {
  std::ifstream zones(std::string(HX_SOURCE_DIR) + "/tools/hxdemo/source/zones.txt");
  std::vector<TableGate> gates;
  std::string line;
  uint32_t scene = 0;
  while (std::getline(zones, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "zone") words >> scene;
    if (word != "gate") continue;
    TableGate gate;
    gate.scene = scene;
    if (words >> gate.to >> gate.x >> gate.z >> gate.radius) gates.push_back(gate);
    else ADD_FAILURE() << line;
  }
  return gates;
}

// The weight of layer `layer` in a generated layer file (2 x 2 groups of 256 x 256 words over a
// terrain of 24 x 24 patches) at the texel holding the world point (x, z).
int LayerWeightAt(const std::string& tla, int layer, float x, float z) {
  constexpr float kGroup = 24000.0f, kTexel = kGroup / 256.0f;
  const float east = x + kGroup, south = kGroup - z;  // from the terrain's north-west corner
  if (east < 0 || south < 0 || east >= 2 * kGroup || south >= 2 * kGroup) return -1;
  const int gx = static_cast<int>(east / kGroup), gy = static_cast<int>(south / kGroup);
  const int tx = static_cast<int>((east - gx * kGroup) / kTexel), ty = static_cast<int>((south - gy * kGroup) / kTexel);
  const size_t at = 16 + 2 * ((static_cast<size_t>(gy * 2 + gx) * 256 + ty) * 256 + tx);
  if (at + 2 > tla.size()) return -1;
  uint16_t v;
  std::memcpy(&v, tla.data() + at, 2);
  return v >> (4 * layer) & 0xF;
}

// Each gate of the zone table on a landscape lies on its terrain's gate stone: the stone's layer
// covers the gate's middle and fades out within 60 units beyond its circle.
TEST(DemoData, EachLandscapeGateOfTheZoneTableLiesOnTheGateStoneLayerOfItsTerrain) {
  struct Terrain {
    const char* layerFile;
    int stoneLayer;
  };
  const std::map<uint32_t, Terrain> kTerrains = {{1, {"demo.TLA", 3}}, {3, {"vale.TLA", 2}}};
  std::map<uint32_t, std::string> files;
  for (const auto& [scene, terrain] : kTerrains) {
    files[scene] = TerrainGroupFile(terrain.layerFile, "BTLA", 256);
    ASSERT_FALSE(files[scene].empty()) << terrain.layerFile;
  }
  int marked = 0;
  for (const TableGate& gate : ZoneTableGates()) {
    if (!kTerrains.count(gate.scene)) continue;
    const std::string& tla = files[gate.scene];
    const int layer = kTerrains.at(gate.scene).stoneLayer;
    EXPECT_GE(LayerWeightAt(tla, layer, gate.x, gate.z), 8) << "scene " << gate.scene << " gate to " << gate.to;
    const float beyond = gate.radius + 160.0f;
    for (const auto& [dx, dz] : {std::pair{beyond, 0.0f}, {-beyond, 0.0f}, {0.0f, beyond}, {0.0f, -beyond}})
      EXPECT_EQ(LayerWeightAt(tla, layer, gate.x + dx, gate.z + dz), 0)
          << "scene " << gate.scene << " gate to " << gate.to << " at " << dx << "," << dz;
    ++marked;
  }
  EXPECT_EQ(marked, 3);  // Greenhill's two, the vale's one
}

// The collision boxes of a scene file's box chunk (id 3): centre, half-extents and mask each.
struct SceneBoxRecord {
  float centre[3], half[3];
  uint32_t mask;
};
std::vector<SceneBoxRecord> SceneBoxes(const std::string& scene) {
  std::vector<SceneBoxRecord> boxes;
  const auto u32 = [&scene](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, scene.data() + at, 4);
    return v;
  };
  const auto f32 = [&scene](size_t at) {
    float v = 0;
    std::memcpy(&v, scene.data() + at, 4);
    return v;
  };
  constexpr size_t kHeader = 104, kRecord = 152;
  for (size_t at = kHeader; at + 8 <= scene.size();) {
    const uint32_t id = u32(at), size = u32(at + 4);
    if (size < 8 || at + size > scene.size()) break;
    if (id == 3) {
      const uint32_t n = u32(at + 8);
      for (uint32_t i = 0; i < n && at + 12 + (i + 1) * kRecord <= at + size; ++i) {
        const size_t r = at + 12 + i * kRecord;  // id, name (64), half-extents, matrix, mask, value
        SceneBoxRecord box{};
        for (int k = 0; k < 3; ++k) {
          box.half[k] = f32(r + 68 + 4 * k);
          box.centre[k] = f32(r + 80 + 48 + 4 * k);
        }
        box.mask = u32(r + 144);
        boxes.push_back(box);
      }
    }
    at += size;
  }
  return boxes;
}

// Where each gate of the demo's zone table leads: the zone it stands in, the zone it leads to and
// the place it puts the character there (its arrival, else that zone's entry).
struct GateExit {
  uint32_t from = 0, to = 0;
  float x = 0, z = 0;
};
std::vector<GateExit> ZoneTableExits() {
  std::ifstream zones(std::string(HX_SOURCE_DIR) + "/tools/hxdemo/source/zones.txt");
  std::map<uint32_t, std::array<float, 2>> entries;
  std::vector<GateExit> exits;
  std::vector<bool> arrives;
  uint32_t scene = 0;
  for (std::string line; std::getline(zones, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string word, arrive;
    words >> word;
    if (word == "zone") {
      std::array<float, 2> at{};
      words >> scene >> word >> at[0] >> at[1];
      entries[scene] = at;
    }
    if (word != "gate") continue;
    GateExit exit;
    exit.from = scene;
    float x = 0, z = 0, radius = 0;
    words >> exit.to >> x >> z >> radius;
    arrives.push_back(static_cast<bool>(words >> arrive >> exit.x >> exit.z) && arrive == "arrive");
    exits.push_back(exit);
  }
  for (size_t i = 0; i < exits.size(); ++i)
    if (!arrives[i] && entries.count(exits[i].to)) {
      exits[i].x = entries[exits[i].to][0];
      exits[i].z = entries[exits[i].to][1];
    }
  return exits;
}

// The scene file of each scene id by the generated scene map ("Scene<n>=<id>,<file>" lines).
std::map<uint32_t, std::string> SceneFiles(const std::string& sceneMap) {
  std::map<uint32_t, std::string> files;
  std::istringstream lines(sceneMap);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('='), comma = line.find(',');
    if (line.rfind("Scene", 0) != 0 || eq == std::string::npos || comma == std::string::npos || comma < eq) continue;
    std::string file = line.substr(comma + 1);
    while (!file.empty() && std::isspace(static_cast<unsigned char>(file.back()))) file.pop_back();
    files[static_cast<uint32_t>(std::strtoul(line.c_str() + eq + 1, nullptr, 10))] = file;
  }
  return files;
}

// A scene file with only its chunks of the given ids (empty when a chunk's size does not read).
std::string SceneWithChunks(const std::string& scene, const std::set<uint32_t>& ids) {
  constexpr size_t kHeader = 104;
  if (scene.size() < kHeader) return {};
  std::string kept = scene.substr(0, kHeader);
  for (size_t at = kHeader; at < scene.size();) {
    uint32_t chunk = 0, size = 0;
    if (at + 8 > scene.size()) return {};
    std::memcpy(&chunk, scene.data() + at, 4);
    std::memcpy(&size, scene.data() + at + 4, 4);
    if (size < 8 || at + size > scene.size()) return {};
    if (ids.count(chunk)) kept += scene.substr(at, size);
    at += size;
  }
  return kept;
}

// Whether (x, z) of a generated scene is walkable ground: on a landscape, on the terrain (inside
// its layer file's extent) and outside every solid box; in a portal scene, over a floor its
// collision meets as the client looks for the ground under an entry (down from 120 units above
// the height 0 the zone sends). Else false with why.
bool OnWalkableGround(const test::TempDir& out, const std::string& name, float x, float z, std::string* why) {
  const std::string scene = out.Read(name);
  if (scene.empty()) return *why = "no scene " + name, false;
  if (SceneWithChunks(scene, {1}).size() > 104) {  // a terrain
    const std::string tla = out.Read(name.substr(0, name.rfind('.')) + ".TLA");
    if (LayerWeightAt(tla, 0, x, z) < 0) return *why = "off the terrain of " + name, false;
    for (const SceneBoxRecord& b : SceneBoxes(scene))
      if ((b.mask & 1u) != 0 && std::abs(x - b.centre[0]) <= b.half[0] && std::abs(z - b.centre[2]) <= b.half[2])
        return *why = "inside a solid box of " + name, false;
    return true;
  }
  // The brushes, cells, portals and collision: what the floor is made of, without the effects,
  // lights and sounds, whose files a scene alone has not.
  const std::string solid = SceneWithChunks(scene, {4, 5, 7, 11});
  test::PortalHost host;
  CBRG_PortalScene portal;
  portal.SetEngine(&host, nullptr);
  if (portal.Load(name.c_str(), reinterpret_cast<const uint8_t*>(solid.data()), static_cast<uint32_t>(solid.size())) != platform::S_OK ||
      portal.GetCollision() == nullptr)
    return *why = name + " does not load: " + host.lines.All(), false;
  int box = 0;
  const float d = portal.GetCollision()->RayCast(CBRG_Vector3{x, 120.0f, z}, CBRG_Vector3{0.0f, -1.0f, 0.0f}, 480.0f, &box, 0, 0);
  if (!(d >= 0.0f && d < 480.0f)) return *why = "no floor under it in " + name, false;
  return true;
}

// Each gate of the zone table leads onto walkable ground of its target zone. The check finds no
// ground past the taproom's back wall, beyond the ground before the inn, off Greenhill's terrain
// or inside the inn's walls there.
TEST(DemoData, EveryGatesExitLiesOnWalkableGroundOfItsTargetZone) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  const std::map<uint32_t, std::string> files = SceneFiles(out.Read("HXOSceneMap.ini"));
  ASSERT_TRUE(files.count(1) && files.count(2));
  const std::vector<GateExit> exits = ZoneTableExits();
  ASSERT_EQ(exits.size(), 4u);  // Greenhill's two, the taproom's and the vale's way back
  for (const GateExit& exit : exits) {
    const std::string where = "the gate of scene " + std::to_string(exit.from) + " to scene " + std::to_string(exit.to) +
                              " at " + std::to_string(exit.x) + "," + std::to_string(exit.z);
    ASSERT_TRUE(files.count(exit.to)) << where;
    std::string why;
    EXPECT_TRUE(OnWalkableGround(out, files.at(exit.to), exit.x, exit.z, &why)) << where << ": " << why;
  }
  const struct {
    uint32_t scene;
    float x, z;
  } kNoGround[] = {{2, 0.0f, 1200.0f}, {2, 0.0f, -2600.0f}, {1, 30000.0f, 0.0f}, {1, kVillageHouses[0].x, kVillageHouses[0].z}};
  for (const auto& p : kNoGround) {
    std::string why;
    EXPECT_FALSE(OnWalkableGround(out, files.at(p.scene), p.x, p.z, &why)) << p.scene << " at " << p.x << "," << p.z;
  }
}

// Each house of Greenhill's village stands on a solid box (mask bit 0: it stops moving bodies
// and the camera's rays) over its walls' footprint, from below the ground up past its walls.
TEST(DemoData, EachVillageHouseStandsOnASolidCollisionBoxOverItsWalls) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  const std::vector<SceneBoxRecord> boxes = SceneBoxes(out.Read(kDemoSceneFile));
  ASSERT_FALSE(boxes.empty());
  for (const VillageHouse& house : kVillageHouses) {
    const SceneBoxRecord* found = nullptr;
    for (const SceneBoxRecord& b : boxes)
      if ((b.mask & 1u) != 0 && std::abs(b.centre[0] - house.x) < 1.0f && std::abs(b.centre[2] - house.z) < 1.0f) found = &b;
    ASSERT_NE(found, nullptr) << house.model << " at " << house.x << "," << house.z;
    EXPECT_FLOAT_EQ(found->half[0], house.size->w / 2) << house.model << " at " << house.x << "," << house.z;
    EXPECT_FLOAT_EQ(found->half[2], house.size->d / 2) << house.model << " at " << house.x << "," << house.z;
    EXPECT_GE(2 * found->half[1], house.size->h + 40.0f) << house.model << " at " << house.x << "," << house.z;
  }
}

// Each patch of both layered terrains lists its first layer, then every other layer that weighs
// inside the patch and none that weighs nowhere near it; the gates' stone only round the gates.
TEST(DemoData, EachTerrainPatchListsTheLayersThatWeighOnItAndNoOthers) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  struct Terrain {
    const char* mesh;
    const char* layerFile;
    int stoneLayer;
    int mostStonePatches;
  };
  for (const Terrain& t : {Terrain{"demo.ter", "demo.TLA", 3, 10}, Terrain{"vale.ter", "vale.TLA", 2, 6}}) {
    SCOPED_TRACE(t.mesh);
    const std::string mesh = out.Read(t.mesh), tla = out.Read(t.layerFile);
    ASSERT_GE(mesh.size(), 16u);
    int32_t n = 0;
    std::memcpy(&n, mesh.data() + 12, 4);
    ASSERT_EQ(n, 24);
    ASSERT_EQ(tla.size(), 16u + 4u * 256u * 256u * 2u);
    const size_t table = 16 + 4 * 418176;  // after the four groups' vertices
    ASSERT_GE(mesh.size(), table + 24 * 24 * 20);
    // The union of the words over texels [x0, x1) x [y0, y1) of a group, wrapped into it (a
    // wrapping sampler reads across the group's edges).
    const auto wordsOver = [&tla](int group, int x0, int x1, int y0, int y1) {
      uint16_t any = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          uint16_t v;
          const auto wx = static_cast<size_t>((x + 256) % 256), wy = static_cast<size_t>((y + 256) % 256);
          std::memcpy(&v, tla.data() + 16 + 2 * ((static_cast<size_t>(group) * 256 + wy) * 256 + wx), 2);
          any = static_cast<uint16_t>(any | v);
        }
      return any;
    };
    int stonePatches = 0;
    for (int row = 0; row < 24; ++row) {
      for (int column = 0; column < 24; ++column) {
        const auto* list = reinterpret_cast<const uint8_t*>(mesh.data() + table + 20 * static_cast<size_t>(row * 24 + column));
        const int group = column / 12 + row / 12 * 2, c = column % 12, r = row % 12;
        // Texels whose centres lie on the patch, and those within two texels of it.
        const int x0 = c * 256 / 12, x1 = ((c + 1) * 256 + 11) / 12, y0 = r * 256 / 12, y1 = ((r + 1) * 256 + 11) / 12;
        const uint16_t inside = wordsOver(group, x0, x1, y0, y1), near = wordsOver(group, x0 - 2, x1 + 2, y0 - 2, y1 + 2);
        int listed = 0;
        EXPECT_EQ(list[0], 0) << column << "," << row;
        for (int k = 0; k < 4 && list[k] < 4; ++k) {
          listed |= 1 << list[k];
          if (k > 0) {
            EXPECT_NE(near >> (4 * list[k]) & 0xF, 0) << column << "," << row << " lists layer " << int{list[k]};
          }
        }
        for (int layer = 1; layer < 4; ++layer) {
          if ((inside >> (4 * layer) & 0xF) != 0) {
            EXPECT_TRUE(listed & 1 << layer) << column << "," << row << " layer " << layer;
          }
        }
        if (listed & 1 << t.stoneLayer) ++stonePatches;
      }
    }
    EXPECT_GE(stonePatches, 1);
    EXPECT_LE(stonePatches, t.mostStonePatches);
  }
}

// A generated picture's pixels, top-down 0xAARRGGBB: a 32-bit TGA or an A8R8G8B8 DDS as the
// generator writes them; empty for anything else.
struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t At(uint32_t x, uint32_t y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

Pixels ReadPixels(const std::string& bytes, bool dds) {
  Pixels out;
  const size_t header = dds ? 128 : 18;
  if (bytes.size() < header) return out;
  uint32_t w = 0, h = 0;
  if (dds) {
    std::memcpy(&h, bytes.data() + 12, 4);
    std::memcpy(&w, bytes.data() + 16, 4);
  } else {
    w = static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8;
    h = static_cast<uint8_t>(bytes[14]) | static_cast<uint8_t>(bytes[15]) << 8;
    if (bytes[16] != 32 || (bytes[17] & 0x20) == 0) return out;
  }
  if (bytes.size() != header + 4u * w * h) return out;
  out.width = w;
  out.height = h;
  out.argb.resize(static_cast<size_t>(w) * h);
  std::memcpy(out.argb.data(), bytes.data() + header, out.argb.size() * 4);
  return out;
}

// The alpha of a generated picture's pixels.
struct Alphas {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> alpha;
  uint8_t At(uint32_t x, uint32_t y) const { return alpha[static_cast<size_t>(y) * width + x]; }
};

Alphas ReadAlphas(const std::string& bytes, bool dds) {
  const Pixels pixels = ReadPixels(bytes, dds);
  Alphas out{pixels.width, pixels.height, {}};
  for (uint32_t p : pixels.argb) out.alpha.push_back(static_cast<uint8_t>(p >> 24));
  return out;
}

// Why a picture laid repeatedly across a surface does not wrap; "" when it does. Along each axis
// the lines' mean colours are compared: where a repeat meets the next (the last line and the
// first) and in the four lines on each side of that seam, the colour changes no more from one
// line to the next than anywhere in the picture's middle half (give or take two levels). A frame
// or a gradient from one edge to the other breaks that: every repeat's edge shows as a line.
std::string WrapFault(const Pixels& p) {
  if (p.width < 16 || p.height < 16) return "no picture of at least 16 x 16";
  std::string fault;
  for (const bool rows : {true, false}) {
    const uint32_t n = rows ? p.height : p.width, along = rows ? p.width : p.height;
    std::vector<std::array<double, 3>> mean(n, std::array<double, 3>{});
    for (uint32_t k = 0; k < n; ++k)
      for (uint32_t i = 0; i < along; ++i) {
        const uint32_t c = rows ? p.At(i, k) : p.At(k, i);
        for (int ch = 0; ch < 3; ++ch) mean[k][ch] += static_cast<double>(c >> (16 - 8 * ch) & 0xFF) / along;
      }
    // The change from line k to the next, the last line's to the first.
    const auto step = [&](uint32_t k) {
      double most = 0;
      for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(mean[(k + 1) % n][ch] - mean[k][ch]));
      return most;
    };
    double middle = 0, seam = 0;
    uint32_t worst = 0;
    for (uint32_t k = n / 4; k < 3 * n / 4; ++k) middle = std::max(middle, step(k));
    for (uint32_t d = 0; d < 9; ++d) {
      const uint32_t k = (n - 5 + d) % n;
      if (step(k) > seam) seam = step(k), worst = k;
    }
    if (seam > middle + 2.0)
      fault += std::string(rows ? "rows " : "columns ") + std::to_string(worst) + " to " + std::to_string((worst + 1) % n) +
               " change by " + std::to_string(seam) + " levels, the middle's lines by at most " + std::to_string(middle) + "; ";
  }
  return fault;
}

// The check itself: a plain picture wraps; one with a frame, or with a gradient from its top
// to its bottom, does not.
TEST(DemoData, TheWrapCheckPassesAPlainPictureAndFailsOneWithAFrameOrAnEdgeToEdgeGradient) {
  struct Case {
    const char* name;
    std::function<void(Picture&)> draw;
    bool wraps;
  };
  const Case cases[] = {
      {"plain", [](Picture&) {}, true},
      {"wrapping gradient", [](Picture& p) { p.Gradient(0, 0, 64, 32, 0xFF3C8C3C, 0xFF2C6C2C), p.Gradient(0, 32, 64, 64, 0xFF2C6C2C, 0xFF3C8C3C); }, true},
      {"two-pixel frame", [](Picture& p) { p.Frame(0, 0, 64, 64, 0xFF245424, 2); }, false},
      {"one-pixel frame", [](Picture& p) { p.Frame(0, 0, 64, 64, 0xFF245424, 1); }, false},
      {"dark left edge", [](Picture& p) { p.Fill(0, 0, 2, 64, 0xFF245424); }, false},
      {"top-to-bottom gradient", [](Picture& p) { p.Gradient(0, 0, 64, 64, 0xFF3C8C3C, 0xFF2C6C2C); }, false},
  };
  for (const Case& c : cases) {
    Picture picture(64, 64, 0xFF3C8C3C);
    c.draw(picture);
    const std::string fault = WrapFault(ReadPixels(picture.Tga(), false));
    EXPECT_EQ(fault.empty(), c.wraps) << c.name << ": " << fault;
  }
}

// Every picture the demo repeats across the ground wraps: each layer of each layered terrain,
// each picture of each tile set.
TEST(DemoData, EveryPictureTheGroundRepeatsWrapsItsOppositeEdgesContinuingEachOther) {
  test::TempDir out;
  const std::vector<std::string> files = GenerateInto(out);
  ASSERT_FALSE(files.empty());
  std::set<std::string> repeated;
  for (const std::string& name : files) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".ter") {
      const std::string mesh = out.Read(name);
      uint32_t version = 0, n = 0;
      ASSERT_GE(mesh.size(), 16u) << name;
      std::memcpy(&version, mesh.data() + 4, 4);
      std::memcpy(&n, mesh.data() + 12, 4);
      if (version != 101) continue;
      // After the vertices (121 of 24 bytes a patch) and the patch records (20 bytes each).
      const size_t tail = 16 + static_cast<size_t>(n) * n * (121 * 24 + 20);
      ASSERT_GE(mesh.size(), tail + 4) << name;
      uint32_t count = 0;
      std::memcpy(&count, mesh.data() + tail, 4);
      ASSERT_EQ(mesh.size(), tail + 4 + count * 260u) << name;
      for (uint32_t k = 0; k < count; ++k) repeated.insert(std::string(mesh.c_str() + tail + 4 + 260 * k));
    } else if (name.size() > 9 && name.substr(name.size() - 9) == "tiles.txt") {
      std::istringstream lines(out.Read(name));
      std::string line;
      while (std::getline(lines, line))
        if (!line.empty() && line[0] != '/') repeated.insert(line.substr(0, line.find(' ')));
    }
  }
  for (const char* expected : {"grass.tga", "meadow.tga", "layergrass.tga", "rock.tga", "dirt.tga", "gatestone.tga"})
    EXPECT_EQ(repeated.count(expected), 1u) << expected;
  for (const std::string& name : repeated) {
    const Pixels picture = ReadPixels(out.Read(name), false);
    ASSERT_GT(picture.width, 0u) << name;
    EXPECT_EQ(WrapFault(picture), "") << name;
  }
}

// Every gate of the zone table shows on its scene's map picture (the map window's and the radar's)
// as the amber mark, at the texel the map places the gate's point on (north up).
TEST(DemoData, EachZonesMapPictureMarksItsGatesInAmber) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  const std::string maps = out.Read("HXOMapData.dat");
  // A key's number in a scene's section of the map data.
  const auto value = [&maps](uint32_t scene, const std::string& key) {
    const size_t section = maps.find("[Scene" + std::to_string(scene) + "]");
    const size_t at = maps.find("\n" + key + "=", section);
    return section == std::string::npos || at == std::string::npos ? 0.0f : std::stof(maps.substr(at + key.size() + 2));
  };
  const auto name = [&maps](uint32_t scene) {
    const size_t at = maps.find("MapName=", maps.find("[Scene" + std::to_string(scene) + "]"));
    return maps.substr(at + 8, maps.find_first_of("\r\n", at) - at - 8);
  };
  int gates = 0;
  for (const TableGate& gate : ZoneTableGates()) {
    const uint32_t scene = gate.scene, to = gate.to;
    const float x = gate.x, z = gate.z;
    const std::string bytes = out.Read(name(scene));
    ASSERT_GT(bytes.size(), 128u) << name(scene);
    uint32_t w = 0, h = 0;
    std::memcpy(&h, bytes.data() + 12, 4);
    std::memcpy(&w, bytes.data() + 16, 4);
    ASSERT_EQ(bytes.size(), 128u + 4u * w * h) << name(scene);
    const float u = (x - value(scene, "MinX")) / (value(scene, "MaxX") - value(scene, "MinX"));
    const float v = 1.0f - (z - value(scene, "MinY")) / (value(scene, "MaxY") - value(scene, "MinY"));
    const size_t texel = static_cast<size_t>(v * static_cast<float>(h)) * w + static_cast<size_t>(u * static_cast<float>(w));
    const auto* bgra = reinterpret_cast<const uint8_t*>(bytes.data() + 128 + 4 * texel);
    EXPECT_EQ((bgra[2] << 16) | (bgra[1] << 8) | bgra[0], 0xF0B030) << "scene " << scene << " gate to " << to;
    ++gates;
  }
  EXPECT_EQ(gates, 4);
}

// Greenhill's map picture is drawn from the world's layout: at the texel the map places each
// point on (north up), the inn's roof, the earth of the path from the start to the square, the
// lake's water, the rock of the hill top and the grass of the open ground south-east of the start.
TEST(DemoData, GreenhillsMapPictureShowsTheVillageThePathTheLakeAndTheHillWhereTheyLie) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  const std::string maps = out.Read("HXOMapData.dat");
  const size_t section = maps.find("[Scene1]");
  const auto value = [&](const std::string& key) { return std::stof(maps.substr(maps.find("\n" + key + "=", section) + key.size() + 2)); };
  const size_t at = maps.find("MapName=", section);
  const std::string bytes = out.Read(maps.substr(at + 8, maps.find_first_of("\r\n", at) - at - 8));
  ASSERT_GT(bytes.size(), 128u);
  uint32_t w = 0, h = 0;
  std::memcpy(&h, bytes.data() + 12, 4);
  std::memcpy(&w, bytes.data() + 16, 4);
  ASSERT_EQ(bytes.size(), 128u + 4u * w * h);
  const auto texel = [&](float x, float z) {
    const float u = (x - value("MinX")) / (value("MaxX") - value("MinX")), v = 1.0f - (z - value("MinY")) / (value("MaxY") - value("MinY"));
    const auto* bgra = reinterpret_cast<const uint8_t*>(bytes.data() + 128 +
                                                         4 * (static_cast<size_t>(v * static_cast<float>(h)) * w + static_cast<size_t>(u * static_cast<float>(w))));
    return std::array<int, 3>{bgra[2], bgra[1], bgra[0]};
  };
  const struct {
    const char* what;
    float x, z;
    bool (*is)(int r, int g, int b);
  } kPlaces[] = {
      {"the inn's roof", -1500.0f, 2950.0f, [](int r, int g, int b) { return r > g + 60 && r > b + 60; }},
      {"the path's earth", -700.0f, 1150.0f, [](int r, int g, int b) { return r > g && g > b + 30; }},
      {"the square's earth", -1500.0f, 1800.0f, [](int r, int g, int b) { return r > g && g > b + 30; }},
      {"the lake's water", 6000.0f, 1500.0f, [](int r, int g, int b) { return b > r + 60 && b > g + 30; }},
      {"the hill top's rock", 0.0f, 6000.0f, [](int r, int g, int b) { return std::abs(r - g) < 24 && std::abs(g - b) < 24 && r > 0x60; }},
      {"the open grass", 3000.0f, -2500.0f, [](int r, int g, int b) { return g > r + 0x20 && g > b + 0x20; }},
  };
  for (const auto& place : kPlaces) {
    const auto [r, g, b] = texel(place.x, place.z);
    EXPECT_TRUE(place.is(r, g, b)) << place.what << ": " << r << "," << g << "," << b;
  }
}

// Rain, snow and splashes show one quarter of their 2 x 2 atlas each: every quarter must hold its
// own whole frame, clear along the quarter's edges, or the quad shows a cut piece of a larger shape.
// A snow flake is round: it fills well under its bounding square (a square flake, drawn large
// near the camera, showed as a white square).
TEST(DemoData, EachWeatherAtlasQuarterHoldsAWholeFrameClearAlongItsEdgesAndSnowFlakesAreRound) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  for (const char* name : {"splash.tga", "rain.tga", "snow.tga"}) {
    const Alphas picture = ReadAlphas(out.Read(name), false);
    ASSERT_GT(picture.width, 0u) << name;
    const uint32_t qw = picture.width / 2, qh = picture.height / 2;
    for (uint32_t frame = 0; frame < 4; ++frame) {
      const uint32_t x0 = qw * (frame % 2), y0 = qh * (frame / 2);
      int edge = 0, drawn = 0;
      uint32_t left = x0 + qw, right = x0, top = y0 + qh, bottom = y0;  // what the frame covers at all
      for (uint32_t y = y0; y < y0 + qh; ++y)
        for (uint32_t x = x0; x < x0 + qw; ++x) {
          const bool onEdge = x == x0 || y == y0 || x == x0 + qw - 1 || y == y0 + qh - 1;
          edge += onEdge && picture.At(x, y) != 0;
          drawn += picture.At(x, y) >= 0x40;
          if (picture.At(x, y) == 0) continue;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      EXPECT_EQ(edge, 0) << name << " frame " << frame;
      ASSERT_GT(drawn, 0) << name << " frame " << frame;
      if (std::string(name) == "snow.tga") {
        for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}})
          EXPECT_LT(picture.At(x, y), 0x40) << "frame " << frame << " is square: its corner " << x << "," << y << " is dense";
      }
    }
  }
}

// The seated character's glow and the sky's lightning flash are drawn on square quads: each
// picture is a round glow, densest in the middle, thinning outwards and clear towards the
// corners, so no square edge shows.
TEST(DemoData, TheGlowAndFlashPicturesAreRoundFadingFromTheMiddleToClearCorners) {
  test::TempDir out;
  ASSERT_FALSE(GenerateInto(out).empty());
  for (const auto& [name, dds] : {std::pair{"glow.dds", true}, std::pair{"flash.tga", false}}) {
    const Alphas picture = ReadAlphas(out.Read(name), dds);
    ASSERT_EQ(picture.width, picture.height) << name;
    ASSERT_GE(picture.width, 16u) << name;
    const uint32_t half = picture.width / 2;
    EXPECT_GE(picture.At(half, half), 0xA0) << name;
    // Along the diagonal, from the middle to the corner: never denser outwards, clear from the
    // inscribed circle on.
    for (uint32_t k = 1; k < half; ++k) {
      EXPECT_LE(picture.At(half + k, half + k), picture.At(half + k - 1, half + k - 1)) << name << " at " << k;
      if (k * 10 >= half * 71 / 10) {
        EXPECT_EQ(picture.At(half + k, half + k), 0) << name << " at " << k;
      }
      EXPECT_LE(picture.At(half - k, half + k), picture.At(half - k + 1, half + k - 1)) << name << " at " << k;
    }
  }
}

}  // namespace
}  // namespace hx::demo
