// The zone server's second character: the own-data request of its exact size starts it, the
// clock walks it over the square's corners, the target request for it starts the power's
// cooldown and later it sits and leaves; while it stands at the last corner its place goes out
// again every five seconds; requests of other sizes are recorded as dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hxserver/LocalServer_Second.h"

namespace hx::server {
namespace {

// A message arriving at `now`, or (id 0) only the clock reaching `now`.
struct Event {
  // Milliseconds, handed unchanged to both OnZoneMessage and Tick. Every case lists its events in
  // non-decreasing time.
  uint32_t now;
  uint16_t id;
  std::vector<uint8_t> data;
};

// One scenario on a new character: the events are fed in order and the record must then equal
// `lines` exactly, so an empty `lines` demands that nothing at all was recorded.
struct SecondCase {
  // Also becomes the suffix of the test's name through the lambda at the end of the instantiation,
  // so it must be unique among the cases and hold just letters, digits and underscores.
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> lines;
  uint32_t waveAfterMs = 0;  // the wave after a target request (0: none)
  // Cases that leave this out follow the server's own constant. Their target request comes at 7100
  // and they expect the sitting by 10100; the cases that pass 8000 expect it by 15100.
  uint32_t sitAfterMs = SecondCharacter::kSitAfterMs;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SecondCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const SecondCase& c, std::ostream* os) { *os << c.name; }

class SecondCharacterTest : public ::testing::TestWithParam<SecondCase> {};

// Replays one case: a message goes in first and the clock then moves to the same time, so lines
// caused by the message stand before those caused by the time.
TEST_P(SecondCharacterTest, AnswersExactSizesMovesOnByTheClockAndRecordsWhatItDid) {
  peers::ZonePeer zone;
  SecondCharacter second;
  // Both delays are set before the first event, because the target request starts the times they
  // are measured from.
  second.waveAfterMs = GetParam().waveAfterMs;
  second.sitAfterMs = GetParam().sitAfterMs;
  std::vector<std::string> lines;
  const auto record = [&](const std::string& l) { lines.push_back(l); };
  for (const Event& e : GetParam().events) {
    if (e.id != 0) {
      peers::ZoneMessage m;
      m.id = e.id;
      m.data = e.data;
      second.OnZoneMessage(m, zone, e.now, record);
    }
    // Runs for every event, also right after a message. An event with id 0 does nothing else,
    // which is how a case lets time pass in silence.
    second.Tick(zone, e.now, record);
  }
  // Compares the whole list, so a missing, additional or reordered line fails the case.
  EXPECT_EQ(lines, GetParam().lines);
}

// Sixteen zero bytes: the length is what counts here. The cases with 15 and 4000 bytes expect no
// line, not even one about a dropped request.
const Event kOwnData{1000, 0xC008, std::vector<uint8_t>(16)};
// 0x10000002 as the unknown-entity request and as a target request from 1001.
const Event kUnknown{1100, 0xC005, {2, 0, 0, 0x10, 0, 0, 0, 0}};
// Twelve bytes, little-endian: E9 03 00 00 at offset 4 is the source 1001, and 02 00 00 10 at
// offset 8 is 0x10000002, recorded as 268435458.
Event Target(uint32_t now) { return {now, 0x1000, {0, 0, 0, 0, 0xE9, 0x03, 0, 0, 2, 0, 0, 0x10}}; }
const std::vector<std::string> kStart = {"zone hot bar power=7 slot=29", "zone second corner=0 x=150 z=300 facing=0"};
const char* const kModelData = "zone unknown entity request id=268435458 -> model data";
// The placement brings the model data; the walk starts once the client is in the world (here its
// question for the character).
std::vector<std::string> Walked() {
  // Four corners follow the start lines. Corner 4 has the place of corner 0 (x=150 z=300) and so
  // closes the square, but faces 97 instead of 0; the waiting line comes with it at 7000.
  std::vector<std::string> l = kStart;
  l.push_back(kModelData);
  for (const char* c : {"zone second corner=1 x=150 z=240 facing=90", "zone second corner=2 x=90 z=240 facing=135",
                        "zone second corner=3 x=90 z=300 facing=0", "zone second corner=4 x=150 z=300 facing=97", "zone second waits"})
    l.push_back(c);
  return l;
}
// Takes the first list by value, so the shared constants stay as they are for the other cases.
template <typename T>
std::vector<T> Plus(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The payload of kUnknown moved to 1000, so that the walk's first step falls at 2500. It reads
// another constant of this file and must therefore be defined after it.
const Event kUnknownAtStart{1000, 0xC005, kUnknown.data};
// Steps are 1500 ms apart, counted from the request at 1000: corners at 2500, 4000, 5500 and 7000.
// Cases that go on from here start with a character standing at the last corner.
const std::vector<Event> kWalk = {kOwnData, kUnknownAtStart, {2499, 0, {}}, {2500, 0, {}}, {4000, 0, {}}, {5500, 0, {}}, {7000, 0, {}}};

// Times come in pairs around a due moment. Standing since 7000, it is placed again at 12000 and
// 17000; targeted at 7100, it sits at 10100 and leaves 5000 ms later, at 15100. With a wave at
// 8100 the placing at 12000 is left out. Where the client reports its place at 3000, one corner is
// expected by 4500; a walk counted from the own data at 1000 would have reached the second by
// then.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SecondCharacterTest,
    ::testing::ValuesIn(std::vector<SecondCase>{
        {"OwnDataStarts", {kOwnData}, kStart},
        {"OwnDataTwiceStartsOnce", {kOwnData, kOwnData}, kStart},
        {"OwnDataShortIgnored", {{1000, 0xC008, std::vector<uint8_t>(15)}}, {}},
        {"OwnDataLongIgnored", {{1000, 0xC008, std::vector<uint8_t>(4000)}}, {}},
        {"UnknownBeforeStartIsUnknown", {kUnknown}, {"zone unknown entity request id=268435458 unknown"}},
        {"UnknownAfterStartGetsModelData", {kOwnData, kUnknown},
         Plus<std::string>(kStart, {"zone unknown entity request id=268435458 -> model data"})},
        {"UnknownOtherId", {kOwnData, {1100, 0xC005, {3, 0, 0, 0x10, 0, 0, 0, 0}}},
         Plus<std::string>(kStart, {"zone unknown entity request id=268435459 unknown"})},
        {"UnknownShortDropped", {{1100, 0xC005, std::vector<uint8_t>(7)}}, {"zone unknown entity request bad-length=7 dropped"}},
        {"UnknownLongDropped", {{1100, 0xC005, std::vector<uint8_t>(4000)}},
         {"zone unknown entity request bad-length=4000 dropped"}},
        {"WalksTheSquareStepByStepThenWaits", kWalk, Walked()},
        {"TargetWhileWalkingStartsNoCooldown", {kOwnData, kUnknownAtStart, Target(1200), {2500, 0, {}}},
         Plus<std::string>(kStart, {kModelData, "zone target request source=1001 target=268435458",
                                    "zone second corner=1 x=150 z=240 facing=90"})},
        {"StandsAtTheFirstCornerUntilTheClientReportsItsPlace",
         {kOwnData, {2500, 0, {}}, {3000, 0xC003, std::vector<uint8_t>(24)}, {4499, 0, {}}, {4500, 0, {}}},
         Plus<std::string>(kStart, {"zone second corner=1 x=150 z=240 facing=90"})},
        {"TargetShortDropped", {Event{1000, 0x1000, std::vector<uint8_t>(11)}}, {"zone target request bad-length=11 dropped"}},
        {"TargetLongDropped", {Event{1000, 0x1000, std::vector<uint8_t>(4000)}}, {"zone target request bad-length=4000 dropped"}},
        {"StandingAtTheLastCornerIsPlacedAgainEveryFiveSeconds",
         Plus<Event>(kWalk, {{11999, 0, {}}, {12000, 0, {}}, {16999, 0, {}}, {17000, 0, {}}}),
         Plus<std::string>(Walked(), {"zone second stands x=150 z=300", "zone second stands x=150 z=300"})},
        {"TargetedThenSitsThenLeaves",
         Plus<Event>(kWalk, {Target(7100), {10099, 0, {}}, {10100, 0, {}}, {15099, 0, {}}, {15100, 0, {}}, {20000, 0, {}}}),
         Plus<std::string>(Walked(), {"zone target request source=1001 target=268435458", "zone cooldown power=7 seconds=10",
                         "zone second sits", "zone second removed"})},
        {"TargetedThenWavesThenSitsThenLeaves",
         Plus<Event>(kWalk, {Target(7100), {10099, 0, {}}, {10100, 0, {}}, {15099, 0, {}}, {15100, 0, {}}, {20000, 0, {}}}),
         Plus<std::string>(Walked(), {"zone target request source=1001 target=268435458", "zone cooldown power=7 seconds=10",
                         "zone second waves", "zone second sits", "zone second removed"}), 1000},
        {"WavesOnceTheGivenTimeAfterItWasTargetedAndIsNotPlacedAgainUntilItSits",
         Plus<Event>(kWalk, {Target(7100), {8099, 0, {}}, {8100, 0, {}}, {8200, 0, {}}, {12000, 0, {}}, {15099, 0, {}},
                             {15100, 0, {}}}),
         Plus<std::string>(Walked(), {"zone target request source=1001 target=268435458", "zone cooldown power=7 seconds=10",
                         "zone second waves", "zone second sits"}), 1000, 8000},
        {"WithoutAWaveItIsPlacedAgainUntilItSits",
         Plus<Event>(kWalk, {Target(7100), {8099, 0, {}}, {8100, 0, {}}, {8200, 0, {}}, {12000, 0, {}}, {15099, 0, {}},
                             {15100, 0, {}}}),
         Plus<std::string>(Walked(), {"zone target request source=1001 target=268435458", "zone cooldown power=7 seconds=10",
                         "zone second stands x=150 z=300", "zone second sits"}), 0, 8000},
        {"UnknownAfterLeavingIsUnknown",
         Plus<Event>(kWalk, {Target(7100), {10100, 0, {}}, {15100, 0, {}}, {15200, 0xC005, kUnknown.data}}),
         Plus<std::string>(Walked(), {"zone target request source=1001 target=268435458", "zone cooldown power=7 seconds=10",
                         "zone second sits", "zone second removed", "zone unknown entity request id=268435458 unknown"})},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::server
