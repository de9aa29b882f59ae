// The client in the demo world after a fight, driven as a player with the default keys: the troll,
// picked with the nearest-NPC key and fought in the fighting stance, falls and lies in its dead
// pose with its loot left open (the power's key pressed then is not spent: the zone says there is
// no suitable target and starts no cooldown); when it stands up again the loot window closes, the nearest-NPC key
// picks it again, and it is fought to its fall once more; then the forward key held for two seconds
// walks the character on with the camera behind it. No blow shows the lost-target text, and the
// engine's log holds no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "engine/mesh/AnimModel.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "foundation/Matrix.h"
#include "gui/ProgressBar.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
// The default keys: attack (Ctrl), next stance (E).
constexpr platform::UINT kAttackKey = 0x11, kStanceKey = 0x45, kSlot2Key = 0x32;
constexpr int32_t kDeadAction = 23;  // a non-player character's fall
constexpr int kSystemMessages = 68;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Whether the latest place the zone gave `key` ("zone <key> stands x=.. z=..") is where the client
// shows it, give or take `slack` units.
bool AtZonesPlace(const std::string& record, const std::string& key, float x, float z, float slack) {
  const std::string head = "zone " + key + " stands x=";
  const size_t at = record.rfind(head);
  float px = 0, pz = 0;
  return at != std::string::npos && std::sscanf(record.c_str() + at + head.size(), "%f z=%f", &px, &pz) == 2 &&
         std::hypot(px - x, pz - z) <= slack;
}

class FightAftermathRunTest : public DemoDriveSuite<FightAftermathRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};


// What a frame showed of the own character and the troll.
struct Seen {
  uint32_t target = 0;
  float x = 0, z = 0;
  int trollPose = -1, trollAction = -1;
  float trollX = 0, trollZ = 0;
  bool lootOpen = false;
  OwnViewLine view;
};

// The drive played against the demo zones; each frame in the world `inWorld` is given what the
// frame shows of the own character and its target, to read more into it.
int RunInTheDemoZones(ClientRun& run, const std::string& prefix, hx::drive::CDrive& drive,
                      const std::function<void(CHXO_Game&, Seen&)>& inWorld,
                      uint32_t foeRespawnMs = hx::server::CZoneLife::kRespawnMs) {
  hx::server::ServerOptions options = run.ServerOptions(prefix);
  options.zonesPath = kZones;
  options.foeRespawnMs = foeRespawnMs;
  return run.RunInWindow(options, [&](CHXO_Game& g, int frame) {
    if (g.m_bInWorld) {
      Seen s;
      s.target = g.Data().m_pTarget ? g.Data().m_pTarget->id : 0;
      float y = 0, heading = 0;
      g.OwnPose(&s.x, &y, &s.z, &heading);
      inWorld(g, s);
    }
    drive.OnFrame(g, frame);
  });
}

// The drive's first steps: the walk into the world, the nearest-NPC key until the troll is the
// target (the frame hook presses it), then the stance key and the attack.
void WalkPickAndAttackTheTroll(WorldDrive& world, ClientRun& run, const Seen& now, uint32_t troll, NearestNpcPicker& picker) {
  world.ReadyWhen("world-moved", [&now] { return now.z >= 280.0f; });
  world.Add("targeted", [&now, &run, troll] { return now.target == troll && Has(run.Record(), "-> npc troll"); },
            [&picker](const hx::drive::CHand& h, platform::HWND w) {
              picker.picking = false;
              h.Press(w, kStanceKey);
              h.Press(w, kAttackKey);
            });
}

// A character's box drawn on the screen: the rectangle (left, top, right, bottom) round its eight
// corners, the box given as centre and half extents in the model's space; none when a corner does
// not project.
std::optional<std::array<int, 4>> BoxOnScreen(CHXO_Game& g, const CBRG_Matrix& model, const float box[6]) {
  std::array<int, 4> r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (int corner = 0; corner < 8; ++corner) {
    const CBRG_Vector3 p{box[0] + ((corner & 1) ? box[3] : -box[3]), box[1] + ((corner & 2) ? box[4] : -box[4]),
                         box[2] + ((corner & 4) ? box[5] : -box[5])};
    CBRG_Vector3 at;
    TransformPoint(&at, model, p);
    int x = 0, y = 0;
    if (!g.WorldToScreen(at, &x, &y)) return std::nullopt;
    r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x), std::max(r[3], y)};
  }
  return r;
}

// The top of a character's box on the screen: the highest of its eight corners drawn.
std::optional<int> BoxTopOnScreen(CHXO_Game& g, const CBRG_Matrix& model, const float box[6]) {
  const auto r = BoxOnScreen(g, model, box);
  return r ? std::optional<int>((*r)[1]) : std::nullopt;
}

// The box of a character's pose as last drawn and the matrix it was drawn by, the box the pick's
// rays meet; before its first drawn pose the box of its clip under its matrix.
CBRG_Matrix DrawnBox(CBRG_CharBase& model, float box[6]) {
  CBRG_Matrix world = model.m_Matrix;
  if (model.m_pModel == nullptr || !model.m_pModel->DrawnBox(box, &world)) std::copy_n(model.GetPoseBox(), 6, box);
  return world;
}

