// Dispatch tables, handler conventions, held messages and their replay.
#include <gtest/gtest.h>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// One message id with an empty payload, and what the dispatch must answer.
struct RouteCase {
  uint16_t id;
  // 1 when the id is accepted, 0 when it is not. Accepted here does not mean that the empty
  // payload was acted on.
  int result;
  const char* call;  // "" for no call (built handlers drop the empty payload unseen)
};

// Several rejected ids sit right beside accepted ones, such as 0x2042 and 0x2043 or 0xE042 and
// 0xE043, which pins the edges of the tables.
const RouteCase kRoutes[] = {
    {0x0000, 1, ""}, {0x0FFF, 1, ""}, {0x3005, 1, ""}, {0xB002, 1, ""}, {0xF123, 1, ""},
    {0x1000, 1, ""}, {0x1001, 0, ""}, {0x1007, 1, ""},
    {0x2004, 1, ""}, {0x2007, 1, ""}, {0x2008, 1, ""},
    {0x2016, 1, ""}, {0x2033, 0, ""}, {0x2043, 1, ""}, {0x2042, 0, ""},
    {0x4000, 1, ""}, {0x4022, 1, ""},
    {0x5034, 1, ""}, {0x5000, 0, ""},
    {0x6014, 1, "System T159 0xFF00FF00"}, {0x601C, 1, "OpenTradeWindow 0 1"},
    {0x704E, 1, ""}, {0x7051, 1, ""},
    {0x801D, 1, ""}, {0x8051, 1, ""}, {0x8A28, 1, ""},
    {0x901B, 1, ""}, {0xA007, 1, "HandleSystemMessage 0xA007"},
    {0xC074, 1, "SetTutorialPending"}, {0xC075, 0, ""}, {0xC005, 0, ""},
    {0xD030, 1, ""}, {0xD02A, 1, ""}, {0xD028, 0, ""},
    {0xE03F, 1, ""}, {0xE042, 1, ""}, {0xE043, 0, ""},
};

class RouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, IdReachesItsHandler) {
  ProtocolFixture f;
  const RouteCase& c = GetParam();
  EXPECT_EQ(f.Deliver(c.id, {}), c.result);
  // The expected call is a plain char pointer, so emptiness is tested on its first character;
  // comparing pointers would not compare text.
  if (c.call[0] == '\0') {
    EXPECT_TRUE(f.host.Calls().empty());
  } else {
    ASSERT_EQ(f.host.Calls().size(), 1u);
    EXPECT_EQ(f.host.Calls()[0], c.call);
  }
}
INSTANTIATE_TEST_SUITE_P(Ids, RouteTest, ::testing::ValuesIn(kRoutes));

TEST(Dispatch, CountsEveryListedIdOnce) {
  int listed = 0;
  // The counter is wider than an id on purpose. A 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would never end.
  for (uint32_t id = 0; id <= 0xFFFF; ++id)
    if (CHXO_GameProtocol::HandlerFor(static_cast<uint16_t>(id)) != HandlerId::kNone) ++listed;
  EXPECT_EQ(listed, 207);  // every id the group lists name, 0xA000 aside
}

// Movement stays silent at level 1, both for received lines and for the corrupt-length message.
// The length check itself still returns false at either level; only the logging changes.
TEST(HandlerPattern, MovementLogsOnlyAtLevelTwo) {
  ProtocolFixture f;
  f.host.recvLog = 1;
  EXPECT_FALSE(f.protocol.LengthIs("MOVEMENT", 5, HandlerId::kMovement));
  EXPECT_TRUE(f.host.engineLog.empty());
  EXPECT_FALSE(f.protocol.ShouldLogReceived(HandlerId::kMovement, 1));
  f.host.recvLog = 2;
  EXPECT_FALSE(f.protocol.LengthIs("MOVEMENT", 5, HandlerId::kMovement));
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], "CLIENT:: Msg for MOVEMENT invalid or corrupt!\n");
  EXPECT_TRUE(f.protocol.ShouldLogReceived(HandlerId::kMovement, 1));
}

// With the filter at 42, combat feedback passes if either of its two ids matches. kHitPoint is not
// subject to the filter and logs for id 9 as well, but level 0 silences it like the rest.
TEST(HandlerPattern, IdFilterLimitsTheNineteenHandlers) {
  ProtocolFixture f;
  f.host.recvLog = 1;
  f.host.idFilter = 42;
  EXPECT_FALSE(f.protocol.ShouldLogReceived(HandlerId::kCombatFeedback, 7, 9));
  EXPECT_TRUE(f.protocol.ShouldLogReceived(HandlerId::kCombatFeedback, 7, 42));
  EXPECT_FALSE(f.protocol.ShouldLogReceived(HandlerId::kTargeting, 9));
  EXPECT_TRUE(f.protocol.ShouldLogReceived(HandlerId::kHitPoint, 9));
  f.host.recvLog = 0;
  EXPECT_FALSE(f.protocol.ShouldLogReceived(HandlerId::kHitPoint, 9));
}

