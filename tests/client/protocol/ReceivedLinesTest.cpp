// The received lines of the combat, text, offer and zone messages, golden by message.
#include <gtest/gtest.h>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Pairs a message id and payload with the exact console text that receiving it must produce. The
// tables kLines and kItemLines feed one parameterised test, which delivers each payload to a new
// fixture with receive logging switched on and compares the joined console output. A separate test
// leaves the logging setting alone and expects silence. Payloads are built field by field at byte
// offsets, so a row pins the layout that the handler reads as well as the wording of its line.
struct LineCase {
  uint16_t id;
  // The type given to Put sets the width of a field: 3u fills four bytes, while Put<uint16_t>
  // fills two. Bytes that no Put touches are 0.
  std::vector<uint8_t> payload;
  // Holds the complete output, trailing newline included where the handler writes one. A "|" marks
  // the border between two console entries, so a row with "\n|CLIENT::" expects a second entry.
  const char* line;
};

// Fields of one message mostly get different values, so two swapped offsets change the line. The
// order in the text need not be the order in the payload: for 0x5003, WEAPON=4 comes from offset 8
// but is printed after STANCE=5 from offset 12. Numbers are kept in the handler's own format, such
// as 13.50 for a time of 13.5 and 00000021 for the flag 0x21.
const LineCase kLines[] = {
    {0x5001, {2}, "CLIENT:: Received attack mode, MODE=2"},
    {0x5003, PayloadBuilder(20).Put(4, 3u).Put(8, 4u).Put<uint16_t>(12, 5).Put<uint16_t>(14, 6).Put<uint8_t>(16, 7).Bytes(),
     "CLIENT:: Received set stance, CHAR=3 STANCE=5 WEAPON=4 WEAPONLOC=7 RANGE=6\n"},
    {0x5004, PayloadBuilder(20).Put(4, 3u).Put(8, 4u).Put<uint8_t>(12, 7).Bytes(),
     "CLIENT:: Received equip weapon, CHAR=3 WEAPON=4 WEAPONLOC=7\n"},
    {0x5029, PayloadBuilder(8).Put(0, 3u).Put(4, 4u).Bytes(), "CLIENT:: Received ready weapon, CHAR=3 WEAPON=4\n"},
    {0x500D, PayloadBuilder(8).Put(0, 3u).Put(4, 4u).Bytes(), "CLIENT:: Received Begin Wager, SRC_CHAR=3 DEST_CHAR=4\n"},
    {0x500E, {}, "CLIENT:: Received END WAGER\n"},
    {0x5033, PayloadBuilder(8).Put<uint16_t>(0, 9).Put(4, 30u).Bytes(), "CLIENT:: Received cooldown for Type 3 ID 9 Time 30\n"},
    {0x8001, PayloadBuilder(20).Put(0, 12u).Put(4, 0u).Put(8, 1.5f).Put(12, 2.0f).Put(16, -3.0f).Bytes(),
     "CLIENT:: Received SFX, SFXID=12 --- TARGET=0 OR POS= ( 1.50,  2.00, -3.00)---\n"},
    {0x8005, PayloadBuilder(16).Put<uint16_t>(0, 9).Put(4, 1u).Put(8, 2u).Put<uint8_t>(12, 3).Bytes(),
     "CLIENT:: Received message, STRING=9 PARAM1=1 PARAM2=2 TYPE=3\n"},
    {0x8007, {4}, "CLIENT:: Received Weather, ID=4\n"},
    {0x8008, PayloadBuilder(8).Put(0, 13.5f).Put(4, 6.0f).Bytes(), "CLIENT:: Received Game Time, TIME=13.50 SPEED= 6.00\n"},
    {0x800E, PayloadBuilder(12).Put<uint16_t>(0, 4).Put(4, 6u).Bytes(),
     "CLIENT:: Received multi-var message, STRING=4 TYPE=0 COUNT=1\n|CLIENT::    String Param 0 ::    6\n"},
    {0x8020, PayloadBuilder(12).Put(0, 3u).Put(4, 4u).Put<uint16_t>(8, 5).Bytes(),
     "CLIENT:: Received generic emote, CHAR=3 EMOTE=5\n"},
    {0x8023, PayloadBuilder(56).Put<uint16_t>(40, 9).Put(44, 1u).Put(48, 2u).Put<uint8_t>(52, 3).Bytes(),
     "CLIENT:: Received current weight, STRING=9 PARAM1=1 PARAM2=2 TYPE=3\n"},
    {0x8024, PayloadBuilder(8).Put(0, 3u).Put(4, 0x21u).Bytes(), "CLIENT:: Received Const FX Flags, ID=3 FLAG=00000021\n"},
    {0x8032, PayloadBuilder(8).Put<uint16_t>(0, 1).Put<uint16_t>(2, 2).Put<uint16_t>(4, 3).Put<uint8_t>(6, 5).Bytes(),
     "CLIENT:: Received Multi Gen Strings, COUNT=3 TYPE=5\n|CLIENT::      0 = 1\n|CLIENT::      1 = 2\n|CLIENT::      2 = 3\n"},
    {0x9012, PayloadBuilder(4).Put(0, 7u).Bytes(), "CLIENT:: Received resus offer, CHAR=7\n"},
    {0x901A, PayloadBuilder(16).Put(0, 9u).Put<uint16_t>(4, 10).Put<uint16_t>(6, 2).Put(8, 5u).Put<uint16_t>(12, 11).Put<uint16_t>(14, 3).Bytes(),
     "CLIENT:: Received Guard Offer, CHAR=9 LVL=10 RANK=2, PREVCHAR=5 LVL=11 RANK=3\n"},
    {0x901B, PayloadBuilder(8).Put(0, 9u).Put(4, 10u).Bytes(), "CLIENT:: Received Guard Range, CHAR=9 RANGE=10\n"},
    {0x500A, PayloadBuilder(16).Put(0, 9u).Put(4, 2u).Put(8, 3u).Bytes(),
     "CLIENT:: Received Duel Challenge, SRC_CHAR=9 DEST_CHAR=2 REL_ID=3\n"},
    {0x502F, PayloadBuilder(16).Put(0, 9u).Put(4, 2u).Put(8, 3u).Bytes(),
     "CLIENT:: Received Team Challenge, SRC_CHAR=9 DEST_CHAR=2 REL_ID=3\n"},
    {0xC074, {}, "CLIENT:: Received Tutorial Zone-in Msg\n"},
};

