// A newcomer's road through the demo, driven in the client's window against the local servers: the
// power the zone puts on the hot bar, taken off it with Shift and a left click, is listed in the
// Powers window the zone's power list fills and put back on the hot bar from there, and the
// Stances window lists the fighting stance; the friend list's status reads against its ground;
// the game menu's way out of the world names log-out,
// which returns to the title, where the menu's own track plays, and a new log-in enters the world
// again with the character's attributes asked for and the forward key walking. Each case has ports the system gives and runs in a shard of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/game/GamePlay.h"
#include "client/seams/Screens.h"
#include "client/ui/UIEvent.h"
#include "engine/Engine.h"
#include "gui/ProgressBar.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Second.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr uint32_t kPower = hx::server::SecondCharacter::kPower;
// The hot bar's second slot (the zone's power); the Powers window's first row: its icon and name;
// the Stances window's first row's name.
constexpr int kSecondSlot = 25, kPowerIcon = 480, kPowerName = 481, kStanceName = 387;
constexpr int kFriendList = 659;  // the friend window's list
// The default keys of the Powers and Stances windows.
constexpr platform::UINT kPowersKey = 0x50, kStancesKey = 0x54;
constexpr int kHitGauge = 56;  // the head-up display's health bar

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// A position the client reported to the zone with the character under way (speed not 0).
bool HasMovingPosition(const std::string& record) {
  for (size_t at = record.find("zone position "); at != std::string::npos; at = record.find("zone position ", at + 1)) {
    const size_t speed = record.find(" speed=", at);
    if (speed != std::string::npos && std::strtoul(record.c_str() + speed + 7, nullptr, 10) != 0) return true;
  }
  return false;
}

std::u16string TextOf(CHXO_UIEventType* ui, int id) {
  const auto* box = ui ? dynamic_cast<const CGUI_TextBox*>(ui->FindWidget(id)) : nullptr;
  return box ? box->GetText() : std::u16string();
}

// The friend list's row as drawn: its ground (the box's commonest colour), the status text's
// pixels (blue), their contrast ratio against the ground (relative luminance, the brightest
// blue pixel) and the columns between the name's last green pixel and the status's first.
struct FriendRowLook {
  uint32_t ground = 0, brightestBlue = 0;
  int bluePixels = 0, gap = -1;
  double contrast = 0;
};
double Luminance(uint32_t c) {
  const auto linear = [](uint32_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c >> 16 & 0xFF) + 0.7152 * linear(c >> 8 & 0xFF) + 0.0722 * linear(c & 0xFF);
}
FriendRowLook FriendRowLookOf(const DemoPixels& p, const DemoBox& box) {
  FriendRowLook look;
  std::map<uint32_t, int> counts;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) ++counts[p.At(x, y) & 0xFFFFFF];
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, look.ground = colour;
  const auto channel = [](uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); };
  int greenRight = -1, blueLeft = 1 << 30;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      const uint32_t c = p.At(x, y) & 0xFFFFFF;
      const int r = channel(c, 16), g = channel(c, 8), b = channel(c, 0);
      if (b > r + 0x40 && b > g + 0x20) {
        ++look.bluePixels;
        blueLeft = std::min(blueLeft, x);
        if (Luminance(c) > Luminance(look.brightestBlue)) look.brightestBlue = c;
      } else if (g > r + 0x50 && g > b + 0x50) {
        greenRight = std::max(greenRight, x);
      }
    }
  look.contrast = (Luminance(look.brightestBlue) + 0.05) / (Luminance(look.ground) + 0.05);
  if (greenRight >= 0 && look.bluePixels > 0) look.gap = blueLeft - greenRight - 1;
  return look;
}

class DemoRoadRunTest : public DemoDriveSuite<DemoRoadRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

// What the client showed of the hot bar and the ability windows on one frame.
struct AbilitiesSeen {
  uint32_t slot = 0;         // the second hot-bar slot's object
  uint8_t slotKind = 0;
  bool carried = false;      // the pointer carries the power
  uint32_t screen = 0;
  std::u16string powerName, stanceName, friends;
  Point slotAt, iconAt;
};

