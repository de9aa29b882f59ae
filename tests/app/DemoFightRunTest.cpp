// The client in the demo world against the zone server playing the demo's zone table, driven as a
// player with the default keys: the nearest-NPC key picks the troll (while the others walk, none
// picked twice on the way), the stance key takes up the
// fighting stance (the own character crouches on guard) and the attack key starts the fight, the troll whole again; it comes within
// reach of the own character, not onto its spot, and blows go both ways with their numbers
// floating over the troll and the own character, the health bar beside it losing green with them; the power on the hot bar's second slot (its
// number key) strikes and its slot dims while it cools down; the troll falls and lies in sight of the
// level camera beside the own character, its loot opens and
// "Take all" empties it into the pack; /who and /friend fill their windows, /time shows the game
// time; the close seats the character, the next close counts down from 20 in the system messages
// and the program ends by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
// The default keys: attack (Ctrl), next stance (E), the hot bar's second slot.
constexpr platform::UINT kAttackKey = 0x11, kStanceKey = 0x45, kSlot2Key = 0x32, kInventoryKey = 0x49;
// The head-up bars, health, chi and experience, and the colour each fills its share with.
struct HudBar {
  int id;
  uint32_t colour;
};
constexpr std::array<HudBar, 3> kHudBars = {{{56, 0xFFE04848}, {57, 0xFF4870E0}, {58, 0xFFE0C048}}};
// A shot waits this long for the frame that draws what its readiness saw.
constexpr std::chrono::milliseconds kDrawn{500};
// The in-game widgets: the hot bar's second slot (the power), the loot's "Take all", the system
// messages, the who and friend lists.
constexpr int kPowerSlot = 25, kTakeAll = 175, kSystemMessages = 68, kWhoList = 750, kFriendList = 659, kPackGold = 332;
// The in-game screen of the inventory.
constexpr uint32_t kInventoryScreen = 0x2002;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool Has(const std::u16string& text, const std::u16string& part) { return text.find(part) != std::u16string::npos; }

// The mean of the brightest channel over a box of a shot.
double Brightness(const DemoPixels& shot, const DemoBox& b) {
  double sum = 0;
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x, ++n) {
      const uint32_t c = shot.At(x, y);
      sum += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF});
    }
  return n ? sum / n : 0.0;
}

class DemoFightRunTest : public DemoDriveSuite<DemoFightRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

using Clock = std::chrono::steady_clock;

// Where a frame drew the own character (its feet, and the heights 2.3 and 2.5 of its scale 36, the
// top of its head, standing) and the troll's spot on the ground; -1 where off the screen.
struct Spots {
  int32_t ownX = -1, ownY = -1, headLowY = -1, headTopY = -1, trollX = -1, trollY = -1;
  // Pixels to one unit of the own character's scale, at its distance.
  int32_t Unit() const { return (ownY - headTopY) * 2 / 5; }
};

// The pixels of a box that differ by more than 40 in a channel between two shots.
int Changed(const DemoPixels& a, const DemoPixels& b, const DemoBox& box) {
  int n = 0;
  for (int y = std::max(box.y0, 0); y < std::min(box.y1, 600); ++y)
    for (int x = std::max(box.x0, 0); x < std::min(box.x1, 800); ++x) n += ChannelDistance(a.At(x, y), b.At(x, y)) > 40;
  return n;
}

