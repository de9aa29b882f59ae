// A frame of the demo world, measured: the real client in this process at 1024 x 768 under SDL's
// offscreen driver, against the local servers (also in this process, on ports the system gives)
// playing a zone of 50 walking characters in front of the village, with 20 looping effects among
// them and the map window and the inventory open. After the warm-up it measures a run of frames
// and prints per frame: wall and CPU milliseconds; the CPU of each kind of thread from the
// kernel's own per-thread CPU clocks (the main thread, the GL driver's workers, our servers and
// network threads, the rest); the main thread's CPU split by where its sampled instruction lay
// (our program, the GL driver with its compiled shaders, the C and C++ run-time, other
// libraries), sampled by a timer on the main thread's own CPU clock, and that split carried to
// the whole process; the GL device's draw calls and state changes; the main thread's
// allocations; then the resident size.
//   bench_app_frame [--frames N] [--warmup N]
#include <dlfcn.h>
#include <link.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/Entry.h"
#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/seams/Screens.h"
#include "gui/Widget.h"
#include "platform/gfx/GLDevice.h"
#include "platform/sys/ProcessEnd.h"
#include "platform/window/Window.h"
#include "renderer/Renderer.h"
#include "tests/common/CountingNew.h"
#include "bench/app/EntrySteps.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer.h"
#include "tools/netpeers/ZonePeer.h"

namespace {

// ---- Where the CPU time goes -----------------------------------------------------------------------
// A process-wide profiling signal lands on whichever thread does not block it: the GL driver's
// workers block every signal, so while they run the samples fall on a waiting thread. The
// kernel's per-thread CPU clocks give each thread's time instead, and the code split is sampled
// on the main thread alone, by a timer on its own CPU clock that signals that thread.

enum Where { kOurs, kDriver, kRuntime, kOtherLibraries, kWhereCount };
const char* const kWhereNames[kWhereCount] = {"our code", "GL driver and its compiled code", "C and C++ run-time",
                                              "other libraries"};

struct CodeRange {
  uintptr_t low, high;
  Where where;
  size_t object;
};
std::vector<CodeRange> g_ranges;  // sorted; read-only while the timer runs
std::atomic<uint64_t> g_samples[kWhereCount];
// Per loaded object (the program first); the last slot counts code outside them all.
std::vector<std::string> g_objects;
std::unique_ptr<std::atomic<uint64_t>[]> g_objectSamples;
pid_t g_mainThread = 0;
timer_t g_mainTimer{};
bool g_sampling = false;

bool Contains(const char* name, std::initializer_list<const char*> parts) {
  for (const char* part : parts)
    if (std::strstr(name, part) != nullptr) return true;
  return false;
}

int AddObject(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  Where where = kOtherLibraries;
  if (name[0] == '\0')
    where = kOurs;  // the program itself: every library of ours is linked into it
  else if (Contains(name, {"libc.so", "libm.so", "libstdc++", "libgcc_s", "ld-linux", "libpthread", "vdso"}))
    where = kRuntime;
  else if (Contains(name, {"mesa", "gallium", "_dri", "swrast", "LLVM", "llvm", "libGL", "libEGL", "libglapi", "libgbm",
                           "libdrm", "libOpenGL", "libexpat", "libz.so", "libzstd", "libelf", "libsensors", "libxcb", "libX"}))
    where = kDriver;
  g_objects.push_back(name[0] == '\0' ? "(this program)" : name);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    if (h.p_type == PT_LOAD && (h.p_flags & PF_X))
      g_ranges.push_back({info->dlpi_addr + h.p_vaddr, info->dlpi_addr + h.p_vaddr + h.p_memsz, where, g_objects.size() - 1});
  }
  return 0;
}

void OnProfile(int, siginfo_t* info, void* context) {
  // The kernel checks a CPU-time timer at its ticks: the expiries since the last signal are its
  // overruns, each a millisecond this sample stands for.
  const uint64_t weight = 1 + static_cast<uint64_t>(std::max(0, info->si_overrun));
  const auto pc = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
  // Code outside every loaded object is the driver's compiled shader code.
  Where where = kDriver;
  size_t object = g_objects.size();
  size_t lo = 0, hi = g_ranges.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (pc < g_ranges[mid].low) hi = mid;
    else if (pc >= g_ranges[mid].high) lo = mid + 1;
    else {
      where = g_ranges[mid].where;
      object = g_ranges[mid].object;
      break;
    }
  }
  g_samples[where].fetch_add(weight, std::memory_order_relaxed);
  g_objectSamples[object].fetch_add(weight, std::memory_order_relaxed);
}

