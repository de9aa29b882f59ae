// Movement messages: records of new entities by range, queue restarts, stale characters, the
// server's marker of the own character and the animation queue.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Feeds hand-built payloads to the client protocol and checks how it reacts. Apart from a direct
// check of the jump-type mapping, a test prepares records, clock, pose or flags on a fresh
// fixture, delivers messages, then reads the records, the sent requests and the host's call log.
// The host does not act on movement calls, so expected strings are exact text with rounded numbers
// and decimal ids: 0x10000003 appears as 268435459. The leading hex digit of an id decides how an
// unknown entity is treated.
constexpr uint32_t kOwn = 0x40000001;

class MovementTest : public ::testing::Test {
 protected:
  MovementTest() {
    f.data.m_dwOwnCharId = kOwn;
    // Distances are measured from the own pose, so with it at the origin the x of a message is the
    // distance itself.
    f.host.pose[0] = f.host.pose[1] = f.host.pose[2] = 0.0f;
  }
  // The heading byte counts steps of two degrees: 45 is 90 degrees and shows up as 1.57 in the
  // expected calls. y and z are left unset and arrive as 0.0.
  static std::vector<uint8_t> Movement(uint32_t id, uint32_t time, float x, uint8_t speed = 2, uint8_t jump = 0) {
    return PayloadBuilder(24)
        .Put<uint32_t>(0, id).Put<uint32_t>(4, time).Put<float>(8, x).Put<uint8_t>(20, 45)
        .Put<uint8_t>(21, speed).Put<uint8_t>(22, jump).Bytes();
  }
  // Carries no entity id because it concerns the own character, which moves every field four bytes
  // lower than in Movement. Heading 90 is 180 degrees, logged as 3.14.
  static std::vector<uint8_t> Marker(uint32_t time, float x, uint8_t speed) {
    return PayloadBuilder(20).Put<uint32_t>(0, time).Put<float>(4, x).Put<uint8_t>(16, 90).Put<uint8_t>(17, speed).Bytes();
  }
  // The unknown-entity requests sent, as "id:value".
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    // Reading does not drain the sent messages, so a later call lists the earlier requests again.
    for (const SentMessage& m : f.Sent())
      if (m.id == 0xC005) {
        uint32_t id;
        std::memcpy(&id, m.payload.data(), 4);
        out.push_back(std::to_string(id) + ":" + std::to_string(m.payload[4]));
      }
    return out;
  }
  // Ignores order and other calls; tests that need the exact sequence compare Calls() as a whole.
  bool Called(const std::string& call) {
    for (const std::string& c : f.host.Calls())
      if (c == call) return true;
    return false;
  }
  ProtocolFixture f;
};

TEST(JumpTypeTest, MapsTheLowByteOfTheType) {
  // 0x105 has low byte 5 and must give the same 144 as type 5; 6 lies past the mapped values and
  // gives 0.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 0},     {1, 64},    {2, 264}, {3, 136},
                                                 {4, 272},   {5, 144},   {6, 0},   {0x105, 144}};
  for (auto [type, flags] : cases) EXPECT_EQ(CHXO_GameProtocol::JumpTypeToMoveFlags(type), flags) << type;
}

TEST_F(MovementTest, NewCharacterWithin3000UnitsGetsARecord) {
  f.Deliver(0x4000, Movement(0x10000001, 5, 2999.0f));
  ASSERT_NE(f.data.FindCharacter(0x10000001), nullptr);
  EXPECT_EQ(Requests(), std::vector<std::string>{"268435457:0"});
  // One unit beyond the limit there is neither a record nor a request, so the count stays at the
  // one sent for the first character.
  f.Deliver(0x4000, Movement(0x10000002, 5, 3001.0f));
  EXPECT_EQ(f.data.FindCharacter(0x10000002), nullptr);
  EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(MovementTest, ObjectsOfTheFirstRangeAreAddedAtAnyDistance) {
  f.Deliver(0x4000, Movement(0x20000001, 5, 90000.0f));
  EXPECT_NE(f.data.FindObject(0x20000001), nullptr);
  // The same distance with an id in the 0x3 range leaves no record, so the exemption from the
  // range limit belongs to the 0x2 range.
  f.Deliver(0x4000, Movement(0x30000001, 5, 90000.0f));
  EXPECT_EQ(f.data.FindObject(0x30000001), nullptr);
  EXPECT_EQ(Requests(), std::vector<std::string>{"536870913:0"});
}

TEST_F(MovementTest, Speed240RestartsTheQueue) {
  CharacterRecord* r = f.data.AddCharacter(0x10000003);
  r->handle = f.host.handle;
  // The old samples must be cleared before the new one is added, or it would be lost too. Speed
  // 240 is a code, not a speed: the sample gets 0.
  f.Deliver(0x4000, Movement(0x10000003, 7, 10.0f, 240));
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"ClearMotion 268435459",
                                                      "AddPositionSample 268435459 7 (10.0 0.0 0.0) 1.57 0",
                                                      "SetMotionFacing 268435459 1.57"}));
}

