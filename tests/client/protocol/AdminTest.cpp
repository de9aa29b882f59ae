// Administrator senders and data handlers; guarded model calls.
#include <gtest/gtest.h>

#include <functional>

#include "platform/crash/Crash.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Runs the administrator side of the protocol in both directions against a ProtocolFixture, which
// records sent messages, host calls and log lines. The senders are table driven: each row calls
// one sender and gives the exact message and console line it must produce. The data tests go the
// other way, delivering a payload and reading back what the handler left in the host or in the
// game data. The tests at the end leave the protocol aside and check the nested place marks and
// report text used around guarded model calls.
struct AdminCase {
  const char* name;
  std::function<int(CHXO_GameProtocol&)> call;
  uint16_t id;
  // Lower-case hex in wire order, so numbers appear low byte first: Kick's time 300 is 0x012C and
  // reads "2c01".
  const char* payload;
  const char* log;
};

// Arguments mostly differ within a row, so a swapped field shows. Wire order is not argument
// order: Item(1, 2, 3, 4, 5) goes out as 1, 2, 5, 3, 4, and its log line leaves the 5 out. Some
// values are narrowed first: Tap's 0x1FF is sent as ff and logged as 255, and Spawn's last
// argument 9 is sent as 01. DelInv places the same data by type: type 0 writes 0x00AB00CD whole at
// byte 4, type 1 writes cd and ab as single bytes after the type at byte 8.
const AdminCase kAdmin[] = {
    {"Purge", [](auto& p) { return p.SendAdminPurge(); }, 0x8A00, "", "CLIENT:: Sent ADMIN PURGE\n"},
    {"Kick", [](auto& p) { return p.SendAdminKick(5, 2, 300); }, 0x8A09, "050000002c010200",
     "CLIENT:: Sent ADMIN KICK, ID=5 TYPE=2 TIME=300\n"},
    {"Item", [](auto& p) { return p.SendAdminItem(1, 2, 3, 4, 5); }, 0x8A02, "01000000020000000500000003040000",
     "CLIENT:: Sent ADMIN ITEM, ID=1 QTTY=2 LOC=3 FLAG=4\n"},
    {"XP", [](auto& p) { return p.SendAdminXP(-1, 2, 3); }, 0x8A03, "ffffffff0300000002000000",
     "CLIENT:: Sent ADMIN XP, VAL=-1 (4294967295), TYPE=2\n"},
    {"Spawn", [](auto& p) { return p.SendAdminSpawn(1, 1.0f, 0.0f, 0.0f, 2, 3, 9); }, 0x8A05,
     "010000000000803f00000000000000000200" "0103",
     "CLIENT:: Sent ADMIN SPAWN, ID=1 POS=( 1.00,  0.00,  0.00) COUNT=3 TAG=1\n"},
    {"NPC", [](auto& p) { return p.SendAdminNPCCommand(1, 2, 3); }, 0x8A06, "010000000200000003000000",
     "CLIENT:: Sent ADMIN NPC COMMAND, TYPE=1 PARAM1=2 PARAM2=3\n"},
    {"Goto", [](auto& p) { return p.SendAdminGoto(7, 1); }, 0x8A08, "0700000001000000",
     "CLIENT:: Sent ADMIN GOTO, ID=7 TYPE=1\n"},
    {"SpawnStat", [](auto& p) { return p.SendAdminSpawnStat(1, 2, 3, 4, 5); }, 0x8A0D,
     "0100000002000000030000000400000005000000", "CLIENT:: Sent ADMIN SPAWNSTAT, ID=1 STAT=2\n"},
    {"ClanList", [](auto& p) { return p.SendAdminClanList(3, 4); }, 0xC059, "03000400",
     "CLIENT:: Sent ADMIN CLAN LIST, ID=3 IDX=4\n"},
    {"SetHP", [](auto& p) { return p.SendAdminSetHP(1, -2, 1, 0, 9); }, 0x8A1D, "0100000009000000feffffff01000000",
     "CLIENT:: Sent ADMIN SET HP, ID=1 VAL=-2 PERC=1 ABS=0\n"},
    {"CheckInv", [](auto& p) { return p.SendAdminCheckInv(1, 2, 3); }, 0x8A1F, "0100000002030000",
     "CLIENT:: Sent ADMIN CHECK INV, ID=1 MIN=2 MAX=3\n"},
    {"DelInv0", [](auto& p) { return p.SendAdminDelInv(1, 0, 0x00AB00CD); }, 0x8A20, "01000000cd00ab0000000000",
     "CLIENT:: Sent ADMIN DEL INV, ID=1 TYPE=0 DATA=00AB00CD\n"},
    {"DelInv1", [](auto& p) { return p.SendAdminDelInv(1, 1, 0x00AB00CD); }, 0x8A20, "0100000000000000" "01cdab00",
     "CLIENT:: Sent ADMIN DEL INV, ID=1 TYPE=1 DATA=00AB00CD\n"},
    {"GenData", [](auto& p) { return p.SendAdminGenData(0x8A24, 1, 2, 3); }, 0x8A24, "010000000200000003000000",
     "CLIENT:: Sent ADMIN GEN DATA, ID=00008A24 P1=1 P2=2 P3=3\n"},
    {"SceneOwn", [](auto& p) { return p.SendAdminScene(9, 0); }, 0x8A27, "1100000009000000",
     "CLIENT:: Sent ADMIN SCENE, ID=17 SCENE=9\n"},
    {"SceneTarget", [](auto& p) { return p.SendAdminScene(9, 1); }, 0x8A27, "2200000009000000",
     "CLIENT:: Sent ADMIN SCENE, ID=34 SCENE=9\n"},
    {"Tap", [](auto& p) { return p.SendAdminTap(1, 0x1FF); }, 0x8A29, "01ff", "CLIENT:: Sent ADMIN TAP, TYPE=1 ID=255\n"},
    {"Mute", [](auto& p) { return p.SendAdminMute(1, 2, 3, 4); }, 0x8A2A, "01000000020000000400000003000000",
     "CLIENT:: Sent ADMIN MUTE, ID=1 RADIUS=2 FLAG=3\n"},
    {"SceneParty", [](auto& p) { return p.SendAdminSceneParty(1, 2, 3, 4); }, 0x8A30, "0100000002000304",
     "CLIENT:: Sent ADMIN SCENEPARTY, ID=1 SCENE=2 TYPE=3 TEAM=4\n"},
    {"GroupScene", [](auto& p) { return p.SendAdminGroupScene(1, 2, 0xAB); }, 0x8A31, "0100000002000000ab000000",
     "CLIENT:: Sent ADMIN GROUPSCENE, SCENE=1 RADIUS=2 FLAGS=000000AB\n"},
};