// The screen rectangles of the box the pick's rays meet of every character but `model` (the own
// character's too, which the camera looks past: a player character's is the box of its clip,
// larger than its drawn pose), and whether a point is clear of them by a few pixels.
using Rects = std::vector<std::array<int, 4>>;
Rects OthersOnScreen(CHXO_Game& g, const CBRG_CharBase& model) {
  Rects others;
  const auto add = [&](ObjectHandle* handle) {
    if (!handle || !handle->m_pObject) return;
    const CBRG_CharNode& node = static_cast<CBRG_CharHandle*>(handle->m_pObject)->m_Node;
    if (node.m_pCharacter == &model) return;
    CBRG_Vector3 centre, half;
    node.GetBoundingBox(&centre, &half);
    const float box[6] = {centre.x, centre.y, centre.z, half.x, half.y, half.z};
    if (const auto rect = BoxOnScreen(g, node.m_World, box)) others.push_back(*rect);
  };
  for (CharacterRecord* r = g.Data().FirstCharacter(); r; r = g.Data().NextCharacter()) add(r->handle);
  add(g.Models().OwnModel());
  return others;
}
bool ClearOf(const Rects& others, int x, int y) {
  return std::none_of(others.begin(), others.end(),
                      [&](const std::array<int, 4>& o) { return x >= o[0] - 2 && x <= o[2] + 2 && y >= o[1] - 2 && y <= o[3] + 2; });
}

// A point of a lying character's drawn body on the screen outside where its standing box is
// drawn: the points along the middle of its pose box's long side (its spine), the one farthest
// from the standing box's screen rectangle, under no window and clear of the `others` drawn; none
// when no such point projects onto the screen.
Point LyingBodyOutsideTheStandingBox(CHXO_Game& g, const CBRG_Matrix& model, const float pose[6], const float standing[6],
                                     const Rects& others) {
  const auto rect = BoxOnScreen(g, model, standing);
  if (!rect) return {};
  const auto [left, top, right, bottom] = *rect;
  Point best;
  int bestGap = 2;  // a few pixels clear of the standing box
  const bool alongX = pose[3] >= pose[5];
  for (int i = -4; i <= 4; ++i) {
    const float f = 0.2f * static_cast<float>(i);
    CBRG_Vector3 at;
    TransformPoint(&at, model,
                   CBRG_Vector3{pose[0] + (alongX ? f * pose[3] : 0.0f), pose[1], pose[2] + (alongX ? 0.0f : f * pose[5])});
    int x = 0, y = 0;
    if (!g.WorldToScreen(at, &x, &y) || x <= 0 || x >= 800 || y <= 0 || y >= 540) continue;
    // A point under a window is the window's click.
    if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui != nullptr && ui->GetRoot()->HitTest(x, y) != nullptr) continue;
    if (!ClearOf(others, x, y)) continue;
    const int gap = std::max({left - x, x - right, top - y, y - bottom});
    if (gap > bestGap) bestGap = gap, best = {x, y};
  }
  return best;
}

// Where a frame placed the troll's name against its body on the screen: the tag's top, the top of
// the box of the pose the model plays, and the top of its standing box.
struct TagAgainstBody {
  int tag = 0, lying = 0, standing = 0;
  int tagX = 0, left = 0, right = 0;  // the tag's middle; the lying body's sides
};

