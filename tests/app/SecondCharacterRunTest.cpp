// The client in the world beside a second character the zone server plays: it appears near the
// own character, walks a square, is targeted by the nearest-player key (the zone records the
// request and answers with a cooldown that dims a hot-bar slot), sits and leaves, fading out.
// Targeted, it waves: its model plays the wave out and the idle clip again, standing, with no
// movement message between. Seen from the own character standing where it entered. Checked in the screenshots against the
// last one, taken once the character is forgotten, within the box the client projects the
// character to: the character at successive places with its name tag, its radar marker moving,
// then blended out. Ports the system gives, so it runs beside the other runs of the client.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "gui/Widget.h"
#include "platform/sys/Sys.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Second.h"
#include "tools/writers/CharacterWriters.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr uint32_t kSecond = hx::server::SecondCharacter::kId;

constexpr int kPowerSlotWidget = 25;  // the demo hot bar's second slot (window 6, slots 24-33)

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Pixels of a screenshot region: how many pass a test, their mean place and their extent.
struct Region {
  int x0, y0, x1, y1;
};
struct Found {
  int count = 0;
  double x = 0, y = 0;
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  int totalDifference = 0;
};
int Channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
  return d;
}
Found Find(const DemoPixels& shot, const DemoPixels& empty, Region r, const std::function<bool(uint32_t, int)>& test) {
  Found f;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const uint32_t c = shot.At(x, y);
      const int d = Difference(c, empty.At(x, y));
      if (!test(c, d)) continue;
      ++f.count;
      f.x += x;
      f.y += y;
      f.totalDifference += d;
      f.left = std::min(f.left, x);
      f.right = std::max(f.right, x);
      f.top = std::min(f.top, y);
      f.bottom = std::max(f.bottom, y);
    }
  if (f.count) f.x /= f.count, f.y /= f.count;
  return f;
}
// The radar widget (35) and the world below the head-up display.
constexpr Region kRadar{673, 85, 792, 204}, kWorld{300, 240, 700, 560};
// A player's radar marker (dark purple) under the radar's tint; the map shows green.
bool RadarMarker(uint32_t c, int) { return Channel(c, 8) < 0x30 && Channel(c, 0) > 0x50 && Channel(c, 16) < 0x50; }
// What differs from the shot without the second character.
bool Changed(uint32_t, int d) { return d > 40; }
// The name tag's yellow letters where the shot differs: the small font's letters blend to a dim
// yellow with red and green about equal (the belt buckle's brass is redder).
bool TagLetter(uint32_t c, int d) {
  return d > 40 && Channel(c, 16) > 100 && Channel(c, 8) > 100 && Channel(c, 0) < 50 &&
         std::abs(Channel(c, 16) - Channel(c, 8)) < 20;
}

// What the client knew of the second character on one pass of the frame hook, and where it
// showed it.
struct SecondSeen {
  bool known = false, modelled = false, targeted = false, removing = false;
  uint8_t pose = 0;
  float x = 0, z = 0;
  float alpha = 1;  // as the last update set it while removing
  ScreenBox box;
  // Its model: the clip of the primary layer, whether a cross-fade runs, the model's clock and
  // how far into the clip it is, and the clip's length.
  int32_t clip = -1;
  bool blending = false;
  float time = 0, inClip = 0, clipLength = 0;
};

// The system tick the client (and the servers beside it) read. It can be held still at a point
// of the character's fading out until a frame drawn there has been seen: however slowly the client
// draws, a frame shows the character half faded. It can be paced: it then runs at most the
// client's longest game-clock step past the tick of the last frame, so a client drawing a frame or
// two a second plays a clip out in the time the zone counts. It never runs backwards nor jumps:
// what it held back stays behind the system's tick.
class HeldTick {
 public:
  static constexpr uint32_t kFrameStepMs = 75;  // the engine's frame timer's longest step

