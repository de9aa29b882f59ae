// The zone's scene tables and request layouts: lines parse into the bytes they name, malformed
// lines are refused naming their line, timed messages go out in order once due and request-bound
// ones once the request came; requests of a wrong size, with a field outside its rule or of an
// unlisted id are named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/hxserver/Scene.h"

namespace hx::server {
namespace {

// One scene text and what parsing it gives. For a refused line `bytes` holds just the start of the
// error, so the rest of the wording may change without touching the table.
struct SceneCase {
  const char* name;
  std::string text;
  std::string bytes;  // hex of the first message, or the error's start when `error`
  bool error = false;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of a raw dump of the struct.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

class SceneParseTest : public ::testing::TestWithParam<SceneCase> {};

// Parses the text and compares either the error's start or the bytes of the first message handed
// out by Due, which also covers fields filled in at sending, such as `own`.
TEST_P(SceneParseTest, LineGivesItsBytesOrIsRefusedNamingTheLine) {
  CScene scene;
  std::string error;
  const bool ok = scene.Parse(GetParam().text, "t.scene", &error);
  if (GetParam().error) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.rfind(GetParam().bytes, 0), 0u) << error;
    // A refused text must leave no messages behind, so a caller cannot play half a scene.
    EXPECT_TRUE(scene.Messages().empty());
    return;
  }
  ASSERT_TRUE(ok) << error;
  ASSERT_FALSE(scene.Messages().empty());
  // A nonzero own id counts as being in the world, so an `at 0` line is due on this very first
  // call. The id's four bytes all differ, which makes the byte order visible: `own` gives
  // 04030201.
  const std::vector<peers::ZoneMessage> due = scene.Due(0, 0x01020304);
  ASSERT_FALSE(due.empty());
  EXPECT_EQ(HexBytes(due[0].data), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SceneParseTest,
    ::testing::ValuesIn(std::vector<SceneCase>{
        {"Integers", "at 0 0x1002 3 u8 1 u16 0x0203 u32 0x04050607", "01030207060504"},
        {"OwnIdAndZeros", "at 0 0x1002 3 own zeros 2", "040302010000"},
        {"FloatOne", "at 0 0x1002 3 f32 1.0", "0000803F"},
        {"HexAndText", "at 0 0x1002 3 hex 0aFF text 4 a_b", "0AFF61206200"},
        {"WideText", "at 0 0x1002 3 wtext 3 hi", "680069000000"},
        {"CommentsAndBlankLines", "# a scene\n\nat 0 0x1 7 u8 9 # nine", "09"},
        {"UnknownTrigger", "when 0 0x1002 3", "t.scene:1: unknown trigger", true},
        {"UnknownField", "\nat 0 0x1002 3 u64 1", "t.scene:2: unknown field", true},
        {"ByteTooLarge", "at 0 0x1002 3 u8 256", "t.scene:1: \"u8\" needs", true},
        {"NegativeNumber", "at 0 0x1002 3 u32 -1", "t.scene:1: \"u32\" needs", true},
        {"MissingNumber", "at 0 0x1002 3 u16", "t.scene:1: \"u16\" needs", true},
        {"ClassTooLarge", "at 0 0x1002 8 u8 1", "t.scene:1: the class", true},
        {"OddHex", "at 0 0x1002 3 hex ABC", "t.scene:1: \"hex\" needs", true},
        {"BadHexDigit", "at 0 0x1002 3 hex ZZ", "t.scene:1: \"ZZ\" is no hex", true},
        {"TextTooLong", "at 0 0x1002 3 text 3 abc", "t.scene:1: \"abc\" does not fit", true},
        {"TooShort", "at 0 0x1002", "t.scene:1: a line needs", true},
        {"EveryZero", "every 0 0x1002 3 u8 1", "t.scene:1: \"every\" needs", true},
        {"MessageTooLong", "at 0 0x1002 3 zeros 4001", "t.scene:1: message longer", true},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Delays run from the first Due call with a nonzero own id, here tick 1000, so the 100 ms line
// goes at 1100 and the 300 ms line at 1300. The `on` line stands between two timed ones without
// holding back the one behind it.
TEST(SceneTest, TimedMessagesGoInOrderOnceDueAndRequestBoundOnesOnceTheRequestCame) {
  CScene scene;
  std::string error;
  ASSERT_TRUE(scene.Parse("at 100 0x1 3 u8 1\non 0xC019 0x2 7 u8 2\nat 50 0x3 3 u8 3\nat 300 0x4 3 u8 4\n", "t", &error))
      << error;
  EXPECT_TRUE(scene.Due(10, 0).empty());  // not in the world yet
  EXPECT_TRUE(scene.Due(1000, 7).empty());  // entered now: nothing due at once
  std::vector<uint16_t> ids;
  for (const auto& m : scene.Due(1100, 7)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x1, 0x3}));  // the 50 ms line waited behind the 100 ms one
  // OnRequest returns nothing to send here; the bound message comes out of the next Due call, even
  // one tick later.
  scene.OnRequest(0xC019);
  ids.clear();
  for (const auto& m : scene.Due(1101, 7)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x2}));
  // The 300 ms line is still waiting, so the scene is not finished although the request-bound
  // message has gone.
  EXPECT_FALSE(scene.Finished());
  ids.clear();
  for (const auto& m : scene.Due(1300, 7)) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x4}));
  EXPECT_TRUE(scene.Finished());
  EXPECT_TRUE(scene.Due(5000, 7).empty());  // each once
}

