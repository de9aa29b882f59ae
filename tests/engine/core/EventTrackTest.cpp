// Event tracks: firing windows, copies and the 20-byte key record.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

#include "engine/core/EventTrack.h"

namespace {

struct Fired {
  uint32_t id;
  float lateness;
  uint32_t source;
};

// Stores what each call delivers and writes to the key it was given. That write lets a test see
// that Fire passes the track's own keys, not temporary copies.
class RecordingReceiver : public IBRG_CommandReceiver {
 public:
  void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) override {
    fired.push_back({key->command.id, lateness, source.kind});
    EXPECT_EQ(source.character, nullptr);
    key->command.target = &fired;  // a forwarder fills in its target
  }
  std::vector<Fired> fired;
};

// Parameters are derived from the id, so Key(8, t) carries 80 and 800 and a mixed-up key is easy
// to recognise.
EventKey Key(uint32_t id, float time) { return EventKey{{id, {id * 10, id * 100}, nullptr}, time}; }

// The list's array lives only until the calling expression ends, so the tests depend on SetKeys
// taking its own copy.
CBRG_EventTrack Track(std::initializer_list<EventKey> keys) {
  CBRG_EventTrack track;
  track.SetKeys(keys.begin(), static_cast<int32_t>(keys.size()));
  return track;
}