  HeldTick() {
    platform::SetTickSourceForTest([this] { return Read(); });
  }
  ~HeldTick() { platform::SetTickSourceForTest(nullptr); }
  HeldTick(const HeldTick&) = delete;
  HeldTick& operator=(const HeldTick&) = delete;
  // Holds the clock at `tick` once it gets there (at once when it is past); the tick held.
  uint32_t HoldAt(uint32_t tick) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t now = Monotonic() - m_behind;
    m_at = static_cast<int32_t>(tick - now) > 0 ? tick : now;
    m_holding = true;
    return m_at;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holding = false;
  }
  void Pace(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frameAt = Monotonic() - m_behind;
    m_pacing = on;
  }
  // Called once a frame: a paced clock may run one more step.
  void OnFrame() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frameAt = Monotonic() - m_behind;
  }

 private:
  // The system's tick as the platform reads it (the source is called under its lock).
  static uint32_t Monotonic() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
  }
  uint32_t Read() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t now = Monotonic() - m_behind;
    uint32_t tick = now;
    if (m_holding && static_cast<int32_t>(tick - m_at) > 0) tick = m_at;
    const uint32_t paced = m_frameAt + kFrameStepMs;
    if (m_pacing && static_cast<int32_t>(tick - paced) > 0) tick = paced;
    m_behind += now - tick;
    return tick;
  }
  std::mutex m_mutex;
  uint32_t m_behind = 0;  // how far the clock is behind the system's tick
  uint32_t m_at = 0, m_frameAt = 0;
  bool m_holding = false, m_pacing = false;
};

// The model's playback as the last update left it.
void ReadPlayback(const CharacterRecord& r, SecondSeen* s) {
  if (!r.handle || r.handle->m_Type != 2 || !r.handle->m_pObject) return;
  CBRG_CharBase* c = static_cast<CBRG_CharHandle*>(r.handle->m_pObject)->m_pCharacter;
  if (!c || !c->m_pModel || !c->m_pSkeleton) return;
  s->clip = c->m_CurrentAnimation;
  s->blending = c->m_Blending != 0;
  s->time = c->m_AnimTimer.GetTime();
  s->inClip = s->time - c->m_pModel->PlayState().startTime;
  s->clipLength = s->clip >= 0 ? c->m_pSkeleton->ClipDuration(static_cast<uint32_t>(s->clip)) : 0.0f;
}

class SecondCharacterRunTest : public DemoDriveSuite<SecondCharacterRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

