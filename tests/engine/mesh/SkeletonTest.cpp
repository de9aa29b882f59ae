// Skeletons: "BRGA" files fresh and appended, "BRAL" part lists with consolidation, clip
// timing, skipped chunks, and tables of refused files and lists. Every file is made by the
// data writer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"
#include "engine/mesh/Skeleton.h"
#include "tests/common/ModelFiles.h"
#include "tests/common/TempDir.h"

namespace {

using hx::data::BrgaBlock;
using hx::data::BrgaBone;
using hx::data::BrgaClip;
using hx::data::BrgaFile;
using hx::data::EventKeyRecord;
using platform::E_FAIL;
using platform::S_OK;

// Checks CBRG_Skeleton by writing animation files in memory, reading them back and comparing
// bones, tracks, clips and events. The helpers build on one another: bones from Arm and clips from
// Clips go through Block into File, and Read writes the result and hands it to the skeleton.
// Values encode where they belong, such as a position of (bone, clip, 0), so a track stored in the
// wrong slot shows up as a wrong number. Refusal tests also read into a skeleton that already
// holds clips and check that those survive. List tests put the parts on disk first, since lists
// name their parts by file.
std::vector<BrgaBone> Arm(uint32_t bones = 2) {
  std::vector<BrgaBone> arm;
  for (uint32_t b = 0; b < bones; ++b) {
    BrgaBone bone;
    bone.name = "bone" + std::to_string(b);
    bone.parent = static_cast<int32_t>(b) - 1;
    bone.position[0] = static_cast<float>(b);
    bone.bind[12] = -static_cast<float>(b);
    arm.push_back(bone);
  }
  return arm;
}

std::vector<BrgaClip> Clips(uint32_t count, const std::string& prefix = "clip", uint32_t frames = 2) {
  std::vector<BrgaClip> clips;
  // Odd clips have scale keys and even ones have none, so a file of two or more clips covers both
  // layouts.
  for (uint32_t c = 0; c < count; ++c) clips.push_back({prefix + std::to_string(c), frames, 33, c % 2});
  return clips;
}

// Bone b, clip c: the position (b, c, 0) in every frame.
BrgaBlock Block(uint32_t bone, uint32_t clip, const BrgaClip& header) {
  BrgaBlock block = hx::data::ConstantBlock(header, static_cast<float>(bone), static_cast<float>(clip), 0.0f);
  // The weight also names the clip: clip 1 gets 1.5 and clip 4 gets 4.5.
  block.weight = 0.5f + static_cast<float>(clip);
  return block;
}

BrgaFile File(uint32_t bones, uint32_t clips, const std::string& prefix = "clip") {
  BrgaFile file = hx::data::MakeBrga(Arm(bones), Clips(clips, prefix), Block);
  std::vector<hx::data::EventTrackRecord> tracks(clips);
  // Each clip's track holds one key at time 0 whose first parameter is the clip's index within
  // this file, so after an append it still tells which file's clip it came from.
  for (uint32_t c = 0; c < clips; ++c) tracks[c].push_back(EventKeyRecord{128, {c, 0}, 0, 0.0f});
  file.events = tracks;
  return file;
}

platform::HRESULT Read(CBRG_Skeleton& skeleton, const BrgaFile& file, int32_t append = 0, int32_t consolidate = 0) {
  const std::vector<uint8_t> image = hx::data::WriteBrga(file);
  return skeleton.ReadAnimation(image.data(), image.size(), append, consolidate);
}

TEST(SkeletonTest, AFreshFileGivesBonesClipsKeysAndEventTracks) {
  // Consolidation changes where track data is stored, not what it says, so the same values are
  // expected both ways; only the shared flag differs.
  for (int32_t consolidate : {0, 1}) {
    CBRG_Skeleton skeleton;
    ASSERT_EQ(Read(skeleton, File(3, 2), 0, consolidate), S_OK);
    ASSERT_EQ(skeleton.BoneCount(), 3u);
    ASSERT_EQ(skeleton.ClipCount(), 2u);
    const SkeletonBone& bone = skeleton.Bones()[2];
    EXPECT_STREQ(bone.name, "bone2");
    EXPECT_EQ(bone.index, 2);
    EXPECT_EQ(bone.parent, 1);
    // Element 12 of the flat bind matrix is row 3, column 0, the x translation, which Arm sets to
    // minus the bone index.
    EXPECT_EQ(bone.bind.m[3][0], -2.0f);
    EXPECT_EQ(bone.localPosition[0], 2.0f);
    EXPECT_EQ(skeleton.Bones()[1].children.Count(), 1u);
    EXPECT_EQ(skeleton.Bones()[1].children.First()->data, &bone);
    EXPECT_EQ(bone.positions.elements[1].keyCount, 2u);
    // Position keys are three floats each, so index 4 is y of the second key.
    EXPECT_EQ(bone.positions.elements[1].keys[4], 1.0f);  // frame 1, y = clip 1
    EXPECT_EQ(bone.rotations.elements[0].keys[3], 1.0f);
    EXPECT_EQ(bone.scales.elements[0].keyCount, 0u);       // clip 0 has no scale
    // Without scale keys the constant must be 1, or the bone would collapse.
    EXPECT_EQ(bone.scales.elements[0].constant[1], 1.0f);
    EXPECT_EQ(bone.scales.elements[1].keyCount, 2u);
    EXPECT_EQ(bone.weights.elements[1], 1.5f);
    EXPECT_EQ(bone.weights.shared, static_cast<uint32_t>(consolidate));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skeleton.Bones()) % 16, 0u);
    ASSERT_EQ(skeleton.EventTracks().Count(), 2u);
    EXPECT_EQ(skeleton.EventTracks().Tracks()[1].Keys()[0].command.params[0], 1u);
  }
}

