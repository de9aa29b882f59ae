// The client in Greenhill against the local servers, steered as a player into the village: the
// character walks straight at a house's south wall and stops before it, never crossing it; turned
// round with its back to the wall, the camera behind it is held on the character's side of the
// wall and the character shows in its frame. Round the house to its north side, facing south
// across it towards the guard's sparring with the troll: no fight number is drawn over the house
// that hides its point. The servers take free ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdemo/World.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
constexpr uint32_t kGreenhill = 1;

class BuildingWallsRunTest : public DemoDriveSuite<BuildingWallsRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

// The village's house whose south wall faces the start (100, 100) nearest.
const hx::demo::VillageHouse& HouseNearestTheStart() {
  const hx::demo::VillageHouse* best = nullptr;
  float nearest = 1e30f;
  for (const hx::demo::VillageHouse& h : hx::demo::kVillageHouses) {
    const float d = std::hypot(h.x - 100.0f, h.z - h.size->d / 2 - 100.0f);
    if (d < nearest) {
      nearest = d;
      best = &h;
    }
  }
  return *best;
}

// A fight number alive in a frame: the screen box its text can take (its rise included) and
// whether the house stands between the eye and the number's point (the chest above the feet).
struct NumberSpot {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool hidden = false;
};

// What one frame placed: the own character's feet, the camera's eye and where the character's
// chest shows on the screen; the other characters' fight numbers.
struct Placed {
  float ownX = 0, ownZ = 0, cameraX = 0, cameraZ = 0, ownY = 0;
  int32_t chestX = -1, chestY = -1;
  // The own model drawn whole: not faded (the camera pressed against the wall comes so close
  // that the model fades out, and it fades in again over frames once the camera draws back).
  bool ownWhole = false;
  std::vector<NumberSpot> numbers;
};

// Whether the segment from `a` to `b` passes through the box lo..hi (slabs).
bool SegmentCrossesBox(const CBRG_Vector3& a, const CBRG_Vector3& b, const CBRG_Vector3& lo, const CBRG_Vector3& hi) {
  float t0 = 0.0f, t1 = 1.0f;
  const float from[3] = {a.x, a.y, a.z}, way[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
  for (int k = 0; k < 3; ++k) {
    if (std::abs(way[k]) < 1e-6f) {
      if (from[k] < low[k] || from[k] > high[k]) return false;
      continue;
    }
    float n = (low[k] - from[k]) / way[k], f = (high[k] - from[k]) / way[k];
    if (n > f) std::swap(n, f);
    t0 = std::max(t0, n);
    t1 = std::min(t1, f);
    if (t0 > t1) return false;
  }
  return true;
}

// A fight number's own red over the house: bright red, little green or blue.
bool NumberRed(uint32_t c) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
  return r > 0xD0 && g < 0x30 && b < 0x30;
}

// The own character's tunic in the daylight: a clear blue.
bool TunicBlue(uint32_t c) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
  return b > 0x60 && b > r + 0x28 && b > g + 0x20;
}

