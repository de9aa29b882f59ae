// The demo's non-player-character types.
#include "tools/hxdemo/Characters.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <vector>

#include "tools/hxdemo/Pictures.h"
#include "tools/hxdemo/Screens.h"
#include "tools/writers/CharacterWriters.h"
#include "tools/writers/EffectWriter.h"

namespace hx::demo {

namespace {

// Records of a type list ("NPC (" or "ITEM (" each) in its text.
size_t CountRecords(const std::string& text, const std::string& keyword) {
  size_t n = 0;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> w;
    if (SplitWords(line, &w) && !w.empty() && w[0] == keyword) ++n;
  }
  return n;
}

// The body's depth in kit units, half its width: seen from the side or lying, a figure of some bulk.
constexpr float kBodyDepth = 0.5f;

}  // namespace

bool BuildNpcTypes(const std::string& source, std::map<std::string, std::string>* files, std::string* error) {
  std::string& types = (*files)["NPCList.txt"];
  std::string& items = (*files)["NPCItemL.txt"];
  size_t next = CountRecords(types, "NPC"), nextItem = CountRecords(items, "ITEM");
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::vector<std::string> w;
    if (!SplitWords(line, &w) || w.empty()) continue;
    const auto bad = [&](const std::string& why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (w.size() < 6 || w.size() > 7 || w[0] != "type" || w[2] != "colour" || w[4] != "scale" || (w.size() == 7 && w[6] != "weapon"))
      return bad("expected \"type <n> colour <0xAARRGGBB> scale <s> [weapon]\"");
    char* end = nullptr;
    const unsigned long type = std::strtoul(w[1].c_str(), &end, 10);
    if (*end != '\0' || type != next) return bad("the type must be " + std::to_string(next) + ", the next one of the list");
    const unsigned long colour = std::strtoul(w[3].c_str(), &end, 16);
    if (*end != '\0' || w[3].size() != 10 || colour > 0xFFFFFFFFul) return bad("the colour must be 0xAARRGGBB");
    const float scale = std::strtof(w[5].c_str(), &end);
    if (*end != '\0' || !std::isfinite(scale) || scale < 1.0f || scale > 500.0f) return bad("the scale must lie in 1 to 500");
    const std::string prefix = "npc" + std::to_string(type) + "_";
    uint32_t weapon = 0;
    // The kit's body, skeleton, setup and weapon under the type's own names; the lists of actions
    // and clips are the kit's, heads and hair are for player characters.
    const std::string body = data::CharacterKit::kModel, skeleton = data::CharacterKit::kSkeleton,
                      setup = data::CharacterKit::kSetup, blade = data::CharacterKit::kWeapon;
    // Its skin: a figure with a head on broad shoulders, a tunic of the type's colour, belt and legs, its face in
    // front (the left half) and its hair behind (the right half); its blade in the inverse colour.
    const uint32_t tunic = static_cast<uint32_t>(colour) | 0xFF000000u;
    Picture skin(128, 128, tunic);
    skin.Fill(20, 0, 44, 26, 0xFFE0B090);
    skin.Fill(20, 0, 44, 7, 0xFF3A2818);
    skin.Fill(25, 11, 29, 15, 0xFF202020);
    skin.Fill(35, 11, 39, 15, 0xFF202020);
    skin.Fill(84, 0, 108, 26, 0xFF3A2818);
    skin.Fill(88, 20, 104, 26, 0xFFE0B090);
    for (const int32_t half : {0, 64}) {
      skin.Fill(half, 76, half + 64, 82, 0xFF5A3818);
      skin.Fill(half + 4, 82, half + 60, 128, 0xFF3A3028);
      skin.Fill(half + 30, 88, half + 34, 128, 0xFF1A1410);
    }
    (*files)[prefix + "skin.tga"] = skin.Tga();
    (*files)[prefix + "blade.tga"] = Picture(8, 8, 0xFF000000u | ~tunic).Tga();
    for (const auto& [name, bytes] :
         data::MakeCharacterKit(tunic, prefix + "skin.tga", scale, "", true, prefix + "blade.tga", true, kBodyDepth).files)
      if (name == body || name == skeleton || name == setup || (name == blade && w.size() == 7))
        (*files)[prefix + name.substr(4)] = std::string(bytes.begin(), bytes.end());
    if (w.size() == 7) {
      weapon = static_cast<uint32_t>(nextItem++);
      items += "ITEM ( MESH " + prefix + "weapon.brm ATTACH 0 SCALE 1.5 )\r\n";
    }
    types += "NPC\r\n(\r\n\tMODEL " + prefix + "body.brm\r\n\tANIMATION " + prefix + "body.bra\r\n\tBXD " + prefix +
             "body.bxd\r\n\tACTIONLIST " + data::CharacterKit::kActionList + "\r\n\tANIMLIST " + data::CharacterKit::kAnimList +
             "\r\n\tWEAPON " + std::to_string(weapon) + "\r\n\tMATID 0\r\n)\r\n";
    ++next;
  }
  return true;
}

