// The demo's non-player-character types, its resting effect and its second zone: the types'
// source lines and their refusals, and the generated data set holding every file the effect list,
// the scene map and the type list name.
#include "tools/hxdemo/Characters.h"
#include "tools/hxdemo/DemoData.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace hx::demo {
namespace {

const std::string kSource = std::string(HX_SOURCE_DIR) + "/tools/hxdemo/source";
const std::string kPrograms = std::string(HX_SOURCE_DIR) + "/data/Shaders";

// A type list and item list holding the kit's two types and items.
std::map<std::string, std::string> KitLists() {
  return {{"NPCList.txt", "NPC\r\n(\r\n\tMODEL a\r\n)\r\nNPC\r\n(\r\n\tMODEL b\r\n)\r\n"},
          {"NPCItemL.txt", "ITEM ( MESH none )\r\nITEM ( MESH kit_weapon.brm ATTACH 0 SCALE 1.5 )\r\n"}};
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(DemoNpcTypes, EachLineAddsATypeWithItsOwnFilesAndAWeaponOnlyWhenAsked) {
  std::map<std::string, std::string> files = KitLists();
  std::string error;
  ASSERT_TRUE(BuildNpcTypes("# two\ntype 2 colour 0xFF102030 scale 30\ntype 3 colour 0xFFA0A0A0 scale 40 weapon\n", &files, &error))
      << error;
  EXPECT_EQ(Occurrences(files["NPCList.txt"], "NPC\r\n("), 4u);
  EXPECT_NE(files["NPCList.txt"].find("MODEL npc2_body.brm\r\n\tANIMATION npc2_body.bra\r\n\tBXD npc2_body.bxd"), std::string::npos);
  // Type 2 bare, type 3 with item 2, its own blade.
  const std::string& types = files["NPCList.txt"];
  EXPECT_NE(types.find("npc2_body.bxd\r\n\tACTIONLIST kit_action.txt\r\n\tANIMLIST kit_anim.txt\r\n\tWEAPON 0"), std::string::npos);
  EXPECT_NE(types.find("npc3_body.bxd\r\n\tACTIONLIST kit_action.txt\r\n\tANIMLIST kit_anim.txt\r\n\tWEAPON 2"), std::string::npos);
  EXPECT_NE(files["NPCItemL.txt"].find("ITEM ( MESH npc3_weapon.brm ATTACH 0 SCALE 1.5 )"), std::string::npos);
  for (const char* name : {"npc2_body.brm", "npc2_body.bra", "npc2_body.bxd", "npc3_body.brm", "npc3_weapon.brm"})
    EXPECT_FALSE(files[name].empty()) << name;
  EXPECT_EQ(files.count("npc2_weapon.brm"), 0u);
  EXPECT_EQ(files.count("npc2_head.brm"), 0u);
}

struct BadNpcLine {
  const char* name;
  const char* source;
  const char* error;
};
void PrintTo(const BadNpcLine& c, std::ostream* os) { *os << c.name; }

class DemoNpcTypesBadTest : public ::testing::TestWithParam<BadNpcLine> {};

TEST_P(DemoNpcTypesBadTest, BadLineIsRefusedWithItsNumberAndWhy) {
  std::map<std::string, std::string> files = KitLists();
  std::string error;
  EXPECT_FALSE(BuildNpcTypes(GetParam().source, &files, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DemoNpcTypesBadTest,
    ::testing::ValuesIn(std::vector<BadNpcLine>{
        {"TooFewWords", "type 2 colour 0xFF000000\n", "line 1: expected \"type <n> colour <0xAARRGGBB> scale <s> [weapon]\""},
        {"WrongKeyword", "kind 2 colour 0xFF000000 scale 30\n", "line 1: expected \"type <n> colour <0xAARRGGBB> scale <s> [weapon]\""},
        {"UnknownLastWord", "type 2 colour 0xFF000000 scale 30 shield\n",
         "line 1: expected \"type <n> colour <0xAARRGGBB> scale <s> [weapon]\""},
        {"TypeSkipsOne", "type 3 colour 0xFF000000 scale 30\n", "line 1: the type must be 2, the next one of the list"},
        {"TypeTwice", "type 2 colour 0xFF000000 scale 30\n\ntype 2 colour 0xFF000000 scale 30\n",
         "line 3: the type must be 3, the next one of the list"},
        {"ColourShort", "type 2 colour 0xFF0000 scale 30\n", "line 1: the colour must be 0xAARRGGBB"},
        {"ColourNotHex", "type 2 colour 0xGG000000 scale 30\n", "line 1: the colour must be 0xAARRGGBB"},
        {"ScaleZero", "type 2 colour 0xFF000000 scale 0\n", "line 1: the scale must lie in 1 to 500"},
        {"ScaleHuge", "type 2 colour 0xFF000000 scale 1e9\n", "line 1: the scale must lie in 1 to 500"},
        {"ScaleNotANumber", "type 2 colour 0xFF000000 scale nan\n", "line 1: the scale must lie in 1 to 500"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

std::string ReadFile(const test::TempDir& dir, const std::string& name) { return dir.Read(name); }

TEST(DemoCharactersData, TheDataSetHoldsTheRestingAndMarkerEffectsTheValeAndEveryTypeTheTablesName) {
  test::TempDir out;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &written, &error)) << error;
  const auto has = [&written](const std::string& name) { return std::find(written.begin(), written.end(), name) != written.end(); };
  // Effects 489 (a resting character's) and 497 (the marker of a point walked to) name files that
  // are there.
  const std::string effects = ReadFile(out, "VFXList.txt");
  for (const auto& [line, file] : {std::pair{"489 seated.vfx", "seated.vfx"}, std::pair{"497 marker.vfx", "marker.vfx"}}) {
    EXPECT_NE(effects.find(line), std::string::npos) << effects;
    EXPECT_TRUE(has(file)) << file;
    EXPECT_EQ(ReadFile(out, file).substr(0, 4), "BRFX") << file;
  }
  // Both zones' scenes, their terrain shadows and the vale's map picture.
  for (const char* name : {"demo.scn", "vale.scn", "vale.ter", "vale.SHA", "valetiles.txt", "valemap.dds"})
    EXPECT_TRUE(has(name)) << name;
  EXPECT_NE(ReadFile(out, "HXOSceneMap.ini").find("Scene1=3,vale.scn"), std::string::npos);
  EXPECT_NE(ReadFile(out, "HXOMapData.dat").find("MapName=valemap.dds"), std::string::npos);
  // The kit's two types and the five of npcs.txt, each naming files of the set.
  const std::string types = ReadFile(out, "NPCList.txt");
  EXPECT_EQ(Occurrences(types, "NPC\r\n("), 7u);
  std::istringstream lines(types);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key, file;
    if (words >> key >> file && (key == "MODEL" || key == "ANIMATION" || key == "BXD" || key == "ACTIONLIST" || key == "ANIMLIST")) {
      EXPECT_TRUE(has(file)) << file;
    }
  }
}

// The material-set count of a model file's header (a u16 at byte 18); 0 when too short.
uint32_t MaterialSets(const std::string& model) {
  return model.size() < 20 ? 0u : static_cast<uint32_t>(static_cast<uint8_t>(model[18]) | static_cast<uint8_t>(model[19]) << 8);
}

// The kit's item list: no item, then the blade.
const std::string kKitItems = "ITEM ( MESH none )\r\nITEM ( MESH kit_weapon.brm ATTACH 0 SCALE 1.5 )\r\n";

TEST(DemoPlayerLooks, TwoBodiesTwoHeadsAndTwoHairStylesDifferAndCarryTheirColours) {
  std::map<std::string, std::string> files{{"PCList.txt", "MALE\r\n(\r\n\tHAIR ( NOHAIR )\r\n\tHEAD ( a b )\r\n)\r\n"},
                                           {"pcitems.txt", kKitItems}};
  std::string error;
  ASSERT_TRUE(BuildPlayerLooks(36.0f, &files, &error)) << error;
  // The blade's grip in the fist: in over the arm, down to the fist's end, in front of the tunic.
  EXPECT_EQ(files["pcitems.txt"],
            "ITEM ( MESH none )\r\nITEM ( MESH kit_weapon.brm ATTACH 0 SCALE 1.5 X -9 Y -3.6 Z 1.8 )\r\n");
  EXPECT_NE(files["PCList.txt"].find("\tHAIR ( NOHAIR kit_hair.brm kit_hair2.brm )\r\n"), std::string::npos)
      << files["PCList.txt"];
  const struct {
    const char *first, *second;
    uint32_t sets;
  } kPairs[] = {{"kit_body.brm", "kit_body2.brm", 3}, {"kit_head.brm", "kit_head2.brm", 2}, {"kit_hair.brm", "kit_hair2.brm", 3}};
  for (const auto& pair : kPairs) {
    EXPECT_EQ(files[pair.first].substr(0, 4), files[pair.second].substr(0, 4)) << pair.first;
    EXPECT_NE(files[pair.first], files[pair.second]) << pair.first;
    EXPECT_EQ(MaterialSets(files[pair.first]), pair.sets) << pair.first;
    EXPECT_EQ(MaterialSets(files[pair.second]), pair.sets) << pair.second;
  }
}

// A list without what the looks change is refused, naming it, and both lists are left as they were.
struct LooksInput {
  const char* name;
  std::string list, items, missing;
};

class DemoPlayerLooksInput : public ::testing::TestWithParam<LooksInput> {};

TEST_P(DemoPlayerLooksInput, IsRefusedNamingWhatIsMissingAndLeftAsItWas) {
  const LooksInput& c = GetParam();
  std::map<std::string, std::string> files{{"PCList.txt", c.list}, {"pcitems.txt", c.items}};
  std::string error;
  EXPECT_FALSE(BuildPlayerLooks(36.0f, &files, &error));
  EXPECT_NE(error.find(c.missing), std::string::npos) << error;
  EXPECT_EQ(files["PCList.txt"], c.list);
  EXPECT_EQ(files["pcitems.txt"], c.items);
  EXPECT_EQ(files.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DemoPlayerLooksInput,
    ::testing::Values(LooksInput{"NoHairLine", "MALE\r\n(\r\n\tHEAD ( a b )\r\n)\r\n", kKitItems, "HAIR ( NOHAIR )"},
                      LooksInput{"NoBladeItem", "MALE\r\n(\r\n\tHAIR ( NOHAIR )\r\n)\r\n", "ITEM ( MESH none )\r\n",
                                 "MESH kit_weapon.brm ATTACH 0 SCALE 1.5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DemoPlayerLooks, TheDataSetHoldsEveryPictureTheLooksName) {
  test::TempDir out;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, out.Path(), &written, &error)) << error;
  for (const char* name : {"kitbody.tga", "kitbody2.tga", "kitbody3.tga", "kithead.tga", "kithead2.tga", "kithead3.tga",
                           "kithead4.tga", "kithair.tga", "kithair2.tga", "kithair3.tga", "kit_hair2.brm", "kit_head2.brm"}) {
    EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;
  }
  EXPECT_NE(ReadFile(out, "kit_body.brm").find("kitbody3.tga"), std::string::npos);
}

}  // namespace
}  // namespace hx::demo