// A client can take a character's model data before the character itself (a reordered send): it
// asks again, and the scene answers with what it last sent of that character, nothing for others.
TEST(SceneTest, ModelDataLastSentOfACharacterAnswersItsUnknownEntityRequest) {
  // The entry is at tick 100, so the first call sends the two `at 0` lines and the call at 200 the
  // three `at 10` lines. Model data is looked up by the character number in the first four bytes
  // of a message, low byte first.
  CScene scene;
  std::string error;
  ASSERT_TRUE(scene.Parse("at 0 0xD00E 7 u32 9 u32 1\nat 0 0x4000 7 u32 9\nat 10 0xD00E 7 u32 9 u32 2\n"
                          "at 10 0xD00D 7 u32 8 u32 3\nat 10 0xD00E 7 u16 1\n",
                          "t", &error))
      << error;
  EXPECT_FALSE(scene.ModelDataOf(9).has_value());  // nothing sent yet
  EXPECT_TRUE(scene.Due(100, 7).size() == 2u);
  ASSERT_TRUE(scene.ModelDataOf(9).has_value());
  // The 0x4000 message sent after it also starts with character 9, yet the eight bytes of the
  // 0xD00E message are still the answer: a movement does not replace model data.
  EXPECT_EQ(HexBytes(scene.ModelDataOf(9)->data), "0900000001000000");
  EXPECT_EQ(scene.Due(200, 7).size(), 3u);
  EXPECT_EQ(HexBytes(scene.ModelDataOf(9)->data), "0900000002000000");  // the latest
  EXPECT_EQ(scene.ModelDataOf(9)->id, 0xD00E);
  EXPECT_EQ(scene.ModelDataOf(8)->id, 0xD00D);
  EXPECT_FALSE(scene.ModelDataOf(0x4000).has_value());  // a movement is no model data
  EXPECT_FALSE(scene.ModelDataOf(1).has_value());       // too short to name a character
}

// Entered at 100, the repeated line goes at 1100, 2100 and, called late, at 3150. Its next turn is
// then 4150, so the call at 5100 sends it once and does not make up for missed periods. In that
// call the timed line comes first, as in the text.
TEST(SceneTest, RepeatedMessageGoesEachPeriodFromTheEntryOnBesideTimedOnes) {
  CScene scene;
  std::string error;
  ASSERT_TRUE(scene.Parse("at 5000 0x1 3 u8 1\nevery 1000 0x2 7 u8 2\n", "t", &error)) << error;
  EXPECT_TRUE(scene.Due(10, 0).empty());  // not in the world yet
  EXPECT_TRUE(scene.Due(100, 7).empty());  // entered now
  EXPECT_TRUE(scene.Due(1099, 7).empty());
  std::vector<uint16_t> ids;
  for (uint32_t now : {1100u, 1500u, 2100u, 2200u, 3150u, 5100u})
    for (const auto& m : scene.Due(now, 7)) ids.push_back(m.id);
  // Not held back by the timed line before it; a period after its last going each time.
  EXPECT_EQ(ids, (std::vector<uint16_t>{0x2, 0x2, 0x2, 0x1, 0x2}));
  EXPECT_TRUE(scene.Finished());  // the repeated line does not keep the scene open
}

// The line falls due at 0x1000 + 100 = 0x1064, but Due is called much later. `now` must carry the
// tick given to that call, 0x01020304, and not the planned one.
TEST(SceneTest, NowFieldCarriesTheTickTheMessageGoesAt) {
  CScene scene;
  std::string error;
  ASSERT_TRUE(scene.Parse("at 100 0x4000 3 u8 1 now own", "t", &error)) << error;
  EXPECT_TRUE(scene.Due(0x1000, 0x0A0B0C0D).empty());  // entered now
  const std::vector<peers::ZoneMessage> due = scene.Due(0x01020304, 0x0A0B0C0D);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(HexBytes(due[0].data), "01" "04030201" "0D0C0B0A");
}

