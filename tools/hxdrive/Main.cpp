// hxdrive: runs the client in-process on the demo data against the running local servers, drives
// it from the title through log-in, the world list and character selection into the world, waits
// for the guard's fight with the troll, opens the map, the options pages, the party window, a
// tool tip and the character menu there, then walks through the gate at the hill's foot into
// the vale, back, and through the inn's door into its taproom; saves each screen and closes the
// client.
//   hxdrive --data DIR --shots DIR [--menu FILE] [--game FILE] [--account NAME] [--ports L,W,Z,D]
//           [--size 800|1024]
// The password comes from HXSERVER_PASSWORD (default "hxdemo"), as for hxserver; it is never
// printed. --size sets the screen size (800 x 600 or 1024 x 768) in the data folder's
// "setting.ini", as the options page would. The start-up figures are printed and written to
// "startup.txt" beside the screens. Exits 0 when the world showed, 1 with the screen that did not.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "client/game/Game.h"
#include "platform/sys/ProcessEnd.h"
#include "platform/sys/Sys.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Zones.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: hxdrive --data DIR --shots DIR [--menu FILE] [--game FILE] [--account NAME] [--ports L,W,Z,D] "
               "[--size 800|1024]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, shots, menu = HX_DEMO_MENU, game = HX_DEMO_GAME, account = "demo", ports, size = "800";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--data") data = value;
    else if (arg == "--shots") shots = value;
    else if (arg == "--menu") menu = value;
    else if (arg == "--game") game = value;
    else if (arg == "--account") account = value;
    else if (arg == "--ports") ports = value;
    else if (arg == "--size") size = value;
    else return Usage();
  }
  if (data.empty() || shots.empty() || (size != "800" && size != "1024")) return Usage();
  const bool wide = size == "1024";
  const double scale = wide ? hx::drive::kScale1024 : 1.0;
  const char* password = std::getenv("HXSERVER_PASSWORD");

  hx::drive::CHand hand;
  std::string error;
  if (!hand.Load(menu, &error, scale) || !hand.LoadGame(game, &error, scale)) {
    std::fprintf(stderr, "hxdrive: the demo layout: %s\n", error.c_str());
    return 1;
  }
  std::error_code ec;
  shots = std::filesystem::absolute(shots, ec).string();
  if (ec || chdir(data.c_str()) != 0) {
    std::fprintf(stderr, "hxdrive: cannot enter the demo data folder %s\n", data.c_str());
    return 1;
  }
  if (!platform::WritePrivateProfileStringA("Init", "width", wide ? "1024" : "800", "setting.ini") ||
      !platform::WritePrivateProfileStringA("Init", "height", wide ? "768" : "600", "setting.ini")) {
    std::fprintf(stderr, "hxdrive: cannot set the screen size in %s/setting.ini\n", data.c_str());
    return 1;
  }
  platform::SetMessageBoxSink([](const char* text, const char* caption, platform::UINT) {
    std::fprintf(stderr, "hxdrive: the client said: %s: %s\n", caption, text);
    return 1;
  });

  hx::drive::Timing timing;
  timing.first = std::chrono::seconds(10);
  timing.linger = std::chrono::milliseconds(0);
  timing.step = std::chrono::seconds(60);  // the longest walk, to the inn
  // The character list is acted on once the server has sent it.
  timing.settle = std::chrono::milliseconds(1500);
  CHXO_Game* running = nullptr;
  // Where the walks lead in each scene while the drive waits for a place's screen: the gate at the
  // hill's foot, the vale's way back, round the fountain to the inn's door, into the taproom.
  struct Walk {
    const char* screen;
    uint32_t scene;
    hx::drive::CWalk walk;
  };
  std::vector<Walk> walks = {
      {"vale", 1, hx::drive::CWalk{{100.0f, 1500.0f}}},
      {"vale", 3, hx::drive::CWalk()},  // stands: the keys let go once the vale shows
      {"back", 3, hx::drive::CWalk{{0.0f, -1200.0f}}},
      {"back", 1, hx::drive::CWalk()},
      // From the arrival before the hill's gate, west of its stone first.
      {"inn", 1, hx::drive::CWalk{{-400.0f, 1100.0f}, {-1200.0f, 2450.0f}, {-1500.0f, 2500.0f}, {-1500.0f, 2700.0f}}},
      {"inn", 2, hx::drive::CWalk{{0.0f, 600.0f}}},
  };
  const auto scene = [&running] { return running != nullptr && running->m_bInWorld ? running->FrontEnd().sceneEntry.sceneId : 0u; };
  float own[2] = {};
  auto movedAt = std::chrono::steady_clock::now();
  const auto standing = [&movedAt] { return std::chrono::steady_clock::now() - movedAt > std::chrono::milliseconds(500); };
  const auto arrived = [&walks](const char* screen, uint32_t in) {
    for (const Walk& w : walks)
      if (w.screen == std::string(screen) && w.scene == in) return w.walk.Arrived();
    return false;
  };
  timing.ready = [&](const std::string& screen) {
    if (screen == "char-select") return running != nullptr && running->FrontEnd().charCount > 0;
    if (screen == "fight") {
      // A character of the zone's table hurt: the fight goes on.
      for (uint32_t i = 0; i < 16 && running != nullptr; ++i)
        if (CharacterRecord* r = running->Data().FindCharacter(hx::server::CZoneMap::kFirstId + i); r && r->handle && r->healthPercent < 100)
          return true;
      return false;
    }
    if (screen == "wheeled") return running != nullptr && running->Engine().Camera().m_tilt > 0.249f;
    if (screen == "vale") return scene() == 3 && standing();
    if (screen == "back") return scene() == 1 && standing();
    if (screen == "inn") return scene() == 2 && arrived("inn", 2) && standing();
    return true;
  };
  std::vector<hx::drive::Step> steps =
      hx::drive::FrontEndSteps(account, password != nullptr ? password : "hxdemo", true);
  // Standing again, a left drag across the world turns the character and the view behind it; the
  // drag back and two steps of the wheel tilt the view up to its limit (0.25); once it is there,
  // the wheel turned back as far (0.25 / 0.0015) levels it.
  const int row = wide ? 384 : 300, left = wide ? 384 : 300, right = wide ? 640 : 500;
  const auto letGo = std::move(steps.back().act);
  steps.back().act = [letGo, left, right, row](const hx::drive::CHand& h, platform::HWND w) {
    letGo(h, w);
    h.DragLeft(w, left, right, row);
  };
  steps.push_back({"dragged", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [left, right, row](const hx::drive::CHand& h, platform::HWND w) {
                     h.DragLeft(w, right, left, row);
                     h.Wheel(w, (left + right) / 2, row, 240);
                   },
                   true});
  steps.push_back({"wheeled", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [left, right, row](const hx::drive::CHand& h, platform::HWND w) { h.Wheel(w, (left + right) / 2, row, -167); },
                   true});
  // After walking, the fight once a character of the zone has taken a blow (the guard and the
  // troll ahead); then the interface: each window from its key or button.
  steps.push_back({"fight", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [](const hx::drive::CHand& h, platform::HWND w) { hx::drive::OpenFirstInterfaceWindow(h, w); }, true});
  for (hx::drive::Step& step : hx::drive::InterfaceSteps()) steps.push_back(std::move(step));
  // The character menu closes; then the walks: into the vale, back, and into the inn.
  steps.back().act = [](const hx::drive::CHand& h, platform::HWND w) {
    h.Press(w, platform::VK_ESCAPE);
    platform::PostMessageA(w, platform::WM_CHAR, platform::VK_ESCAPE, 0);
  };
  for (const char* place : {"vale", "back", "inn"})
    steps.push_back({place, hx::drive::kHudWidget, hx::drive::kHudFrame, nullptr, true});
  hx::drive::CDrive drive(std::move(hand), std::move(steps), shots, "", timing);
  EntryOptions options;
  options.launchToken = "hxdrive-launch";
  options.secondToken = "hxdrive-second";
  options.crashHandler = false;
  options.dialogMessageBox = false;
  int frames = 0;
  // Launch is the client's start: the drive's own set-up above (its layouts) is not the client's.
  hx::drive::CStartupFigures figures(std::chrono::steady_clock::now());
  options.onLoadingScreen = [&figures](CHXO_Game&) { figures.OnLoadingScreen(std::chrono::steady_clock::now()); };
  options.onFrame = [&](CHXO_Game& game) {
    running = &game;
    figures.OnFrame(game.m_bInWorld, std::chrono::steady_clock::now());
    float x = 0, y = 0, z = 0, heading = 0;
    if (game.m_bInWorld && game.OwnPose(&x, &y, &z, &heading)) {
      if (std::abs(x - own[0]) >= 0.5f || std::abs(z - own[1]) >= 0.5f) movedAt = std::chrono::steady_clock::now();
      own[0] = x;
      own[1] = z;
    }
    const std::string next = drive.Missing();
    for (Walk& w : walks)
      if (w.screen == next && w.scene == scene()) w.walk.OnFrame(game);
    drive.OnFrame(game, ++frames);
  };
  // The servers' ports when they are not the defaults (the client checks the token).
  const std::string line = options.launchToken + " " + options.secondToken + (ports.empty() ? "" : " -ports=" + ports);
  const int result = HxMain(line, options);
  platform::RunProcessEndSteps();  // the driver's and the window system's threads end here

  for (const std::string& shot : drive.Shots()) std::printf("hxdrive: saved %s\n", shot.c_str());
  const std::string startup = figures.Text(drive);
  std::printf("%s", startup.c_str());
  std::filesystem::create_directories(shots, ec);
  if (!(std::ofstream(shots + "/startup.txt") << startup))
    std::fprintf(stderr, "hxdrive: cannot write %s/startup.txt\n", shots.c_str());
  if (!drive.Done()) {
    std::fprintf(stderr, "hxdrive: %s (see %s/BRGEngineLog.txt)\n", drive.StopLine().c_str(), data.c_str());
    return 1;
  }
  if (result != 0) {
    std::fprintf(stderr, "hxdrive: the client ended with %d\n", result);
    return 1;
  }
  std::printf("hxdrive: the world reached; resident %.1f MiB\n",
              static_cast<double>(drive.Resident().back()) / (1024.0 * 1024.0));
  return 0;
}