TEST_F(DemoRoadRunTest, APowerShiftClickedOffTheHotBarIsListedInThePowersWindowAndPutBackFromIt) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  AbilitiesSeen now;
  WorldDrive world(run, true);
  // Shift held, a left click on the power's slot takes it off the hot bar.
  world.Add("road-bar", [&] { return now.slot == kPower && now.slotAt.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, platform::VK_SHIFT, true);
              LeftClickAt(w, now.slotAt.x, now.slotAt.y);
            });
  world.Add("road-removed", [&] { return now.slot == 0 && !now.carried; },
            [](const hx::drive::CHand& h, platform::HWND w) {
              platform::InjectKey(w, platform::VK_SHIFT, false);
              h.Press(w, kPowersKey);
            });
  // The Powers window lists the power the zone's list names; a click on its icon lifts it.
  world.Add("road-powers",
            [&] { return now.screen == SCREEN_POWERS && now.powerName == u"Storm strike" && now.iconAt.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.iconAt.x, now.iconAt.y); });
  world.Add("road-carried", [&] { return now.carried; },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.slotAt.x, now.slotAt.y); });
  world.Add("road-back", [&] { return now.slot == kPower && !now.carried; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kStancesKey); });
  world.Add("road-stances", [&] { return now.screen == SCREEN_STANCES && now.stanceName == u"Fighting stance"; },
            [](const hx::drive::CHand& h, platform::HWND w) {
              h.Press(w, kStancesKey);
              SayWithKeys(w, "/friend");
            });
  // The friend list: Brynja, online while she is in the zone.
  world.Add("road-friend",
            [&] { return now.friends.find(u"Brynja") != std::u16string::npos && now.friends.find(u"[online]") != std::u16string::npos; },
            nullptr);
  const DemoBox friendList = hand.GameBox(kFriendList);  // the drive takes the hand
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "road-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(800)));
  {
    hx::server::ServerOptions options = run.ServerOptions("road-");
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                AbilitiesSeen s;
                                if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui && g.m_bInWorld) {
                                  s.slot = g.Data().m_Own.hotBar[1].objectId;
                                  s.slotKind = g.Data().m_Own.hotBar[1].kindFlags;
                                  s.carried = g.m_Cursor.mode == kCursorPower && g.m_Cursor.id == kPower;
                                  s.screen = ui->GetScreenId();
                                  s.slotAt = MiddleOf(ui, kSecondSlot);
                                  if (s.screen == SCREEN_POWERS) {
                                    s.iconAt = MiddleOf(ui, kPowerIcon);
                                    s.powerName = TextOf(ui, kPowerName);
                                  }
                                  if (s.screen == SCREEN_STANCES) s.stanceName = TextOf(ui, kStanceName);
                                  if (g.IsWindowOpen(kWinFriendList)) s.friends = ListText(g, kFriendList);
                                }
                                now = s;
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  const std::string rec = record();
  ASSERT_TRUE(run.Reached(drive)) << "friends: " << std::string(now.friends.begin(), now.friends.end());
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The zone answered both lists with what the character has.
  EXPECT_TRUE(Has(rec, "zone power list request index=0 -> 1 of 1 7=1")) << rec;
  EXPECT_TRUE(Has(rec, "zone stance list request index=0 -> 1 of 1 1=1")) << rec;
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  // Back on the hot bar as a power, in the slot it was taken from.
  EXPECT_NE(now.slotKind & 0x40, 0);
  // The friend's status, in its light blue, stands out from the list's ground and apart from her
  // green name.
  const DemoPixels shot = ShotOf(drive, "road-friend");
  const FriendRowLook look = FriendRowLookOf(shot, friendList);
  EXPECT_GE(look.bluePixels, 20);
  EXPECT_GE(look.contrast, 3.0) << "ground 0x" << std::hex << look.ground << ", brightest blue 0x" << look.brightestBlue;
  EXPECT_GE(look.gap, 3) << "pixels between the name and the status";
}

// What the client showed of the hot bar's first two slots and the pop-up menu on one frame.
struct BarMenuSeen {
  uint32_t item = 0, power = 0;  // the first and second hot-bar slots' objects
  bool menuOpen = false;
  std::vector<uint32_t> entries;
  Point itemAt, powerAt;
};