// On the main thread: a sample per millisecond of the main thread's CPU time, signalled to it.
bool StartSampling() {
  g_ranges.clear();
  g_objects.clear();
  dl_iterate_phdr(&AddObject, nullptr);
  g_objectSamples.reset(new std::atomic<uint64_t>[g_objects.size() + 1]());
  std::sort(g_ranges.begin(), g_ranges.end(), [](const CodeRange& a, const CodeRange& b) { return a.low < b.low; });
  struct sigaction action {};
  action.sa_sigaction = &OnProfile;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPROF, &action, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGPROF;
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));  // sigev_notify_thread_id
  if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &g_mainTimer) != 0) {
    std::perror("bench_app_frame: timer_create");
    return false;
  }
  const itimerspec every{{0, 1000000}, {0, 1000000}};
  timer_settime(g_mainTimer, 0, &every, nullptr);
  g_sampling = true;
  return true;
}

void StopSampling() {
  if (!g_sampling) return;
  g_sampling = false;
  timer_delete(g_mainTimer);
  signal(SIGPROF, SIG_IGN);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// ---- Each thread's CPU time, from the kernel ---------------------------------------------------

enum ThreadKind { kMainThread, kDriverThreads, kOurThreads, kOtherThreads, kEndedThreads, kThreadKindCount };
const char* const kThreadKindNames[kThreadKindCount] = {
    "main thread (the client's loop)", "GL driver's worker threads", "our other threads (servers, network)",
    "other threads", "threads that ended during the run"};

struct ThreadTime {
  pid_t tid;
  std::string name;
  double seconds;
};

// A thread's CPU clock (the kernel's encoding of a thread id as a clock, as glibc's
// pthread_getcpuclockid makes it).
clockid_t ThreadCpuClock(pid_t tid) { return static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u); }

// The process's threads now with their names and CPU seconds so far.
std::vector<ThreadTime> ThreadTimes() {
  std::vector<ThreadTime> threads;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    const pid_t tid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
    timespec t{};
    if (tid <= 0 || clock_gettime(ThreadCpuClock(tid), &t) != 0) continue;  // ended meanwhile
    std::ifstream in(entry.path() / "comm");
    std::string name;
    std::getline(in, name);
    threads.push_back({tid, name, static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9});
  }
  return threads;
}

ThreadKind KindOf(const ThreadTime& t, const std::string& programName) {
  if (t.tid == g_mainThread) return kMainThread;
  // Mesa names its threads: llvmpipe's rasterisers, the shader cache's and compiler's queues.
  if (t.name.rfind("llvmpipe", 0) == 0 || Contains(t.name.c_str(), {"gallium", "glthread", "disk$", "shdr", "st/", "lp:"}))
    return kDriverThreads;
  // Our threads keep the program's name (std::thread sets none).
  if (t.name == programName) return kOurThreads;
  return kOtherThreads;
}

// ---- The scene -------------------------------------------------------------------------------------
// ---- The scene -------------------------------------------------------------------------------------

constexpr int kCharacters = 50, kEffects = 20;
constexpr uint32_t kRestingEffect = 489;  // a looping effect of the demo's list

// The zone: the entry looks north-west towards the village; 50 characters of the demo's five
// types walk to and fro in rows between.
std::string BenchZones() {
  std::ostringstream z;
  z << "zone 1 entry 100 100 facing 161\n";
  for (int i = 0; i < kCharacters; ++i) {
    const int row = i / 10, column = i % 10;
    const float x = -900.0f + static_cast<float>(column) * 110.0f - static_cast<float>(row) * 60.0f;
    const float zz = 500.0f + static_cast<float>(row) * 160.0f;
    z << "npc walker" << i << " type " << 2 + i % 5 << " name " << 5901 + i % 7 << " at " << x << " " << zz
      << " walk " << 1500 + 100 * (i % 7) << " " << x + 60.0f << " " << zz + 40.0f << "\n";
  }
  return z.str();
}

