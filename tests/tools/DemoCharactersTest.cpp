// The demo's non-player-character types, its resting effect and its second zone: the types'
// source lines and their refusals, and the generated data set holding every file the effect list,
// the scene map and the type list name.
#include "tools/hxdemo/Characters.h"
#include "tools/hxdemo/DemoData.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
  // The item list keeps its blade item; the blade takes its own shape.
  EXPECT_EQ(files["pcitems.txt"], kKitItems);
  const std::vector<uint8_t> blade = data::WriteBrm(BladeModel(36.0f));
  EXPECT_EQ(files["kit_weapon.brm"], std::string(blade.begin(), blade.end()));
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
  // The player characters' blade is the blade's shape, not the kit's plain quad.
  const std::vector<uint8_t> blade = data::WriteBrm(BladeModel(36.0f));
  EXPECT_EQ(ReadFile(out, "kit_weapon.brm"), std::string(blade.begin(), blade.end()));
}

// The blade as the hand's slot wears it (scale 1.5, kit scale 36), in the character's units from
// the hand's point: the grip round that point, a narrow blade running up well past the shoulder
// to a single point, nothing out over the arm, every face shown to both sides in front of the
// tunic.
TEST(DemoPlayerLooks, TheBladeIsHeldByItsGripInTheHandAndRunsUpNarrowToAPoint) {
  constexpr float kScale = 36.0f, kSlot = 1.5f;
  const data::BrmModel model = BladeModel(kScale);
  ASSERT_EQ(model.meshes.size(), 1u);
  ASSERT_EQ(model.materials.size(), 1u);
  const data::BrmMesh& mesh = model.meshes[0];
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  const auto at = [&](uint32_t index) {
    const float* p = mesh.vertices.at(index).position;
    return std::array<float, 3>{p[0] * kSlot, p[1] * kSlot, p[2] * kSlot};
  };
  // Whether the point (x, y) lies in a triangle of the outline.
  const auto covered = [&](float x, float y) {
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
      const auto a = at(mesh.indices[t]), b = at(mesh.indices[t + 1]), c = at(mesh.indices[t + 2]);
      const auto side = [&](const std::array<float, 3>& p, const std::array<float, 3>& q) {
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
      };
      const float d1 = side(a, b), d2 = side(b, c), d3 = side(c, a);
      if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
  };
  // The widest the outline runs across at height y (0 where nothing is).
  const auto widthAt = [&](float y) {
    float lo = 1e9f, hi = -1e9f;
    for (float x = -0.5f * kScale; x <= 0.5f * kScale; x += 0.01f * kScale)
      if (covered(x, y)) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    return hi >= lo ? hi - lo : 0.0f;
  };
  EXPECT_TRUE(covered(0.0f, 0.0f)) << "the grip round the hand's point";
  float top = -1e9f, bottom = 1e9f, widest = 0.0f;
  int front = 0, back = 0;
  for (uint32_t i = 0; i < mesh.vertices.size(); ++i) {
    const auto p = at(i);
    top = std::max(top, p[1]);
    bottom = std::min(bottom, p[1]);
    widest = std::max(widest, std::fabs(p[0]));
    EXPECT_NEAR(p[2], 0.05f * kScale, 0.001f) << "vertex " << i << " in front of the tunic";
    front += mesh.vertices[i].normal[2] > 0.0f ? 1 : 0;
    back += mesh.vertices[i].normal[2] < 0.0f ? 1 : 0;
  }
  EXPECT_EQ(front, back);
  EXPECT_EQ(front + back, static_cast<int>(mesh.vertices.size()));
  // Up from the fist (hand at 1 of the figure's 2) past the shoulders; down not far below the fist.
  EXPECT_GT(top, 0.9f * kScale);
  EXPECT_GT(bottom, -0.2f * kScale);
  // Not a block over the arm: nothing more than a fifth of the unit to either side of the hand.
  EXPECT_LE(widest, 0.2f * kScale + 0.001f);
  // The blade: along its middle narrow against its length, then narrowing to one point at the top.
  const float middle = widthAt(0.5f * top);
  EXPECT_GT(middle, 0.0f);
  EXPECT_LT(middle * 6.0f, top);
  EXPECT_LT(widthAt(top - 0.02f * kScale), 0.5f * middle);
  size_t atTop = 0;
  for (uint32_t i = 0; i < mesh.vertices.size(); ++i) {
    const auto p = at(i);
    if (p[1] == top) {
      ++atTop;
      EXPECT_EQ(p[0], 0.0f);
    }
  }
  EXPECT_EQ(atTop, 2u);  // the point, once for each side
}

}  // namespace
}  // namespace hx::demo
