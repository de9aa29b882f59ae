// hxdata descriptions: the example files give files the readers take as described, and bad
// lines are named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mesh/EventTrackSet.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skeleton.h"
#include "engine/world/FogManager.h"
#include "engine/world/Scene.h"
#include "engine/world/UsageStats.h"
#include "tools/hxdata/Description.h"
#include "tools/writers/EffectWriter.h"

namespace {

// Turns description text into file bytes for the reading tests. EXPECT_TRUE only records a failure
// and the image is returned whatever happened, so callers need their own ASSERT on the read or the
// size before they index into anything. Tests that expect a refusal call BuildFromDescription
// directly instead.
std::vector<uint8_t> Build(const std::string& text) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(hx::data::BuildFromDescription(text, &image, &error)) << error;
  return image;
}

// Reads the example from the source tree, so the tests also cover the very files a user would
// start from. The stream's state is not checked: a name that does not open comes back as an empty
// string.
std::string Example(const char* name) {
  std::ifstream in(std::string(HX_SOURCE_DIR) + "/tools/hxdata/examples/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DescriptionTest, TheSkinnedExampleReadsWithEveryPart) {
  const std::vector<uint8_t> image = Build(Example("skinned.txt"));
  CBRG_Model model;
  ASSERT_EQ(model.Read(image.data(), image.size(), 1), platform::S_OK);
  EXPECT_EQ(model.m_ModelId, 42u);
  EXPECT_EQ(model.m_MeshCount, 2);
  EXPECT_EQ(model.m_SetCount, 2);
  EXPECT_TRUE(model.m_pMeshes[0].IsSkinned());
  // 0.75 has an exact binary form, so plain equality holds without a tolerance.
  EXPECT_EQ(model.m_pMeshes[0].m_pInfluences[2].weights[0], 0.75f);
  EXPECT_EQ(model.m_pMeshes[1].m_MaterialIndex, 1);
  EXPECT_EQ(model.m_Boxes.m_Count, 2u);
  EXPECT_EQ(model.m_Boxes.m_pBoxes[1].bone, 1);
  // ASSERT rather than EXPECT, because the next line indexes through this pointer and must not run
  // when it is null.
  ASSERT_NE(model.m_pSlots, nullptr);
  EXPECT_NE(model.m_pSlots->m_pSlots[4], nullptr);
  EXPECT_EQ(model.m_LodCount, 2);
  EXPECT_EQ(model.m_pMeshes[1].m_pLods[1].vertexCount, 1);
  ASSERT_NE(model.Material(1, 0)->names, nullptr);
  EXPECT_STREQ(model.Material(1, 0)->names->textures[0], "blue.tga");
}

TEST(DescriptionTest, TheQuadAndEventExamplesRead) {
  std::vector<uint8_t> image = Build(Example("quad.txt"));
  CBRG_Model model;
  ASSERT_EQ(model.Read(image.data(), image.size(), 0), platform::S_OK);
  EXPECT_EQ(model.m_pMeshes[0].Vertices()[0].uv0[1], 1.0f);  // version 103 negates v
  image = Build(Example("events.txt"));
  CBRG_EventTrackSet set;
  set.Grow(1);
  ASSERT_TRUE(set.Assign(image.data(), image.size(), 0));
  // Stops here on a wrong count, since tracks 1 and 2 are indexed below.
  ASSERT_EQ(set.Count(), 3u);
  EXPECT_EQ(set.Tracks()[1].Count(), 3);
  EXPECT_EQ(set.Tracks()[1].Keys()[2].command.params[1], 0x0005FFFEu);
  // A track without keys still counts as a track: it is one of the three above.
  EXPECT_EQ(set.Tracks()[2].Count(), 0);
}

TEST(DescriptionTest, TheArmExampleTurnsItsElbowAQuarterOverTheClip) {
  const std::vector<uint8_t> image = Build(Example("arm.txt"));
  CBRG_Skeleton skeleton;
  ASSERT_EQ(skeleton.ReadAnimation(image.data(), image.size(), 0, 1), platform::S_OK);
  ASSERT_EQ(skeleton.BoneCount(), 2u);
  ASSERT_EQ(skeleton.ClipCount(), 2u);
  EXPECT_FLOAT_EQ(skeleton.ClipDuration(0), 0.99f);
  const SkeletonBone& elbow = skeleton.Bones()[1];
  EXPECT_EQ(elbow.parent, 0);
  // The bind matrix carries the opposite sign of the elbow's offset: x is -1 in its translation
  // row, while the first position key checked below has x 1.
  EXPECT_EQ(elbow.bind.m[3][0], -1.0f);
  // Rotation keys are four floats each (x, y, z, w), so key 30 starts at float 120. A quarter turn
  // about z has z = sin 45° and w = cos 45°, both 0.70710678.
  const float* last = elbow.rotations.elements[0].keys + 30 * 4;
  EXPECT_NEAR(last[2], 0.70710678f, 1e-6f);
  EXPECT_NEAR(last[3], 0.70710678f, 1e-6f);
  // w = 1 in a unit quaternion leaves x, y and z at 0, so the clip starts unturned.
  EXPECT_EQ(elbow.rotations.elements[0].keys[3], 1.0f);
  EXPECT_EQ(elbow.positions.elements[0].keys[0], 1.0f);
  EXPECT_EQ(elbow.scales.elements[1].keyCount, 2u);
  const std::vector<uint8_t> list = Build(Example("arm_list.txt"));
  // A 12-byte header and two records of 256 bytes, 524 in all. The second record's name starts at
  // byte 268 and has to end in a zero byte, as the string is built from a bare pointer.
  ASSERT_EQ(list.size(), 12u + 2 * 256);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(list.data()) + 12 + 256), "arm1.bra");
}