TEST_F(SecondCharacterRunTest, SecondCharacterWalksTheSquareTheNearestKeyTargetsItTheZoneRecordsItsCooldownDimsTheHotBarSlotThenItSitsAndFadesOut) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const auto record = [&run] { return run.Record(); };
  WorldDrive world(run, true);
  std::vector<SecondSeen> seen;
  DrawnState<SecondSeen> drawn;  // what the frame on the screen shows
  // The own character's place and how many frames in a row it has stood there.
  float ownX = 0, ownZ = 0;
  int ownStillFrames = 0;
  // The client shows the character standing at the corner the zone last sent it to, seen from
  // the own character standing still (the camera follows it).
  const auto shownAt = [&](uint32_t corner) {
    const float* c = hx::server::SecondCharacter::kCorners[corner % hx::server::SecondCharacter::kCornerCount];
    const std::optional<SecondSeen>& shown = drawn.Drawn();
    return shown && shown->modelled && std::lround(shown->x) == std::lround(c[0]) &&
           std::lround(shown->z) == std::lround(c[1]) && ownStillFrames >= 5;
  };
  world.Add("second-corner-1", [&] { return Has(record(), "zone second corner=1") && shownAt(1); }, nullptr);
  // Each corner is a step of its own, so that no two steps lie more than a corner apart.
  world.Add("second-corner-2", [&] { return Has(record(), "zone second corner=2") && shownAt(2); }, nullptr);
  world.Add("second-corner-3", [&] { return Has(record(), "zone second corner=3") && shownAt(3); }, nullptr);
  world.Add("second-walked", [&] { return Has(record(), "zone second waits") && shownAt(4); },
      [](const hx::drive::CHand&, platform::HWND w) {
        platform::InjectKey(w, platform::VK_F1 + 5, true);  // the nearest-player key (F6)
        platform::InjectKey(w, platform::VK_F1 + 5, false);
      });
  uint32_t slotAlphaBefore = 0, slotAlphaTargeted = 0xFF;
  // Shown once the client has the cooldown and dims the power's slot.
  world.Add("second-targeted",
            [&] {
              return Has(record(), "zone target request source=1001 target=" + std::to_string(kSecond)) &&
                     slotAlphaTargeted <= 0x80;
            },
            nullptr);
  // The wave: a frame drawn while the model leans (the wave clip playing, past its cross-fade in),
  // then one drawn with the idle clip back, within the wave's length and the cross-fade out of
  // it of the model's clock, with no movement message between.
  constexpr int32_t kWaveClip = hx::data::CharacterKit::kWaveClip, kIdleClip = hx::data::CharacterKit::kIdleClip;
  std::vector<uint32_t> waving, idleAgain;
  float wavingLean = 0, waveStart = -1, idleAt = -1, waveLength = 0, lastStep = 0;
  size_t movesAtWave = 0, movesAtIdle = 0;
  const auto moves = [&] {
    size_t n = 0;
    for (size_t at = record().find("zone second stands"); at != std::string::npos; at = record().find("zone second stands", at + 1)) ++n;
    return n;
  };
  world.Add("second-waved",
            [&] { return Has(record(), "zone second waves") && !waving.empty() && !idleAgain.empty(); }, nullptr);
  // Once the client shows it seated (a loaded client takes the sitting in late).
  world.Add("second-seated",
            [&] {
              const std::optional<SecondSeen>& shown = drawn.Drawn();
              return Has(record(), "zone second sits") && shown && shown->modelled && shown->pose == 2 && !shown->removing;
            },
            nullptr);
  bool goneAfterRemoval = false;
  world.Add("second-gone", [&] { return goneAfterRemoval; }, nullptr);
  // The own character stays where it entered, the place the second character turns towards: the
  // entry's forward walk is left out.
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world") step.act = nullptr;
  // Each screen is taken 300 ms after it showed. The fading lasts a second, too short for a screen
  // of the drive on a slow client: the frame hook keeps, of the frames drawn with the character
  // blended between 0.15 and 0.75 (as the update before each frame set it), the one nearest 0.45.
  // A client drawing a frame or two a second may draw none in that second: once the update that
  // starts the fading has run, the clock is held at 0.45 until a frame drawn there was seen.
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "second-",
                          world.Timing(std::chrono::seconds(3), std::chrono::milliseconds(300)));
  std::set<std::pair<int, int>> places;
  std::map<std::string, ScreenBox> boxAtShot;  // where the client showed the character, per screenshot
  std::vector<uint32_t> blended;  // the frame of the character half faded
  float blendedAlpha = 0;
  HeldTick tick;
  bool paced = false;
  bool fadeHeld = false;
  bool radarLoaded = false, onRadar = false, radarOpened = false, radarOpenAtEntry = false;
  {
    hx::server::ServerOptions options = run.ServerOptions("second-");
    // Ten seconds a corner: the zone starts the walk once the client asks for the character's
    // model; a client under the sanitizers on a busy machine draws a frame or two a second and
    // needs that long to show it standing at each corner.
    options.secondStepMs = 10000;
    // Time to show the wave a second after the target request and the idle clip after it. A frame
    // moves the model's clock by at most a step, so from the wave until the idle clip is back the
    // clock is paced by the frames: the zone counts to the sitting in the time the model plays in.
    options.secondSitAfterMs = 10000;
    options.secondWaveAfterMs = 1000;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& game, int frame) {
                                SecondSeen s;
                                tick.OnFrame();
                                if (!paced && Has(record(), "zone second waves")) {
                                  tick.Pace(true);
                                  paced = true;
                                }
                                float x = 0, y = 0, z = 0, heading = 0;
                                if (game.m_bInWorld && game.OwnPose(&x, &y, &z, &heading)) {
                                  ownStillFrames = std::fabs(x - ownX) < 0.01f && std::fabs(z - ownZ) < 0.01f ? ownStillFrames + 1 : 0;
                                  ownX = x;
                                  ownZ = z;
                                }
                                radarLoaded = radarLoaded || game.Radar().IsLoaded();
                                onRadar = onRadar || game.Radar().FindMarker(kSecond) != nullptr;
                                s.box = ScreenBoxOf(game, game.Data().FindCharacter(kSecond));
                                if (CharacterRecord* r = game.Data().FindCharacter(kSecond)) {
                                  s.known = true;
                                  s.modelled = r->handle != nullptr;
                                  s.targeted = game.Data().m_pTarget == r;
                                  s.removing = r->removalPending != 0;
                                  if (s.removing && !fadeHeld) {
                                    fadeHeld = true;
                                    const uint32_t held = tick.HoldAt(r->removalStart + 550);
                                    if (CHXO_Game::FadeAlpha(held, r->removalStart) < 0.15f) tick.Release();
                                  }
                                  if (s.removing) s.alpha = CHXO_Game::FadeAlpha(game.Services().clock->Now(), r->removalStart);
                                  s.pose = r->pose;
                                  ReadPlayback(*r, &s);
                                  s.x = r->x;
                                  s.z = r->z;
                                  if (s.modelled) places.insert({static_cast<int>(std::lround(r->x)), static_cast<int>(std::lround(r->z))});
                                } else if (!seen.empty() && seen.back().removing) {
                                  goneAfterRemoval = true;
                                }
                                if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld && !radarOpened) {
                                  radarOpenAtEntry = ui->IsWindowOpen(kUiRadar) != 0;  // the default layout
                                  game.ZoomRadar(1);  // two steps in: a sixteenth of the map, 750 units across
                                  game.ZoomRadar(1);
                                  radarOpened = true;
                                }
                                if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && !drive.Done())
                                  if (CGUI_Widget* slot = ui->FindWidget(kPowerSlotWidget)) {
                                    const uint32_t alpha = slot->GetColour() >> 24;
                                    if (!Has(record(), "zone cooldown")) slotAlphaBefore = alpha;
                                    else slotAlphaTargeted = std::min(slotAlphaTargeted, alpha);
                                  }
                                if (!seen.empty() && seen.back().time > 0 && s.time > seen.back().time)
                                  lastStep = std::max(lastStep, waveStart >= 0 && idleAt < 0 ? s.time - seen.back().time : 0.0f);
                                seen.push_back(s);
                                drawn.Pass(game, s);
                                if (const std::optional<SecondSeen>& shown = drawn.Drawn(); shown && shown->pose == 0) {
                                  if (shown->clip == kWaveClip && !shown->blending) {
                                    if (waveStart < 0) {
                                      waveStart = shown->time - shown->inClip;
                                      waveLength = shown->clipLength;
                                      movesAtWave = moves();
                                    }
                                    // The lean is greatest at an eighth of the clip and every quarter after it.
                                    const float lean = std::fabs(std::sin(4.0f * 3.14159265f * shown->inClip / std::max(shown->clipLength, 0.001f)));
                                    if (idleAt < 0 && lean > wavingLean) {
                                      run.SaveScreenshot(game, "second-waving.png", &waving);
                                      wavingLean = lean;
                                    }
                                  } else if (waveStart >= 0 && idleAt < 0 && shown->clip == kIdleClip && !shown->blending) {
                                    idleAt = shown->time;
                                    tick.Pace(false);
                                    movesAtIdle = moves();
                                    run.SaveScreenshot(game, "second-idle-again.png", &idleAgain);
                                    boxAtShot["second-idle-again.png"] = shown->box;
                                  }
                                }
                                if (const std::optional<SecondSeen>& shown = drawn.Drawn();
                                    shown && shown->removing && shown->modelled && shown->alpha >= 0.15f && shown->alpha <= 0.75f &&
                                    (blended.empty() || std::fabs(shown->alpha - 0.45f) < std::fabs(blendedAlpha - 0.45f))) {
                                  run.SaveScreenshot(game, "second-blended.png", &blended);
                                  blendedAlpha = shown->alpha;
                                  tick.Release();
                                }
                                const size_t shots = drive.Shots().size();
                                drive.OnFrame(game, frame);
                                if (drive.Shots().size() > shots && drawn.Drawn()) boxAtShot[drive.Shots().back()] = drawn.Drawn()->box;
                              }),
                      0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  // The zone answered the client's request for the unknown character with its model data and
  // recorded the nearest-player key's target request.
  EXPECT_TRUE(Has(rec, "zone unknown entity request id=" + std::to_string(kSecond) + " -> model data")) << rec;
  EXPECT_TRUE(Has(rec, "zone target request source=1001 target=" + std::to_string(kSecond))) << rec;
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  // The target request started the hot-bar power's cooldown: its slot dimmed to a quarter to half.
  EXPECT_TRUE(Has(rec, "zone cooldown power=7 seconds=10")) << rec;
  EXPECT_EQ(slotAlphaBefore, 0xFFu);
  EXPECT_GE(slotAlphaTargeted, 0x3Fu);
  EXPECT_LE(slotAlphaTargeted, 0x80u);
  // The client had the character modelled at every corner of the square, targeted it, saw it
  // seated, then removing, then forgot it.
  for (const auto& corner : hx::server::SecondCharacter::kCorners)
    EXPECT_TRUE(places.count({static_cast<int>(corner[0]), static_cast<int>(corner[1])}))
        << "corner " << corner[0] << "," << corner[1];
  bool targeted = false, seated = false, removing = false;
  for (const SecondSeen& s : seen) {
    targeted = targeted || s.targeted;
    seated = seated || (s.modelled && s.pose == 2);
    removing = removing || s.removing;
  }
  EXPECT_TRUE(targeted);
  EXPECT_TRUE(seated);
  EXPECT_TRUE(removing);
  EXPECT_TRUE(goneAfterRemoval);
  EXPECT_TRUE(radarLoaded) << run.Logs();
  EXPECT_TRUE(onRadar);
  EXPECT_TRUE(radarOpenAtEntry);
  // The screenshots by name; the last, taken after the character was forgotten, is the world
  // without it.
  const auto& shots = drive.ShotPixels();
  ASSERT_EQ(shots.size(), drive.Shots().size());
  const auto shot = [&](const std::string& name) {
    for (size_t i = 0; i < shots.size(); ++i)
      if (Has(drive.Shots()[i], name + ".png")) return DemoPixels(shots[i], static_cast<int>(drive.ShotWidth()));
    ADD_FAILURE() << "no screenshot " << name;
    return DemoPixels(shots.back(), static_cast<int>(drive.ShotWidth()));
  };
  const DemoPixels gone = shot("second-gone");
  // Where the client showed the character in a screenshot, widened by a margin for its edges.
  const auto boxOf = [&](const std::string& name) {
    for (const auto& [file, b] : boxAtShot)
      if (Has(file, name + ".png")) return b;
    ADD_FAILURE() << "no place for " << name;
    return ScreenBox{};
  };
  const auto around = [](const ScreenBox& b) {
    constexpr int kMargin = 10;
    return Region{std::max(0, b.x0 - kMargin), std::max(0, b.y0 - kMargin), std::min(800, b.x1 + kMargin),
                  std::min(600, b.y1 + kMargin)};
  };
  const ScreenBox at1 = boxOf("second-corner-1"), at3 = boxOf("second-corner-3"), atWalked = boxOf("second-walked");
  ASSERT_TRUE(at1.OnScreen() && at3.OnScreen() && atWalked.OnScreen());
  // The character shows at successive places: right of the own character, then straight ahead
  // of it (mostly hidden behind it), then right and farther, facing along the view (so not
  // side-on). Its pixels lie where the client places it.
  const Found corner1 = Find(shot("second-corner-1"), gone, around(at1), Changed);
  const Found corner3 = Find(shot("second-corner-3"), gone, around(at3), Changed);
  const Found walked = Find(shot("second-walked"), gone, around(atWalked), Changed);
  EXPECT_GT(corner1.count, 2000);
  EXPECT_GT(corner3.count, 100);
  EXPECT_GT(walked.count, 1500);
  EXPECT_GT(walked.right - walked.left, 30) << "side-on";
  EXPECT_NEAR(corner1.x, at1.x, 15.0);
  EXPECT_NEAR(walked.x, atWalked.x, 15.0);
  EXPECT_GT(at1.x - at3.x, 40);
  EXPECT_GT(atWalked.x - at3.x, 40);
  EXPECT_GT(at1.y1 - atWalked.y1, 6) << "nearer stands lower on the screen";
  // Its name tag's letters show over it.
  const Found tag = Find(shot("second-walked"), gone, around(atWalked), TagLetter);
  EXPECT_GT(tag.count, 15);
  EXPECT_LT(tag.bottom - tag.top, 14) << "one line of letters";
  // On the radar: its marker at each corner, moving with it, and none once it is gone.
  const Found radar1 = Find(shot("second-corner-1"), gone, kRadar, RadarMarker);
  const Found radar3 = Find(shot("second-corner-3"), gone, kRadar, RadarMarker);
  const Found radarWalked = Find(shot("second-walked"), gone, kRadar, RadarMarker);
  EXPECT_GT(radar1.count, 30);
  EXPECT_GT(radar3.count, 30);
  EXPECT_GT(radarWalked.count, 30);
  EXPECT_EQ(Find(gone, gone, kRadar, RadarMarker).count, 0);
  EXPECT_GT(std::hypot(radar1.x - radar3.x, radar1.y - radar3.y), 5.0);
  // Fading: the same figure as when seated, but blended with the ground behind it. Compared on
  // the lower third of the figure as it sat, below its name tag and the resting glow over its
  // head.
  const ScreenBox atSeated = boxOf("second-seated");
  const Region body{atSeated.x0, atSeated.y0 + 2 * (atSeated.y1 - atSeated.y0) / 3, atSeated.x1, atSeated.y1};
  const Found seatedShot = Find(shot("second-seated"), gone, body, Changed);
  ASSERT_FALSE(blended.empty()) << "no frame showed the character fading";
  const Found fading = Find(DemoPixels(blended, static_cast<int>(drive.ShotWidth())), gone, body,
                            [](uint32_t, int d) { return d > 10; });
  ASSERT_GT(seatedShot.count, 0);
  ASSERT_GT(fading.count, seatedShot.count / 8) << "at alpha " << blendedAlpha;
  EXPECT_LT(fading.totalDifference / fading.count + 5, seatedShot.totalDifference / seatedShot.count)
      << "at alpha " << blendedAlpha;
  // The resting glow over the seated character's head is blended over the scene: the ground and
  // the hill behind show through it in many shades, where an opaque sprite is one flat colour.
  // Compared with the last shot, so a glow left behind once the character is gone fails too.
  // The glow stays where the head is when standing (the targeted shot, at the same place), above
  // the lowered seated body.
  const ScreenBox standing = boxOf("second-targeted");
  ASSERT_TRUE(standing.OnScreen());
  const int seatedHeight = standing.y1 - standing.y0;
  const Region glow{standing.x - seatedHeight / 4, standing.y1 - seatedHeight * 27 / 20, standing.x + seatedHeight / 4,
                    standing.y1 - seatedHeight * 11 / 10};
  std::set<uint32_t> glowShades;
  const Found glowShot = Find(shot("second-seated"), gone, glow, [&glowShades](uint32_t c, int d) {
    if (d <= 10) return false;
    glowShades.insert(c & 0xFFFFFFu);
    return true;
  });
  const int glowArea = (glow.x1 - glow.x0) * (glow.y1 - glow.y0);
  EXPECT_GT(glowShot.count, glowArea / 4) << "no glow over the seated character at " << glow.x0 << "," << glow.y0;
  EXPECT_GT(glowShades.size(), 30u) << "the glow hides the scene behind it: " << glowShades.size() << " shades in "
                                    << glow.x0 << "," << glow.y0 << " - " << glow.x1 << "," << glow.y1;
  // In the targeted screenshot the hot bar (at its own place: no place is stored) shows the
  // power's slot (the second) dimmed: its icon's contrast falls as the empty slot behind it
  // shows through; the sword's slot beside it is drawn as before.
  const auto contrast = [](const DemoPixels& p, int x0, int y0) {
    double sum = 0, squares = 0;
    const int n = 26 * 26;
    for (int y = y0; y < y0 + 26; ++y)
      for (int x = x0; x < x0 + 26; ++x) {
        const uint32_t c = p.At(x, y);
        const double grey = (Channel(c, 0) + Channel(c, 8) + Channel(c, 16)) / 3.0;
        sum += grey;
        squares += grey * grey;
      }
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
  };
  const DemoPixels walkedShot = shot("second-walked"), targetedShot = shot("second-targeted");
  const double powerBefore = contrast(walkedShot, 458, 568), powerTargeted = contrast(targetedShot, 458, 568);
  const double swordBefore = contrast(walkedShot, 496, 568), swordTargeted = contrast(targetedShot, 496, 568);
  EXPECT_LT(powerTargeted, powerBefore * 0.6) << "the power's slot is not dimmed: " << powerBefore << " -> " << powerTargeted;
  EXPECT_NEAR(swordTargeted, swordBefore, swordBefore * 0.1) << "the sword's slot changed";
  // The wave played out and the idle clip came back within the wave's length and the 0.3 s
  // cross-fade (and the updates that saw their ends), with no movement message
  // between; the leaning frame's figure differs from the standing one.
  ASSERT_GE(waveStart, 0.0f) << "the model never played the wave";
  ASSERT_GE(idleAt, 0.0f) << "the model stayed on the wave";
  EXPECT_GT(waveLength, 0.5f);
  // The clip's end and the cross-fade's are each seen at the first update after them.
  EXPECT_LE(idleAt - waveStart, waveLength + 0.3f + 2 * lastStep + 0.05f) << "step " << lastStep;
  EXPECT_EQ(movesAtIdle, movesAtWave);
  ASSERT_FALSE(waving.empty());
  ASSERT_FALSE(idleAgain.empty());
  EXPECT_GT(wavingLean, 0.5f) << "no frame showed the lean";
  const ScreenBox atIdle = boxOf("second-idle-again");
  ASSERT_TRUE(atIdle.OnScreen());
  const DemoPixels wavingShot(waving, static_cast<int>(drive.ShotWidth())), idleShot(idleAgain, static_cast<int>(drive.ShotWidth()));
  const Found leaning = Find(wavingShot, idleShot, around(atIdle), [](uint32_t, int d) { return d > 40; });
  EXPECT_GT(leaning.count, 150) << "the leaning figure looks like the standing one";
  const Found upright = Find(idleShot, gone, around(atIdle), Changed);
  EXPECT_GT(upright.count, 1500) << "no figure standing where it waved";
  EXPECT_NEAR(upright.x, atIdle.x, 15.0) << "the figure is not upright over its spot";
}

}  // namespace
}  // namespace hx::test
