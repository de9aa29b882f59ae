// hxdrive: runs the client in-process on the demo data against the running local servers, drives
// it from the title through log-in, the world list and character selection into the world, opens
// the map, the options pages, the party window, a tool tip and the character menu there, saves
// each screen and closes the client.
//   hxdrive --data DIR --shots DIR [--menu FILE] [--game FILE] [--account NAME] [--ports L,W,Z,D]
//           [--size 800|1024]
// The password comes from HXSERVER_PASSWORD (default "hxdemo"), as for hxserver; it is never
// printed. --size sets the screen size (800 x 600 or 1024 x 768) in the data folder's
// "setting.ini", as the options page would. The start-up figures are printed and written to
// "startup.txt" beside the screens. Exits 0 when the world showed, 1 with the screen that did not.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "client/game/Game.h"
#include "platform/sys/Sys.h"
#include "tools/hxdrive/Drive.h"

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
  timing.step = std::chrono::seconds(20);
  // The character list is acted on once the server has sent it.
  timing.settle = std::chrono::milliseconds(1500);
  CHXO_Game* running = nullptr;
  timing.ready = [&running](const std::string& screen) {
    return screen != "char-select" || (running != nullptr && running->FrontEnd().charCount > 0);
  };
  std::vector<hx::drive::Step> steps =
      hx::drive::FrontEndSteps(account, password != nullptr ? password : "hxdemo", true);
  // After walking, the interface: each window from its key or button.
  const auto walked = steps.back().act;
  steps.back().act = [walked](const hx::drive::CHand& h, platform::HWND w) {
    walked(h, w);
    hx::drive::OpenFirstInterfaceWindow(h, w);
  };
  for (hx::drive::Step& step : hx::drive::InterfaceSteps()) steps.push_back(std::move(step));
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
    drive.OnFrame(game, ++frames);
  };
  // The servers' ports when they are not the defaults (the client checks the token).
  const std::string line = options.launchToken + " " + options.secondToken + (ports.empty() ? "" : " -ports=" + ports);
  const int result = HxMain(line, options);

  for (const std::string& shot : drive.Shots()) std::printf("hxdrive: saved %s\n", shot.c_str());
  const std::string startup = figures.Text(drive);
  std::printf("%s", startup.c_str());
  std::filesystem::create_directories(shots, ec);
  if (!(std::ofstream(shots + "/startup.txt") << startup))
    std::fprintf(stderr, "hxdrive: cannot write %s/startup.txt\n", shots.c_str());
  if (!drive.Done()) {
    std::fprintf(stderr, "hxdrive: the %s screen did not show in time (see %s/BRGEngineLog.txt)\n",
                 drive.Missing().c_str(), data.c_str());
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