// A scene that loads from memory by reading the header and walking the chunks, which is enough to
// fill the members the test looks at.
class WalkingScene : public CBRG_Scene {
 public:
  // The name is ignored. A header that cannot be read ends the load before any chunk is walked;
  // otherwise the version is stored first and also steers the walk.
  platform::HRESULT Load(const char*, const uint8_t* data, uint32_t size) override {
    SceneHeader header;
    if (platform::Failed(ReadHeader(data, size, &header))) return platform::E_FAIL;
    m_Version = header.version;
    return WalkChunks(data, size, header.version);
  }
};

TEST(DescriptionTest, TheWorldExamplesRead) {
  std::vector<uint8_t> scene = Build(Example("scene.txt"));
  WalkingScene walker;
  // Starts at -1 so that the expected 0 proves the call wrote it.
  int32_t kind = -1;
  ASSERT_EQ(walker.ReadSceneKind(scene.data(), static_cast<uint32_t>(scene.size()), &kind), 0);
  EXPECT_EQ(kind, 0);
  ASSERT_EQ(walker.Load("scene", scene.data(), static_cast<uint32_t>(scene.size())), 0);
  EXPECT_EQ(walker.m_FogId, 7u);
  EXPECT_STREQ(walker.m_Sky.mesh, "dome.brm");
  ASSERT_EQ(walker.m_Lights.size(), 2u);
  // Window times are in seconds of the day: 23 hours give 82800.
  EXPECT_FLOAT_EQ(walker.m_Lights[0].m_WindowEnd, 23.0f * 3600.0f);
  EXPECT_EQ(walker.m_Lights[1].m_Placed, 0u);
  ASSERT_EQ(walker.m_Boxes.size(), 1u);
  EXPECT_EQ(walker.m_Boxes[0].value, 7u);

  std::vector<uint8_t> fogText = Build(Example("foglist.txt"));
  CBRG_FogManager fog;
  // The fog list is text held in a byte vector, so its length is passed along instead of relying
  // on a closing zero.
  ASSERT_EQ(fog.Parse(reinterpret_cast<const char*>(fogText.data()), static_cast<uint32_t>(fogText.size())), 0);
  EXPECT_EQ(fog.Entry(1).m_Colour, 0xC8D2DCu);
  EXPECT_FLOAT_EQ(fog.Entry(1).m_Distance, 12000.0f);

  std::vector<uint8_t> usage = Build(Example("usage.txt"));
  EXPECT_EQ(usage.size(), 8u + 8448u);
}

