// The zone server's answer to the sit and stand requests: the character of the last position
// update is seated or stood up and the state recorded; a request of another size, another
// action or one before any position is refused with a logged reason and no answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Rest.h"

namespace hx::server {
namespace {

struct Incoming {
  uint16_t id;
  std::vector<uint8_t> data;
};

struct RestCase {
  const char* name;
  std::vector<Incoming> messages;
  std::vector<std::string> recorded;
  std::vector<std::string> logged;
  bool answered;  // an entity state is waiting to go to the client
};
void PrintTo(const RestCase& c, std::ostream* os) { *os << c.name; }

// A position update of character 1001.
Incoming Position() {
  Incoming p{0xC003, std::vector<uint8_t>(24, 0)};
  platform::StoreU32LE(p.data.data(), 1001);
  return p;
}

class RestAnswerTest : public ::testing::TestWithParam<RestCase> {};

TEST_P(RestAnswerTest, SeatsOrStandsTheCharacterAndRefusesEveryOtherRequestWithALoggedReason) {
  peers::ZonePeer zone;
  RestAnswer rest;
  std::vector<std::string> recorded, logged;
  for (const Incoming& in : GetParam().messages) {
    peers::ZoneMessage m;
    m.id = in.id;
    m.data = in.data;
    rest.OnZoneMessage(m, zone, [&](const std::string& l) { recorded.push_back(l); },
                       [&](const std::string& l) { logged.push_back(l); });
  }
  EXPECT_EQ(recorded, GetParam().recorded);
  EXPECT_EQ(logged, GetParam().logged);
  EXPECT_EQ(zone.ResendPending(), GetParam().answered);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RestAnswerTest,
    ::testing::ValuesIn(std::vector<RestCase>{
        {"SitSeats", {Position(), {0x801F, {1}}}, {"zone action=1 -> entity state 2"}, {}, true},
        {"StandStands", {Position(), {0x801F, {2}}}, {"zone action=2 -> entity state 0"}, {}, true},
        {"EmptyRefused", {Position(), {0x801F, {}}}, {"zone action request bad-length=0 dropped"},
         {"zone: action request of 0 bytes refused (1 expected)"}, false},
        {"LongRefused", {Position(), {0x801F, {1, 0}}}, {"zone action request bad-length=2 dropped"},
         {"zone: action request of 2 bytes refused (1 expected)"}, false},
        {"HugeRefused", {Position(), {0x801F, std::vector<uint8_t>(4000, 1)}}, {"zone action request bad-length=4000 dropped"},
         {"zone: action request of 4000 bytes refused (1 expected)"}, false},
        {"OtherActionRefused", {Position(), {0x801F, {9}}}, {"zone action=9 unknown"},
         {"zone: action 9 refused (only the sit 1 and the stand 2 are answered)"}, false},
        {"BeforeAnyPositionRefused", {{0x801F, {1}}}, {"zone action=1 before any position dropped"},
         {"zone: action 1 refused: no position update named the character yet"}, false},
        {"ShortPositionNamesNoCharacter", {{0xC003, {0xE9, 0x03}}, {0x801F, {1}}},
         {"zone action=1 before any position dropped"},
         {"zone: action 1 refused: no position update named the character yet"}, false},
        {"OtherMessageIgnored", {Position(), {0x8020, {1}}}, {}, {}, false},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::server