TEST_F(BuildingWallsRunTest, WalkingIntoAHouseStopsBeforeItsWallTheCameraBehindStaysOnTheCharactersSideAndNoFightNumberShowsOverTheHouseHidingIt) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const hx::demo::VillageHouse& house = HouseNearestTheStart();
  const float wallZ = house.z - house.size->d / 2, halfWidth = house.size->w / 2;
  CHXO_Game* game = nullptr;
  const auto scene = [&] { return game ? game->FrontEnd().sceneEntry.sceneId : 0u; };
  Placed now;
  std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
  const auto standing = [&] { return std::chrono::steady_clock::now() - movedAt > std::chrono::milliseconds(800); };
  // From the start up the path, then to a point 400 before the wall's middle and on straight at
  // the house's middle, behind the wall: the walk cannot arrive there.
  hx::drive::CWalk toWall{{-117.0f, 492.0f}, {-333.0f, 883.0f}, {-550.0f, 1275.0f}, {house.x, wallZ - 400.0f}, {house.x, house.z}};
  // Stopped at the wall: turned round and a few steps away from it, its back to the wall.
  hx::drive::CWalk away;
  int phase = 0;  // 0 walking at the wall, 1 walking away, 2 walking round the house, 3 north
                  // of it facing south across it
  // Round the house's west end to its north side, then a step south: facing the fight across it.
  const float west = house.x - halfWidth - 150.0f, north = house.z + house.size->d / 2;
  hx::drive::CWalk round{{west, wallZ - 90.0f}, {west, north + 250.0f}, {house.x, north + 250.0f}, {house.x, north + 150.0f}};
  // The furthest north the character came while walking at the house, where it stopped, and the
  // camera's furthest north once it turned its back to the wall.
  float ownNorth = -1e30f, cameraNorth = -1e30f, wanted = 0.0f;
  Placed stopped, backed;
  DrawnState<Placed> drawn;
  std::map<std::string, Placed> atShot;
  WorldDrive world(run, true);
  world.Add("walls-stopped", [&] { return phase == 0 && toWall.Passed() >= 4 && standing(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              toWall.Stop(w);
              stopped = now;
              away = hx::drive::CWalk{{now.ownX, now.ownZ - 90.0f}};
              phase = 1;
            },
            std::chrono::milliseconds(0));
  world.Add("walls-back", [&] { return phase == 1 && away.Arrived() && standing() && now.ownWhole; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              away.Stop(w);
              backed = now;
              phase = 2;
            },
            std::chrono::milliseconds(0));
  // A frame on the screen drawn with a number alive whose point the house hides.
  const auto hiddenNumber = [&drawn] {
    if (!drawn.Drawn()) return false;
    const std::vector<NumberSpot>& numbers = drawn.Drawn()->numbers;
    return std::any_of(numbers.begin(), numbers.end(), [](const NumberSpot& n) {
      return n.hidden && n.x0 >= 0 && n.x1 < 800 && n.y0 >= 0 && n.y1 < 540;
    });
  };
  world.Add("walls-north", [&] { return phase == 2 && round.Arrived() && standing(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              round.Stop(w);
              phase = 3;
            },
            std::chrono::milliseconds(0));
  world.Add("walls-numbers-hidden", [&] { return phase == 3 && hiddenNumber(); }, nullptr,
            std::chrono::milliseconds(0));
  bool walking = false;
  hx::drive::CDrive drive(std::move(hand), world.TakeStepsForAWalk(&walking), kShots, "walls-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("walls-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                game = &g;
                                float x = 0, y = 0, z = 0, heading = 0;
                                if (g.m_bInWorld && scene() == kGreenhill && g.OwnPose(&x, &y, &z, &heading)) {
                                  if (std::abs(x - now.ownX) >= 0.5f || std::abs(z - now.ownZ) >= 0.5f)
                                    movedAt = std::chrono::steady_clock::now();
                                  const CBRG_Vector3 eye = g.Engine().Camera().m_world.GetRow(3);
                                  now = Placed{};
                                  now.ownX = x;
                                  now.ownZ = z;
                                  now.cameraX = eye.x;
                                  now.cameraZ = eye.z;
                                  if (!g.WorldToScreen(CBRG_Vector3{x, y + 60.0f, z}, &now.chestX, &now.chestY)) now.chestX = now.chestY = -1;
                                  wanted = g.Engine().Camera().m_distance;
                                  now.ownY = y;
                                  if (ObjectHandle* own = g.Models().OwnModel(); own && own->m_pObject) {
                                    const CBRG_CharBase* body = static_cast<CBRG_CharHandle*>(own->m_pObject)->m_pCharacter;
                                    now.ownWhole = body && body->m_Alpha == 1.0f && body->m_FadeInAlpha == 1.0f;
                                  }
                                  // The fight numbers over other characters: the house's box stands
                                  // from below the ground at its wall to the top of its walls.
                                  const CBRG_Vector3 lo{house.x - halfWidth, stopped.ownY - 40.0f, house.z - house.size->d / 2};
                                  const CBRG_Vector3 hi{house.x + halfWidth, stopped.ownY + house.size->h, house.z + house.size->d / 2};
                                  const CBRG_Vector3 fullEye = g.Engine().Camera().m_world.GetRow(3);
                                  g.Data().FirstCombatText();
                                  for (CombatText* t = g.Data().NextCombatText(); t; t = g.Data().NextCombatText()) {
                                    if (!t->entity || !t->entity->handle || t->entity->id == g.Data().m_dwOwnCharId) continue;
                                    const CBRG_Vector3 at = g.GetEntityPosition(t->entity->handle);
                                    int32_t ax = 0, ay = 0;
                                    if (!g.WorldToScreen(at, &ax, &ay)) continue;
                                    NumberSpot spot;
                                    const int width = 6 * static_cast<int>(std::strlen(t->text));
                                    spot.x0 = ax + t->xOffset - 2;
                                    spot.x1 = ax + t->xOffset + width + 2;
                                    spot.y0 = ay + t->yOffset - 50 - 75 - 2;
                                    spot.y1 = ay + t->yOffset - 50 + 14;
                                    spot.hidden = phase >= 2 && SegmentCrossesBox(fullEye, CBRG_Vector3{at.x, at.y + 60.0f, at.z}, lo, hi);
                                    now.numbers.push_back(spot);
                                  }
                                  if (phase == 2) round.OnFrame(g);
                                  if (phase == 0 && std::abs(x - house.x) < halfWidth) ownNorth = std::max(ownNorth, z);
                                  if (phase == 1 && std::abs(eye.x - house.x) < halfWidth) cameraNorth = std::max(cameraNorth, eye.z);
                                  if (walking && phase == 0) toWall.OnFrame(g);
                                  if (phase == 1) away.OnFrame(g);
                                  drawn.Pass(g, now);
                                }
                                DriveKeepingShotState(drive, g, frame, drawn, &atShot);
                              }),
              0);
    game = nullptr;
  }
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << " (at " << now.ownX << "," << now.ownZ << ", the wall at z " << wallZ
                            << ")\n"
                            << run.Record();
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The walk stopped at the wall's middle, close before it, and never crossed it.
  EXPECT_LT(std::abs(stopped.ownX - house.x), 60.0f) << stopped.ownX;
  EXPECT_GT(stopped.ownZ, wallZ - 80.0f) << "stopped short of the wall at z " << wallZ;
  EXPECT_LT(ownNorth, wallZ) << "the character crossed the wall at z " << wallZ;
  // Its back to the wall a few steps off it: the camera's wanted distance would put it behind the
  // wall; it stayed on the character's side, behind the character.
  EXPECT_LT(backed.ownZ, stopped.ownZ - 30.0f);
  EXPECT_LT(wallZ - backed.ownZ, wanted - 40.0f) << "the camera's wanted distance " << wanted;
  EXPECT_LT(cameraNorth, wallZ) << "the camera went behind the wall at z " << wallZ;
  EXPECT_GT(backed.cameraZ, backed.ownZ + 20.0f) << "the camera is not behind the character";
  // The frame shows the character's tunic where its chest stands, not the inside of a wall.
  const auto& shots = drive.ShotPixels();
  ASSERT_FALSE(shots.empty());
  EXPECT_FALSE(FlatMiddle(shots.back(), drive.ShotWidth()));
  const Placed* shown = nullptr;
  for (const auto& [file, placed] : atShot)
    if (file.find("walls-back.png") != std::string::npos) shown = &placed;
  ASSERT_NE(shown, nullptr);
  ASSERT_GE(shown->chestX, 0);
  const DemoPixels back = ShotOf(drive, "walls-back");
  int tunic = 0;
  for (int y = shown->chestY - 10; y < shown->chestY + 10; ++y)
    for (int x = shown->chestX - 10; x < shown->chestX + 10; ++x) tunic += TunicBlue(back.At(x, y)) ? 1 : 0;
  EXPECT_GT(tunic, 300) << "the chest at " << shown->chestX << "," << shown->chestY << std::hex << " is 0x"
                        << back.At(shown->chestX, shown->chestY);
  // North of the house, facing south across it: the numbers of the fight beyond, whose points the
  // house hides, are not drawn over it (no number red where their texts would stand).
  const Placed* across = nullptr;
  for (const auto& [file, placed] : atShot)
    if (file.find("walls-numbers-hidden.png") != std::string::npos) across = &placed;
  ASSERT_NE(across, nullptr);
  const DemoPixels hidden = ShotOf(drive, "walls-numbers-hidden");
  int judged = 0;
  for (const NumberSpot& n : across->numbers) {
    if (!n.hidden || n.x0 < 0 || n.x1 >= 800 || n.y0 < 0 || n.y1 >= 540) continue;
    ++judged;
    int red = 0;
    for (int y = n.y0; y <= n.y1; ++y)
      for (int x = n.x0; x <= n.x1; ++x) red += NumberRed(hidden.At(x, y)) ? 1 : 0;
    EXPECT_EQ(red, 0) << "a number drawn over the house at " << n.x0 << "," << n.y0 << " - " << n.x1 << "," << n.y1;
  }
  EXPECT_GT(judged, 0);
}

}  // namespace
}  // namespace hx::test
