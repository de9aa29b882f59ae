/*
 * Writes scene files in memory, loads them through a small CBRG_Scene subclass and checks the
 * fields read, the log lines and the state left in a fake host. A description becomes bytes, the
 * bytes pass the header check and the chunk walk, and the objects read are then filed by kind.
 * Parameterised tables cover versions, fog types and payloads too short for their counts. Further
 * tests fill the scene by hand to check placing, unloading, draw order and the sun and moon
 * flares.
 */
#include "engine/world/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "engine/world/FogManager.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "renderer/RenderQueue.h"
#include "tests/common/LineLog.h"
#include "tools/writers/WorldWriters.h"

namespace {

using hx::data::SceneChunk;
using hx::data::SceneFileDesc;
using hx::data::WriteSceneFile;

using RecordingLog = hx::test::LineLog;

// Keeps the last environment value and counts the instances handed to CacheSound; playing and
// loading give null, so a scene under test gets no sound instance from here.
class FakeSound : public IBRG_WorldSound {
 public:
  void SetEnvironment(uint32_t value) override { environment = value; }
  SoundInstance* PlaySound(uint32_t, float, const CBRG_Vector3&, uint32_t) override { return nullptr; }
  SoundInstance* LoadSound(uint32_t) override { return nullptr; }
  SoundInstance* LoadSoundAt(uint32_t, float, const CBRG_Matrix*, uint32_t) override { return nullptr; }
  void StopSound(SoundInstance*) override {}
  // Judges by the pointer alone, which lets a test use a made-up non-null instance that must not
  // be dereferenced.
  platform::HRESULT CheckSound(SoundInstance* s, uint32_t) const override {
    return s != nullptr ? platform::S_OK : platform::E_FAIL;
  }
  void CacheSound(SoundInstance*) override { ++cached; }
  uint32_t environment = 0;
  int cached = 0;
};

// The game's fog list: types 0 to 7.
constexpr char kFogList[] = "0 0 0 1 0\r\n1 1 1 10 0\r\n2 2 2 20 0\r\n3 3 3 30 0\r\n4 4 4 40 0\r\n5 5 5 50 0\r\n6 6 6 60 0\r\n7 70 80 700 0\r\n";

// Owns the log, sky, fog, sound and nine day tracks that a load writes to, so a test can read them
// back afterwards. The renderer is null, so these tests load without any graphics device.
class FakeHost : public IBRG_WorldHost {
 public:
  // The parse result is not checked: a refused list still builds a host, one whose fog list counts
  // 0 types.
  explicit FakeHost(const std::string& fogList = kFogList) {
    fog.Parse(fogList.data(), static_cast<uint32_t>(fogList.size()));
  }
  float WorldTime() override { return 0.0f; }
  float WorldFrameStep() override { return 0.0f; }
  float WorldTimeOfDay() override { return timeOfDay; }
  float WorldViewDistance() override { return 16000.0f; }
  float WorldBillboardDistance() override { return billboardDistance; }
  int32_t WorldContinueOnError() override { return 0; }
  float WorldSunRotation() override { return 0.0f; }
  // Kept as one line, "message done/total percent", with the percentage cut to a whole number, so
  // 12.9 would be stored as 12.
  void WorldLoadingProgress(const char* message, int32_t done, int32_t total, float percent) override {
    progress.push_back(std::string(message) + " " + std::to_string(done) + "/" + std::to_string(total) + " " +
                       std::to_string(static_cast<int>(percent)));
  }
  CBRG_Log* WorldLog() override { return &log; }
  CBRG_Renderer* WorldRenderer() override { return nullptr; }
  CBRG_Sky* WorldSky() override { return &sky; }
  CBRG_FogManager* WorldFog() override { return &fog; }
  IBRG_WorldSound* WorldSound() override { return &sound; }
  // Indices outside 0 to 8 give null instead of reading past the array.
  CBRG_TimeOfDayKeys* WorldDayTrack(int index) override { return index >= 0 && index < 9 ? &tracks[index] : nullptr; }