// The zone's set-item message places the power on the hot bar as it places items. A right click
// on the power opens no menu and sends nothing; one on the draught beside it opens the item menu.
TEST_F(DemoRoadRunTest, ARightClickOnTheZonesPowerOnTheHotBarOpensNoMenuWhileOneOnAnItemOpensTheItemMenu) {
  constexpr int kFirstSlot = 24, kWaitFrames = 30;
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  BarMenuSeen now;
  int frameNow = 0, powerClickFrame = -1, itemClickFrame = -1;
  bool menuAfterPower = false;  // a frame between the two clicks showed the menu
  std::vector<uint32_t> itemEntries;
  WorldDrive world(run, true);
  world.Add("bar-menu-power", [&] { return now.power == kPower && now.item != 0 && now.powerAt.Known() && now.itemAt.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              powerClickFrame = frameNow;
              RightClickAt(w, now.powerAt.x, now.powerAt.y);
            });
  world.Add("bar-menu-waited", [&] { return powerClickFrame >= 0 && frameNow >= powerClickFrame + kWaitFrames; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              itemClickFrame = frameNow;
              RightClickAt(w, now.itemAt.x, now.itemAt.y);
            });
  world.Add("bar-menu-item", [&] { return itemClickFrame >= 0 && now.menuOpen && now.entries.size() == 4; },
            [&](const hx::drive::CHand&, platform::HWND) { itemEntries = now.entries; });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "barmenu-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300)));
  {
    EXPECT_EQ(run.RunInWindow(run.ServerOptions("barmenu-"),
                              [&](CHXO_Game& g, int frame) {
                                BarMenuSeen s;
                                if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui && g.m_bInWorld) {
                                  s.item = g.Data().m_Own.hotBar[0].objectId;
                                  s.power = g.Data().m_Own.hotBar[1].objectId;
                                  s.itemAt = MiddleOf(ui, kFirstSlot);
                                  s.powerAt = MiddleOf(ui, kSecondSlot);
                                  s.menuOpen = ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0;
                                  for (uint32_t e : g.m_Popup.entries)
                                    if (e) s.entries.push_back(e);
                                }
                                frameNow = frame;
                                if (powerClickFrame >= 0 && itemClickFrame < 0 && s.menuOpen) menuAfterPower = true;
                                now = s;
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_FALSE(menuAfterPower) << "a menu opened on the power";
  EXPECT_FALSE(Has(rec, "zone slot click slot=29")) << rec;
  EXPECT_EQ(itemEntries, (std::vector<uint32_t>{170, 169, 669, 171}));  // use, evaluate, repair, destroy
  EXPECT_EQ(FaultLines(run.Logs()), "");
}

// What the client showed of the way out on one frame.
struct LeavingSeen {
  bool inWorld = false, menuOpen = false;
  std::vector<uint32_t> entries;
  uint32_t screen = 0;
  Point gameMenu, first, third;  // the game menu's button, the pop-up menu's first and third entries
  int32_t music = -1;          // the track the first music slot plays
  std::string musicFile;       // its file in the sound list
  int32_t hitGauge = -1;       // the head-up display's health bar
  uint16_t maxHitPoints = 0;   // the character sheet's health and level
  uint8_t level = 0;
};

TEST_F(DemoRoadRunTest, TheGameMenusLogOutReturnsToTheTitleWithTheMenuTrackAndANewLogInEntersTheWorldWithTheSheetFilledAndTheWKeyWalking) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  LeavingSeen now, atTitle;
  std::u16string wayOut, logOut;  // texts 126 and 548 as the client reads them
  WorldDrive world(run, true);
  world.Add("leave-world", [&] { return Has(record(), "zone position ") && now.gameMenu.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.gameMenu.x, now.gameMenu.y); });
  // The game menu: options, help and the way out, whose entry opens log-out and quit; each entry
  // clicked where the client put it.
  world.Add("leave-game-menu", [&] { return now.menuOpen && now.entries.size() == 3 && now.entries[2] == 126; },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.third.x, now.third.y); });
  world.Add("leave-out-menu", [&] { return now.menuOpen && now.entries.size() == 2 && now.entries[0] == 548; },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.first.x, now.first.y); });
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  // The count-down over, the title; a new log-in through the world list to the characters and
  // into the world again, where the forward key walks the character.
  std::vector<hx::drive::Step> again = hx::drive::FrontEndSteps("demo", ClientRun::kPassword, true);
  for (hx::drive::Step& step : again) {
    step.screen = "again-" + step.screen;
    if (step.inGame) step.widget = WorldDrive::kCompass;
  }
  again.front().holds = [&](CHXO_Game& g) {
    atTitle = now;
    return !g.m_bInWorld;
  };
  world.ReadyWhen("again-world-list", [&] { return Count(record(), "LOBBY_WORLD_LIST") >= 2; });
  world.ReadyWhen("again-char-select", [&] { return Count(record(), "MSG_CHAR_LIST") >= 2; });
  steps.insert(steps.end(), again.begin(), again.end());
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(800));
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "leave-", timing);
  {
    hx::server::ServerOptions options = run.ServerOptions("leave-");
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                LeavingSeen s;
                                s.inWorld = g.m_bInWorld != 0;
                                if (CHXO_UIEventType* ui = g.UIEventIfAny()) {
                                  s.screen = ui->GetScreenId();
                                  if (s.inWorld) {
                                    s.gameMenu = MiddleOf(ui, kGameMenuButton);
                                    s.menuOpen = ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0;
                                    s.first = MiddleOf(ui, kFirstEntry);
                                    s.third = MiddleOf(ui, kThirdEntry);
                                    for (uint32_t entry : g.m_Popup.entries)
                                      if (entry != 0) s.entries.push_back(entry);
                                    if (wayOut.empty()) wayOut = Expanded(g, 126, {});
                                    if (logOut.empty()) logOut = Expanded(g, 548, {});
                                    if (const auto* bar = dynamic_cast<const CGUI_ProgressBar*>(ui->FindWidget(kHitGauge)))
                                      s.hitGauge = bar->GetValue();
                                  }
                                }
                                const CBRG_AudioManager& audio = g.Engine().Audio();
                                s.music = audio.SlotA().stream ? audio.SlotA().index : -1;
                                const char* file = s.music >= 0 ? audio.SoundNames().Name(static_cast<uint32_t>(s.music)) : nullptr;
                                s.musicFile = file ? file : "";
                                s.maxHitPoints = g.Data().m_Own.sheet.maxHitPoints;
                                s.level = g.Data().m_Own.sheet.level;
                                now = s;
                                drive.OnFrame(g, frame);
                              }),
                      0);
  }
  const std::string rec = record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The entries name the way out and log-out.
  EXPECT_EQ(wayOut, u"Log out or quit");
  EXPECT_EQ(logOut, u"Log out");
  // The character sat down for the count-down and the client left the zone before logging in
  // again; the second log-in was answered with the character list again.
  const size_t secondLogin = rec.find("LOBBY_LOGIN_OK", rec.find("LOBBY_LOGIN_OK") + 1);
  EXPECT_LT(rec.find("zone PKT_LEAVE"), secondLogin) << rec;
  EXPECT_EQ(Count(rec, "MSG_CHAR_LIST"), 2u) << rec;
  // Each entry asked the zone for the character's attributes; back in the world the health bar
  // and the character sheet are filled, and the forward key walked the character (the drive's
  // step after the entry waits for that) with the zone told of a moving position.
  EXPECT_EQ(Count(rec, "zone attributes request -> level="), 2u) << rec;
  EXPECT_TRUE(now.inWorld);
  EXPECT_EQ(now.hitGauge, 100);
  EXPECT_GT(now.maxHitPoints, 0);
  EXPECT_TRUE(Has(rec, "zone attributes request -> level=" + std::to_string(now.level) + "\n")) << int{now.level};
  const size_t reentry = rec.rfind("PKT_ZONE_HELLO");
  ASSERT_NE(reentry, std::string::npos);
  const std::string afterReentry = rec.substr(reentry);
  EXPECT_TRUE(HasMovingPosition(afterReentry)) << afterReentry;
  // At the title the first music slot loops the front end's track, the demo's menu track.
  EXPECT_EQ(atTitle.music, 0);
  EXPECT_EQ(atTitle.musicFile, "menu.wav");
}

}  // namespace
}  // namespace hx::test