// The expected length is a fixed part plus count times entry size: 4 + 3 * 8 = 28. The count
// 0xFFFFFFFF must be refused, not wrapped into something that matches. LengthIsEither accepts 28
// as its second choice.
TEST(HandlerPattern, CountedLengthRule) {
  ProtocolFixture f;
  f.protocol.RecvMsg().length = 4 + 3 * 8;
  EXPECT_TRUE(f.protocol.LengthIsCounted("X", 4, 3, 8, HandlerId::kWho));
  EXPECT_FALSE(f.protocol.LengthIsCounted("X", 4, 0xFFFFFFFFu, 8, HandlerId::kWho));
  EXPECT_TRUE(f.protocol.LengthIsEither("X", 1, 28, HandlerId::kWho));
}

// Holding: the string table's status decides; a request goes out per held message.
TEST(HeldMessages, HoldAndReplayInArrivalOrder) {
  ProtocolFixture f;
  // Status 17 makes the hold ask for the name with 0xC060; status 16, set further down, asks with
  // 0xC05B.
  f.host.expandStatus = 17;
  f.host.expandMissingId = 0x40000007;
  f.protocol.RecvMsg().id = 0x6013;
  f.protocol.RecvMsg().length = 2;
  f.protocol.RecvMsg().payload[0] = 1;
  EXPECT_EQ(f.protocol.HoldMessageForUnknownName(), 1);
  f.protocol.RecvMsg().id = 0x6015;
  EXPECT_EQ(f.protocol.HoldMessageForUnknownName(), 1);
  ASSERT_EQ(f.Sent().size(), 2u);
  EXPECT_EQ(f.Sent()[0].id, 0xC060);
  EXPECT_EQ(f.Sent()[0].packetClass, 3);
  f.host.expandStatus = 16;
  f.host.expandMissingId = 0x40000007;  // same number, guild kind
  EXPECT_EQ(f.protocol.HoldMessageForUnknownName(), 1);
  EXPECT_EQ(f.Sent()[2].id, 0xC05B);
  // Cleared so that the two calls checked below can only come from the replay.
  f.host.ClearCalls();
  // Number and kind must both match. The first two messages are replayed oldest first, while the
  // one held under the same number with status 16 is left in the list.
  f.protocol.ReplayHeldMessages(0x40000007, 1);
  ASSERT_EQ(f.host.Calls().size(), 2u);
  EXPECT_EQ(f.host.Calls()[0], "System T158 0xFF00FF00");
  EXPECT_EQ(f.host.Calls()[1], "System T156 0xFF00FF00");
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);  // the guild one stays
}

// Status 5 alone does not settle it: the missing id 0x30000001 is let through, 0x40000001 is held.
// With status 3 the same 0x40000001 is not held either.
TEST(HeldMessages, StatusDecidesWhetherToHold) {
  ProtocolFixture f;
  f.host.expandStatus = 5;
  f.host.expandMissingId = 0x30000001;
  EXPECT_EQ(f.protocol.HoldMessageForUnknownName(), 0);
  f.host.expandMissingId = 0x40000001;
  EXPECT_EQ(f.protocol.HoldMessageForUnknownName(), 1);
  f.host.expandStatus = 3;
  EXPECT_EQ(f.protocol.HoldMessageForUnknownName(), 0);
}


// Replaying removes the entry, and the same id and name can then be held anew as a single entry.
TEST(HeldMessages, ReplayedMessageHeldAgain) {
  ProtocolFixture f;
  f.host.expandStatus = 17;
  f.host.expandMissingId = 0x40000001;
  f.protocol.RecvMsg().id = 0x6010;
  f.protocol.RecvMsg().length = 0;
  f.protocol.HoldMessageForUnknownName();
  // The stand-in handler consumes; hold it again from inside the replay as a handler would.
  f.protocol.ReplayHeldMessages(0x40000001, 1);
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
  f.protocol.RecvMsg().id = 0x6010;
  f.protocol.HoldMessageForUnknownName();
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);
}

TEST(HeldMessages, CapDropsOldestAndClearEmpties) {
  ProtocolFixture f;
  f.host.expandStatus = 17;
  // One message more than the list can hold, each waiting for its own id. The one for 0x40000000
  // is dropped, so the head becomes 0x40000001, and the drop writes one log line.
  for (uint32_t i = 0; i < CHXO_NameWaitList::kMaxHeld + 1; ++i) {
    f.host.expandMissingId = 0x40000000 + i;
    f.protocol.HoldMessageForUnknownName();
  }
  EXPECT_EQ(f.protocol.WaitList().Count(), CHXO_NameWaitList::kMaxHeld);
  EXPECT_EQ(f.protocol.WaitList().Head()->entityId, 0x40000001u);
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  f.protocol.ClearHeldMessages();
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
}

// A four-byte message goes through first, then the length is set to 1. The held entry must take
// the length of the current message, not that of the earlier one.
TEST(HeldMessages, HeldCopyIsTheRealLength) {
  ProtocolFixture f;
  f.host.expandStatus = 17;
  f.host.expandMissingId = 0x40000001;
  f.Deliver(0x2016, {9, 9, 9, 9});
  f.protocol.RecvMsg().length = 1;
  f.protocol.HoldMessageForUnknownName();
  EXPECT_EQ(f.protocol.WaitList().Head()->length, 1);
}

}  // namespace
}  // namespace hx::test
