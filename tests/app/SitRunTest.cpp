// The client in the world against the local servers, driven as a player: the sit key asks the
// zone to seat the character, the zone's state message seats it (the own model in its seated
// mode, the body lowered, with the round resting glow), and the key again stands it. The servers take free ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "client/game/Game.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The own character as one frame shows it.
struct OwnSeen {
  uint8_t state = 0;
  int32_t mode = -1, modes = 0;
  uint32_t glow = 0;         // the effect in the own effect slot 0
  int32_t x = -1, y = -1;    // where the resting glow stands on the screen, over the head
  int32_t reach = 0;         // the glow quad's screen half-size at its smallest
  int32_t lowX = -1, lowY = -1;  // 52 above the feet: the body standing, the head seated
  // The demo's kit has the stance modes 0 and 1 (fighting), the seated mode and the dead mode
  // after them.
  bool Seated() const { return state == 2 && glow == 489 && modes == 4 && mode == modes - 2; }
  bool Standing() const { return state == 0 && glow == 0 && modes == 4 && mode == 0; }
};

// Pixels of the square of half-size `half` about (x, y) that differ between the two shots.
int ChangedPixels(const DemoPixels& before, const DemoPixels& after, int x, int y, int half) {
  int n = 0;
  for (int py = y - half; py < y + half; ++py)
    for (int px = x - half; px < x + half; ++px) {
      const uint32_t a = before.At(px, py), b = after.At(px, py);
      int most = 0;
      for (const int shift : {0, 8, 16}) most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
      n += most >= 40;
    }
  return n;
}

// Pixels of the square of half-size `half` about (x, y) that `after` shows bluer than `before`:
// the resting glow (light blue) blended over the scene.
int BluerPixels(const DemoPixels& before, const DemoPixels& after, int x, int y, int half) {
  int n = 0;
  for (int py = y - half; py < y + half; ++py)
    for (int px = x - half; px < x + half; ++px) {
      const uint32_t a = before.At(px, py), b = after.At(px, py);
      const int blue = static_cast<int>(b & 0xFF) - static_cast<int>(a & 0xFF);
      const int red = static_cast<int>(b >> 16 & 0xFF) - static_cast<int>(a >> 16 & 0xFF);
      n += blue >= 24 && blue > red;
    }
  return n;
}

class SitRunTest : public DemoDriveSuite<SitRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

void TapKey(platform::HWND w, uint32_t key) {
  platform::InjectKey(w, key, true);
  platform::InjectKey(w, key, false);
}

TEST_F(SitRunTest, TheSitKeySeatsTheOwnCharacterThroughTheZoneAndTheKeyAgainStandsIt) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  OwnSeen now, seated, stood;
  world.Add("sit", [&] { return Has(record(), "zone position "); },
            [](const hx::drive::CHand&, platform::HWND w) { TapKey(w, 'Z'); });
  world.Add("seated", [&] { return Has(record(), "zone action=1 -> entity state 2") && now.Seated(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              seated = now;
              TapKey(w, 'Z');
            });
  world.Add("stood", [&] { return Has(record(), "zone action=2 -> entity state 0") && now.Standing(); },
            [&](const hx::drive::CHand&, platform::HWND) { stood = now; });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "sit-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("sit-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        if (game.m_bInWorld) {
                          OwnSeen s;
                          s.state = game.m_World.ownState;
                          IHXO_CharacterModels& models = game.Models();
                          if (ObjectHandle* own = models.OwnModel()) {
                            s.mode = models.CurrentMode(own);
                            s.modes = models.ModeCount(own);
                          }
                          s.glow = game.OwnEffectSlot(0);
                          const CBRG_Vector3 over = game.m_World.ownTransform.GetRow(3) + CBRG_Vector3{0.0f, 110.0f, 0.0f};
                          if (!game.WorldToScreen(over, &s.x, &s.y)) s.x = s.y = -1;
                          // The glow's quad faces the camera with a half-size of 30 to 40.
                          const CBRG_Vector3 right = game.Engine().Renderer().ViewInverse().GetRow(0);
                          int32_t rx = -1, ry = -1;
                          if (s.x >= 0 && game.WorldToScreen(over + right * 30.0f, &rx, &ry)) s.reach = std::abs(rx - s.x);
                          const CBRG_Vector3 low = game.m_World.ownTransform.GetRow(3) + CBRG_Vector3{0.0f, 52.0f, 0.0f};
                          if (!game.WorldToScreen(low, &s.lowX, &s.lowY)) s.lowX = s.lowY = -1;
                          now = s;
                        }
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\nown state " << int{now.state} << " mode " << now.mode << " of "
                            << now.modes << " glow " << now.glow << "\n"
                            << FaultLines(run.Logs()) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // One sit and one stand reached the zone, each answered with the state message.
  EXPECT_TRUE(Has(rec, "zone action=1 -> entity state 2")) << rec;
  EXPECT_TRUE(Has(rec, "zone action=2 -> entity state 0")) << rec;
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  // Seated: the model's seated mode and the glow; standing: the stance mode and no glow.
  EXPECT_TRUE(seated.Seated());
  EXPECT_TRUE(stood.Standing());
  // The shots of the last three steps: before the key, seated, stood again. The glow shows over
  // the seated character's head and is gone once it stands.
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 3u);
  const size_t n = shots.size();
  const int width = static_cast<int>(drive.ShotWidth());
  const DemoPixels before(shots[n - 3], width), sitting(shots[n - 2], width), standing(shots[n - 1], width);
  ASSERT_GE(seated.x, 0);
  const int glowing = BluerPixels(before, sitting, seated.x, seated.y, 24);
  EXPECT_GE(glowing, 40) << "no glow over the seated character at " << seated.x << "," << seated.y;
  EXPECT_LT(BluerPixels(before, standing, stood.x, stood.y, 24), glowing / 4);
  // The glow is round: towards the upper corners of its square quad, 0.7 of its smallest
  // half-size out on each axis, it has all but faded while its middle shows it.
  ASSERT_GE(seated.reach, 10);
  const int corner = seated.reach * 7 / 10, patch = std::max(2, seated.reach / 8);
  const int middle = BluerPixels(before, sitting, seated.x, seated.y, patch);
  EXPECT_GE(middle, patch * patch * 2) << "no glow in the middle at " << seated.x << "," << seated.y;
  for (const int side : {-1, 1}) {
    EXPECT_LT(BluerPixels(before, sitting, seated.x + side * corner, seated.y - corner, patch), patch * patch / 2)
        << "glow in the quad's corner at " << seated.x + side * corner << "," << seated.y - corner << " (half-size "
        << seated.reach << ")";
  }
  // The seated pose lowers the body: its head comes down to where the standing body showed, and
  // standing again brings the body back.
  ASSERT_GE(seated.lowX, 0);
  const int lowered = ChangedPixels(before, sitting, seated.lowX, seated.lowY, 6);
  EXPECT_GE(lowered, 72) << "the body is not lowered at " << seated.lowX << "," << seated.lowY;
  EXPECT_LT(ChangedPixels(before, standing, stood.lowX, stood.lowY, 6), lowered / 4);
}

}  // namespace
}  // namespace hx::test