// The troll fought to its fall: while it lies in its dead pose, its name is placed at the top of
// the lying body, well below where the standing troll's head would be, and it stays over the body
// while the own character turns with the camera behind it.
TEST_F(FightAftermathRunTest, AFallenTrollsNameSitsAtTheTopOfItsLyingBodyNotAtStandingHeightAndStaysOverItAsTheCharacterTurns) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const uint32_t troll = CrowdMemberId(kZones, "troll");
  ASSERT_NE(troll, 0u);
  Seen now;
  NearestNpcPicker picker(troll);
  std::vector<TagAgainstBody> samples, turning;
  constexpr size_t kSamples = 20;
  bool turn = false;
  float heading = 0, fellHeading = 0;  // the own character's heading; when the samples were taken

  WorldDrive world(run, true);
  WalkPickAndAttackTheTroll(world, run, now, troll, picker);
  world.Add("fallen-and-named", [&] { return samples.size() >= kSamples; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              fellHeading = heading;
              turn = true;
              platform::InjectKey(w, hx::drive::kTurnLeftKey, true);
            });
  world.Add("turned-by-the-name", [&] { return turning.size() >= kSamples; },
            [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kTurnLeftKey, false); });
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  PickAfterTheFirstWalk(steps, &picker.picking);
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500));
  timing.step = std::chrono::seconds(60);
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "fallen-name-", std::move(timing));
  EXPECT_EQ(RunInTheDemoZones(run, "fallen-name-", drive,
                              [&](CHXO_Game& g, Seen& s) {
                                  now = s;
                                  picker.OnFrame(g);
                                  CharacterRecord* r = g.Data().FindCharacter(troll);
                                  CHXO_UIEventType* ui = g.UIEventIfAny();
                                  // Turning, a sample counts once the heading is a tenth of a radian off.
                                  float x = 0, y = 0, z = 0;
                                  g.OwnPose(&x, &y, &z, &heading);
                                  const bool moved = std::fabs(std::remainder(heading - fellHeading, 6.2831853f)) > 0.1f;
                                  std::vector<TagAgainstBody>* into =
                                      !turn ? (samples.size() < kSamples ? &samples : nullptr)
                                            : (moved && turning.size() < kSamples ? &turning : nullptr);
                                  if (r && r->handle && r->handle->m_pObject && ui && r->pose == 1 &&
                                      g.Models().CurrentAction(r->handle) == kDeadAction && r->nameTag >= 0 &&
                                      ui->IsNameTagShown(r->nameTag) && into) {
                                    CBRG_CharBase* model = static_cast<CBRG_CharHandle*>(r->handle->m_pObject)->m_pCharacter;
                                    float pose[6], mode[6];
                                    std::copy_n(model->GetPoseBox(), 6, pose);
                                    std::copy_n(model->GetBoundingBox(), 6, mode);
                                    const auto lying = BoxOnScreen(g, model->m_Matrix, pose);
                                    const std::optional<int> standing = BoxTopOnScreen(g, model->m_Matrix, mode);
                                    const float* tag = ui->GetNameTagItem(r->nameTag).centre;
                                    if (lying && standing)
                                      into->push_back({static_cast<int>(tag[1]), (*lying)[1], *standing, static_cast<int>(tag[0]),
                                                       (*lying)[0], (*lying)[2]});
                                  }
                              }),
            0);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  ASSERT_EQ(samples.size(), kSamples);
  for (const TagAgainstBody& s : samples) {
    const std::string where = "tag " + std::to_string(s.tag) + ", lying top " + std::to_string(s.lying) +
                              ", standing top " + std::to_string(s.standing);
    // The lying body's top is far lower on the screen than a standing troll's head.
    EXPECT_GT(s.lying - s.standing, 50) << where;
    // The name follows the lying body's top, well away from standing height.
    EXPECT_LT(std::abs(s.tag - s.lying), 25) << where;
    EXPECT_GT(std::abs(s.tag - s.standing), 50) << where;
  }
  // Turning, the camera swings round: the name stays at the lying body's top, between its sides.
  ASSERT_EQ(turning.size(), kSamples);
  for (const TagAgainstBody& s : turning) {
    const std::string where = "tag (" + std::to_string(s.tagX) + ", " + std::to_string(s.tag) + "), lying body " +
                              std::to_string(s.left) + ".." + std::to_string(s.right) + ", top " + std::to_string(s.lying);
    EXPECT_LT(std::abs(s.tag - s.lying), 25) << where;
    EXPECT_GE(s.tagX, s.left - 10) << where;
    EXPECT_LE(s.tagX, s.right + 10) << where;
  }
}

TEST_F(FightAftermathRunTest, TheFallenTrollLiesUntilItStandsUpClosesItsLootIsPickedAgainAndTheCharacterWalksOnWithTheCameraBehindAndNoBlowLosesTheTarget) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  size_t crowd = 0, walkers = 0;
  const uint32_t troll = CrowdMemberId(kZones, "troll", &crowd, &walkers);
  ASSERT_NE(troll, 0u);
  Seen now;
  NearestNpcPicker picker(troll);
  int pressesAfterStanding = -1;
  // The lost-target text in the system messages at any time of the fight; the no-target text.
  bool lostSight = false, noTargetTold = false;
  TimedWalk walk(2.0f);

  WorldDrive world(run, true);
  WalkPickAndAttackTheTroll(world, run, now, troll, picker);
  // Fallen: its model holds its fall action (the kit's dead clip, lying along the ground), its loot
