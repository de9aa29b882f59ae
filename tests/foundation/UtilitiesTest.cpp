// CRC-32, tick timer, packed colour, debug print and the stable sort.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Color32.h"
#include "foundation/Crc32.h"
#include "foundation/DebugPrintf.h"
#include "foundation/StableSort.h"
#include "foundation/TickTimer.h"
#include "platform/sys/Sys.h"

namespace {

// The input is a std::string with its own size, so a row can hold zero bytes; a plain C string
// would end at the first one.
struct CrcRow {
  std::string bytes;
  uint32_t expected;
};
void PrintTo(const CrcRow& row, std::ostream* os) { *os << ::testing::PrintToString(row.bytes); }

// The standard CRC-32 values without their final complement.
const CrcRow kCrcRows[] = {
    {"", 0xFFFFFFFFu},
    {"abc", 0xCADBBE3Du},
    {"a", ~0xE8B7BE43u},
    {"123456789", ~0xCBF43926u},
    {std::string("\0\0\0\0", 4), ~0x2144DF1Cu},
};

class Crc32Table : public ::testing::TestWithParam<CrcRow> {};
// An empty input returns the untouched starting value, all ones. Comparing with a CRC from another
// tool needs a complement of the result first.
TEST_P(Crc32Table, ComputesWithoutFinalComplement) {
  CCrc32 crc;
  EXPECT_EQ(crc.Compute(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Utilities, Crc32Table, ::testing::ValuesIn(kCrcRows));

// Entry 128 equals the reflected polynomial itself: its single set bit takes seven plain shifts to
// reach bit 0, and the eighth step then XORs the polynomial into zero.
TEST(Crc32, BuildsTheReflectedTable) {
  CCrc32 crc;
  EXPECT_EQ(crc.TableEntry(0), 0u);
  EXPECT_EQ(crc.TableEntry(1), 0x77073096u);
  EXPECT_EQ(crc.TableEntry(128), 0xEDB88320u);
  EXPECT_EQ(crc.TableEntry(255), 0x2D02EF8Du);
}

TEST(Crc32, DoesNotCarryStateBetweenCalls) {
  CCrc32 crc;
  const char text[] = "abc";
  EXPECT_EQ(crc.Compute(text, 3), crc.Compute(text, 3));
}

// Ticks come from a variable the test moves.
class TickTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures the fixture, so TearDown has to remove it before the fixture is
    // destroyed; a later tick read would otherwise use a dead object.
    platform::SetTickSourceForTest([this] { return now; });
  }
  void TearDown() override { platform::SetTickSourceForTest(nullptr); }
  uint32_t now = 0;
};

struct TimerRow {
  const char* name;
  uint32_t startTick;
  uint32_t milliseconds;
  std::vector<std::pair<uint32_t, int>> checks;  // tick, expected IsExpired
};
void PrintTo(const TimerRow& row, std::ostream* os) { *os << row.name; }

// Expiry starts exactly at start + time-out: 1499 is too early for 1000 + 500, and 1500 is not. In
// SpansTheWrap the end is -1000 + 3000 = 2000 after the 32-bit wrap, so a plain "now >= end" would
// wrongly report expiry at 0xFFFFFFFF.
const TimerRow kTimerRows[] = {
    {"Plain", 1000, 500, {{1000, 0}, {1499, 0}, {1500, 1}, {90000, 1}}},
    {"SpansTheWrap", 0u - 1000u, 3000, {{0u - 1000u, 0}, {0xFFFFFFFFu, 0}, {0, 0}, {1999, 0}, {2000, 1}}},
    {"ZeroIsExpiredAtOnce", 42, 0, {{42, 1}}},
    {"EndsExactlyAtTheWrap", 0u - 10u, 10, {{0xFFFFFFFFu, 0}, {0, 1}}},
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TickTimerTable : public TickTimerTest, public ::testing::WithParamInterface<TimerRow> {};
TEST_P(TickTimerTable, ExpiresAfterTheFullTimeOut) {
  const TimerRow& row = GetParam();
  CHXO_TickTimer timer;
  // The tick must be in place before Start, since the time-out counts from the tick current at
  // that call.
  now = row.startTick;
  timer.Start(row.milliseconds);
  EXPECT_EQ(timer.IsActive(), 1);
  for (const auto& [tick, expected] : row.checks) {
    // One timer serves the whole row. Plain expects 1 at both 1500 and 90000, so asking does not
    // use up the expiry.
    now = tick;
    EXPECT_EQ(timer.IsExpired(), expected) << "tick " << tick;
  }
}
INSTANTIATE_TEST_SUITE_P(Utilities, TickTimerTable, ::testing::ValuesIn(kTimerRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TickTimerTest, InactiveTimerNeverExpires) {
  CHXO_TickTimer timer;
  EXPECT_EQ(timer.IsActive(), 0);
  now = 100000;
  EXPECT_EQ(timer.IsExpired(), 0);
  // A time-out of 0 would expire at once, so the 0 below can only come from SetActive(0).
  timer.Start(0);
  timer.SetActive(0);
  EXPECT_EQ(timer.IsExpired(), 0);
}

// The first start would end at 100 and the second ends at 150 + 100 = 250. Tick 200 is past the
// first end but not the second.
TEST_F(TickTimerTest, RestartCountsFromTheNewStart) {
  CHXO_TickTimer timer;
  timer.Start(100);
  now = 150;
  timer.Start(100);
  now = 200;
  EXPECT_EQ(timer.IsExpired(), 0);
  now = 250;
  EXPECT_EQ(timer.IsExpired(), 1);
}

struct ColorRow {
  float a, r, g, b;
  uint32_t expected;
};
void PrintTo(const ColorRow& row, std::ostream* os) {
  *os << row.a << ',' << row.r << ',' << row.g << ',' << row.b;
}

// Each channel is multiplied by 255 and the fraction dropped: 0.999 gives 254.745, so 0xFE, and
// 0.1 gives 25.5, so 0x19. Alpha is the highest byte, then red, green and blue.
const ColorRow kColorRows[] = {
    {1, 1, 0, 1, 0xFFFF00FFu},
    {0, 0, 0, 0, 0u},
    {1, 0, 0, 0, 0xFF000000u},
    {0.5f, 0.5f, 0.5f, 0.5f, 0x7F7F7F7Fu},            // 127.5 truncates
    {0.999f, 0.25f, 0.75f, 0.1f, 0xFE3FBF19u},
};

class Color32Table : public ::testing::TestWithParam<ColorRow> {};
TEST_P(Color32Table, PacksTruncatedBytes) {
  const ColorRow& row = GetParam();
  EXPECT_EQ(CColor32(row.a, row.r, row.g, row.b).m_Value, row.expected);
}
INSTANTIATE_TEST_SUITE_P(Utilities, Color32Table, ::testing::ValuesIn(kColorRows));

class DebugPrintfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink captures the fixture too and must be removed in TearDown. It stores one entry per
    // call, which lets the tests count calls.
    platform::SetDebugSink([this](const char* text) { lines.emplace_back(text); });
  }
  void TearDown() override { platform::SetDebugSink(nullptr); }
  std::vector<std::string> lines;
};

TEST_F(DebugPrintfTest, FormatsToTheDebugOutput) {
  DebugPrintf("ray %d of %s\n", 3, "scene");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ray 3 of scene\n");
}

// The long text arrives through an argument, so the limit applies to the formatted result. The
// rest is dropped, not sent in a second call.
TEST_F(DebugPrintfTest, CutsLongTextsTo1023Characters) {
  std::string longText(3000, 'w');
  DebugPrintf("%s", longText.c_str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string(1023, 'w'));
}

// Keys with many ties, each item carrying its place in the input: the order must match the
// standard stable sort at sizes around the insertion runs and the merge widths.
TEST(StableSort, OrdersLikeTheStandardStableSortAndKeepsTiesInInputOrder) {
  struct Item {
    int key;
    int place;
  };
  // The comparison ignores place, so a swapped pair of equal keys shows up only in the place check
  // below.
  const auto less = [](const Item& a, const Item& b) { return a.key < b.key; };
  std::vector<Item> scratch;
  for (int size : {0, 1, 2, 15, 16, 17, 31, 33, 64, 100, 257}) {
    std::vector<Item> items;
    // The keys cycle through 3, 2, 1, 0, 4, so each value repeats every five items and larger
    // sizes are full of ties.
    for (int i = 0; i < size; ++i) items.push_back({(i * 7919 + 13) % 5, i});
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(), less);
    // Size 0 passes an empty range, and the same scratch vector goes from size to size, so
    // leftovers of a smaller sort must not matter.
    StableSort(items.data(), items.data() + items.size(), less, scratch);
    for (int i = 0; i < size; ++i) {
      EXPECT_EQ(items[i].key, expected[i].key) << "size " << size << " at " << i;
      EXPECT_EQ(items[i].place, expected[i].place) << "size " << size << " at " << i;
    }
  }
}

TEST(StableSort, ReusesItsScratchBufferOnceGrown) {
  std::vector<int> scratch;
  std::vector<int> items(300);
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>((i * 31 + round) % 97);
    StableSort(items.data(), items.data() + items.size(), std::less<int>(), scratch);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    // Shrinking may move the buffer, so it comes before the pointer is taken. It also asks for
    // spare capacity to be dropped, which leaves the second sort only the room the first one
    // needed.
    if (round == 0) scratch.shrink_to_fit();
    const int* buffer = scratch.data();
    StableSort(items.data(), items.data() + items.size(), std::less<int>(), scratch);
    EXPECT_EQ(scratch.data(), buffer) << "the buffer was replaced on a sort of the same size";
  }
}

}  // namespace