TEST(DescriptionTest, TheTerrainExampleReadsAsATerrainMeshFile) {
  std::vector<uint8_t> mesh = Build(Example("terrain.txt"));
  // The parts in file order: a 16-byte header, four blocks of 418176 bytes, 24 x 24 patches of 20
  // bytes (11520), then 256 and 4 bytes, 1684500 in all. The seeks below rest on this layout.
  ASSERT_EQ(mesh.size(), 16u + 4u * 418176u + 24u * 24u * 20u + 256u + 4u);
  platform::ByteReader reader(mesh.data(), mesh.size());
  reader.Seek(12);
  EXPECT_EQ(reader.U32(), 24u);
  // Patches start at byte 1672720. Each begins with two 16-bit values, rotation then tile, and
  // each read moves the reader on by two bytes.
  reader.Seek(16 + 4 * 418176);
  EXPECT_EQ(reader.U16(), 3u);  // patch 0: rotation 3, tile 0
  EXPECT_EQ(reader.U16(), 0u);
  // Patch 12 lies 12 * 20 = 240 bytes after the first.
  reader.Seek(16 + 4 * 418176 + 12 * 20);
  EXPECT_EQ(reader.U16(), 0u);  // patch 12: rotation 0, tile 1
  EXPECT_EQ(reader.U16(), 1u);
  std::vector<uint8_t> shadow;
  std::string error;
  ASSERT_TRUE(hx::data::BuildFromDescription("sha 2 65535\n", &shadow, &error)) << error;
  EXPECT_EQ(shadow.size(), 16u + 4u * 524288u);
  std::vector<uint8_t> layers;
  ASSERT_TRUE(hx::data::BuildFromDescription("tla 1 17185\n", &layers, &error)) << error;
  ASSERT_EQ(layers.size(), 16u + 131072u);
  // 17185 is 0x4321, stored low byte first as 0x21, 0x43. The two bytes differ, so a swapped order
  // would show.
  EXPECT_EQ(layers[16] | (layers[17] << 8), 0x4321);
  // Values out of range are refused, not clamped: a side of 24 gives patches 0 to 575, so tile 576
  // is one past the end.
  for (const char* bad : {"terrain 13 100\n", "terrain 24 100\ntile 0 576 1 0\n", "sha 0 1\n", "terrain 24 100\nhill 0 1 0 0 0\n"})
    EXPECT_FALSE(hx::data::BuildFromDescription(bad, &layers, &error)) << bad;
}

TEST(DescriptionTest, ABadLineIsNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"brm 105 1\nmesh a 0\nv 1 2 3\n", "line 3: cannot read \"v\""},
      {"# nothing\n", "no \"brm\", \"events\", \"brga\", \"bral\", \"brfx\", \"scene\", \"foglist\", \"bhvd\", "
                       "\"terrain\", \"sha\", \"tla\", \"actionlist\" or \"animlist\" line"},
      {"actionlist\naction 0 0 1\n", "line 2: cannot read \"action\""},
      {"actionlist\nmode\naction 0 0\n", "line 3: cannot read \"action\""},
      {"actionlist crlf\n", "line 1: cannot read \"actionlist\""},
      {"animlist\nmove 1 0 0\n", "line 2: cannot read \"move\""},
      {"brfx 109 0 1 1\n", "line 1: cannot read \"brfx\""},
      {"brfx 108 0 1 1\nname a\n", "line 2: cannot read \"name\""},
      {"brfx 108 0 1 1\nelement cloud\n", "line 2: cannot read \"element\""},
      {"brfx 108 0 1 1\nelement sprite\nk 0 0 1 1\n", "line 3: cannot read \"k\""},
      {"brga 103\nbone a -1 0 0 0\nturn 0 z 90\n", "line 3: cannot read \"turn\""},
      {"brga 103\nbone a -1 0 0 0\nclip c 2 33\nturn 0 w 90\n", "line 4: cannot read \"turn\""},
      {"bral\nfile a.bra\n", "line 2: cannot read \"file\""},
      {"events\nkey 0 128 0 0\n", "line 2: cannot read \"key\""},
      {"brm 105 1\nset 0 0 0 0 0 0\n", "line 2: cannot read \"set\""},
      {"brm 105 1\nmesh a 0\nlevel 3 0 0\n", "line 3: cannot read \"level\""},
      {"scene 15 0\nkey 9 0 1 1 1\n", "line 2: cannot read \"key\""},
      {"bhvd\ncount 1 2\n", "line 2: cannot read \"count\""},
      {"bhvd\nrecord a\ncount 2048 2\n", "line 3: cannot read \"count\""},
      {"foglist\nfog 1 2 3\n", "line 2: cannot read \"fog\""},
  };
  for (const auto& [text, message] : cases) {
    std::vector<uint8_t> image;
    std::string error;
    // EXPECT lets the remaining cases run after one fails, and the streamed text tells which it
    // was.
    EXPECT_FALSE(hx::data::BuildFromDescription(text, &image, &error)) << text;
    EXPECT_EQ(error, message);
  }
}