TEST(SkeletonTest, Version102HasNoPositionFlags) {
  BrgaFile file = File(2, 1);
  file.version = 102;
  CBRG_Skeleton skeleton;
  ASSERT_EQ(Read(skeleton, file), S_OK);
  // Both frames come out as keys although the version stores no flag. Were a flag expected here,
  // the floats would be read from the wrong offset; keys[3] is x of frame 1, the bone index 1.
  EXPECT_EQ(skeleton.Bones()[1].positions.elements[0].keyCount, 2u);
  EXPECT_EQ(skeleton.Bones()[1].positions.elements[0].keys[3], 1.0f);
}

TEST(SkeletonTest, AVersion103BlockWithFlagZeroHoldsOneConstant) {
  BrgaFile file = File(2, 1);
  file.blocks[1][0].positionKeys = false;
  // One vector replaces the two per-frame keys. The rotation check below shows that the reader
  // stepped over just these three floats before going on.
  file.blocks[1][0].positions = {7.0f, 8.0f, 9.0f};
  CBRG_Skeleton skeleton;
  ASSERT_EQ(Read(skeleton, file), S_OK);
  const VectorTrack& track = skeleton.Bones()[1].positions.elements[0];
  EXPECT_EQ(track.keyCount, 0u);
  EXPECT_EQ(track.keys, nullptr);
  EXPECT_EQ(track.constant[2], 9.0f);
  EXPECT_EQ(skeleton.Bones()[1].rotations.elements[0].keyCount, 2u);
}

TEST(SkeletonTest, ClipTimingAndSkippedChunks) {
  BrgaFile file = File(1, 1);
  file.clips[0].frameTime = 33;
  file.clips[0].frameCount = 31;
  // The block is rebuilt because its key arrays must match the new frame count of 31.
  file.blocks[0][0] = hx::data::ConstantBlock(file.clips[0], 0, 0, 0);
  // An unknown chunk of five bytes, a size that is no multiple of four, so the reader has to skip
  // by the stored size.
  file.extraChunks.push_back({7, {1, 2, 3, 4, 5}});
  CBRG_Skeleton skeleton;
  ASSERT_EQ(Read(skeleton, file), S_OK);
  // 1000 / 33 is about 30.3 and is stored as the whole number 30.
  EXPECT_EQ(skeleton.Clips()[0].framesPerSecond, 30);
  // Duration counts the steps between frames, not the frames: 30 * 33 ms = 0.99 s. An index past
  // the last clip gives 0.
  EXPECT_FLOAT_EQ(skeleton.ClipDuration(0), 0.99f);
  EXPECT_EQ(skeleton.ClipDuration(1), 0.0f);
  EXPECT_EQ(skeleton.EventTracks().Count(), 1u);  // chunk 3 after the skipped one was read
  EXPECT_EQ(skeleton.EventTracks().Tracks()[0].Count(), 1);
}

