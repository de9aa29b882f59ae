// The client in the world against the local servers, driven as a player: the chat filter that a
// right click on a channel button opens shows a tick in each box whose kind of line the tab shows,
// and a click on a box or on its row's words flips that tick, read from the screen; the hot bar's
// slots, hovered, show what their click does: a slot empty from the start that it puts the weapon
// away, the sword's slot that it draws the sword; a power's raise button spends a point and the
// zone's answer shows the raised level. The servers take free ports; each case runs in a shard of
// its own.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/TextBox.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Weapon.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A box of the screen: its left and top edges in it, its right and bottom edges past it.
struct Area {
  int left, top, right, bottom;
};

// The chat window's world channel button (layout 0) and the filter window (775) in the demo's
// layout: its first, second and last rows' boxes and the second row's words.
constexpr int kWorldButtonX = 95, kWorldButtonY = 469;
constexpr Area kFirstBox{256, 162, 276, 182}, kSecondBox{256, 190, 276, 210}, kLastBox{256, 330, 276, 350};
constexpr int kSecondLabelX = 372, kSecondLabelY = 200;
constexpr uint32_t kFilterWindow = 775;
constexpr uint32_t kTick = 0xFFFFE08Au;  // the ticked box's mark in the demo's check-box look
constexpr uint32_t kWorldTab = 1;

// Pixels of the area within 40 of the tick's colour in every channel.
int TickPixels(const DemoPixels& shot, const Area& a) {
  int n = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) n += ChannelDistance(shot.At(x, y), kTick) < 40;
  return n;
}

class TipsAndFilterRunTest : public DemoDriveSuite<TipsAndFilterRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(TipsAndFilterRunTest, ChatFilterBoxesShowTheirTabsKindsTickedAndAClickOnABoxOrItsWordsFlipsTheTick) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  bool open = false;
  uint32_t word = 0;  // the world tab's filter word
  world.Add("filter-closed", [&] { return Has(record(), "zone position ") && !open; },
            [](const hx::drive::CHand&, platform::HWND w) { RightClickAt(w, kWorldButtonX, kWorldButtonY); },
            std::chrono::milliseconds(500));
  uint32_t wordAtOpen = 0;
  world.Add("filter-open", [&] { return open; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              wordAtOpen = word;
              LeftClickAt(w, (kFirstBox.left + kFirstBox.right) / 2, (kFirstBox.top + kFirstBox.bottom) / 2);
            },
            std::chrono::milliseconds(500));
  world.Add("filter-box-clicked", [&] { return open && ((word ^ wordAtOpen) & 1u) != 0; },
            [](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, kSecondLabelX, kSecondLabelY); },
            std::chrono::milliseconds(500));
  world.Add("filter-words-clicked", [&] { return open && ((word ^ wordAtOpen) & 2u) != 0; }, nullptr,
            std::chrono::milliseconds(500));
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "filter-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("filter-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld && ui->GetRoot()) {
                          const CGUI_Widget* w = ui->GetRoot()->FindById(kFilterWindow);
                          open = w && w->IsVisible();
                        }
                        word = game.Data().m_ChatFilters[kWorldTab];
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 3u);
  const size_t n = shots.size();
  const int width = static_cast<int>(drive.ShotWidth());
  const DemoPixels atOpen(shots[n - 3], width), boxClicked(shots[n - 2], width), wordsClicked(shots[n - 1], width);
  // The world tab shows world chat and tells at first (bits 4 and 6): say and whisper, the first
  // two rows, are off, tells, the last row, on.
  EXPECT_EQ(wordAtOpen & 3u, 0u);
  EXPECT_NE(wordAtOpen & 0x40u, 0u);
  constexpr int kTicked = 40;  // of the mark's 10 x 10 pixels
  EXPECT_LT(TickPixels(atOpen, kFirstBox), 5);
  EXPECT_LT(TickPixels(atOpen, kSecondBox), 5);
  EXPECT_GE(TickPixels(atOpen, kLastBox), kTicked);
  // A click on the first box ticks it; one on the second row's words ticks the second box.
  EXPECT_GE(TickPixels(boxClicked, kFirstBox), kTicked);
  EXPECT_LT(TickPixels(boxClicked, kSecondBox), 5);
  EXPECT_GE(TickPixels(wordsClicked, kFirstBox), kTicked);
  EXPECT_GE(TickPixels(wordsClicked, kSecondBox), kTicked);
  EXPECT_GE(TickPixels(wordsClicked, kLastBox), kTicked);
}

// The hot bar's fourth slot is empty from the start, the third holds the zone's sword.
constexpr int kEmptySlot = 27, kSwordSlot = 26;