// An effect description writes the same file as the records it names.
TEST(DescriptionTest, EffectDescriptionMatchesTheRecordsItNames) {
  const std::vector<uint8_t> image = Build(
      "brfx 105 1 2.5 300\n"
      "element sprite\nname spark\nattach 1 0\nat 1 2 3\ntexture fx.tga glow.ush\nsheet 2 8 64\n"
      "sprite 10 4 3\nk 0 1 4 1 1 1 1\n"
      "element emitter\ntexture fx.tga\n"
      "emit 20 0.1 0.2 5 0 0 1 0 2 0 0.1 0 1 8 8 1 4 0 -1 0 2 3\nk 0 1 0 -1 0 0.2 2 3\n"
      "track\nevent 0.5 256 7 0\n");
  // The same effect filled in by hand. Only fields that differ from the records' defaults are set,
  // so zeros in the description rely on those defaults being zero.
  hx::data::BrfxFile file;
  file.version = 105;
  file.flags = 1;
  file.duration = 2.5f;
  file.radius = 300.0f;
  hx::data::BrfxElement sprite;
  sprite.kind = 3;
  sprite.name = "spark";
  sprite.attachMode = 1;
  sprite.attachIndex = 0;
  // "at 1 2 3" ends up in elements 12 to 14, the translation of the 4 x 4 matrix.
  sprite.matrix[12] = 1;
  sprite.matrix[13] = 2;
  sprite.matrix[14] = 3;
  sprite.texture = "fx.tga";
  sprite.shader = "glow.ush";
  sprite.stage = 2;
  sprite.frameCount = 8;
  sprite.frameSize = 64;
  sprite.frameRate = 10;
  sprite.size = 4;
  sprite.startFrame = 3;
  // From "k 0 1 4 1 1 1 1": the second number is the flags and the last five are the values; the
  // leading 0 matches a field left at its default.
  hx::data::BrfxKey key;
  key.flags = 1;
  key.values = {4, 1, 1, 1, 1};
  sprite.keys = {key};
  hx::data::BrfxElement emitter;
  emitter.kind = 4;
  emitter.texture = "fx.tga";
  // A reference into the emitter, so these settings must be made before the emitter is copied into
  // the file's elements below. They follow the order of the "emit" line, skipping its zeros.
  hx::data::BrfxEmitterParams& p = emitter.params;
  p.particleCount = 20;
  p.elevationSpread = 0.1f;
  p.azimuthSpread = 0.2f;
  p.speed = 5;
  p.lifeBase = 1;
  p.sizeBase = 2;
  p.frameTime = 0.1f;
  p.startRange = 1;
  p.frameLimit = 8;
  p.framesPerParticle = 8;
  p.variantCount = 1;
  p.flags = 4;
  p.acceleration[1] = -1;
  p.spawnSpread = 2;
  p.burstCount = 3;
  // An emitter's key has one number more than a sprite's: after the five values comes 3, kept
  // apart in its own field.
  hx::data::BrfxKey emit;
  emit.flags = 1;
  emit.values = {0, -1, 0, 0.2f, 2};
  emit.whole = 3;
  emitter.keys = {emit};
  // Copies both elements in the order of the description, so later changes to sprite or emitter
  // would not reach the file.
  file.elements = {sprite, emitter};
  hx::data::EventKeyRecord event;
  event.time = 0.5f;
  event.id = 256;
  event.params[0] = 7;
  // One track holding one event, as the single "track" line with one "event" under it gives.
  file.events = std::vector<hx::data::EventTrackRecord>{{event}};
  // Compares whole images byte for byte, so a difference in any written field, count or order
  // fails the test.
  EXPECT_EQ(image, hx::data::WriteBrfx(file));
}

}  // namespace
