// The play of a scene against the local servers.
#include "tests/play/PlayDrive.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>
#include <utility>

#include "client/data/Data.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "gui/Widget.h"
#include "net/RcvPkt.h"
#include "renderer/ImageCodecs.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Second.h"

namespace hx::test {
namespace {

// A widget drag: the pointer moves kDragSteps times kDragStep pixels left with the button down.
constexpr int32_t kDragSteps = 5, kDragStep = 6;

// Requests only a key binding sends (inventory, lists, journal, brotherhood, stance, run, sit).
constexpr uint16_t kBindingRequests[] = {0x6004, 0xC00B, 0xC00C, 0xC00D, 0xC01D, 0xC012, 0x5006, 0x4004, 0x801F};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::u16string AreaText(CHXO_Game& game, int id) {
  CHXO_UIEventType* ui = game.UIEventIfAny();
  const auto* area = ui ? dynamic_cast<const CGUI_TextArea*>(ui->FindWidget(id)) : nullptr;
  return area ? area->GetText() : std::u16string();
}

// The chat list of the chat layout shown (the ">>" button turns the window to the next layout).
std::u16string ChatText(CHXO_Game& game) {
  constexpr int kLayoutLists[3] = {kChatList, 1049, 1068};
  CHXO_UIEventType* ui = game.UIEventIfAny();
  return ui ? AreaText(game, kLayoutLists[ui->GetChatLayout() % 3]) : std::u16string();
}

std::string Hex(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", id);
  return text;
}

// Interface widget `id` when it is shown.
CGUI_Widget* ShownWidget(CHXO_Game* game, uint32_t id) {
  CHXO_UIEventType* ui = game ? game->UIEventIfAny() : nullptr;
  CGUI_Widget* widget = ui ? ui->FindWidget(static_cast<int32_t>(id)) : nullptr;
  return widget != nullptr && widget->IsVisible() != 0 ? widget : nullptr;
}

// Whether act `a` aims at an interface widget, which must be shown before it acts.
bool AtWidget(Act a) {
  return a == Act::kClickWidget || a == Act::kRightClickWidget || a == Act::kWheelUp || a == Act::kDragWidget;
}

// Where interface widget `id` lies on the screen (x, y); -1, -1 when it is not shown.
std::pair<int32_t, int32_t> PlaceOf(CHXO_Game* game, uint32_t id) {
  int32_t x = -1, y = -1, width = 0, height = 0;
  if (CGUI_Widget* widget = ShownWidget(game, id)) widget->GetRect(&x, &y, &width, &height);
  return {x, y};
}

// Whether act `a` clicks into the world, which ignores a click while the interface's last one is
// still marked used (until the game has carried out its click-used event).
bool IntoWorld(Act a) {
  return a == Act::kRightClickSecond || a == Act::kLeftClickSecond || a == Act::kLeftClickNothing || a == Act::kDragTurn;
}

// Whether act `a` presses a key binding, which the game ignores while its text-entry flag is set
// (until it has carried out the text-entry event of the last key let go in a text box).
bool PressesBinding(Act a) {
  return a == Act::kKey || a == Act::kKeyAtSecond || a == Act::kKeySeated || a == Act::kShiftKey || a == Act::kEscape;
}

std::u16string Wide(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Widget `id`'s rectangle on the last frame with the `before` columns left of it, within the
// screen; empty when it is not shown.
ShownBox WidgetBox(CHXO_Game& game, uint32_t id, int32_t before = 0) {
  CGUI_Widget* widget = ShownWidget(&game, id);
  std::vector<uint32_t> screen;
  ShownBox out;
  const auto [width, height] = widget ? hx::drive::SaveScreenshot(game, "", &screen) : std::pair<uint32_t, uint32_t>{};
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (widget) widget->GetRect(&x, &y, &w, &h);
  x -= before;
  w += before;
  const int32_t x0 = std::max(x, 0), x1 = std::min<int32_t>(x + w, static_cast<int32_t>(width));
  const int32_t y0 = std::max(y, 0), y1 = std::min<int32_t>(y + h, static_cast<int32_t>(height));
  if (x1 <= x0 || y1 <= y0) return out;
  out.width = x1 - x0;
  out.height = y1 - y0;
  for (int32_t row = y0; row < y1; ++row)
    for (int32_t col = x0; col < x1; ++col) out.pixels.push_back(screen[static_cast<size_t>(row) * width + static_cast<size_t>(col)]);
  return out;
}

std::vector<uint32_t> WidgetPixels(CHXO_Game& game, uint32_t id) { return WidgetBox(game, id).pixels; }

int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The box's contrast: the spread (standard deviation) of its pixels' brightness (0-255). A
// widget drawn translucent over a plain background shows its picture with less.
double Contrast(const ShownBox& box) {
  if (box.pixels.empty()) return 0;
  double sum = 0, squares = 0;
  for (uint32_t p : box.pixels) {
    const double y = 0.299 * Channel(p, 16) + 0.587 * Channel(p, 8) + 0.114 * Channel(p, 0);
    sum += y;
    squares += y * y;
  }
  const double n = static_cast<double>(box.pixels.size()), mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// The relative luminance of a colour (0 black to 1 white), as contrast ratios take it.
double Luminance(uint32_t rgb) {
  const auto linear = [&](int shift) {
    const double c = Channel(rgb, shift) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(16) + 0.7152 * linear(8) + 0.0722 * linear(0);
}

// The contrast ratio of two luminances (1 the same, 21 black against white).
double ContrastOf(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The light text seen in a box of luminances `width` wide (the interface draws its texts light on
// dark): what lies behind it (the median: glyphs cover far less than half of a box), its own
// luminance (the lightest), and the pixels lighter than the backdrop by a contrast of 1.5 or more
// (the glyphs' blended edges too), their count and the columns they span. A dark outline round
// the glyphs does not count as text.
struct TextSeen {
  double back = 0, text = 0;
  int32_t count = 0, first = -1, last = -2;
  int32_t Span() const { return last - first + 1; }
  double Contrast() const { return ContrastOf(text, back); }
};
TextSeen SeeText(const std::vector<double>& luminances, int32_t width) {
  TextSeen t;
  if (luminances.empty() || width <= 0) return t;
  std::vector<double> sorted = luminances;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  t.back = t.text = sorted[sorted.size() / 2];
  for (double l : luminances) t.text = std::max(t.text, l);
  for (size_t k = 0; k < luminances.size(); ++k) {
    if (luminances[k] <= t.back || ContrastOf(luminances[k], t.back) < 1.5) continue;
    const int32_t x = static_cast<int32_t>(k % static_cast<size_t>(width));
    t.first = t.count++ == 0 ? x : std::min(t.first, x);
    t.last = std::max(t.last, x);
  }
  return t;
}

bool Near(uint32_t a, uint32_t b) {
  constexpr int kTolerance = 24;
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > kTolerance) return false;
  return true;
}

// How many pixels of the middle row, from the left end on, are near `colour`.
int32_t RunFromLeft(const ShownBox& box, uint32_t colour) {
  const size_t row = static_cast<size_t>(box.height / 2) * static_cast<size_t>(box.width);
  int32_t n = 0;
  while (n < box.width && Near(box.pixels[row + static_cast<size_t>(n)], colour)) ++n;
  return n;
}

// Whether step `s` compares pixels with the shot of the step before.
bool AgainstStepBefore(const PlayStep& s) {
  return s.effect == Effect::kBoxFaded || s.effect == Effect::kBoxUnfaded || s.effect == Effect::kBarShorter;
}

int32_t TopLine(CHXO_Game& game, uint32_t id) {
  CHXO_UIEventType* ui = game.UIEventIfAny();
  const auto* area = ui ? dynamic_cast<const CGUI_TextArea*>(ui->FindWidget(static_cast<int32_t>(id))) : nullptr;
  return area ? area->GetTopLine() : -1;
}

// The client's screenshot folder (the engine names it with backslashes and any case).
std::filesystem::path ScreenshotFolder() {
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (std::string name = entry.path().filename().string();
        std::equal(name.begin(), name.end(), std::string("screenshots").begin(), std::string("screenshots").end(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return entry.path();
  return "Screenshots";
}

// Whether screenshot `name` was written and shows the head-up display's frame where the client
// draws it now; `why` says what is wrong.
bool ScreenshotShowsInterface(CHXO_Game& game, const std::string& name, bool* shows, std::string* why) {
  std::ifstream in(ScreenshotFolder() / name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedImage image;
  if (bytes.empty() || !DecodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image)) {
    *why = "no readable screenshot " + name;
    return false;
  }
  CGUI_Widget* hud = ShownWidget(&game, hx::drive::kHudWidget);
  if (hud == nullptr) {
    *why = "the head-up display is not shown";
    return false;
  }
  std::vector<uint32_t> argb(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = 0xFF000000u | uint32_t{image.pixels[i * 4 + 2]} << 16 | uint32_t{image.pixels[i * 4 + 1]} << 8 | image.pixels[i * 4];
  int32_t x = 0, y = 0, w = 0, h = 0;
  hud->GetRect(&x, &y, &w, &h);
  *shows = DemoPixels(argb, static_cast<int>(image.width)).EdgeIs({hx::drive::kHudWidget, x, y, x + w, y + h}, hx::drive::kHudFrame);
  return true;
}

size_t Count(const std::u16string& text, const std::u16string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

void Play::OnFrame(CHXO_Game& game) {
  m_Game = &game;
  ++m_Frames;
  if (game.m_bInWorld) m_Chat = ChatText(game);
}

const std::string& Play::Record() {
  const std::string now = m_Run.Record();
  if (now.size() != m_Record.size()) m_Record = now;
  return m_Record;
}

bool Play::Shown(size_t i) {
  const PlayStep& s = m_Steps[i];
  if (m_Game == nullptr) return Why(i, "no frame yet");
  CHXO_Game& g = *m_Game;
  // Typing into the chat box triggers no binding: no window of a key, no request of one.
  if (s.act == Act::kSay || s.act == Act::kSayStanding) {
    if (g.IsWindowOpen(kWinMap) != 0) return Why(i, "typing opened the map");
    for (uint16_t id : kBindingRequests)
      if (RequestAfter(i, id, "")) return Why(i, "typing sent the request " + Hex(id) + " of a binding");
  }
  switch (s.effect) {
    case Effect::kRequest:
      return RequestAfter(i, static_cast<uint16_t>(s.id), s.text) ||
             Why(i, "no request " + Hex(s.id) + " with bytes \"" + s.text + "...\" after the action");
    case Effect::kWorldCommand: {
      const std::string& rec = Record();
      const std::string command = " command=" + std::to_string(s.id) + " ";
      // The mark stands at a line's start, after its line break.
      for (size_t at = rec.find("\nworld ", m_Marks[i] > 0 ? m_Marks[i] - 1 : 0); at != std::string::npos; at = rec.find("\nworld ", at + 1))
        if (rec.substr(at, rec.find('\n', at + 1) - at).find(command) != std::string::npos) return true;
      return Why(i, "the world server took no command " + std::to_string(s.id) + " after the action");
    }
    case Effect::kWindowOpen:
      return g.IsWindowOpen(static_cast<GameWindow>(s.id)) != 0 || Why(i, "the window stayed closed");
    case Effect::kWindowClosed:
      return g.IsWindowOpen(static_cast<GameWindow>(s.id)) == 0 || Why(i, "the window stayed open");
    case Effect::kChatText:
      return ChatText(g).find(Wide(s.text)) != std::u16string::npos ||
             Why(i, std::string("no \"") + s.text + "\" in the chat list");
    case Effect::kTurned:
      return HeadingAfter(m_Marks[i], LastHeading(m_Marks[i])) || Why(i, "no position update with a new heading");
    case Effect::kSystemText:
      return AreaText(g, kSystemList).find(Wide(s.text)) != std::u16string::npos ||
             Why(i, std::string("no \"") + s.text + "\" in the system messages");
    case Effect::kWidgetShown:
      return ShownWidget(&g, s.id) != nullptr || Why(i, "the window " + std::to_string(s.id) + " is not shown");
    case Effect::kWidgetText:
    case Effect::kTextInPlace: {
      CHXO_UIEventType* ui = g.UIEventIfAny();
      std::vector<char16_t> text(4096, 0);
      const int32_t n = ui ? ui->GetTextW(s.id, text.data(), 4095) : 0;
      if (std::u16string(text.data(), static_cast<size_t>(std::clamp(n, 0, 4095))).find(Wide(s.text)) == std::u16string::npos)
        return Why(i, std::string("no \"") + s.text + "\" in widget " + std::to_string(s.id));
      if (s.effect == Effect::kWidgetText) return true;
      const auto [x, y] = PlaceOf(&g, s.id);
      return (x == m_PlaceBefore[0] && y == m_PlaceBefore[1]) ||
             Why(i, "the widget " + std::to_string(s.id) + " stands at " + std::to_string(x) + ", " + std::to_string(y) +
                        ", not at " + std::to_string(m_PlaceBefore[0]) + ", " + std::to_string(m_PlaceBefore[1]));
    }
    case Effect::kSystemLine: {
      CHXO_UIEventType* ui = g.UIEventIfAny();
      const auto* area = ui ? dynamic_cast<const CGUI_TextArea*>(ui->FindWidget(kSystemList)) : nullptr;
      const std::u16string shown = area ? area->GetTextWithLineBreaks() + u"\r\n" : std::u16string();
      for (size_t at = 0, end = shown.find(u"\r\n"); end != std::u16string::npos; at = end + 2, end = shown.find(u"\r\n", at)) {
        std::u16string line = shown.substr(at, end - at);
        line.erase(line.find_last_not_of(u' ') + 1);
        if (line == Wide(s.text)) return true;
      }
      return Why(i, std::string("no line \"") + s.text + "\" of its own in the system messages");
    }
    case Effect::kWidgetHidden:
      return ShownWidget(&g, s.id) == nullptr || Why(i, "the window " + std::to_string(s.id) + " is still shown");
    case Effect::kWidgetChecked: {
      CHXO_UIEventType* ui = g.UIEventIfAny();
      return (ui != nullptr && ui->GetCheck(s.id) != 0) || Why(i, "the button " + std::to_string(s.id) + " is not checked");
    }
    case Effect::kListScrolled:
      if (TopLine(g, s.id) == m_TopBefore) return Why(i, "the top line of " + std::to_string(s.id) + " did not move");
      return WidgetPixels(g, s.id) != m_AreaBefore || Why(i, "the text area " + std::to_string(s.id) + " looks the same");
    case Effect::kPointerHolds:
      return g.m_Cursor.mode == static_cast<int32_t>(s.id) ||
             Why(i, "the pointer holds a pick of kind " + std::to_string(g.m_Cursor.mode));
    case Effect::kNpcLoaded: {
      const CharacterRecord* r = g.Data().FindCharacter(s.id);
      return (r != nullptr && r->handle != nullptr && r->loadState == 2 && r->removalPending == 0) ||
             Why(i, "the character " + std::to_string(s.id) + " has no model of a non-player character");
    }
    case Effect::kOwnStance:
      return g.Data().m_Own.stance == s.id || Why(i, "the character holds stance " + std::to_string(g.Data().m_Own.stance));
    case Effect::kMouseLook:
      return g.m_Control.mouseLook == static_cast<int32_t>(s.id) || Why(i, "mouse-look is not " + std::to_string(s.id));
    case Effect::kCameraFollow:
      return ((g.Engine().Camera().m_flags & CBRG_Camera::kFollow) != 0) == (s.id != 0) ||
             Why(i, "the camera follow is not " + std::to_string(s.id));
    case Effect::kScreenshot: {
      bool shows = false;
      std::string why;
      if (!ScreenshotShowsInterface(g, s.text, &shows, &why)) return Why(i, why);
      return shows == (s.id == 0) || Why(i, std::string("the screenshot ") + (shows ? "shows" : "lacks") + " the interface");
    }
    case Effect::kWidgetMoved: {
      const auto [x, y] = PlaceOf(&g, s.id);
      if (x < 0) return Why(i, "the window " + std::to_string(s.id) + " is not shown");
      // A drag's moves are carried out one a frame: the window has followed it once it stands the
      // whole drag away, and a click on it may aim at it only then.
      const bool moved = s.act == Act::kDragWidget ? x == m_PlaceBefore[0] - kDragSteps * kDragStep && y == m_PlaceBefore[1]
                                                   : x != m_PlaceBefore[0] || y != m_PlaceBefore[1];
      return moved ||
             Why(i, "the window " + std::to_string(s.id) + " stands at " + std::to_string(x) + ", " + std::to_string(y));
    }
    case Effect::kFirstPlace: {
      const auto [x, y] = PlaceOf(&g, s.id);
      const auto [x0, y0] = m_FirstPlace[s.id];
      return (x >= 0 && x == x0 && y == y0) ||
             Why(i, "the window " + std::to_string(s.id) + " stands at " + std::to_string(x) + ", " + std::to_string(y) +
                        ", not at " + std::to_string(x0) + ", " + std::to_string(y0));
    }
    case Effect::kBoxUnlike:
    case Effect::kReadableText:
    case Effect::kLabelled:
    case Effect::kBoxFaded:
    case Effect::kBoxUnfaded:
    case Effect::kBarShorter: return BoxShown(i);
  }
  return false;
}

bool Play::BoxShown(size_t i) {
  const PlayStep& s = m_Steps[i];
  const std::string name = "widget " + std::to_string(s.id);
  const ShownBox now = WidgetBox(*m_Game, s.id);
  if (now.pixels.empty()) return Why(i, name + " is not shown");
  if (s.effect == Effect::kLabelled) {
    constexpr int32_t kLabelColumns = 22, kLeast = 6;
    constexpr double kLeastContrast = 3.0;
    const ShownBox wide = WidgetBox(*m_Game, s.id, kLabelColumns);
    const int32_t columns = wide.width - now.width;
    std::vector<double> left;
    for (int32_t y = 0; y < wide.height; ++y)
      for (int32_t x = 0; x < columns; ++x)
        left.push_back(Luminance(wide.pixels[static_cast<size_t>(y) * static_cast<size_t>(wide.width) + static_cast<size_t>(x)]));
    const TextSeen t = SeeText(left, columns);
    return (t.count >= kLeast && t.Contrast() >= kLeastContrast) ||
           Why(i, name + " has " + std::to_string(t.count) + " pixels of a label left of it, at a contrast of " +
                      std::to_string(t.Contrast()));
  }
  if (s.effect == Effect::kReadableText) {
    std::vector<double> all;
    for (uint32_t p : now.pixels) all.push_back(Luminance(p));
    const TextSeen t = SeeText(all, now.width);
    if (t.Span() * 4 < now.width)
      return Why(i, name + "'s text runs across " + std::to_string(std::max(t.Span(), 0)) + " of " +
                        std::to_string(now.width) + " columns");
    return t.Contrast() >= 7.0 || Why(i, name + "'s text stands at a contrast of " + std::to_string(t.Contrast()));
  }
  if (s.effect == Effect::kBoxUnlike) {
    const ShownBox twin = WidgetBox(*m_Game, s.key);
    if (twin.width != now.width || twin.height != now.height)
      return Why(i, "widget " + std::to_string(s.key) + " is not shown at the size of " + name);
    size_t unlike = 0;
    for (size_t k = 0; k < now.pixels.size(); ++k) unlike += Near(now.pixels[k], twin.pixels[k]) ? 0 : 1;
    return unlike * 4 > now.pixels.size() ||
           Why(i, name + " looks like widget " + std::to_string(s.key) + " (" + std::to_string(unlike) + " of " +
                      std::to_string(now.pixels.size()) + " pixels differ)");
  }
  const ShownBox& then = m_BoxBefore[i];
  if (then.width != now.width || then.height != now.height)
    return Why(i, name + " was not shown at its size on the shot of the step before");
  if (s.effect == Effect::kBarShorter) {
    const uint32_t fill = then.pixels[static_cast<size_t>(then.height / 2) * static_cast<size_t>(then.width)];
    const int32_t before = RunFromLeft(then, fill), after = RunFromLeft(now, fill);
    return after + 1 < before || Why(i, "the bar " + name + " is filled " + std::to_string(after) + " pixels from the left, " +
                                            std::to_string(before) + " on the shot of the step before");
  }
  // A faded box keeps at most 60% of its contrast; an unfaded one gains at least 60% more (a
  // cooldown's slot, drawn a quarter to half opaque while it runs, gains less before it ends).
  const double before = Contrast(then), after = Contrast(now);
  const bool faded = after <= before * 0.6, unfaded = after >= before * 1.6;
  return (s.effect == Effect::kBoxFaded ? faded : unfaded) ||
         Why(i, name + (s.effect == Effect::kBoxFaded ? " is no fainter" : " is no clearer") +
                    " than on the shot of the step before (contrast " + std::to_string(std::lround(before)) + " then, " +
                    std::to_string(std::lround(after)) + " now)");
}

std::pair<int32_t, int32_t> Play::PointerToWidget(platform::HWND w, uint32_t id) {
  int32_t x = 0, y = 0, width = 0, height = 0;
  if (CGUI_Widget* widget = ShownWidget(m_Game, id)) widget->GetRect(&x, &y, &width, &height);
  x += width / 2;
  y += height / 2;
  platform::POINT cursor{x, y};
  platform::ClientToScreen(w, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(w, platform::WM_MOUSEMOVE, 0, platform::MAKELPARAM(x, y));
  return {x, y};
}

void Play::Perform(size_t i, platform::HWND w) {
  const PlayStep& s = m_Steps[i];
  // A step that only waits looks for its request since the last step that acted.
  m_Marks[i] = s.act != Act::kNone ? Record().size() : i > 0 ? m_Marks[i - 1] : 0;
  if (m_ShiftHeld != nullptr) platform::InjectKey(m_ShiftHeld, platform::VK_SHIFT, false);
  m_ShiftHeld = nullptr;
  int32_t width = 800, height = 600;
  if (m_Game != nullptr) m_Game->GetScreenSize(&width, &height);
  if (s.effect == Effect::kWidgetMoved || s.effect == Effect::kTextInPlace) std::tie(m_PlaceBefore[0], m_PlaceBefore[1]) = PlaceOf(m_Game, s.id);
  if (s.effect == Effect::kFirstPlace && !m_FirstPlace.contains(s.id)) m_FirstPlace[s.id] = PlaceOf(m_Game, s.id);
  if (s.effect == Effect::kListScrolled && m_Game != nullptr) {
    m_TopBefore = TopLine(*m_Game, s.id);
    m_AreaBefore = WidgetPixels(*m_Game, s.id);
  }
  // This frame is the step's shot: the next step's pixels compare with it.
  if (i + 1 < m_Steps.size() && AgainstStepBefore(m_Steps[i + 1]) && m_Game != nullptr)
    m_BoxBefore[i + 1] = WidgetBox(*m_Game, m_Steps[i + 1].id);
  switch (s.act) {
    case Act::kNone: break;
    case Act::kKey:
    case Act::kKeyAtSecond:
    case Act::kKeySeated:
      platform::InjectKey(w, s.key, true);
      platform::InjectKey(w, s.key, false);
      break;
    case Act::kSay:
    case Act::kSayStanding: SayWithKeys(w, s.typed); break;
    case Act::kEscape: platform::PostMessageA(w, platform::WM_CHAR, platform::VK_ESCAPE, 0); break;
    case Act::kClickWidget:
    case Act::kRightClickWidget: {
      int32_t x = 0, y = 0, width = 0, height = 0;
      if (CGUI_Widget* widget = ShownWidget(m_Game, s.key)) {
        widget->GetRect(&x, &y, &width, &height);
        if (s.act == Act::kClickWidget)
          LeftClickAt(w, x + width / 2, y + height / 2);
        else
          RightClickAt(w, x + width / 2, y + height / 2);
      }
      break;
    }
    case Act::kTypeKeys: TypeWithKeys(w, s.typed); break;
    case Act::kType:
      for (const char* c = s.typed; *c; ++c) platform::PostMessageA(w, platform::WM_CHAR, static_cast<unsigned char>(*c), 0);
      break;
    case Act::kRightClickSecond: {
      int32_t x = 0, y = 0;
      if (SecondOnScreen(&x, &y)) RightClickAt(w, x, y);
      break;
    }
    case Act::kShiftKey:
      // The key is handled a frame later: Shift stays down until the next step acts.
      platform::InjectKey(w, platform::VK_SHIFT, true);
      platform::InjectKey(w, s.key, true);
      platform::InjectKey(w, s.key, false);
      m_ShiftHeld = w;
      break;
    case Act::kLeftClickSecond: {
      int32_t x = 0, y = 0;
      if (SecondOnScreen(&x, &y)) LeftClickAt(w, x, y);
      break;
    }
    case Act::kLeftClickNothing: LeftClickAt(w, width * 3 / 5, height / 4); break;
    case Act::kDragTurn: {
      // Left of the middle, where no window of the town opens.
      const int32_t x = width / 8, y = height / 2;
      platform::POINT cursor{x, y};
      platform::ClientToScreen(w, &cursor);
      platform::SetCursorPos(cursor.x, cursor.y);
      platform::PostMessageA(w, platform::WM_MOUSEMOVE, 0, platform::MAKELPARAM(x, y));
      platform::PostMessageA(w, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(x, y));
      platform::PostMessageA(w, platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::MAKELPARAM(x + width / 8, y));
      platform::PostMessageA(w, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(x + width / 8, y));
      break;
    }
    case Act::kDragWidget: {
      // Small steps, so that the pointer stays over the bar it drags as the window follows it.
      const auto [x, y] = PointerToWidget(w, s.key);
      platform::PostMessageA(w, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(x, y));
      for (int32_t k = 1; k <= kDragSteps; ++k)
        platform::PostMessageA(w, platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::MAKELPARAM(x - kDragStep * k, y));
      platform::PostMessageA(w, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(x - kDragSteps * kDragStep, y));
      break;
    }
    case Act::kCloseWindow: platform::InjectCloseRequest(w); break;
    case Act::kWheelUp: {
      const auto [x, y] = PointerToWidget(w, s.key);
      platform::POINT cursor{x, y};
      platform::ClientToScreen(w, &cursor);
      platform::PostMessageA(w, platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, 120), platform::MAKELPARAM(cursor.x, cursor.y));
      break;
    }
  }
}

int Play::LastHeading(size_t end) {
  const std::string& rec = Record();
  const size_t at = end == 0 ? std::string::npos : rec.rfind("zone position ", end - 1);
  const size_t heading = at == std::string::npos ? std::string::npos : rec.find(" heading=", at);
  return heading == std::string::npos ? -1 : std::atoi(rec.c_str() + heading + 9);
}

bool Play::HeadingAfter(size_t from, int heading) {
  const std::string& rec = Record();
  for (size_t at = rec.find("zone position ", from); at != std::string::npos; at = rec.find("zone position ", at + 1)) {
    const size_t h = rec.find(" heading=", at);
    if (h != std::string::npos && std::atoi(rec.c_str() + h + 9) != heading) return true;
  }
  return false;
}

bool Play::SecondOnScreen(int32_t* x, int32_t* y) {
  if (m_Game == nullptr) return false;
  CharacterRecord* r = m_Game->Data().FindCharacter(hx::server::SecondCharacter::kId);
  CBRG_Vector3 centre;
  CBRG_Matrix matrix;
  if (!(r && r->handle && !r->removalPending && m_Game->GetEntityCenterMatrix(r->handle, &centre, &matrix) &&
        m_Game->WorldToScreen(matrix.GetRow(3), x, y)))
    return false;
  // The model's middle can lie under a window at the screen's foot (the message box): the click
  // goes up the body to a point no window covers, at most to the head.
  CGUI_Widget* root = m_Game->UIEvent().GetRoot();
  constexpr int32_t kMostUp = 64, kStep = 8;
  int32_t up = 0;
  while (root && root->HitTest(*x, *y - up) != nullptr && up <= kMostUp) up += kStep;
  if (up > kMostUp) return false;
  *y -= up;
  return true;
}

// Over a lossy network the second character's last movement can arrive seconds after the zone's
// "waits"; a click before the client shows it at its place hits the own character.
bool Play::SecondInPlace() {
  if (m_Game == nullptr) return false;
  CharacterRecord* r = m_Game->Data().FindCharacter(hx::server::SecondCharacter::kId);
  if (r == nullptr || r->handle == nullptr) return false;
  const CBRG_Vector3 at = m_Game->GetEntityPosition(r->handle);
  const float* place = hx::server::SecondCharacter::kCorners[0];
  return std::hypot(at.x - place[0], at.z - place[1]) < 5.0f;
}

bool Play::Ready(size_t i) {
  if (i > 0 && !Shown(i - 1)) return false;
  if (i == 0 && !Has(Record(), "zone position ")) return false;
  // A step whose act keeps pixels to compare with later takes them from a frame drawn after the
  // effect before it showed (the frame of that pass can still lack it).
  const bool keepsPixels = i < m_Steps.size() && (m_Steps[i].effect == Effect::kListScrolled ||
                                                  (i + 1 < m_Steps.size() && AgainstStepBefore(m_Steps[i + 1])));
  if (keepsPixels && m_ShownFor != i + 1) {
    m_ShownFor = i + 1;
    m_ShownFrame = m_Frames;
  }
  if (keepsPixels && m_Frames <= m_ShownFrame) return false;
  if (i < m_Steps.size() && m_Game != nullptr) {
    if (IntoWorld(m_Steps[i].act) && m_Game->m_bClickUsed != 0)
      return Why(i - 1, "the client still marks the last interface click used");
    if (PressesBinding(m_Steps[i].act) && m_Game->m_bTextEntry != 0)
      return Why(i - 1, "the client still takes keys as text");
  }
  int32_t x = 0, y = 0;
  if (i < m_Steps.size() && m_Steps[i].act == Act::kKeyAtSecond)
    return Has(Record(), "zone second waits") || Why(i - 1, "the second character never waited");
  if (i < m_Steps.size() && (m_Steps[i].act == Act::kRightClickSecond || m_Steps[i].act == Act::kLeftClickSecond))
    return (SecondInPlace() && SecondOnScreen(&x, &y)) ||
           Why(i - 1, "the second character is not in view at its place");
  if (i < m_Steps.size() && m_Steps[i].act == Act::kKeySeated)
    return (m_Game != nullptr && m_Game->OwnStateByte() == 2) || Why(i - 1, "the character was never seated");
  if (i < m_Steps.size() && m_Steps[i].act == Act::kSayStanding)
    return (m_Game != nullptr && m_Game->OwnStateByte() == 0) || Why(i - 1, "the character never stood");
  if (i < m_Steps.size() && AtWidget(m_Steps[i].act))
    return ShownWidget(m_Game, m_Steps[i].key) != nullptr ||
           Why(i - 1, "the widget " + std::to_string(m_Steps[i].key) + " to point at is not shown");
  return true;
}

bool Play::RequestAfter(size_t i, uint16_t id, const char* hex) {
  const std::string& rec = Record();
  char head[64];
  std::snprintf(head, sizeof head, "zone message id=0x%04X ", id);
  for (size_t at = rec.find(head, m_Marks[i]); at != std::string::npos; at = rec.find(head, at + 1)) {
    const size_t bytes = rec.find("bytes=", at);
    if (bytes == std::string::npos) continue;
    // '?' in the wanted bytes stands for any digit.
    size_t k = 0;
    for (; hex[k] != '\0'; ++k)
      if (bytes + 6 + k >= rec.size() || (hex[k] != '?' && rec[bytes + 6 + k] != hex[k])) break;
    if (hex[k] == '\0') return true;
  }
  return false;
}

std::string RunPrefix(const char* scene, bool lossy) { return std::string("play-") + scene + (lossy ? "-lossy-" : "-"); }

namespace {

// Whether file `name` is one of the scene's run: the clean run's prefix begins the lossy run's.
bool IsRunFile(const std::string& name, const char* scene, bool lossy) {
  return name.rfind(RunPrefix(scene, lossy), 0) == 0 && (lossy || name.rfind(RunPrefix(scene, true), 0) != 0);
}

}  // namespace

void ClearRunFiles(const std::string& dir, const char* scene, bool lossy) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file() && IsRunFile(entry.path().filename().string(), scene, lossy))
      std::filesystem::remove(entry.path(), ec);
}

std::string KeepFailedRun(const std::string& dir, const char* scene, bool lossy) {
  const std::string kept = dir + "/failed";
  std::error_code ec;
  std::filesystem::create_directories(kept, ec);
  ClearRunFiles(kept, scene, lossy);
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file() && IsRunFile(entry.path().filename().string(), scene, lossy))
      std::filesystem::copy_file(entry.path(), std::filesystem::path(kept) / entry.path().filename(), std::filesystem::copy_options::overwrite_existing, ec);
  return kept;
}

void PlayScene(const PlayRun& p, const std::string& dataDir, hx::drive::CHand& hand) {
  const std::string prefix = RunPrefix(p.scene, p.lossy);
  // The files of this run's earlier try go (a failed try's copies stay in the failed folder).
  ClearRunFiles(kShots, p.scene, p.lossy);
  ClientRun run(dataDir, kShots);
  ASSERT_TRUE(run.InData());
  // The screenshot keys' files of an earlier run go, so that this run's take their names.
  std::filesystem::remove_all(ScreenshotFolder());
  Play play(run, *p.steps);
  WorldDrive world(run, true);
  const std::vector<PlayStep>& steps = *p.steps;
  // Step i acts once step i-1's effect shows; the first once the zone has the character.
  for (size_t i = 0; i <= steps.size(); ++i) {
    const std::string name = i < steps.size() ? steps[i].name : "end";
    std::function<bool()> ready = [&play, i] { return play.Ready(i); };
    std::function<void(const hx::drive::CHand&, platform::HWND)> act;
    if (i < steps.size()) act = [&play, i](const hx::drive::CHand&, platform::HWND w) { play.Perform(i, w); };
    // A step acts as soon as it is ready: its readiness waits on what the act needs.
    world.Add(name, std::move(ready), std::move(act), std::chrono::milliseconds(0));
  }
  // The window closes once the scene has played out, not after a fixed linger. The settle is the
  // front end's (and how long the forward key is held on entering the world).
  hx::drive::Timing timing = world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(p.lossy ? 600 : 300),
                                          [&play] { return Has(play.Record(), "zone scene finished"); });
  // A fully loaded machine over the lossy network takes longer than the other runs to enter the
  // world and to show each effect: time, not retries. A reliable message lost again and again
  // arrives as late as its sender's last resend and the link's delay after it first went out.
  // The game carries out one queued event a frame and every key let go queues one, so after typed
  // lines a client drawing a frame a second takes tens of seconds to clear a click's mark.
  timing.first = std::chrono::seconds(60);
  timing.step = p.lossy ? std::chrono::milliseconds(CReliableRecord::kCopyHorizon) : std::chrono::milliseconds(60000);
  std::vector<hx::drive::Step> driveSteps = world.TakeSteps();
  if (!p.entryWalk)
    for (hx::drive::Step& step : driveSteps)
      if (step.screen == "world") step.act = nullptr;
  hx::drive::CDrive drive(std::move(hand), std::move(driveSteps), kShots, prefix, std::move(timing));
  {
    hx::server::ServerOptions options = run.ServerOptions(prefix);
    options.scenePath = kPlayDir + "/scenes/" + p.scene + ".txt";
    options.layoutPath = kPlayDir + "/requests.txt";
    options.secondSitAfterMs = p.secondSitAfterMs;
    options.whoPlayers = p.whoPlayers;
    if (p.lossy) {
      hx::peers::NetSimSettings sim;
      sim.loss = 0.2;
      sim.duplicate = 0.02;
      sim.reorder = 0.04;
      sim.reorderMs = 30;
      sim.delayMs = 20;
      sim.jitterMs = 10;
      options.toZone = options.toClient = sim;
    }
    hx::server::CLocalServer server(options);
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        play.OnFrame(game);
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  std::ofstream(kShots + "/" + prefix + "client-log.txt") << run.Logs();
  // The client's own screenshots go beside the drive's.
  std::error_code ignored;
  if (std::filesystem::is_directory(ScreenshotFolder()))
    for (const auto& entry : std::filesystem::directory_iterator(ScreenshotFolder()))
      std::filesystem::copy_file(entry.path(), kShots + "/" + prefix + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
  if (!drive.Done()) {
    // The drive waits on step k's readiness, which is step k-1's effect.
    const std::string missing = drive.Missing();
    size_t k = steps.size() + 1;
    for (size_t i = 0; i <= steps.size(); ++i)
      if ((i < steps.size() ? steps[i].name : "end") == missing) k = i;
    if (k == 0 || k > steps.size())
      ADD_FAILURE() << "the world did not show: " << drive.StopLine() << "\n" << FaultLines(run.Logs());
    else
      ADD_FAILURE() << "step \"" << steps[k - 1].name << "\" did not take effect: " << play.LastWhy(k - 1) << " ("
                    << drive.StopLine() << ")\n" << FaultLines(run.Logs());
  }
  size_t last = 0;
  for (const std::string& line : p.onceInOrder) {
    EXPECT_EQ(Count(rec, line), 1u) << line;
    const size_t at = rec.find(line);
    EXPECT_TRUE(at != std::string::npos && at >= last) << line << " out of order";
    if (at != std::string::npos) last = at;
  }
  for (const std::u16string& line : p.shownOnce)
    EXPECT_EQ(Count(play.Chat(), line), 1u) << std::string(line.begin(), line.end());
  EXPECT_FALSE(Has(rec, "layout fault")) << rec;
  EXPECT_TRUE(Has(rec, "zone scene finished")) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // A failed try's record, logs and shots outlast the rerun, which clears them first.
  if (::testing::Test::HasFailure())
    std::fprintf(stderr, "play: this try's files are kept in %s\n", KeepFailedRun(kShots, p.scene, p.lossy).c_str());
}

}  // namespace hx::test
