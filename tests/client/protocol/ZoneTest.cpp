// Zone events, messages of the day with their download and cache, mail, tutorial zone-in.
#include <gtest/gtest.h>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// The tests play the server's side of entering a zone: they deliver the messages and check the
// requests sent back, the host's calls and the message-of-the-day record. A version message either
// finds a matching cached record or starts a download that asks for one line at a time, and both
// paths end in the request 0xA019. The record's state follows this: 1 while lines are being
// fetched, 2 once they are complete, 3 after they have been shown. The cache and the clock must be
// prepared before the version message is delivered, since it is what reads them.
std::vector<uint8_t> MotdVer(uint32_t version, uint8_t count, uint32_t stamp) {
  return PayloadBuilder(12).Put(0, version).Put(4, count).Put(8, stamp).Bytes();
}

std::vector<uint8_t> MotdLine(uint8_t line, const std::u16string& text) {
  // The line number is byte 0 and the text starts at byte 2, which leaves room for 250 units. The
  // loop does not check the length, so callers must keep to that.
  PayloadBuilder b(502);
  b.Put(0, line);
  for (size_t i = 0; i < text.size(); ++i) b.Put(2 + 2 * i, text[i]);
  return b.Bytes();
}

// The ids and first words of the captured sends.
std::string Requests(ProtocolFixture& f) {
  std::string s;
  for (const SentMessage& m : f.Sent()) {
    s += (s.empty() ? "" : " ") + Fmt("%04X", m.id);
    // Only the first payload byte is added, and a message without a payload shows as its id alone,
    // as in "A019".
    if (!m.payload.empty()) s += Fmt(":%u", m.payload[0]);
  }
  return s;
}

// Group 0xA000 reaches the protocol through the game core's system-message handler.
struct ZoneFixture : ProtocolFixture {
  // The cached records in the tests below count as current only if their value equals this
  // language.
  ZoneFixture() { data.m_Config.language = 2; }
  int Deliver(uint16_t id, const std::vector<uint8_t>& payload) {
    // Decided by the top four bits: 0xA030 gives 0xA000 and is handled here, while 0xC074 takes
    // the ordinary path of the base fixture.
    if ((id & 0xF000) != 0xA000) return ProtocolFixture::Deliver(id, payload);
    // The message is written straight into the protocol's own receive buffer, header fields first,
    // because the handler reads it from there. The payload must fit that buffer; nothing here
    // checks it.
    MsgHeader& m = protocol.RecvMsg();
    m.id = id;
    m.length = static_cast<uint16_t>(payload.size());
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty()) std::memcpy(m.payload, payload.data(), payload.size());
    return protocol.HandleZoneMessage(id);
  }
};

TEST(MotdVer, CachedVersionAndLanguageAskForTheList) {
  ZoneFixture f;
  MotdRecord cached{};
  cached.version = 12;
  cached.value = 2;
  cached.lineCount = 1;
  cached.lines[0][0] = u'A';
  cached.lengths[0] = 1;
  ASSERT_TRUE(CHXO_Data::SaveMotd(&cached));
  // Set before the delivery, because the start tick is taken while the version message is handled.
  f.harness.Clock().Set(77000);
  f.Deliver(0xA030, MotdVer(12, 1, 0));
  EXPECT_EQ(Requests(f), "A019");
  EXPECT_EQ(f.host.motd.state, 2);
  EXPECT_EQ(f.host.motd.record.lengths[0], 1u);
  // The upkeep's two minutes before showing it count from the version's arrival.
  EXPECT_EQ(f.host.motd.startTick, 77000u);
}

TEST(MotdVer, OtherLanguageStartsADownload) {
  ZoneFixture f;
  MotdRecord cached{};
  cached.version = 12;
  // The version matches but the language is 1 instead of the fixture's 2, which is enough to make
  // the cache useless.
  cached.value = 1;
  ASSERT_TRUE(CHXO_Data::SaveMotd(&cached));
  f.Deliver(0xA030, MotdVer(12, 1, 0));
  EXPECT_EQ(f.host.motd.state, 1);
  ASSERT_EQ(f.Sent().size(), 1u);
}