TEST(SkeletonTest, AppendingFiveClipsToTwelveKeepsTheFirstFilesBones) {
  CBRG_Skeleton skeleton;
  ASSERT_EQ(Read(skeleton, File(3, 12), 0, 1), S_OK);
  // The same bone count lets the append through; the changed name and bind matrix of bone 2 must
  // not replace those of the first file.
  BrgaFile second = File(3, 5, "more");
  second.bones[2].name = "other";
  second.bones[2].bind[12] = 99.0f;
  ASSERT_EQ(Read(skeleton, second, 1, 1), S_OK);
  ASSERT_EQ(skeleton.ClipCount(), 17u);
  ASSERT_EQ(skeleton.EventTracks().Count(), 17u);
  EXPECT_STREQ(skeleton.Clips()[12].name, "more0");
  EXPECT_STREQ(skeleton.Clips()[16].name, "more4");
  // Track 16 is the appended file's clip 4 (12 + 4), and its parameter is still 4; track 11 is the
  // first file's last.
  EXPECT_EQ(skeleton.EventTracks().Tracks()[16].Keys()[0].command.params[0], 4u);
  EXPECT_EQ(skeleton.EventTracks().Tracks()[11].Keys()[0].command.params[0], 11u);
  const SkeletonBone& bone = skeleton.Bones()[2];
  EXPECT_STREQ(bone.name, "bone2");
  EXPECT_EQ(bone.bind.m[3][0], -2.0f);
  EXPECT_EQ(bone.positions.count, 17u);
  // y is the clip's index in its own file, hence 4 for element 16 and not 16.
  EXPECT_EQ(bone.positions.elements[16].keys[1], 4.0f);
  EXPECT_EQ(bone.positions.elements[11].keys[1], 11.0f);  // pooled keys of the first file
  EXPECT_EQ(bone.weights.elements[16], 4.5f);
  EXPECT_EQ(bone.weights.elements[3], 3.5f);
}

TEST(SkeletonTest, AnAppendWithAnotherBoneCountIsRefusedAndTheClipsKept) {
  CBRG_Skeleton skeleton;
  ASSERT_EQ(Read(skeleton, File(3, 4)), S_OK);
  // Three bones are held and the file brings two, so its tracks can't be matched to bones.
  EXPECT_EQ(Read(skeleton, File(2, 5), 1), E_FAIL);
  EXPECT_EQ(skeleton.ClipCount(), 4u);
  EXPECT_EQ(skeleton.BoneCount(), 3u);
  EXPECT_EQ(skeleton.Bones()[2].positions.elements[3].keys[1], 3.0f);
}

// A failed append leaves no track of the refused file behind: a later append's constant
// clip stands at its constant, not at the refused file's keys.
TEST(SkeletonTest, ARefusedAppendRestoresEveryTrackAndEventTrackToTheClipCount) {
  CBRG_Skeleton skeleton;
  ASSERT_EQ(Read(skeleton, File(2, 2)), S_OK);
  BrgaFile refused = File(2, 1, "bad");
  // Values found nowhere else, so any key left over from the refused file would be recognised.
  refused.blocks[1][0].positions = {70.0f, 71.0f, 72.0f, 70.0f, 71.0f, 72.0f};
  refused.events->resize(2);  // more tracks than the file's clips: refused after chunk 0
  ASSERT_EQ(Read(skeleton, refused, 1), E_FAIL);
  const SkeletonBone& bone = skeleton.Bones()[1];
  EXPECT_EQ(skeleton.ClipCount(), 2u);
  // The refused clip had already been read by the time its events failed, so each track list has
  // to shrink back to the two clips held.
  EXPECT_EQ(bone.positions.count, 2u);
  EXPECT_EQ(bone.rotations.count, 2u);
  EXPECT_EQ(bone.scales.count, 2u);
  EXPECT_EQ(bone.weights.count, 2u);
  EXPECT_EQ(skeleton.EventTracks().Count(), 2u);

  BrgaFile later = File(2, 1, "later");
  later.blocks[1][0].positionKeys = false;
  later.blocks[1][0].positions = {4.0f, 5.0f, 6.0f};
  ASSERT_EQ(Read(skeleton, later, 1), S_OK);
  ASSERT_EQ(skeleton.ClipCount(), 3u);
  // Element 2 is the very slot the refused clip had used; a leftover key pointer there would win
  // over the new constant.
  const VectorTrack& track = skeleton.Bones()[1].positions.elements[2];
  EXPECT_EQ(track.keys, nullptr);
  EXPECT_EQ(track.keyCount, 0u);
  EXPECT_EQ(track.constant[0], 4.0f);
  EXPECT_EQ(skeleton.EventTracks().Count(), 3u);
  AnimPlayState state;
  ASSERT_EQ(skeleton.StartClip(2, 0.0f, 1, &state), S_OK);
  skeleton.Advance(0.0f, CBRG_Matrix(), &state);
  // World positions add up along the hierarchy, so subtracting the root's x leaves the child's own
  // 4.
  EXPECT_FLOAT_EQ(skeleton.Bones()[1].world.m[3][0] - skeleton.Bones()[0].world.m[3][0], 4.0f);
}

