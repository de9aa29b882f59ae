// Every tool tip the interface gives a widget of the demo's in-game project, in the demo's own
// words, against what a left click on that widget does in the game: one table row per widget,
// and the table holds every widget the interface gives a tip.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/seams/ChatChannels.h"
#include "client/seams/ControlTips.h"
#include "client/seams/Pagers.h"
#include "client/seams/SlotWidgets.h"
#include "gui/Button.h"
#include "tests/client/ui/DemoSlotsFixture.h"

namespace hx::test {
namespace {

class ToolTipsDemoTest;
using Step = std::function<void(ToolTipsDemoTest&)>;
using Check = std::function<void(ToolTipsDemoTest&, uint32_t widget)>;

// A widget, its tip, what opens it and what its left click must have done.
struct TipRow {
  uint32_t widget;
  const char16_t* tip;
  Step open;
  Check clicked;
};

void PrintTo(const TipRow& row, std::ostream* os) { *os << "widget " << row.widget; }

constexpr uint32_t kPackItem = 0x100001;
constexpr uint32_t kFirstPopupEntry = 673;

// The game on the demo's project with the demo's string table, its own steps carrying out what
// the interface posted.
class ToolTipsDemoTest : public DemoSlotsTest {
 public:
  bool RealSteps() const override { return true; }
  // The demo's string table and tips of the day.
  void LoadData() override {
    for (const char* name : {"string.bin", "tip.bin"}) {
      std::ifstream in(std::string(HX_DEMO_DIR) + "/" + name, std::ios::binary);
      ASSERT_TRUE(in) << "the build's demo data set lacks " << name << " (target demo_data)";
      std::stringstream bytes;
      bytes << in.rdbuf();
      harness.Folder().Write(name, bytes.str());
    }
    g->EntityTables().SetFileSystem(&files);
    g->EntityTables().LoadTable("string.bin", 0);
    g->EntityTables().LoadTOTD("tip.bin", 0);
  }
  float scaleAtOpen = 0.0f;  // the radar's scale when its window opened
  bool tickedAtOpen = false;  // the chat filter's first box when the filter opened
  void Frames() {
    for (int frame = 0; frame < 8; ++frame) g->UpdateFrame(1);
  }
  bool Shown(uint32_t id) {
    CGUI_Widget* w = Widget(id);
    return w && w->IsVisible();
  }
  bool Checked(uint32_t id) {
    auto* box = dynamic_cast<CGUI_CheckBox*>(Widget(id));
    return box && box->IsChecked();
  }
  bool SentAny(uint16_t id) {
    for (const SentMessage& m : Sent())
      if (m.id == id) return true;
    return false;
  }
  // The own character fallen, as the zone reports it: the respawn box opens.
  void Fall() { DeliverEntityState(*g, kOwnId, 1, 1); }
  // The pack item lifted onto the pointer by a click on its slot, as the zone answers it.
  void LiftPackItem() {
    LoadTable({kPackItem}, {});
    Ui().ToggleInventory(0);
    SetItem(kPackItem, 86);
    Release(311, GUI_EV_LBUTTONUP);
    SetItem(0, 86);
    SetItem(kPackItem, 1);
  }
  // One entry of every row of the list window, each at level 10 and up.
  void FillList(uint32_t tableKey, uint16_t message) {
    std::vector<uint32_t> ids;
    std::vector<std::pair<uint32_t, uint8_t>> entries;
    for (uint32_t r = 0; r < hx::slots::kListRows; ++r) {
      ids.push_back(40 + r);
      entries.emplace_back(40 + r, static_cast<uint8_t>(10 + r));
    }
    LoadKeyed(tableKey, ids);
    Deliver(message, AbilityListPayload(static_cast<uint16_t>(ids.size()), 0, entries));
  }
};

// ---- What a click did

// The window holding the button is closed.
Check Closes(uint32_t window) {
  return [window](ToolTipsDemoTest& t, uint32_t) { EXPECT_FALSE(t.Shown(window)) << "window " << window << " stays open"; };
}
// A window opened.
Check Opens(uint32_t window) {
  return [window](ToolTipsDemoTest& t, uint32_t) { EXPECT_TRUE(t.Shown(window)) << "window " << window << " not open"; };
}
// The pop-up menu opened with its first entry in these words.
Check Menu(const char16_t* first) {
  return [first](ToolTipsDemoTest& t, uint32_t) {
    EXPECT_TRUE(t.Ui().IsWindowFlagSet(UIWIN_POPUP_MENU)) << "no menu opened";
    EXPECT_EQ(t.TextOf(kFirstPopupEntry), first);
  };
}
// The request went to the zone.
Check Sends(uint16_t id) {
  return [id](ToolTipsDemoTest& t, uint32_t) { EXPECT_TRUE(t.SentAny(id)) << "nothing sent of 0x" << std::hex << id; };
}
// The check box clicked is ticked alone among its fellows.
Check Ticks(std::vector<uint32_t> fellows) {
  return [fellows](ToolTipsDemoTest& t, uint32_t widget) {
    for (uint32_t f : fellows) EXPECT_EQ(t.Checked(f), f == widget) << "check box " << f;
  };
}
// The item on the pointer asked into the slot.
Check PutsInto(uint32_t slot) {
  return [slot](ToolTipsDemoTest& t, uint32_t) {
    size_t size = 0;
    const std::vector<SentMessage> sent = t.Sent();
    const uint8_t* p = PayloadOf(sent, 0x7048, &size);
    ASSERT_TRUE(p && size > 0) << "no slot click";
    EXPECT_EQ(p[0], slot);
  };
}
// A widget that only shows a state: its click sends nothing and opens no window.
void ShowsOnly(ToolTipsDemoTest& t, uint32_t) {
  EXPECT_TRUE(t.Sent().empty());
  EXPECT_FALSE(t.Ui().IsWindowFlagSet(UIWIN_POPUP_MENU));
}

// ---- What opens a widget's window

Step Ui(void (CHXO_UIEvent::*open)()) {
  return [open](ToolTipsDemoTest& t) { (t.Ui().*open)(); };
}
Step Nothing() {
  return [](ToolTipsDemoTest&) {};
}

// The radar open and the follow camera switched on, as the mouse-look key switches it: the camera
// mode's caption under the radar names the mode.
Step CameraModeShown() {
  return [](ToolTipsDemoTest& t) {
    t.Ui().ShowRadarWindow(1);
    t.g->ResetCamera(1);
  };
}

// The close buttons: each closes the window that holds it.
struct CloseButton {
  uint32_t button, window;
  Step open;
};
std::vector<CloseButton> CloseButtons() {
  using U = CHXO_UIEvent;
  auto chatLayout = [](uint32_t layout) {
    return [layout](ToolTipsDemoTest& t) {
      while (t.Ui().GetChatLayout() != layout) t.g->CycleChatLayout(1);
      t.Ui().ShowChatWindow(1, 0, 0);
    };
  };
  auto options = [](int32_t page) { return [page](ToolTipsDemoTest& t) { t.Ui().ShowOptionsWindow(1, page, 0); }; };
  return {
      {67, 66, [](ToolTipsDemoTest& t) { t.Ui().ShowSystemMsgWindow(1, 0, 0); }},
      {77, 71, chatLayout(0)},
      {1040, 1036, chatLayout(1)},
      {1059, 1055, chatLayout(2)},
      {666, 665, [](ToolTipsDemoTest& t) { t.Ui().ShowInfoWindow(1, 0, 0); }},
      {110, 107, [](ToolTipsDemoTest& t) { t.Ui().ShowStashWindow(1, 0, 0); }},
      {167, 163, [](ToolTipsDemoTest& t) { t.Ui().ShowLootWindow(1, 0); }},
      {250, 249, Ui(&U::ShowCharSheet)},
      {290, 286, [](ToolTipsDemoTest& t) { t.Ui().ShowInventory(0); }},
      {429, 428, Ui(&U::ShowSkills)},
      {382, 381, Ui(&U::ShowStances)},
      {476, 475, Ui(&U::ShowPowers)},
      {523, 522, Ui(&U::ShowPartyList)},
      {140, 136, [](ToolTipsDemoTest& t) { t.Ui().ShowTradeWindow(1, 0, 0); }},
      {101, 99, [](ToolTipsDemoTest& t) { t.Ui().ShowAmountDialog(1); }},
      {619, 618, Ui(&U::ShowJournal)},
      {193, 189, options(0)},
      {237, 233, options(1)},
      {215, 211, options(2)},
      {1124, 1116, options(3)},
      {644, 643, [](ToolTipsDemoTest& t) { t.Ui().ShowClanMemberWindow(1, 0); }},
      {340, 339, [](ToolTipsDemoTest& t) { t.Ui().ShowMerchantWindow(1, 0); }},
      {179, 176, [](ToolTipsDemoTest& t) { t.Ui().ShowSidePocketWindow(1, 0, 0); }},
      {38, 34, [](ToolTipsDemoTest& t) { t.Ui().ShowRadarWindow(1); }},
      {655, 654, [](ToolTipsDemoTest& t) { t.Ui().ShowFriendListWindow(1, 0); }},
      {633, 632, [](ToolTipsDemoTest& t) { t.Ui().ShowBrotherListWindow(1, 0); }},
      {7, 6, [](ToolTipsDemoTest& t) { t.Ui().ShowHotbar(1, 0, 0); }},
      {698, 695, [](ToolTipsDemoTest& t) { t.Ui().ShowAuctionCollectWindow(1, 0); }},
      {2, 0, [](ToolTipsDemoTest& t) { t.Ui().ShowPanel0(1, 0); }},
      {753, 746, [](ToolTipsDemoTest& t) { t.Ui().ShowWhoListWindow(1, 0); }},
      {742, 735, [](ToolTipsDemoTest& t) { t.Ui().ShowIgnoreListWindow(1, 0); }},
      {764, 757, [](ToolTipsDemoTest& t) { t.Ui().ShowClanBanListWindow(1, 0); }},
      {770, 768, [](ToolTipsDemoTest& t) { t.Ui().ShowAuctionPostWindow(1); }},
      {803, 775, [](ToolTipsDemoTest& t) { t.g->OpenChatFilters(0); }},
      {825, 816, [](ToolTipsDemoTest& t) { t.Ui().ShowBugReportWindow(1, 0); }},
      {883, 880, [](ToolTipsDemoTest& t) { t.Ui().ShowPanel880(1, 0); }},
      {902, 891, [](ToolTipsDemoTest& t) { t.Ui().ShowMapWindow(1); }},
      {919, 916, [](ToolTipsDemoTest& t) { t.Ui().ShowClanHallListWindow(1, 0); }},
      {932, 927, [](ToolTipsDemoTest& t) { t.Ui().ShowListPanel927(1, 0); }},
      {941, 934, [](ToolTipsDemoTest& t) { t.Ui().ShowClanOfficerWindow(1, 0); }},
      {952, 947, [](ToolTipsDemoTest& t) { t.Ui().ShowChainPowerWindow(1, 0); }},
      {1029, 994, [](ToolTipsDemoTest& t) { t.Ui().ShowShopWindow(1, 0); }},
      {1109, 1074, [](ToolTipsDemoTest& t) { t.Ui().ShowClanUpgradeWindow(1, 0, 0); }},
      {1150, 1146, [](ToolTipsDemoTest& t) { t.Fall(); }},
      {1153, 1152, [](ToolTipsDemoTest& t) { t.Ui().ShowGuardWindow(1, 0); }},
      {1163, 1160, [](ToolTipsDemoTest& t) {
         t.g->ShowTipOfTheDay();
         ASSERT_TRUE(t.Shown(1160));
       }},
  };
}

std::vector<TipRow> Rows() {
  using U = CHXO_UIEvent;
  std::vector<TipRow> rows;
  for (const CloseButton& c : CloseButtons()) rows.push_back({c.button, u"Close", c.open, Closes(c.window)});

  // The reply row's close box clears the name a reply goes to, and the row's name goes.
  rows.push_back({877, u"Close",
                  [](ToolTipsDemoTest& t) {
                    t.Ui().ShowTargetWindow(1, 0);
                    const std::u16string line = u"/tell Brynja hello";
                    t.g->PreprocessChatCommand(line.data(), static_cast<int32_t>(line.size()));
                    ASSERT_TRUE(t.Shown(879));
                  },
                  [](ToolTipsDemoTest& t, uint32_t) {
                    EXPECT_FALSE(t.Shown(879));
                    EXPECT_EQ(t.g->Data().m_nChatNameSelected, -1);
                  }});

  // The chat window's channel buttons in every layout: each chooses its channel, whose name the
  // window's title then shows.
  struct Layout {
    uint32_t layout, title;
    uint32_t buttons[kChatChannelCount];
  };
  const Layout layouts[] = {{0, 84, {74, 72, 73, 79, 81, 82}},
                            {1, 1054, {1041, 1043, 1042, 1044, 1045, 1046}},
                            {2, 1073, {1060, 1062, 1061, 1063, 1064, 1065}}};
  const char16_t* const tips[kChatChannelCount] = {
      u"Say to those in this zone (shows every line)", u"Speak to everyone in the world", u"Clan chat",
      u"Party chat", u"Alliance chat", u"Guild chat"};
  const char16_t* const names[kChatChannelCount] = {u"Say", u"World", u"Clan", u"Party", u"Alliance", u"Guild"};
  for (const Layout& l : layouts) {
    for (uint32_t c = 0; c < kChatChannelCount; ++c) {
      const uint32_t other = (c + 1) % kChatChannelCount;
      const uint32_t layout = l.layout, title = l.title;
      const char16_t* name = names[c];
      rows.push_back({l.buttons[c], tips[c],
                      [layout, other](ToolTipsDemoTest& t) {
                        while (t.Ui().GetChatLayout() != layout) t.g->CycleChatLayout(1);
                        t.Ui().ShowChatWindow(1, 0, 0);
                        t.Ui().SelectChatChannel(other, 0);
                      },
                      [c, title, name](ToolTipsDemoTest& t, uint32_t) {
                        EXPECT_EQ(t.Ui().GetChatChannel(), c);
                        EXPECT_EQ(t.TextOf(title), name);
                      }});
    }
  }
  // The chat window's ">>" steps it to its next size.
  for (const Layout& l : layouts) {
    const uint32_t layout = l.layout;
    const uint32_t button = layout == 0 ? 80 : layout == 1 ? 1052 : 1071;
    rows.push_back({button, u"The chat window's next size",
                    [layout](ToolTipsDemoTest& t) {
                      while (t.Ui().GetChatLayout() != layout) t.g->CycleChatLayout(1);
                      t.Ui().ShowChatWindow(1, 0, 0);
                    },
                    [layout](ToolTipsDemoTest& t, uint32_t) {
                      EXPECT_EQ(t.Ui().GetChatLayout(), (layout + 1) % 3);
                      EXPECT_FALSE(t.Shown(layout == 0 ? 71 : layout == 1 ? 1036 : 1055));
                    }});
  }

  // The respawn box's other button asks the zone to let the character rise.
  rows.push_back({1151, u"Respawn", [](ToolTipsDemoTest& t) { t.Fall(); }, Sends(0x2017)});

  // The menu buttons under the head-up display and the windows' menu buttons.
  rows.push_back({50, u"Character menu", Nothing(), Menu(u"Character")});
  rows.push_back({51, u"Social menu", Nothing(), Menu(u"Brotherhood")});
  rows.push_back({52, u"Game menu", Nothing(), Menu(u"Options")});
  rows.push_back({53, u"Actions menu", Nothing(), Menu(u"Emotes")});
  rows.push_back({44, u"Chat commands", Nothing(), Menu(u"Clan chat")});
  rows.push_back({49, u"Show or hide the hot bar, radar, lag light, chat and messages", Nothing(), Menu(u"Hot bar")});
  const Step inventory = [](ToolTipsDemoTest& t) { t.Ui().ShowInventory(0); };
  rows.push_back({335, u"Browse the auctions by kind of goods", inventory, Menu(u"Armour")});
  rows.push_back({187, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowSidePocketWindow(1, 0, 0); },
                  Menu(u"Make medicine")});
  rows.push_back({611, u"More choices", Ui(&U::ShowPartyList), Menu(u"Invite to party")});
  rows.push_back({650, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowClanMemberWindow(1, 0); },
                  Menu(u"Invite to the clan")});
  rows.push_back({662, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowFriendListWindow(1, 0); }, Menu(u"Clan chat")});
  rows.push_back({640, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowBrotherListWindow(1, 0); },
                  Menu(u"Invite as a brother")});
  rows.push_back({734, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowAuctionCollectWindow(1, 0); },
                  Menu(u"Armour")});
  rows.push_back({756, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowWhoListWindow(1, 0); }, Menu(u"Clan chat")});
  rows.push_back({745, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowIgnoreListWindow(1, 0); }, Menu(u"Clan chat")});
  rows.push_back({767, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowClanBanListWindow(1, 0); },
                  Menu(u"Lift the clan ban")});
  rows.push_back({926, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowClanHallListWindow(1, 0); },
                  Menu(u"Invite to the clan")});
  rows.push_back({933, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowListPanel927(1, 0); },
                  Menu(u"Invite to the clan")});
  rows.push_back({944, u"More choices", [](ToolTipsDemoTest& t) { t.Ui().ShowClanOfficerWindow(1, 0); },
                  Menu(u"Invite to the clan")});

  // Windows a button opens.
  rows.push_back({334, u"Open the side pockets", inventory, Opens(176)});

  // The hide button hides the interface; the note it leaves brings it back.
  rows.push_back({48, u"Hide the interface (the note at the top brings it back)", Nothing(),
                  [](ToolTipsDemoTest& t, uint32_t) {
                    EXPECT_TRUE(t.Ui().IsHidden());
                    EXPECT_TRUE(t.Shown(63));
                  }});
  rows.push_back({65, u"Show the interface again", [](ToolTipsDemoTest& t) { t.Release(48, GUI_EV_LBUTTONUP); },
                  [](ToolTipsDemoTest& t, uint32_t) {
                    EXPECT_FALSE(t.Ui().IsHidden());
                    EXPECT_TRUE(t.Shown(50));
                  }});

  // The display presets set every detail to their level.
  const char16_t* const presets[] = {u"Low detail everywhere: the quickest drawing", u"Medium detail everywhere",
                                     u"High detail everywhere", u"The best detail everywhere: the slowest drawing"};
  for (int32_t p = 0; p < 4; ++p)
    rows.push_back({static_cast<uint32_t>(206 + p), presets[p],
                    [p](ToolTipsDemoTest& t) {
                      t.Ui().ShowOptionsWindow(1, 0, 0);
                      t.g->SetDetailPreset((p + 1) % 4);
                    },
                    [p](ToolTipsDemoTest& t, uint32_t) {
                      EXPECT_EQ(t.g->Data().m_Config.pcDetailValue, static_cast<uint8_t>(p));
                      EXPECT_EQ(t.g->Data().m_Config.environmentDetailValue, static_cast<uint8_t>(p));
                    }});

  // The chat filter of the world tab: a box flips its row, the rows' buttons turn the page, apply
  // keeps the choices and closes.
  const Step filter = [](ToolTipsDemoTest& t) {
    t.g->OpenChatFilters(1);
    t.tickedAtOpen = t.Checked(780);
  };
  rows.push_back({780, u"Show or hide this kind of line in the tab", filter, [](ToolTipsDemoTest& t, uint32_t) {
                    EXPECT_NE(t.Checked(780), t.tickedAtOpen);
                    EXPECT_EQ(t.Checked(780), (t.g->Data().m_ChatFilters[1] & 1u) != 0);
                  }});
  rows.push_back({802, u"Show the filter's rows after the seventh", filter,
                  [](ToolTipsDemoTest& t, uint32_t) { EXPECT_EQ(t.TextOf(779), u"Alliance"); }});
  rows.push_back({801, u"Show the filter's first seven rows",
                  [filter](ToolTipsDemoTest& t) {
                    filter(t);
                    t.g->ScrollFilterOptions(kPageForward);
                  },
                  [](ToolTipsDemoTest& t, uint32_t) { EXPECT_EQ(t.TextOf(779), u"Say"); }});
  rows.push_back({804, u"Keep these choices and close", filter, Closes(775)});
  rows.push_back({41, u"Open the map", [](ToolTipsDemoTest& t) { t.Ui().ShowRadarWindow(1); }, Opens(891)});
  rows.push_back({54, u"Help", Nothing(), [](ToolTipsDemoTest& t, uint32_t) { EXPECT_TRUE(t.g->IsHelpPagesOpen()); }});

  // The radar's zoom: in halves its scale, out doubles it.
  const Step radar = [](ToolTipsDemoTest& t) {
    t.Ui().ShowRadarWindow(1);
    t.scaleAtOpen = t.g->Radar().Scale();
  };
  rows.push_back({40, u"Zoom the radar in", radar,
                  [](ToolTipsDemoTest& t, uint32_t) { EXPECT_FLOAT_EQ(t.g->Radar().Scale(), t.scaleAtOpen / 2.0f); }});
  rows.push_back({39, u"Zoom the radar out", radar,
                  [](ToolTipsDemoTest& t, uint32_t) { EXPECT_FLOAT_EQ(t.g->Radar().Scale(), t.scaleAtOpen * 2.0f); }});

  // Check boxes that choose a page.
  const std::vector<uint32_t> pages = {8, 9, 10, 11};
  const char16_t* const pageTips[] = {u"Hot-bar page 1", u"Hot-bar page 2", u"Hot-bar page 3", u"Hot-bar page 4"};
  for (uint32_t p = 0; p < 4; ++p) {
    const uint32_t other = (p + 1) % 4;
    rows.push_back({pages[p], pageTips[p], [other](ToolTipsDemoTest& t) { t.Ui().ShowHotbar(1, static_cast<int32_t>(other), 0); },
                    [p, pages](ToolTipsDemoTest& t, uint32_t w) {
                      EXPECT_EQ(t.Ui().GetHotbarGroup(), p);
                      Ticks(pages)(t, w);
                    }});
  }
  const std::vector<uint32_t> journal = {625, 624, 631};
  rows.push_back({625, u"The story so far", [](ToolTipsDemoTest& t) { t.Ui().SetJournalTab(1), t.Ui().ShowJournal(); },
                  Ticks(journal)});
  rows.push_back({624, u"Your quests", Ui(&U::ShowJournal), Ticks(journal)});
  rows.push_back({631, u"The war diary", Ui(&U::ShowJournal), Ticks(journal)});

  // The trade's agreement and the item slots' actions.
  rows.push_back({155, u"Agree to the trade", [](ToolTipsDemoTest& t) { t.Ui().ShowTradeWindow(1, 0, 0); }, Sends(0x700A)});
  rows.push_back({333, u"Destroy", [](ToolTipsDemoTest& t) { t.LiftPackItem(); },
                  [](ToolTipsDemoTest& t, uint32_t) { EXPECT_TRUE(t.Ui().IsWindowFlagSet(UIWIN_CONFIRM_BOX)); }});

  // The raise buttons of the skill and stance rows raise their row's entry.
  for (uint32_t r = 0; r < hx::slots::kListRows; ++r) {
    rows.push_back({hx::slots::kSkillRows[r].raise, u"Raise this skill",
                    [](ToolTipsDemoTest& t) {
                      t.FillList(3, zone::kSkillList);
                      t.Ui().ToggleSkills();
                    },
                    Sends(0x201E)});
    rows.push_back({hx::slots::kStanceRows[r].raise, u"Raise this stance",
                    [](ToolTipsDemoTest& t) {
                      t.FillList(1, 0xD016);
                      t.Ui().ToggleStances();
                    },
                    Sends(0x201D)});
  }

  // The power rows' raise buttons ask the zone to raise their power.
  for (uint32_t r = 0; r < hx::slots::kListRows; ++r)
    rows.push_back({hx::slots::kPowerRows[r].raise, u"Raise this power",
                    [](ToolTipsDemoTest& t) {
                      t.FillList(2, 0xD015);
                      t.Ui().TogglePowers();
                    },
                    Sends(0x201F)});

  // The inventory's empty slots, tipped from the slot tables: a click puts the item on the pointer
  // into that slot; a worn slot's tip names the things it takes.
  const char16_t* const worn[] = {u"Hats", u"Armour", u"Bracers", u"Gloves", u"Boots",
                                  u"Shields", u"Rings", u"Rings", u"Weapons"};
  for (uint32_t i = 0; i < std::size(hx::slots::kWorn); ++i)
    rows.push_back({hx::slots::kWorn[i].widget, worn[i], [](ToolTipsDemoTest& t) { t.LiftPackItem(); },
                    PutsInto(hx::slots::kWorn[i].slot)});
  for (const hx::slots::SlotWidget& w : hx::slots::kPack)
    if (w.widget != 311)  // the slot the item is lifted from
      rows.push_back({w.widget, u"An empty slot: a click puts the item you hold here",
                      [](ToolTipsDemoTest& t) { t.LiftPackItem(); }, PutsInto(w.slot)});


  // Widgets that show a state and do nothing when clicked.
  // The camera mode's caption under the radar: its tip tells which key switches the mode, and a
  // click leaves the mode as it was.
  rows.push_back({1, u"The camera mode: M switches the follow camera on and off", CameraModeShown(),
                  [](ToolTipsDemoTest& t, uint32_t w) {
                    EXPECT_EQ(t.g->Data().m_Config.cameraMode, 1);
                    EXPECT_EQ(t.TextOf(1), u"Follow camera on");
                    ShowsOnly(t, w);
                  }});
  const Step panel0 = [](ToolTipsDemoTest& t) { t.Ui().ShowPanel0(1, 0); };
  rows.push_back({3, u"The connection is quick", panel0, ShowsOnly});
  rows.push_back({5, u"The connection is slow", panel0, ShowsOnly});
  rows.push_back({4, u"The connection lags badly", panel0, ShowsOnly});
  const Step target = [](ToolTipsDemoTest& t) { t.Ui().ShowTargetWindow(1, 0); };
  for (uint32_t w : {888u, 882u, 887u}) rows.push_back({w, u"What the target is doing", target, ShowsOnly});
  rows.push_back({329, u"The weight you carry", inventory, ShowsOnly});
  return rows;
}

