// Memory soak of the client in the world, run by hand: the real client in this process under
// SDL's offscreen driver against the local servers (also in this process, on ports the system
// gives) over the simulated network with loss both ways. Once in the world the character walks to
// and fro beside its entry while the zone plays its characters, fight and weather; every minute
// the resident size (and under the address sanitizer its live heap) is printed and appended to
// the output file. Exits 1 when the world was not reached or was left before the end.
//   bench_world_soak [--minutes N (60)] [--loss P (0.2)] [--out FILE]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "client/game/Game.h"
#include "client/seams/Screens.h"
#include "gui/Widget.h"
#include "platform/sys/ProcessEnd.h"
#include "platform/window/Window.h"
#include "bench/app/EntrySteps.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer.h"
#include "tools/netpeers/ZonePeer.h"

#include <malloc.h>

// The address sanitizer's count of live heap bytes, when the program runs under it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// The heap's live bytes: the sanitizer's allocator's count, else the C library's.
double LiveHeapMiB() {
  if (__sanitizer_get_current_allocated_bytes != nullptr)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  int minutes = 60;
  double loss = 0.2;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--minutes") == 0) minutes = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--loss") == 0) loss = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: bench_world_soak [--minutes N] [--loss P] [--out FILE]\n");
      return 2;
    }
  }
  if (!out.empty()) out = std::filesystem::absolute(out).string();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hx-world-soak-" + std::to_string(getpid()));
  std::vector<std::string> written;
  std::string error;
  if (!hx::demo::GenerateDemoData(HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders", dir.string(), &written,
                                  &error)) {
    std::fprintf(stderr, "bench_world_soak: the demo data: %s\n", error.c_str());
    return 1;
  }
  hx::server::ServerOptions options;
  options.loginPort = options.worldPort = options.zonePort = 0;
  options.passwordForm = hx::server::PasswordForm("hxdemo");
  options.log = nullptr;
  options.weatherMs = 120000;  // as hxserver: clear, rain, clear, snow
  options.toZone.loss = options.toClient.loss = loss;
  hx::server::CLocalServer server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "bench_world_soak: the local servers did not start\n");
    return 1;
  }
  if (chdir(dir.c_str()) != 0) return 1;
  platform::SetMessageBoxSink([](const char* text, const char* caption, platform::UINT) {
    std::fprintf(stderr, "bench_world_soak: the client said: %s: %s\n", caption, text);
    return 1;
  });

  using Clock = std::chrono::steady_clock;
  const std::vector<hx::bench::EntryStep> steps = hx::bench::EntrySteps();
  size_t next = 0;
  const Clock::time_point began = Clock::now();
  Clock::time_point lastStep = began, inWorldAt{}, legAt{}, nextSample{};
  bool inWorld = false, left = false, closing = false;
  int frames = 0, sampled = 0, leg = 0;
  float entry[2] = {};
  hx::drive::CWalk walk;
  FILE* file = out.empty() ? nullptr : std::fopen(out.c_str(), "w");
  const auto sample = [&](int minute) {
    const double resident = static_cast<double>(hx::drive::ResidentBytes()) / (1024.0 * 1024.0);
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::gmtime(&now));
    char line[160];
    std::snprintf(line, sizeof line, "%s minute %3d resident %8.1f MiB live heap %8.1f MiB frames %d\n", stamp, minute,
                  resident, LiveHeapMiB(), frames);
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (file != nullptr) {
      std::fputs(line, file);
      std::fflush(file);
    }
  };

  EntryOptions entryOptions;
  entryOptions.launchToken = "soak-launch";
  entryOptions.secondToken = "soak-second";
  entryOptions.crashHandler = false;
  entryOptions.dialogMessageBox = false;
  entryOptions.onFrame = [&](CHXO_Game& game) {
    ++frames;
    const Clock::time_point now = Clock::now();
    if (!inWorld) {
      if (now - began > std::chrono::minutes(5)) {
        std::fprintf(stderr, "bench_world_soak: stuck before %s\n", steps[next].name);
        left = true;
        platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
        return;
      }
      if (now - lastStep >= std::chrono::seconds(1) && steps[next].act(game)) {
        lastStep = now;
        if (++next == steps.size()) {
          inWorld = true;
          inWorldAt = legAt = nextSample = now;
          float y = 0, heading = 0;
          game.OwnPose(&entry[0], &y, &entry[1], &heading);
        }
      }
      return;
    }
    if (closing) return;
    if (!game.m_bInWorld) {
      std::fprintf(stderr, "bench_world_soak: the client left the world after %lld s\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(now - inWorldAt).count()));
      left = true;
      platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
      return;
    }
    if (now >= nextSample) {
      sample(sampled++);
      nextSample += std::chrono::minutes(1);
      if (sampled > minutes) {
        closing = true;
        walk.Stop(game.Window());
        platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
        return;
      }
    }
    // To and fro: 300 units east of the entry and back, each leg given 30 s.
    if (walk.OnFrame(game) || now - legAt > std::chrono::seconds(30)) {
      walk.Stop(game.Window());
      const float x = entry[0] + (leg % 2 == 0 ? 300.0f : 0.0f);
      walk = hx::drive::CWalk{{x, entry[1]}};
      ++leg;
      legAt = now;
    }
  };
  const int result = HxMain(entryOptions.launchToken + " " + entryOptions.secondToken + " " +
                                hx::server::ClientPortsToken(server, hx::peers::FreeUdpPortBase()),
                            entryOptions);
  platform::RunProcessEndSteps();
  server.Stop();
  if (file != nullptr) std::fclose(file);
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(dir, ec);
  std::printf("bench_world_soak: %d minutes sampled, %d legs walked, the client ended with %d\n", sampled > 0 ? sampled - 1 : 0,
              leg, result);
  return left || !inWorld ? 1 : 0;
}