class AdminSenderTest : public ::testing::TestWithParam<AdminCase> {};

TEST_P(AdminSenderTest, SendsGoldenBytesAndLogLine) {
  ProtocolFixture f;
  // The two scene rows depend on these ids: SceneOwn expects 0x11, logged as 17, and SceneTarget
  // expects 0x22, logged as 34.
  f.data.m_dwOwnCharId = 0x11;
  f.SetTarget(0x22);
  f.host.sendLog = 1;
  GetParam().call(f.protocol);
  // An ASSERT, because the lines below index the first message and would read past an empty list.
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, GetParam().id);
  // The class is 7 for every row, also for ClanList, whose id 0xC059 lies outside the 0x8A range
  // of the others.
  EXPECT_EQ(f.Sent()[0].packetClass, 7);
  EXPECT_EQ(Hex(f.Sent()[0].payload), GetParam().payload);
  ASSERT_FALSE(f.host.console.empty());
  EXPECT_EQ(f.host.console[0], GetParam().log);
}
// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Admin, AdminSenderTest, ::testing::ValuesIn(kAdmin),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdminSenders, RefusedSends) {
  ProtocolFixture f;
  EXPECT_EQ(f.protocol.SendAdminDelInv(1, 2, 0), 0);
  // The id is what gets this refused: the table sends the same parameters under 0x8A24.
  EXPECT_EQ(f.protocol.SendAdminGenData(0x8A21, 1, 2, 3), 0);
  EXPECT_EQ(f.protocol.SendAdminScene(1, 1), 0);  // no target
  EXPECT_TRUE(f.Sent().empty());
  // One line for three refusals: the item type and the missing target are turned down silently,
  // and the refused id is reported although this test never sets sendLog.
  ASSERT_EQ(f.host.console.size(), 1u);
  EXPECT_EQ(f.host.console[0], "CLIENT:: Refused ADMIN GEN DATA, ID=00008A21\n");
}