// Every widget of the project that holds a tool tip.
void WidgetsWithTips(CGUI_Widget* w, std::set<uint32_t>* out) {
  for (const std::unique_ptr<CGUI_Widget>& child : w->GetChildList()) {
    if (!child->GetTooltip().empty()) out->insert(static_cast<uint32_t>(child->GetId()));
    WidgetsWithTips(child.get(), out);
  }
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The tips the interface sets at its reset, those the open inventory's empty slots take and the
// camera mode caption's, which comes with the caption's text: a row of the table, a control of the
// second tip table or a page button.
TEST_F(ToolTipsDemoTest, EveryWidgetWhoseTipTheInterfaceSetsIsARowOrAControlOrPageButtonTip) {
  std::set<uint32_t> tipped, listed;
  Ui().ToggleInventory(0);
  CameraModeShown()(*this);
  WidgetsWithTips(Ui().GetRoot(), &tipped);
  for (const TipRow& row : Rows()) listed.insert(row.widget);
  for (const HXO_ControlTip& t : kControlTips) listed.insert(t.widget);
  for (const HXO_PagerButtons& p : kPagerButtons) listed.insert({p.next, p.back});
  listed.insert({kChainPageNext, kChainPageBefore});
  listed.insert(311);  // the pack's first slot, whose row the lifted item stands for
  EXPECT_EQ(tipped, listed);
}

// The second tip table's controls and the page buttons show their texts in the demo's words.
TEST_F(ToolTipsDemoTest, EveryControlAndPageButtonTipIsItsTextOfTheDemoStringTable) {
  std::vector<HXO_ControlTip> tips(std::begin(kControlTips), std::end(kControlTips));
  for (const HXO_PagerButtons& p : kPagerButtons) {
    tips.push_back({p.next, kNextPageTip});
    tips.push_back({p.back, kPageBeforeTip});
  }
  tips.push_back({kChainPageNext, kNextPageTip});
  tips.push_back({kChainPageBefore, kPageBeforeTip});
  for (const HXO_ControlTip& t : tips) {
    char16_t text[257];
    const int n = g->GameText(t.text, text, 256, 0, nullptr);
    ASSERT_GT(n, 0) << "the demo string table lacks text " << t.text;
    CGUI_Widget* w = Widget(t.widget);
    ASSERT_NE(w, nullptr) << "the demo lacks widget " << t.widget;
    EXPECT_EQ(Narrow(w->GetTooltip()), Narrow(std::u16string(text, static_cast<size_t>(n)))) << "widget " << t.widget;
  }
}

// The buttons and check boxes of a widget tree that show no tool tip.
void UntippedControls(CGUI_Widget* w, std::vector<uint32_t>* out) {
  for (const std::unique_ptr<CGUI_Widget>& child : w->GetChildList()) {
    const int32_t kind = child->GetKind();
    if ((kind == GUI_KIND_BUTTON || kind == GUI_KIND_CHECKBOX) && child->GetTooltip().empty())
      out->push_back(static_cast<uint32_t>(child->GetId()));
    UntippedControls(child.get(), out);
  }
}

// Both in-game projects of the demo, each attached and reset as a scene entry does: every button
// and check box shows a tool tip, which the string table gave (a missing text leaves none).
TEST_F(ToolTipsDemoTest, EveryButtonAndCheckBoxOfBothInGameProjectsShowsATip) {
  for (const char* name : {"uigame800.prj", "uigame1024.prj"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(HX_DEMO_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << "the build's demo data set lacks " << name;
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    auto project = std::make_unique<CGUI_Project>();
    ASSERT_EQ(project->LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &renderer, nullptr, 0),
              1);
    Ui().AttachProject(project.get());
    Ui().ResetGameUI();
    std::vector<uint32_t> bare;
    UntippedControls(Ui().GetRoot(), &bare);
    std::string ids;
    for (uint32_t id : bare) ids += " " + std::to_string(id);
    EXPECT_TRUE(bare.empty()) << "controls without a tool tip:" << ids;
    Ui().AttachProject(demoProject.get());
  }
}

class ToolTipRowTest : public ToolTipsDemoTest, public ::testing::WithParamInterface<TipRow> {};

TEST_P(ToolTipRowTest, TheTipNamesWhatItsLeftClickDoes) {
  const TipRow& row = GetParam();
  CGUI_Widget* w = Widget(row.widget);
  ASSERT_NE(w, nullptr);
  row.open(*this);
  EXPECT_EQ(Narrow(w->GetTooltip()), Narrow(row.tip));
  ClearSent();
  Release(row.widget, GUI_EV_LBUTTONUP);
  Frames();
  row.clicked(*this, row.widget);
}

// A worn weapon's tip ends saying that a click on it draws or sheathes it; another worn item's
// tip does not, for a click there lifts the item.
TEST_F(ToolTipsDemoTest, TheWornWeaponsTipEndsWithWhatAClickDoesWithItAndOtherWornItemsTipsDoNot) {
  constexpr uint32_t kSword = 0x0B0001, kHat = 0x100002;
  constexpr uint32_t kWeaponWidget = 309, kHatWidget = 307;
  LoadTable({kSword, kHat}, {});
  SetItem(kSword, hx::slots::kWeaponSlot);
  SetItem(kHat, 2);
  Ui().ToggleInventory(0);
  const std::string line = "A click here draws it or puts it away";
  const std::string weapon = Narrow(Widget(kWeaponWidget)->GetTooltip());
  EXPECT_EQ(weapon.rfind(Narrow(Name(kSword)), 0), 0u) << weapon;
  EXPECT_NE(weapon.find(line), std::string::npos) << weapon;
  const std::string hat = Narrow(Widget(kHatWidget)->GetTooltip());
  EXPECT_EQ(hat.rfind(Narrow(Name(kHat)), 0), 0u) << hat;
  EXPECT_EQ(hat.find(line), std::string::npos) << hat;
}

// The zone's second own-character data of a run shows the first tips of the day: the tip area
// starts at the first word of the first tip, keeps every tip and shows all their lines at once.
TEST_F(ToolTipsDemoTest, TheSecondOwnDataShowsTheFirstTipsWholeFromTheFirstWordWithoutScrolling) {
  constexpr uint32_t kTipWindow = 1160, kTipArea = 1176;
  const ZoneMessage data = OwnData(0);
  Deliver(data.id, data.payload);
  ASSERT_NE(Widget(kTipWindow), nullptr);
  ASSERT_FALSE(Widget(kTipWindow)->IsVisible());
  Deliver(data.id, data.payload);
  ASSERT_TRUE(Widget(kTipWindow)->IsVisible());
  const auto* area = static_cast<CGUI_TextArea*>(Widget(kTipArea));
  ASSERT_EQ(area->GetKind(), GUI_KIND_TEXTAREA);
  const std::u16string first = u"W and S walk, A and D turn, Space jumps.";
  const std::u16string text = area->GetText();
  EXPECT_EQ(text.substr(0, first.size()), first) << std::string(text.begin(), text.end());
  const std::u16string last = u"G opens the map; a click in the chat box lets you type.";
  EXPECT_NE(text.find(last), std::u16string::npos) << std::string(text.begin(), text.end());
  EXPECT_EQ(area->GetTopLine(), 1);
  // Every line of the first tips lies in the view: none starts below the box's last line.
  EXPECT_LE(area->GetLineCount(), area->GetTextBox()->GetLinesPerView());
}

INSTANTIATE_TEST_SUITE_P(Widgets, ToolTipRowTest, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return "Widget" + std::to_string(info.param.widget); });

}  // namespace
}  // namespace hx::test