TEST(MotdDownload, ThreeLinesEndInASavedFile) {
  ZoneFixture f;
  f.Deliver(0xA030, MotdVer(13, 3, 0));
  f.Deliver(0xA033, MotdLine(1, u"A\r\nB"));
  f.Deliver(0xA033, MotdLine(2, u"second"));
  f.Deliver(0xA033, MotdLine(2, u"again"));  // a duplicate is ignored
  f.Deliver(0xA033, MotdLine(11, u"eleven"));
  f.Deliver(0xA033, MotdLine(3, u"third"));
  const std::string sends = Requests(f);
  EXPECT_EQ(f.Sent().size(), 4u) << sends;
  EXPECT_EQ(f.Sent().back().id, 0xA019) << sends;
  EXPECT_EQ(f.host.motd.state, 2);
  MotdRecord saved;
  ASSERT_EQ(CHXO_Data::LoadMotd(&saved), 1);
  EXPECT_EQ(saved.version, 13u);
  EXPECT_EQ(saved.value, 2);
  // The carriage return and line feed are stored as a backslash and the letter n, so the text
  // still has four units.
  ASSERT_EQ(saved.lengths[0], 4u);
  EXPECT_EQ(std::u16string(saved.lines[0], 4), u"A\\nB");
  EXPECT_EQ(std::u16string(saved.lines[1], saved.lengths[1]), u"second");
}

TEST(MotdDownload, LineRequestsFollowTheMissingLines) {
  ZoneFixture f;
  f.Deliver(0xA030, MotdVer(13, 3, 0));
  f.Deliver(0xA033, MotdLine(2, u"two"));
  f.Deliver(0xA033, MotdLine(1, u"one"));
  ASSERT_EQ(f.Sent().size(), 3u);
  EXPECT_EQ(f.Sent()[0].id, 0xA032);
  EXPECT_EQ(f.Sent()[1].payload, f.Sent()[0].payload);  // line 1 still missing
  EXPECT_NE(f.Sent()[2].payload, f.Sent()[0].payload);  // then line 3
}

TEST(MotdVer, CountsClampedAndZeroFetchesNothing) {
  ZoneFixture f;
  // With no lines to fetch, the record is complete at once and no line request goes out. A count
  // of 255 is cut to 10, the most a record holds.
  f.Deliver(0xA030, MotdVer(14, 0, 0));
  EXPECT_EQ(f.host.motd.state, 2);
  EXPECT_EQ(Requests(f), "A019");
  ZoneFixture g;
  g.Deliver(0xA030, MotdVer(15, 255, 0));
  EXPECT_EQ(g.host.motd.record.lineCount, 10);
  EXPECT_EQ(g.host.motd.state, 1);
}

TEST(MotdVer, NewNameCacheStampEmptiesTheCachesEvenWhenCurrent) {
  ZoneFixture f;
  f.data.m_dwNamesVersion = 5;
  f.data.m_bNamesChanged = 0;
  f.host.motdWindowRequest = true;
  // The stamp 6 differs from the stored 5 and must be handled before the window request stops the
  // rest of the message.
  f.Deliver(0xA030, MotdVer(12, 1, 6));
  EXPECT_EQ(f.data.m_dwNamesVersion, 6u);
  EXPECT_EQ(f.data.m_bNamesChanged, 1);
  EXPECT_TRUE(f.Sent().empty());  // the window request ends it
}

TEST(MotdData, CachedLinesFirstThenTextsAndRemaining) {
  ZoneFixture f;
  f.host.motd.state = 2;
  // One text with id 7, whose two arguments come from different arrays, at 24 and 64, and print as
  // T7:1,3. The 2 at byte 20 becomes the closing T160:2. The cached lines are asked for first,
  // through ShowMotd.
  f.Deliver(0xA016, PayloadBuilder(104).Put<uint16_t>(0, 7).Put(20, 2u).Put(24, 1u).Put(64, 3u).Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "ShowMotd|Info [  ] 0xFFFFFFFF 0 0|Info [T7:1,3] 0xFFFFFF00 0 0|"
            "Info [  ] 0xFFFFFFFF 0 0|Announce T7:1,3 0xFFFFFF00|Info [T160:2] 0xFFFF8000 0 0|"
            "Info [  ] 0xFFFFFFFF 0 0|ScrollInfoToFirstLine|ShowInfoReader 0");
  EXPECT_EQ(f.host.motd.state, 3);
}

