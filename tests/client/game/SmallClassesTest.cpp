// Interval timer, gold-entry holder and the server-name list reader.
#include <gtest/gtest.h>

#include <string>

#include "client/data/GameEventQueue.h"
#include "client/game/SmallClasses.h"
#include "net/NetProtocol.h"
#include "tests/client/harness/Harness.h"

namespace {

// Checks three small helpers, each on its own: a repeating timer read against the test clock, a
// holder that posts its filled slots to the event queue, and a parser that splits a text into
// server names. The timer cases depend on the clock being created before the timer starts.
TEST(IntervalTimerTest, ALateCheckCatchesUpOneIntervalPerCall) {
  hx::test::TestClock clock(1000);
  CHXO_IntervalTimer timer;
  EXPECT_EQ(timer.IsDue(), 0);  // inactive
  timer.Start(500);
  // Intervals end at 500 and 1000 ms, so two calls report due and the third does not. The next one
  // ends at 1500, which is 250 ms on: 249 is too early, one more is enough.
  clock.Advance(1250);
  EXPECT_EQ(timer.IsDue(), 1);
  EXPECT_EQ(timer.IsDue(), 1);
  EXPECT_EQ(timer.IsDue(), 0);
  clock.Advance(249);
  EXPECT_EQ(timer.IsDue(), 0);
  clock.Advance(1);
  EXPECT_EQ(timer.IsDue(), 1);
  timer.Stop();
  clock.Advance(5000);
  EXPECT_EQ(timer.IsDue(), 0);
}

TEST(IntervalTimerTest, DueAcrossTheTickWrap) {
  hx::test::TestClock clock(0xFFFFFF00u);
  CHXO_IntervalTimer timer;
  // The interval ends at tick 0x100, past the wrap, where the end is a smaller number than the
  // start.
  timer.Start(0x200);
  clock.Advance(0x1FF);
  EXPECT_EQ(timer.IsDue(), 0);
  clock.Advance(1);
  EXPECT_EQ(timer.IsDue(), 1);
}

TEST(GoldEntryResponseTest, PostsFilledSlotsOnlyAndRefusesOversizedPayloads) {
  CHXO_GameEventQueue queue;
  CHXO_GoldEntryResponse gold;
  gold.SetQueue(&queue);
  gold.PostSelected();  // nothing selected
  gold.PostSlot1();     // nothing filled
  uint32_t k, v, p;
  // Peek returns 1 on an empty queue and 0 when it delivers an event.
  EXPECT_EQ(queue.Peek(&k, &v, &p), 1);

  std::vector<uint8_t> big(1025, 1);
  // One byte over the 1024 limit: the slot stays empty, where the next call with exactly 1024
  // bytes fills it.
  gold.SetSlot(1, 0x10, 1025, big.data());
  MsgHeader slot;
  EXPECT_EQ(gold.GetSlot(1, slot), 0);
  gold.SetSlot(1, 0x10, 1024, big.data());
  ASSERT_EQ(gold.GetSlot(1, slot), 1);
  EXPECT_EQ(slot.length, 1024);
  EXPECT_EQ(gold.GetSlot(4, slot), 0);

  gold.SelectSlot(1);
  gold.PostSelected();
  ASSERT_EQ(queue.Peek(&k, &v, &p), 0);
  EXPECT_EQ(k, GAME_EVENT_SEND_GOLD_ENTRY);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(p, 7u);
  gold.Reset(3);
  EXPECT_EQ(gold.GetSlot(1, slot), 0);
  EXPECT_EQ(gold.PacketClass(), 3);
}

std::vector<std::string> Names(const std::string& text) {
  std::vector<std::string> out;
  for (const ServerName& n : ParseServerNames(text.data(), text.size())) out.emplace_back(n.data());
  return out;
}

TEST(ServerNamesTest, NamesByBlanksTabsAndLinesWithCommentsAndTheLengthLimit) {
  // The limit lies between 23 and 24 characters; a longer name is dropped whole, not cut.
  const std::string name22(22, 'a'), name23(23, 'b'), name24(24, 'c');
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"one two\r\n// three four\n\tfive", {"one", "two", "five"}},
      {name22 + "\n" + name23 + "\n" + name24 + "\n", {name22, name23}},
      {"  // indented comment\nx//y", {"x//y"}},
      {"", {}},
      {std::string("a\0b", 3), {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.text), c.names) << c.text;
}

}  // namespace
