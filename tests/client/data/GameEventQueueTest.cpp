// The game event queue: urgent posts, growth that keeps queued events, exhaustion, takes.
#include <gtest/gtest.h>

#include <vector>

#include "client/data/GameEventQueue.h"

namespace {

struct Event {
  uint32_t kind, value, param;
  bool operator==(const Event&) const = default;
};

// Each take hands out what the take before it picked up, so the result of the first one is thrown
// away. The loop ends at the first non-zero return, which leaves the queue empty; compare counts
// before calling this.
std::vector<Event> Drain(CHXO_GameEventQueue& queue) {
  std::vector<Event> out;
  Event e{};
  queue.Take(&e.kind, &e.value, &e.param);  // moves the head into the taken slot
  while (queue.Take(&e.kind, &e.value, &e.param) == 0) out.push_back(e);
  return out;
}

class UrgentPostTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(UrgentPostTest, UrgentBecomesSecondOnlyWithMoreThanTwoQueued) {
  CHXO_GameEventQueue queue;
  const uint32_t queued = GetParam();
  // The loop counter goes into value, so the queued events can be told apart and show their order.
  for (uint32_t i = 0; i < queued; ++i) queue.Post(1, i, 0, 0);
  EXPECT_EQ(queue.Post(9, 99, 0, 1), 0);
  const std::vector<Event> events = Drain(queue);
  ASSERT_EQ(events.size(), queued + 1);
  // With 3 queued the order becomes 0, 99, 1, 2 and the urgent event is at index 1, behind the
  // head. With 2 queued it is simply appended and lands at index 2.
  const size_t at = queued > 2 ? 1 : queued;
  EXPECT_EQ(events[at], (Event{9, 99, 0}));
}
INSTANTIATE_TEST_SUITE_P(Queued, UrgentPostTest, ::testing::Values(0u, 1u, 2u, 3u, 5u));

TEST(GameEventQueueTest, GrowingFrom500To600KeepsEveryQueuedEventInOrder) {
  CHXO_GameEventQueue queue;
  for (uint32_t i = 0; i < 500; ++i) ASSERT_EQ(queue.Post(3, i, i * 2, 0), 0);
  EXPECT_EQ(queue.Capacity(), 500u);
  // All 500 elements are in use here, so this post has to grow the queue before it can store
  // anything.
  ASSERT_EQ(queue.Post(3, 500, 1000, 0), 0);
  EXPECT_EQ(queue.Capacity(), 600u);
  const std::vector<Event> events = Drain(queue);
  ASSERT_EQ(events.size(), 501u);
  // The bound is inclusive because 501 events were posted; the last one carries 500 and 1000.
  for (uint32_t i = 0; i <= 500; ++i) EXPECT_EQ(events[i], (Event{3, i, i * 2})) << i;
  EXPECT_EQ(queue.Used(), 0u);
}

TEST(GameEventQueueTest, At2500InUseAPostFailsAndQueuesNothing) {
  CHXO_GameEventQueue queue;
  for (uint32_t i = 0; i < 2500; ++i) ASSERT_EQ(queue.Post(1, i, 0, 0), 0) << i;
  EXPECT_EQ(queue.Post(2, 0, 0, 0), platform::E_FAIL);
  EXPECT_EQ(queue.Count(), 2500u);
  EXPECT_EQ(queue.Capacity(), 2500u);
  // A freed element is found again from where the last search stopped.
  uint32_t k, v, p;
  // This take hands out no event yet, but moving the head out already frees its element, which is
  // enough for the next post.
  queue.Take(&k, &v, &p);
  EXPECT_EQ(queue.Post(2, 0, 0, 0), 0);
}

TEST(GameEventQueueTest, CapacityBelongsToEachQueue) {
  CHXO_GameEventQueue grown;
  for (uint32_t i = 0; i < 501; ++i) grown.Post(1, i, 0, 0);
  // Built after the other queue has grown, so a capacity shared between queues would show here as
  // 600.
  CHXO_GameEventQueue fresh;
  EXPECT_EQ(grown.Capacity(), 600u);
  EXPECT_EQ(fresh.Capacity(), 500u);
}

TEST(GameEventQueueTest, TakeOnAnEmptyQueueGivesOneAndZerosAndPeekLeavesOutputs) {
  CHXO_GameEventQueue queue;
  // Non-zero start values make an untouched output (still 7) differ from one set to zero.
  uint32_t k = 7, v = 7, p = 7;
  EXPECT_EQ(queue.Peek(&k, &v, &p), 1);
  EXPECT_EQ(k, 7u);
  EXPECT_EQ(queue.Take(&k, &v, &p), 1);
  EXPECT_EQ(k + v + p, 0u);
  // One event: peeked, then handed out by the second take.
  queue.Post(4, 5, 6, 0);
  EXPECT_EQ(queue.Peek(&k, &v, &p), 0);
  EXPECT_EQ((Event{k, v, p}), (Event{4, 5, 6}));
  EXPECT_EQ(queue.Take(&k, &v, &p), 1);
  EXPECT_EQ(queue.Take(&k, &v, &p), 0);
  EXPECT_EQ((Event{k, v, p}), (Event{4, 5, 6}));
  EXPECT_EQ(queue.Take(&k, &v, &p), 1);
}

}  // namespace