// Two skeleton chunks in one image: the second would read its clips over the first one's
// tracks (and, consolidating, over freed pools). Both kinds are refused, read fresh with and
// without consolidation and appended.
struct TwoChunkCase {
  const char* name;
  void (*second)(BrgaFile&);  // what the second chunk's clip differs in
};
// GoogleTest finds this overload by argument type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const TwoChunkCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> TwoSkeletonChunks(void (*second)(BrgaFile&)) {
  BrgaFile first = File(2, 1);
  // The first chunk's clip carries scale keys, two frames of three floats, so a second chunk
  // without scale really differs from it.
  first.clips[0].hasScale = 1;
  for (auto& bone : first.blocks) bone[0].scales.assign(6, 2.0f);
  BrgaFile other = File(2, 1);
  // Without events the image ends with its skeleton chunk, so the bytes copied below hold nothing
  // else.
  other.events.reset();
  second(other);
  const std::vector<uint8_t> image = hx::data::WriteBrga(other);
  // The chunk size sits at offset 20, so byte 24 is where the first chunk's contents begin. They
  // are added again as a chunk of kind 0, the skeleton kind.
  first.extraChunks.push_back({0, std::vector<uint8_t>(image.begin() + 24, image.end())});
  return hx::data::WriteBrga(first);
}

const TwoChunkCase kTwoChunkCases[] = {
    {"SecondWithConstantPosition",
     [](BrgaFile& f) {
       for (auto& bone : f.blocks) {
         bone[0].positionKeys = false;
         bone[0].positions = {4.0f, 5.0f, 6.0f};
       }
     }},
    {"SecondWithoutScale", [](BrgaFile& f) { f.clips[0].hasScale = 0; }},
};

class SkeletonTwoChunkTest : public ::testing::TestWithParam<TwoChunkCase> {};

TEST_P(SkeletonTwoChunkTest, IsRefusedFreshAndAppended) {
  const std::vector<uint8_t> image = TwoSkeletonChunks(GetParam().second);
  for (int32_t consolidate : {0, 1}) {
    CBRG_Skeleton skeleton;
    EXPECT_EQ(skeleton.ReadAnimation(image.data(), image.size(), 0, consolidate), E_FAIL) << consolidate;
  }
  CBRG_Skeleton held;
  // The held skeleton is consolidated and the refused append is not, so the failure must also
  // leave pooled tracks usable.
  ASSERT_EQ(Read(held, File(2, 2), 0, 1), S_OK);
  EXPECT_EQ(held.ReadAnimation(image.data(), image.size(), 1, 0), E_FAIL);
  EXPECT_EQ(held.ClipCount(), 2u);
  EXPECT_EQ(held.Bones()[1].positions.count, 2u);
  AnimPlayState state;
  ASSERT_EQ(held.StartClip(1, 0.0f, 1, &state), S_OK);
  held.Advance(0.0f, CBRG_Matrix(), &state);
  // Clip 1 places both bones at a local y of 1, so the child's world y is 2, and 2 - 1 shows the
  // old keys are still played.
  EXPECT_FLOAT_EQ(held.Bones()[1].world.m[3][1] - held.Bones()[0].world.m[3][1], 1.0f);
}
// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Images, SkeletonTwoChunkTest, ::testing::ValuesIn(kTwoChunkCases),
                         [](const auto& info) { return std::string(info.param.name); });

class SkeletonListTest : public ::testing::Test {
 protected:
  void SetUp() override { fileSystem.AddSearchDir(dir.Path().c_str()); }
  void WriteList(const std::string& name, const std::vector<BrgaFile>& parts) {
    hx::data::BralFile list;
    for (uint32_t p = 0; p < parts.size(); ++p) {
      // Part names come from the list's name and the part number: walk.bal gives walk0.bra and
      // walk1.bra.
      list.parts.push_back(hx::data::PartFileName(name, p, "bra"));
      dir.Write(list.parts.back(), hx::test::AsString(hx::data::WriteBrga(parts[p])));
    }
    dir.Write(name, hx::test::AsString(hx::data::WriteBral(list)));
  }
  hx::test::TempDir dir;
  CBRG_FileSystem fileSystem;
};

