// The demo drive: the real client run in-process, driven through its window as a player would
// (cursor moves, clicks at the centres of the demo layout's widgets, typed characters), screens
// recognised from read-back pixels and saved as PNG files.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/Window.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tools/hxdemo/Screens.h"

class CHXO_Game;

namespace hx::drive {

// Resident size of this process in bytes (/proc/self/statm).
uint64_t ResidentBytes();

// The front buffer as an RGB PNG at `path` (empty: no file), optionally its 0xAARRGGBB pixels;
// its size, or 0 x 0 when it cannot be read.
std::pair<uint32_t, uint32_t> SaveScreenshot(CHXO_Game& game, const std::string& path,
                                              std::vector<uint32_t>* argbOut = nullptr);
// 0xAARRGGBB pixels, rows of `width`, as an RGB PNG at `path`.
void SavePixels(const std::string& path, uint32_t width, const std::vector<uint32_t>& argb);

// The player's hand: clicks at the centres of the main-menu description's widgets and typed
// characters, posted to the window as the system would.
class CHand {
 public:
  // `menuPath`: the demo's main-menu description (tools/hxdemo/source/menu.txt). `scale`: the
  // screen's size against 800 x 600 (kScale1024 at 1024 x 768, whose projects are scaled so).
  bool Load(const std::string& menuPath, std::string* error, double scale = 1.0);
  // `gamePath`: the demo's in-game description (tools/hxdemo/source/game.txt).
  bool LoadGame(const std::string& gamePath, std::string* error, double scale = 1.0);
  hx::test::DemoBox Box(int id) const;
  hx::test::DemoBox GameBox(int id) const;
  // A click at, or the cursor moved over, the centre of a main-menu widget.
  void Click(platform::HWND window, int id) const;
  void Hover(platform::HWND window, int id) const;
  // A click at, or the cursor moved over, the centre of an in-game widget.
  void ClickGame(platform::HWND window, int id) const;
  void HoverGame(platform::HWND window, int id) const;
  // A click at a point of the window's client area.
  void ClickAt(platform::HWND window, int x, int y) const;
  void Type(platform::HWND window, const std::string& text) const;
  // A key pressed and let go.
  void Press(platform::HWND window, platform::UINT key) const;
  // A left drag along the row y of the window: pressed at x0, moved in steps of 20 pixels to x1,
  // let go there.
  void DragLeft(platform::HWND window, int x0, int x1, int y) const;
  // The wheel turned by `delta` (120 a notch, positive away from the player) over (x, y).
  void Wheel(platform::HWND window, int x, int y, int delta) const;

 private:
  std::map<int32_t, hx::demo::WidgetPlace> m_Places;
  std::map<int32_t, hx::demo::WidgetPlace> m_GamePlaces;
};

// The demo's 1024 x 768 projects are its 800 x 600 ones scaled by this.
constexpr double kScale1024 = 1.28;

// The frame of the in-game head-up display (widget 1950 of the in-game description).
constexpr uint32_t kHudFrame = 0xFF8CA0C8u;
constexpr int kHudWidget = 1950;
// The demo configuration's forward key ('W').
constexpr platform::UINT kForwardKey = 0x57;

// The demo configuration's turn keys ('A' left, 'D' right).
constexpr platform::UINT kTurnLeftKey = 0x41, kTurnRightKey = 0x44;

// A walk of the own character through points of the ground (x, z), steered as a player steers:
// the turn keys turn it towards the next point, the forward key is held while it faces it. The
// walk stops (its keys let go) once the last point is within 50 units, or when Stop is called.
class CWalk {
 public:
  struct Point {
    float x, z;
  };
  CWalk() = default;
  CWalk(std::initializer_list<Point> points) : m_Points(points) {}
  // One main-loop pass; true once the last point is reached. Before the own character stands in
  // the world (a scene loading) the keys are let go.
  bool OnFrame(CHXO_Game& game);
  // Lets go of the keys the walk holds.
  void Stop(platform::HWND window);
  bool Arrived() const { return m_Next >= m_Points.size(); }
  // How many of the points the walk has reached so far.
  size_t Passed() const { return m_Next; }

