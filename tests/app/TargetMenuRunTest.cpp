// The client in the world beside the zone server's second character: once it waits, the
// nearest-player key targets it (the zone records the request; the target panel shows its name
// in its relation colour and its health bar, the arrows of the target marker stand around it),
// then a right click on it in the world picks it through the engine and opens its pop-up menu.
// Ports the system gives, so it runs beside the other runs of the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/world/PanelState.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/hxserver/LocalServer_TargetData.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr uint32_t kSecond = hx::server::SecondCharacter::kId;
// The in-game project's target panel (its body), its name, health bar and the pop-up menu's window.
constexpr int kTargetPanel = 876, kTargetName = 884, kTargetHealth = 885, kPopupMenu = 671;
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
  world.Add("second-waits", [&] { return Has(run.Record(), "zone second waits") && now.projected; },
      [](const hx::drive::CHand&, platform::HWND w) {
        platform::InjectKey(w, platform::VK_F1 + 5, true);  // the nearest-player key (F6)
        platform::InjectKey(w, platform::VK_F1 + 5, false);
      });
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
    // The character stays standing for the whole run, however slowly the client gets to the
    // target panel.
    hx::server::ServerOptions options = run.ServerOptions("target-");
    options.secondSitAfterMs = 600000;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& game, int frame) {
                                Seen s;
                                if (CharacterRecord* r = game.Data().FindCharacter(kSecond)) {
                                  s.targeted = game.Data().m_pTarget == r;
                                  s.flags = r->flags;
                                  s.health = r->healthPercent;
                                  s.pose = r->pose;
                                  CBRG_Vector3 centre;
                                  CBRG_Matrix matrix;
                                  s.projected = r->handle && !r->removalPending &&
                                                game.GetEntityCenterMatrix(r->handle, &centre, &matrix) &&
                                                game.WorldToScreen(matrix.GetRow(3), &s.x, &s.y);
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
  // by the window's width, upward by the menu's height, the window's less its unused rows (20 px
  // each); the window keeps its ten rows' size but draws only the rows it shows.
  const int shownHeight = m.y1 - m.y0 - 20 * (10 - static_cast<int>(kPlayerMenuEntries));
  EXPECT_TRUE(std::abs(m.x0 - t.x) <= 1 || std::abs(m.x1 - t.x) <= 1) << m.x0 << " " << m.x1 << " " << t.x;
  EXPECT_TRUE(std::abs(m.y0 - t.y) <= 1 || std::abs(m.y0 + shownHeight - t.y) <= 1) << m.y0 << " " << m.y1 << " " << t.y;
  EXPECT_TRUE(menu.EdgeIs(m, kMenuFrame)) << std::hex << menu.At(m.x0, (m.y0 + m.y1) / 2);
  for (size_t i = 0; i < kPlayerMenuEntries; ++i) {
    const DemoBox entry{0, m.x0 + 4, m.y0 + 2 + 20 * static_cast<int>(i) - 3, m.x0 + 146, m.y0 + 22 + 20 * static_cast<int>(i) + 3};
    EXPECT_GE(menu.LightPixels(entry), 10) << "entry " << i;
  }
  // Below the last entry what lay there before the menu shows through the window's unused rows:
  // next to no more of its pixels in the menu's ground colour than in the frame before the menu
  // (the head-up display's windows there are of a dark blue too).
  const DemoBox unused{0, m.x0 + 2, m.y0 + 2 + 20 * static_cast<int>(kPlayerMenuEntries) + 1, m.x0 + 148, m.y1 - 1};
  ASSERT_GT(unused.y1, unused.y0);
  const int area = (unused.x1 - unused.x0) * (unused.y1 - unused.y0);
  EXPECT_LT(CountNear(menu, unused, kMenuGround, 24), CountNear(targeted, unused, kMenuGround, 24) + area / 20) << "of " << area;
  EXPECT_GE(CountNear(menu, DemoBox{0, m.x0 + 8, m.y0 + 4, m.x0 + 148, m.y0 + 20}, kMenuGround, 24), 100) << "the first row's ground";
}

}  // namespace
}  // namespace hx::test
