// The zone server's answer to the character-attributes request: the entering character's name and
// level in the attributes message; a request with a payload is dropped, none without a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sys/Sys.h"
#include "tools/hxserver/LocalServer_Sheet.h"

namespace hx::server {
namespace {

struct SheetCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> data;
  bool entering;
  std::vector<std::string> lines;
};
void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class OwnSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(OwnSheetTest, AnswersTheEnteringCharacterAndRecordsTheRest) {
  peers::ZonePeer zone;
  OwnSheet sheet;
  sheet.entering = [&](OwnSheet::Entering* out) {
    *out = {u"Aldric", 12, {}};
    return GetParam().entering;
  };
  std::vector<std::string> lines;
  peers::ZoneMessage m;
  m.id = GetParam().id;
  m.data = GetParam().data;
  sheet.OnZoneMessage(m, zone, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, OwnSheetTest,
    ::testing::ValuesIn(std::vector<SheetCase>{
        {"EnteringCharacterGetsItsSheet", 0xC009, {}, true, {"zone attributes request -> level=12"}},
        {"NoCharacterNoAnswer", 0xC009, {}, false, {"zone attributes request without an entering character"}},
        {"PayloadDropped", 0xC009, {1}, true, {"zone attributes request bad-length=1 dropped"}},
        {"OtherMessageIgnored", 0xC008, {}, true, {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwnSheetAttributesTest, NameLevelAttributesAndHitPointsStandWhereTheClientReadsThem) {
  const peers::Bytes p = OwnSheet::Attributes({u"Aldric", 12, {21, 22, 23, 24, 25}});
  ASSERT_EQ(p.size(), OwnSheet::kAnswerSize);
  EXPECT_EQ(p[100], 12);
  const char16_t expected[] = u"Aldric";
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(platform::LoadU16LE(p.data() + 14 + 2 * i), expected[i]) << i;
  EXPECT_EQ(platform::LoadU16LE(p.data() + 68), 100);  // maximum hit points
  EXPECT_EQ(platform::LoadU16LE(p.data() + 106), 0);   // no points to raise attributes with
  // The creation's attributes 1 to 5 as value and base of STR, AGL, CON, PER and MIN, the rows
  // the demo's sheet names as the creation page does.
  const struct {
    size_t offset;
    uint8_t value;
  } attributes[] = {{54, 21}, {58, 22}, {62, 23}, {56, 24}, {60, 25}};
  for (const auto& a : attributes) {
    EXPECT_EQ(p[a.offset], a.value) << a.offset;
    EXPECT_EQ(p[a.offset + 1], a.value) << a.offset;
  }
  // A name longer than 20 units is cut.
  const peers::Bytes longName = OwnSheet::Attributes({std::u16string(30, u'x'), 300, {}});
  EXPECT_EQ(platform::LoadU16LE(longName.data() + 14 + 2 * 19), u'x');
  EXPECT_EQ(platform::LoadU16LE(longName.data() + 54), 0);
  EXPECT_EQ(longName[100], 255);
}

}  // namespace
}  // namespace hx::server