TEST_F(DemoFightRunTest, TheNearestKeyReachesTheTrollPickingNoCharacterTwiceTheStanceKeyShowsTheGuardTheTrollIsFoughtWholeInReachWithBlowsBothWaysItsBarFollowingItsHealthThePowerFallsLiesInSightAndIsLootedTheListsFillAndTheCloseCountsDownToTheEnd) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const uint32_t troll = CrowdMemberId(kZones, "troll");
  ASSERT_NE(troll, 0u);
  // What the client showed, gathered on each frame.
  CHXO_Game* game = nullptr;
  uint32_t own = 0, target = 0;
  bool numberOverTroll = false, numberOverOwn = false, criticalOverTroll = false;
  uint32_t slotAlpha = 0xFF, leastSlotAlpha = 0xFF;
  bool lootOpen = false, whoOpen = false, friendOpen = false;
  int restState = 0;
  std::u16string systemList, whoList, friendList;
  std::u16string quitIn20;  // text 613 with 20
  std::u16string lootTaken;  // the zone's take-all line (text 5004 with the loot's 30 gold)
  std::u16string packGold;   // the inventory's gold
  uint32_t quitColour = 0;
  NearestNpcPicker picker(troll);
  Clock::time_point countdownShown{};
  float ownAt[2] = {};
  // The horizontal distance between the own character and the troll (the game's positions), at
  // the frame the first blow's number floated over the troll and at the frame it lay dead.
  float apart = -1.0f, firstBlowApart = -1.0f, fallApart = -1.0f;
  float closestFought = 1e9f;  // the least distance from the first blow on while the troll stands
  // The troll's health and the spots the frame on the screen was drawn with, kept at each shot.
  DrawnState<uint32_t> drawnHealth;
  std::map<std::string, uint32_t> healthAtShot;
  DrawnState<Spots> drawnSpots;
  std::map<std::string, Spots> spotsAtShot;
  // The head-up bars' percents (health, chi, experience) the frame on the screen was drawn with.
  DrawnState<std::array<int32_t, 3>> drawnBars;
  std::map<std::string, std::array<int32_t, 3>> barsAtShot;
  // The attack takes the troll out of its sparring whole: the client reads 100 before the first blow.
  bool attacked = false, wholeBeforeFirstBlow = false;
  // The own model stands in the fighting stance (mode 1), its change to it played and blended in.
  bool onGuard = false;

  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return ownAt[1] >= 280.0f; });
  // The nearest-NPC key is pressed (by the frame hook) until the troll is the target; the stance
  // key, and once the zone took the stance and the guard pose shows, the attack key.
  world.Add("fight-targeted", [&] { return target == troll && Has(record(), "-> npc troll"); },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              picker.picking = false;
              h.Press(w, kStanceKey);
            });
  // The guard shows once the own model has blended into the stance's pose: a slow client's clock
  // takes many frames over the blend.
  world.Add("fight-stance", [&] { return Has(record(), "zone next stance id=1001 -> stance=1") && onGuard; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              h.Press(w, kAttackKey);
              attacked = true;
            },
            std::chrono::milliseconds(1000));
  // Saved once drawn, while the numbers float (2 s); the power's key follows.
  world.Add("fight-blows",
            [&] { return numberOverTroll && numberOverOwn && Has(record(), "zone next stance id=1001 -> stance=1"); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kSlot2Key); }, kDrawn);
  world.Add("fight-power", [&] { return criticalOverTroll && slotAlpha < 0x80; }, nullptr, kDrawn);
  world.Add("fight-loot", [&] { return lootOpen && Has(record(), "zone loot of troll opens"); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, kTakeAll); });
  // The take-all's system line tells what the loot brought; the inventory key opens the pack,
  // whose gold reads the loot's 30.
  world.Add("fight-taken", [&] { return Has(record(), "zone take all loot of troll") && !lootTaken.empty() && Has(systemList, lootTaken); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kInventoryKey); });
  world.Add("fight-inventory", [&] { return packGold == u"30"; },
            [](const hx::drive::CHand& h, platform::HWND w) {
              h.Press(w, kInventoryKey);
              SayWithKeys(w, "/who");
            });
  world.Add("who", [&] { return whoOpen && Has(whoList, u"Aldric"); },
            [](const hx::drive::CHand&, platform::HWND w) { SayWithKeys(w, "/friend"); });
  world.Add("friend", [&] { return friendOpen && Has(friendList, u"Brynja"); },
            [](const hx::drive::CHand&, platform::HWND w) { SayWithKeys(w, "/time"); });
  // The game time's line: text 112 with the hour and minute of the demo's noon.
  const auto timeShown = [&] {
    if (game == nullptr) return false;
    for (uint32_t hour : {12u, 13u})
      for (uint32_t minute = 0; minute < 60; ++minute) {
        const std::u16string line = Expanded(*game, 112, {hour, minute});
        if (!line.empty() && Has(systemList, line)) return true;
      }
    return false;
  };
  world.Add("time", timeShown, [](const hx::drive::CHand&, platform::HWND w) { platform::PostMessageA(w, platform::WM_CLOSE, 0, 0); });
  // The close of a standing character seats it; closed again seated, the count-down starts.
  world.Add("seated", [&] { return restState == 2; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              if (game && !game->IsQuitPending()) platform::PostMessageA(w, platform::WM_CLOSE, 0, 0);
            });
  world.Add("counting", [&] { return !quitIn20.empty() && Has(systemList, quitIn20); }, nullptr);
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  PickAfterTheFirstWalk(steps, &picker.picking);
  // The count-down ends the program; the drive would end it only well after that.
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "fight-",
                          world.Timing(std::chrono::seconds(45), std::chrono::milliseconds(1000)));
  std::map<std::string, std::vector<uint32_t>> shots;
  {
    hx::server::ServerOptions options = run.ServerOptions("fight-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                game = &g;
                                if (g.m_bInWorld) {
                                  own = g.Data().m_dwOwnCharId;
                                  target = g.Data().m_pTarget ? g.Data().m_pTarget->id : 0;
                                  float x = 0, y = 0, z = 0, heading = 0;
                                  if (g.OwnPose(&x, &y, &z, &heading)) ownAt[0] = x, ownAt[1] = z;
                                  CharacterRecord* foe = g.Data().FindCharacter(troll);
                                  drawnHealth.Pass(g, foe ? foe->healthPercent : 0);
                                  if (attacked && firstBlowApart < 0 && foe && foe->healthPercent == 100) wholeBeforeFirstBlow = true;
                                  Spots spots;
                                  CBRG_Vector3 feet{}, low{}, top{};
                                  g.GetOwnPosition(&feet);
                                  low = top = feet;
                                  low.y += 2.3f * 36.0f;
                                  top.y += 2.5f * 36.0f;
                                  int32_t across = 0;
                                  if (!g.WorldToScreen(feet, &spots.ownX, &spots.ownY) || !g.WorldToScreen(low, &across, &spots.headLowY) ||
                                      !g.WorldToScreen(top, &across, &spots.headTopY))
                                    spots.ownX = spots.ownY = spots.headLowY = spots.headTopY = -1;
                                  if (foe && foe->handle && !g.WorldToScreen(g.GetEntityPosition(foe->handle), &spots.trollX, &spots.trollY))
                                    spots.trollX = spots.trollY = -1;
                                  drawnSpots.Pass(g, spots);
                                  if (foe && foe->handle) {
                                    const CBRG_Vector3 at = g.GetEntityPosition(foe->handle);
                                    apart = std::hypot(at.x - ownAt[0], at.z - ownAt[1]);
                                    if (fallApart < 0 && foe->pose == 1) fallApart = apart;
                                    if (firstBlowApart >= 0 && fallApart < 0) closestFought = std::min(closestFought, apart);
                                  }
                                  g.Data().FirstCombatText();
                                  for (CombatText* t = g.Data().NextCombatText(); t; t = g.Data().NextCombatText()) {
                                    const uint32_t on = t->entity ? t->entity->id : 0;
                                    const std::string text = t->text;
                                    if (on == troll && text == "-20" && firstBlowApart < 0) firstBlowApart = apart;
                                    numberOverTroll = numberOverTroll || (on == troll && text == "-20");
                                    criticalOverTroll = criticalOverTroll || (on == troll && text == "-50!");
                                    numberOverOwn = numberOverOwn || (on == own && text == "-8");
                                  }
                                  CHXO_UIEventType* ui = g.UIEventIfAny();
                                  if (ui) {
                                    std::array<int32_t, 3> bars{};
                                    for (size_t i = 0; i < kHudBars.size(); ++i) bars[i] = ui->GetProgressValue(kHudBars[i].id);
                                    drawnBars.Pass(g, bars);
                                  }
                                  const CGUI_Widget* slot = ui ? ui->FindWidget(kPowerSlot) : nullptr;
                                  slotAlpha = slot ? slot->GetColour() >> 24 : 0xFF;
                                  leastSlotAlpha = std::min(leastSlotAlpha, slotAlpha);
                                  lootOpen = g.IsWindowOpen(kWinLoot) != 0;
                                  whoOpen = g.IsWindowOpen(kWinWhoList) != 0;
                                  friendOpen = g.IsWindowOpen(kWinFriendList) != 0;
                                  systemList = ListText(g, kSystemMessages);
                                  whoList = ListText(g, kWhoList);
                                  friendList = ListText(g, kFriendList);
                                  restState = g.m_World.ownState;
                                  if (quitIn20.empty()) quitIn20 = Expanded(g, 613, {20});
                                  if (lootTaken.empty()) lootTaken = Expanded(g, 5004, {30});
                                  const auto* gold = ui ? dynamic_cast<const CGUI_TextBox*>(ui->FindWidget(kPackGold)) : nullptr;
                                  packGold = gold && ui->GetScreenId() == kInventoryScreen ? gold->GetText() : std::u16string();
                                  if (!quitIn20.empty() && !quitColour) {
                                    quitColour = ColourOf(g, kSystemMessages, quitIn20);
                                    if (quitColour) countdownShown = Clock::now();
                                  }
                                  picker.OnFrame(g);
                                  ObjectHandle* ownModel = g.Models().OwnModel();
                                  const CBRG_CharBase* model =
                                      ownModel ? static_cast<CBRG_CharHandle*>(ownModel->m_pObject)->m_pCharacter : nullptr;
                                  onGuard = model && model->m_CurrentMode == 1 && model->m_ModeChange == 0 && model->m_Blending == 0;
                                }
                                const size_t shotsBefore = drive.Shots().size();
                                drive.OnFrame(g, frame);
                                if (drive.Shots().size() > shotsBefore && drawnHealth.Drawn())
                                  healthAtShot[drive.Shots().back()] = *drawnHealth.Drawn();
                                if (drive.Shots().size() > shotsBefore && drawnSpots.Drawn())
                                  spotsAtShot[drive.Shots().back()] = *drawnSpots.Drawn();
                                if (drive.Shots().size() > shotsBefore && drawnBars.Drawn())
                                  barsAtShot[drive.Shots().back()] = *drawnBars.Drawn();
                              }),
                      0);
    game = nullptr;
  }
  const Clock::time_point ended = Clock::now();
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The zone took the stance, the attack, the power and the take-all; the power went out from the
  // hot bar as 0x5005 and the troll fell to the blows.
  for (const char* line : {"zone message id=0x5006 length=0", "zone fight with troll begins", "zone message id=0x5005 length=28",
                           "zone power=7 target=1001 -> cooldown 15 s", "zone own strikes troll for 50 (critical)",
                           "zone troll strikes own for 8", "zone troll falls", "zone take all loot of troll -> slot=89 draughts=2 gold=30",
                           "zone who request index=0 -> ", "zone friend list request index=0 -> 1 of 1"})
    EXPECT_TRUE(Has(rec, line)) << line << "\n" << rec;
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  EXPECT_TRUE(wholeBeforeFirstBlow);
  // The nearest-NPC key went through the characters in reach, walking between presses, to the
  // troll without picking one twice.
  {
    std::vector<uint32_t> each = picker.picked;
    std::sort(each.begin(), each.end());
    each.erase(std::unique(each.begin(), each.end()), each.end());
    EXPECT_EQ(each.size(), picker.picked.size()) << ::testing::PrintToString(picker.picked);
    ASSERT_FALSE(picker.picked.empty());
    EXPECT_EQ(picker.picked.back(), troll);
  }
  // The troll fought in reach of the own character, never closer than its and the character's
  // collision radii (29 and 18 in the demo's zone table), and fell there.
  for (const float d : {firstBlowApart, fallApart, closestFought}) {
    EXPECT_GE(d, 47.0f - 1.0f) << "first blow " << firstBlowApart << ", fall " << fallApart << ", closest " << closestFought;
    EXPECT_LE(d, 150.0f) << "first blow " << firstBlowApart << ", fall " << fallApart;
  }
  // The power's slot dimmed to the cooldown's alpha (0.25 to 0.5 of full).
  EXPECT_LE(leastSlotAlpha, 0x80u);
  // The count-down shown; the program ended by itself once its 20 s had passed (the frame that
  // first showed it may come a little after the count-down's start).
  EXPECT_NE(quitColour, 0u);
  EXPECT_FALSE(drive.Closed());
  EXPECT_GE(ended - countdownShown, std::chrono::seconds(19));

  // The shots: the power's slot fades over the darker ground behind the hot bar while it cools.
  const auto shot = [&](const std::string& name) {
    for (size_t i = 0; i < drive.Shots().size(); ++i)
      if (Has(drive.Shots()[i], name + ".png")) return DemoPixels(drive.ShotPixels()[i], static_cast<int>(drive.ShotWidth()));
    ADD_FAILURE() << "no screenshot " << name;
    return DemoPixels(drive.ShotPixels().back(), static_cast<int>(drive.ShotWidth()));
  };
  hx::drive::CHand places;
  std::string error;
  ASSERT_TRUE(places.LoadGame(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &error)) << error;
  const DemoBox power = places.GameBox(kPowerSlot);
  // The blows taken show on the head-up display: each bar's share in its colour covers its
  // percent of the bar's length (health below full, chi full, experience at the zone's 40).
  {
    std::array<int32_t, 3> bars{};
    for (const auto& [file, drawn] : barsAtShot)
      if (Has(file, "fight-blows.png")) bars = drawn;
    EXPECT_LT(bars[0], 100);
    EXPECT_GT(bars[0], 0);
    EXPECT_EQ(bars[1], 100);
    EXPECT_EQ(bars[2], 40);
    const DemoPixels blows = shot("fight-blows");
    for (size_t i = 0; i < kHudBars.size(); ++i) {
      const DemoBox box = places.GameBox(kHudBars[i].id);
      const int length = box.x1 - box.x0;
      EXPECT_NEAR(blows.RowPixelsNear(box, kHudBars[i].colour), length * bars[i] / 100, 2)
          << "bar " << kHudBars[i].id << " at " << bars[i] << " %";
    }
  }
  const double before = Brightness(shot("fight-blows"), power), cooling = Brightness(shot("fight-power"), power);
  EXPECT_LT(cooling, 0.75 * before) << "the power's slot: " << before << " before, " << cooling << " cooling";

  // The system messages at the blows: the own blows' lines in blue and the troll's in red read
  // on the box: each colour's most contrasting glyph pixel against the box's commonest colour at
  // 3:1 or more (the glyphs' smoothed edges keep the thin letters below their full colour).
  {
    const DemoPixels blows = shot("fight-blows");
    const DemoBox list = places.GameBox(kSystemMessages);
    std::map<uint32_t, int> counts;
    for (int y = list.y0; y < list.y1; ++y)
      for (int x = list.x0; x < list.x1; ++x) ++counts[blows.At(x, y)];
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    double blue = 1.0, red = 1.0;
    for (int y = list.y0; y < list.y1; ++y)
      for (int x = list.x0; x < list.x1; ++x) {
        const uint32_t c = blows.At(x, y);
        const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        if (b > r + 60 && b > g + 30) blue = std::max(blue, ContrastRatio(c, ground));
        if (r > g + 60 && r > b + 60) red = std::max(red, ContrastRatio(c, ground));
      }
    EXPECT_GE(blue, 3.0) << "blue lines on 0x" << std::hex << ground;
    EXPECT_GE(red, 3.0) << "red lines on 0x" << std::hex << ground;
  }

  const auto spotsAt = [&](const std::string& name) {
    for (const auto& [file, spots] : spotsAtShot)
      if (Has(file, name + ".png")) return spots;
    ADD_FAILURE() << "no spots drawn at " << name;
    return Spots{};
  };
  // The stance key changes the own character's look standing still: its fighting stance stands on
  // guard, crouched and side on. Its head's top, from 2.3 to 2.5 units high and 0.3 wide, shows the ground
  // behind in the shot after the key: three in five of its pixels change from the shot before.
  {
    const Spots at = spotsAt("fight-targeted");
    ASSERT_GE(at.headTopY, 0);
    const int half = at.Unit() * 3 / 20;
    const DemoBox head{0, at.ownX - half, at.headTopY, at.ownX + half, at.headLowY};
    const int changed = Changed(shot("fight-targeted"), shot("fight-stance"), head);
    EXPECT_GE(changed * 5, (head.x1 - head.x0) * (head.y1 - head.y0) * 3)
        << changed << " of " << (head.x1 - head.x0) * (head.y1 - head.y0) << " pixels from (" << head.x0 << ", " << head.y0 << ")";
  }
  // The fallen troll shows at a level view: its deep blue body (the tunic's hue, lit) beside the
  // own character in front of it (0.7 units either side of its middle), within 150 pixels left or
  // right of its spot and 200 above, clear of the loot window on the left and the chat windows.
  {
    const Spots at = spotsAt("fight-loot");
    ASSERT_GE(at.trollY, 0);
    ASSERT_GE(at.headTopY, 0);
    const int ownHalf = at.Unit() * 7 / 10;
    const DemoPixels fallen = shot("fight-loot");
    int body = 0;
    for (int y = std::max(at.trollY - 200, 0); y < std::min(at.trollY + 10, 430); ++y)
      for (int x = std::max(at.trollX - 150, 262); x < std::min(at.trollX + 150, 670); ++x) {
        const uint32_t c = fallen.At(x, y);
        const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        body += std::abs(x - at.ownX) > ownHalf && b > r + 50 && b > g + 40;
      }
    EXPECT_GE(body, 300) << "troll at (" << at.trollX << ", " << at.trollY << "), own at " << at.ownX << " half " << ownHalf;
  }

  // The troll's health bar beside it: its green part (the indicator picture's full-health colour,
  // drawn unlit) shrinks with the troll's health from the blows' shot to the power's, above the
  // chat windows; the dark red of the health lost fills the rest of the bar below it. The bar
  // stands as tall as the troll, whose feet the chat windows may hide: a bar whose green runs
  // down to their edge (no red above it) shows only a part of its green.
  const auto healthAt = [&](const std::string& name) {
    for (const auto& [file, health] : healthAtShot)
      if (Has(file, name + ".png")) return static_cast<double>(health);
    ADD_FAILURE() << "no health drawn at " << name;
    return 0.0;
  };
  struct BarPixels {
    int green = 0, red = 0;
  };
  const auto bar = [](const DemoPixels& shot) {
    const auto near = [](uint32_t c, uint32_t want) {
      for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>(c >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > 4) return false;
      return true;
    };
    BarPixels b;
    int x0 = 800, x1 = -1, top = 430;
    for (int y = 0; y < 430; ++y)
      for (int x = 0; x < 800; ++x)
        if (near(shot.At(x, y), 0xFF20C040)) {
          ++b.green;
          x0 = std::min(x0, x), x1 = std::max(x1, x), top = std::min(top, y);
        }
    // The red below the green, in the bar's columns.
    for (int y = top; y < 430; ++y)
      for (int x = std::max(x0 - 1, 0); x <= std::min(x1 + 1, 799); ++x) b.red += near(shot.At(x, y), 0xFF601818);
    return b;
  };
  const double fullAtBlows = healthAt("fight-blows"), fullAtPower = healthAt("fight-power");
  const BarPixels atBlows = bar(shot("fight-blows")), atPower = bar(shot("fight-power"));
  ASSERT_GT(fullAtBlows, fullAtPower);
  ASSERT_GT(atBlows.green, 20);
  // The health lost shows at the power.
  EXPECT_GT(atPower.red, 0) << "green " << atPower.green << " at " << fullAtPower << " %";
  if (atBlows.red > 0) {
    EXPECT_NEAR(static_cast<double>(atPower.green) / atBlows.green, fullAtPower / fullAtBlows, 0.15)
        << "green " << atBlows.green << " at " << fullAtBlows << " %, " << atPower.green << " at " << fullAtPower << " %";
  } else {
    // Cut by the windows at the blows: the power's green, grown back to the blows' health, would
    // reach at least as far.
    EXPECT_GE(atPower.green * fullAtBlows / fullAtPower, 0.85 * atBlows.green)
        << "green " << atBlows.green << " at " << fullAtBlows << " % (cut by the windows), " << atPower.green << " at "
        << fullAtPower << " %";
  }
}

}  // namespace
}  // namespace hx::test
