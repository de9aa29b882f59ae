// Every slot family of the slot tables on the demo's own in-game project, through the game's
// protocol and its own interface: the zone puts a distinct item (or power) into every slot, and
// every widget of the family draws the item whose menu its right click opens and whose slot its
// left click names. Then the clicks the tables leave to the game: a pack item moved to another
// pack slot, the chain grid's clicks, a chain's cooldown and the weapon lifted from its slot. The
// trade item message's slots, the character sheet's damage ranges beside their labels, the radar's
// zoom buttons as they are labelled, the party panel's rows, and /quit and /exit typed in the chat
// box.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "client/seams/Pagers.h"
#include "client/seams/PartyRows.h"
#include "client/seams/RadarZoom.h"
#include "client/seams/SheetRanges.h"
#include "client/seams/SlotWidgets.h"
#include "gui/ProgressBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/ui/UIEventTestSupport.h"
#include "tests/client/ui/DemoSlotsFixture.h"
#include "tests/client/ui/UIWindowsTestSupport.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {
namespace {


// ---- Every family of the tables ------------------------------------------------------------------

// What a left click on a slot of the family asks the zone.
enum class LeftAsks {
  kSlotClick,     // 0x7048 naming the slot
  kActivateItem,  // 0x7002 with the item and the slot
  kUsePower,      // 0x5005 with the power
  kNothing,
};

// How the test gets a family's window open and its slots filled through the zone's messages.
struct FamilyStage {
  const char* family;
  uint32_t slotBase;  // added to the table's slot for the slot the zone and the requests use
  bool powers;        // the family shows powers, not items
  LeftAsks left;
  int32_t leftAlt;  // the left click is made with Alt held
  bool menu;        // a right click opens the item's menu
  std::function<void(DemoSlotsTest&)> open;
  std::function<void(DemoSlotsTest&, uint32_t page)> page;
  // The zone's messages that put `ids` (by the family's rows) into the page's slots.
  std::function<void(DemoSlotsTest&, uint32_t page, const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ids)>
      fill;
};

void SetItems(DemoSlotsTest& t, uint32_t, const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ids) {
  for (size_t i = 0; i < ids.size(); ++i) t.SetItem(ids[i], slots[i]);
}
void Nothing(DemoSlotsTest&, uint32_t) {}
void OpenInventory(DemoSlotsTest& t) { t.Ui().ToggleInventory(0); }
// As the zone's window command opens it.
void OpenHotBar(DemoSlotsTest& t) { t.Ui().ShowHotbar(1, 0, 1); }
void BeginTrade(DemoSlotsTest& t) {
  t.Deliver(0x700B, PayloadBuilder(8).Put(0, kOwnId).Put(4, 0x33u).Bytes());
}
// A container message: its items by row (`rows` are the rows from 1).
std::vector<uint8_t> ContainerOf(const std::vector<uint32_t>& rows, const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> items(16, 0);
  for (size_t i = 0; i < ids.size(); ++i) items[rows[i] - 1] = ids[i];
  return zone::Container(items, 5);
}

const std::vector<FamilyStage>& Stages() {
  static const std::vector<FamilyStage> stages = {
      {"worn", 0, false, LeftAsks::kSlotClick, 1, true, OpenInventory, Nothing, SetItems},
      {"pack", 0, false, LeftAsks::kSlotClick, 0, true, OpenInventory,
       [](DemoSlotsTest& t, uint32_t page) { t.Release(336 + page, GUI_EV_LBUTTONUP); }, SetItems},
      {"side-pockets", 0, false, LeftAsks::kSlotClick, 0, true,
       [](DemoSlotsTest& t) {
         OpenInventory(t);
         t.Release(334, GUI_EV_LBUTTONUP);
       },
       Nothing, SetItems},
      {"trade-own", 0, false, LeftAsks::kSlotClick, 0, true, BeginTrade, Nothing, SetItems},
      {"trade-partner", 0, false, LeftAsks::kNothing, 0, true, BeginTrade, Nothing,
       [](DemoSlotsTest& t, uint32_t, const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ids) {
         PayloadBuilder p(48);
         p.Put(0, 0x33u);
         for (size_t i = 0; i < ids.size(); ++i)
           p.Put(4 + 4 * (slots[i] - hx::slots::kFirstPartnerOfferSlot), ids[i]).Put<uint8_t>(32 + (slots[i] - 163), 1);
         t.Deliver(0x7035, p.Bytes());
       }},
      {"loot", hx::slots::kLootRowBase, false, LeftAsks::kSlotClick, 0, true, [](DemoSlotsTest&) {}, Nothing,
       [](DemoSlotsTest& t, uint32_t, const std::vector<uint32_t>& rows, const std::vector<uint32_t>& ids) {
         t.Deliver(zone::kLoot, ContainerOf(rows, ids));
       }},
      {"stash", hx::slots::kStashRowBase, false, LeftAsks::kSlotClick, 0, true,
       [](DemoSlotsTest& t) { t.Deliver(zone::kStash, zone::Container({}, 5)); },
       [](DemoSlotsTest& t, uint32_t page) { t.Release(133 + page, GUI_EV_LBUTTONUP); },
       [](DemoSlotsTest& t, uint32_t page, const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ids) {
         // The zone answers the group's request with the group's rows.
         std::vector<uint32_t> rows;
         for (uint32_t s : slots) rows.push_back(s - page * hx::slots::kStashGroupSlots);
         t.Deliver(zone::kStash, ContainerOf(rows, ids));
       }},
      {"hot-bar", 0, false, LeftAsks::kActivateItem, 0, true, OpenHotBar,
       [](DemoSlotsTest& t, uint32_t page) { t.Release(8 + page, GUI_EV_LBUTTONUP); }, SetItems},
      {"chain-grid", 0, true, LeftAsks::kUsePower, 0, false,
       [](DemoSlotsTest& t) { DeliverStance(*t.g, kOwnId, 1); }, Nothing,
       [](DemoSlotsTest& t, uint32_t, const std::vector<uint32_t>& slots, const std::vector<uint32_t>& ids) {
         PayloadBuilder p(102);
         for (size_t i = 0; i < ids.size(); ++i) {
           const uint32_t chain = hx::slots::ChainRowOf(slots[i]) - 1, position = hx::slots::ChainPositionOf(slots[i]) - 1;
           p.Put<uint16_t>(2 + 10 * chain + 2 * position, static_cast<uint16_t>(ids[i]));
         }
         t.Deliver(0xD024, p.Bytes());
       }},
  };
  return stages;
}

const FamilyStage* StageOf(const std::string& family) {
  for (const FamilyStage& s : Stages())
    if (family == s.family) return &s;
  return nullptr;
}

class SlotFamilyTest : public DemoSlotsTest, public ::testing::WithParamInterface<hx::slots::SlotFamily> {};

TEST_P(SlotFamilyTest, EachWidgetDrawsTheItemWhoseMenuItsRightClickOpensAndWhoseSlotItsLeftClickNames) {
  const hx::slots::SlotFamily& family = GetParam();
  const FamilyStage* stage = StageOf(family.name);
  ASSERT_NE(stage, nullptr) << "no way to fill family " << family.name;
  // A distinct id for every slot of every page.
  std::vector<uint32_t> items, powers;
  const uint32_t firstId = stage->powers ? 1 : 0x100001;
  for (uint32_t n = 0; n < family.count * family.pages; ++n) (stage->powers ? powers : items).push_back(firstId + n);
  LoadTable(items, powers);
  stage->open(*this);
  for (uint32_t page = 0; page < family.pages; ++page) {
    stage->page(*this, page);
    std::vector<uint32_t> slots, ids;
    for (uint32_t r = 0; r < family.count; ++r) {
      slots.push_back(family.rows[r].slot + page * family.pageStride);
      ids.push_back(firstId + page * family.count + r);
    }
    stage->fill(*this, page, slots, ids);
    for (uint32_t r = 0; r < family.count; ++r) {
      const uint32_t widget = family.rows[r].widget, id = ids[r], slot = slots[r] + stage->slotBase;
      SCOPED_TRACE(std::string(family.name) + " page " + std::to_string(page) + " widget " + std::to_string(widget));
      EXPECT_TRUE(Draws(widget, id)) << "slot " << slot << " drawn as \"" << std::string(Widget(widget)->GetTooltip().begin(), Widget(widget)->GetTooltip().end()) << "\"";
      if (stage->menu) {
        Release(widget, GUI_EV_RBUTTONUP);
        EXPECT_TRUE(Ui().IsWindowFlagSet(UIWIN_POPUP_MENU));
        EXPECT_EQ(g->m_Slots.selectedId, id) << "the menu of slot " << slot;
        EXPECT_EQ(g->m_Slots.selectedSlot, slot);
      }
      ClearSent();
      Release(widget, GUI_EV_LBUTTONUP, 0, stage->leftAlt);
      size_t size = 0;
      const std::vector<SentMessage> sent = Sent();
      switch (stage->left) {
        case LeftAsks::kSlotClick: {
          const uint8_t* p = PayloadOf(sent, 0x7048, &size);
          ASSERT_TRUE(p && size >= 1);
          EXPECT_EQ(p[0], slot);
          break;
        }
        case LeftAsks::kActivateItem: {
          const uint8_t* p = PayloadOf(sent, 0x7002, &size);
          ASSERT_TRUE(p && size >= 9);
          EXPECT_EQ(platform::LoadU32LE(p), id);
          EXPECT_EQ(p[8], slot);
          break;
        }
        case LeftAsks::kUsePower: {
          const uint8_t* p = PayloadOf(sent, 0x5005, &size);
          ASSERT_TRUE(p && size >= 8);
          EXPECT_EQ(platform::LoadU32LE(p + 4), id);
          break;
        }
        case LeftAsks::kNothing: EXPECT_TRUE(sent.empty()); break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, SlotFamilyTest, ::testing::ValuesIn(hx::slots::kFamilies),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// The trade window's item message (0x601D) fills both trade families: its slot n (1-6 the own
// offer's slots in order, 7-12 the partner's) draws its item in the widget the trade tables give
// that slot, and a slot beyond 12 draws nothing.
TEST_F(DemoSlotsTest, TheTradeItemMessageDrawsEachSlotInTheWidgetTheTradeTablesGiveIt) {
  struct Side {
    const hx::slots::SlotWidget* rows;
    uint32_t firstSlot, firstMessageSlot;
  };
  const Side sides[] = {{hx::slots::kTradeOwn, hx::slots::kFirstOwnOfferSlot, 1},
                        {hx::slots::kTradePartner, hx::slots::kFirstPartnerOfferSlot, 7}};
  std::vector<uint32_t> items;
  for (uint32_t n = 1; n <= hx::slots::kTradeMessageSlots + 1; ++n) items.push_back(0x100000 + n);
  LoadTable(items, {});
  BeginTrade(*this);
  uint32_t walked = 0;
  for (const Side& side : sides)
    for (uint32_t r = 0; r < 6; ++r) {
      const hx::slots::SlotWidget& w = side.rows[r];
      const uint32_t n = side.firstMessageSlot + w.slot - side.firstSlot, item = 0x100000 + n;
      Deliver(0x601D, PayloadBuilder(6).Put(0, item).Put<uint8_t>(4, static_cast<uint8_t>(n)).Put<uint8_t>(5, 1).Bytes());
      EXPECT_TRUE(Draws(w.widget, item)) << "message slot " << n << ", widget " << w.widget;
      ++walked;
    }
  EXPECT_EQ(walked, hx::slots::kTradeMessageSlots);
  const uint32_t beyond = 0x100000 + hx::slots::kTradeMessageSlots + 1;
  Deliver(0x601D, PayloadBuilder(6).Put(0, beyond).Put<uint8_t>(4, hx::slots::kTradeMessageSlots + 1).Bytes());
  for (const Side& side : sides)
    for (uint32_t r = 0; r < 6; ++r) EXPECT_FALSE(Draws(side.rows[r].widget, beyond)) << side.rows[r].widget;
}

// ---- The stance, skill and power windows ---------------------------------------------------------

// How the test fills and opens each list window, and what its clicks ask.
struct ListStage {
  const char* name;
  const hx::slots::ListWindow* list;
  uint32_t tableKey;
  uint16_t message;  // the zone's list
  void (CHXO_UIEvent::*open)();
  int32_t cursor;  // what a left click on an icon puts on the pointer
  uint16_t raise;  // the raise request
};
const ListStage kListStages[] = {
    {"stances", &hx::slots::kStanceList, 1, 0xD016, &CHXO_UIEvent::ToggleStances, kCursorEmpty, 0x201D},
    {"skills", &hx::slots::kSkillList, 3, zone::kSkillList, &CHXO_UIEvent::ToggleSkills, kCursorSkill, 0x201E},
    {"powers", &hx::slots::kPowerList, kPowerKey, zone::kPowerList, &CHXO_UIEvent::TogglePowers, kCursorPower,
     0x201F},
};

class ListWindowTest : public DemoSlotsTest, public ::testing::WithParamInterface<ListStage> {};

TEST_P(ListWindowTest, EachRowDrawsTheEntryItsIconPicksAndItsRaiseButtonRaises) {
  const ListStage& stage = GetParam();
  const hx::slots::ListWindow& list = *stage.list;
  // A distinct entry at a distinct level for every row.
  constexpr uint32_t kFirstId = 40;
  std::vector<uint32_t> ids;
  std::vector<std::pair<uint32_t, uint8_t>> entries;
  for (uint32_t r = 0; r < hx::slots::kListRows; ++r) {
    ids.push_back(kFirstId + r);
    entries.emplace_back(kFirstId + r, static_cast<uint8_t>(10 + r));
  }
  LoadKeyed(stage.tableKey, ids);
  Deliver(stage.message, AbilityListPayload(static_cast<uint16_t>(ids.size()), 0, entries));
  (Ui().*stage.open)();
  for (uint32_t r = 0; r < hx::slots::kListRows; ++r) {
    const hx::slots::ListRow& row = list.rows[r];
    const uint32_t id = ids[r];
    SCOPED_TRACE(std::string(stage.name) + " row " + std::to_string(r));
    EXPECT_EQ(TextOf(row.name), Name(id));
    const std::string level = std::to_string(10 + r);
    EXPECT_EQ(TextOf(row.level), std::u16string(level.begin(), level.end()));
    if (list.iconPicks) {
      Release(row.icon, GUI_EV_LBUTTONUP);
      EXPECT_EQ(g->m_Cursor.mode, stage.cursor);
      EXPECT_EQ(g->m_Cursor.id, id);
      Release(row.icon, GUI_EV_LBUTTONUP);  // the same entry put back
      EXPECT_EQ(g->m_Cursor.mode, kCursorEmpty);
    }
    ClearSent();
    Release(row.raise, GUI_EV_LBUTTONUP);
    size_t size = 0;
    const std::vector<SentMessage> sent = Sent();
    const uint8_t* p = PayloadOf(sent, stage.raise, &size);
    ASSERT_TRUE(p && size == 4) << "no raise request";
    EXPECT_EQ(platform::LoadU32LE(p), id);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListWindowTest, ::testing::ValuesIn(kListStages),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The pack, the chain grid, the weapon and the guard window ---------------------------------

constexpr uint32_t kPackItem = 0x100001, kSword = 0xB0001;

// Lifted from the first pack slot and dropped in the fifth: the zone empties the first slot and
// fills the pointer, then fills the fifth and empties the pointer; the open pack follows each.
TEST_F(DemoSlotsTest, APackItemMovedToAnotherPackSlotIsDrawnThereAndGoneFromTheFirst) {
  LoadTable({kPackItem}, {});
  Ui().ToggleInventory(0);
  SetItem(kPackItem, 86);
  ASSERT_TRUE(Draws(311, kPackItem));
  ClearSent();
  Release(311, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].payload[0], 86);
  SetItem(0, 86);
  SetItem(kPackItem, 1);
  EXPECT_FALSE(Draws(311, kPackItem));
  ClearSent();
  Release(315, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x7048);
  EXPECT_EQ(Sent()[0].payload[0], 90);
  SetItem(kPackItem, 90);
  SetItem(0, 1);
  EXPECT_TRUE(Draws(315, kPackItem));
  EXPECT_FALSE(Draws(311, kPackItem));
  EXPECT_EQ(g->m_Cursor.mode, kCursorEmpty);
}

// The item menu's Destroy, answered Yes on the question box, asks the server to destroy the item
// in its own slot (the slot click with flags 2); the item stays in its slot until the server's
// answer empties it, and nothing lands on the pointer.
class DemoDestroyTest : public DemoSlotsTest {
 public:
  bool RealSteps() const override { return true; }
  void Frames() {
    for (int frame = 0; frame < 8; ++frame) g->UpdateFrame(1);
  }
};

TEST_F(DemoDestroyTest, TheItemMenusDestroyAnsweredYesSendsTheSlotClickWithDestroyFlagsForThatSlot) {
  LoadTable({kPackItem}, {});
  Ui().ToggleInventory(0);
  SetItem(kPackItem, 90);
  ASSERT_TRUE(Draws(315, kPackItem));
  Release(315, GUI_EV_RBUTTONUP);
  ASSERT_TRUE(Ui().IsWindowFlagSet(UIWIN_POPUP_MENU));
  Release(679, GUI_EV_LBUTTONUP);  // the menu's fourth entry: Destroy
  Frames();
  ASSERT_TRUE(Ui().IsWindowFlagSet(UIWIN_CONFIRM_BOX));
  ClearSent();
  Release(1185, GUI_EV_LBUTTONUP);  // Yes
  Frames();
  size_t size = 0;
  const std::vector<SentMessage> sent = Sent();
  const uint8_t* p = PayloadOf(sent, 0x7048, &size);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(size, 2u);
  EXPECT_EQ(p[0], 90);
  EXPECT_EQ(p[1], 2);
  EXPECT_FALSE(Ui().IsWindowFlagSet(UIWIN_CONFIRM_BOX));
  EXPECT_EQ(g->m_Cursor.mode, kCursorEmpty);
  SetItem(0, 90);
  EXPECT_FALSE(Draws(315, kPackItem));
}

class ChainGridTest : public DemoSlotsTest {
 public:
  void SetUp() override {
    DemoSlotsTest::SetUp();
    LoadTable({}, {7});
    DeliverStance(*g, kOwnId, 1);
    // Chain 0 holds power 7 at its first position; its second is open and empty.
    Deliver(0xD024, PayloadBuilder(102).Put<uint16_t>(2, 7).Bytes());
    ASSERT_TRUE(Ui().IsWindowFlagSet(UIWIN_CHAIN_POWER));
    ClearSent();
  }
};

TEST_F(ChainGridTest, LeftClickOnAChainPowerSendsItsUse) {
  Release(959, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x5005);
  EXPECT_EQ(platform::LoadU32LE(Sent()[0].payload.data() + 4), 7u);
}

TEST_F(ChainGridTest, ShiftLeftClickOnAChainPowerClearsItsPosition) {
  Release(959, GUI_EV_LBUTTONUP, 1);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x502C);
  EXPECT_EQ(Sent()[0].payload, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ChainGridTest, ClicksOnAnEmptyOpenPositionSendNothing) {
  Release(961, GUI_EV_LBUTTONUP);
  Release(961, GUI_EV_LBUTTONUP, 1);
  Release(961, GUI_EV_RBUTTONUP);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ChainGridTest, APowerOnThePointerLeftClickedOnAPositionIsPlacedThere) {
  Deliver(zone::kPowerList, AbilityListPayload(1, 0, {{7, 1}}));
  Ui().TogglePowers();
  Release(480, GUI_EV_LBUTTONUP);  // the power list's first row onto the pointer
  ASSERT_EQ(g->m_Cursor.mode, kCursorPower);
  ClearSent();
  Release(961, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x502C);
  EXPECT_EQ(Sent()[0].payload, (std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(g->m_Cursor.mode, kCursorEmpty);
}

TEST_F(ChainGridTest, AChainPickedInItsWindowAndReleasedOnTheHotBarIsPlacedThere) {
  OpenHotBar(*this);
  Release(957, GUI_EV_LBUTTONUP);  // the first chain
  ASSERT_EQ(g->m_Cursor.mode, kCursorChainPower);
  ClearSent();
  Release(24, GUI_EV_LBUTTONUP);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(g->Data().m_Own.hotBar[0].objectId, 1u);
  EXPECT_EQ(g->Data().m_Own.hotBar[0].kindFlags, kHotBarChainPower);
  EXPECT_EQ(g->m_Cursor.mode, kCursorEmpty);
  // The placed chain is used from the bar.
  Release(24, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_NE(Sent()[0].id, 0x5004);
}

// One chain cooldown message names the chain as its use request did (the chain index): the chain's
// hot-bar entry and its picture in the chain window dim, the other chain's entry and picture and
// the rest of the bar stay lit.
TEST_F(ChainGridTest, AChainCooldownDimsTheChainsHotBarEntryAndItsWindowPictureAndNoOther) {
  // Chains 0 and 1 each hold power 7; both go onto the bar, chain 0 on its first entry.
  Deliver(0xD024, PayloadBuilder(102).Put<uint16_t>(2, 7).Put<uint16_t>(12, 7).Bytes());
  OpenHotBar(*this);
  for (uint32_t row : {0u, 1u}) {
    Release(hx::slots::kChainPictures[row], GUI_EV_LBUTTONUP);
    ASSERT_EQ(g->m_Cursor.mode, kCursorChainPower);
    Release(hx::slots::kHotBar[row].widget, GUI_EV_LBUTTONUP);
    ASSERT_EQ(g->Data().m_Own.hotBar[row].kindFlags, kHotBarChainPower);
  }
  ClearSent();
  Release(hx::slots::kHotBar[0].widget, GUI_EV_LBUTTONUP);
  size_t size = 0;
  const std::vector<SentMessage> sent = Sent();
  const uint8_t* use = PayloadOf(sent, 0x502B, &size);
  ASSERT_TRUE(use && size == 8);
  const uint32_t chain = platform::LoadU32LE(use + 4);
  EXPECT_EQ(chain, 0u);
  Deliver(0x5034, PayloadBuilder(8).Put<uint16_t>(0, static_cast<uint16_t>(chain)).Put(4, 10u).Bytes());
  g->UpdateFrame(1);
  auto alpha = [&](uint32_t widget) {
    CGUI_Widget* w = Widget(widget);
    return w ? w->GetColour() >> 24 : 0u;
  };
  constexpr uint32_t kDimmed = 63, kLit = 255;  // the record's first alpha, 0.25, and none
  EXPECT_EQ(alpha(hx::slots::kHotBar[0].widget), kDimmed);
  EXPECT_EQ(alpha(hx::slots::kChainPictures[0]), kDimmed);
  for (size_t e = 1; e < std::size(hx::slots::kHotBar); ++e) EXPECT_EQ(alpha(hx::slots::kHotBar[e].widget), kLit) << e;
  for (uint32_t row : {1u, 2u}) EXPECT_EQ(alpha(hx::slots::kChainPictures[row]), kLit) << row;
}

// The ruled click on the weapon slot lifts the weapon; a drop on a pack slot asks the zone to put
// it there.
TEST_F(DemoSlotsTest, AltLeftClickOnTheWeaponSlotLiftsTheWeaponAndADropOnThePackPutsItThere) {
  LoadTable({kSword}, {});
  Ui().ToggleInventory(0);
  SetItem(kSword, 10);
  ASSERT_TRUE(Draws(309, kSword));
  ClearSent();
  Release(309, GUI_EV_LBUTTONUP, 0, 1);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x7048);
  EXPECT_EQ(Sent()[0].payload, (std::vector<uint8_t>{10, 0}));
  SetItem(0, 10);
  SetItem(kSword, 1);
  EXPECT_EQ(g->m_Cursor.mode, kCursorItem);
  EXPECT_EQ(g->m_Cursor.id, kSword);
  ClearSent();
  Release(312, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x7048);
  EXPECT_EQ(Sent()[0].payload, (std::vector<uint8_t>{87, 0}));
  // Without Alt the click still draws the weapon.
  SetItem(kSword, 10);
  SetItem(0, 1);
  ClearSent();
  Release(309, GUI_EV_LBUTTONUP);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].id, 0x5004);
}

// ---- The sheet's damage ranges and the radar's zoom buttons ------------------------------------

// A label of the demo's in-game description: a `panel -1` box and the text drawn in it.
struct DemoLabel {
  int x0, y0, x1, y1;
  std::string text;
};

// The in-game description's labels and the labels of its labelled buttons (by id), from the
// demo's description files (game.txt and its game-*.txt companions).
void DemoLabels(std::vector<DemoLabel>* boxes, std::map<int32_t, std::string>* buttons) {
  namespace fs = std::filesystem;
  size_t files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(HX_SOURCE_DIR "/tools/hxdemo/source")) {
    const std::string name = e.path().filename().string();
    if (name.rfind("game", 0) != 0 || e.path().extension() != ".txt") continue;
    ++files;
    std::ifstream in(e.path());
    std::string line;
    bool afterBox = false;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string kind, id;
      words >> kind >> id;
      const size_t open = line.find('"'), close = line.rfind('"');
      const std::string quoted = open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1) : "";
      if (kind == "panel" && id == "-1") {
        DemoLabel b{};
        words >> b.x0 >> b.y0 >> b.x1 >> b.y1;
        boxes->push_back(b);
        afterBox = true;
        continue;
      }
      if (afterBox && kind == "text") boxes->back().text = quoted;
      afterBox = false;
      if (kind == "button" && line.find(" label \"") != std::string::npos) (*buttons)[std::stoi(id)] = quoted;
    }
  }
  ASSERT_GT(files, 1u) << "the demo's description is missing";
}

// The zone's five ranges, each its own, on the open sheet: every range shows in its widget with
// its own label just left of it, and read left to right and down the labels run Dmg, R2 to R5.
TEST_F(DemoSlotsTest, EachDamageRangeTheZoneSendsShowsBesideItsOwnLabelAndTheLabelsRunR2ToR5) {
  std::vector<DemoLabel> boxes;
  std::map<int32_t, std::string> buttons;
  DemoLabels(&boxes, &buttons);
  Ui().ToggleCharSheet();
  CharAttributesFixture attributes;
  for (uint16_t i = 0; i < hx::sheet::kRanges; ++i) {
    attributes.rangeMin[i] = static_cast<uint16_t>(10 + i);
    attributes.rangeMax[i] = static_cast<uint16_t>(20 + i);
  }
  DeliverCharAttributes(*g, attributes);
  const char* const names[hx::sheet::kRanges] = {"Dmg", "R2", "R3", "R4", "R5"};
  std::map<std::pair<int32_t, int32_t>, std::string> reading;  // by (top, left)
  for (uint32_t i = 0; i < hx::sheet::kRanges; ++i) {
    const uint32_t widget = hx::sheet::kRangeWidgets[i];
    const std::string range = std::to_string(10 + i) + "-" + std::to_string(20 + i);
    EXPECT_EQ(TextOf(widget), std::u16string(range.begin(), range.end())) << widget;
    CGUI_Widget* w = Widget(widget);
    ASSERT_NE(w, nullptr) << widget;
    int32_t x = 0, y = 0;
    w->GetRect(&x, &y, nullptr, nullptr);
    std::string label = "<none>";
    for (const DemoLabel& b : boxes)
      if (b.x1 == x && b.y0 == y) label = b.text;
    EXPECT_EQ(label, names[i]) << "range " << i << " in widget " << widget << " at " << x << "," << y;
    reading[{y, x}] = label;
  }
  std::vector<std::string> order;
  for (const auto& [place, label] : reading) order.push_back(label);
  EXPECT_EQ(order, (std::vector<std::string>{"Dmg", "R2", "R3", "R4", "R5"}));
}

// The radar's buttons as the demo labels them: a click on "+" halves the radar's scale (a smaller
// piece of the map, drawn larger), one on "-" doubles it again; every zoom button is labelled so.
TEST_F(DemoSlotsTest, TheRadarsPlusButtonHalvesItsScaleAndItsMinusButtonDoublesIt) {
  std::vector<DemoLabel> boxes;
  std::map<int32_t, std::string> buttons;
  DemoLabels(&boxes, &buttons);
  const auto labelled = [&](const std::string& text) {
    int32_t found = -1;
    for (const HXO_RadarZoomButton& b : kRadarZoomButtons)
      if (buttons[static_cast<int32_t>(b.widget)] == text) found = static_cast<int32_t>(b.widget);
    return found;
  };
  const int32_t plus = labelled("+"), minus = labelled("-");
  ASSERT_GE(plus, 0);
  ASSERT_GE(minus, 0);
  Ui().ShowRadarWindow(1);
  const float start = g->Radar().Scale();
  Release(static_cast<uint32_t>(plus), GUI_EV_LBUTTONUP);
  EXPECT_FLOAT_EQ(g->Radar().Scale(), start / 2.0f);
  EXPECT_FLOAT_EQ(g->Data().m_Config.radarScale, start / 2.0f);
  Release(static_cast<uint32_t>(minus), GUI_EV_LBUTTONUP);
  EXPECT_FLOAT_EQ(g->Radar().Scale(), start);
  for (const HXO_RadarZoomButton& b : kRadarZoomButtons)
    EXPECT_EQ(buttons[static_cast<int32_t>(b.widget)], b.step == kRadarZoomIn ? "+" : "-") << b.widget;
}

// ---- The party list panel -----------------------------------------------------------------------

// A party of six as the zone's messages make it (the others move near, the party list, their names
// and an update of their health and energy): each of the panel's five rows shows its member's name
// and bars, a click on the row targets that member, and Next shows the sixth member's name in the
// last row, which a click then targets.
TEST_F(DemoSlotsTest, ThePartyPanelShowsEachMembersNameInItsRowTargetsItOnAClickAndPagesOn) {
  std::vector<uint32_t> ids{kOwnId};
  for (uint32_t n = 1; n <= 5; ++n) ids.push_back(0x40000000u + n);
  for (uint32_t i = 1; i < ids.size(); ++i) {
    // each a few steps from the own character (the zone's move offset)
    Deliver(0x4021, PayloadBuilder(16).Put(0, ids[i]).Put<uint16_t>(4, static_cast<uint16_t>(10 * i)).Bytes());
    ASSERT_NE(g->Data().FindCharacter(ids[i]), nullptr) << i;
  }
  Ui().TogglePartyList(1);
  ASSERT_EQ(Ui().GetScreenId(), static_cast<uint32_t>(SCREEN_PARTY_LIST));
  DeliverPartyData(*g, ids, static_cast<uint8_t>(ids.size()));
  for (uint32_t id : ids) DeliverCharName(*g, id, Name(id));
  std::vector<PartyUpdateRow> update;
  for (uint32_t i = 0; i < ids.size(); ++i)
    update.push_back({ids[i], static_cast<uint8_t>(50 + i), static_cast<uint8_t>(20 + i)});
  DeliverPartyUpdate(*g, update, static_cast<uint8_t>(ids.size()));
  auto bar = [&](uint32_t widget) {
    CGUI_Widget* w = Widget(widget);
    return w && w->GetKind() == GUI_KIND_HPROGRESSBAR ? static_cast<CGUI_ProgressBar*>(w)->GetValue() : -1;
  };
  auto expectRow = [&](uint32_t r, uint32_t member) {
    const hx::party::PanelRow& row = hx::party::kPanel[r];
    SCOPED_TRACE("row " + std::to_string(r) + ", member " + std::to_string(member));
    EXPECT_EQ(TextOf(row.name), Name(ids[member]));
    EXPECT_EQ(bar(row.health), static_cast<int32_t>(50 + member));
    EXPECT_EQ(bar(row.energy), static_cast<int32_t>(20 + member));
    Release(row.row, GUI_EV_LBUTTONUP);
    ASSERT_NE(g->Data().m_pTarget, nullptr);
    EXPECT_EQ(g->Data().m_pTarget->id, ids[member]);
  };
  for (uint32_t r = 1; r < hx::party::kPanelRows; ++r) expectRow(r, r);  // row 0: the own character
  EXPECT_EQ(TextOf(hx::party::kPanel[0].name), Name(kOwnId));
  Release(PagerButtons(HXO_Pager::kPartyList).next, GUI_EV_LBUTTONUP);
  for (uint32_t r = 0; r < hx::party::kPanelRows; ++r) expectRow(r, r + 1);
}

// ---- Leaving the world through the chat box ------------------------------------------------------

struct LeaveCase {
  const char* name;
  const char16_t* line;  // typed into the chat box
  int32_t menuEntry;     // the entry of the game menu's "Log out or quit" (pop-up 23) that agrees
  uint32_t how;          // the way back the game's step is asked for: 3 ends the program
};

class LeaveCommandTest : public DemoSlotsTest, public ::testing::WithParamInterface<LeaveCase> {
 public:
  // What `ask` does is asked; the zone seats the character and its messages keep coming while
  // the count-down runs out. The ways back the game's steps were asked for.
  std::vector<std::string> Leave(const std::function<void()>& ask) {
    steps.ClearCalls();
    ClearSent();
    ask();
    size_t size = 0;
    EXPECT_NE(PayloadOf(Sent(), 0x801F, &size), nullptr) << "the sit request";
    DeliverEntityState(*g, kOwnId, 2);
    for (int step = 0; step < 6; ++step) {
      harness.Net().Script({Msg(0x8008, PayloadBuilder(8).Bytes())});  // the zone's game time
      g->UpdateFrame(1);
      harness.Clock().Advance(5000);
      g->UpdateFrame(1);
    }
    std::vector<std::string> ways;
    for (const std::string& call : steps.Calls())
      if (call.rfind("ReturnToMainMenu", 0) == 0) ways.push_back(call);
    DeliverEntityState(*g, kOwnId, 0);
    return ways;
  }
};

// /quit ends the program as the menu's "Quit the game" does; /exit goes back to the title as its
// "Log out" does. Both first sit the character down for the count-down.
TEST_P(LeaveCommandTest, TheTypedCommandLeavesAsItsGameMenuEntryDoes) {
  const LeaveCase& c = GetParam();
  const std::vector<std::string> expected{"ReturnToMainMenu " + std::to_string(c.how)};
  EXPECT_EQ(Leave([&] {
              const std::u16string line = c.line;
              Release(946, GUI_EV_LBUTTONUP);  // the click that gives the chat box the keys
              Ui().SetWidgetText(946, 0, line.c_str(), static_cast<int32_t>(line.size()), -1, 1, 0, 1);
              int32_t enter = 13;
              Ui().OnEvent(946, GUI_EV_CONTROLCHAR, &enter, Widget(946));
            }),
            expected);
  EXPECT_EQ(Leave([&] {
              g->BuildPopupMenu(23, 1);
              g->RunPopupMenuEntry(c.menuEntry);
            }),
            expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, LeaveCommandTest,
                         ::testing::Values(LeaveCase{"Quit", u"/quit", 2, kActionQuit},
                                           LeaveCase{"Exit", u"/exit", 1, kActionLogOut}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