TEST_F(SkeletonListTest, PartsAreAppendedInOrderAndConsolidated) {
  WriteList("walk.bal", {File(2, 7, "a"), File(2, 3, "b")});
  EXPECT_EQ(hx::data::PartFileName("walk.bal", 1, "bra"), "walk1.bra");
  CBRG_Skeleton skeleton;
  ASSERT_EQ(skeleton.ReadAnimationList("walk.bal", 0, &fileSystem, 1), S_OK);
  EXPECT_STREQ(skeleton.Name(), "walk.bal");
  ASSERT_EQ(skeleton.ClipCount(), 10u);
  // The first part fills clips 0 to 6, so the second one starts at 7.
  EXPECT_STREQ(skeleton.Clips()[7].name, "b0");
  EXPECT_TRUE(skeleton.Consolidated());
  for (uint32_t b = 0; b < 2; ++b) {
    const SkeletonBone& bone = skeleton.Bones()[b];
    EXPECT_EQ(bone.positions.shared, 1u);
    EXPECT_EQ(bone.rotations.shared, 1u);
    EXPECT_EQ(bone.scales.shared, 1u);
    EXPECT_EQ(bone.weights.shared, 1u);
    // With the keys in the bone's shared pool, no single track may own them, or they would be
    // freed track by track.
    for (uint32_t c = 0; c < 10; ++c) EXPECT_EQ(bone.positions.elements[c].ownsKeys, 0u);
    EXPECT_EQ(bone.positions.elements[8].keys[1], 1.0f);  // clip 1 of the second part
    // Clip 9 is clip 2 of the second part, and 0.5 + 2 = 2.5.
    EXPECT_EQ(bone.weights.elements[9], 2.5f);
  }
  EXPECT_EQ(skeleton.EventTracks().Count(), 10u);
  EXPECT_EQ(skeleton.EventTracks().Tracks()[9].Keys()[0].command.params[0], 2u);
}

TEST_F(SkeletonListTest, ASingleFileReadsThroughTheListEntry) {
  dir.Write("one.bra", hx::test::AsString(hx::data::WriteBrga(File(2, 2))));
  CBRG_Skeleton skeleton;
  // A plain animation file is accepted where a list is expected, and the consolidate argument
  // applies to it too.
  ASSERT_EQ(skeleton.ReadAnimationList("one.bra", 0, &fileSystem, 1), S_OK);
  EXPECT_EQ(skeleton.ClipCount(), 2u);
  EXPECT_TRUE(skeleton.Consolidated());
  EXPECT_EQ(skeleton.ReadAnimationList("missing.bra", 0, &fileSystem, 1), E_FAIL);
}

// ---- Refused files -------------------------------------------------------------------------