 private:
  void Hold(platform::HWND window, int which, bool down);
  std::vector<Point> m_Points;
  size_t m_Next = 0;
  // The forward, left and right keys as last injected (-1: not yet).
  int m_Held[3] = {-1, -1, -1};
};

// How often the drive looks at the screen and the readiness of the awaited step: by the clock,
// not by frames, so a slow client's screen is looked at on every frame.
constexpr std::chrono::milliseconds kLookEvery{50};

// One screen of the drive: the widget whose frame shows it is up, and what the player does there
// (nothing on the last screen when the drive only has to reach it).
struct Step {
  std::string screen;
  int widget;
  uint32_t frame;
  std::function<void(const CHand&, platform::HWND)> act;
  bool inGame = false;  // the widget is one of the in-game layout's
  // When set, the screen counts as shown only once the client holds what the act needs (a list
  // the servers sent can be on the screen's record before the client has read it).
  std::function<bool(CHXO_Game&)> holds = nullptr;
  // How long the screen shows before it is acted on; negative: the timing's settle (and the drive
  // looks at most every kLookEvery). A step whose readiness already waits on what its act needs
  // takes 0.
  std::chrono::milliseconds settle{-1};
};

// The demo configuration's keys of the map, the options and the party window ('G', 'O', 'N').
constexpr platform::UINT kMapKey = 0x47, kOptionsKey = 0x4F, kPartyKey = 0x4E;

// In the world, after the steps of FrontEndSteps: the map, the four options pages, the party
// window, a menu button's tool tip and the character menu, each opened from its key, page box or
// button and saved. The step before calls OpenFirstInterfaceWindow (the map key).
std::vector<Step> InterfaceSteps();
void OpenFirstInterfaceWindow(const CHand& hand, platform::HWND window);

// Title, log-in with the account, world list, character selection; with `enterWorld` the first
// character is picked there and asked into the world; the world with its head-up display is
// saved, the forward key held and the world saved again once the character has moved.
std::vector<Step> FrontEndSteps(const std::string& account, const std::string& password, bool enterWorld);

struct Timing {
  std::chrono::milliseconds first{4000};    // the first screen shows within this of the start
  std::chrono::milliseconds step{10000};    // each later screen within this of the step before
  // The first in-game screen within this of the act that leaves the front end (the zone's
  // scene loads in between); zero: `step`.
  std::chrono::milliseconds enter{0};
  std::chrono::milliseconds settle{500};    // a screen is acted on once shown this long
  std::chrono::milliseconds linger{2000};   // after the last step, before the window is closed
  // When set, the window is closed after the last step as soon as this answers true (at most
  // `linger` later), so slow machines get the time the last request needs.
  std::function<bool()> finished;
  // When set, a screen counts as shown only once this answers true for its name (for example
  // once the server has sent what the screen lists).
  std::function<bool(const std::string& screen)> ready;
  // When set, what `ready` waits on for a screen, for the line of a run that stops there.
  std::function<std::string(const std::string& screen)> waitsOn;
};

// Walks the steps from the main loop: call OnFrame on every pass. Each screen reached is saved as
// <shotDir>/<prefix><n>-<screen>.png; the window is closed after the last step or a time-out.
class CDrive {
 public:
  CDrive(CHand hand, std::vector<Step> steps, std::string shotDir, std::string prefix, Timing timing = {});
  void OnFrame(CHXO_Game& game, int frame);

  size_t Reached() const { return m_Reached; }
  bool Done() const { return m_Reached == m_Steps.size(); }
  // The drive ended the run itself (closed the window or ended the loop) after the last step or
  // a time-out.
  bool Closed() const { return m_Closing; }
  // The screen that did not show in time (empty when all did).
  std::string Missing() const { return Done() ? std::string() : m_Steps[m_Reached].screen; }
  // Why the run stopped short of the last step: the screen awaited, what it lacked and where the
  // screen as it then was is saved; empty when every step was reached. At a time-out the shot is
  // <prefix>timeout-<screen>.png (and the line went to stderr at once); when the run ended without
  // the drive closing it, the last screen read back is saved as <prefix>ended-<screen>.png.
  std::string StopLine();
  const std::vector<std::string>& Shots() const { return m_Shots; }
  // When each reached screen was first recognised (before it settled and was saved).
  const std::vector<std::chrono::steady_clock::time_point>& FirstSeen() const { return m_FirstSeen; }
  // Resident size when each reached screen was saved.
  const std::vector<uint64_t>& Resident() const { return m_Resident; }
  // The 0xAARRGGBB pixels of each saved screen and the front buffer's width.
  const std::vector<std::vector<uint32_t>>& ShotPixels() const { return m_ShotPixels; }
  uint32_t ShotWidth() const { return m_ShotWidth; }
  uint32_t ShotHeight() const { return m_ShotHeight; }

 private:
  using Clock = std::chrono::steady_clock;
  // <shotDir>/<prefix><kind><the awaited screen>.png
  std::string ShotPath(const std::string& kind) const;
  CHand m_Hand;
  std::vector<Step> m_Steps;
  std::string m_ShotDir, m_Prefix;
  Timing m_Timing;
  size_t m_Reached = 0;
  bool m_Closing = false;
  Clock::time_point m_Deadline{}, m_Seen{}, m_Read{};
  Clock::time_point m_Looked{};  // the pass the drive last looked on
  std::chrono::milliseconds m_Wait{0};  // how long the awaited screen has to show
  std::vector<uint32_t> m_Pixels;  // the last read-back, its storage kept for the next
  uint32_t m_PixelsWidth = 0;
  // What the awaited screen lacked at the last look, and the stop line once there is one.
  std::string m_Why = "not looked for yet", m_Stop;
  std::vector<std::string> m_Shots;
  std::vector<uint64_t> m_Resident;
  std::vector<Clock::time_point> m_FirstSeen;
  std::vector<std::vector<uint32_t>> m_ShotPixels;
  uint32_t m_ShotWidth = 0, m_ShotHeight = 0;
};

// The start-up figures of a drive from the title into the world: launch (the client's start) to
// the title and to the log-in screen (as the drive first recognised them), the zone's answer (the loading screen it
// brings up) to the first world frame, and the resident size at the last saved screen.
class CStartupFigures {
 public:
  using Clock = std::chrono::steady_clock;
  explicit CStartupFigures(Clock::time_point launch) : m_Launch(launch) {}
  // The loading screen is up: the first call counts.
  void OnLoadingScreen(Clock::time_point now);
  // A main-loop pass; the first world frame is drawn on the second pass in the world (the first
  // loads the scene).
  void OnFrame(bool inWorld, Clock::time_point now);
  // Lines "screen W x H", "launch to title S s", "launch to log-in S s", "zone answer to first
  // world frame S s", "resident M MiB"; a figure the run did not reach is "-".
  std::string Text(const CDrive& drive) const;

 private:
  Clock::time_point m_Launch, m_ZoneAnswer{}, m_WorldFrame{};
  int m_WorldPasses = 0;
};

}  // namespace hx::drive
