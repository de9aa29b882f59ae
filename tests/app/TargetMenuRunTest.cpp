// The client in the world beside the zone server's second character: once it waits, the
// nearest-player key targets it (the zone records the request; the target panel shows its name
// in its relation colour and its health bar, the arrows of the target marker stand around it),
// then a right click on it in the world picks it through the engine and opens its pop-up menu;
// with the target selected the head-up display's menu buttons open their menus, the panel's clear
// button clears the reply name and a press beside the panel reaches the world.
// Ports the system gives, so it runs beside the other runs of the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/world/PanelState.h"
#include "engine/Engine.h"
#include "foundation/Matrix.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_TargetData.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr uint32_t kSecond = hx::server::SecondCharacter::kId;
// The in-game project's target panel, its name, health bar and the pop-up menu's window.
constexpr int kTargetPanel = 875, kTargetName = 884, kTargetHealth = 885, kPopupMenu = 671;
// Colours the in-game project draws them in (tools/hxdemo/source/game.txt) and the arrows'.
constexpr uint32_t kPanelFrame = 0xFFB0C0E0, kHealthFill = 0xFFE04848, kBarGround = 0xFF303848;
constexpr uint32_t kMenuFrame = 0xFFE0C070, kMenuGround = 0xFF182440, kArrow = 0xFFFFD040;
constexpr size_t kPlayerMenuEntries = 9;  // attack, evaluate, party, clan, guild, brotherhood, trade, follow, more

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// Glyph pixels of text drawn in `colour` over a dark ground: full channels of the colour lit,
// empty ones dark, half ones near half (edges blend with the ground).
bool InTextColour(uint32_t p, uint32_t colour) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int want = static_cast<int>(colour >> shift & 0xFF), got = static_cast<int>(p >> shift & 0xFF);
    if (want == 0xFF ? got < 0x90 : want == 0 ? got > 0x60 : std::abs(got - want) > 0x40) return false;
  }
  return true;
}

int CountInTextColour(const DemoPixels& p, const DemoBox& b, uint32_t colour) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += InTextColour(p.At(x, y), colour);
  return n;
}

// Pixels of the box near `colour`.
int CountNear(const DemoPixels& p, const DemoBox& b, uint32_t colour, int tolerance) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += Near(p.At(x, y), colour, tolerance);
  return n;
}

DemoBox BoxOf(CGUI_Widget* w) {
  int32_t x = 0, y = 0, width = 0, height = 0;
  if (w) w->GetRect(&x, &y, &width, &height);
  return {w ? w->GetId() : -1, x, y, x + width, y + height};
}

// The second character's record (null before the client knows it), whether it is the target,
// and its middle on the screen while the client shows it.
CharacterRecord* SeeSecond(CHXO_Game& game, bool* targeted, bool* projected, int32_t* x, int32_t* y) {
  CharacterRecord* r = game.Data().FindCharacter(kSecond);
  if (!r) return nullptr;
  *targeted = game.Data().m_pTarget == r;
  CBRG_Vector3 centre;
  CBRG_Matrix matrix;
  *projected = r->handle && !r->removalPending && game.GetEntityCenterMatrix(r->handle, &centre, &matrix) &&
               game.WorldToScreen(matrix.GetRow(3), x, y);
  return r;
}

// The nearest-player key (F6), which targets the second character.
void PressNearestPlayerKey(const hx::drive::CHand&, platform::HWND w) {
  platform::InjectKey(w, platform::VK_F1 + 5, true);
  platform::InjectKey(w, platform::VK_F1 + 5, false);
}

// The servers of a run; the second character stays standing for the whole run, however slowly
// the client gets to the target panel.
hx::server::ServerOptions StandingSecond(ClientRun& run, const std::string& prefix) {
  hx::server::ServerOptions options = run.ServerOptions(prefix);
  options.secondSitAfterMs = 600000;
  return options;
}

