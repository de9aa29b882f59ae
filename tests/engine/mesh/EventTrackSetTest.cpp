// Event track sets: growth, the file record with its first index, copies, firing one clip,
// and refused records.
#include <gtest/gtest.h>

#include <vector>

#include "engine/mesh/EventTrackSet.h"
#include "tools/writers/DataWriters.h"

namespace {

using hx::data::EventKeyRecord;
using hx::data::EventTrackRecord;
using hx::data::WriteEventTrackSet;

// Event tracks are built as records, turned into bytes by the data writer, loaded into a set and
// then read back or fired into a receiver that notes what it was given. Grow has to come before
// Assign, since a set without tracks takes nothing from a record. The table of bad records runs
// through one parameterised test, which loads a good set first and then checks that the refused
// bytes changed none of it.
struct Fired {
  uint32_t id;
  float lateness;
};

class RecordingReceiver : public IBRG_CommandReceiver {
 public:
  // Copies the id out at once, so the list stays usable whatever later happens to the set that
  // owns the key.
  void ExecuteCommand(EventKey* key, float lateness, const EventSource&) override {
    fired.push_back({key->command.id, lateness});
  }
  std::vector<Fired> fired;
};

// The second value is id + 1, so a test can tell the two fields apart: key 1 must read back with
// params[0] equal to 2.
EventKeyRecord Key(uint32_t id, float time) {
  EventKeyRecord key;
  key.id = id;
  key.params[0] = id + 1;
  key.target = 0xDEADBEEF;  // never a pointer
  key.time = time;
  return key;
}

// The bytes die when this returns, while the tests read the keys afterwards, so the set must hold
// its own copies and no pointers into the record.
bool Assign(CBRG_EventTrackSet& set, const std::vector<EventTrackRecord>& tracks, uint32_t first) {
  const std::vector<uint8_t> record = WriteEventTrackSet(tracks);
  return set.Assign(record.data(), record.size(), first);
}

TEST(EventTrackSetTest, FirstIndexZeroRebuildsTheSetToTheRecordsTracks) {
  CBRG_EventTrackSet set;
  // One track is fewer than the record's three: with first index 0 the record decides the count,
  // not the earlier Grow.
  set.Grow(1);
  ASSERT_TRUE(Assign(set, {{Key(1, 0.5f)}, {}, {Key(2, 0.1f), Key(3, 0.2f)}}, 0));
  ASSERT_EQ(set.Count(), 3u);
  EXPECT_EQ(set.Tracks()[0].Count(), 1);
  EXPECT_EQ(set.Tracks()[0].Keys()[0].command.target, nullptr);
  EXPECT_EQ(set.Tracks()[0].Keys()[0].command.params[0], 2u);
  // A track with key count 0 takes 4 bytes and gets no key array.
  EXPECT_EQ(set.Tracks()[1].Count(), 0);
  EXPECT_EQ(set.Tracks()[1].Keys(), nullptr);
  EXPECT_EQ(set.Tracks()[2].Count(), 2);
}

TEST(EventTrackSetTest, AppendingFillsTheNewTracksAndLeavesTheOldOnes) {
  CBRG_EventTrackSet set;
  set.Grow(6);
  std::vector<EventTrackRecord> six;
  for (uint32_t i = 0; i < 6; ++i) six.push_back({Key(i, 0.0f)});
  ASSERT_TRUE(Assign(set, six, 0));
  // Grow adds to the present count, 6 + 4 = 10, and the next record starts at 6, the first of the
  // new tracks.
  set.Grow(4);
  ASSERT_TRUE(Assign(set, {{Key(60, 0.0f)}, {Key(70, 0.0f)}, {Key(80, 0.0f)}, {Key(90, 0.0f)}}, 6));
  ASSERT_EQ(set.Count(), 10u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(set.Tracks()[i].Keys()[0].command.id, i);
  for (uint32_t i = 6; i < 10; ++i) EXPECT_EQ(set.Tracks()[i].Keys()[0].command.id, i * 10);
}

TEST(EventTrackSetTest, ASetWithoutTracksReadsNothing) {
  CBRG_EventTrackSet set;
  // No Grow came before, so even first index 0 builds nothing; the call still counts as a success.
  EXPECT_TRUE(Assign(set, {{Key(1, 0.0f)}}, 0));
  EXPECT_EQ(set.Count(), 0u);
}

TEST(EventTrackSetTest, FiringAClipPastTheTracksOrWithoutAReceiverDoesNothing) {
  CBRG_EventTrackSet set;
  set.Grow(7);
  std::vector<EventTrackRecord> tracks(7, EventTrackRecord{Key(5, 0.5f), Key(6, 0.5f)});
  ASSERT_TRUE(Assign(set, tracks, 0));
  RecordingReceiver receiver;
  // Seven tracks make clips 0 to 6 valid, so 7 is the first one past the end.
  set.FireClip(&receiver, 7, 0.0f, 1.0f);
  set.FireClip(nullptr, 0, 0.0f, 1.0f);
  EXPECT_TRUE(receiver.fired.empty());
  // Keys at 0.5 and 0.5 with the window [0.4, 0.5] both fire with lateness 0.
  set.FireClip(&receiver, 6, 0.4f, 0.5f);
  ASSERT_EQ(receiver.fired.size(), 2u);
  EXPECT_EQ(receiver.fired[0].id, 5u);
  EXPECT_EQ(receiver.fired[1].id, 6u);
  EXPECT_EQ(receiver.fired[0].lateness, 0.0f);
  EXPECT_EQ(receiver.fired[1].lateness, 0.0f);
}

TEST(EventTrackSetTest, CopyFromDuplicatesEveryTracksKeys) {
  CBRG_EventTrackSet set;
  set.Grow(2);
  ASSERT_TRUE(Assign(set, {{Key(1, 0.1f)}, {Key(2, 0.2f), Key(3, 0.3f)}}, 0));
  CBRG_EventTrackSet copy;
  // Five tracks beforehand show that CopyFrom replaces the old content: the count drops to 2.
  copy.Grow(5);
  copy.CopyFrom(set);
  ASSERT_EQ(copy.Count(), 2u);
  EXPECT_NE(copy.Tracks()[1].Keys(), set.Tracks()[1].Keys());
  EXPECT_EQ(copy.Tracks()[1].Keys()[1].command.id, 3u);
  // Freeing the source first proves that the copy's keys do not depend on it.
  set.Free();
  EXPECT_EQ(set.Count(), 0u);
  EXPECT_EQ(copy.Tracks()[0].Keys()[0].command.id, 1u);
}

struct BadRecord {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t first;
};
void PrintTo(const BadRecord& c, std::ostream* os) { *os << c.name; }

// The drop must not exceed the size, because the unsigned subtraction would wrap to a huge length.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

std::vector<uint8_t> WithCount(std::vector<uint8_t> bytes, size_t offset, uint8_t count) {
  bytes[offset] = count;
  return bytes;
}

// Each row is tried on a set of four tracks. Three tracks from index 2 would need five, and index
// 5 lies past the end. Offset 8 + 20 skips the track count, the first key count and one 20-byte
// key, which lands on the second track's key count; 0xFF there claims 255 keys that do not follow.
const BadRecord kBadRecords[] = {
    {"MoreTracksThanRoomFromTheFirstIndex", WriteEventTrackSet({{Key(1, 0)}, {Key(2, 0)}, {Key(3, 0)}}), 2},
    {"FirstIndexPastTheSet", WriteEventTrackSet({{Key(1, 0)}}), 5},
    {"KeysRunPastTheRecord", Cut(WriteEventTrackSet({{Key(1, 0)}, {Key(2, 0), Key(3, 0)}}), 1), 0},
    {"KeyCountRunsPastTheRecord", WithCount(WriteEventTrackSet({{Key(1, 0)}, {}}), 8 + 20, 0xFF), 0},
    {"TrackCountMissing", {1, 0}, 0},
    {"TrackCountWithoutTracks", {9, 0, 0, 0}, 0},
};

class EventTrackSetBadRecordTest : public ::testing::TestWithParam<BadRecord> {};

TEST_P(EventTrackSetBadRecordTest, IsRefusedWholeAndTheSetStaysAsItWas) {
  CBRG_EventTrackSet set;
  set.Grow(4);
  ASSERT_TRUE(Assign(set, {{Key(7, 0.0f)}, {}, {}, {Key(8, 1.0f)}}, 0));
  const std::vector<uint8_t>& bytes = GetParam().bytes;
  // Some rows hold a good first track before the bad one, so the whole record must be checked
  // before anything is stored, or track 0 would already have lost id 7.
  EXPECT_FALSE(set.Assign(bytes.data(), bytes.size(), GetParam().first));
  ASSERT_EQ(set.Count(), 4u);
  EXPECT_EQ(set.Tracks()[0].Keys()[0].command.id, 7u);
  EXPECT_EQ(set.Tracks()[1].Count(), 0);
  EXPECT_EQ(set.Tracks()[3].Keys()[0].command.id, 8u);
}
INSTANTIATE_TEST_SUITE_P(Records, EventTrackSetBadRecordTest, ::testing::ValuesIn(kBadRecords),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