TEST_F(MovementTest, JumpTypeAddsAStopSample) {
  CharacterRecord* r = f.data.AddCharacter(0x10000003);
  r->handle = f.host.handle;
  // Jump type 2 maps to move flags 264, the last number of the call; the speed 2 before it passes
  // through unchanged.
  f.Deliver(0x4000, Movement(0x10000003, 7, 10.0f, 2, 2));
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"AddStopSample 268435459 7 (10.0 0.0 0.0) 1.57 2 264"});
}

TEST_F(MovementTest, SilentPlayerCharacterIsRequestedAgainWithValueOne) {
  f.Deliver(0x4000, Movement(0x40000009, 5, 10.0f));
  CharacterRecord* r = f.data.FindCharacter(0x40000009);
  ASSERT_NE(r, nullptr);
  r->handle = f.host.handle;
  // 4000 clock units without a model message are too few for a second request; after 9000 more it
  // goes out, this time with value 1.
  f.harness.Clock().Advance(4000);
  f.Deliver(0x4000, Movement(0x40000009, 6, 10.0f));
  EXPECT_EQ(Requests().size(), 1u);
  f.harness.Clock().Advance(9000);
  f.Deliver(0x4000, Movement(0x40000009, 7, 10.0f));
  EXPECT_EQ(Requests(), (std::vector<std::string>{"1073741833:0", "1073741833:1"}));
}

TEST_F(MovementTest, MoveVectorAsksForANamedPlayerWithValueOne) {
  // Knowing the name beforehand is what turns the first request's value from 0 to 1.
  f.data.AddName(0x40000005, 1, u"Eve", 3);
  f.Deliver(0x4021, PayloadBuilder(16).Put<uint32_t>(0, 0x40000005).Put<int16_t>(4, -100).Put<uint8_t>(11, 241).Bytes());
  CharacterRecord* r = f.data.FindCharacter(0x40000005);
  ASSERT_NE(r, nullptr);
  // The own character stands at 0 and the message carries -100, so the stored x has the opposite
  // sign.
  EXPECT_FLOAT_EQ(r->x, 100.0f);
  EXPECT_EQ(Requests(), std::vector<std::string>{"1073741829:1"});
}

TEST_F(MovementTest, MoveVectorSprintSwitchesMotionBlur) {
  CharacterRecord* r = f.data.AddCharacter(0x40000006);
  r->handle = f.host.handle;
  r->loadState = 1;
  // Speed 3 turns the blur on and speed 2 turns it off; the record's flag has to follow the host
  // call both times.
  f.Deliver(0x4021, PayloadBuilder(16).Put<uint32_t>(0, 0x40000006).Put<uint8_t>(11, 3).Bytes());
  EXPECT_TRUE(Called("SetModelMotionBlur 1073741830 1"));
  EXPECT_EQ(r->motionBlur, 1u);
  f.Deliver(0x4021, PayloadBuilder(16).Put<uint32_t>(0, 0x40000006).Put<uint8_t>(11, 2).Bytes());
  EXPECT_TRUE(Called("SetModelMotionBlur 1073741830 0"));
  EXPECT_EQ(r->motionBlur, 0u);
}

TEST_F(MovementTest, OlderMarkerIsIgnoredUnlessItIsAStop) {
  f.protocol.m_bPCDataReceived = true;
  // The host only records a snap and leaves pose alone, so the own character is still 1000 units
  // away for all three markers.
  f.host.pose[0] = 1000.0f;
  f.Deliver(0x4020, Marker(100, 0.0f, 242));
  EXPECT_EQ(f.host.Calls().size(), 1u);
  f.host.ClearCalls();
  f.Deliver(0x4020, Marker(50, 0.0f, 242));
  EXPECT_TRUE(f.host.Calls().empty());
  // Time 50 is older than 100, yet a stop gets through. The stored server time must stay at 100,
  // so that an old stop does not let other old markers in.
  f.Deliver(0x4020, Marker(50, 0.0f, 240));
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"SnapOwnCharacter (0.0 0.0 0.0) 3.14"});
  EXPECT_EQ(f.protocol.m_dwOwnServerTime, 100u);
}

TEST_F(MovementTest, DeadOwnCharacterSnapsOnlyBeyond500Units) {
  f.protocol.m_bPCDataReceived = true;
  // This value makes the own character count as dead; 400 units is then tolerated and 600 is not.
  f.host.ownPose = 1;
  f.Deliver(0x4020, Marker(10, 400.0f, 2));
  EXPECT_TRUE(f.host.Calls().empty());
  f.Deliver(0x4020, Marker(11, 600.0f, 2));
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"SnapOwnCharacter (600.0 0.0 0.0) 3.14"});
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0],
            "CLIENT:: Received move Lock from ( 0.00,  0.00,  0.00) to (600.00,  0.00,  0.00)\n");
}

