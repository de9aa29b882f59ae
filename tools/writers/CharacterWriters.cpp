// Character list writers and the character kit.
#include "tools/writers/CharacterWriters.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "tools/writers/DataWriters.h"

namespace hx::data {

namespace {

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
  return text;
}

BrmMesh Quad(const std::string& name, float x0, float y0, float width, float height, uint32_t colour, float z = 0.0f) {
  BrmMesh mesh;
  mesh.name = name;
  const float corners[4][2] = {{x0, y0}, {x0 + width, y0}, {x0, y0 + height}, {x0 + width, y0 + height}};
  for (int i = 0; i < 4; ++i) {
    BrmVertex v;
    v.position[0] = corners[i][0];
    v.position[1] = corners[i][1];
    v.position[2] = z;
    v.normal[1] = 0.0f;
    v.normal[2] = -1.0f;
    v.colour = colour;
    v.uv0[0] = static_cast<float>(i & 1);
    v.uv0[1] = static_cast<float>(1 - (i >> 1));
    mesh.vertices.push_back(v);
  }
  mesh.indices = {0, 2, 1, 1, 2, 3};
  mesh.centre[0] = x0 + width / 2;
  mesh.centre[1] = y0 + height / 2;
  mesh.centre[2] = z;
  mesh.half[0] = width / 2;
  mesh.half[1] = height / 2;
  mesh.half[2] = 0.0f;
  return mesh;
}

// Characters face +z: the quad itself is their back, seen from behind, and takes the right half
// of the picture; its twin facing +z (normals +z, the other winding) is their front and takes
// the left half, so that each half shows as drawn to a viewer on its side.
void TakeBackHalf(BrmMesh& mesh) {
  for (uint32_t i = 0; i < 4; ++i) mesh.vertices[i].uv0[0] = 0.5f + 0.5f * static_cast<float>(i & 1);
}
void AddFrontFace(BrmMesh& mesh) {
  const auto first = static_cast<uint32_t>(mesh.vertices.size());
  for (uint32_t i = 0; i < 4; ++i) {
    BrmVertex v = mesh.vertices[i];
    v.normal[2] = 1.0f;
    v.uv0[0] = 0.5f * static_cast<float>(1 - (i & 1));
    mesh.vertices.push_back(v);
  }
  for (uint32_t index : {0u, 1u, 2u, 1u, 3u, 2u}) mesh.indices.push_back(first + index);
}

// One face of four corners (0-1 and 2-3 opposite edges, as the quad's) facing `normal`, wound so
// that it shows to a viewer on that side as the quad's faces do, with the corners' picture places.
void AddFace(BrmMesh& mesh, const float (&corner)[4][3], const float (&normal)[3], const float (&uv)[4][2], uint32_t colour) {
  const auto first = static_cast<uint32_t>(mesh.vertices.size());
  for (int i = 0; i < 4; ++i) {
    BrmVertex v;
    for (int axis = 0; axis < 3; ++axis) {
      v.position[axis] = corner[i][axis];
      v.normal[axis] = normal[axis];
    }
    v.colour = colour;
    v.uv0[0] = uv[i][0];
    v.uv0[1] = uv[i][1];
    mesh.vertices.push_back(v);
  }
  float e1[3], e2[3];
  for (int axis = 0; axis < 3; ++axis) {
    e1[axis] = corner[2][axis] - corner[0][axis];
    e2[axis] = corner[1][axis] - corner[0][axis];
  }
  const float facing = (e1[1] * e2[2] - e1[2] * e2[1]) * normal[0] + (e1[2] * e2[0] - e1[0] * e2[2]) * normal[1] +
                       (e1[0] * e2[1] - e1[1] * e2[0]) * normal[2];
  const uint32_t order[2][6] = {{0, 2, 1, 1, 2, 3}, {0, 1, 2, 1, 3, 2}};
  for (uint32_t index : order[facing > 0.0f ? 0 : 1]) mesh.indices.push_back(first + index);
}

// Gives a part built as a quad (back, and with its twin the front) a depth: back and front move
// half of it apart and the four sides close the box. Each side takes the front picture's edge
// nearest to it: a one-texel column for the left and right sides, a row for top and bottom.
void AddDepth(BrmMesh& mesh, float depth) {
  const float half = depth / 2;
  if (mesh.vertices.size() < 8) AddFrontFace(mesh);
  for (size_t i = 0; i < 8; ++i) mesh.vertices[i].position[2] += i < 4 ? -half : half;
  const float x0 = mesh.vertices[0].position[0], x1 = mesh.vertices[1].position[0];
  const float y0 = mesh.vertices[0].position[1], y1 = mesh.vertices[2].position[1];
  const float zb = mesh.vertices[0].position[2], zf = mesh.vertices[4].position[2];
  const uint32_t colour = mesh.vertices[0].colour;
  constexpr float kTexel = 1.0f / 128.0f;
  // The front picture runs from u 0.5 at x0 to u 0 at x1, v 1 at y0 to v 0 at y1.
  const float left[4][3] = {{x0, y0, zb}, {x0, y0, zf}, {x0, y1, zb}, {x0, y1, zf}};
  const float right[4][3] = {{x1, y0, zb}, {x1, y0, zf}, {x1, y1, zb}, {x1, y1, zf}};
  const float top[4][3] = {{x0, y1, zb}, {x1, y1, zb}, {x0, y1, zf}, {x1, y1, zf}};
  const float bottom[4][3] = {{x0, y0, zb}, {x1, y0, zb}, {x0, y0, zf}, {x1, y0, zf}};
  const float leftUv[4][2] = {{0.5f - kTexel, 1}, {0.5f - kTexel, 1}, {0.5f - kTexel, 0}, {0.5f - kTexel, 0}};
  const float rightUv[4][2] = {{kTexel, 1}, {kTexel, 1}, {kTexel, 0}, {kTexel, 0}};
  const float topUv[4][2] = {{0.5f, kTexel}, {0, kTexel}, {0.5f, kTexel}, {0, kTexel}};
  const float bottomUv[4][2] = {{0.5f, 1 - kTexel}, {0, 1 - kTexel}, {0.5f, 1 - kTexel}, {0, 1 - kTexel}};
  AddFace(mesh, left, {-1, 0, 0}, leftUv, colour);
  AddFace(mesh, right, {1, 0, 0}, rightUv, colour);
  AddFace(mesh, top, {0, 1, 0}, topUv, colour);
  AddFace(mesh, bottom, {0, -1, 0}, bottomUv, colour);
  mesh.half[2] = half;
}

BrmMaterial Material(const std::string& texture) {
  BrmMaterial material;
  BrmMaterialRecord record;
  record.stageShader = texture.empty() ? 0 : 1;
  if (!texture.empty()) record.textures.push_back(texture);
  material.sets.push_back(record);
  return material;
}

BrmModel PartModel(const KitPart& part, float s, bool twoSided) {
  BrmModel model;
  BrmMesh quad = Quad(part.name, part.x0 * s, part.y0 * s, part.width * s, part.height * s, part.colour, part.z * s);
  TakeBackHalf(quad);
  if (twoSided) AddFrontFace(quad);
  if (part.depth > 0.0f) AddDepth(quad, part.depth * s);
  quad.palette = {0};
  BrmInfluence influence;
  influence.weights[0] = 1.0f;
  quad.influences.assign(quad.vertices.size(), influence);
  model.meshes.push_back(quad);
  BrmMaterial material = Material(part.textures.empty() ? std::string() : part.textures.front());
  for (size_t set = 1; set < part.textures.size(); ++set) material.sets.push_back(Material(part.textures[set]).sets.front());
  model.setCount = static_cast<uint16_t>(material.sets.size());
  model.materials.push_back(material);
  if (part.handSlot) {
    BrmSlot slot;
    slot.slot = 0;
    slot.bone = 1;
    model.slotChunks.push_back({slot});
  }
  return model;
}

// Turns a root block about one axis (0 x, 1 y, 2 z) by amplitude × sin(halfTurns × π × t) over
// the clip, half angles as the quaternions take them.
void Lean(BrgaBlock& block, const BrgaClip& header, size_t axis, float amplitude, float halfTurns) {
  for (size_t f = 0; f < block.rotations.size() / 4; ++f) {
    const float at = static_cast<float>(f) / static_cast<float>(header.frameCount - 1);
    const float half = amplitude * std::sin(halfTurns * 3.14159265f * at);
    block.rotations[f * 4 + axis] = std::sin(half);
    block.rotations[f * 4 + 3] = std::cos(half);
  }
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string WriteActionList(const ActionListFile& file) {
  const std::string& end = file.lineEnd;
  std::string text;
  if (file.vfx) text += "vfx " + std::to_string(*file.vfx) + end;
  for (const auto& mode : file.modes) {
    text += "mode" + end + "(" + end;
    for (const ActionRecord& action : mode) {
      text += "\taction " + std::to_string(action.clips.size());
      for (int32_t clip : action.clips) text += " " + std::to_string(clip);
      text += " " + std::to_string(action.blend) + " " + std::to_string(action.effect) + end;
    }
    text += ")" + end;
  }
  return text;
}

std::string WriteAnimList(const std::vector<AnimListEntry>& entries, const std::string& lineEnd) {
  std::string text;
  for (const AnimListEntry& entry : entries) {
    text += std::to_string(entry.clip) + " " + Number(entry.movement[0]) + " " + Number(entry.movement[1]) + " " +
            Number(entry.movement[2]) + lineEnd;
  }
  return text;
}

std::vector<uint8_t> WriteKitPart(const KitPart& part, float scale, bool twoSided) {
  return WriteBrm(PartModel(part, scale, twoSided));
}

int32_t CharacterKit::EmoteClip(int32_t action) {
  if (action == kGreetAction) return kGreetClip;
  if (action == kLaughAction) return kLaughClip;
  // salute, beg, sigh, surrender, yes, beckon, wait, cry, applaud
  static constexpr int32_t kBows[] = {27, 29, 33, 35, 36, 38, 39, 42, 46};
  return std::find(std::begin(kBows), std::end(kBows), action) != std::end(kBows) ? kBowClip : kWaveClip;
}

ActionListFile MakeKitActionList(bool restModes) {
  ActionListFile actions;
  actions.vfx = 0;
  std::vector<ActionRecord> mode;
  const int32_t last = restModes ? CharacterKit::kLastEmoteAction : 20;
  for (int32_t action = 0; action <= last; ++action) {
    int32_t clip = CharacterKit::kIdleClip;
    if (action == 3) clip = CharacterKit::kWalkClip;
    if (action == 4) clip = CharacterKit::kWalkBackClip;
    if (action == 5) clip = CharacterKit::kRunClip;
    if (action == 6) clip = CharacterKit::kRunBackClip;
    if (action == 7) clip = CharacterKit::kTurnLeftClip;
    if (action == 8) clip = CharacterKit::kTurnRightClip;
    if (action >= 9 && action <= 17) clip = CharacterKit::kJumpClip;
    if (action == CharacterKit::kNpcDeadAction) clip = CharacterKit::kDeadClip;
    if (action == CharacterKit::kNpcSeatedAction) clip = CharacterKit::kSeatedClip;
    if (action >= CharacterKit::kWaveAction) clip = CharacterKit::EmoteClip(action);
    mode.push_back(ActionRecord{{clip}, 0, 0});
  }
  actions.modes.push_back(mode);
  if (restModes) {
    // The fighting stance moves as the first mode does and stands on guard where it idles.
    for (ActionRecord& action : mode)
      if (action.clips.front() == CharacterKit::kIdleClip) action.clips.front() = CharacterKit::kGuardClip;
    actions.modes.push_back(mode);
    for (int32_t clip : {CharacterKit::kSeatedClip, CharacterKit::kDeadClip})
      actions.modes.emplace_back(mode.size(), ActionRecord{{clip}, 0, 0});
  }
  return actions;
}

CharacterKit MakeCharacterKit(uint32_t colour, const std::string& texture, float scale, const std::string& headTexture,
                              bool twoSided, const std::string& weaponTexture, bool restModes, float bodyDepth) {
  CharacterKit kit;
  const float s = scale;

  const std::vector<std::string> bodyTextures = texture.empty() ? std::vector<std::string>{} : std::vector{texture};
  const std::vector<std::string> headTextures =
      headTexture.empty() ? std::vector<std::string>{} : std::vector{headTexture};
  kit.files.emplace_back(CharacterKit::kModel,
                         WriteKitPart({"body", -0.5f, 0.0f, 1.0f, 2.0f, 0.0f, colour, bodyTextures, true, bodyDepth}, s, twoSided));
  const uint32_t headColour = 0xFF000000 | (colour & 0x00FFFFFF) | 0x0000FF00;
  for (const auto& [name, y, height, part] :
       {std::tuple{CharacterKit::kHead, 2.0f, 0.5f, "head"}, std::tuple{CharacterKit::kHair, 2.5f, 0.25f, "hair"}})
    kit.files.emplace_back(name, WriteKitPart({part, -0.25f, y, 0.5f, height, 0.0f, headColour, headTextures}, s, twoSided));

  BrmModel weapon;
  weapon.meshes.push_back(Quad("blade", 0.0f, 0.0f, 0.25f * s, 0.5f * s, 0xFF000000 | (~colour & 0x00FFFFFF)));
  if (twoSided) AddFrontFace(weapon.meshes.back());
  weapon.materials.push_back(Material(weaponTexture));
  kit.files.emplace_back(CharacterKit::kWeapon, WriteBrm(weapon));

  // Root at the origin and a hand at (0.5, 1, 0); idle 1 s, each walk, run and turn 1 s, jump
  // 0.5 s, every key at the bind pose except the walks' and runs' sway of the root along x and
  // the jump's lift of the root.
  BrgaBone root;
  root.name = "root";
  BrgaBone hand;
  hand.name = "hand";
  hand.parent = 0;
  hand.position[0] = 0.5f * s;
  hand.position[1] = 1.0f * s;
  hand.bind[12] = -0.5f * s;
  hand.bind[13] = -1.0f * s;
  BrgaClip idle{"idle", 31, 33, 0};
  BrgaClip walk{"walk", 31, 33, 0};
  BrgaClip jump{"jump", 16, 33, 0};
  BrgaClip walkBack{"walkback", 31, 33, 0};
  BrgaClip run{"run", 31, 33, 0};
  BrgaClip runBack{"runback", 31, 33, 0};
  BrgaClip turnLeft{"turnleft", 31, 33, 0};
  BrgaClip turnRight{"turnright", 31, 33, 0};
  std::vector<BrgaClip> clips{idle, walk, walkBack, run, runBack, turnLeft, turnRight, jump};
  if (restModes)
    clips.insert(clips.end(), {BrgaClip{"seated", 31, 33, 0}, BrgaClip{"dead", 31, 33, 0}, BrgaClip{"wave", 31, 33, 0},
                               BrgaClip{"bow", 31, 33, 0}, BrgaClip{"greet", 31, 33, 0}, BrgaClip{"laugh", 31, 33, 0},
                               BrgaClip{"guard", 31, 33, 0}});
  BrgaFile skeleton = MakeBrga({root, hand}, clips, [](uint32_t bone, uint32_t clip, const BrgaClip& header) {
    // Seated: the root sinks 0.8, the body shows 1.2 above the ground. Dead: the root turns a
    // quarter about z and the body lies on its side from x -1 to 1, 0.2 to 1.2 above the ground,
    // centred on the spot it stood on: a level view sees it across, a slope under it does not
    // swallow its ends. Guard (the fighting stance's idle): the root crouches 0.3 and turns 0.4
    // about y, side on, the hand raised to 1.7.
    if (bone != 0) return ConstantBlock(header, 0.5f, clip == static_cast<uint32_t>(CharacterKit::kGuardClip) ? 1.7f : 1.0f, 0.0f);
    if (clip == static_cast<uint32_t>(CharacterKit::kSeatedClip)) return ConstantBlock(header, 0.0f, -0.8f, 0.0f);
    // Jump: the root stays lifted by 0.5 (the lifted box's height). Take-off, flight and fall play
    // it in turn: the fade into the take-off raises the body once against its place (which the
    // camera follows), the fade into the landing's idle lowers it once.
    if (clip == static_cast<uint32_t>(CharacterKit::kJumpClip)) return ConstantBlock(header, 0.0f, 0.5f, 0.0f);
    if (clip == static_cast<uint32_t>(CharacterKit::kDeadClip)) {
      BrgaBlock block = ConstantBlock(header, -1.0f, 0.7f, 0.0f);
      for (size_t f = 0; f < block.rotations.size(); f += 4) {
        block.rotations[f + 2] = 0.70710678f;
        block.rotations[f + 3] = 0.70710678f;
      }
      return block;
    }
    if (clip == static_cast<uint32_t>(CharacterKit::kGuardClip)) {
      BrgaBlock block = ConstantBlock(header, 0.0f, -0.3f, 0.0f);
      for (size_t f = 0; f < block.rotations.size(); f += 4) {
        block.rotations[f + 1] = std::sin(0.2f);
        block.rotations[f + 3] = std::cos(0.2f);
      }
      return block;
    }
    BrgaBlock block = ConstantBlock(header, 0.0f, 0.0f, 0.0f);
    // Wave: the root leans about z to one side and the other, twice. Bow: it leans about x forward
    // once. Greeting: it turns about y to one side and the other, once. Each ends upright.
    if (clip == static_cast<uint32_t>(CharacterKit::kWaveClip)) Lean(block, header, 2, 0.15f, 4.0f);
    if (clip == static_cast<uint32_t>(CharacterKit::kBowClip)) Lean(block, header, 0, 0.2f, 1.0f);
    if (clip == static_cast<uint32_t>(CharacterKit::kGreetClip)) Lean(block, header, 1, 0.35f, 2.0f);
    // Laugh: the root bobs up by 0.15 three times and stands on the ground at the end.
    if (clip == static_cast<uint32_t>(CharacterKit::kLaughClip))
      for (size_t f = 0; f < block.positions.size() / 3; ++f) {
        const float at = static_cast<float>(f) / static_cast<float>(header.frameCount - 1);
        block.positions[f * 3 + 1] = 0.15f * std::fabs(std::sin(3.0f * 3.14159265f * at));
      }
    return block;
  });
  for (auto& bone : skeleton.blocks)
    for (BrgaBlock& block : bone)
      for (float& value : block.positions) value *= s;
  for (int32_t clip : {CharacterKit::kWalkClip, CharacterKit::kWalkBackClip, CharacterKit::kRunClip, CharacterKit::kRunBackClip})
    for (uint32_t f = 0; f < walk.frameCount; ++f)
      skeleton.blocks[0][static_cast<size_t>(clip)].positions[f * 3] = 0.01f * s * static_cast<float>(f);
  kit.files.emplace_back(CharacterKit::kSkeleton, WriteBrga(skeleton));

  // Setup boxes: idle, walks, runs and turns stand 2 high, the jump box is lifted.
  BradFile setup;
  setup.boneCount = 2;
  setup.clipCount = restModes ? CharacterKit::kRestClipCount : CharacterKit::kClipCount;
  for (int32_t clip = 0; clip < CharacterKit::kClipCount; ++clip)
    setup.boxes.insert(setup.boxes.end(), {0, clip == CharacterKit::kJumpClip ? 1.5f : 1.0f, 0, 0.5f, 1, 0.1f});
  // The seated box is 1.2 high, the dead one lies across, the emotes' and the guard's ones stand
  // as the idle one, so that the name and the health bar keep their place in the fighting stance.
  if (restModes) {
    setup.boxes.insert(setup.boxes.end(), {0, 0.6f, 0, 0.5f, 0.6f, 0.1f, 0, 0.7f, 0, 1, 0.5f, 0.1f});
    for (int32_t clip = CharacterKit::kWaveClip; clip < CharacterKit::kRestClipCount; ++clip)
      setup.boxes.insert(setup.boxes.end(), {0, 1.0f, 0, 0.5f, 1, 0.1f});
  }
  for (float& value : setup.boxes) value *= s;
  kit.files.emplace_back(CharacterKit::kSetup, WriteBrad(setup));

  kit.files.emplace_back(CharacterKit::kActionList, Bytes(WriteActionList(MakeKitActionList(restModes))));
  kit.files.emplace_back(CharacterKit::kAnimList,
                         Bytes(WriteAnimList({{CharacterKit::kWalkClip, {0.0f, 0.0f, 200.0f}},
                                              {CharacterKit::kJumpClip, {0.0f, 300.0f, 100.0f}},
                                              {CharacterKit::kWalkBackClip, {0.0f, 0.0f, -150.0f}},
                                              {CharacterKit::kRunClip, {0.0f, 0.0f, 200.0f}},
                                              {CharacterKit::kRunBackClip, {0.0f, 0.0f, -200.0f}}})));
  return kit;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeCharacterDataSet(float scale, const std::string& bodyTexture,
                                                                              const std::string& headTexture, bool twoSided,
                                                                              bool restModes) {
  CharacterKit kit = MakeCharacterKit(0xFFFF0000, bodyTexture, scale, headTexture, twoSided, "", restModes);
  auto files = kit.files;
  const auto find = [&files](const std::string& name) {
    for (const auto& [n, bytes] : files)
      if (n == name) return bytes;
    return std::vector<uint8_t>();
  };
  files.emplace_back("kit_body2.brm", find(CharacterKit::kModel));
  files.emplace_back("kit_body2.bxd", find(CharacterKit::kSetup));
  files.emplace_back("kit_head2.brm", find(CharacterKit::kHead));
  const std::string pcList = std::string("MALE\r\n(\r\n\tHAIR ( NOHAIR )\r\n\tHEAD ( ") + CharacterKit::kHead +
                             " kit_head2.brm )\r\n\tBODY ( " + CharacterKit::kModel + " kit_body2.brm )\r\n\tSETUP ( " +
                             CharacterKit::kSetup + " kit_body2.bxd )\r\n\tANIMATION " + CharacterKit::kSkeleton +
                             "\r\n\tANIMLIST " + CharacterKit::kAnimList + "\r\n\tACTIONLIST " +
                             CharacterKit::kActionList + "\r\n\tITEMLIST pcitems.txt\r\n)\r\n";
  std::string npc;
  for (int weapon = 0; weapon < 2; ++weapon) {
    npc += std::string("NPC\r\n(\r\n\tMODEL ") + CharacterKit::kModel + "\r\n\tANIMATION " + CharacterKit::kSkeleton +
           "\r\n\tBXD " + CharacterKit::kSetup + "\r\n\tACTIONLIST " + CharacterKit::kActionList + "\r\n\tANIMLIST " +
           CharacterKit::kAnimList + "\r\n\tWEAPON " + std::to_string(weapon) + "\r\n\tMATID 0\r\n)\r\n";
  }
  const std::string items =
      std::string("ITEM ( MESH none )\r\nITEM ( MESH ") + CharacterKit::kWeapon + " ATTACH 0 SCALE 1.5 )\r\n";
  files.emplace_back("PCList.txt", Bytes(pcList));
  files.emplace_back("NPCList.txt", Bytes(npc));
  files.emplace_back("NPCItemL.txt", Bytes(items));
  files.emplace_back("pcitems.txt", Bytes(items));
  return files;
}

}  // namespace hx::data