// ids and lateness run in parallel: entry i of both describes the i-th key expected to fire.
struct WindowCase {
  const char* name;
  float from, to;
  std::vector<uint32_t> ids;
  std::vector<float> lateness;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// Comparisons with NaN are false, so a window with a NaN bound has to come out empty, not
// unbounded.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keys: id 1 at 0.5, id 2 at 0.5, id 3 at 1.0, id 4 at 2.0.
const WindowCase kWindowCases[] = {
    {"BothEndsInclusive", 0.5f, 1.0f, {1, 2, 3}, {0.5f, 0.5f, 0.0f}},
    {"EqualTimesBothFire", 0.4f, 0.5f, {1, 2}, {0.0f, 0.0f}},
    {"BeforeTheFirstKey", 0.0f, 0.4f, {}, {}},
    {"AfterTheLastKey", 2.1f, 3.0f, {}, {}},
    {"BetweenKeys", 1.1f, 1.9f, {}, {}},
    {"SingleInstant", 2.0f, 2.0f, {4}, {0.0f}},
    {"Everything", -1.0f, 10.0f, {1, 2, 3, 4}, {9.5f, 9.5f, 9.0f, 8.0f}},
    {"ReversedWindow", 1.0f, 0.5f, {}, {}},
    {"NaNStart", kNaN, 10.0f, {}, {}},
    {"NaNEnd", -1.0f, kNaN, {}, {}},
    {"NaNWindow", kNaN, kNaN, {}, {}},
};
class EventTrackWindowTest : public ::testing::TestWithParam<WindowCase> {};

// Lateness is the end of the window minus the key time: with the window from -1 to 10, the key at
// 0.5 is 9.5 late.
TEST_P(EventTrackWindowTest, FiresKeysInsideTheWindowInOrder) {
  CBRG_EventTrack track = Track({Key(1, 0.5f), Key(2, 0.5f), Key(3, 1.0f), Key(4, 2.0f)});
  RecordingReceiver receiver;
  track.Fire(&receiver, GetParam().from, GetParam().to);
  // A wrong count must end the test here, because the loop indexes the expected vectors by the
  // number of fired keys.
  ASSERT_EQ(receiver.fired.size(), GetParam().ids.size());
  for (size_t i = 0; i < receiver.fired.size(); ++i) {
    EXPECT_EQ(receiver.fired[i].id, GetParam().ids[i]);
    EXPECT_FLOAT_EQ(receiver.fired[i].lateness, GetParam().lateness[i]);
    EXPECT_EQ(receiver.fired[i].source, 0u);
  }
}
// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which the name member must respect.
INSTANTIATE_TEST_SUITE_P(Windows, EventTrackWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NaN keys stand first and in the middle. A walk that stopped at the first key not known to be
// inside the window would miss ids 2 and 4; id 5 is simply too late.
TEST(EventTrackTest, KeysWithNaNTimesNeverFireAndDoNotEndTheWalk) {
  CBRG_EventTrack track = Track({Key(1, kNaN), Key(2, 0.5f), Key(3, kNaN), Key(4, 1.0f), Key(5, 2.0f)});
  RecordingReceiver receiver;
  track.Fire(&receiver, 0.0f, 1.0f);
  ASSERT_EQ(receiver.fired.size(), 2u);
  EXPECT_EQ(receiver.fired[0].id, 2u);
  EXPECT_EQ(receiver.fired[1].id, 4u);
}

TEST(EventTrackTest, EmptyTrackFiresNothing) {
  CBRG_EventTrack track;
  RecordingReceiver receiver;
  track.Fire(&receiver, -100.0f, 100.0f);
  EXPECT_TRUE(receiver.fired.empty());
  EXPECT_EQ(track.Keys(), nullptr);
  EXPECT_EQ(track.Count(), 0);
}

TEST(EventTrackTest, AssignCopiesKeysDeeplyAndFromEmptyLeavesNoKeys) {
  CBRG_EventTrack source = Track({Key(7, 0.25f), Key(8, 0.75f)});
  CBRG_EventTrack copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_NE(copy.Keys(), source.Keys());
  EXPECT_EQ(copy.Keys()[1].command.params[1], 800u);

  RecordingReceiver receiver;
  source.Fire(&receiver, 0.0f, 1.0f);  // writes targets into the source's keys only
  EXPECT_NE(source.Keys()[0].command.target, nullptr);
  EXPECT_EQ(copy.Keys()[0].command.target, nullptr);

  const CBRG_EventTrack empty;
  // Assigning an empty track over two keys must drop them and leave a null pointer.
  copy.Assign(empty);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_EQ(copy.Keys(), nullptr);
}

TEST(EventTrackTest, FreeAndMoveLeaveTracksEmpty) {
  CBRG_EventTrack a = Track({Key(1, 1.0f)});
  // The moved-from track is inspected on purpose: if it kept its pointer, two tracks would own one
  // key array.
  CBRG_EventTrack b = std::move(a);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Keys(), nullptr);
  EXPECT_EQ(b.Count(), 1);
  b.Free();
  EXPECT_EQ(b.Count(), 0);
  EXPECT_EQ(b.Keys(), nullptr);
}

TEST(EventKeyRecordTest, WritesTwentyLittleEndianBytesWithoutThePointer) {
  EventKey key = Key(0x256, 1.5f);
  int somewhere = 0;
  // A non-null target makes the zero bytes at offsets 12 to 15 meaningful: the writer must not
  // store the address.
  key.command.target = &somewhere;
  platform::ByteWriter writer;
  WriteEventKey(writer, key);
  const std::vector<uint8_t> bytes = writer.TakeVector();
  ASSERT_EQ(bytes.size(), kEventKeyRecordSize);
  // Id 0x256 is 598, so the parameters are 5980 (0x175C) and 59800 (0xE998), stored low byte
  // first. The time 1.5f is 0x3FC00000.
  const uint8_t expected[20] = {0x56, 0x02, 0, 0, 0x5C, 0x17, 0, 0, 0x98, 0xE9, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x3F};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));

  platform::ByteReader reader(bytes.data(), bytes.size());
  EventKey back{};
  ASSERT_TRUE(ReadEventKey(reader, &back));
  EXPECT_EQ(back.command.id, 0x256u);
  EXPECT_EQ(back.command.params[0], 0x175Cu);
  EXPECT_EQ(back.command.params[1], 0xE998u);
  EXPECT_EQ(back.command.target, nullptr);
  EXPECT_EQ(back.time, 1.5f);
}

TEST(EventKeyRecordTest, IgnoresTheFileTargetAndRejectsTruncatedRecords) {
  // Bytes 12 to 15 hold a nonzero target, which must be read past without reaching the key; the
  // time still has to come from offset 16.
  const uint8_t record[20] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 0, 0, 0x80, 0x3F};
  platform::ByteReader reader(record, sizeof record);
  EventKey key{};
  ASSERT_TRUE(ReadEventKey(reader, &key));
  EXPECT_EQ(key.command.target, nullptr);
  EXPECT_EQ(key.time, 1.0f);

  platform::ByteReader shortReader(record, 19);
  // The key is filled first so that the zeros below prove a reset. With one byte of the time
  // missing, the whole key is cleared, including the id that could have been read.
  key = Key(9, 9.0f);
  EXPECT_FALSE(ReadEventKey(shortReader, &key));
  EXPECT_FALSE(shortReader.Ok());
  EXPECT_EQ(key.command.id, 0u);
  EXPECT_EQ(key.time, 0.0f);
}

}  // namespace