// open; left open.
  world.Add("fallen",
            [&] {
              return Has(record(), "zone troll falls") && now.trollPose == 1 && now.trollAction == kDeadAction && now.lootOpen;
            },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kSlot2Key); });
  // The power pressed at the fallen troll is not spent: the zone says why and starts no cooldown.
  world.Add("power-unspent", [&] { return Has(record(), "zone power=7 target=1001: no foe") && noTargetTold; }, nullptr);
  // Up again: the zone emptied the loot's row, the window closed, and the troll stands where the
  // zone put it (on a slow machine it can still be on its way there, and the key's walk through
  // the crowd by distance passes a troll that moves meanwhile); the nearest-NPC key once more.
  world.Add("stood-up",
            [&] {
              const std::string rec = record();
              return Has(rec, "zone troll stands up again") && now.trollPose == 0 && !now.lootOpen &&
                     AtZonesPlace(rec.substr(rec.find("zone troll stands up again")), "troll", now.trollX, now.trollZ, 10.0f);
            },
            [&](const hx::drive::CHand&, platform::HWND) {
              picker.presses = 0;
              picker.picking = true;
            });
  world.Add("picked-again", [&] { return now.target == troll; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              picker.picking = false;
              pressesAfterStanding = picker.presses;
              h.Press(w, kAttackKey);
            });
  // The walk on: every frame drawn meanwhile is read back; a flat middle is kept as a picture.
  bool walking = false;
  int walkFrames = 0, flatFrames = 0;
  uint32_t lastDrawn = 0;
  world.Add("fallen-again", [&] { return Count(record(), "zone troll falls") == 2 && now.trollPose == 1; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              walk.Begin(w, now.x, now.z);
              walking = true;
            });
  world.Add("walked", [&] { return walk.Held(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              walk.End(w, now.x, now.z, now.view);
              walking = false;
            });
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  PickAfterTheFirstWalk(steps, &picker.picking);
  for (hx::drive::Step& step : steps) {
    // Acted on at once: the hold of the forward key is what the walk's readiness times.
    if (step.screen == "fallen-again" || step.screen == "walked") step.settle = std::chrono::milliseconds(0);
  }
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500));
  // The troll stands up 30 s after its fall.
  timing.step = std::chrono::seconds(60);
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "aftermath-", std::move(timing));
  EXPECT_EQ(RunInTheDemoZones(run, "aftermath-", drive,
                              [&](CHXO_Game& g, Seen& s) {
                                  CharacterRecord* r = g.Data().FindCharacter(troll);
                                  if (r) {
                                    s.trollPose = r->pose;
                                    if (r->handle) {
                                      s.trollAction = g.Models().CurrentAction(r->handle);
                                      const CBRG_Vector3 at = g.GetEntityPosition(r->handle);
                                      s.trollX = at.x;
                                      s.trollZ = at.z;
                                    }
                                  }
                                  s.lootOpen = g.IsWindowOpen(kWinLoot) != 0;
                                  s.view = OwnViewLineOf(g);
                                  now = s;
                                  lostSight = lostSight || ListText(g, kSystemMessages).find(u"lost your target") != std::u16string::npos;
                                  if (const std::u16string why = Expanded(g, 1105, {}); !why.empty())
                                    noTargetTold = noTargetTold || ListText(g, kSystemMessages).find(why) != std::u16string::npos;
                                  walk.OnFrame(g);
                                  picker.OnFrame(g);
                                  const uint32_t drawn = g.Engine().FrameTimer().m_FrameCount;
                                  if (walking && drawn != lastDrawn) {
                                    std::vector<uint32_t> argb;
                                    const uint32_t width = run.SaveScreenshot(g, "", &argb).first;
                                    ++walkFrames;
                                    if (FlatMiddle(argb, width) && flatFrames++ == 0)
                                      hx::drive::SavePixels(kShots + "/aftermath-flat-middle.png", width, argb);
                                  }
                                  lastDrawn = drawn;
                              }),
            0);
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The troll came into reach before the blows; its loot went with its return, and nothing the
  // player asked of the loot was refused.
  for (const char* line : {"zone troll comes from", "zone loot of troll is gone", "zone troll stands up again"})
    EXPECT_TRUE(Has(rec, line)) << line << "\n" << rec;
  EXPECT_FALSE(Has(rec, "no loot open")) << rec;
  // The power found no living foe: no cooldown was started.
  EXPECT_FALSE(Has(rec, "zone power=7 target=1001 -> cooldown")) << rec;
  // The attack's approach into reach ended with the first blow, without a word.
  EXPECT_FALSE(lostSight);
  // Picked again within one press a non-player character of the zone, and one more for each that
  // walks: the key steps through the crowd by distance, and a walker that changes its place in
  // that order between two presses comes round again (on a loaded machine presses are far apart).
  EXPECT_GE(pressesAfterStanding, 0);
  EXPECT_LE(pressesAfterStanding, static_cast<int>(crowd + walkers));
  // Two seconds on the forward key after the fight: 100 units at least, the camera behind, and
  // no frame meanwhile looked from inside the fallen body.
  walk.ExpectWalkedOnWithTheCameraBehind();
  EXPECT_GT(walkFrames, 0);
  EXPECT_EQ(flatFrames, 0) << "of " << walkFrames << " frames; the first: " << kShots << "/aftermath-flat-middle.png";
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

// The nearest-NPC key's picks measured where the characters stand on the screen: the distance
// from the own character to the pick, to the nearest living non-player character, to the pick
// before and to the nearest beyond that one, all on the frame the pick shows (the key compares
// with where the pick before stands when it is pressed, not where it stood when it was picked).
struct NearestPick {
  uint32_t id = 0;
  float picked = 0, nearest = 0, last = 0, nearestBeyondLast = 0;
};

// Where the living non-player characters the key may pick stand, by id.
std::vector<std::pair<uint32_t, float>> NpcDistances(CHXO_Game& g) {
  std::vector<std::pair<uint32_t, float>> out;
  for (CharacterRecord* r = g.Data().FirstCharacter(); r; r = g.Data().NextCharacter())
    if (r->loadState == 2 && r->pose != 1 && !(r->flags & 1u) && r->handle && !r->removalPending)
      out.emplace_back(r->id, std::sqrt(g.GetDistanceToEntity(r->handle, 1)));
  return out;
}