TEST_F(TipsAndFilterRunTest, HoveredHotBarSlotsTipTheirClickAnEmptyOnePutsTheWeaponAwayTheSwordsDrawsIt) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  bool swordOnBar = false;
  int32_t owner = -1;  // the widget whose tip shows
  std::string tip;
  std::map<int, std::string> tips;
  world.Add("tips-bar", [&] { return swordOnBar && Has(record(), "zone second waits"); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.HoverGame(w, kEmptySlot); });
  world.Add("tips-empty", [&] { return owner == kEmptySlot; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              tips[kEmptySlot] = tip;
              h.HoverGame(w, kSwordSlot);
            },
            std::chrono::milliseconds(0));
  world.Add("tips-sword", [&] { return owner == kSwordSlot; },
            [&](const hx::drive::CHand&, platform::HWND) { tips[kSwordSlot] = tip; }, std::chrono::milliseconds(0));
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "tips-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("tips-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        swordOnBar = game.Data().m_Own.hotBar[2].objectId == hx::server::ZoneWeapon::kSword;
                        owner = -1;
                        tip.clear();
                        if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld) {
                          if (const CGUI_Widget* w = ui->GetTooltipOwner()) owner = w->GetId();
                          if (ui->GetTooltipBox()) tip = Narrow(ui->GetTooltipBox()->GetText());
                        }
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << rec;
  EXPECT_EQ(tips[kEmptySlot], "Empty: a click here puts your weapon away");
  EXPECT_TRUE(Has(tips[kSwordSlot], "A click here draws it or puts it away")) << tips[kSwordSlot];
}

// The character menu's button, its fourth entry (Powers), the power window's first row's level and
// raise button.
constexpr int kCharacterMenu = 50, kPowersEntry = 679;
constexpr uint32_t kPowerWindow = 475, kFirstPowerLevel = 482;
constexpr int kFirstPowerRaise = 483;

TEST_F(TipsAndFilterRunTest, ThePowersRaiseButtonSpendsAPointAndTheZonesAnswerShowsTheRaisedLevel) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  bool windowOpen = false, menuOpen = false, raiseEnabled = false;
  std::string level;
  const DemoBox box = hand.GameBox(static_cast<int>(kFirstPowerLevel));
  ASSERT_GT(box.x1, box.x0) << "the demo's layout lacks the level box";
  world.Add("raise-menu", [&] { return Has(record(), "zone position ") && !windowOpen; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, kCharacterMenu); },
            std::chrono::milliseconds(500));
  // The menu opens at the pointer: its entry is clicked where it stands.
  int entryX = 0, entryY = 0;
  world.Add("raise-menu-open", [&] { return menuOpen; },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, entryX, entryY); },
            std::chrono::milliseconds(500));
  world.Add("raise-powers", [&] { return windowOpen && level == "1" && raiseEnabled; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, kFirstPowerRaise); },
            std::chrono::milliseconds(500));
  world.Add("raise-raised", [&] { return windowOpen && level == "2" && raiseEnabled; }, nullptr,
            std::chrono::milliseconds(500));
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "raise-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("raise-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        windowOpen = menuOpen = raiseEnabled = false;
                        level.clear();
                        if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld && ui->GetRoot()) {
                          menuOpen = ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0;
                          if (const CGUI_Widget* entry = ui->GetRoot()->FindById(kPowersEntry)) {
                            int32_t x = 0, y = 0, wide = 0, high = 0;
                            entry->GetRect(&x, &y, &wide, &high);
                            entryX = x + wide / 2;
                            entryY = y + high / 2;
                          }
                          const CGUI_Widget* w = ui->GetRoot()->FindById(kPowerWindow);
                          windowOpen = w && w->IsVisible();
                          if (const auto* box = dynamic_cast<const CGUI_TextBox*>(ui->GetRoot()->FindById(kFirstPowerLevel)))
                            level = Narrow(box->GetText());
                          const CGUI_Widget* raise = ui->GetRoot()->FindById(kFirstPowerRaise);
                          raiseEnabled = raise && raise->IsEnabled();
                        }
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << rec;
  EXPECT_TRUE(Has(rec, "zone power raise id=7 -> level 2, 1 points left")) << rec;
  // The level box shows the new level on the screen: its pixels changed between the two shots.
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 2u);
  const int width = static_cast<int>(drive.ShotWidth());
  const DemoPixels before(shots[shots.size() - 2], width), after(shots.back(), width);
  int changed = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) changed += ChannelDistance(before.At(x, y), after.At(x, y)) > 40;
  EXPECT_GE(changed, 10) << "the level box at " << box.x0 << "," << box.y0;
}

}  // namespace
}  // namespace hx::test