TEST(Mail, SenderAndFilteredTextUnterminated) {
  ZoneFixture f;
  PayloadBuilder b(202);
  // Sender and text both fill their fields, 20 units and 80 units, without a terminator, so each
  // must stop at its own length. The filter turns the leading x into an asterisk and leaves the
  // other 79 units alone.
  for (int i = 0; i < 20; ++i) b.Put(2 * i, u'S');
  for (int i = 0; i < 80; ++i) b.Put(40 + 2 * i, i == 0 ? u'x' : u'm');
  b.Put<uint8_t>(200, 4);
  f.Deliver(0xA017, b.Bytes());
  const auto& calls = f.host.Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], "Info [" + std::string(20, 'S') + "] 0xFF80FFFF 0 0");
  EXPECT_EQ(calls[1], "Info [*" + std::string(79, 'm') + "] 0xFF00FF00 0 0");
  EXPECT_EQ(calls[3], "Info [T160:4] 0xFFFF8000 0 0");
}

TEST(Zone, EndOfZoneCountsAndMailFail) {
  ZoneFixture f;
  // Only a count of exactly 1 ends the zone with 1 and shows text 101; 2 and 200 both give 0 and
  // no text.
  for (uint32_t count : {1u, 2u, 200u}) f.Deliver(0xA007, PayloadBuilder(264).Put(260, count).Bytes());
  f.Deliver(0xA020, {});
  EXPECT_EQ(Joined(f.host.Calls()),
            "ZoneEnded 1|ShowSystemText 101 0xFFFF00FF|ZoneEnded 0|ZoneEnded 0|ShowSystemText 161 0xFFFF00FF");
}

TEST(Tutorial, BeforeCharacterDataIsPending) {
  ZoneFixture f;
  // Delivered before the character data has arrived, the zone-in is only remembered; with the flag
  // set the window opens at once.
  f.Deliver(0xC074, {1});
  f.protocol.m_bPCDataReceived = true;
  f.Deliver(0xC074, {});
  EXPECT_EQ(Joined(f.host.Calls()), "SetTutorialPending|ShowTutorialWindow");
}

// Its payload is never read: empty, full-size and garbage forms all count as one zone-in, with
// no corrupt line.
TEST(Tutorial, AnyLengthIsOneZoneIn) {
  ZoneFixture f;
  f.host.recvLog = 1;
  f.protocol.m_bPCDataReceived = true;
  for (size_t length : {size_t{0}, size_t{1}, size_t{kMaxMsgLength}})
    EXPECT_EQ(f.Deliver(0xC074, std::vector<uint8_t>(length, 0xFF)), 1);
  EXPECT_EQ(Joined(f.host.Calls()), "ShowTutorialWindow|ShowTutorialWindow|ShowTutorialWindow");
  // The engine log is where the corrupt line of a bad length would appear, as the table test below
  // shows.
  EXPECT_TRUE(f.host.engineLog.empty());
  ASSERT_EQ(f.host.console.size(), 3u);
  for (const std::string& line : f.host.console) EXPECT_EQ(line, "CLIENT:: Received Tutorial Zone-in Msg\n");
  EXPECT_TRUE(f.Sent().empty());
}

struct ZoneBad {
  uint16_t id;
  size_t length;
  const char* name;
};
// Four lengths are too short: 263 for 264, 100 for 104, 8 for 12 and 498 for 502. The mail's 204
// is two bytes over its 202, so a message that is too long is refused as well.
const ZoneBad kZoneBad[] = {
    {0xA007, 263, "END_OF_ZONE"}, {0xA016, 100, "MOTD_DATA"}, {0xA017, 204, "MAIL_DATA"},
    {0xA030, 8, "MOTD_VER"},     {0xA033, 498, "MOTD_MSG"},
};
class ZoneBadTest : public ::testing::TestWithParam<ZoneBad> {};
TEST_P(ZoneBadTest, DroppedWithTheCorruptLine) {
  ZoneFixture f;
  f.host.recvLog = 1;
  // The state of a running download, so the bad 0xA033 arrives when a line would be expected.
  f.host.motd.state = 1;
  f.Deliver(GetParam().id, std::vector<uint8_t>(GetParam().length, 1));
  EXPECT_TRUE(f.host.Calls().empty());
  EXPECT_TRUE(f.Sent().empty());
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], std::string("CLIENT:: Msg for ") + GetParam().name + " invalid or corrupt!\n");
}
INSTANTIATE_TEST_SUITE_P(Messages, ZoneBadTest, ::testing::ValuesIn(kZoneBad));

}  // namespace
}  // namespace hx::test
