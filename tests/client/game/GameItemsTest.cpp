// Item slots, the hot bar, dragging, skills, powers, chain powers and the cooldown display.
#include <cstring>

#include "client/protocol/GameProtocol.h"
#include "tests/client/harness/GamePlayKit.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/protocol/ProtocolKit.h"
#include "tests/common/TempDir.h"
#include "tools/hxdemo/DemoData.h"

namespace hx::test {
namespace {

using hx::data::ItemTableEntry;

// Fixture for the tests that need no table of cases. Its two helpers build server messages as raw
// bytes and hand them to Receive, so the game takes in stance and chains by the same road as in
// play. The tests with tables derive from GamePlayKit themselves and so do without these helpers.
class GameItemsTest : public GamePlayKit {
 protected:
  // The server's stance message for the own character (id 1): its weapon, that weapon's slot and the stance.
  void OwnStance(uint32_t weapon, uint8_t location, uint16_t stance = 2) {
    // Offsets in the 20 bytes: character id at 4, weapon at 8, the two-byte stance at 12, the slot
    // in one byte at 16. Changing a Put's type changes how many bytes it writes, so the types
    // belong to the layout.
    Receive(0x5003, PayloadBuilder(20).Put(4, 1u).Put(8, weapon).Put<uint16_t>(12, stance).Put<uint8_t>(16, location).Bytes());
  }
  // The chain power list: its count of chains and chain 0's powers (the other chains empty).
  void ChainList(uint8_t count, std::vector<uint16_t> chain0 = {}) {
    // Byte 0 is the count and the powers start at offset 2, two bytes each, so for {11, 12} the 11
    // goes to offset 2 and the 12 to offset 4.
    PayloadBuilder p(102);
    p.Put<uint8_t>(0, count);
    for (size_t i = 0; i < chain0.size(); ++i) p.Put<uint16_t>(2 + 2 * i, chain0[i]);
    Receive(0xD024, p.Bytes());
  }
};

// The slots sit beside ranges in use: 11 between the weapon slot 10 and slot 12, 134 just past the
// last pack slot 133, 150 just before the side pocket 151, 230 just past the stash slot 229.
TEST_F(GameItemsTest, SlotsOutsideTheMapChangeNothing) {
  for (uint8_t slot : {uint8_t{11}, uint8_t{150}, uint8_t{0}, uint8_t{134}, uint8_t{230}}) {
    // The copies are taken anew for each slot, so a failure names the slot that caused it.
    // Comparing the whole structures catches a write to a neighbouring field that a check of
    // single entries would pass over.
    const OwnCharacterState before = game.Data().m_Own;
    const HXO_ItemSlots slotsBefore = game.m_Slots;
    game.SetItemInSlot(0x100001, 3, slot, 0x08);
    EXPECT_EQ(std::memcmp(&before, &game.Data().m_Own, sizeof before), 0) << int(slot);
    EXPECT_EQ(std::memcmp(&slotsBefore, &game.m_Slots, sizeof slotsBefore), 0) << int(slot);
    EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  }
  // Checked once after the loop, so it covers all five slots: a refused slot must not cause a
  // redraw either.
  EXPECT_TRUE(h.Ui().Calls().empty());
}

struct KindCase {
  uint32_t item;
  uint8_t flags;
};
class ItemKindTest : public ::testing::TestWithParam<KindCase> {};
// Only the upper 16 bits decide. 12 << 16 | 1 has the high part 12 and gives the weapon flag 0x10;
// 16 << 16 | 1 gives the item flag 0x08.
TEST_P(ItemKindTest, HighPartChoosesWeaponOrItem) {
  EXPECT_EQ(CHXO_Game::ItemKindFlags(GetParam().item), GetParam().flags);
}
// The high parts sit at the edges of the weapon ranges: 11 and 14 are weapons where 10 and 15 are
// not, and 114 is one where 115 is not. The low part 0xFFFF shows that a full low half does not
// spill into the decision.
INSTANTIATE_TEST_SUITE_P(HighParts, ItemKindTest,
                         ::testing::Values(KindCase{12u << 16 | 1, 0x10}, KindCase{16u << 16 | 1, 0x08},
                                           KindCase{11u << 16, 0x10}, KindCase{14u << 16 | 0xFFFF, 0x10},
                                           KindCase{15u << 16, 0x08}, KindCase{10u << 16, 0x08},
                                           KindCase{111u << 16, 0x10}, KindCase{114u << 16, 0x10},
                                           KindCase{115u << 16, 0x08}, KindCase{0xFFFFFFFF, 0x08}));

// Each area of the slot map has its own array and its own first slot. The hot bar starts at slot
// 28, so slot 67 is entry 39; the pack starts at 86, so slot 133 is item 47.
TEST_F(GameItemsTest, SlotsStoreWhereTheMapSays) {
  game.SetItemInSlot(0x120001, 1, 10, 0x11);
  EXPECT_EQ(game.Data().m_Own.sheet.equipment[8].item, 0x120001u);
  game.SetItemInSlot(0x100002, 4, 133, 0x08);
  EXPECT_EQ(game.Data().m_Own.sheet.items[47].count, 4u);
  game.SetItemInSlot(0x100003, 1, 67, 0x08);
  EXPECT_EQ(game.Data().m_Own.hotBar[39].objectId, 0x100003u);
  EXPECT_EQ(game.Data().m_Own.hotBar[39].kindFlags, 0x08u);
  // Container slots only while that container is open.
  OpenContainer(3);
  // Slot 175 belongs to the loot, container kind 0. With kind 3 open the call must leave the
  // shared container array alone, or a late loot message would overwrite what the stash shows.
  game.SetItemInSlot(0x100004, 1, 175, 0x08);
  EXPECT_EQ(game.m_Items.container.slots[0].item, 0u);
  // A stash slot is the slot within its group of 16.
  game.SetItemInSlot(0x100004, 1, 229, 0x08);
  // Slot 229 is the last of a group that starts at 214, so its index is 229 - 214 = 15. The array
  // holds one group at a time, not the whole stash.
  EXPECT_EQ(game.m_Items.container.slots[15].item, 0x100004u);
  OpenContainer(0);
  // With kind 0 open the same array is filled from slot 175 on, so 176 is index 1.
  game.SetItemInSlot(0x100006, 2, 176, 0x08);
  EXPECT_EQ(game.m_Items.container.slots[1].item, 0x100006u);
  OpenContainer(5);
  // Kind 5 maps slots 12 to 27 onto the array, so 27 is index 15.
  game.SetItemInSlot(0x100007, 1, 27, 0x08);
  EXPECT_EQ(game.m_Items.container.slots[15].item, 0x100007u);
  // Side pockets have an array of their own, so slot 151 is stored there while a container of
  // another kind is open.
  game.SetItemInSlot(0x100005, 1, 151, 0x08);
  EXPECT_EQ(game.m_Items.sidePockets[0].item, 0x100005u);
}

TEST_F(GameItemsTest, CursorSlotTakesItemsButNotBareHandsAndEmptiesOnZero) {
  Items({{0x100001, 0, 42, 0, 0, {{u"Herb", u""}}, ""}});
  // 0x130001 is 1245185, the id that the weapon requests below send for bare hands. It is no thing
  // to carry, so slot 1, the pointer, refuses it.
  game.SetItemInSlot(0x130001, 1, 1, 0x08);
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  // The flags 0x09 are the item flag 0x08 plus 0x01, which ends up as the cursor's bound mark.
  game.SetItemInSlot(0x100001, 2, 1, 0x09);
  EXPECT_EQ(game.m_Cursor.mode, kCursorItem);
  EXPECT_EQ(game.m_Cursor.bound, 1u);
  // The icon is the value 42 from the table row above, which is why the item has to be in the
  // table first.
  EXPECT_EQ(Ui("SetDragIcon"), std::vector<std::string>{"SetDragIcon 42"});
  game.SetItemInSlot(0, 0, 1, 0);
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  EXPECT_EQ(Ui("SetDragIcon").back(), "SetDragIcon 0");
}

// The loot message fills the container's slots; emptying each of them closes the loot.
TEST_F(GameItemsTest, EmptyingEveryLootSlotClosesTheLootAndItsWindow) {
  // The two items take container slots 0 and 1, which are slots 175 and 176 of the map.
  OpenContainer(0, {0x100001, 0x100002});
  // Opening the loot may itself call the interface; clearing here leaves only the calls made by
  // emptying the slots.
  h.Ui().ClearCalls();
  h.Ui().SetWindowOpen(kUiContainers, 1);
  // One item is still in slot 176, so neither the request nor the window change may come yet.
  game.SetItemInSlot(0, 0, 175, 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Ui("ShowWindow").empty());
  game.SetItemInSlot(0, 0, 176, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendCloseLoot"});
  EXPECT_EQ(Ui("ShowWindow"), std::vector<std::string>{"ShowWindow " + std::to_string(kUiContainers) + " 0"});
}

// The counterpart of the test above: the same slot is emptied, but without an open window there is
// no loot to close.
TEST_F(GameItemsTest, EmptiedSlotOfAClosedContainerSendsNothing) {
  // No container opened: the kind is the loot's and its window is shut.
  game.SetItemInSlot(0, 0, 175, 0);
  EXPECT_TRUE(Sent().empty());
}

// ---- Hot-bar use ----
struct UseCase {
  const char* name;
  // Object id, count and kind flags. The flags choose the request: 0x08 item, 0x10 weapon, 0x20
  // skill, 0x40 power, 0x80 chain power.
  HotBarSlot entry;
  const char* request;
};
// GamePlayKit already brings the test base class, so only the parameter interface is added.
// TestWithParam would bring in a second test base.
class HotBarUseTest : public ::testing::WithParamInterface<UseCase>, public GamePlayKit {};
// A page has ten entries: page 2 and key 3 give entry 2 * 10 + 3 = 23, and slot 28 + 23 = 51, the
// number at the end of the weapon and item requests.
TEST_P(HotBarUseTest, KeyThreeOnPageTwoUsesSlotFiftyOne) {
  h.Ui().SetHotbarGroup(2);
  HotBarEntry(23, GetParam().entry);
  game.UseHotBarKey(3);
  EXPECT_EQ(Sent(), std::vector<std::string>{GetParam().request});
}
// The numbers are the ids in decimal: 0xC0002 is 786434 and 0x100005 is 1048581. An empty entry
// asks for bare hands, 1245185. The item is used with a 1 although the entry holds 3. Chain power
// entries count from 1 and the request from 0, so entry 4 is sent as 3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HotBarUseTest,
    ::testing::Values(UseCase{"empty", {0, 0, 0}, "SendWeaponChange 1245185 51"},
                      UseCase{"weapon", {0xC0002, 1, 0x10}, "SendWeaponChange 786434 51"},
                      UseCase{"item", {0x100005, 3, 0x08}, "SendActivateItem 1048581 1 51"},
                      UseCase{"skill", {9, 1, 0x20}, "SendSprint"},
                      UseCase{"chain", {4, 1, 0x80}, "SendActivateChainPower 0 3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys run from 0 to 9. Without the check, key 10 would reach into the next page and -1 would
// index before the first entry.
TEST_F(GameItemsTest, HotBarKeysOutsideTheRowDoNothing) {
  game.UseHotBarKey(10);
  game.UseHotBarKey(-1);
  EXPECT_TRUE(Sent().empty());
}

// ---- Drop and click ----
// Releases as the windows report them: `left` 1 for the left button, `modifiers` Shift 1, Alt 2.
struct DropCase {
  const char* name;
  int32_t cursorMode;
  uint32_t cursorId;
  uint8_t cursorCount;
  HotBarSlot entry;  // hot-bar entry 0 (slot 28)
  uint8_t slot;
  int32_t left;
  uint32_t modifiers;
  // Expected requests without SelectItem, which the test filters out.
  std::vector<std::string> requests;
  int32_t cursorAfter;
  // What entry 0 holds right after the click, before any answer of the server. Only the id and the
  // kind are compared, not the count.
  HotBarSlot entryAfter;
};
class DropTest : public ::testing::WithParamInterface<DropCase>, public GamePlayKit {};
TEST_P(DropTest, RequestsCursorAndHotBar) {
  const DropCase& c = GetParam();
  // Power 5 needs a table row for the case that lifts it from the hot bar.
  Items({{5, 2, 60, 0, 0, {{u"Bolt", u""}}, ""}});
  HotBarEntry(0, c.entry);
  InventoryItem();
  Cursor(c.cursorMode, c.cursorId, c.cursorCount);
  // Cleared after the set-up, so that only the click's own requests are compared.
  req.ClearCalls();
  game.ClickItemSlot(c.slot, c.left, c.modifiers);
  std::vector<std::string> sent;
  // A click may also select the item it hits. That request is left out here, since the table is
  // about moving things; the right-click test checks it.
  for (const std::string& s : Sent())
    if (s.rfind("SelectItem", 0) != 0) sent.push_back(s);
  EXPECT_EQ(sent, c.requests);
  EXPECT_EQ(game.m_Cursor.mode, c.cursorAfter);
  const HotBarSlot& after = game.Data().m_Own.hotBar[0];
  EXPECT_EQ(after.objectId, c.entryAfter.objectId);
  EXPECT_EQ(after.kindFlags, c.entryAfter.kindFlags);
}
// Skills and powers on the hot bar are moved by the client alone: the entry and the pointer change
// at once and nothing is sent. Items and weapons belong to the server: the click is sent, and
// pointer and entry stay as they are until it answers. An item over a skill entry does both: the
// skill leaves and the click goes out. The second number of SendClickSlot is 1 when Shift is held.
INSTANTIATE_TEST_SUITE_P(
    Table, DropTest,
    ::testing::Values(
        DropCase{"SkillOntoEmptyEntry", kCursorSkill, 9, 0, {}, 28, 1, 0, {}, kCursorEmpty, {9, 1, 0x20}},
        DropCase{"ItemOverSkillEntry", kCursorItem, 0x100001, 2, {9, 1, 0x20}, 28, 1, 1, {"SendClickSlot 28 1"},
                 kCursorItem, {}},
        DropCase{"ShiftLeftRemovesPower", kCursorEmpty, 0, 0, {5, 1, 0x40}, 28, 1, 1, {}, kCursorEmpty, {}},
        DropCase{"AltLeftLiftsPower", kCursorEmpty, 0, 0, {5, 1, 0x40}, 28, 1, 2, {}, kCursorPower, {}},
        DropCase{"ShiftLeftOnItemEntryAsksTheServer", kCursorEmpty, 0, 0, {0x100001, 1, 0x08}, 28, 1, 1,
                 {"SendClickSlot 28 1"}, kCursorEmpty, {0x100001, 1, 0x08}},
        DropCase{"PowerOverWeaponEntry", kCursorPower, 5, 0, {0xC0001, 1, 0x10}, 28, 1, 1, {"SendClickSlot 28 1"},
                 kCursorPower, {0xC0001, 1, 0x10}},
        DropCase{"InventorySlot", kCursorItem, 0x100001, 1, {}, 90, 1, 1, {"SendClickSlot 90 1"}, kCursorItem, {}},
        DropCase{"OutsideWithNothing", kCursorEmpty, 0, 0, {}, 0, 1, 0, {}, kCursorEmpty, {}},
        DropCase{"BareHandsWithoutWeapon", kCursorEmpty, 0, 0, {}, 10, 1, 0, {"SendWeaponChange 1245185 10"},
                 kCursorEmpty, {}},
        DropCase{"RightClickOnEmptyWeaponSlot", kCursorEmpty, 0, 0, {}, 10, 0, 0, {}, kCursorEmpty, {}},
        DropCase{"RightClickOnSkillEntry", kCursorEmpty, 0, 0, {9, 1, 0x20}, 28, 0, 0, {}, kCursorEmpty,
                 {9, 1, 0x20}}),
    [](const auto& info) { return std::string(info.param.name); });

// The inventory closing with an item on the pointer: the item goes back to the slot whose click
// lifted it, as the zone moved it there; a slot that holds another item by then (a swap) sends it
// to the first empty pack slot; an item from a loot row, or an empty pointer, sends nothing.
struct PutBackCase {
  const char* name;
  uint8_t liftedFrom;         // the slot clicked with an empty pointer
  uint8_t swappedOnto;        // then clicked with the item (0: none), the zone swapping
  std::vector<uint8_t> full;  // pack slots holding items besides
  std::vector<std::string> requests;
};
class PutBackTest : public ::testing::WithParamInterface<PutBackCase>, public GamePlayKit {};
TEST_P(PutBackTest, TheLiftedItemGoesBackToItsSlot) {
  const PutBackCase& c = GetParam();
  // A different item id fills these slots, so they cannot be mistaken for the slot of the lifted
  // item.
  for (uint8_t slot : c.full) SetItem(0x100009, 1, slot, 0x08);
  // Slot 175 is only taken while a loot container is open, so the container comes before the
  // SetItem.
  if (c.liftedFrom == 175) OpenContainer(0, {0x100001});
  SetItem(0x100001, 1, c.liftedFrom, 0x08);
  // This click, made with an empty pointer, is the one the game has to remember. A plain left
  // click on slot 10 would ask for a weapon change instead of lifting, hence Alt.
  game.ClickItemSlot(c.liftedFrom, 1, CHXO_Game::kClickAlt);  // Alt lifts the weapon too
  SetItem(0x100001, 1, 1, 0x08);  // the zone's answer: the item on the pointer, its slot empty
  SetItem(0, 0, c.liftedFrom, 0);
  // The zone's swap as the client sees it: the carried item lands in the clicked slot and the one
  // that was there comes onto the pointer. From now on the slot clicked last holds another item.
  if (c.swappedOnto) {
    SetItem(0x100002, 1, c.swappedOnto, 0x08);
    game.ClickItemSlot(c.swappedOnto, 1, 0);
    SetItem(0x100001, 1, c.swappedOnto, 0x08);
    SetItem(0x100002, 1, 1, 0x08);
  }
  // The lifting and swapping clicks have sent requests of their own; only those of the put-back
  // are compared.
  req.ClearCalls();
  game.PutBackLiftedItem();
  EXPECT_EQ(Sent(), c.requests);
}
// In the swap case 0x100002 came from slot 95, which now holds 0x100001, so it cannot go back. The
// pack is searched from slot 86: 86 and 87 are full, so 88 is asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, PutBackTest,
    ::testing::Values(PutBackCase{"FromThePack", 90, 0, {}, {"SendClickSlot 90 0"}},
                      PutBackCase{"FromTheWeaponSlot", 10, 0, {}, {"SendClickSlot 10 0"}},
                      PutBackCase{"FromASidePocket", 151, 0, {}, {"SendClickSlot 151 0"}},
                      PutBackCase{"SwappedIntoTheFirstEmptyPackSlot", 90, 95, {86, 87}, {"SendClickSlot 88 0"}},
                      PutBackCase{"FromALootRow", 175, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The click alone must not count as a lift: the slot may be remembered, but the pointer stays
// empty until the zone sets slot 1. A put-back here would be a second click on slot 90 and would
// lift the item.
TEST_F(GameItemsTest, PutBackWithAnEmptyPointerSendsNothing) {
  InventoryItem();
  game.ClickItemSlot(90, 1, 0);  // the zone has not answered: nothing on the pointer
  req.ClearCalls();
  game.PutBackLiftedItem();
  EXPECT_TRUE(Sent().empty());
}

// Slot 0 stands for the area outside the windows. The drop is not sent at once: the click opens
// the confirm box 131 and the message is made only from the answer.
TEST_F(GameItemsTest, DropOutsideWithAnItemAsksFirst) {
  Cursor(kCursorItem, 0x100001, 1, 1);
  game.ClickItemSlot(0, 1, 0);
  EXPECT_EQ(Ui("ShowConfirmBox"), std::vector<std::string>{"ShowConfirmBox 131"});
  MsgHeader out{};
  ASSERT_EQ(game.DialogResponse().GetResponse(0, out), 1);
  EXPECT_EQ(out.id, 0x7048);
  // Stops the test here if the length is off, since the next two lines read both payload bytes.
  ASSERT_EQ(out.length, 2);
  EXPECT_EQ(out.payload[0], 0);
  EXPECT_EQ(out.payload[1], 1);
}

// The item is selected before its menu is of use: 4096 is its id and 90 its slot. The 4 in the
// ShowPopupMenu line matches the number of entries compared.
TEST_F(GameItemsTest, RightClickOnAnItemSelectsItAndOpensMenuFive) {
  InventoryItem();
  game.ClickItemSlot(90, 0, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SelectItem 4096 90"});
  EXPECT_EQ(std::vector<uint32_t>(game.m_Popup.entries, game.m_Popup.entries + 4),
            (std::vector<uint32_t>{170, 169, 669, 171}));  // menu 5
  EXPECT_EQ(Ui("ShowPopupMenu"), std::vector<std::string>{"ShowPopupMenu 1 4 0 0"});
}

// Hot-bar entries as the zone's set-item message places them: the message marks each as an item
// or a weapon, abilities too. A right click opens the item menu for items and weapons only.
struct ZoneEntryCase {
  const char* name;
  uint32_t id;
  uint8_t flags;
  // Whether a right click should select the entry and open the menu.
  bool itemMenu;
};
class ZoneHotBarEntryTest : public ::testing::WithParamInterface<ZoneEntryCase>, public GamePlayKit {};
TEST_P(ZoneHotBarEntryTest, RightClickOpensTheItemMenuOnlyForItemsAndWeapons) {
  const ZoneEntryCase& c = GetParam();
  // Slot 29 is hot-bar entry 1. Setting it through the message, not directly, matters here, as the
  // message's marks are what could make an ability look like an item.
  SetItem(c.id, 1, 29, c.flags);
  req.ClearCalls();
  game.ClickItemSlot(29, 0, 0);
  if (c.itemMenu) {
    EXPECT_EQ(Sent(), std::vector<std::string>{"SelectItem " + std::to_string(c.id) + " 29"});
    EXPECT_EQ(std::vector<uint32_t>(game.m_Popup.entries, game.m_Popup.entries + 4),
              (std::vector<uint32_t>{170, 169, 669, 171}));
    EXPECT_EQ(Ui("ShowPopupMenu"), std::vector<std::string>{"ShowPopupMenu 1 4 0 0"});
  } else {
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Ui("ShowPopupMenu").empty());
  }
}
// The abilities have small ids without a high part, while the item and the weapon have the high
// parts 16 and 12. These rows would fail if the menu went by an item or weapon mark alone.
INSTANTIATE_TEST_SUITE_P(Kinds, ZoneHotBarEntryTest,
                         ::testing::Values(ZoneEntryCase{"Power", 7, 0x40, false}, ZoneEntryCase{"Skill", 9, 0x20, false},
                                           ZoneEntryCase{"ChainPower", 3, 0x80, false},
                                           ZoneEntryCase{"Item", 0x100005, 0, true},
                                           ZoneEntryCase{"Weapon", 0xC0002, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The new power replaces the old one without a request, though the zone placed the old one, and
// the old one does not come onto the pointer.
TEST_F(GameItemsTest, APowerOnThePointerTakesThePlaceOfAPowerTheZonePlaced) {
  SetItem(7, 1, 28, 0x40);
  PowerOnCursor(5);
  req.ClearCalls();
  game.ClickItemSlot(28, 1, 0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(game.Data().m_Own.hotBar[0].objectId, 5u);
  EXPECT_EQ(game.Data().m_Own.hotBar[0].kindFlags, 0x40);
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
}

// Three clicks on the same slot. A weapon there that is not the stance's is asked for by its id,
// 0xC0001 = 786433. Once it is the stance's weapon, the click sends 0 0. With the slot empty and
// no stance weapon, the click asks for bare hands.
TEST_F(GameItemsTest, WeaponSlotClicksByWeaponAndStance) {
  SetItem(0xC0001, 1, 10);
  game.ClickItemSlot(10, 1, 0);
  OwnStance(0xC0001, 10);  // the weapon in the slot is the stance's
  game.ClickItemSlot(10, 1, 0);
  OwnStance(0, 0);  // bare-handed: no stance weapon
  SetItem(0, 0, 10);
  game.ClickItemSlot(10, 1, 0);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SendWeaponChange 786433 10", "SendWeaponChange 0 0",
                                              "SendWeaponChange 1245185 10"}));
}

// Rows count from 1 and mean different slots by container kind: loot row 1 is 175, row 16 of stash
// group 2 is 229, and row 1 of kind 5 is 12. Row 7 of the loot has no slot, so the last click adds
// no request.
TEST_F(GameItemsTest, ContainerRowsMapToTheirSlots) {
  RecordingPanelUI panel;  // the interface, where the stash message shows the stash window
  panel.open[UIWIN_STASH] = 1;
  game.SetPanelUI(&panel);
  Cursor(kCursorItem, 1);
  OpenContainer(0);
  game.ClickContainerSlot(1, 1, 1);
  OpenContainer(3);
  game.OpenStashGroup(2);
  game.ClickContainerSlot(16, 1, 1);
  OpenContainer(5);
  game.ClickContainerSlot(1, 1, 1);
  OpenContainer(0);
  game.ClickContainerSlot(7, 1, 1);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SendClickSlot 175 1", "SendClickSlot 229 1", "SendClickSlot 12 1"}));
  // The panel is a local of this test while the game belongs to the fixture and lives on, so the
  // pointer is taken back before the panel goes.
  game.SetPanelUI(nullptr);
}

TEST_F(GameItemsTest, SkillRowsGoOntoTheFirstEmptyEntryOrTheCursor) {
  Items({{9, 3, 70, 0, 0, {{u"Sprint", u""}}, ""}});
  Receive(zone::kSkillList, AbilityListPayload(2, 1, {{9, 1}}));  // two skills, the second 9
  // Entry 0 is taken by a power, so the first empty one is entry 1.
  HotBarEntry(0, {5, 1, 0x40});
  // Row 2, left button, Alt held: the skill goes straight onto the hot bar. Rows count from 1, so
  // row 2 is the second skill of the list.
  game.PutSkillOnHotBar(2, 1, 0x02);
  EXPECT_EQ(game.Data().m_Own.hotBar[1].objectId, 9u);
  EXPECT_EQ(game.Data().m_Own.hotBar[1].kindFlags, 0x20u);
  // Without a modifier the click puts the skill on the pointer with its table picture 70, and the
  // same click again takes it off.
  game.PutSkillOnHotBar(2, 1, 0);
  EXPECT_EQ(game.m_Cursor.mode, kCursorSkill);
  EXPECT_EQ(game.m_Cursor.icon, 70);
  game.PutSkillOnHotBar(2, 1, 0);
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  game.PutSkillOnHotBar(3, 1, 0);  // past the list
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  // The right button uses the skill in place of moving it.
  game.PutSkillOnHotBar(2, 0, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendSprint"});
}

// ---- Skills ----
class UseSkillTest : public ::testing::WithParamInterface<std::pair<uint32_t, const char*>>, public GamePlayKit {};
// The target 77 is set for all ids, so the table also shows which requests carry it (4, 6, 7, 12
// and 13) and which ignore it.
TEST_P(UseSkillTest, IdChoosesTheRequest) {
  Target(77, 1);
  game.UseSkill(GetParam().first);
  const std::string expected = GetParam().second;
  EXPECT_EQ(Sent(), expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected});
}
INSTANTIATE_TEST_SUITE_P(
    Ids, UseSkillTest,
    ::testing::Values(std::pair<uint32_t, const char*>{1, "SendCraftMedicine"}, std::pair<uint32_t, const char*>{2, "SendCraftWeapon"},
                      std::pair<uint32_t, const char*>{3, "SendDetectHidden"}, std::pair<uint32_t, const char*>{4, "SendEvaluate 77"},
                      std::pair<uint32_t, const char*>{5, "SendIdentifySkill"}, std::pair<uint32_t, const char*>{6, "SendSteal 77"},
                      std::pair<uint32_t, const char*>{7, "SendResuscitate 77"}, std::pair<uint32_t, const char*>{8, "SendStealth"},
                      std::pair<uint32_t, const char*>{9, "SendSprint"}, std::pair<uint32_t, const char*>{10, "SendCraftJewelry"},
                      std::pair<uint32_t, const char*>{11, "SendCraftWearable"}, std::pair<uint32_t, const char*>{12, "SendTaunt 77"},
                      std::pair<uint32_t, const char*>{13, "SendGuardSkill 77"}, std::pair<uint32_t, const char*>{0, ""},
                      std::pair<uint32_t, const char*>{14, ""}));

TEST_F(GameItemsTest, SkillThatNeedsATargetWithoutOneSaysSo) {
  // The second 1 in the row marks the skill as needing a target. With no target set, the check
  // comes before the request and gives the text T1105.
  Items({{6, 3, 1, 1, 0, {{u"Steal", u""}}, ""}});
  game.UseSkill(6);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T1105\" 0xff00ff00 1"});
}

// ---- Powers ----
struct PowerCase {
  const char* name;
  // For example 0x00020001 is range class 2 with a target needed, and 0x00010000 is class 1
  // without.
  uint32_t word;  // range class << 16 | needs target
  int target;     // 0 none, 1 player character, 2 object, 3 character being removed
  // Compared with the square of the range, so a range of 100 units shows up here as 10000.
  float distanceSquared;
  const char* request;
  const char* text;
};
class UsePowerTest : public ::testing::WithParamInterface<PowerCase>, public GamePlayKit {};
TEST_P(UsePowerTest, RangeClassTargetAndDistance) {
  const PowerCase& c = GetParam();
  Items({{30, 2, 11, c.word, 100, {{u"Blast", u""}}, ""}});  // its own range: 100 units
  steps.targetDistanceSquared = c.distanceSquared;
  // Target returns the character it made, so the removal mark can be set on it. It stays the
  // selected target, which is what the RemovedTarget case needs.
  if (c.target == 1 || c.target == 3) Target(77, 1)->removalPending = c.target == 3;
  if (c.target == 2) ObjectTarget(0x20000001);
  game.UsePower(30);
  const std::string request = c.request;
  EXPECT_EQ(Sent(), request.empty() ? std::vector<std::string>{} : std::vector<std::string>{request});
  const std::string text = c.text;
  EXPECT_EQ(Ui("AddSystemMsg"), text.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{"AddSystemMsg \"" + text + "\" 0xff00ff00 1"});
}
// Class 0 uses the power on the own character, id 1, even with 77 selected. Class 1 takes the
// power's own range, 100 squared = 10000; class 2 takes 3000 units, 9000000 squared. Both limits
// still count as in range. When a target is needed, a missing one, an object and one being removed
// each have their own text. When none is needed, no target or an object falls back to id 1. The
// row NoTargetNeeded has the needs-target bit set and no target.
INSTANTIATE_TEST_SUITE_P(
    Table, UsePowerTest,
    ::testing::Values(PowerCase{"SelfClass", 0x00000001, 1, 0, "SendActivatePower 30 1", ""},
                      PowerCase{"ClassThree", 0x00030001, 1, 0, "", ""},
                      PowerCase{"FarClassTwo", 0x00020001, 1, 9000001.0f, "", "T1059"},
                      PowerCase{"NearClassTwo", 0x00020001, 1, 9000000.0f, "SendActivatePower 30 77", ""},
                      PowerCase{"ClassOneInRange", 0x00010001, 1, 10000.0f, "SendActivatePower 30 77", ""},
                      PowerCase{"ClassOneOutOfRange", 0x00010001, 1, 10001.0f, "", "T1059"},
                      PowerCase{"RemovedTarget", 0x00010001, 3, 0, "", "T1104"},
                      PowerCase{"ObjectNeedsCharacter", 0x00010001, 2, 0, "", "T1030"},
                      PowerCase{"NoTargetNeeded", 0x00010001, 0, 0, "", "T1105"},
                      PowerCase{"NoTargetNotNeeded", 0x00010000, 0, 0, "SendActivatePower 30 1", ""},
                      PowerCase{"ObjectNotNeeded", 0x00020000, 2, 0, "SendActivatePower 30 1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Stance 0 refuses the power with a text. With a stance, an item on the pointer still holds it
// back. The final check covers both attempts, as the requests are not cleared in between.
TEST_F(GameItemsTest, PowersNeedAStanceAndAnEmptyCursor) {
  OwnStance(0, 0, 0);
  game.UsePower(30);
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T2125\" 0xffff00ff 1"});
  OwnStance(0, 0, 2);
  Cursor(kCursorItem, 0x100001);
  game.UsePower(30);
  EXPECT_TRUE(Sent().empty());
}

// ---- Chain powers ----
TEST_F(GameItemsTest, ChainPagesStopAtSevenAndGoBackToZero) {
  // Each pair is the direction (1 forward, 0 back) and the first chain shown afterwards. A page
  // moves by 3 and is held within 0 to 7: 6 + 3 stops at 7, back from there gives 4 and 1, and 1 -
  // 3 stops at 0. Paging back from 7 therefore does not land on the earlier pages 6 and 3.
  const std::pair<int32_t, uint32_t> steps[] = {{1, 3}, {0, 0}, {1, 3}, {1, 6}, {1, 7}, {1, 7}, {0, 4}, {0, 1}, {0, 0}};
  for (const auto& [forward, first] : steps) {
    game.PageChainPowerSlots(forward);
    EXPECT_EQ(game.m_Chains.first, first) << forward;
  }
}

// The longest listed chain (chain 0, two powers) opens one position past it in every chain.
TEST_F(GameItemsTest, ChainPositionsTakePowersOnlyWhereUnlocked) {
  ChainList(2, {11, 12});
  game.PageChainPowerSlots(1);  // chains 3 to 5 shown
  PowerOnCursor(30);
  // Row 1 of the page is chain 3, and position 2 has index 1, so the request carries 3 << 16 | 1.
  // Chain 3 is empty; the position is open only because chain 0 has two powers, which opens
  // positions 1 to 3 in all chains.
  game.ClickChainPowerSlot(1, 2, 1, 0);
  PowerOnCursor(30);
  // Position 4 lies past the open ones, so this click sends nothing and gives the text T2104.
  game.ClickChainPowerSlot(1, 4, 1, 0);
  // Shift + left clears only a position that holds a power.
  game.ClickChainPowerSlot(1, 1, 1, CHXO_Game::kClickShift);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"SendChainPowerSlot " + std::to_string(3u << 16 | 1) + " 30"}));
  EXPECT_EQ(Ui("AddSystemMsg"), std::vector<std::string>{"AddSystemMsg \"T2104\" 0xffff00ff 1"});
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
}

// A new character's list has every chain empty: each chain's first position is open, drawn empty,
// and takes a power; once the server lists it, the next position opens. A left click on an open
// position without a power uses nothing; on one with a power it uses it.
TEST_F(GameItemsTest, WithEveryChainEmptyTheFirstPositionTakesAPowerAndIsNotDrawnLocked) {
  // The target word 0 makes this a power for the own character, which is why the last click below
  // sends the target 1. Its picture is 11.
  Items({{30, 2, 11, 0, 0, {{u"Blast", u""}}, ""}});
  h.Ui().SetWindowOpen(kUiChainPower, 1);
  ChainList(0);
  // Controls 959, 961 and 963 are the first three positions of chain 0. The picture 0 means open
  // and empty, 100 means locked.
  EXPECT_EQ(Ui("SetPicture 959 "), std::vector<std::string>{"SetPicture 959 0"});
  EXPECT_EQ(Ui("SetPicture 961 "), std::vector<std::string>{"SetPicture 961 100"});
  game.ClickChainPowerSlot(1, 1, 1, 0);
  EXPECT_TRUE(Sent().empty());
  PowerOnCursor(30);
  game.ClickChainPowerSlot(1, 1, 1, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendChainPowerSlot 0 30"});
  EXPECT_TRUE(Ui("AddSystemMsg").empty());
  EXPECT_EQ(game.m_Cursor.mode, kCursorEmpty);
  // Cleared before the server's answer, so the next checks see only what the new list draws and
  // what the later clicks send.
  req.ClearCalls();
  h.Ui().ClearCalls();
  ChainList(1, {30});  // the server's answer
  EXPECT_EQ(Ui("SetPicture 959 "), std::vector<std::string>{"SetPicture 959 11"});
  EXPECT_EQ(Ui("SetPicture 961 "), std::vector<std::string>{"SetPicture 961 0"});
  EXPECT_EQ(Ui("SetPicture 963 "), std::vector<std::string>{"SetPicture 963 100"});
  game.ClickChainPowerSlot(1, 2, 1, 0);
  EXPECT_TRUE(Sent().empty());
  game.ClickChainPowerSlot(1, 1, 1, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"SendActivatePower 30 1"});
}

// ---- Cooldowns ----
TEST_F(GameItemsTest, TenSecondCooldownDimsThenRestoresAndIsRemoved) {
  // The icons are only dimmed with the hot-bar window open.
  h.Ui().SetWindowOpen(kUiHotBar, 1);
  HotBarEntry(4, {30, 1, 0x40});
  const uint32_t start = h.Clock().Now();
  // Power id, kind, length in seconds and start time. The kind 2 is the one the table rows give to
  // powers.
  game.Cooldowns().Apply(30, 2, 10, start);
  // The alpha climbs from 0.25 towards 0.5 over the cooldown and jumps to 1 at its end. At 5000 of
  // 10000 ms it is 0.25 + 0.25 * 0.5 = 0.375. Entry 4 is drawn by control 24 + 4 = 28.
  const std::pair<uint32_t, const char*> points[] = {{0, "SetAlpha 28 0.25"}, {5000, "SetAlpha 28 0.375"},
                                                      {10000, "SetAlpha 28 1"}};
  for (const auto& [at, line] : points) {
    h.Ui().ClearCalls();
    h.Clock().Set(start + at);
    game.UpdateCooldownIcons();
    EXPECT_EQ(Ui("SetAlpha"), std::vector<std::string>{line}) << at;
  }
  // The update that restores the icon also drops the cooldown. Were it kept, later updates would
  // go on setting the same alpha.
  EXPECT_EQ(game.Cooldowns().Count(), 0u);
}

// The entry and the cooldown share the id 30 but not the kind: the entry is a skill, 0x20, and the
// cooldown is a power's. Ids are only unique within a kind, so both have to match.
TEST_F(GameItemsTest, CooldownOfAnotherKindLeavesTheEntryAndAnEndedOneRestores) {
  HotBarEntry(0, {30, 1, 0x20});
  game.Cooldowns().Apply(30, 2, 10, h.Clock().Now());
  game.UpdateCooldownIcons();
  EXPECT_TRUE(Ui("SetAlpha").empty());
  EXPECT_EQ(game.Cooldowns().Count(), 1u);
  // Applying the same id and kind with 0 seconds ends the running cooldown. The count drops to 0
  // with the next update, so no second record was added beside the first.
  game.Cooldowns().Apply(30, 2, 0, h.Clock().Now());
  game.UpdateCooldownIcons();
  EXPECT_EQ(game.Cooldowns().Count(), 0u);
}

TEST_F(GameItemsTest, HotBarRefreshShowsPicturesAndDimsCooling) {
  Items({{0x100001, 0, 42, 0, 0, {{u"Herb", u""}}, ""}, {30, 2, 11, 0, 0, {{u"Blast", u""}}, ""}});
  h.Ui().SetWindowOpen(kUiHotBar, 1);
  HotBarEntry(0, {0x100001, 3, 0x08});
  HotBarEntry(1, {30, 1, 0x40});
  HotBarEntry(2, {2, 1, 0x80});
  HotBarEntry(3, {99, 1, 0x40});  // not in the tables
  h.Ui().ClearCalls();
  game.Cooldowns().Apply(30, 2, 10, h.Clock().Now());
  game.RefreshHotBar();
  // The space at the end keeps the SetPictureFrame calls out of this list.
  const std::vector<std::string> pictures = Ui("SetPicture ");
  // One call for each of the ten entries of the page, the empty ones too. It also guards the
  // indexing below.
  ASSERT_EQ(pictures.size(), 10u);
  EXPECT_EQ(pictures[0], "SetPicture 24 42");
  EXPECT_EQ(pictures[1], "SetPicture 25 11");
  // A chain power has no table row: its picture is 100 plus its number, here 102.
  EXPECT_EQ(pictures[2], "SetPicture 26 102");
  EXPECT_EQ(pictures[3], "SetPicture 27 0");
  // The frame number is the count of 3. The power with a count of 1 gets none.
  EXPECT_EQ(Ui("SetPictureFrame"), std::vector<std::string>{"SetPictureFrame 24 3"});
  EXPECT_EQ(Ui("SetAlpha"), std::vector<std::string>{"SetAlpha 25 0.25"});
}

// The table's values of items, powers and skills are their pictures: the tool tips show the name
// and the description and no text named by the picture.
TEST_F(GameItemsTest, HotBarToolTipsShowNameAndDescriptionAndKeepThePictures) {
  // The pictures 8, 5 and 12 are small numbers that could pass for text ids as well, which is what
  // this test watches for.
  Items({{0x100001, 0, 8, 0, 0, {{u"Short sword", u"A plain blade."}}, ""},
         {7, 2, 5, 0, 0, {{u"Storm strike", u"A blow charged with the storm."}}, ""},
         {9, 3, 12, 1, 0, {{u"Sprint", u"Run faster."}}, ""}});
  h.Ui().SetWindowOpen(kUiHotBar, 1);
  HotBarEntry(0, {0x100001, 1, 0x08});
  HotBarEntry(1, {7, 1, 0x40});
  HotBarEntry(2, {9, 1, 0x20});
  h.Ui().ClearCalls();
  game.RefreshHotBar();
  const std::vector<std::string> pictures = Ui("SetPicture ");
  ASSERT_GE(pictures.size(), 3u);
  EXPECT_EQ(pictures[0], "SetPicture 24 8");
  EXPECT_EQ(pictures[1], "SetPicture 25 5");
  EXPECT_EQ(pictures[2], "SetPicture 26 12");
  // Name and description each end in a line break, which the recorded call shows as \\n.
  EXPECT_EQ(Ui("SetColouredToolTip"),
            (std::vector<std::string>{"SetColouredToolTip 24 \"Short sword\\nA plain blade.\\n\" 0xff0c0c0c",
                                      "SetColouredToolTip 25 \"Storm strike\\nA blow charged with the storm.\\n\" 0xff0c0c0c",
                                      "SetColouredToolTip 26 \"Sprint\\nRun faster.\\n\" 0xff0c0c0c"}));
}

// A slot whose entry left it (the draught drunk up) tips what a click on it does, not the
// entry that was there.
TEST_F(GameItemsTest, AnEmptiedHotBarSlotTipsItsClickInPlaceOfTheEntryThatLeft) {
  Items({{0x100001, 0, 8, 0, 0, {{u"Herb", u"Heals."}}, ""}});
  h.Ui().SetWindowOpen(kUiHotBar, 1);
  HotBarEntry(0, {0x100001, 1, 0x08});
  // This first refresh is needed: it puts the herb's tip on control 24, which the second refresh
  // then has to replace.
  game.RefreshHotBar();
  SetItem(0, 0, 28);  // the server empties the slot
  ASSERT_EQ(game.Data().m_Own.hotBar[0].objectId, 0u);
  h.Ui().ClearCalls();
  game.RefreshHotBar();
  const std::vector<std::string> tips = Ui("SetToolTip 24 ");
  // T1592 is the text for a click on an empty entry. It comes through SetToolTip and not through
  // the coloured tip used for entries.
  EXPECT_EQ(tips, std::vector<std::string>{"SetToolTip 24 \"T1592\""});
  EXPECT_TRUE(Ui("SetColouredToolTip 24 ").empty());
}

// The demo's item table: its power on the hot bar shows its picture, and its tool tip its name
// and description.
TEST_F(GameItemsTest, TheDemosPowerOnTheHotBarShowsItsPictureNameAndDescription) {
  test::TempDir demo;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(hx::demo::GenerateDemoData(std::string(HX_SOURCE_DIR) + "/tools/hxdemo/source",
                                         std::string(HX_SOURCE_DIR) + "/data/Shaders", demo.Path(), &written, &error))
      << error;
  // The game reads its maps from the harness folder, so the generated file is copied there before
  // LoadMap.
  h.Folder().Write("map.bin", demo.Read("map.bin"));
  game.EntityTables().LoadMap("map.bin", 0);
  h.Ui().SetWindowOpen(kUiHotBar, 1);
  // No table rows are set by hand here: the picture 5 and the texts of power 7 have to come from
  // the loaded map.
  HotBarEntry(1, {7, 1, 0x40});
  h.Ui().ClearCalls();
  game.RefreshHotBar();
  EXPECT_EQ(Ui("SetPicture 25 "), std::vector<std::string>{"SetPicture 25 5"});
  EXPECT_EQ(Ui("SetColouredToolTip 25 "),
            std::vector<std::string>{"SetColouredToolTip 25 \"Storm strike\\nA blow charged with the storm.\\n\" 0xff0c0c0c"});
}

// Through the game protocol: the key's request reaches the network and a received cooldown
// message dims the icon in the next frame.
TEST_F(GameItemsTest, HotBarKeySendsThroughTheProtocolAndACooldownMessageDimsTheIcon) {
  HotBarEntry(0, {0x100001, 2, 0x08});
  HotBarEntry(2, {30, 1, 0x40});
  game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net,
                                                       *game.Services().clock, game));
  // With the recording double gone, the key's request goes through the protocol and shows up as
  // bytes on the network.
  game.SetRequests(nullptr);
  h.Ui().SetWindowOpen(kUiHotBar, 1);
  game.UseHotBarKey(0);
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  EXPECT_EQ(h.Net().Sent()[0].id, 0x7002);
  // Three little-endian words: the item 0x100001, the count 1 and the slot 0x1c = 28, which is
  // hot-bar entry 0. Only 1 is asked for although the entry holds 2.
  EXPECT_EQ(Hex(h.Net().Sent()[0].payload), "0100100001000000" "1c000000");
  // A reference to the protocol's own receive buffer: the message is filled in place and then
  // dispatched as if it had arrived. The payload is the power id in two bytes at offset 0 and the
  // seconds at offset 4.
  MsgHeader& in = game.Protocol()->RecvMsg();
  const std::vector<uint8_t> payload = PayloadBuilder(8).Put<uint16_t>(0, 30).Put(4, 10u).Bytes();
  in.id = 0x5032;
  in.length = 8;
  std::copy(payload.begin(), payload.end(), in.payload);
  ASSERT_EQ(game.Protocol()->DispatchGameMsg(), 1);
  // The message only records the cooldown. The drawing is left to the next frame, where entry 2 is
  // control 24 + 2 = 26.
  EXPECT_TRUE(Ui("SetAlpha").empty());
  game.UpdateFrame(1);
  EXPECT_EQ(Ui("SetAlpha"), std::vector<std::string>{"SetAlpha 26 0.25"});
}

}  // namespace
}  // namespace hx::test
