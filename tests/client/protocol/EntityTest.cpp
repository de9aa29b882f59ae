// Entity messages: the server's target, info messages loading models, names and the pending objects.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Its bytes show up in little-endian order, 01000040, where sent payloads are compared as hex.
constexpr uint32_t kOwn = 0x40000001;
constexpr uint32_t kPc = 1234;  // any id the info messages name

class EntityTest : public ::testing::Test {
 protected:
  // Set before every test body, since the targeting tests depend on which id is the own one.
  EntityTest() { f.data.m_dwOwnCharId = kOwn; }
  // Loaded means here only that the record has a handle; the load state is left as AddCharacter
  // made it. Both f.data and the test use the same record, so later changes can be read through
  // the returned pointer.
  CharacterRecord* Character(uint32_t id, bool loaded) {
    CharacterRecord* r = f.data.AddCharacter(id);
    if (loaded) r->handle = f.host.handle;
    return r;
  }
  // Ids in sending order, for tests that care which requests went out and not about their
  // contents.
  std::vector<uint16_t> SentIds() {
    std::vector<uint16_t> ids;
    for (const SentMessage& m : f.Sent()) ids.push_back(m.id);
    return ids;
  }
  // Builds both forms of the message. The model is at 4, the pose at 50 and the name starts at 52
  // with two bytes per unit, so 52 bytes is the nameless form and 52 + 20 * 2 = 92 the one with a
  // name. Pass a name only with the longer length.
  static std::vector<uint8_t> PcInfo(uint32_t id, uint8_t pose, size_t length, const char16_t* name = nullptr) {
    PayloadBuilder b(length);
    b.Put<uint32_t>(0, id).Put<uint32_t>(4, 900).Put<uint32_t>(12, 3).Put<uint32_t>(16, 5).Put<uint8_t>(50, pose);
    for (size_t i = 0; name != nullptr && name[i] != 0 && i < 20; ++i) b.Put<char16_t>(52 + 2 * i, name[i]);
    return b.Bytes();
  }
  static std::vector<uint8_t> NpcInfo(uint32_t id, uint32_t model) {
    return PayloadBuilder(36).Put<uint32_t>(0, id).Put<uint32_t>(4, model).Put<uint8_t>(30, 10).Put<uint8_t>(32, 4).Bytes();
  }
  // Finds the call at any position, so it proves that the call was made but nothing about its
  // order.
  bool Called(const std::string& call) {
    for (const std::string& c : f.host.Calls())
      if (c == call) return true;
    return false;
  }
  ProtocolFixture f;
};

// The target is the field at 8, the one the tests vary; the value at 4 is a fixed 77.
std::vector<uint8_t> Targeting(uint32_t target) {
  return PayloadBuilder(12).Put<uint32_t>(4, 77).Put<uint32_t>(8, target).Bytes();
}

TEST_F(EntityTest, TargetingSelfChangesNothing) {
  f.Deliver(0x1000, Targeting(kOwn));
  EXPECT_TRUE(f.host.Calls().empty());
  EXPECT_TRUE(f.Sent().empty());
}

TEST_F(EntityTest, TargetingZeroClearsTheTarget) {
  f.Deliver(0x1000, Targeting(0));
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"SelectServerTarget 0"});
  EXPECT_TRUE(f.Sent().empty());
}

// The character has a record but no handle, so it cannot be selected. The answer uses the same id,
// 0x1000, with the own id at offset 4 and zero as the target at 8.
TEST_F(EntityTest, TargetingAnUnloadedCharacterAnswersWithTargetZero) {
  Character(0x10000005, false);
  f.Deliver(0x1000, Targeting(0x10000005));
  EXPECT_TRUE(f.host.Calls().empty());
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, 0x1000);
  EXPECT_EQ(Hex(f.Sent()[0].payload), "000000000100004000000000");
}

// Call texts print ids in decimal: 268435461 is 0x10000005. Exactly one request follows the
// selection.
TEST_F(EntityTest, TargetingALoadedCharacterSelectsItAndAsksForItsData) {
  Character(0x10000005, true);
  f.Deliver(0x1000, Targeting(0x10000005));
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"SelectServerTarget 268435461"});
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0xC00E});
}

// The first message loads the model and the second releases and loads it again, hence two loads.
// The target is cleared on the way, yet must point to the same record at the end.
TEST_F(EntityTest, SecondPcInfoForTheTargetReloadsAndKeepsTheTarget) {
  CharacterRecord* r = Character(kPc, false);
  f.data.m_pTarget = r;
  f.Deliver(0xD00D, PcInfo(kPc, 0, 92, u"Ann"));
  f.Deliver(0xD00D, PcInfo(kPc, 0, 92, u"Ann"));
  int loads = 0;
  for (const std::string& c : f.host.Calls()) loads += c == "LoadCharacterModel 1234 900 1";
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(Called("ClearTarget"));
  EXPECT_TRUE(Called("ReleaseEntityModel 1234"));
  EXPECT_EQ(f.data.m_pTarget, r);
  EXPECT_EQ(r->handle, f.host.handle);
  EXPECT_TRUE(f.protocol.m_bResyncClock);
}