void Press(platform::HWND window, platform::UINT key) {
  platform::InjectKey(window, key, true);
  platform::InjectKey(window, key, false);
}

struct Figures {
  int frames = 0;
  double wallSeconds = 0, cpuSeconds = 0;
  uint64_t samples[kWhereCount] = {};  // the main thread's
  uint64_t draws = 0, stateCalls = 0, stateSkipped = 0, allocations = 0;
  uint64_t resident = 0;
  int modelled = 0, effects = 0;
  std::vector<ThreadTime> threadsAtStart, threadsAtEnd;
};

bool ReadGLStats(CHXO_Game& game, platform::gfx::GLDeviceStats* stats) {
  return platform::gfx::GetGLDeviceStats(game.Engine().Renderer().GetDevice(), stats);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, warmup = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--warmup") == 0) warmup = std::max(0, std::atoi(argv[i + 1]));
    else {
      std::fprintf(stderr, "usage: bench_app_frame [--frames N] [--warmup N]\n");
      return 2;
    }
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("hx-frame-bench-" + std::to_string(getpid()));
  std::vector<std::string> written;
  std::string error;
  if (!hx::demo::GenerateDemoData(HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders", dir.string(), &written,
                                  &error)) {
    std::fprintf(stderr, "bench_app_frame: the demo data: %s\n", error.c_str());
    return 1;
  }
  // 1024 x 768.
  {
    std::ifstream in(dir / "setting.ini");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"width=800", "width=1024"}, {"height=600", "height=768"}})
      if (const size_t at = s.find(key); at != std::string::npos) s.replace(at, key.size(), value);
    std::ofstream(dir / "setting.ini", std::ios::trunc) << s;
    std::ofstream(dir / "bench-zones.txt") << BenchZones();
  }
  hx::server::ServerOptions options;
  options.loginPort = options.worldPort = options.zonePort = 0;  // the system's free ports
  options.passwordForm = hx::server::PasswordForm("hxdemo");
  options.zonesPath = (dir / "bench-zones.txt").string();
  options.log = nullptr;
  hx::server::CLocalServer server(options);
  if (!server.Start()) {
    std::fprintf(stderr, "bench_app_frame: the local servers did not start\n");
    return 1;
  }
  if (chdir(dir.c_str()) != 0) return 1;
  platform::SetMessageBoxSink([](const char* text, const char* caption, platform::UINT) {
    std::fprintf(stderr, "bench_app_frame: the client said: %s: %s\n", caption, text);
    return 1;
  });

  using Clock = std::chrono::steady_clock;
  const std::vector<hx::bench::EntryStep> steps = hx::bench::EntrySteps();
  size_t next = 0;
  Clock::time_point lastStep = Clock::now(), deadline = Clock::now() + std::chrono::seconds(120);
  enum class Phase { kFrontEnd, kGathering, kWarming, kMeasuring, kDone } phase = Phase::kFrontEnd;
  int phaseFrames = 0;
  Figures f;
  double wallStart = 0, cpuStart = 0, monotonicStart = 0, monotonicEnd = 0;
  platform::gfx::GLDeviceStats glStart{}, glEnd{};
  uint64_t allocationsStart = 0;
  bool failed = false;
  const auto seconds = [] { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); };

  EntryOptions entry;
  entry.launchToken = "bench-launch";
  entry.secondToken = "bench-second";
  entry.crashHandler = false;
  entry.dialogMessageBox = false;
  entry.onFrame = [&](CHXO_Game& game) {
    g_mainThread = static_cast<pid_t>(syscall(SYS_gettid));
    hx::alloc::t_counting = true;
    if (Clock::now() > deadline && phase != Phase::kDone) {
      std::fprintf(stderr, "bench_app_frame: stuck before %s\n", phase == Phase::kFrontEnd ? steps[next].name : "the measurement");
      // The profiling timer must not fire into the sample tables while the program ends.
      if (phase == Phase::kMeasuring) StopSampling();
      failed = true;
      phase = Phase::kDone;
      platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
      return;
    }
    switch (phase) {
      case Phase::kFrontEnd:
        if (Clock::now() - lastStep >= std::chrono::seconds(1) && steps[next].act(game)) {
          lastStep = Clock::now();
          if (++next == steps.size()) phase = Phase::kGathering;
        }
        break;
      case Phase::kGathering: {
        // Every character modelled, then the interface opened and the effects placed among them.
        f.modelled = 0;
        for (int i = 0; i < kCharacters; ++i)
          if (CharacterRecord* r = game.Data().FindCharacter(hx::server::CZoneMap::kFirstId + static_cast<uint32_t>(i)))
            f.modelled += r->handle != nullptr ? 1 : 0;
        if (f.modelled < kCharacters) break;
        Press(game.Window(), hx::drive::kMapKey);
        Press(game.Window(), 'I');
        for (int i = 0; i < kEffects; ++i) {
          CBRG_Matrix at;
          at.SetTranslation(-850.0f + static_cast<float>(i % 10) * 110.0f, 0.0f, 580.0f + static_cast<float>(i / 10) * 320.0f);
          f.effects += game.Models().CreateEffectAt(kRestingEffect, at) ? 1 : 0;
        }
        phase = Phase::kWarming;
        phaseFrames = 0;
        break;
      }
      case Phase::kWarming:
        if (++phaseFrames < warmup) break;
        phase = Phase::kMeasuring;
        phaseFrames = 0;
        ReadGLStats(game, &glStart);
        for (auto& s : g_samples) s = 0;
        if (!StartSampling()) {
          failed = true;
          phase = Phase::kDone;
          platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
          break;
        }
        f.threadsAtStart = ThreadTimes();
        // Counted from after the sampler has listed the loaded objects and the threads (its own
        // allocations).
        allocationsStart = hx::alloc::g_count.load();
        wallStart = seconds();
        monotonicStart = MonotonicSeconds();
        cpuStart = ProcessCpuSeconds();
        break;
      case Phase::kMeasuring:
        if (++phaseFrames < frames) break;
        f.wallSeconds = seconds() - wallStart;
        f.cpuSeconds = ProcessCpuSeconds() - cpuStart;
        monotonicEnd = MonotonicSeconds();
        f.allocations = hx::alloc::g_count.load() - allocationsStart;
        f.threadsAtEnd = ThreadTimes();
        StopSampling();
        ReadGLStats(game, &glEnd);
        for (int i = 0; i < kWhereCount; ++i) f.samples[i] = g_samples[i].load();
        f.frames = phaseFrames;
        f.resident = hx::drive::ResidentBytes();
        phase = Phase::kDone;
        platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
        break;
      case Phase::kDone: break;
    }
  };
  const int result = HxMain(entry.launchToken + " " + entry.secondToken + " " +
                                hx::server::ClientPortsToken(server, hx::peers::FreeUdpPortBase()),
                            entry);
  hx::alloc::t_counting = false;
  platform::RunProcessEndSteps();
  server.Stop();
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(), ec);
  fs::remove_all(dir, ec);
  if (failed || f.frames == 0) {
    std::fprintf(stderr, "bench_app_frame: no measurement (the client ended with %d)\n", result);
    return 1;
  }
  const double n = f.frames;
  const double msPerFrame = 1000.0 / n;
  std::printf("frame benchmark: 1024 x 768, %d characters modelled, %d effects, map and inventory open, %d frames\n",
              f.modelled, f.effects, f.frames);
  std::printf("  measured from %.3f to %.3f s of CLOCK_MONOTONIC\n", monotonicStart, monotonicEnd);
  std::printf("  wall %.2f ms per frame (%.1f frames per second)\n", f.wallSeconds * msPerFrame, n / f.wallSeconds);
  std::printf("  CPU  %.2f ms per frame, all threads (the process's CPU clock)\n", f.cpuSeconds * msPerFrame);

  // Each thread's CPU in the run, from the kernel's per-thread CPU clocks; a thread that ended
  // before the end is the process's time the others do not account for.
  std::string programName;
  double kinds[kThreadKindCount] = {};
  std::map<std::string, std::pair<int, double>> namesOf[kThreadKindCount];  // name: threads, seconds
  for (const ThreadTime& t : f.threadsAtEnd)
    if (t.tid == g_mainThread) programName = t.name;
  double accounted = 0;
  for (const ThreadTime& end : f.threadsAtEnd) {
    double before = 0;
    for (const ThreadTime& start : f.threadsAtStart)
      if (start.tid == end.tid) before = start.seconds;
    const double used = end.seconds - before;
    const ThreadKind kind = KindOf(end, programName);
    kinds[kind] += used;
    auto& named = namesOf[kind][end.name];
    ++named.first;
    named.second += used;
    accounted += used;
  }
  kinds[kEndedThreads] = std::max(0.0, f.cpuSeconds - accounted);
  std::printf("  CPU by thread, from the kernel's per-thread CPU clocks:\n");
  for (int k = 0; k < kThreadKindCount; ++k) {
    std::printf("    %-44s %6.2f ms  %5.1f%%\n", kThreadKindNames[k], kinds[k] * msPerFrame,
                f.cpuSeconds > 0 ? 100.0 * kinds[k] / f.cpuSeconds : 0.0);
    if (k == kMainThread) continue;
    for (const auto& [name, figures] : namesOf[k])
      if (figures.second * msPerFrame >= 0.01)
        std::printf("      %-18s x%-3d %6.2f ms\n", name.c_str(), figures.first, figures.second * msPerFrame);
  }

  // The main thread's own split, from its samples.
  uint64_t total = 0;
  for (uint64_t s : f.samples) total += s;
  const double mainSeconds = kinds[kMainThread];
  std::printf("  the main thread's CPU by where its sampled instruction lay (a timer on the main thread's own CPU\n"
              "  clock, a sample per millisecond, each signal weighted by the expiries it stands for; %llu ms):\n",
              static_cast<unsigned long long>(total));
  double mainShare[kWhereCount] = {};
  for (int i = 0; i < kWhereCount; ++i) {
    mainShare[i] = total ? static_cast<double>(f.samples[i]) / static_cast<double>(total) : 0.0;
    std::printf("    %-44s %6.2f ms  %5.1f%%\n", kWhereNames[i], mainSeconds * msPerFrame * mainShare[i], 100.0 * mainShare[i]);
  }
  // The objects that took the most of the main thread's samples.
  std::vector<std::pair<uint64_t, std::string>> objects;
  for (size_t i = 0; i <= g_objects.size(); ++i)
    objects.push_back({g_objectSamples[i].load(), i < g_objects.size() ? g_objects[i] : "(outside every object: compiled shaders)"});
  std::sort(objects.rbegin(), objects.rend());
  for (size_t i = 0; i < objects.size() && i < 6 && objects[i].first > 0; ++i)
    std::printf("      %5.1f%%  %s\n", total ? 100.0 * static_cast<double>(objects[i].first) / static_cast<double>(total) : 0.0,
                objects[i].second.c_str());

  // The whole process: the main thread's split at its CPU time, the driver's workers counted as
  // the driver, our servers and network threads as our code, the rest as other libraries.
  double process[kWhereCount] = {};
  for (int i = 0; i < kWhereCount; ++i) process[i] = mainSeconds * mainShare[i];
  process[kDriver] += kinds[kDriverThreads];
  process[kOurs] += kinds[kOurThreads];
  process[kOtherLibraries] += kinds[kOtherThreads] + kinds[kEndedThreads];
  std::printf("  the process's CPU: the main thread's split at its time, the driver's workers as the driver,\n"
              "  our other threads as our code, the other and ended threads as other libraries:\n");
  for (int i = 0; i < kWhereCount; ++i)
    std::printf("    %-44s %6.2f ms  %5.1f%%\n", kWhereNames[i], process[i] * msPerFrame,
                f.cpuSeconds > 0 ? 100.0 * process[i] / f.cpuSeconds : 0.0);
  std::printf("  our code's CPU share %.1f%% of the process (goal under 25%%); %.1f%% of the main thread\n",
              f.cpuSeconds > 0 ? 100.0 * process[kOurs] / f.cpuSeconds : 0.0, 100.0 * mainShare[kOurs]);
  std::printf("  draw calls %.1f, GL state changes %.1f (%.1f more found redundant) per frame\n",
              static_cast<double>(glEnd.draws - glStart.draws) / n,
              static_cast<double>(glEnd.stateCallsIssued - glStart.stateCallsIssued) / n,
              static_cast<double>(glEnd.stateCallsSkipped - glStart.stateCallsSkipped) / n);
  std::printf("  allocations (operator new) on the main thread %.2f per frame (goal 0)\n", static_cast<double>(f.allocations) / n);
  std::printf("  resident %.1f MiB\n", static_cast<double>(f.resident) / (1024.0 * 1024.0));
  return 0;
}