// The loot asked for again by a right click on the fallen body and its menu's "Use", round after
// round, each at its moment after the fall message: three while the fall clip plays (100, 300 and
// 500 ms after it), five 4 s after and five 10 s after. Each round closes the loot window by
// Escape, right-clicks a point of the body as the last frame drew it (one of five along its drawn
// box's long middle line: the first, the middle and the last while it falls, each of them after)
// and waits for the menu to open; while it falls the menu is closed by Escape, after it its "Use"
// is clicked and the request's arrival at the zone awaited. The points are clear of every other character's
// drawn box (the own character's too, which the camera looks past) and of the windows. After a
// "Use" the next round waits for the loot window the zone's answer opens. A round that opens no
// menu or sends no request is kept as a miss and the next goes on.
class BodyClicks {
 public:
  static constexpr int kPoints = 5;
  struct Moment {
    int ms, point;
    bool use;  // its menu's "Use" clicked; else the menu closed by Escape, which is quicker
  };
  static constexpr Moment kSchedule[] = {
      {100, 0, false},  {300, 2, false},  {500, 4, false},  {4000, 0, true},  {4000, 1, true},
      {4000, 2, true},  {4000, 3, true},  {4000, 4, true},  {10000, 0, true}, {10000, 1, true},
      {10000, 2, true}, {10000, 3, true}, {10000, 4, true}};
  static constexpr size_t kRounds = std::size(kSchedule);
  struct Round {
    int moment = 0, point = 0;
    int sinceFall = 0;  // ms from the fall to the click
    int32_t clip = -1;  // the clip the body's model played at the click
    bool fading = false;  // clicked while the model cross-faded into the fall
    bool use = true;
    bool menu = false, request = false;
    bool nodeAsDrawn = true;  // the node rays meet was placed and turned as the body drawn
    bool Met() const { return menu && (request || !use) && nodeAsDrawn; }
    std::string Describe() const {
      return "moment " + std::to_string(moment) + " ms point " + std::to_string(point) + " at " + std::to_string(sinceFall) +
             " ms (clip " + std::to_string(clip) + (fading ? ", cross-fading" : "") + "): menu " +
             (menu ? "opened" : "missed") + (use ? std::string(", request ") + (request ? "sent" : "missed") : "") +
             (nodeAsDrawn ? "" : "; the node rays meet was not turned as the body drawn");
    }
  };
  std::vector<Round> rounds;
  bool Done() const { return rounds.size() == kRounds && phase_ == Phase::kIdle; }

