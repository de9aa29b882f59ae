// Program entry.
#include "app/Entry.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "engine/core/Startup.h"
#include "engine/mesh/Skinning.h"
#include "platform/crash/Crash.h"
#include "platform/gfx/GLDevice.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "report/CrashReporter.h"

namespace {

// Takes the client from its command line to an exit code. The line is split into tokens, which
// decide in turn whether to start the updater instead, which ports to use and whether to take the
// instance lock. Only then are the startup steps run and the game built, wired and run, with a
// crash guard around both. Teardown goes in reverse: game, startup steps, crash handler, lock.
// This pointer is shared by the window procedure, GetGame and HxMain, and HxMain alone sets and
// clears it.
CHXO_Game* g_pGame = nullptr;

platform::LRESULT StaticWndProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                platform::LPARAM lParam) {
  // Messages that arrive before the constructor has returned or after the pointer is cleared get
  // the default handling.
  if (!g_pGame) return platform::DefWindowProcA(window, message, wParam, lParam);
  return g_pGame->HandleWindowMessage(window, message, wParam, lParam);
}

// Crash handler and reporter for the run; restored at exit.
class CrashGuard {
 public:
  explicit CrashGuard(bool on) {
    if (!on) return;
    // Without a successful Prepare neither the reporter nor the handler is set up, and the run
    // goes on unguarded.
    if (!platform::GEN_EXCEPTION::Prepare(nullptr)) return;
    CHXO_CrashReporterConfig config;
    config.reportName = platform::GEN_EXCEPTION::ReportPath() ? platform::GEN_EXCEPTION::ReportPath() : "";
    config.messageBox = [](const char* text, const char* caption, platform::UINT type) {
      return platform::MessageBoxA(nullptr, text, caption, type);
    };
    CHXO_CrashReporter::Start(config);
    // The reporter is started before the handler goes in, so OnCrash is not hooked up ahead of its
    // configuration. Only a successful Install sets the flag, so the destructor restores nothing
    // that was not installed.
    if (platform::GEN_EXCEPTION::Install()) {
      platform::GEN_EXCEPTION::SetCallback(&CHXO_CrashReporter::OnCrash);
      m_Installed = true;
    }
  }
  ~CrashGuard() {
    if (m_Installed) platform::GEN_EXCEPTION::Restore();
  }

 private:
  bool m_Installed = false;
};

}  // namespace

CHXO_Game* GetGame() { return g_pGame; }

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < commandLine.size()) {
    // Runs of separators give no empty tokens: "a  b" yields "a" from 0 to 1, then "b" from 3 to
    // 4. Tabs and quotes are ordinary characters here.
    const size_t start = commandLine.find_first_not_of(" \n", i);
    if (start == std::string::npos) break;
    size_t end = commandLine.find_first_of(" \n", start);
    if (end == std::string::npos) end = commandLine.size();
    tokens.push_back(commandLine.substr(start, end - start));
    i = end;
  }
  return tokens;
}

bool HasToken(const std::vector<std::string>& tokens, const std::string& token) {
  if (token.empty()) return false;
  for (const std::string& t : tokens)
    if (t == token) return true;
  return false;
}

// Whenever this returns false, `out` is back at its defaults, so no half-read ports reach the
// caller.
bool ReadNetPortsToken(const std::vector<std::string>& tokens, NetPortsToken* out, std::string* error) {
  static constexpr char kPrefix[] = "-ports=";
  *out = NetPortsToken{};
  for (const std::string& token : tokens) {
    if (token.rfind(kPrefix, 0) != 0) continue;
    // Checked before parsing, so a second token is refused even if it repeats the same ports.
    if (out->given) {
      *out = NetPortsToken{};
      *error = "the ports are given twice";
      return false;
    }
    uint32_t values[4] = {};
    size_t count = 0, digits = 0;
    bool ok = true;
    // The loop goes one step past the end and reads a comma there, so the last number is closed by
    // the same branch as the others.
    for (size_t i = sizeof kPrefix - 1; i <= token.size() && ok; ++i) {
      const char c = i < token.size() ? token[i] : ',';
      // Five digits keep a value at 99999 or less, far from overflow, and the count check keeps
      // the index inside the array. "80,,81" fails at the second comma, where no digit has been
      // read.
      if (c >= '0' && c <= '9' && digits < 5 && count < 4) {
        values[count] = values[count] * 10 + static_cast<uint32_t>(c - '0');
        ++digits;
      } else if (c == ',' && digits > 0 && count < 4) {
        ++count;
        digits = 0;
      } else {
        ok = false;
      }
    }
    // The ranges are checked before the casts to 16 bits. The base stops at 65533 because three
    // ports follow from it: 65533, 65534 and 65535.
    ok = ok && count == 4 && values[0] >= 1 && values[0] <= 65535 && values[1] >= 1 && values[1] <= 65535 &&
         values[2] >= 1 && values[2] <= 65535 && values[3] >= 1024 && values[3] <= 65533;
    if (!ok) {
      *error = "\"" + token.substr(0, 64) +
               "\" is not -ports=LOGIN,WORLD,ZONE,DATAGRAM (servers' ports 1-65535, the datagram base 1024-65533)";
      return false;
    }
    *out = NetPortsToken{true, static_cast<uint16_t>(values[0]), static_cast<uint16_t>(values[1]),
                         static_cast<uint16_t>(values[2]), static_cast<uint16_t>(values[3])};
  }
  return true;
}