// Bad input: wrong lengths are dropped with the malformed line; nothing else happens.
struct BadCase {
  uint16_t id;
  size_t length;
  const char* line;
};
// Lengths sit beside the good ones where possible: SPAWN_DETAIL takes 20 bytes, so 19 and 21 are
// tried, and GM_WARLIST takes 188, so 187 and a far longer 1024 are.
const BadCase kBad[] = {
    {0x8A17, 19, "CLIENT:: Msg for SPAWN_DETAIL invalid or corrupt!\n"},
    {0x8A17, 21, "CLIENT:: Msg for SPAWN_DETAIL invalid or corrupt!\n"},
    {0x8A18, 15, "CLIENT:: Msg for SPAWN_POS invalid or corrupt!\n"},
    {0x8A19, 13, "CLIENT:: Msg for SERVER SPAWN invalid or corrupt!\n"},
    {0x8A1B, 0, "CLIENT:: Msg for TAG_FLAG invalid or corrupt!\n"},
    {0x8A28, 187, "CLIENT:: Msg for GM_WARLIST invalid or corrupt!\n"},
    {0x8A28, 1024, "CLIENT:: Msg for GM_WARLIST invalid or corrupt!\n"},
};
class AdminBadInput : public ::testing::TestWithParam<BadCase> {};
TEST_P(AdminBadInput, DroppedWithMalformedLine) {
  ProtocolFixture f;
  f.host.recvLog = 1;
  // The payload is filled with 0xFF rather than zeros, so a handler that read it would find
  // non-zero fields to act on. The result is 1 although the message is dropped, so the checks
  // below are what prove the drop.
  EXPECT_EQ(f.Deliver(GetParam().id, std::vector<uint8_t>(GetParam().length, 0xFF)), 1);
  EXPECT_TRUE(f.host.Calls().empty());
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], GetParam().line);
}
INSTANTIATE_TEST_SUITE_P(Lengths, AdminBadInput, ::testing::ValuesIn(kBad));

TEST(AdminData, GmWarListCountClampedAndStopsAtZero) {
  ProtocolFixture f;
  PayloadBuilder b(188);
  // The count byte claims 255 entries, but the payload has ten ids from byte 4 and ten bytes from
  // byte 124.
  b.Put<uint8_t>(0, 255);
  for (uint32_t i = 0; i < 10; ++i) b.Put<uint32_t>(4 + 4 * i, 100 + i).Put<uint8_t>(124 + i, 7);
  f.Deliver(0x8A28, b.Bytes());
  EXPECT_EQ(f.host.warList.count, 10u);
  EXPECT_EQ(f.host.warList.a[9], 109u);
  EXPECT_EQ(f.host.warList.e[9], 7);
  EXPECT_EQ(f.host.Calls().back(), "ReopenJournal 2");
  // Clears the fourth id, at byte 16, and leaves the count byte at 255. The list then ends at the
  // zero with 100, 101 and 102, although non-zero ids follow.
  b.Put<uint32_t>(4 + 4 * 3, 0);
  f.Deliver(0x8A28, b.Bytes());
  EXPECT_EQ(f.host.warList.count, 3u);
}

TEST(AdminData, SpawnPosLoadsOneMarker) {
  ProtocolFixture f;
  PayloadBuilder b;
  // The last float ends at byte 16, so the builder grows to exactly the accepted length.
  b.Put<uint32_t>(0, 5).Put<float>(4, 1.0f).Put<float>(8, 2.0f).Put<float>(12, 3.0f);
  f.Deliver(0x8A18, b.Bytes());
  // The repeat must find the marker already there, so one create call stands for both deliveries.
  f.Deliver(0x8A18, b.Bytes());
  ASSERT_EQ(f.host.Calls().size(), 1u);
  // The payload's id 5 is put into the low bits of the handle 0xF0000005, and it returns as the
  // record's label and at the end of its name.
  EXPECT_EQ(f.host.Calls()[0], "CreateGameObjectHandle 0xF0000005 126 1.0 2.0 3.0 0.0 5");
  EntityRecord* r = f.data.FindObject(0xF0000005u);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->loadState, 5);
  EXPECT_EQ(r->label, 5u);
  EXPECT_EQ(std::u16string(r->name, r->nameLength), u"T690:5");
}