// A nameless message for an unknown name sends one 0xC060 request. The second character brings its
// name along, so the number of requests stays at 1 and the name is also stored in the cache under
// kind 1.
TEST_F(EntityTest, PcInfoWithoutKnownNameRequestsItAndWithNameDoesNot) {
  CharacterRecord* a = Character(kPc, false);
  f.Deliver(0xD030, PcInfo(kPc, 0, 52));
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0xC060});
  EXPECT_EQ(a->nameLength, 0);

  CharacterRecord* b = Character(kPc + 1, false);
  f.Deliver(0xD00D, PcInfo(kPc + 1, 0, 92, u"Bob"));
  EXPECT_EQ(SentIds().size(), 1u);
  EXPECT_EQ(b->nameLength, 3);
  EXPECT_EQ(std::u16string(b->name, 3), u"Bob");
  ASSERT_NE(f.data.FindName(kPc + 1, 1), nullptr);
}

TEST_F(EntityTest, LengthDecidesWhetherPcInfoCarriesAName) {
  // A 52-byte 0xD00D is a nameless form: the name comes from the cache.
  f.data.AddName(kPc, 1, u"Cy", 2);
  CharacterRecord* r = Character(kPc, false);
  f.Deliver(0xD00D, PcInfo(kPc, 0, 52));
  EXPECT_EQ(std::u16string(r->name, static_cast<size_t>(r->nameLength)), u"Cy");
  EXPECT_TRUE(f.Sent().empty());
  // A 92-byte 0xD030 takes no name from its payload.
  CharacterRecord* s = Character(kPc + 1, false);
  f.Deliver(0xD030, PcInfo(kPc + 1, 0, 92, u"Dee"));
  EXPECT_EQ(s->nameLength, 0);
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0xC060});
}

// Pose 2 plays inside a RESTING mark and also fills effect slot 0 with 0x1E9, which is 489. Pose 1
// plays inside a DEAD mark. Standing, pose 0, plays with no mark, shown as "place=-".
TEST_F(EntityTest, PosesPlayInGuardedBlocksAndRestShowsEffect489) {
  Character(kPc, false);
  f.Deliver(0xD030, PcInfo(kPc, 2, 52));
  EXPECT_TRUE(Called("PlayCharacterAction 1234 2 0 1 place=RESTING PC Handle 1234 at OnPCInfo()"));
  EXPECT_TRUE(Called("SetEntityEffectSlot 1234 0 0x1E9"));
  Character(kPc + 1, false);
  f.Deliver(0xD030, PcInfo(kPc + 1, 1, 52));
  EXPECT_TRUE(Called("PlayCharacterAction 1235 1 0 1 place=DEAD PC Handle 1235 at OnPCInfo()"));
  Character(kPc + 2, false);
  f.Deliver(0xD030, PcInfo(kPc + 2, 0, 52));
  EXPECT_TRUE(Called("PlayCharacterAction 1236 0 0 0 place=-"));
}

// The failed load is the only host call, so nothing after it may run: no pose, no effects, no name
// tag. The handle stays null and no clock resync is asked for.
TEST_F(EntityTest, FailedPcModelLogsAndStops) {
  CharacterRecord* r = Character(kPc, false);
  f.host.failModels = {900};
  f.Deliver(0xD030, PcInfo(kPc, 0, 52));
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], "CLIENT:: Error loading PC character ID 1234 Model 900\n");
  EXPECT_EQ(f.host.Calls().size(), 1u);
  EXPECT_EQ(r->handle, nullptr);
  EXPECT_FALSE(f.protocol.m_bResyncClock);
}

TEST_F(EntityTest, FlagTypeEffectGoesToSlotFive) {
  Character(kPc, false);
  std::vector<uint8_t> p = PcInfo(kPc, 0, 52);
  // The length is given explicitly because the literal contains zero bytes. In little-endian order
  // these four bytes set the field at 8 to 0x8000; together with the type at 48 they lead to
  // effect 0x140 in slot 5.
  std::memcpy(&p[8], "\x00\x80\x00\x00", 4);
  const uint16_t type = 55101;
  std::memcpy(&p[48], &type, 2);
  f.Deliver(0xD030, p);
  EXPECT_TRUE(Called("SetEntityEffectSlot 1234 5 0x140"));
}

// Model 31 is made to fail, so 425 is loaded and written to the record in its place. The repeated
// message still names 31, but must cause no call because the character is already loaded.
TEST_F(EntityTest, NpcFallsBackToModel425AndLoadsOnce) {
  CharacterRecord* r = Character(0x10000009, false);
  f.host.failModels = {31};
  f.host.expandStatus = 0;
  f.Deliver(0xD00E, NpcInfo(0x10000009, 31));
  EXPECT_TRUE(Called("LoadCharacterModel 268435465 425 0"));
  EXPECT_TRUE(Called("StartMotionQueue 268435465 (50.0 50.0 20.0 20.0)"));
  EXPECT_EQ(r->model, 425u);
  EXPECT_EQ(r->loadState, 2);
  EXPECT_GT(r->nameLength, 0);
  f.host.ClearCalls();
  f.Deliver(0xD00E, NpcInfo(0x10000009, 31));
  EXPECT_TRUE(f.host.Calls().empty());
}