struct BadFile {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  // A case is expected to fail both ways unless it says otherwise, so only the exceptions spell
  // out these two flags.
  bool freshRefused = true;
  bool appendRefused = true;  // an append stores no bone headers, so their hierarchy is moot
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

// For faults the writer can be told to produce: the description is changed first and then written
// as a whole.
std::vector<uint8_t> Written(std::function<void(BrgaFile&)> change) {
  BrgaFile file = File(3, 2);
  change(file);
  return hx::data::WriteBrga(file);
}

// For faults in the finished bytes, such as the magic or a chunk size: one 32-bit value is
// overwritten and the rest stays valid.
std::vector<uint8_t> Patched(size_t offset, uint32_t value) {
  std::vector<uint8_t> image = hx::data::WriteBrga(File(3, 2));
  hx::test::PatchU32(image, offset, value);
  return image;
}

// Cases start from a valid file of 3 bones and 2 clips and break one thing, so the refusal has one
// cause. The huge counts also test the size arithmetic: 0x40000000 frames at 16 bytes per rotation
// key is 2 to the power 34, which wraps to 0 in 32 bits and would seem to fit. BlockPastTheChunk
// shortens the last bone's last clip, so the data runs out only at the very end.
const BadFile kBadFiles[] = {
    {"WrongMagic", [] { return Patched(0, 0x41475241); }},
    {"Version104", [] { return Written([](BrgaFile& f) { f.version = 104; }); }},
    {"NoBones", [] { return Written([](BrgaFile& f) { f.boneCount = 0; }); }},
    {"NoClips", [] { return Written([](BrgaFile& f) { f.clipCount = 0; }); }},
    {"BoneCountTheImageCannotHold", [] { return Written([](BrgaFile& f) { f.boneCount = 0x10000000; }); }},
    {"FrameTimeZero", [] { return Written([](BrgaFile& f) { f.clips[1].frameTime = 0; }); }},
    {"FrameCountZero", [] { return Written([](BrgaFile& f) { f.clips[0].frameCount = 0; }); }},
    {"ChunkSizeBelowEight", [] { return Patched(20, 4); }},
    {"ChunkPastTheImage", [] { return Patched(20, 0x10000); }},
    {"ClipHeadersPastTheChunk", [] { return Written([](BrgaFile& f) { f.clipCount = 200; }); }},
    {"BoneIndexOutOfPlace", [] { return Written([](BrgaFile& f) { f.bones[1].index = 2; }); }},
    {"BlockPastTheChunk", [] { return Written([](BrgaFile& f) { f.blocks[2][1].rotations.pop_back(); }); }},
    {"FrameCountPastTheChunk", [] { return Written([](BrgaFile& f) { f.clips[0].frameCount = 0x40000000; }); }},
    {"ParentCycle",
     [] {
       // Bones 1 and 2 name each other as parent, so neither leads to a root and a walk up the
       // hierarchy would not end.
       return Written([](BrgaFile& f) {
         f.bones[1].parent = 2;
         f.bones[2].parent = 1;
       });
     },
     true, false},
    {"OwnParent", [] { return Written([](BrgaFile& f) { f.bones[0].parent = 0; }); }, true, false},
    // A fresh read rebuilds the event tracks to the record's count; an append must fit it.
    {"EventRecordWithMoreTracksThanClips", [] { return Written([](BrgaFile& f) { f.events->resize(3); }); }, false,
     true},
};

class SkeletonBadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(SkeletonBadFileTest, IsRefused) {
  const std::vector<uint8_t> image = GetParam().make();
  for (int32_t consolidate : {0, 1}) {
    CBRG_Skeleton skeleton;
    // The result is compared with the case's flag instead of with E_FAIL directly, because some
    // cases are accepted in one of the two modes.
    EXPECT_EQ(skeleton.ReadAnimation(image.data(), image.size(), 0, consolidate) == E_FAIL, GetParam().freshRefused);
  }
  // Appended to a skeleton that holds clips: refused, and the clips stay.
  CBRG_Skeleton held;
  ASSERT_EQ(Read(held, File(3, 2)), S_OK);
  const bool refused = held.ReadAnimation(image.data(), image.size(), 1, 0) == E_FAIL;
  EXPECT_EQ(refused, GetParam().appendRefused);
  // An accepted append adds clips, so the old count is expected only after a refusal.
  if (refused) {
    EXPECT_EQ(held.ClipCount(), 2u);
  }
}
INSTANTIATE_TEST_SUITE_P(Files, SkeletonBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadList {
  const char* name;
  hx::data::BralFile list;
};
void PrintTo(const BadList& c, std::ostream* os) { *os << c.name; }

// Fields are the version, a part count to write in place of the real one, and the part names.
// part0.bra is a readable file, so lists that name it fail for their version, their count or a
// later entry.
const BadList kBadLists[] = {
    {"Version101", {101, std::nullopt, {"part0.bra"}}},
    {"NoParts", {100, std::nullopt, {}}},
    {"MorePartsThanNames", {100, 3, {"part0.bra"}}},
    {"MissingPart", {100, std::nullopt, {"part0.bra", "nothere.bra"}}},
    {"PartOutsideTheFolders", {100, std::nullopt, {"part0.bra", "../part0.bra"}}},
    {"AbsolutePart", {100, std::nullopt, {"/etc/passwd"}}},
    {"EmptyPartName", {100, std::nullopt, {""}}},
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second Test base
// beside the one from SkeletonListTest.
class SkeletonBadListTest : public SkeletonListTest, public ::testing::WithParamInterface<BadList> {};

TEST_P(SkeletonBadListTest, IsRefused) {
  // Written for every case, so a missing first part can't be what causes the refusal.
  dir.Write("part0.bra", hx::test::AsString(hx::data::WriteBrga(File(2, 2))));
  dir.Write("list.bal", hx::test::AsString(hx::data::WriteBral(GetParam().list)));
  CBRG_Skeleton skeleton;
  EXPECT_EQ(skeleton.ReadAnimationList("list.bal", 0, &fileSystem, 1), E_FAIL);
}
INSTANTIATE_TEST_SUITE_P(Lists, SkeletonBadListTest, ::testing::ValuesIn(kBadLists),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
