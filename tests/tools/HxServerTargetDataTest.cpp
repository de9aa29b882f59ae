// The zone server's answer to the target-data request: the second character's health for a
// request of the exact size naming it; other ids unknown, other sizes dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hxserver/LocalServer_TargetData.h"

namespace hx::server {
namespace {

// One message and the complete record it must leave; an empty `lines` means the message is passed
// over in silence.
struct TargetDataCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> data;
  std::vector<std::string> lines;
};
void PrintTo(const TargetDataCase& c, std::ostream* os) { *os << c.name; }

class TargetDataTest : public ::testing::TestWithParam<TargetDataCase> {};

// Each case gets a new TargetData and sends it a single message, so no case depends on what an
// earlier one left behind.
TEST_P(TargetDataTest, AnswersTheSecondCharactersHealthForExactRequestsAndRecordsTheRest) {
  peers::ZonePeer zone;
  TargetData answer;
  std::vector<std::string> lines;
  peers::ZoneMessage m;
  m.id = GetParam().id;
  m.data = GetParam().data;
  answer.OnZoneMessage(m, zone, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, GetParam().lines);
}

// The request is four bytes, a little-endian id: 02 00 00 10 is 268435458, the second character.
// Lengths 0, 3 and 4000 are dropped with the length in the line. The last case carries a valid
// payload under another message id and expects no line, so the id is checked before the size.
INSTANTIATE_TEST_SUITE_P(
    Requests, TargetDataTest,
    ::testing::ValuesIn(std::vector<TargetDataCase>{
        {"SecondCharacterGetsItsHealth", 0xC00E, {2, 0, 0, 0x10}, {"zone target data request id=268435458 -> health=60"}},
        {"OtherIdUnknown", 0xC00E, {3, 0, 0, 0x10}, {"zone target data request id=268435459 unknown"}},
        {"EmptyDropped", 0xC00E, {}, {"zone target data request bad-length=0 dropped"}},
        {"ShortDropped", 0xC00E, {2, 0, 0}, {"zone target data request bad-length=3 dropped"}},
        {"LongDropped", 0xC00E, std::vector<uint8_t>(4000), {"zone target data request bad-length=4000 dropped"}},
        {"OtherMessageIgnored", 0xC005, {2, 0, 0, 0x10}, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::server