TEST_F(EntityTest, FourObjectInfosLoadThreeThenOne) {
  for (uint32_t i = 0; i < 4; ++i) {
    f.data.AddObject(0x20000001 + i);
    f.Deliver(0xD00F, PayloadBuilder(12).Put<uint32_t>(0, 0x20000001 + i).Put<uint32_t>(4, 7).Put<uint32_t>(8, 9).Bytes());
  }
  // The same object again is not appended twice.
  f.Deliver(0xD00F, PayloadBuilder(12).Put<uint32_t>(0, 0x20000001).Put<uint32_t>(4, 7).Bytes());
  EXPECT_EQ(f.protocol.PendingObjects().Count(), 4u);
  // The argument caps how many objects one call loads, and the return value tells how many it did.
  // Of four waiting objects three load in arrival order, which leaves the last one without a
  // handle until the second call.
  EXPECT_EQ(f.protocol.LoadPendingObjects(3), 3u);
  EXPECT_EQ(f.data.FindObject(0x20000004)->handle, nullptr);
  EXPECT_EQ(f.protocol.LoadPendingObjects(3), 1u);
  EXPECT_EQ(f.data.FindObject(0x20000004)->loadState, 3);
  EXPECT_EQ(f.protocol.PendingObjects().Count(), 0u);
}

// The object is both loaded and targeted. The target must be dropped before its model is released,
// which is why the first two calls are checked by position; 805306370 is 0x30000002.
TEST_F(EntityTest, SpecialObjectReloadClearsTheTargetFirst) {
  EntityRecord* o = f.data.AddObject(0x30000002);
  o->handle = f.host.handle;
  f.data.m_pTarget = o;
  f.Deliver(0xD010, PayloadBuilder(60).Put<uint32_t>(0, 0x30000002).Put<uint32_t>(4, 8).Put<uint32_t>(8, 3).Bytes());
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0x1000});
  ASSERT_GE(f.host.Calls().size(), 3u);
  EXPECT_EQ(f.host.Calls()[0], "ClearTarget");
  EXPECT_EQ(f.host.Calls()[1], "ReleaseEntityModel 805306370");
  // The new handle is made for this object's id, with the label as its script id.
  const auto& calls = f.host.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CreateGameObjectHandle 0x30000002 8 0.0 0.0 0.0 0.0 3"),
            calls.end());
  EXPECT_EQ(o->loadState, 4);
}

// Twenty units fill the message exactly, 4 + 20 * 2 = 44 bytes, and leave no room for a
// terminator. The length must therefore come from the field size, and the last letter, 't', must
// survive in both record and cache.
TEST_F(EntityTest, TwentyUnitCharNameIsStoredWhole) {
  CharacterRecord* r = Character(kPc, false);
  PayloadBuilder b(44);
  b.Put<uint32_t>(0, kPc);
  for (int i = 0; i < 20; ++i) b.Put<char16_t>(4 + 2 * i, static_cast<char16_t>(u'a' + i));
  f.Deliver(0xD005, b.Bytes());
  EXPECT_EQ(r->nameLength, 20);
  const NameEntry* e = f.data.FindName(kPc, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->length, 20u);
  EXPECT_TRUE(Called("UpdateNameTag 1234"));
  EXPECT_TRUE(Called("CharacterNameKnown 1234 abcdefghijklmnopqrst"));
}

TEST_F(EntityTest, CharNameFillsPendingListRowAndReplaysHeldMessages) {
  f.data.m_nListKind = 10;
  f.data.m_nListTotal = 5;
  f.data.m_nListRemaining = 3;
  ListWindowEntry row{};
  row.id = kPc;
  // The flag marks the row as waiting for its name; the arriving name must fill the row and clear
  // the flag.
  row.flags = ListWindowEntry::kFlagNamePending;
  f.data.AddListWindowEntry(row, 10);
  // A held message waiting for this name.
  f.host.expandStatus = 17;
  f.host.expandMissingId = kPc;
  f.protocol.RecvMsg().id = 0x6018;
  f.protocol.RecvMsg().length = 0;
  f.protocol.HoldMessageForUnknownName();
  // The status that caused the hold is reset before the name arrives, and the calls are cleared so
  // that the checks see only what the name message sets off.
  f.host.expandStatus = 0;
  f.host.ClearCalls();
  f.Deliver(0xD005, PayloadBuilder(44).Put<uint32_t>(0, kPc).Put<char16_t>(4, u'Z').Bytes());
  // Rewinds the list, so the next call returns its first row, the one added above.
  f.data.FirstListWindowEntry();
  ListWindowEntry* e = f.data.NextListWindowEntry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->length[0], 1u);
  EXPECT_EQ(e->flags & ListWindowEntry::kFlagNamePending, 0);
  // The list has kind 10, but the window refreshed for it is number 8.
  EXPECT_TRUE(Called("RefreshListWindow 8"));
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
  EXPECT_TRUE(Called("System T163 0xFFFF00FF"));
}

}  // namespace
}  // namespace hx::test
