// Animation paths: both block layouts, starting tracks, evaluation at and past the end with
// and without looping, and refused files.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/FileSystem.h"
#include "engine/mesh/AnimPath.h"
#include "tests/common/ModelFiles.h"
#include "tests/common/TempDir.h"
#include "tools/writers/DataWriters.h"

namespace {

using hx::data::BrgpFile;
using hx::data::BrgpTrack;
using platform::E_FAIL;
using platform::S_OK;

// 21 frames of 100 ms (2 s): x = frame, scaled 2 in y when it has scale.
BrgpTrack Track(bool scale) {
  BrgpTrack track;
  track.name = "fly";
  // 21 frames have 20 gaps of 0.1 s between them, which gives the 2 s.
  track.frameCount = 21;
  track.frameTime = 100;
  track.hasScale = scale ? 1 : 0;
  for (uint32_t f = 0; f < track.frameCount; ++f) {
    track.positions.insert(track.positions.end(), {static_cast<float>(f), 0.0f, 0.0f});
    track.rotations.insert(track.rotations.end(), {0.0f, 0.0f, 0.0f, 1.0f});
    // The scale keys go with the hasScale flag; both have to agree for the written block to match
    // its header.
    if (scale) track.scales.insert(track.scales.end(), {1.0f, 2.0f, 1.0f});
  }
  return track;
}

// The image dies when this returns, while the tests go on evaluating tracks, so the path has to
// keep its own copy of the keys.
platform::HRESULT Read(CBRG_AnimPath& path, const BrgpFile& file) {
  const std::vector<uint8_t> image = hx::data::WriteBrgp(file);
  return path.Read(image.data(), image.size());
}

TEST(AnimPathTest, BothBlockLayoutsRead) {
  const BrgpFile v100{100, std::nullopt, {Track(false), Track(false)}};
  // 12 bytes of file header, then per track 72 bytes and 28 per frame: three floats of position
  // and four of rotation.
  EXPECT_EQ(hx::data::WriteBrgp(v100).size(), 12u + 2 * (72 + 28 * 21));
  CBRG_AnimPath path;
  ASSERT_EQ(Read(path, v100), S_OK);
  EXPECT_EQ(path.TrackCount(), 2u);
  // 1000 ms divided by 100 ms per frame.
  EXPECT_EQ(path.Tracks()[1].framesPerSecond, 10);
  EXPECT_FLOAT_EQ(path.Tracks()[1].duration, 2.0f);

  const BrgpFile v101{101, std::nullopt, {Track(true)}};
  // Version 101 has a block header 4 bytes longer, and a scaled frame takes 12 bytes more: 28 + 12
  // = 40.
  EXPECT_EQ(hx::data::WriteBrgp(v101).size(), 12u + 76 + 40 * 21);
  ASSERT_EQ(Read(path, v101), S_OK);
  // A second Read replaces the two earlier tracks; appending would give 3.
  EXPECT_EQ(path.TrackCount(), 1u);
  AnimLayer layer;
  ASSERT_EQ(path.StartTrack(&layer, 0, 0.0f, 0), 1);
  CBRG_Matrix m;
  path.EvaluateTrack(&layer, 0.55f, &m);
  // 0.55 s is halfway between frames 5 and 6, so x is interpolated to 5.5. The rotation is
  // identity, which leaves the y scale of 2 bare in m[1][1].
  EXPECT_NEAR(m.m[3][0], 5.5f, 1e-4f);
  EXPECT_NEAR(m.m[1][1], 2.0f, 1e-5f);
}

// With one track, index 1 is the first that is out of range. The marker 7 shows that a refused
// start writes nothing to the layer.
TEST(AnimPathTest, StartTrackAtTheCountLeavesTheLayer) {
  CBRG_AnimPath path;
  ASSERT_EQ(Read(path, BrgpFile{100, std::nullopt, {Track(false)}}), S_OK);
  AnimLayer layer;
  layer.clip = 7;
  EXPECT_EQ(path.StartTrack(&layer, 1, 3.0f, 1), 0);
  EXPECT_EQ(layer.clip, 7);
  EXPECT_EQ(layer.clips, nullptr);
}

// Started at 10 and asked at 13, the track is 3 s in, 1 s past its end. Without looping it stays
// at frame 20 and returns 1; with looping 3 - 2 = 1 s gives frame 10 and returns 0.
TEST(AnimPathTest, PastTheEndANonLoopingTrackHoldsItsLastKeyAndALoopingOneWraps) {
  CBRG_AnimPath path;
  ASSERT_EQ(Read(path, BrgpFile{100, std::nullopt, {Track(false)}}), S_OK);
  AnimLayer layer;
  CBRG_Matrix m;
  ASSERT_EQ(path.StartTrack(&layer, 0, 10.0f, 0), 1);
  EXPECT_EQ(path.EvaluateTrack(&layer, 13.0f, &m), 1);
  EXPECT_NEAR(m.m[3][0], 20.0f, 1e-4f);
  ASSERT_EQ(path.StartTrack(&layer, 0, 10.0f, 1), 1);
  EXPECT_EQ(path.EvaluateTrack(&layer, 13.0f, &m), 0);
  EXPECT_NEAR(m.m[3][0], 10.0f, 1e-4f);
  EXPECT_EQ(path.EvaluateTrack(&layer, 9.0f, &m), 0);  // before the start: time 0
  EXPECT_NEAR(m.m[3][0], 0.0f, 1e-4f);
}

TEST(AnimPathTest, LoadReadsThroughTheFileSystem) {
  hx::test::TempDir dir;
  CBRG_FileSystem fileSystem;
  fileSystem.AddSearchDir(dir.Path().c_str());
  dir.Write("fly.bpt", hx::test::AsString(hx::data::WriteBrgp(BrgpFile{101, std::nullopt, {Track(true)}})));
  CBRG_AnimPath path;
  // A name found in no search folder gives an error, and the same object can still load another
  // file afterwards.
  EXPECT_EQ(path.Load("missing.bpt", &fileSystem), E_FAIL);
  EXPECT_EQ(path.Load("fly.bpt", &fileSystem), S_OK);
  EXPECT_EQ(path.TrackCount(), 1u);
}

// Holds a function instead of the bytes, so the image is built when its test runs.
struct BadPath {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
};
void PrintTo(const BadPath& c, std::ostream* os) { *os << c.name; }

// Starts from a valid file with one scaled and one unscaled track. The change is made before
// writing, so header values can contradict the data that follows.
std::vector<uint8_t> Changed(std::function<void(BrgpFile&)> change) {
  BrgpFile file{101, std::nullopt, {Track(true), Track(false)}};
  change(file);
  return hx::data::WriteBrgp(file);
}

// Versions 99 and 102 lie just outside the two accepted ones. KeysPastTheImage drops one float
// from the last track, so the image ends 4 bytes early. In HugeFrameCount, 0x40000000 frames of 28
// or 40 bytes are multiples of 2^32: a size computed in 32 bits would wrap to 0 and seem to fit.
const BadPath kBadPaths[] = {
    {"WrongMagic", [] {
       std::vector<uint8_t> image = Changed([](BrgpFile&) {});
       // Changed in the finished image, as the last of the four magic bytes.
       image[3] = 'Q';
       return image;
     }},
    {"Version99", [] { return Changed([](BrgpFile& f) { f.version = 99; }); }},
    {"Version102", [] { return Changed([](BrgpFile& f) { f.version = 102; }); }},
    {"NoTracks", [] { return Changed([](BrgpFile& f) { f.trackCount = 0; }); }},
    {"TrackCountPastTheImage", [] { return Changed([](BrgpFile& f) { f.trackCount = 3; }); }},
    {"FrameTimeZero", [] { return Changed([](BrgpFile& f) { f.tracks[1].frameTime = 0; }); }},
    {"FrameCountZero", [] { return Changed([](BrgpFile& f) { f.tracks[0].frameCount = 0; }); }},
    {"KeysPastTheImage", [] { return Changed([](BrgpFile& f) { f.tracks[1].rotations.pop_back(); }); }},
    {"HugeFrameCount", [] { return Changed([](BrgpFile& f) { f.tracks[0].frameCount = 0x40000000; }); }},
};

class AnimPathBadFileTest : public ::testing::TestWithParam<BadPath> {};

TEST_P(AnimPathBadFileTest, IsRefusedAndLeavesNoTracks) {
  const std::vector<uint8_t> image = GetParam().make();
  CBRG_AnimPath path;
  EXPECT_EQ(path.Read(image.data(), image.size()), E_FAIL);
  // Also holds where the first track is good and the second is not: a refused file leaves no
  // partial list, so starting track 0 fails as well.
  EXPECT_EQ(path.TrackCount(), 0u);
  AnimLayer layer;
  EXPECT_EQ(path.StartTrack(&layer, 0, 0.0f, 0), 0);
}
INSTANTIATE_TEST_SUITE_P(Files, AnimPathBadFileTest, ::testing::ValuesIn(kBadPaths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