// Adds nothing to the base class; it exists so that both tables can be attached to the same test
// body.
class ReceivedLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReceivedLineTest, LineAsLogged) {
  const LineCase& c = GetParam();
  // A fixture for each row keeps console lines and protocol state from reaching the next row.
  ProtocolFixture f;
  // Must be set before Deliver, because the line is written while the message is handled.
  f.host.recvLog = 1;
  f.Deliver(c.id, c.payload);
  // Compares everything on the console, so an extra entry fails the row just as a wrong one does.
  EXPECT_EQ(Joined(f.host.console), c.line);
}
// Rows are numbered by position in the test names, so a row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Messages, ReceivedLineTest, ::testing::ValuesIn(kLines));

// Effect icons, chat, window and camera commands, items, trade, merchants and auctions.
const LineCase kItemLines[] = {
    {0x6005, {7, 0}, "CLIENT:: Received add effect icon, EFFECTID=7\n"},
    {0x6006, {7, 0}, "CLIENT:: Received remove effect icon, EFFECTID=7\n"},
    {0x6010, PayloadBuilder(180).Put(0, 5u).Put(168, 64u).Put(172, 1501u).Put(176, 2u).Bytes(),
     "CLIENT:: Received chat message, CHARID=5 PARAM1=64 PARAM2=1501 PARAM3=2\n"},
    {0x6018, {}, "CLIENT:: Received mail send OK\n"},
    {0x6019, {}, "CLIENT:: Received mail send fail\n"},
    {0x601A, PayloadBuilder(8).Put<uint8_t>(0, 3).Put<uint16_t>(2, 0x0102).Put(4, 9u).Bytes(),
     "CLIENT:: Received UI Command, CMD=3 WINDOW=258, PARAM=9\n"},
    {0x6020, PayloadBuilder(8).Put<uint8_t>(0, 1).Put(4, 90.0f).Bytes(), "CLIENT:: Received Camera Command, CMD=1 PARAM1=90.00\n"},
    {0x601C, {1}, ""},
    {0x6021, std::vector<uint8_t>(48, 0), ""},
    {0x7006, PayloadBuilder(16).Put(0, 3u).Put(8, 70u).Put<uint8_t>(12, 2).Bytes(),
     "CLIENT:: Received gold, CHAR=3 LOC=2 VALUE=70\n"},
    {0x7007, PayloadBuilder(8).Put(0, 3u).Put(4, 4u).Bytes(), "CLIENT:: Received trade request, SRC_CHAR=3 DEST_CHAR=4\n"},
    {0x700A, PayloadBuilder(8).Put(0, 3u).Put<uint8_t>(4, 1).Bytes(), "CLIENT:: Received Trade Agree, CHAR=3 FLAG=1\n"},
    {0x700B, PayloadBuilder(8).Put(0, 3u).Put(4, 4u).Bytes(), "CLIENT:: Received Begin Trade, SRC_CHAR=3 DEST_CHAR=4\n"},
    {0x700C, {}, "CLIENT:: Received END TRADE\n"},
    {0x7013, PayloadBuilder(456).Put(0, 8u).Bytes(), "CLIENT:: Received merchant inventory, CHAR=8\n"},
    {0x7051, PayloadBuilder(464).Put(0, 8u).Bytes(), "CLIENT:: Received clan upgrade inventory, CHAR=8\n"},
    {0x701B, PayloadBuilder(8).Put(0, 5u).Put<uint8_t>(4, 2).Put<uint8_t>(5, 1).Bytes(),
     "CLIENT:: Received mouse slot item, ITEM=5 COUNT=2 IDENTIFIED=1\n"},
    {0x701C, std::vector<uint8_t>(108, 0), "CLIENT:: Received loot\n"},
    {0x701F, std::vector<uint8_t>(108, 0), "CLIENT:: Received stash\n"},
    {0x7020, std::vector<uint8_t>(108, 0), "CLIENT:: Received relic vault\n"},
    {0x702A, PayloadBuilder(48).Put<uint8_t>(36, 2).Put<uint8_t>(37, 1).Bytes(),
     "CLIENT:: Received evaluated item, ITEM=0 IDEN=1 COMP=2\n"},
    {0x7034, PayloadBuilder(36).Put(0, 9u).Put<uint8_t>(24, 2).Put<uint8_t>(30, 5).Bytes(),
     "CLIENT:: Received side pocket contents\n|CLIENT::    0 :: ITEM=9 QTTY=2 IDENT=1\n|"
     "CLIENT::    1 :: ITEM=0 QTTY=0 IDENT=0\n|CLIENT::    2 :: ITEM=0 QTTY=0 IDENT=0\n|"
     "CLIENT::    3 :: ITEM=0 QTTY=0 IDENT=0\n|CLIENT::    4 :: ITEM=0 QTTY=0 IDENT=0\n|"
     "CLIENT::    5 :: ITEM=0 QTTY=0 IDENT=0\n"},
    {0x7035, std::vector<uint8_t>(48, 0), "CLIENT:: No client-side trading in progress; ignoring trade data\n"},
    {0x7038, PayloadBuilder(4).Put<uint16_t>(0, 5).Put<uint16_t>(2, 9).Bytes(), "CLIENT:: Received current weight, WEIGHT=5/9\n"},
    {0x7040, PayloadBuilder(168).Put<uint8_t>(4, 7).Bytes(), "CLIENT:: Received auction list, COUNT=7\n"},
    {0x7046, PayloadBuilder(8).Put(0, 0xB0001u).Put<uint8_t>(4, 3).Put<uint8_t>(5, 2).Put<uint8_t>(6, 1).Bytes(),
     "CLIENT:: Received set item, ITEM=B0001 COUNT=3 LOC=2 FLAGS=1\n"},
    {0x7047, PayloadBuilder(16).Put(0, 0xAu).Put(4, 0xBu).Put<uint8_t>(8, 1).Put<uint8_t>(9, 2).Bytes(),
     "CLIENT:: Received set(1) item, ITEM=A COUNT=1 LOC=0 FLAGS=0\n|CLIENT:: Received set(2) item, ITEM=B COUNT=2 LOC=0 FLAGS=0\n"},
    {0x7049, PayloadBuilder(4).Put(0, 300u).Bytes(), "CLIENT:: Received Identify Price, GOLD=300\n"},
    {0x704C, {1, 2}, "CLIENT:: Received Item Break Icon, TYPE=1 ON=2\n"},
};
// The prefix must differ from Messages, since both instantiations belong to the same suite. These
// rows also pin conversions: window 0x0102 is printed as 258, item 0xB0001 in hex as B0001, and in
// the side pocket row the byte 5 at offset 30 is printed as IDENT=1, not as 5.
INSTANTIATE_TEST_SUITE_P(ItemMessages, ReceivedLineTest, ::testing::ValuesIn(kItemLines));

// Receive logging stays at the fixture's default here. Both messages have a line in kLines when it
// is on, so an empty console is the work of the setting and not of handlers that have nothing to
// print.
TEST(ReceivedLine, NoLineWhenReceivingIsNotLogged) {
  ProtocolFixture f;
  f.Deliver(0x500E, {});
  f.Deliver(0x9012, PayloadBuilder(4).Put(0, 7u).Bytes());
  EXPECT_TRUE(f.host.console.empty());
}

}  // namespace
}  // namespace hx::test