  // Each frame: `lying` the body's handle while it lies, `requests` the loot requests the zone has
  // taken so far.
  void OnFrame(CHXO_Game& g, CBRG_CharHandle* lying, size_t requests, bool lootOpen, bool menuOpen) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    if (lying && !fell_) fell_ = now;
    if (!fell_ || Done()) return;
    ++frames_;
    const platform::HWND w = g.Window();
    const auto since = [&](Clock::time_point t) { return std::chrono::duration_cast<std::chrono::milliseconds>(now - t).count(); };
    switch (phase_) {
      case Phase::kIdle: {
        if (rounds.size() == kRounds) return;
        const Moment& moment = kSchedule[rounds.size()];
        if (since(*fell_) < moment.ms) return;
        if (menuOpen) return;
        if (lootOpen) {
          if (!escaped_) {
            platform::InjectKey(w, platform::VK_ESCAPE, true);
            platform::InjectKey(w, platform::VK_ESCAPE, false);
            escaped_ = true;
          }
          closedFrames_ = 0;
          return;
        }
        // The Escape that closed the loot is handled whole (its key and character messages may
        // come frames apart on a loaded machine) before the click, whose menu it would close.
        if (escaped_ && ++closedFrames_ < 3) return;
        escaped_ = false;
        if (!lying) return;
        CBRG_CharBase* model = lying->m_pCharacter;
        Round r{moment.ms, moment.point, static_cast<int>(since(*fell_)), model->m_CurrentAnimation, model->m_Blending != 0, moment.use};
        // The node rays test the pose box against stands and turns as the body drawn.
        for (int row = 0; row < 4; ++row)
          for (int col = 0; col < 3; ++col)
            r.nodeAsDrawn = r.nodeAsDrawn && std::fabs(lying->m_Node.m_World.m[row][col] - model->m_Matrix.m[row][col]) < 1e-4f;
        // Aimed from the frame drawn last, which the click (taken before the next frame) picks in.
        const Point at = SpinePoint(g, *model, r.point);
        if (!at.Known()) return;
        RightClickAt(w, at.x, at.y);
        rounds.push_back(r);
        requests_ = requests;
        phase_ = Phase::kMenu;
        since_ = now;
        frames_ = 0;
        return;
      }
      case Phase::kMenu:
        if (menuOpen) {
          const Point use = MiddleOf(g.UIEventIfAny(), kFirstEntry);
          if (!use.Known()) return;
          rounds.back().menu = true;
          if (rounds.back().use) {
            LeftClickAt(w, use.x, use.y);
            phase_ = Phase::kRequest;
          } else {
            platform::InjectKey(w, platform::VK_ESCAPE, true);
            platform::InjectKey(w, platform::VK_ESCAPE, false);
            phase_ = Phase::kClosing;
          }
          since_ = now;
          frames_ = 0;
        } else if (GivenUp(since(since_))) {
          phase_ = Phase::kIdle;
        }
        return;
      case Phase::kClosing:
        if (!menuOpen || GivenUp(since(since_))) phase_ = Phase::kIdle;
        return;
      case Phase::kRequest:
        if (requests > requests_) {
          rounds.back().request = true;
          phase_ = Phase::kLoot;
          since_ = now;
          frames_ = 0;
        } else if (GivenUp(since(since_))) {
          phase_ = Phase::kIdle;
        }
        return;
      case Phase::kLoot:
        // The zone's answer opens the loot window; a click before it arrives would have its menu
        // closed by the window opening.
        if (lootOpen || GivenUp(since(since_))) phase_ = Phase::kIdle;
        return;
    }
  }

 private:
  enum class Phase { kIdle, kMenu, kClosing, kRequest, kLoot };
  // A click's answer (the menu, the zone's request) counts as missed only once the client has
  // drawn several frames since and a while has passed: a loaded machine's frames come slowly.
  bool GivenUp(int64_t ms) const { return frames_ > 10 && ms > 3000; }

  // Point `i` of five spread along the body as drawn: among the points of its drawn box's middle
  // line along its long side, at three heights within its middle half, those on the screen, under
  // no window and clear of every other character's drawn box; none when fewer than five are.
  static Point SpinePoint(CHXO_Game& g, CBRG_CharBase& model, int i) {
    const Rects others = OthersOnScreen(g, model);
    float pose[6];
    const CBRG_Matrix world = DrawnBox(model, pose);
    const bool alongX = pose[3] >= pose[5];
    std::vector<Point> clear;
    for (int k = -8; k <= 8; ++k)
      for (int up = -1; up <= 1; ++up) {
        const float f = 0.1f * static_cast<float>(k), h = 0.25f * static_cast<float>(up) * pose[4];
        CBRG_Vector3 at;
        TransformPoint(&at, world, CBRG_Vector3{pose[0] + (alongX ? f * pose[3] : 0.0f), pose[1] + h, pose[2] + (alongX ? 0.0f : f * pose[5])});
        int x = 0, y = 0;
        if (!g.WorldToScreen(at, &x, &y) || x <= 0 || x >= 800 || y <= 0 || y >= 540) continue;
        if (CHXO_UIEventType* ui = g.UIEventIfAny(); ui != nullptr && ui->GetRoot()->HitTest(x, y) != nullptr) continue;
        if (!ClearOf(others, x, y)) continue;
        clear.push_back({x, y});
      }
    if (clear.size() < static_cast<size_t>(kPoints)) return {};
    return clear[static_cast<size_t>(i) * (clear.size() - 1) / (kPoints - 1)];
  }

  std::optional<std::chrono::steady_clock::time_point> fell_;
  std::chrono::steady_clock::time_point since_;
  Phase phase_ = Phase::kIdle;
  int frames_ = 0;  // frames since the last click
  size_t requests_ = 0;
  bool escaped_ = false;
  int closedFrames_ = 0;  // frames since the loot Escape closed was seen closed
};

// The troll's health the zone told last since it stood up again (its target data, the guard's
// blows); -1 before it rose or told none.
int HealthToldSinceTheRise(const std::string& record) {
  const size_t rise = record.rfind("zone troll stands up again");
  if (rise == std::string::npos) return -1;
  int told = -1;
  std::istringstream lines(record.substr(rise));
  for (std::string line; std::getline(lines, line);) {
    const bool data = line.find("-> troll health=") != std::string::npos;
    const bool blow = line.find("strikes troll for") != std::string::npos;
    const size_t at = line.rfind("health ");
    if (data) told = std::atoi(line.c_str() + line.rfind('=') + 1);
    else if (blow && at != std::string::npos) told = std::atoi(line.c_str() + at + 7);
  }
  return told;
}