  RecordingLog log;
  CBRG_Sky sky;
  CBRG_FogManager fog;
  FakeSound sound;
  CBRG_TimeOfDayKeys tracks[9];
  std::vector<std::string> progress;
  float timeOfDay = 0.0f;
  float billboardDistance = 100.0f;
};

// A test kind: accepts versions 5 to 15, walks the base chunks and places what it read.
class TestScene : public CBRG_Scene {
 public:
  // Only the lower version limit is tested here; the upper one has to come from the base class's
  // header check. A failed chunk walk returns before PlaceObjects and before m_Loaded is set, so a
  // refused file files no objects, though m_Version and m_Kind already hold its values.
  platform::HRESULT Load(const char* name, const uint8_t* data, uint32_t size) override {
    platform::StrCopy(m_Name, sizeof(m_Name), name);
    SceneHeader header;
    if (platform::Failed(ReadHeader(data, size, &header))) return platform::E_FAIL;
    if (header.version < 5) return platform::E_FAIL;
    m_Version = header.version;
    m_Kind = static_cast<int32_t>(header.kind);
    platform::HRESULT hr = WalkChunks(data, size, header.version);
    if (platform::Failed(hr)) return hr;
    PlaceObjects();
    m_Loaded = 1;
    return 0;
  }
  // Each override adds one letter to order, so the string shows both how many objects were filed
  // and in what sequence. It grows across loads until a test clears it.
  void AddSound(SceneSound*) override { order += "S"; }
  void AddEvent(SceneEventObject*) override { order += "E"; }
  void AddBillboard(CBRG_BillboardNode*) override { order += "B"; }
  void AddObject(CBRG_SceneNode*) override { order += "G"; }
  void AddLight(SceneLight*) override { order += "L"; }
  void AddCollider(SceneBox*) override { order += "C"; }
  std::string order;
};

// One host and one scene serve a whole test, so a second LoadFile meets the state the first one
// left. Several tests depend on that to check what a later load replaces or keeps.
class SceneFileTest : public testing::Test {
 protected:
  void SetUp() override { scene.SetEngine(&host, nullptr); }
  // The bytes live in a member, so they outlast the call and stay until the next load overwrites
  // them.
  platform::HRESULT LoadFile(const SceneFileDesc& desc) {
    bytes = WriteSceneFile(desc);
    return scene.Load("maps\\test.bsc", bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  FakeHost host;
  TestScene scene;
  std::vector<uint8_t> bytes;
};

// An empty message means the row checks no log line.
struct KindCase {
  const char* name;
  std::string magic;
  uint32_t version;
  uint32_t kind;
  bool ok;
  const char* message;
};

class SceneKindTest : public SceneFileTest, public testing::WithParamInterface<KindCase> {};

// Calls ReadSceneKind alone, without a load. That is why version 4 passes here although
// TestScene::Load refuses it: reading the kind has an upper version limit of 15 but accepts 4.
TEST_P(SceneKindTest, ChecksMagicAndUpperVersion) {
  SceneFileDesc desc;
  desc.magic = GetParam().magic;
  desc.version = GetParam().version;
  desc.kind = GetParam().kind;
  bytes = WriteSceneFile(desc);
  int32_t kind = -1;
  platform::HRESULT hr = scene.ReadSceneKind(bytes.data(), static_cast<uint32_t>(bytes.size()), &kind);
  EXPECT_EQ(platform::Succeeded(hr), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(kind, static_cast<int32_t>(GetParam().kind));
  }
  if (GetParam().message[0] != '\0') {
    EXPECT_EQ(host.log.Count(GetParam().message), 1);
  }
}

const KindCase kKindCases[] = {
    {"Landscape", "BRSC", 15, 0, true, ""},
    {"PortalWithSky", "BRSC", 7, 1, true, ""},
    {"Version4KindStillRead", "BRSC", 4, 2, true, ""},
    {"Version16", "BRSC", 16, 0, false, "ERROR::Version no differ! Version is 16"},
    {"WrongMagic", "BRSX", 15, 0, false, "ERROR::Magic no differ!"},
};
INSTANTIATE_TEST_SUITE_P(Headers, SceneKindTest, testing::ValuesIn(kKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Six bytes are too few for a header, and the caller's kind must keep its 7 on failure. The second
// call passes a size of 99 for a written file, which is refused as well.
TEST_F(SceneFileTest, ShortDataIsRefused) {
  const uint8_t tiny[6] = {'B', 'R', 'S', 'C', 15, 0};
  int32_t kind = 7;
  EXPECT_TRUE(platform::Failed(scene.ReadSceneKind(tiny, sizeof(tiny), &kind)));
  EXPECT_EQ(kind, 7);
  SceneFileDesc desc;
  bytes = WriteSceneFile(desc);
  EXPECT_TRUE(platform::Failed(scene.ReadSceneKind(bytes.data(), 99, &kind)));
}

// The same scene is used throughout, so this also shows that a refused load does not stop the next
// one from succeeding.
TEST_F(SceneFileTest, VersionsFourSixSixteenWithTestKind) {
  SceneFileDesc desc;
  desc.version = 4;
  EXPECT_TRUE(platform::Failed(LoadFile(desc)));
  desc.version = 6;
  EXPECT_EQ(LoadFile(desc), 0);
  desc.version = 16;
  EXPECT_TRUE(platform::Failed(LoadFile(desc)));
}

TEST_F(SceneFileTest, UnknownChunksWarnOnceEachAndSizeZeroEndsWalk) {
  SceneFileDesc desc;
  // A chunk is its id, its payload and an optional size that replaces the true one. Ids 8, 99 and
  // 1 each warn, even with an empty payload, while 14 passes in silence. The second 8 has size 0,
  // which ends the walk without an error: it adds no second warning for 8, 42 is not reached, and
  // the load still succeeds.
  desc.chunks = {{8, {1, 2, 3}}, {14, {9}}, {99, {}}, {1, {}}, {8, {}, 0}, {42, {}}};
  ASSERT_EQ(LoadFile(desc), 0);
  EXPECT_EQ(host.log.Count("WARNING::Unidentified chunk found! (chunk id = 8)"), 1);
  EXPECT_EQ(host.log.Count("WARNING::Unidentified chunk found! (chunk id = 99)"), 1);
  // The closing bracket matters: without it, the text for id 1 would also match a line about id
  // 14.
  EXPECT_EQ(host.log.Count("WARNING::Unidentified chunk found! (chunk id = 1)"), 1);
  EXPECT_EQ(host.log.Count("chunk id = 14"), 0);
  EXPECT_EQ(host.log.Count("chunk id = 42"), 0);  // after the size-0 chunk
}

// The size written into the chunk header in place of the true one.
struct WalkCase {
  const char* name;
  int64_t size;
};
class BadChunkSizeTest : public SceneFileTest, public testing::WithParamInterface<WalkCase> {};

// A chunk's size counts its 8-byte header, so the true size with this 4-byte payload is 8 + 4 =
// 12. Sizes 1 and 7 are smaller than the header itself, and 13 reaches one byte past the end of
// the file.
TEST_P(BadChunkSizeTest, FailsTheLoad) {
  SceneFileDesc desc;
  desc.chunks = {{8, {1, 2, 3, 4}, GetParam().size}};
  EXPECT_TRUE(platform::Failed(LoadFile(desc)));
}

// The last value is close to 2^32: added to a 32-bit offset of 16 or more it would wrap to a small
// number and seem to fit.
const WalkCase kBadSizes[] = {{"One", 1}, {"Seven", 7}, {"PastEnd", 13}, {"Huge", 0xFFFFFFF0}};
INSTANTIATE_TEST_SUITE_P(Sizes, BadChunkSizeTest, testing::ValuesIn(kBadSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFileTest, CutChunkHeaderFails) {
  SceneFileDesc desc;
  bytes = WriteSceneFile(desc);
  // Four bytes are half a chunk header. Leftover bytes must fail the load and not be taken for the
  // end of the file.
  bytes.insert(bytes.end(), {1, 0, 0, 0});
  EXPECT_TRUE(platform::Failed(scene.Load("x", bytes.data(), static_cast<uint32_t>(bytes.size()))));
}

TEST_F(SceneFileTest, BoxChunkReadsBoxes) {
  hx::data::BoxDesc a;
  a.id = 7;
  a.position[0] = 50.0f;
  a.mask = 4;
  a.value = 12;
  SceneFileDesc desc;
  // The same box is written twice and the second copy is checked, so a wrong record length would
  // show up as shifted fields.
  desc.chunks = {{3, hx::data::WriteBoxChunk({a, a})}};
  ASSERT_EQ(LoadFile(desc), 0);
  ASSERT_EQ(scene.m_Boxes.size(), 2u);
  EXPECT_EQ(scene.m_Boxes[1].id, 7u);
  EXPECT_FLOAT_EQ(scene.m_Boxes[1].world.m[3][0], 50.0f);
  EXPECT_EQ(scene.m_Boxes[1].mask, 4u);
  EXPECT_EQ(scene.m_Boxes[1].value, 12u);
  EXPECT_EQ(scene.m_Boxes[1].grid[0], -1);
  // Both boxes went through PlaceObjects, one letter for each.
  EXPECT_EQ(scene.order, "CC");
  EXPECT_EQ(host.log.Count("Finish Reading BBox Chunk...("), 1);
}

// A fog box (category 4) naming a type the fog list (8 types) lacks is logged with its id at load;
// other boxes and listed types are not.
TEST_F(SceneFileTest, FogBoxWithATypeOutsideTheListIsLogged) {
  hx::data::BoxDesc missing, listed, other, huge;
  missing.id = 21;
  // The fog category is a bit in the mask, so 4 | 1 = 5 still makes a fog box, while mask 2 does
  // not, whatever its value. With 8 types the last valid value is 7, which is why box 22 is not
  // reported.
  missing.mask = 4 | 1;
  missing.value = 9;
  listed.id = 22;
  listed.mask = 4;
  listed.value = 7;
  other.id = 23;
  other.mask = 2;
  other.value = 9;
  huge.id = 24;
  huge.mask = 4;
  // Compared and printed as unsigned; read as a signed -1 it would pass a plain "less than 8"
  // test.
  huge.value = 0xFFFFFFFFu;
  SceneFileDesc desc;
  desc.chunks = {{3, hx::data::WriteBoxChunk({missing, listed, other, huge})}};
  ASSERT_EQ(LoadFile(desc), 0);
  // A bad fog type is only reported: the load succeeds and all four boxes are kept.
  ASSERT_EQ(scene.m_Boxes.size(), 4u);
  EXPECT_EQ(host.log.Count("ERROR:: Fog box 21 names fog type 9, which is not in the fog list (8 types)"), 1)
      << host.log.All();
  EXPECT_EQ(host.log.Count("ERROR:: Fog box 24 names fog type 4294967295, which is not in the fog list (8 types)"), 1)
      << host.log.All();
  EXPECT_EQ(host.log.Count("ERROR::"), 2) << host.log.All();
}

// boxes is the number of records written, count the number the chunk claims, and trim the bytes
// cut from the end of the payload.
struct BoxCase {
  const char* name;
  int boxes;
  int64_t count;
  int trim;
  bool ok;
};
class BoxChunkBadTest : public SceneFileTest, public testing::WithParamInterface<BoxCase> {};

// The reader has to hold the claimed count against the bytes present. Each refused row also logs
// how far reading got, exactly once.
TEST_P(BoxChunkBadTest, RefusesWhatThePayloadCannotHold) {
  std::vector<hx::data::BoxDesc> boxes(static_cast<size_t>(GetParam().boxes));
  std::vector<uint8_t> payload = hx::data::WriteBoxChunk(boxes, GetParam().count);
  payload.resize(payload.size() - static_cast<size_t>(GetParam().trim));
  SceneFileDesc desc;
  desc.chunks = {{3, payload}};
  EXPECT_EQ(platform::Succeeded(LoadFile(desc)), GetParam().ok);
  if (!GetParam().ok) {
    EXPECT_EQ(host.log.Count("ERROR:: Failed to finish reading chunk, read until index"), 1);
  }
}

// Zero boxes with a count of 0 is valid. A count of 0xFFFFFFFF times any record size above one
// byte exceeds 32 bits, so a product kept in 32 bits would wrap and could look small enough.
const BoxCase kBoxCases[] = {
    {"Empty", 0, 0, 0, true},
    {"CountAboveRecords", 2, 3, 0, false},
    {"LastRecordShortByOne", 2, 2, 1, false},
    {"HugeCount", 1, 0xFFFFFFFF, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Boxes, BoxChunkBadTest, testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The payload is two bytes long, too short to hold even the count, unlike the valid chunk that
// holds a count of 0.
TEST_F(SceneFileTest, EmptyBoxPayloadFails) {
  SceneFileDesc desc;
  desc.chunks = {{3, {1, 2}}};
  EXPECT_TRUE(platform::Failed(LoadFile(desc)));
}

// The expected result of one file version. The rows step over the versions where the layout grows:
// a fog type is read at 12 but not at 10, track 3 has its own list from 13, track 8 from 14 and
// the sky mesh name from 15.
struct EnvCase {
  uint32_t version;
  uint32_t fogId;
  bool separateTrack3;
  bool track8;
  const char* mesh;
};
class EnvironmentChunkTest : public SceneFileTest, public testing::WithParamInterface<EnvCase> {};

TEST_P(EnvironmentChunkTest, ReadsTracksSkyAndFogByVersion) {
  hx::data::EnvironmentDesc env;
  // Each track gets one key at noon (43200 seconds) whose red is a tenth of the track number, so
  // the red read back tells which list filled a track: 0.6 can only be track 6.
  for (int t = 0; t < 9; ++t) env.tracks[t] = {{43200.0f, 0.1f * static_cast<float>(t), 0.0f, 0.0f}};
  SceneFileDesc desc;
  desc.version = GetParam().version;
  desc.chunks = {{0, hx::data::WriteEnvironmentChunk(env, GetParam().version)}};
  ASSERT_EQ(LoadFile(desc), 0);
  EXPECT_EQ(host.sound.environment, 3u);
  EXPECT_STREQ(scene.m_Sky.names[2], "moon.dds");
  EXPECT_STREQ(scene.m_Sky.mesh, GetParam().mesh);
  EXPECT_EQ(scene.m_Sky.value2, 4u);
  EXPECT_EQ(scene.m_Sky.value3, 20000u);
  EXPECT_FLOAT_EQ(scene.m_FogEnd, 20000.0f);
  EXPECT_EQ(scene.m_FogId, GetParam().fogId);
  // One key in the file becomes two in the track, the added one at 86400, the end of the day.
  ASSERT_EQ(host.tracks[7].KeyCount(), 2u);
  EXPECT_FLOAT_EQ(host.tracks[7].Key(1).m_Time, 86400.0f);
  EXPECT_FLOAT_EQ(host.tracks[6].Key(0).m_Colour[0], 0.6f);
  // Before 13 the track-4 list fills 3 and 4.
  EXPECT_FLOAT_EQ(host.tracks[3].Key(0).m_Colour[0], GetParam().separateTrack3 ? 0.3f : 0.4f);
  EXPECT_EQ(host.tracks[8].KeyCount(), GetParam().track8 ? 2u : 0u);
  // The older fog values are checked for version 10 only, the one row without a fog type.
  if (GetParam().version <= 10) {
    EXPECT_EQ(scene.m_OldFog[3], 4u);
  }
  EXPECT_EQ(host.progress.front(), "Loading Environment Data 1/0 0");
}

const EnvCase kEnvCases[] = {
    {10, 0, false, false, ""}, {12, 7, false, false, ""}, {13, 7, true, false, ""},
    {14, 7, true, true, ""},   {15, 7, true, true, "dome.brm"},
};
INSTANTIATE_TEST_SUITE_P(Versions, EnvironmentChunkTest, testing::ValuesIn(kEnvCases),
                         [](const auto& info) { return "V" + std::to_string(info.param.version); });

// One fog type written to the file and what the scene and the fog manager should hold afterwards.
struct FogTypeCase {
  const char* name;
  uint32_t fogId;
  uint32_t keptId;      // the scene's fog type after the load
  int errors;           // lines naming the missing type
  bool dayColour;  // else fog type 7's
};
class SceneFogTypeTest : public SceneFileTest, public testing::WithParamInterface<FogTypeCase> {};

// A fog type outside the list is logged and the scene's fog takes the day's fog colour (track 6)
// as a scene without a fog type does, not the black of an empty table entry.
TEST_P(SceneFogTypeTest, TypeOutsideTheListLogsAndTakesTheDaysFogColour) {
  const FogTypeCase& c = GetParam();
  hx::data::EnvironmentDesc env;
  for (int t = 0; t < 9; ++t) env.tracks[t] = {{43200.0f, 0.2f, 0.4f, 0.6f}};
  env.fogId = c.fogId;
  SceneFileDesc desc;
  desc.chunks = {{0, hx::data::WriteEnvironmentChunk(env, 15)}};
  ASSERT_EQ(LoadFile(desc), 0);
  // A type that is not in the list is stored as 0, the same value as having none, so later fog
  // set-up needs no check of its own for it.
  EXPECT_EQ(scene.m_FogId, c.keptId);
  const std::string line = "ERROR:: Fog type " + std::to_string(c.fogId) + " is not in the fog list (8 types)";
  EXPECT_EQ(host.log.Count(line), c.errors) << host.log.All();
  EXPECT_EQ(host.log.Count("ERROR::"), c.errors) << host.log.All();
  // Track 6 is moved to the time of its noon key, so its colour is that key's 0.2, 0.4, 0.6.
  host.tracks[6].Update(43200.0f);
  LayerRenderStates level{};
  scene.SetupFog(&level, 1);
  const uint32_t day = host.tracks[6].Colour() & 0x00FFFFFFu;
  // If the day colour were black, the comparison below could not tell it from an empty table
  // entry.
  ASSERT_NE(day, 0u);
  // Type 7 in the list is "7 70 80 700": 7, 70 and 80 in hex are 07, 46 and 50, and 700 is the
  // distance. The day's colour comes with distance 0. The top byte is masked off because only the
  // colour is compared.
  EXPECT_EQ(host.fog.Target().m_Colour & 0x00FFFFFFu, c.dayColour ? day : 0x074650u);
  EXPECT_FLOAT_EQ(host.fog.Target().m_Distance, c.dayColour ? 0.0f : 700.0f);
}

// Type 7 is the last of the 8 listed and 8 the first one missing.
const FogTypeCase kFogTypes[] = {
    {"InTheList", 7, 7, 0, false},   {"NoType", 0, 0, 0, true},   {"PastTheList", 8, 0, 1, true},
    {"PastTheTable", 100, 0, 1, true}, {"Huge", 0xFFFFFFFFu, 0, 1, true},
};
INSTANTIATE_TEST_SUITE_P(Types, SceneFogTypeTest, testing::ValuesIn(kFogTypes),
                         [](const auto& info) { return std::string(info.param.name); });

// Type 3 is in the default list, so the error here comes from the refused list and not from the
// number. The load still succeeds, with the scene's fog type set to 0.
TEST(SceneFogTypeListTest, ATypeIsMissingWhenTheListCouldNotBeRead) {
  FakeHost host("fog\r\n");  // refused at its first line
  TestScene scene;
  scene.SetEngine(&host, nullptr);
  hx::data::EnvironmentDesc env;
  env.fogId = 3;
  SceneFileDesc desc;
  desc.chunks = {{0, hx::data::WriteEnvironmentChunk(env, 15)}};
  const std::vector<uint8_t> bytes = WriteSceneFile(desc);
  ASSERT_EQ(scene.Load("maps\\test.bsc", bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
  EXPECT_EQ(scene.m_FogId, 0u);
  EXPECT_EQ(host.log.Count("ERROR:: Fog type 3 is not in the fog list (0 types)"), 1) << host.log.All();
}

// The description has no keys for any track. An empty list leaves a track as it was, so the key
// set by hand at time 100 survives the load.
TEST_F(SceneFileTest, EmptyKeyListKeepsTrack) {
  DayKey key{100.0f, {0.9f, 0.9f, 0.9f, 1.0f}};
  host.tracks[0].SetKeys(&key, 1);
  hx::data::EnvironmentDesc env;
  SceneFileDesc desc;
  desc.chunks = {{0, hx::data::WriteEnvironmentChunk(env, 15)}};
  ASSERT_EQ(LoadFile(desc), 0);
  EXPECT_FLOAT_EQ(host.tracks[0].Key(0).m_Time, 100.0f);
}

// countOverride replaces the key counts in the file, and -1 leaves them right; being 64 bits wide,
// the field can hold both -1 and 0xFFFFFFFF. cut is the number of bytes removed from the end.
struct EnvBadCase {
  const char* name;
  int64_t countOverride;
  size_t cut;
};
class EnvironmentBadTest : public SceneFileTest, public testing::WithParamInterface<EnvBadCase> {};

// A refused chunk fails the load and leaves the day colour tracks and the audio environment of
// the scene loaded before it.
TEST_P(EnvironmentBadTest, RefusedChunkFailsAndLeavesTheTracksAndSoundOfTheSceneBefore) {
  hx::data::EnvironmentDesc before;
  before.audio = 5;
  for (int t = 0; t < 9; ++t) before.tracks[t] = {{43200.0f, 0.1f * static_cast<float>(t), 0.2f, 0.3f}};
  SceneFileDesc first;
  first.chunks = {{0, hx::data::WriteEnvironmentChunk(before, 15)}};
  ASSERT_EQ(LoadFile(first), 0);

  hx::data::EnvironmentDesc env;
  // These lists also hold two keys, so the key count alone would not reveal an overwritten track.
  // The first key does: time 0 and red 0.9 here, against 43200 and a tenth of the track number
  // before.
  for (auto& track : env.tracks) track = {{0.0f, 0.9f, 0.9f, 0.9f}, {600.0f, 0.8f, 0.8f, 0.8f}};
  env.keyCountOverride = GetParam().countOverride;
  std::vector<uint8_t> payload = hx::data::WriteEnvironmentChunk(env, 15);
  payload.resize(payload.size() - GetParam().cut);
  SceneFileDesc desc;
  desc.chunks = {{0, payload}};
  EXPECT_TRUE(platform::Failed(LoadFile(desc)));
  EXPECT_EQ(host.log.Count("ERROR:: Environment chunk"), 1) << host.log.All();
  // The earlier file set 5, while a description left at its defaults carries 3.
  EXPECT_EQ(host.sound.environment, 5u);
  for (int t = 0; t < 9; ++t) {
    ASSERT_EQ(host.tracks[t].KeyCount(), 2u) << "track " << t;
    EXPECT_FLOAT_EQ(host.tracks[t].Key(0).m_Time, 43200.0f) << "track " << t;
    EXPECT_FLOAT_EQ(host.tracks[t].Key(0).m_Colour[0], 0.1f * static_cast<float>(t)) << "track " << t;
  }
}

// The last row cuts into track 6's list, after the lists of tracks 7 and 0 to 5.
const EnvBadCase kEnvBad[] = {
    {"KeyCountPastPayload", 0x10000000, 0}, {"HugeKeyCount", 0xFFFFFFFF, 0},
    {"MissingSkyValue3", -1, 2},            {"CutInNames", -1, 450},
    {"CutInTheLastKeyLists", -1, 60},
};
INSTANTIATE_TEST_SUITE_P(Bad, EnvironmentBadTest, testing::ValuesIn(kEnvBad),
                         [](const auto& info) { return std::string(info.param.name); });

// Version 5 records have no on-window, period or share, so those fields must read 0. In version 6
// the file's hours become seconds: 18 x 3600 = 64800 and 23 x 3600 = 82800.
TEST_F(SceneFileTest, LightsOfVersion5And6) {
  hx::data::LightDesc light;
  light.position[1] = 30.0f;
  light.flags = 1 | 2;
  light.startHour = 18.0f;
  light.endHour = 23.0f;
  light.period = 4.0f;
  light.onShare = 0.25f;
  hx::data::LightDesc unplaced;
  unplaced.placed = 0;
  for (uint32_t version : {5u, 6u}) {
    SceneFileDesc desc;
    desc.version = version;
    desc.chunks = {{2, hx::data::WriteLightChunk({light, unplaced}, version)}};
    // The order string would otherwise carry over from the version 5 load. The light count of 2
    // after the second load shows that lights are replaced and not added.
    scene.order.clear();
    ASSERT_EQ(LoadFile(desc), 0) << version;
    ASSERT_EQ(scene.m_Lights.size(), 2u);
    const SceneLight& l = scene.m_Lights[0];
    EXPECT_EQ(l.m_Id, 10u);
    EXPECT_EQ(scene.m_Lights[1].m_Id, 11u);
    EXPECT_FLOAT_EQ(l.m_Position.y, 30.0f);
    EXPECT_FLOAT_EQ(l.m_Ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(l.m_BaseAmbient.r, 0.3f);
    EXPECT_FLOAT_EQ(l.m_Diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(l.m_Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(l.m_Attenuation1, 0.5f);
    EXPECT_FLOAT_EQ(l.m_Attenuation2, 1.0f / 1000000.0f);
    EXPECT_FLOAT_EQ(l.m_WindowStart, version >= 6 ? 64800.0f : 0.0f);
    EXPECT_FLOAT_EQ(l.m_WindowEnd, version >= 6 ? 82800.0f : 0.0f);
    EXPECT_FLOAT_EQ(l.m_Period, version >= 6 ? 4.0f : 0.0f);
    EXPECT_FLOAT_EQ(l.m_OnShare, version >= 6 ? 0.25f : 0.0f);
    EXPECT_EQ(scene.order, "L");  // the unplaced light is never filed
  }
}

// With flag 1 the quadratic term is a reciprocal that range 0 turns into infinity; it is not
// clamped. Without the flag the terms are 0, 0.001 and 0, so range 0 causes no division.
TEST_F(SceneFileTest, RangeZeroWithAndWithoutAttenuationFlag) {
  hx::data::LightDesc withFlag;
  withFlag.range = 0.0f;
  withFlag.flags = 1;
  hx::data::LightDesc without = withFlag;
  without.flags = 0;
  SceneFileDesc desc;
  desc.chunks = {{2, hx::data::WriteLightChunk({withFlag, without}, 15)}};
  ASSERT_EQ(LoadFile(desc), 0);
  EXPECT_TRUE(std::isinf(scene.m_Lights[0].m_Attenuation2));
  EXPECT_FLOAT_EQ(scene.m_Lights[1].m_Attenuation0, 0.0f);
  EXPECT_FLOAT_EQ(scene.m_Lights[1].m_Attenuation1, 0.001f);
  EXPECT_FLOAT_EQ(scene.m_Lights[1].m_Attenuation2, 0.0f);
}

// count is the number of lights claimed, while two are always written; cut is the number of bytes
// removed from the end.
struct LightBadCase {
  const char* name;
  uint32_t version;
  int64_t count;
  size_t cut;
};
class LightChunkBadTest : public SceneFileTest, public testing::WithParamInterface<LightBadCase> {};

TEST_P(LightChunkBadTest, ShortPayloadFails) {
  std::vector<uint8_t> payload = hx::data::WriteLightChunk({{}, {}}, GetParam().version, GetParam().count);
  payload.resize(payload.size() - GetParam().cut);
  SceneFileDesc desc;
  desc.version = GetParam().version;
  desc.chunks = {{2, payload}};
  EXPECT_TRUE(platform::Failed(LoadFile(desc)));
}

// A version 6 record is longer than a version 5 one, so the length check has to follow the
// version: the rows cut the last record by 4 bytes and by 1.
const LightBadCase kLightBad[] = {
    {"CountAboveRecords", 6, 3, 0}, {"V6RecordShort", 6, 2, 4}, {"V5RecordShort", 5, 2, 1},
    {"HugeCount", 6, 0xFFFFFFFF, 0},
};
INSTANTIATE_TEST_SUITE_P(Bad, LightChunkBadTest, testing::ValuesIn(kLightBad),
                         [](const auto& info) { return std::string(info.param.name); });

// No file is loaded; the lists are filled by hand. PlaceObjects files sounds, events, billboards,
// groups, lights and boxes in that order. Two lights give one L because only the first is placed,
// and both sounds are filed although one has no instance.
TEST_F(SceneFileTest, PlaceObjectsOrderAndUnloadReleases) {
  scene.m_Sounds.resize(2);
  scene.m_Events.resize(1);
  scene.m_Billboards.resize(1);
  scene.m_Groups.resize(1);
  scene.m_Lights.resize(2);
  scene.m_Lights[0].m_Placed = 1;
  scene.m_Boxes.resize(1);
  auto* instance = reinterpret_cast<SoundInstance*>(&scene);  // never dereferenced
  scene.m_Sounds[0].instance = instance;
  scene.PlaceObjects();
  EXPECT_EQ(scene.order, "SSEBGLC");
  EXPECT_EQ(host.log.Count("Placing object into the scene..."), 1);
  scene.Unload();
  // Unload hands back only the sound that has an instance, then empties the lists.
  EXPECT_EQ(host.sound.cached, 1);
  EXPECT_TRUE(scene.m_Sounds.empty());
  EXPECT_TRUE(scene.m_Lights.empty());
  EXPECT_EQ(scene.m_Loaded, 0);
}

// Writes its tag into a shared string when rendered, so the string spells the draw order.
class CountingNode : public CBRG_SceneNode {
 public:
  CountingNode(std::string* order, char tag) : m_pOrder(order), m_Tag(tag) {}
  void Render(IBRG_WorldHost*, float) override { *m_pOrder += m_Tag; }
  std::string* m_pOrder;
  char m_Tag;
};

// Does the same for billboards and also keeps the cut-off it was given, which is a squared
// distance.
class CountingBillboard : public CBRG_BillboardNode {
 public:
  void Draw(IBRG_WorldHost*, float distanceSq, float cutOff) override {
    *order += tag;
    lastCutOff = cutOff;
    (void)distanceSq;
  }
  std::string* order = nullptr;
  char tag = 0;
  float lastCutOff = 0.0f;
};

TEST_F(SceneFileTest, RenderVisibleObjectsSortsAndCutsBillboards) {
  std::string order;
  CountingNode far(&order, 'f'), near(&order, 'n'), mid(&order, 'm');
  far.m_Distance = 300.0f;
  near.m_Distance = 10.0f;
  mid.m_Distance = 50.0f;
  for (CBRG_SceneNode* n : {static_cast<CBRG_SceneNode*>(&far), static_cast<CBRG_SceneNode*>(&near),
                            static_cast<CBRG_SceneNode*>(&mid)}) {
    // Marked as queued by hand, since no visibility pass runs here; rendering has to clear the
    // mark again.
    n->m_Queued = 1;
    scene.m_VisibleObjects.Push(n);
  }
  CountingBillboard big, small, close;
  big.order = small.order = close.order = &order;
  big.tag = 'B';
  small.tag = 'S';
  close.tag = 'C';
  big.m_DistanceSq = 15000.0f;  // cut-off 100^2 x 2
  big.m_SizeFactor = 2.0f;
  small.m_DistanceSq = 15000.0f;  // beyond 100^2 x 1
  close.m_DistanceSq = 400.0f;
  for (CountingBillboard* b : {&big, &small, &close}) {
    b->m_Queued = 1;
    scene.m_VisibleBillboards.Push(b);
  }
  scene.RenderVisibleObjects();
  // Objects come first, nearest to farthest, then the billboards, also nearest first. The limit is
  // the host's distance squared times the size factor: big at 15000 is within 100 x 100 x 2 =
  // 20000, but small at 15000 is beyond 10000 and is left out.
  EXPECT_EQ(order, "nmfCB");
  EXPECT_EQ(scene.m_Counts.objects, 3u);
  EXPECT_EQ(scene.m_Counts.billboards, 2u);
  EXPECT_EQ(far.m_Queued, 0);
  // A billboard beyond its limit is not drawn, but its mark is cleared all the same; left set, it
  // would still count as queued in the next frame.
  EXPECT_EQ(small.m_Queued, 0);
  EXPECT_FLOAT_EQ(big.lastCutOff, 20000.0f);
}

// Replaces the world hit test with a fixed answer and records the segment's start and length.
class FlareScene : public TestScene {
 public:
  int HitTestSegment(const CBRG_Vector3& from, const CBRG_Vector3&, float distance) override {
    lastFrom = from;
    lastDistance = distance;
    return blocked;
  }
  CBRG_Vector3 lastFrom{};
  float lastDistance = 0.0f;
  int blocked = 0;
};

TEST(SceneFlareTest, SunAndMoonFlareTests) {
  FakeHost host;
  FlareScene scene;
  scene.SetEngine(&host, nullptr);
  CBRG_Vector3 camera{0.0f, 0.0f, 0.0f};
  CBRG_Vector3 up{0.0f, 1.0f, 0.0f};
  CBRG_Vector3 ahead{0.0f, 0.0f, 1.0f};
  EXPECT_EQ(scene.TestSunFlare(camera, up, 0.0f, 0.0f), 0);       // not above the horizon
  EXPECT_EQ(scene.TestSunFlare(camera, up, 100.0f, 0.0f), 0);     // dot exactly 1
  EXPECT_EQ(scene.TestSunFlare(camera, ahead, 100.0f, 10.0f), 0);  // outside the cone
  EXPECT_EQ(scene.TestSunFlare(camera, up, 100.0f, 10.0f), 1);
  // The sun's segment starts 7 units from the camera towards the sun. With 100 up and 10 across,
  // the direction has length sqrt(10100) = 100.5, so the start is 7 x 100 / 100.5 = 6.97 high. The
  // moon's segment starts at the camera itself, at height 0.
  EXPECT_NEAR(scene.lastFrom.y, 7.0f * 100.0f / std::sqrt(10100.0f), 0.01f);
  // The segment is as long as the host's view distance.
  EXPECT_FLOAT_EQ(scene.lastDistance, 16000.0f);
  EXPECT_EQ(scene.TestMoonFlare(camera, up, 100.0f, 10.0f), 1);
  EXPECT_FLOAT_EQ(scene.lastFrom.y, 0.0f);
  // With the segment blocked, the same moon position that passed above gives no flare.
  scene.blocked = 1;
  EXPECT_EQ(scene.TestMoonFlare(camera, up, 100.0f, 10.0f), 0);
}

}  // namespace
