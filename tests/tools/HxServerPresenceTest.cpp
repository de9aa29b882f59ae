// The zone's regular messages to a client in the world: nothing before the own-data request of its
// exact size; then the marker of the place the client last reported well inside the client's 20 s
// of silence and the time of day every minute, for an hour and more.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "tests/tools/HxServerMessages.h"
#include "tools/hxserver/LocalServer_Presence.h"

namespace hx::server {
namespace {

constexpr uint32_t kClientTimeOutMs = 20000;

using test::kOwnData;
using test::Message;
using test::Position;

struct PresenceCase {
  const char* name;
  std::vector<peers::ZoneMessage> before;  // arriving at tick 1000
  bool started;
  float x, z;
  uint8_t facing;
};
void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.name; }

class ZonePresenceTest : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(ZonePresenceTest, StartsOnlyOnTheOwnDataRequestAndMarksTheLastGoodReportedPlace) {
  const PresenceCase& c = GetParam();
  peers::ZonePeer zone;
  ZonePresence presence;
  std::vector<std::string> lines;
  for (const peers::ZoneMessage& m : c.before) presence.OnZoneMessage(m, 1000);
  presence.Tick(zone, 1000 + ZonePresence::kMarkerMs, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(presence.started, c.started);
  EXPECT_EQ(presence.markers, c.started ? 1u : 0u);
  EXPECT_FLOAT_EQ(presence.place[0], c.x);
  EXPECT_FLOAT_EQ(presence.place[2], c.z);
  EXPECT_EQ(presence.facing, c.facing);
  if (c.started) {
    char want[96];
    std::snprintf(want, sizeof want, "zone marker x=%.1f z=%.1f every 5000 ms", double{c.x}, double{c.z});
    EXPECT_EQ(lines, std::vector<std::string>{want});
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Messages, ZonePresenceTest,
    ::testing::ValuesIn(std::vector<PresenceCase>{
        {"NothingBeforeTheOwnDataRequest", {Position(300, 5, 400, 12)}, false, 300, 400, 12},
        {"OwnDataShortStartsNothing", {Message(0xC008, std::vector<uint8_t>(15))}, false, 100, 100, 0},
        {"OwnDataLongStartsNothing", {Message(0xC008, std::vector<uint8_t>(4000))}, false, 100, 100, 0},
        {"OwnDataMarksTheEntryPlace", {kOwnData}, true, 100, 100, 0},
        {"MarksTheLastReportedPlace", {kOwnData, Position(300, 5, 400, 12), Position(320, 5, 410, 30)}, true, 320, 410, 30},
        {"ShortPositionIgnored", {kOwnData, Position(300, 5, 400, 12), Position(1, 1, 1, 1, 23)}, true, 300, 400, 12},
        {"LongPositionIgnored", {kOwnData, Message(0xC003, std::vector<uint8_t>(4000, 0x41))}, true, 100, 100, 0},
        {"NonFinitePositionIgnored", {kOwnData, Position(kNaN, 0, 5, 1)}, true, 100, 100, 0},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZonePresenceTimingTest, OverMoreThanAnHourNoGapReachesTheClientTimeOutAndTheTimeOfDayComesEveryMinute) {
  peers::ZonePeer zone;
  zone.RecordDelivered(false);
  ZonePresence presence;
  std::vector<std::string> lines;
  const uint32_t start = 0xFFFF0000u;  // the tick count wraps during the run
  presence.OnZoneMessage(kOwnData, start);
  uint32_t lastMarkerAt = start, markers = 0, longestGap = 0;
  constexpr uint32_t kRunMs = 65 * 60 * 1000, kStepMs = 250;
  for (uint32_t t = 0; t <= kRunMs; t += kStepMs) {
    presence.Tick(zone, start + t, [&](const std::string& l) { lines.push_back(l); });
    if (presence.markers != markers) {
      markers = presence.markers;
      longestGap = std::max(longestGap, start + t - lastMarkerAt);
      lastMarkerAt = start + t;
    }
  }
  EXPECT_EQ(markers, kRunMs / ZonePresence::kMarkerMs);
  EXPECT_LE(longestGap, ZonePresence::kMarkerMs);
  EXPECT_LT(longestGap, kClientTimeOutMs);
  EXPECT_EQ(presence.gameTimes, kRunMs / ZonePresence::kGameTimeMs);
  // One marker line, then the time of day each minute, running on from noon.
  ASSERT_EQ(lines.size(), 1u + presence.gameTimes);
  EXPECT_EQ(lines[1], "zone game time hours=12.02 speed=1.0");
  EXPECT_EQ(lines.back(), "zone game time hours=13.08 speed=1.0");
}

// The weather's turn from the entry's weather: each code the zone sends, one a period.
struct WeatherCase {
  const char* name;
  uint8_t entry;
  std::vector<uint8_t> sent;
};
void PrintTo(const WeatherCase& c, std::ostream* os) { *os << c.name; }

class ZoneWeatherTest : public ::testing::TestWithParam<WeatherCase> {};

TEST_P(ZoneWeatherTest, EachPeriodTheNextWeatherOfTheTurnIsSentAndRecorded) {
  const WeatherCase& c = GetParam();
  peers::ZonePeer zone;
  zone.RecordDelivered(false);
  ZonePresence presence;
  presence.markerMs = 1000000;
  presence.weatherMs = 30000;
  presence.weather = c.entry;
  std::vector<std::string> lines;  // the weather lines (the time of day comes every minute beside them)
  const auto keep = [&lines](const std::string& l) {
    if (l.rfind("zone weather", 0) == 0) lines.push_back(l);
  };
  presence.OnZoneMessage(kOwnData, 0);
  presence.Tick(zone, 29999, keep);
  EXPECT_TRUE(lines.empty());
  std::vector<std::string> want;
  for (size_t i = 0; i < c.sent.size(); ++i) {
    presence.Tick(zone, 30000 * static_cast<uint32_t>(i + 1), keep);
    want.push_back("zone weather code=" + std::to_string(c.sent[i]));
    EXPECT_EQ(presence.weather, c.sent[i]) << i;
  }
  EXPECT_EQ(lines, want);
  EXPECT_EQ(presence.weathers, c.sent.size());
}

INSTANTIATE_TEST_SUITE_P(
    Turns, ZoneWeatherTest,
    ::testing::ValuesIn(std::vector<WeatherCase>{
        {"FromClearRainThenClearThenSnow", 0, {18, 0, 34, 0, 18}},
        {"FromRainClearThenSnow", 18, {0, 34, 0, 18}},
        {"FromSnowClearThenRain", 34, {0, 18, 0}},
        {"FromACodeOutsideTheTurnRainFirst", 17, {18, 0, 34}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneWeatherTest, WithoutAPeriodTheEntryWeatherStays) {
  peers::ZonePeer zone;
  zone.RecordDelivered(false);
  ZonePresence presence;
  presence.weather = 33;
  presence.OnZoneMessage(kOwnData, 0);
  for (uint32_t t = 0; t < 10u * 60u * 1000u; t += 1000) presence.Tick(zone, t, [](const std::string&) {});
  EXPECT_EQ(presence.weathers, 0u);
  EXPECT_EQ(presence.weather, 33);
}

// In an indoor zone the weather's turn goes on unsent and the zone's weather is clear; back
// outdoors, the turn's weather is the zone's again and the next turn is sent.
TEST(ZoneWeatherTest, IndoorsTheTurnGoesOnUnsentAndTheWeatherHereIsClear) {
  peers::ZonePeer zone;
  zone.RecordDelivered(false);
  ZonePresence presence;
  presence.markerMs = 1000000;
  presence.weatherMs = 30000;
  presence.weather = 18;
  std::vector<std::string> lines;
  const auto keep = [&lines](const std::string& l) {
    if (l.rfind("zone weather", 0) == 0) lines.push_back(l);
  };
  presence.OnZoneMessage(kOwnData, 0);
  presence.indoors = true;
  EXPECT_EQ(presence.WeatherHere(), 0);
  presence.Tick(zone, 30000, keep);
  presence.Tick(zone, 60000, keep);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(presence.weathers, 0u);
  EXPECT_EQ(presence.weather, 34);  // rain, clear, snow: the turn went on
  EXPECT_EQ(presence.WeatherHere(), 0);
  presence.indoors = false;
  EXPECT_EQ(presence.WeatherHere(), 34);
  presence.Tick(zone, 90000, keep);
  EXPECT_EQ(lines, std::vector<std::string>{"zone weather code=0"});
}

// The own-data answer of every scene entry tells the time the zone's clock shows then: the day
// goes on from the first entry, and before it the clock stands at the start's hour.
TEST(ZonePresenceTimingTest, TheClockStandsAtTheStartUntilTheFirstEntryAndRunsOnFromItThroughLaterEntries) {
  ZonePresence presence;
  presence.startHours = 9.0f;
  EXPECT_FLOAT_EQ(presence.HoursAt(7u * 60u * 1000u), 9.0f);
  presence.OnZoneMessage(kOwnData, 60u * 1000u);
  presence.OnZoneMessage(kOwnData, 61u * 60u * 1000u);
  EXPECT_NEAR(presence.HoursAt(61u * 60u * 1000u), 10.0f, 1e-4f);
}

TEST(ZonePresenceTimingTest, TheTimeOfDayWrapsAtMidnight) {
  ZonePresence presence;
  presence.OnZoneMessage(kOwnData, 0);
  EXPECT_FLOAT_EQ(presence.HoursAt(0), 12.0f);
  EXPECT_NEAR(presence.HoursAt(13u * 3600u * 1000u), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace hx::server