// The troll felled; right clicks at points of its body as drawn, three while its fall clip plays
// and ten after, each open its menu, whose "Use" each time sends the loot's request (BodyClicks). Then its loot
// window closed by Escape (the zone keeps the loot); a right click on
// the lying body where it is drawn, away from where it stood, opens its menu, whose "Use" asks the
// zone for the loot again; "Take all" empties it into the pack. The loot window's take-all line
// shows the loot's gold. The attack key on the body gets the zone's "You have no suitable
// target.", and the hot bar's draught is kept ("You are already at full health."): the fall left
// the own character whole. Kept targeted, the troll stands up again and shows living within a
// second: on the target panel its standing mark and the health the zone told since (whole, less
// the guard's blows as the sparring goes on), the same over it. On the way the
// nearest-NPC key's first press picks the nearest living non-player character, the next the
// nearest beyond it.
TEST_F(FightAftermathRunTest, TheNearestKeyPicksByDistanceAndTheFallenTrollsLootOpensAgainFromEveryRightClickOnItsDrawnBodyWhileItFallsAndAfterClosedByEscapeOpensAgainByAClickIsTakenAnAttackOnItIsRefusedAtFullHealthTheDraughtIsKeptAndRisenItShowsLivingWithinASecond) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  const uint32_t troll = CrowdMemberId(kZones, "troll");
  ASSERT_NE(troll, 0u);
  constexpr int kTakeAll = 175, kLootGold = 168, kSystemList = 68;
  Seen now;
  NearestNpcPicker picker(troll);
  std::vector<NearestPick> picks;
  uint32_t lastTarget = 0;
  std::u16string lootGold, systemList;
  bool menuOpen = false;
  std::vector<uint32_t> menuEntries, bodyMenu;  // the menu's entries; those of the body's menu
  Point body, firstEntry;

  WorldDrive world(run, true);
  WalkPickAndAttackTheTroll(world, run, now, troll, picker);
  BodyClicks clicks;
  world.Add("loot-fallen", [&] { return clicks.Done() && Has(record(), "zone loot of troll opens") && now.lootOpen && lootGold == u"30"; },
            [](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, platform::VK_ESCAPE, true);
              platform::InjectKey(w, platform::VK_ESCAPE, false);
            });
  world.Add("loot-closed", [&] { return !now.lootOpen && Has(record(), "zone close loot: left for later") && body.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) { RightClickAt(w, body.x, body.y); });
  world.Add("loot-menu", [&] { return menuOpen && firstEntry.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              bodyMenu = menuEntries;
              LeftClickAt(w, firstEntry.x, firstEntry.y);
            });
  world.Add("loot-again", [&] { return now.lootOpen && Has(record(), "zone loot of troll opens again") && lootGold == u"30"; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, kTakeAll); });
  // The emptied body used again from its menu: the zone's line says nothing is left on it.
  world.Add("loot-taken", [&] { return !now.lootOpen && Has(record(), "zone take all loot of troll") && body.Known() && !menuOpen; },
            [&](const hx::drive::CHand&, platform::HWND w) { RightClickAt(w, body.x, body.y); });
  world.Add("emptied-menu", [&] { return menuOpen && firstEntry.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, firstEntry.x, firstEntry.y); });
  // The attack key on the fallen troll, no foe any more: the zone says so. Then the hot bar's
  // draught, kept: the fall left the own character whole again.
  world.Add("emptied-told", [&] { return systemList.find(u"Nothing is left on the body.") != std::u16string::npos; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kAttackKey); });
  world.Add("attack-refused", [&] { return systemList.find(u"You have no suitable target.") != std::u16string::npos; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, '1'); });
  world.Add("draught-kept", [&] { return systemList.find(u"You are already at full health.") != std::u16string::npos; }, nullptr);
  // Kept targeted, the troll stands up again: the target panel shows it living (its full bar, the
  // standing mark) and the health bar over it is full.
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> rose;
  std::optional<Clock::duration> shownRisen;
  bool targetedAtRise = false;
  world.Add("risen-shown", [&] { return shownRisen.has_value(); }, nullptr);
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  PickAfterTheFirstWalk(steps, &picker.picking);
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300));
  // The troll lies 75 s here: the clicks at its body, while it falls and up to 10 s after, and the
  // loot's steps after them all need it lying, however slowly a loaded machine takes them; then
  // the rise comes within a step.
  constexpr uint32_t kLie = 75000;
  timing.step = std::chrono::seconds(100);
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "loot-", std::move(timing));
  EXPECT_EQ(RunInTheDemoZones(run, "loot-", drive,
                              [&](CHXO_Game& g, Seen& s) {
                                CharacterRecord* r = g.Data().FindCharacter(troll);
                                const int wasPose = now.trollPose;
                                if (r) s.trollPose = r->pose;
                                s.lootOpen = g.IsWindowOpen(kWinLoot) != 0;
                                now = s;
                                CHXO_UIEventType* ui = g.UIEventIfAny();
                                if (wasPose == 1 && s.trollPose == 0 && !rose) {
                                  rose = Clock::now();
                                  targetedAtRise = s.target == troll;
                                }
                                if (rose && !shownRisen && ui != nullptr && s.target == troll) {
                                  const auto* bar = dynamic_cast<const CGUI_ProgressBar*>(ui->FindWidget(885));
                                  const CGUI_Widget* standing = ui->FindWidget(888);
                                  const CGUI_Widget* fallen = ui->FindWidget(887);
                                  // The health bar over the target: its top edge samples the picture half a
                                  // step lower for each percent lost.
                                  const float top = g.HealthIndicator().Bar().vertices[1].uv0[1];
                                  const int over = static_cast<int>(std::lround(100.0f - (1.0f - top) * 200.0f));
                                  // The guard's sparring goes on once the troll stands: the health shown is
                                  // the last the zone told since the rise, whole at first.
                                  const int told = HealthToldSinceTheRise(record());
                                  if (bar && bar->IsVisible() && told > 0 && bar->GetValue() == told && over == told && standing &&
                                      standing->IsVisible() && fallen && !fallen->IsVisible())
                                    shownRisen = Clock::now() - *rose;
                                }
                                if (picker.picking && s.target != 0 && s.target != lastTarget && picks.size() < 2) {
                                  const auto all = NpcDistances(g);
                                  NearestPick p{s.target, -1.0f, 1e9f, 0.0f, 1e9f};
                                  for (const auto& [id, d] : all)
                                    if (!picks.empty() && id == picks.back().id) p.last = d;
                                  for (const auto& [id, d] : all) {
                                    if (id == s.target) p.picked = d;
                                    p.nearest = std::min(p.nearest, d);
                                    if (d > p.last && (picks.empty() || id != picks.back().id)) p.nearestBeyondLast = std::min(p.nearestBeyondLast, d);
                                  }
                                  picks.push_back(p);
                                }
                                lastTarget = s.target;
                                picker.OnFrame(g);
                                const auto* gold = ui ? dynamic_cast<const CGUI_TextBox*>(ui->FindWidget(kLootGold)) : nullptr;
                                lootGold = gold && s.lootOpen ? gold->GetText() : std::u16string();
                                systemList = ListText(g, kSystemList);
                                menuOpen = g.IsWindowOpen(kWinPopupMenu) != 0;
                                firstEntry = menuOpen ? MiddleOf(ui, kFirstEntry) : Point{};
                                menuEntries.clear();
                                for (uint32_t entry : g.m_Popup.entries)
                                  if (entry) menuEntries.push_back(entry);
                                // Where a player clicks the lying troll: on its body drawn along the ground
                                // (the box of the clip its model plays), away from where it stood.
                                body = {};
                                CBRG_CharHandle* lying = r && r->pose == 1 && r->handle && r->handle->m_pObject
                                                             ? static_cast<CBRG_CharHandle*>(r->handle->m_pObject)
                                                             : nullptr;
                                clicks.OnFrame(g, lying, Count(record(), "zone message id=0x1004"), s.lootOpen, menuOpen);
                                if (lying) {
                                  CBRG_CharBase* model = lying->m_pCharacter;
                                  float pose[6], standing[6];
                                  std::copy_n(model->GetPoseBox(), 6, pose);
                                  std::copy_n(model->GetBoundingBox(), 6, standing);
                                  body = LyingBodyOutsideTheStandingBox(g, model->m_Matrix, pose, standing, OthersOnScreen(g, *model));
                                }
                              },
                              kLie),
            0);
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive)) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  EXPECT_FALSE(Has(rec, "no loot")) << rec;
  // Every right click at the body as drawn, while it fell and after, opened its menu, and every
  // "Use" sent the loot's request.
  ASSERT_EQ(clicks.rounds.size(), BodyClicks::kRounds);
  for (const BodyClicks::Round& round : clicks.rounds) {
    EXPECT_TRUE(round.Met()) << round.Describe();
  }
  // The body's menu is its "Use"; the loot asked for again through it, then taken whole.
  EXPECT_EQ(bodyMenu, std::vector<uint32_t>{170});
  EXPECT_TRUE(Has(rec, "zone message id=0x1004 length=12")) << rec;
  EXPECT_TRUE(Has(rec, "zone take all loot of troll -> slot=89 draughts=2 gold=30")) << rec;
  EXPECT_TRUE(Has(rec, "zone use entity=" + std::to_string(troll) + ": emptied body -> text 5008")) << rec;
  // The attack on the fallen troll found no foe; the draught was kept at full health.
  EXPECT_TRUE(Has(rec, "target=" + std::to_string(troll) + ": no foe")) << rec;
  EXPECT_TRUE(Has(rec, "zone draught: already at full health, kept")) << rec;
  EXPECT_FALSE(Has(rec, "zone draught from")) << rec;
  // The key's first press picked the nearest, the next the nearest beyond it (give or take the
  // few units the walkers go between the press and the frame that shows the pick).
  ASSERT_GE(picks.size(), 2u);
  EXPECT_LE(picks[0].picked, picks[0].nearest + 15.0f) << "picked " << picks[0].id;
  EXPECT_LE(picks[1].picked, picks[1].nearestBeyondLast + 15.0f) << "picked " << picks[1].id;
  EXPECT_GE(picks[1].picked, picks[1].last - 15.0f) << "picked " << picks[1].id << " after " << picks[0].id;
  // Risen while targeted, the troll showed living within a second.
  EXPECT_TRUE(targetedAtRise);
  ASSERT_TRUE(shownRisen.has_value());
  EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(*shownRisen).count(), 1000);
}

}  // namespace
}  // namespace hx::test