bool BuildPlayerLooks(float scale, std::map<std::string, std::string>* files, std::string* error) {
  std::string& list = (*files)["PCList.txt"];
  const std::string kNoHair = "HAIR ( NOHAIR )";
  const size_t hairLine = list.find(kNoHair);
  if (hairLine == std::string::npos) return *error = "PCList.txt has no \"" + kNoHair + "\" line", false;
  // The item list's blade takes the blade's own shape, its grip round the hand's point.
  const std::string kBlade = std::string("MESH ") + data::CharacterKit::kWeapon + " ATTACH 0 SCALE 1.5";
  if ((*files)["pcitems.txt"].find(kBlade) == std::string::npos)
    return *error = "pcitems.txt has no \"" + kBlade + "\" item", false;
  const std::vector<uint8_t> blade = data::WriteBrm(BladeModel(scale));
  (*files)[data::CharacterKit::kWeapon] = std::string(blade.begin(), blade.end());
  list.replace(hairLine, kNoHair.size(), std::string("HAIR ( NOHAIR ") + data::CharacterKit::kHair + " kit_hair2.brm )");
  const std::vector<std::string> tunics{"kitbody.tga", "kitbody2.tga", "kitbody3.tga"};
  const std::vector<std::string> hairs{"kithair.tga", "kithair2.tga", "kithair3.tga"};
  // The short hair a cap over the head's top in front of it; the long hair behind head and
  // back, past the head's sides and down to the shoulders.
  const data::KitPart parts[] = {
      {"body", -0.5f, 0.0f, 1.0f, 2.0f, 0.0f, 0xFFFFFFFF, tunics, true},
      {"body", -0.625f, 0.0f, 1.25f, 2.0f, 0.0f, 0xFFFFFFFF, tunics, true},
      {"head", -0.25f, 2.0f, 0.5f, 0.5f, 0.0f, 0xFFFFFFFF, {"kithead.tga", "kithead2.tga"}},
      {"head", -0.29f, 1.95f, 0.58f, 0.58f, 0.0f, 0xFFFFFFFF, {"kithead3.tga", "kithead4.tga"}},
      {"hair", -0.28f, 2.36f, 0.56f, 0.22f, 0.03f, 0xFFFFFFFF, hairs},
      {"hair", -0.4f, 1.55f, 0.8f, 1.2f, -0.03f, 0xFFFFFFFF, hairs},
  };
  const char* names[] = {data::CharacterKit::kModel, "kit_body2.brm", data::CharacterKit::kHead,
                         "kit_head2.brm",            data::CharacterKit::kHair, "kit_hair2.brm"};
  for (size_t i = 0; i < std::size(parts); ++i) {
    const std::vector<uint8_t> bytes = data::WriteKitPart(parts[i], scale, true);
    (*files)[names[i]] = std::string(bytes.begin(), bytes.end());
  }
  return true;
}