int HxMain(const std::string& commandLine, const EntryOptions& options) {
  // Done first, since the instance check below may already show a message box.
  if (options.dialogMessageBox) platform::InstallDialogMessageBox();
  const std::vector<std::string> tokens = SplitCommandLine(commandLine);
  if (!HasToken(tokens, options.launchToken)) {
    platform::StartSiblingProgram(".\\LaunchUpdater.exe");
    std::fprintf(stderr, "hxonline: no launch token on the command line; starting the updater\n");
    return 0;
  }
  NetPortsToken ports;
  std::string portsError;
  if (!ReadNetPortsToken(tokens, &ports, &portsError)) {
    std::fprintf(stderr, "hxonline: %s; not starting\n", portsError.c_str());
    return 1;
  }
  const bool second = HasToken(tokens, options.secondToken);
  // Declared at function level so that the lock outlasts the whole run.
  platform::InstanceLock lock;
  if (!second) {
    switch (lock.Acquire("hxonline.lock", options.lockFolder)) {
      case platform::InstanceLockResult::HeldElsewhere:
        platform::MessageBoxA(platform::GetDesktopWindow(), "Another instance of HXOnline.exe already running!",
                              "Error", platform::MB_ICONWARNING);
        return 0;
      case platform::InstanceLockResult::Unavailable:
        std::fprintf(stderr, "hxonline: no instance lock can be made; running without one\n");
        break;
      case platform::InstanceLockResult::Acquired:
        break;
    }
  }
  tzset();
  platform::SetHeadlessWindows(options.headless);

  int result = 0;
  {
    // Declared before the startup sequence and therefore destroyed after it; the handler still
    // covers the game's deletion and the exit steps.
    CrashGuard crash(options.crashHandler);
    CBRG_StartupSequence startup;
    // The sample pools stand second in the order; the performance log before them has no step.
    AddSamplePoolStartupSteps(startup);
    BuildProcessStartup(startup);
    AddModelStartupSteps(startup);
    startup.Start();
    // The startup steps have run by now, and they are undone only after the game is deleted.
    g_pGame = new CHXO_Game();
    g_pGame->SetProtocol(std::make_unique<CHXO_GameProtocol>(g_pGame->Data(), *g_pGame->Services().net,
                                                             *g_pGame->Services().clock, *g_pGame));
    g_pGame->Engine().Renderer().SetDirect3DFactory(&platform::gfx::CreateGLDirect3D);
    if (ports.given) g_pGame->SetNetPorts(ports.login, ports.world, ports.zone, ports.datagramBase);
    GameRunOptions run;
    run.windowProc = &StaticWndProc;
    // The hook stays empty when the caller gave none. Capturing by reference is sound because
    // `options` outlives Run.
    if (options.onFrame) run.onFrame = [&options] { options.onFrame(*g_pGame); };
    if (options.onLoadingScreen) run.onLoadingScreen = [&options] { options.onLoadingScreen(*g_pGame); };
    result = g_pGame->Run(run);
    delete g_pGame;
    g_pGame = nullptr;
    startup.Exit();
  }
  // Released by hand rather than by the destructor, so the lock is given up before the sibling
  // program starts.
  lock.Release();
  if (!second) platform::StartSiblingProgram(".\\hotfixer.exe");
  return result;
}