// Load reports an unreadable file through its result and the error text, so a wrong path does not
// pass for an empty scene.
TEST(SceneTest, MissingFileIsRefused) {
  CScene scene;
  std::string error;
  EXPECT_FALSE(scene.Load("/nonexistent/town.scene", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// One request and the fault Check should name; an empty `fault` means the request fits. Both the
// small table below and the play-through's layouts are tested with it.
struct LayoutCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> data;
  std::string fault;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RequestLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Each line gives an id, its sizes and then field rules. Sizes are one number, a range `4..8` or a
// list `0,4`. A rule reads type@offset, an operator and a value, where `own` stands for the
// character id passed to Check.
const char* const kLayouts =
    "# attack, chat, action\n"
    "0x5000 12 u8@0<=1 u32@4=own u32@8!=0\n"
    "0xC020 4..8 u16@0>=2\n"
    "0x801F 1\n"
    "0x9001 0,4\n";

TEST_P(RequestLayoutTest, RequestFitsItsLayoutOrTheFaultIsNamed) {
  CRequestLayouts layouts;
  std::string error;
  ASSERT_TRUE(layouts.Parse(kLayouts, "layouts", &error)) << error;
  EXPECT_EQ(layouts.Check(GetParam().id, GetParam().data, 1001), GetParam().fault);
}

// The sender is 1001, 0x03E9, sent as E9 03; EA 03 is 1002 and so another character. The 11 zero
// bytes of the short attack break two field rules as well, but the size is what gets named, so it
// is checked first. A list admits just its own sizes: 2 lies between 0 and 4 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestLayoutTest,
    ::testing::ValuesIn(std::vector<LayoutCase>{
        {"AttackFits", 0x5000, {1, 0, 0, 0, 0xE9, 3, 0, 0, 5, 0, 0, 0}, ""},
        {"AttackFlagTooLarge", 0x5000, {2, 0, 0, 0, 0xE9, 3, 0, 0, 5, 0, 0, 0}, "field u8@0<=1 is 2"},
        {"AttackFromAnother", 0x5000, {0, 0, 0, 0, 0xEA, 3, 0, 0, 5, 0, 0, 0}, "field u32@4=own is 1002"},
        {"AttackWithoutTarget", 0x5000, {0, 0, 0, 0, 0xE9, 3, 0, 0, 0, 0, 0, 0}, "field u32@8!=0 is 0"},
        {"AttackShort", 0x5000, std::vector<uint8_t>(11), "size 11 outside 12"},
        {"ChatSmallest", 0xC020, {2, 0, 0, 0}, ""},
        {"ChatLargest", 0xC020, {9, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"ChatTooLong", 0xC020, std::vector<uint8_t>(9), "size 9 outside 4..8"},
        {"ChatFieldBelow", 0xC020, {1, 0, 0, 0}, "field u16@0>=2 is 1"},
        {"ActionFits", 0x801F, {3}, ""},
        {"ActionEmpty", 0x801F, {}, "size 0 outside 1"},
        {"SkillBare", 0x9001, {}, ""},
        {"SkillWithTarget", 0x9001, {7, 0, 0, 0}, ""},
        {"SkillBetweenItsSizes", 0x9001, std::vector<uint8_t>(2), "size 2 outside 0,4"},
        {"Unlisted", 0x1234, {}, "unlisted request"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// A faulty layout text and the start of its error, which includes the line number.
struct BadLayoutCase {
  const char* name;
  std::string text;
  std::string error;
};
void PrintTo(const BadLayoutCase& c, std::ostream* os) { *os << c.name; }

class BadLayoutTest : public ::testing::TestWithParam<BadLayoutCase> {};

TEST_P(BadLayoutTest, MalformedLayoutLineIsRefusedNamingIt) {
  CRequestLayouts layouts;
  std::string error;
  EXPECT_FALSE(layouts.Parse(GetParam().text, "l", &error));
  EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
  // In the repeated-id case the first line is good by itself, yet it must not be kept either: a
  // failed Parse leaves the layouts empty.
  EXPECT_TRUE(layouts.Empty());
}

// `u32@2` covers bytes 2 to 5 and cannot lie in a request of 4 bytes, so it is refused at parsing,
// before a request could be read past its end.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLayoutTest,
    ::testing::ValuesIn(std::vector<BadLayoutCase>{
        {"NoSize", "0x5000", "l:1: a line needs"},
        {"BadSize", "0x5000 x", "l:1: bad size"},
        {"ReversedRange", "0x5000 8..4", "l:1: bad size"},
        {"BadSizeInList", "0x9001 0,x", "l:1: bad size"},
        {"ListOfOne", "0x9001 4,", "l:1: bad size"},
        {"Twice", "0x5000 1\n0x5000 1", "l:2: request 0x5000 listed twice"},
        {"UnknownType", "0x5000 4 u64@0=1", "l:1: bad rule"},
        {"NoOperator", "0x5000 4 u8@0", "l:1: bad rule"},
        {"BadValue", "0x5000 4 u8@0=x", "l:1: bad rule"},
        {"PastTheSize", "0x5000 4 u32@2=1", "l:1: rule \"u32@2=1\" lies past"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The layouts the play-through checks every request against.
CRequestLayouts PlayLayouts() {
  // EXPECT is used because GoogleTest's ASSERT macros return without a value, which does not
  // compile in a function that returns the layouts.
  CRequestLayouts layouts;
  std::string error;
  EXPECT_TRUE(layouts.Load(HX_SOURCE_DIR "/tests/play/requests.txt", &error)) << error;
  return layouts;
}

// A request of `size` zero bytes with `bytes` written from `at`.
std::vector<uint8_t> Request(size_t size, size_t at = 0, std::vector<uint8_t> bytes = {}) {
  // Bytes that would fall past `size` are dropped, so a case can never write outside its request.
  std::vector<uint8_t> data(size, 0);
  for (size_t i = 0; i < bytes.size() && at + i < size; ++i) data[at + i] = bytes[i];
  return data;
}

// A fixture of its own keeps these cases apart from RequestLayoutTest, whose test would run them
// against the small table.
class PlayRequestLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PlayRequestLayoutTest, RequestFitsThePlayThroughLayoutOrIsRefused) {
  EXPECT_EQ(PlayLayouts().Check(GetParam().id, GetParam().data, 1001), GetParam().fault);
}

// Each refused case breaks a single rule. The mail has its 168 bytes but 81 at offset 164, one
// over the limit of 80. In the party answer the ninth byte is 1, so the u32 at offset 8 reads 1
// where 0 is required.
INSTANTIATE_TEST_SUITE_P(
    Requests, PlayRequestLayoutTest,
    ::testing::ValuesIn(std::vector<LayoutCase>{
        {"ChatFits", 0xC020, Request(180), ""},
        {"ChatOneByteShort", 0xC020, Request(179), "size 179 outside 180"},
        {"MailLengthPastItsText", 0x6017, Request(168, 164, {81}), "field u16@164<=80 is 81"},
        {"DuelFromAnother", 0x500A, Request(16, 0, {0xEA, 3, 0, 0, 5}), "field u32@0=own is 1002"},
        {"DuelFits", 0x500A, Request(16, 0, {0xE9, 3, 0, 0, 5}), ""},
        {"PartyAnswerFits", 0xE001, Request(16, 0, {5, 0, 0, 0, 0xE9, 3}), ""},
        {"PartyAnswerWithTrailingBytes", 0xE001, Request(16, 0, {5, 0, 0, 0, 0xE9, 3, 0, 0, 1}), "field u32@8=0 is 1"},
        {"SkillBetweenItsSizes", 0x9002, Request(2), "size 2 outside 0,4"},
        {"AdminSpawnTagOutsideItsFlag", 0x8A05, Request(20, 18, {2}), "field u8@18<=1 is 2"},
        {"TradeRequestWithoutTarget", 0x7007, Request(8, 0, {0xE9, 3}), "field u32@4!=0 is 0"},
        {"Unlisted", 0x1234, {}, "unlisted request"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Reads the ids from the file itself, so a newly listed request is covered without a new case. The
// zero-filled data needs no valid fields, since the size fault is named before them.
TEST(PlayRequestLayoutFileTest, EveryListedRequestLongerThanItsLargestSizeIsRefused) {
  const CRequestLayouts layouts = PlayLayouts();
  std::ifstream in(HX_SOURCE_DIR "/tests/play/requests.txt");
  std::string line;
  size_t listed = 0;
  while (std::getline(in, line)) {
    // Skips comments and blank lines; a request line must start with its id in the first column.
    if (line.rfind("0x", 0) != 0) continue;
    // Takes exactly six characters, so ids have to be written as 0x and four hex digits.
    const auto id = static_cast<uint16_t>(std::stoul(line.substr(0, 6), nullptr, 16));
    EXPECT_EQ(layouts.Check(id, std::vector<uint8_t>(4001), 1001).rfind("size 4001 outside", 0), 0u) << line;
    ++listed;
  }
  // Without this the test would pass on a file that could not be opened, as the loop would never
  // run. Cutting the list to 190 requests or fewer fails here too.
  EXPECT_GT(listed, 190u);
}

}  // namespace
}  // namespace hx::server