data::BrmModel BladeModel(float scale) {
  // In the slot's units: the slot scales the mesh by 1.5.
  const float k = scale / 1.5f, z = 0.05f * k;
  data::BrmMesh mesh;
  mesh.name = "blade";
  // A face of the outline (x, y) corners, wound as seen from -z, and its twin seen from +z.
  const auto face = [&](std::initializer_list<std::array<float, 2>> corners, uint32_t colour) {
    for (const float side : {-1.0f, 1.0f}) {
      const auto first = static_cast<uint32_t>(mesh.vertices.size());
      for (const auto& c : corners) {
        data::BrmVertex v;
        v.position[0] = c[0] * k;
        v.position[1] = c[1] * k;
        v.position[2] = z;
        v.normal[1] = 0.0f;
        v.normal[2] = side;
        v.colour = colour;
        mesh.vertices.push_back(v);
      }
      // Triangles fan from the first corner; the front reverses the back's turn.
      for (uint32_t i = 1; i + 1 < corners.size(); ++i)
        for (uint32_t index : side < 0 ? std::array<uint32_t, 3>{0, i, i + 1} : std::array<uint32_t, 3>{0, i + 1, i})
          mesh.indices.push_back(first + index);
    }
  };
  // Outlines clockwise from -z: the grip, the cross-guard, the blade and its point.
  face({{-0.04f, -0.12f}, {-0.04f, 0.12f}, {0.04f, 0.12f}, {0.04f, -0.12f}}, 0xFF5A3A1A);
  face({{-0.2f, 0.12f}, {-0.2f, 0.18f}, {0.2f, 0.18f}, {0.2f, 0.12f}}, 0xFFC09030);
  face({{-0.06f, 0.18f}, {-0.06f, 0.95f}, {0.0f, 1.1f}, {0.06f, 0.95f}, {0.06f, 0.18f}}, 0xFFD0D8E0);
  mesh.centre[1] = 0.49f * k;
  mesh.centre[2] = z;
  mesh.half[0] = 0.2f * k;
  mesh.half[1] = 0.61f * k;
  mesh.half[2] = 0.0f;
  data::BrmModel model;
  model.meshes.push_back(mesh);
  model.materials.push_back(data::BrmMaterial{{data::BrmMaterialRecord{}}});
  return model;
}

namespace {

// A looping glow sprite `height` above its place: it swells from `size` and fades over the loop's two
// seconds, in red, green and blue `rgb`.
std::string GlowEffect(float size, float height, const float rgb[3]) {
  data::BrfxElement glow;
  glow.kind = 3;  // a sprite
  glow.name = "glow";
  glow.texture = "glow.dds";
  glow.shader = "fade.ush";  // blended over the scene, no depth writes
  glow.frameCount = 1;
  glow.frameSize = 64;
  glow.size = size;
  glow.matrix[13] = height;
  // Size, alpha, red, green, blue.
  data::BrfxKey swell, fade;
  swell.span = 1.0f;
  swell.values = {size, 0.8f, rgb[0], rgb[1], rgb[2]};
  fade.time = 1.0f;
  fade.span = 1.0f;
  fade.values = {size * 4.0f / 3.0f, 0.4f, rgb[0], rgb[1], rgb[2]};
  glow.keys = {swell, fade};
  data::BrfxFile file;
  file.flags = 1;  // loops until it is taken away
  file.duration = 2.0f;
  file.radius = 150.0f;
  file.elements = {glow};
  const std::vector<uint8_t> bytes = data::WriteBrfx(file);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void BuildEffects(std::map<std::string, std::string>* files) {
  // Above the head of a character about 100 high, pale blue.
  const float seated[3] = {0.6f, 0.8f, 1.0f};
  (*files)["seated.vfx"] = GlowEffect(30.0f, 110.0f, seated);
  // Just above the ground, golden.
  const float marker[3] = {1.0f, 0.85f, 0.3f};
  (*files)["marker.vfx"] = GlowEffect(24.0f, 6.0f, marker);
}

}  // namespace hx::demo