TEST(AdminData, TagFlagPutsAndRemovesEffect322) {
  ProtocolFixture f;
  f.data.AddCharacter(9);
  PayloadBuilder b(8);
  b.Put<uint32_t>(0, 9).Put<uint8_t>(4, 1);
  f.Deliver(0x8A1B, b.Bytes());
  f.Deliver(0x8A1B, b.Bytes());
  b.Put<uint8_t>(4, 0);
  f.Deliver(0x8A1B, b.Bytes());
  // Three deliveries make two calls, as the second flag of 1 changes nothing. 0x142 is 322, and
  // the flag 0 writes a different value to the same slot 6.
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"SetEntityEffectSlot 9 6 0x142", "SetEntityEffectSlot 9 6 0xDEADBEEF"}));
}

TEST(AdminData, SpawnDetailFillsTheReader) {
  ProtocolFixture f;
  PayloadBuilder b(20);
  b.Put<uint32_t>(0, 1).Put<uint32_t>(4, 2).Put<uint16_t>(8, 3).Put<uint8_t>(10, 4).Put<uint8_t>(11, 5);
  b.Put<uint32_t>(12, 6).Put<uint16_t>(16, 7);
  f.Deliver(0x8A17, b.Bytes());
  ASSERT_EQ(f.host.Calls().size(), 8u);
  EXPECT_EQ(f.host.Calls()[0], "AddInfoLine 690 1 0xFF00FF00 1");
  EXPECT_EQ(f.host.Calls()[3], "AddInfoLine 693 7 0xFFFFFFFF 0");
  EXPECT_EQ(f.host.Calls()[6], "AddInfoLine 696 3 0xFFFFFFFF 0");
}

// ---- Guarded model calls --------------------------------------------------------------------

TEST(GuardedCall, MarkSeenInsideGoneAfterNested) {
  // Expects no mark left over from earlier code; the same check after the block shows that the
  // outer place removed itself on leaving its scope.
  EXPECT_EQ(platform::CrashPlace::Innermost(), nullptr);
  {
    platform::CrashPlace outer("RESTING PC Handle %u at OnPCInfo()", 0x40000001u, "HXO_GameMsg", 10);
    // The text is copied into a string inside the call, because the inner place is gone once the
    // call returns.
    std::string seen = HX_GUARDED_CALL("MPC Handle OnModelID()", [] { return std::string(platform::CrashPlace::Innermost()->Text()); });
    EXPECT_EQ(seen, "MPC Handle OnModelID()");
    EXPECT_STREQ(platform::CrashPlace::Innermost()->Text(), "RESTING PC Handle 1073741825 at OnPCInfo()");
    char buf[256];
    platform::CrashLine line(buf, sizeof buf);
    // The report takes its place as an argument. The function name and number come from the
    // place's constructor, and the code is printed as bare hex.
    platform::FormatGuardedReport(line, 0xC0000005u, outer);
    EXPECT_STREQ(buf,
                 "ERROR::Exception detected type =c0000005 (STATUS_ACCESS_VIOLATION) at HXO_GameMsg(10)\n\t... at "
                 "RESTING PC Handle 1073741825 at OnPCInfo()\n");
  }
  EXPECT_EQ(platform::CrashPlace::Innermost(), nullptr);
}

TEST(GuardedCall, OverlongPlaceIsCut) {
  // Contains no percent sign, so used as the format it yields 300 characters whatever the argument
  // is.
  const std::string longText(300, 'x');
  platform::CrashPlace place(longText.c_str(), 1u, "f", 1);
  // One character is kept for the terminator. The equality needs kMaxPlaceText to be 301 or less,
  // otherwise the text would not be cut.
  EXPECT_EQ(std::string(place.Text()).size(), platform::CrashPlace::kMaxPlaceText - 1);
}

TEST(GuardedCall, CodeNames) {
  EXPECT_STREQ(platform::ExceptionCodeName(0), "STATUS_WAIT_0");
  EXPECT_STREQ(platform::ExceptionCodeName(0xC00002B5u), "STATUS_FLOAT_MULTIPLE_TRAPS");
  EXPECT_STREQ(platform::ExceptionCodeName(0xC0000094u), "STATUS_INTEGER_DIVIDE_BY_ZERO");
  // A code without a name gives this fixed text, not a null pointer.
  EXPECT_STREQ(platform::ExceptionCodeName(0xC0000001u), "Unknown Exception");
}

}  // namespace
}  // namespace hx::test