TEST_F(MovementTest, MarkerWaitsForPcData) {
  // The distance alone would call for a snap, so the empty log shows that the marker was held back
  // by the flag.
  f.Deliver(0x4020, Marker(10, 900.0f, 242));
  EXPECT_TRUE(f.host.Calls().empty());
}

struct QueueCase {
  uint8_t count;
  const char* call;
};

// WithParamInterface adds the parameter to the existing fixture, so the cases share f and the
// payload helpers.
class AnimQueueTest : public ::testing::WithParamInterface<QueueCase>, public MovementTest {};

TEST_P(AnimQueueTest, QueuesAtMostTheTwoFollowUps) {
  CharacterRecord* r = f.data.AddCharacter(0x10000008);
  r->handle = f.host.handle;
  f.Deliver(0x4005, PayloadBuilder(20)
                        .Put<uint32_t>(0, 0x10000008).Put<float>(8, 1.5f).Put<uint16_t>(12, 11)
                        .Put<uint16_t>(14, 12).Put<uint16_t>(16, 13).Put<uint8_t>(18, GetParam().count).Bytes());
  // The first id plays at once and only the rest are queued: count 1 queues 0, count 3 queues 2,
  // and 255 is capped at 2. A case needs a count of at least 1, since 0 - 1u wraps.
  const uint32_t follow = GetParam().count > 3 ? 2 : GetParam().count - 1u;
  EXPECT_EQ(r->animations.count, follow);
  EXPECT_EQ(r->animations.ids[0], follow > 0 ? 12u : 0u);
  EXPECT_EQ(r->animations.ids[1], follow > 1 ? 13u : 0u);
  EXPECT_EQ(r->animations.ids[2], 0u);
  EXPECT_TRUE(Called(GetParam().call));
}
INSTANTIATE_TEST_SUITE_P(Counts, AnimQueueTest,
                         ::testing::Values(QueueCase{1, "AnimateEntity 268435464 11 0"},
                                           QueueCase{3, "SetModelSpeedFactor 268435464 1.50"},
                                           QueueCase{255, "AnimateEntity 268435464 11 0"}));

TEST_F(MovementTest, OwnAnimQueueGoesToThePendingAnimation) {
  // For the own id, animation 11 goes to the host with 12 and 13 as follow-ups, after the playback
  // factor.
  f.Deliver(0x4005, PayloadBuilder(20)
                        .Put<uint32_t>(0, kOwn).Put<float>(8, 2.0f).Put<uint16_t>(12, 11).Put<uint16_t>(14, 12)
                        .Put<uint16_t>(16, 13).Put<uint8_t>(18, 3).Bytes());
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"SetOwnPlaybackFactor 2.00",
                                                      "SetOwnAnimation 11 1000 0 2.00 [12,13] 2"}));
}

TEST_F(MovementTest, MovementModes) {
  f.Deliver(0x4011, {20});
  EXPECT_EQ(f.data.m_Own.moveMode, 3);
  f.Deliver(0x4004, {1});
  EXPECT_EQ(f.data.m_Own.moveMode, 1);
  EXPECT_EQ(f.data.m_Own.sheet.allowedMoveMode, 1);
  f.Deliver(0x4012, {2});
  EXPECT_EQ(f.data.m_Own.sheet.allowedMoveMode, 2);
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"SetOwnMoveSpeed 100.00", "SetOwnMoveSpeed 230.00",
                                                      "SetOwnMoveSpeed 230.00"}));
}

TEST_F(MovementTest, FullRegistryDropsNewEntitiesAndLogsOnce) {
  // The filler ids start at 0x10100000 to stay clear of the two ids delivered below.
  for (uint32_t i = 0; i < CHXO_Data::kMaxRecords; ++i) ASSERT_NE(f.data.AddCharacter(0x10100000 + i), nullptr);
  EXPECT_EQ(f.data.AddCharacter(0x10000001), nullptr);
  f.Deliver(0x4000, Movement(0x10000001, 5, 10.0f));
  f.Deliver(0x4000, Movement(0x10000002, 5, 10.0f));
  // Two entities are dropped but a single line is logged, and nothing is requested for an entity
  // without a record.
  EXPECT_EQ(f.host.engineLog, std::vector<std::string>{"CLIENT:: Entity records full, new entities dropped\n"});
  EXPECT_TRUE(Requests().empty());
}

TEST_F(MovementTest, ResyncClockTakesTheNextMovementTime) {
  f.protocol.m_bResyncClock = true;
  // The entity is far out of range, so the flag must be cleared even when the movement itself
  // creates no record.
  f.Deliver(0x4000, Movement(0x10000001, 123456, 99999.0f));
  EXPECT_FALSE(f.protocol.m_bResyncClock);
}

}  // namespace
}  // namespace hx::test