// What the client showed of the target and the menu on one frame.
struct Seen {
  bool targeted = false, panelOpen = false, menuOpen = false, projected = false;
  bool standingMark = false, otherMark = false;  // the state marks of the panel
  uint8_t pose = 0;
  uint32_t flags = 0, health = 0;
  std::vector<uint32_t> menuEntries;  // the entries the menu holds
  int32_t x = 0, y = 0;  // the second character's middle on the screen
  DemoBox panel{}, name{}, bar{}, menu{};
};

class TargetMenuRunTest : public DemoDriveSuite<TargetMenuRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(TargetMenuRunTest, NearestKeyShowsTheTargetPanelAndMarkerThenARightClickOnTheCharacterOpensItsMenu) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  Seen now;            // the latest frame
  Seen atClick;        // the frame the right click was aimed on
  Seen atMenu;         // the first frame with the menu open
  WorldDrive world(run, true);
  world.Add("second-waits", [&] { return Has(run.Record(), "zone second waits") && now.projected; }, PressNearestPlayerKey);
  world.Add("target-panel",
      [&] {
        return now.targeted && now.panelOpen && now.projected && now.health == hx::server::TargetData::kSecondHealth &&
               Has(run.Record(), "zone target request source=1001 target=" + std::to_string(kSecond));
      },
      [&](const hx::drive::CHand&, platform::HWND w) {
        atClick = now;
        RightClickAt(w, now.x, now.y);
      });
  world.Add("target-menu", [&] { return now.menuOpen; }, nullptr);
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "target-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300)));
  {
    EXPECT_EQ(run.RunInWindow(StandingSecond(run, "target-"),
                              [&](CHXO_Game& game, int frame) {
                                Seen s;
                                if (CharacterRecord* r = SeeSecond(game, &s.targeted, &s.projected, &s.x, &s.y)) {
                                  s.flags = r->flags;
                                  s.health = r->healthPercent;
                                  s.pose = r->pose;
                                }
                                if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                                  s.panelOpen = ui->IsWindowFlagSet(UIWIN_TARGET) != 0;
                                  s.menuOpen = ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0;
                                  s.panel = BoxOf(ui->FindWidget(kTargetPanel));
                                  s.name = BoxOf(ui->FindWidget(kTargetName));
                                  s.bar = BoxOf(ui->FindWidget(kTargetHealth));
                                  s.menu = BoxOf(ui->FindWidget(kPopupMenu));
                                  const auto shown = [ui](int id) { CGUI_Widget* w = ui->FindWidget(id); return w && w->IsVisible(); };
                                  s.standingMark = shown(888);
                                  s.otherMark = shown(887) || shown(882);
                                }
                                for (uint32_t entry : game.m_Popup.entries)
                                  if (entry) s.menuEntries.push_back(entry);
                                if (s.menuOpen && !atMenu.menuOpen) atMenu = s;
                                now = s;
                                drive.OnFrame(game, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_TRUE(Has(rec, "zone target request source=1001 target=" + std::to_string(kSecond))) << rec;
  EXPECT_TRUE(Has(rec, "zone target data request id=" + std::to_string(kSecond) + " -> health=60")) << rec;
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 3u);
  const size_t n = shots.size();
  const int width = static_cast<int>(drive.ShotWidth());
  const DemoPixels waiting(shots[n - 3], width), targeted(shots[n - 2], width), menu(shots[n - 1], width);

  // The target panel: its frame, the name's glyphs in the relation colour, the bar filled to the
  // health percent the zone answered over its ground.
  const Seen& t = atClick;
  EXPECT_EQ(t.health, 60u);
  EXPECT_EQ(t.pose, 0);
  EXPECT_TRUE(t.standingMark);
  EXPECT_FALSE(t.otherMark);
  EXPECT_TRUE(targeted.EdgeIs(t.panel, kPanelFrame)) << std::hex << targeted.At(t.panel.x0, (t.panel.y0 + t.panel.y1) / 2);
  EXPECT_FALSE(waiting.EdgeIs(t.panel, kPanelFrame));
  const uint32_t relation = RelationColour(t.flags);
  // The panel is translucent: the world behind it shifts the glyphs' blended edges, so only their
  // cores are counted on.
  EXPECT_GE(CountInTextColour(targeted, t.name, relation), 8) << "name in " << std::hex << relation;
  EXPECT_LE(CountInTextColour(waiting, t.name, relation), 2);
  ASSERT_GT(t.bar.x1, t.bar.x0);
  const int filled = t.bar.x0 + (t.bar.x1 - t.bar.x0) * static_cast<int>(std::min<uint32_t>(t.health, 100)) / 100;
  const int row = (t.bar.y0 + t.bar.y1) / 2;
  if (filled > t.bar.x0 + 2) {
    EXPECT_TRUE(Near(targeted.At(t.bar.x0 + 1, row), kHealthFill, 24)) << std::hex << targeted.At(t.bar.x0 + 1, row);
    EXPECT_TRUE(Near(targeted.At(filled - 2, row), kHealthFill, 24)) << std::hex << targeted.At(filled - 2, row);
  }
  if (filled < t.bar.x1 - 2) {
    EXPECT_TRUE(Near(targeted.At(filled + 2, row), kBarGround, 24)) << std::hex << targeted.At(filled + 2, row);
  }
  // The marker's arrows around the character: arrow-coloured pixels near its middle that the
  // screen before the target lacked.
  const DemoBox around{0, t.x - 120, t.y - 160, t.x + 120, t.y + 160};
  // (The world can show a few pixels of that yellow of its own: the fire's flames.)
  const int before = CountNear(waiting, around, kArrow, 40);
  EXPECT_GE(CountNear(targeted, around, kArrow, 40), before + 20) << "around " << t.x << "," << t.y;

  // The right click picked the character: the player's menu opened at the pointer with its
  // nine entries, the window's frame and the entries' glyphs on the screen.
  EXPECT_EQ(atMenu.menuEntries, (std::vector<uint32_t>{529, 169, 167, 166, 2198, 168, 165, 590, 638}));
  const DemoBox& m = atMenu.menu;
  // Its corner at the pointer. Where it would leave the screen it opens the other way: to the left
  // by the window's width, upward by the menu's height. The window is as tall as the rows it shows
  // (20 px each).
  const int shownHeight = m.y1 - m.y0;
  EXPECT_EQ(shownHeight, 20 * static_cast<int>(kPlayerMenuEntries));
  EXPECT_TRUE(std::abs(m.x0 - t.x) <= 1 || std::abs(m.x1 - t.x) <= 1) << m.x0 << " " << m.x1 << " " << t.x;
  EXPECT_TRUE(std::abs(m.y0 - t.y) <= 1 || std::abs(m.y0 + shownHeight - t.y) <= 1) << m.y0 << " " << m.y1 << " " << t.y;
  EXPECT_TRUE(menu.EdgeIs(m, kMenuFrame)) << std::hex << menu.At(m.x0, (m.y0 + m.y1) / 2);
  for (size_t i = 0; i < kPlayerMenuEntries; ++i) {
    const DemoBox entry{0, m.x0 + 2, m.y0 + 20 * static_cast<int>(i) - 3, m.x0 + 144, m.y0 + 20 + 20 * static_cast<int>(i) + 3};
    EXPECT_GE(menu.LightPixels(entry), 10) << "entry " << i;
  }
  // Below the last entry, where the unused tenth row would be, what lay there before the menu
  // shows: next to no more of its pixels in the menu's ground colour than in the frame before the
  // menu (the head-up display's windows there are of a dark blue too).
  const DemoBox unused{0, m.x0, m.y1 + 1, m.x0 + 146, m.y1 + 20};
  ASSERT_GT(unused.y1, unused.y0);
  const int area = (unused.x1 - unused.x0) * (unused.y1 - unused.y0);
  EXPECT_LT(CountNear(menu, unused, kMenuGround, 24), CountNear(targeted, unused, kMenuGround, 24) + area / 20) << "of " << area;
  EXPECT_GE(CountNear(menu, DemoBox{0, m.x0 + 6, m.y0 + 2, m.x0 + 146, m.y0 + 18}, kMenuGround, 24), 100) << "the first row's ground";
}

// The head-up display's menu buttons with the first entry of the menu each opens: actions (53),
// game (52) and character (50). A menu opens at the pointer, over the buttons to its right: each
// next button lies to the left, clear of the open menu.
struct MenuButton {
  const char* step;
  int button;
  uint32_t firstEntry;
};
constexpr MenuButton kMenuButtons[] = {{"actions-menu", 53, 174}, {"game-menu", 52, 26}, {"character-menu", 50, 18}};
// The target panel's reply name and the button that clears it; the system messages' list.
constexpr int kReplyName = 879, kClearReply = 877, kSystemMessages = 68;
// Windows of the head-up display that stand where a target's upright bar may: the chat window,
// its line, the system messages and the hot bar.
constexpr int kFootWindows[] = {71, 946, 66, 6};
// A point where no widget lies, between the head-up display and the target panel, above the menu
// buttons. A press there and a drag to the left turn the view, as a press on the world does.
constexpr int kBesideX = 274, kBesideY = 60, kDrag = -80, kDragStep = -10;
// The upright health bar's colours (its picture's full-health green and lost-health red, unlit).
constexpr uint32_t kBarGreen = 0xFF20C040, kBarRed = 0xFF601818;

// The upright health bar's box on the screen: its view-space corners taken back into the world by
// the camera's matrix and projected as the game projects.
DemoBox HealthBarOnScreen(CHXO_Game& game) {
  const CBRG_Matrix& camera = game.Engine().Camera().m_world;
  DemoBox box{0, 1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (const StandardVertex& v : game.HealthIndicator().Bar().vertices) {
    CBRG_Vector3 world;
    TransformPoint(&world, camera, CBRG_Vector3{v.position[0], v.position[1], v.position[2]});
    int32_t x = 0, y = 0;
    if (!game.WorldToScreen(world, &x, &y)) return {};
    box = {0, std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  }
  return box;
}

// A drag in three steps, each on its own frame, as a hand makes it: the press at (x, y); the moves
// of `dx` in steps of `step` with the button held; the release once the turn has been seen (let
// go, the camera swings back, and on a slow frame it would be back before the frame that shows
// the turn).
void DragPress(platform::HWND w, int x, int y) {
  platform::POINT cursor{x, y};
  platform::ClientToScreen(w, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(w, platform::WM_MOUSEMOVE, 0, platform::MAKELPARAM(x, y));
  platform::PostMessageA(w, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(x, y));
}
void DragMoves(platform::HWND w, int x, int y, int dx, int step) {
  for (int moved = step; std::abs(moved) <= std::abs(dx); moved += step)
    platform::PostMessageA(w, platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::MAKELPARAM(x + moved, y));
}

void DragRelease(platform::HWND w, int x, int y) {
  platform::PostMessageA(w, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(x, y));
}

bool Overlap(const DemoBox& a, const DemoBox& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// What the client showed of the target, the head-up display's menus and the reply name.
struct HudSeen {
  bool targeted = false, panelOpen = false, menuOpen = false, projected = false, replyShown = false;
  uint32_t firstEntry = 0;
  std::u16string reply, messages;
  int32_t x = 0, y = 0;  // the second character's middle on the screen
  float yaw = 0;         // the camera's
  std::map<int, DemoBox> boxes;  // widgets by id
  DemoBox bar{};                 // the upright health bar
  int freeX = -1, freeY = -1;    // a point under the menu's unused rows that no widget takes
};

TEST_F(TargetMenuRunTest, WithATargetSelectedTheHeadUpMenuButtonsOpenTheirMenusTheClearButtonClearsTheReplyNameAndAPressBesideThePanelReachesTheWorld) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  HudSeen now, atTarget, atDrag;
  std::u16string cleared;  // text 291 as the client reads it
  std::map<std::string, DemoBox> menuAt;  // the menu's window at each menu's step
  const auto clickMiddle = [&now](platform::HWND w, int id) {
    const DemoBox& b = now.boxes[id];
    LeftClickAt(w, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  };
  WorldDrive world(run, true);
  world.Add("second-waits", [&] { return Has(run.Record(), "zone second waits") && now.projected; }, PressNearestPlayerKey);
  world.Add("targeted", [&] { return now.targeted && now.panelOpen && !now.menuOpen && now.bar.x1 > now.bar.x0; },
      [&](const hx::drive::CHand&, platform::HWND w) {
        atTarget = now;
        clickMiddle(w, kMenuButtons[0].button);
      });
  for (size_t i = 0; i < std::size(kMenuButtons); ++i) {
    const MenuButton& m = kMenuButtons[i];
    world.Add(m.step, [&now, &m] { return now.targeted && now.panelOpen && now.menuOpen && now.firstEntry == m.firstEntry; },
        [&, i](const hx::drive::CHand&, platform::HWND w) {
          menuAt[kMenuButtons[i].step] = now.boxes[kPopupMenu];
          if (i + 1 < std::size(kMenuButtons)) clickMiddle(w, kMenuButtons[i + 1].button);
          else SayWithKeys(w, "/tell Brynja hello");  // a whisper makes its name the reply name
        });
  }
  world.Add("reply-name", [&] { return now.targeted && now.replyShown && now.reply == u"Brynja" && !now.menuOpen; },
      [&](const hx::drive::CHand&, platform::HWND w) { clickMiddle(w, kClearReply); });
  world.Add("reply-cleared",
      [&] { return now.targeted && !now.replyShown && !cleared.empty() && now.messages.find(cleared) != std::u16string::npos; },
      [&](const hx::drive::CHand&, platform::HWND w) {
        atDrag = now;
        DragPress(w, kBesideX, kBesideY);
      });
  int framesPressed = 0;
  world.Add("pressed", [&] { return ++framesPressed > 2; },
      [](const hx::drive::CHand&, platform::HWND w) { DragMoves(w, kBesideX, kBesideY, kDrag, kDragStep); });
  world.Add("view-turned", [&] { return std::abs(std::remainder(now.yaw - atDrag.yaw, 6.2831853f)) > 0.05f; },
      [](const hx::drive::CHand&, platform::HWND w) { DragRelease(w, kBesideX + kDrag, kBesideY); });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "hud-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300)));
  {
    EXPECT_EQ(run.RunInWindow(StandingSecond(run, "hud-"),
                              [&](CHXO_Game& game, int frame) {
                                HudSeen s;
                                SeeSecond(game, &s.targeted, &s.projected, &s.x, &s.y);
                                if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                                  s.panelOpen = ui->IsWindowFlagSet(UIWIN_TARGET) != 0;
                                  s.menuOpen = ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0;
                                  for (int id : {kTargetPanel, kPopupMenu, kReplyName, kClearReply, 50, 52, 53, 71, 946, 66, 6})
                                    s.boxes[id] = BoxOf(ui->FindWidget(id));
                                  CGUI_Widget* reply = ui->FindWidget(kReplyName);
                                  s.replyShown = reply && reply->IsVisible();
                                  if (const auto* box = dynamic_cast<const CGUI_TextBox*>(reply)) s.reply = box->GetText();
                                }
                                s.messages = ListText(game, kSystemMessages);
                                s.yaw = game.Engine().Camera().m_yaw;
                                if (cleared.empty()) cleared = Expanded(game, 291, {});
                                if (s.targeted) s.bar = HealthBarOnScreen(game);
                                for (uint32_t entry : game.m_Popup.entries)
                                  if (entry) {
                                    s.firstEntry = entry;
                                    break;
                                  }
                                now = s;
                                drive.OnFrame(game, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  const auto shot = [&drive](const std::string& step) { return ShotOf(drive, "-" + step); };

  // The panel shows beside the head-up display, over none of its menu buttons.
  const DemoBox& panel = atTarget.boxes[kTargetPanel];
  EXPECT_TRUE(shot("targeted").EdgeIs(panel, kPanelFrame));
  for (int button : {50, 52, 53}) EXPECT_FALSE(Overlap(panel, atTarget.boxes[button])) << "button " << button;
  // Its clear button reads as one: its label's glyphs.
  EXPECT_GE(shot("targeted").LightPixels(atTarget.boxes[kClearReply]), 10);

  // Each menu button opened its menu with the target selected: the menu's frame and its first
  // row's ground on the screen.
  for (const MenuButton& m : kMenuButtons) {
    const DemoPixels menu = shot(m.step);
    const DemoBox& b = menuAt[m.step];
    const DemoBox firstRow{0, b.x0, b.y0, b.x0 + 146, b.y0 + 20};
    EXPECT_TRUE(menu.EdgeIs(firstRow, kMenuFrame)) << m.step << std::hex << " 0x" << menu.At(firstRow.x0, firstRow.y0 + 10);
    EXPECT_GE(CountNear(menu, DemoBox{0, b.x0 + 6, b.y0 + 2, b.x0 + 146, b.y0 + 18}, kMenuGround, 24), 100) << m.step;
  }

  // The whisper's name showed on the reply row; the clear button cleared it with its message.
  EXPECT_GE(shot("reply-name").LightPixels(atTarget.boxes[kReplyName]), 10);
  EXPECT_LE(shot("reply-cleared").LightPixels(atTarget.boxes[kReplyName]), 2);
  EXPECT_EQ(cleared, u"The reply name was cleared.");

  // The press beside the panel reached the world: the drag from it turned the view (the readiness
  // of the last step), with the target and its panel still there.
  EXPECT_TRUE(atDrag.targeted && atDrag.panelOpen);
  EXPECT_TRUE(shot("view-turned").EdgeIs(panel, kPanelFrame));

  // The upright health bar stands clear of the windows along the screen's foot and shows in its
  // colours along its height.
  const DemoBox& bar = atTarget.bar;
  ASSERT_GT(bar.y1, bar.y0);
  for (int id : kFootWindows) EXPECT_FALSE(Overlap(bar, atTarget.boxes[id])) << "window " << id << " over the bar";
  const DemoPixels targeted = shot("targeted");
  int rows = 0, barRows = 0;
  for (int y = std::max(bar.y0, 0); y < std::min(bar.y1, 600); ++y, ++rows) {
    bool seen = false;
    for (int x = std::max(bar.x0 - 1, 0); x <= std::min(bar.x1 + 1, 799) && !seen; ++x)
      seen = ChannelDistance(targeted.At(x, y), kBarGreen) <= 16 || ChannelDistance(targeted.At(x, y), kBarRed) <= 16;
    barRows += seen;
  }
  EXPECT_GE(barRows * 10, rows * 8) << barRows << " of " << rows << " rows in " << bar.x0 << "," << bar.y0 << "-" << bar.x1 << "," << bar.y1;
}

// A menu takes clicks only on its shown rows. The character menu opens at the pointer over the
// game button; a click on that button's part above the open menu closes it and opens the game
// menu, as a menu bar does. The game menu's window ends at its third and last row: a press below
// it, where the window's unused rows lay and no other window is, reaches the world: a drag from it
// turns the view.
TEST_F(TargetMenuRunTest, AMenuTakesClicksOnlyOnItsShownRowsSoAnotherMenuButtonAndTheWorldBelowItTakeTheirs) {
  constexpr int kCharacterButton = 50, kGameButton = 52, kRowHeight = 20;
  constexpr int kFullHeight = 10 * kRowHeight;  // the window with its ten rows
  constexpr size_t kGameEntries = 3;                          // options, help and the way out
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  HudSeen now, atCharacter, atGame;
  int gameX = 0, gameY = 0, pressX = 0, pressY = 0;  // where the hand clicked the game button and pressed below
  size_t gameEntries = 0;
  WorldDrive world(run, true);
  world.Add("menus-world", [&] { return Has(run.Record(), "zone position ") && now.boxes[kCharacterButton].x1 > 0; },
      [&](const hx::drive::CHand&, platform::HWND w) {
        const DemoBox& b = now.boxes[kCharacterButton];
        LeftClickAt(w, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
      });
  world.Add("menus-character", [&] { return now.menuOpen && now.firstEntry == 18; },
      [&](const hx::drive::CHand&, platform::HWND w) {
        atCharacter = now;
        const DemoBox& b = now.boxes[kGameButton];
        gameX = (b.x0 + b.x1) / 2;
        gameY = b.y0 + 2;  // above the menu, which opened at the character button's middle
        LeftClickAt(w, gameX, gameY);
      });
  world.Add("menus-game", [&] { return now.menuOpen && now.firstEntry == 26; },
      [&](const hx::drive::CHand&, platform::HWND w) {
        atGame = now;
        pressX = now.freeX;
        pressY = now.freeY;
        if (pressY >= 0) DragPress(w, pressX, pressY);
      });
  int framesPressed = 0;
  world.Add("menus-pressed", [&] { return ++framesPressed > 2; },
      [&](const hx::drive::CHand&, platform::HWND w) { DragMoves(w, pressX, pressY, kDrag, kDragStep); });
  world.Add("menus-view-turned",
      [&] { return std::abs(std::remainder(now.yaw - atGame.yaw, 6.2831853f)) > 0.05f; },
      [&](const hx::drive::CHand&, platform::HWND w) { DragRelease(w, pressX + kDrag, pressY); });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "menus-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300)));
  {
    EXPECT_EQ(run.RunInWindow(StandingSecond(run, "menus-"),
                              [&](CHXO_Game& game, int frame) {
                                HudSeen s;
                                if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                                  s.menuOpen = ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0;
                                  for (int id : {kPopupMenu, kCharacterButton, kGameButton})
                                    s.boxes[id] = BoxOf(ui->FindWidget(id));
                                }
                                s.yaw = game.Engine().Camera().m_yaw;
                                size_t entries = 0;
                                for (uint32_t entry : game.m_Popup.entries)
                                  if (entry) {
                                    if (entries++ == 0) s.firstEntry = entry;
                                  }
                                if (s.firstEntry == 26) gameEntries = entries;
                                // Below the game menu's last row, in the span of the rows it does not
                                // show, the first point no widget takes.
                                if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && s.menuOpen && s.firstEntry == 26) {
                                  const DemoBox& m = s.boxes[kPopupMenu];
                                  for (int y = m.y1 + 4; y < m.y0 + kFullHeight - 4 && s.freeY < 0; y += 4)
                                    for (int x = m.x0 + 4; x < m.x1 - 4 && s.freeY < 0; x += 8)
                                      if (!ui->GetRoot()->HitTest(x, y)) s.freeX = x, s.freeY = y;
                                }
                                now = s;
                                drive.OnFrame(game, frame);
                              }),
                      0);
  }
  ASSERT_TRUE(run.Reached(drive));
  const auto inside = [](const DemoBox& b, int x, int y) { return b.x0 <= x && x <= b.x1 && b.y0 <= y && y <= b.y1; };
  // The character menu lay over the game button, yet not where the hand clicked it.
  const DemoBox& character = atCharacter.boxes[kPopupMenu];
  EXPECT_TRUE(Overlap(character, atCharacter.boxes[kGameButton]));
  EXPECT_FALSE(inside(character, gameX, gameY)) << gameX << "," << gameY;
  // The game menu's window ends at its last shown row, its frame on the screen there.
  ASSERT_EQ(gameEntries, kGameEntries);
  const DemoBox& gameMenu = atGame.boxes[kPopupMenu];
  EXPECT_EQ(gameMenu.y1 - gameMenu.y0, static_cast<int>(kGameEntries) * kRowHeight);
  const DemoBox lastRow{0, gameMenu.x0, gameMenu.y0 + 2 * kRowHeight, gameMenu.x0 + 146, gameMenu.y0 + 3 * kRowHeight};
  EXPECT_TRUE(ShotOf(drive, "menus-game").EdgeIs(lastRow, kMenuFrame));
  // The press lay below it, where the ten rows' window reached: the world took it.
  EXPECT_GT(pressY, gameMenu.y1);
  EXPECT_LT(pressY, gameMenu.y0 + kFullHeight);
  EXPECT_GE(pressX, gameMenu.x0);
}

}  // namespace
}  // namespace hx::test
