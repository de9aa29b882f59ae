// A new player's road through character creation, driven in the client's window with the clicks
// and keys a player uses, against the local servers on ports the system gives: "New character",
// the carousel of ready-made looks (its entries drawn), the appearance page, the templates page
// (a template chosen, then "Back": the appearance page shows the look without the template's
// blade) and back out to a clean selection screen ("Continue" takes the click, no creation group
// left over it), then again through every page to the name page's "Continue", the new
// character listed, and into the world with it, where its sheet shows the attributes chosen; then
// out through the game menu's log-out and in again, where the selection opens on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "client/frontend/CharCreate.h"
#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the client showed on one frame.
struct Seen {
  uint32_t screen = 0;
  int32_t page = -1;
  bool creation = false;
  int32_t carouselSelection = -2;
  int carouselEntries = 0;
  int32_t lastLook = -1;        // the last carousel entry with a look
  bool chosenHasLook = false;   // the carousel's selection is an entry with a look
  std::vector<uint32_t> presets;  // the looks of the carousel's entries
  int32_t charCount = 0, newRow = -1;
  std::vector<std::u16string> names;
  bool groupShown = false;  // any creation group or step marker shown
  bool pageTexts = false;   // a text of the name or last-choice page left on the screen
  bool enterHit = false;    // the selection's "Continue" is the widget under its own middle
  bool deleteShown = false; // the selection's "Delete" and all that holds it shown
  bool deleteHit = false;   // "Delete" is the widget under its own middle
  bool inWorld = false;
  uint32_t appearance = 0;  // the creation record's appearance word
  bool preview = false;     // the creation preview is built
  int32_t zoomed = -1;      // the character screens' camera zoom
  std::u16string sheet[5];  // the character sheet's attribute rows, top to bottom
  bool traitRowsInList = false;  // the last choice's seven rows each lie in a row of "Choose"
  uint32_t hint = 0;             // the creation record's hint, shown in "About"
  std::u16string about;          // what "About" shows
  bool hintLine = false;         // the hint line at the bottom shown
  std::u16string hintText;       // what the hint line says
  std::u16string noTemplateRow;  // the template page's row for no template
  uint8_t klass = 0;             // the class chosen
  int32_t classHeight = -1, optionsHeight = -1, templatesHeight = -1;  // their groups' heights
  std::u16string sheetPoints;    // the sheet's points to raise attributes with
  bool raiseEnabled = false;     // the sheet's first raise button takes clicks
  uint8_t templ = 0;             // the template chosen
  uint32_t weapons = 0;          // the weapons the preview holds
  bool boxShown = false;         // the front end's message box
  int32_t selectedSlot = -1;     // the selection's row
  Point gameMenu, first, third;  // in the world: the game menu's button, the pop-up menu's first and third entries
  std::vector<uint32_t> entries; // the pop-up menu's entries while it is open
  bool selectionPreview = false; // the selection's stage holds a character
  bool listTexts = false;        // a row of either list, or the last choice's caption, shows a text
  bool listShown = false;        // "Choose" with its scroll arrows shown and taking clicks
  std::u16string title;          // the creation page's title
  bool nameShown = false;        // the name box shown
  int frame = 0;
};

class CreationRunTest : public DemoDriveSuite<CreationRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

constexpr int kRows[] = {62, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78};
// The rows of both lists and the last choice's caption.
constexpr int kListWidgets[] = {62, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
                                118, 119, 120, 121, 122, 123, 124, 125};

// The attribute page's buttons (raise or lower the attribute of their row) and how often each is
// clicked: attributes 1 to 5 of the record become 13, 12, 9, 11 and 10 out of 10 each and 5 points.
struct AttributeClick {
  int button, times;
};
constexpr AttributeClick kAttributeClicks[] = {{91, 3}, {99, 2}, {94, 1}, {107, 1}};
// The character sheet's rows Strength, Agility, Spirit, Vigour and Focus (value/base) as the
// attribute page named them (attributes 1, 2, 3, 4, 5), and the sheet's frame.
constexpr int kSheetRows[] = {259, 260, 261, 262, 263};
const std::u16string kSheetValues[] = {u"13/13", u"12/12", u"9/9", u"11/11", u"10/10"};
constexpr uint32_t kSheetFrame = 0xFFE0C048u;
constexpr int kSheetPoints = 264, kSheetRaise = 281;

// The pointer resting on an attribute row's buttons or value shows that attribute's hint (88 to
// 92 for attributes 1 to 5; the rows show attributes 1, 3, 2, 4, 5), before any click.
struct AttributeHover {
  int widget;
  uint32_t hint;
};
constexpr AttributeHover kAttributeHovers[] = {{92, 88}, {95, 90}, {98, 89}, {108, 91}, {103, 92}};

// The carousel at 800 x 600: the inside of its background's frame and the middle of the third
// look (half size, while another is selected).
constexpr DemoBox kCarouselFrame{0, 186, 166, 613, 433};
constexpr Point kThirdLook{422, 345};
// The selected look's head: the rows from its hair's top to its chin.
constexpr int kHeadRows = 40;

// The appearance page's steppers (previous and next buttons) and its zoom button; the inside of
// the preview's frame at 800 x 600.
struct Stepper {
  const char* name;
  int back, next;
};
constexpr Stepper kSteppers[] = {{"hair-colour", 178, 179}, {"head", 181, 182}, {"colour", 184, 185}, {"hair", 188, 189}};
constexpr int kZoom = 193;
constexpr DemoBox kPreviewFrame{0, 242, 86, 558, 514};

// A text's pixels: any channel above 120, inside the widget's edges.
int TextPixels(const DemoPixels& p, const DemoBox& b) {
  int n = 0;
  for (int y = b.y0 + 3; y < b.y1 - 3; ++y)
    for (int x = b.x0 + 3; x < b.x1 - 3; ++x) {
      const uint32_t c = p.At(x, y);
      n += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 120;
    }
  return n;
}

// The step that acted on each page of the third screen (and the selection), the title that page
// shows and whether it shows the list of rows ("Choose" and its arrows).
struct PageSeen {
  const char* step;
  std::u16string title;
  bool list;
  std::u16string hint;  // the hint line at the bottom
};
const PageSeen kPagesSeen[] = {
    {"backed-out", u"", true, u"Choose a character and enter the world, or make a new one."},
    {"templates-again", u"Template", true, u"Choose a template, or none to set everything yourself."},
    {"attributes", u"Attributes", false, u"Points left to spread over the attributes: 5"},
    {"class", u"Class", true, u"Choose a class."},
    {"options", u"Options", true, u"Choose three options."},
    {"origin", u"Origin", true, u"Choose an origin."},
    {"last-choice", u"Trait", true, u"Choose a trait."},
    {"name", u"Name", false, u"Names may hold only letters and digits."},
};
// The hint line's text area at 800 x 600.
constexpr DemoBox kHintLine{196, 200, 556, 600, 584};

// Pixels of the box (or, with `outside`, of the whole screen outside it) that differ between
// two shots by more than 40 in a channel.
int Differing(const DemoPixels& a, const DemoPixels& b, const DemoBox& box, bool outside) {
  int n = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool in = x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
      if (in == outside) continue;
      n += ChannelDistance(a.At(x, y), b.At(x, y)) > 40;
    }
  return n;
}

// A pixel of a look rather than of the frame's dark blue background: lit, or redder than blue.
bool LookPixel(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return std::max({r, g, b}) > 60 || r > b + 8;
}
// Skin, lit or in shade.
bool SkinPixel(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return r > 120 && r > g + 20 && g > b + 10;
}
// An eye: dark, about as yellow as the light (red and green close, less blue), with skin beside
// it; only a face turned to the view shows them (the hair is redder). An eye is about two pixels
// of the selected look, so where the look's pose puts it between pixels its edge blends with skin.
bool EyePixel(const DemoPixels& p, int x, int y) {
  const uint32_t c = p.At(x, y);
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  if (std::max({r, g, b}) > 0x60 || std::max({r, g, b}) < 0x10 || std::abs(r - g) > 12 || b > g) return false;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (SkinPixel(p.At(x + dx, y + dy))) return true;
  return false;
}

TEST_F(CreationRunTest, ANewCharacterIsMadeThroughEveryPageListedAndEntersTheWorldWithTheChosenAttributesOnItsSheetAndBackingOutLeavesACleanSelection) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  Seen now;
  std::map<std::string, Seen> at;  // the frame each step was acted on
  int32_t startCount = -1;
  const char16_t kName[] = u"Rowan";
  // A step's clicks and keys are given one at a time, a few main-loop passes apart.
  PacedHand player(hand);
  const auto click = [&player](int id) { player.Click(id); };
  const auto hover = [&player](int id) { player.Hover(id); };
  const auto clickAt = [&player](int x, int y) { player.ClickAt(x, y); };
  const auto type = [&player](const std::string& text) { player.Type(text); };
  using Act = std::function<void()>;
  std::vector<hx::drive::Step> steps = hx::drive::FrontEndSteps("demo", ClientRun::kPassword, false);
  // On the selection: the new-character row, then "Continue".
  const Act newCharacter = [&now, &click] {
    click(kRows[now.newRow]);
    click(83);
  };
  const auto add = [&](const std::string& name, int widget, uint32_t frame, std::function<bool(const Seen&)> holds,
                       Act act) {
    hx::drive::Step step{name, widget, frame, nullptr, false, nullptr};
    step.holds = [&now, &player, holds](CHXO_Game&) { return player.Idle() && holds(now); };
    step.act = [&at, &now, name, act](const hx::drive::CHand&, platform::HWND) {
      at[name] = now;
      if (act) act();
    };
    steps.push_back(step);
  };
  const uint32_t button = kDemoButtonFrame, field = kDemoFieldFrame;
  const auto onPage = [](int32_t page, uint32_t screen) {
    return [page, screen](const Seen& s) { return s.creation && s.page == page && s.screen == screen; };
  };
  const auto carousel = [](const Seen& s) { return s.creation && s.screen == SCREEN_CHAR_CREATE_2; };
  steps.back().holds = [&now](CHXO_Game&) { return now.charCount > 0 && now.newRow >= 0; };
  steps.back().act = [&](const hx::drive::CHand&, platform::HWND) {
    startCount = now.charCount;
    at["char-select"] = now;
    newCharacter();
  };
  // The carousel: "<" from none goes to the last look, ">" from the last to the first, "<" from
  // the first to the last; then the first look selected, a click on the third look picks it, and
  // it is chosen.
  const auto onLook = [carousel](bool last) {
    return [carousel, last](const Seen& s) {
      return carousel(s) && s.chosenHasLook && s.carouselSelection == (last ? s.lastLook : 0);
    };
  };
  add("carousel", 141, button, [&](const Seen& s) { return carousel(s) && s.carouselSelection == -1; },
      [&] { click(141); });
  add("carousel-back-from-none", 141, button, onLook(true), [&] { click(142); });
  add("carousel-on-from-last", 141, button, onLook(false), [&] { click(141); });
  add("carousel-back-from-first", 141, button, onLook(true), [&] { click(142); });
  add("carousel-selected", 141, button, [&](const Seen& s) { return carousel(s) && s.carouselSelection == 0; },
      [&] { clickAt(kThirdLook.x, kThirdLook.y); });
  add("carousel-picked", 141, button, [&](const Seen& s) { return carousel(s) && s.carouselSelection == 2; },
      [&] { click(139); });
  // The appearance page: each stepper one step on, then one back, each seen once the creation
  // record holds the new look; then the zoom button twice, and on to the templates.
  const auto lookPage = [onPage](const Seen& s) { return onPage(1, SCREEN_CHAR_CREATE_1)(s) && s.preview; };
  add("appearance", 178, button, [lookPage](const Seen& s) { return lookPage(s) && s.zoomed == 0; },
      [&] { click(kSteppers[0].next); });
  std::string stepFrom = "appearance";
  for (size_t i = 0; i < std::size(kSteppers); ++i) {
    const std::string on = std::string("look-") + kSteppers[i].name, back = on + "-back";
    const auto changed = [&at, lookPage](const std::string& from) {
      return [&at, lookPage, from](const Seen& s) { return lookPage(s) && s.appearance != at[from].appearance; };
    };
    add(on, 178, button, changed(stepFrom), [&click, i] { click(kSteppers[i].back); });
    const int next = i + 1 < std::size(kSteppers) ? kSteppers[i + 1].next : kZoom;
    add(back, 178, button, changed(on), [&click, next] { click(next); });
    stepFrom = back;
  }
  add("zoomed", 178, button, [lookPage](const Seen& s) { return lookPage(s) && s.zoomed == 1; }, [&] { click(kZoom); });
  add("unzoomed", 178, button, [lookPage](const Seen& s) { return lookPage(s) && s.zoomed == 0; },
      [&] { click(191); });
  // The template ("Warrior") puts its class's blade in the preview's hand, "No template" takes it
  // away; on to the attributes, where a row's hint shows in "About"; then back out: templates,
  // appearance, carousel, selection.
  add("templates", 82, button, onPage(2, SCREEN_CHAR_CREATE_3), [&] { click(62); });
  add("template-chosen", 82, button,
      [onPage](const Seen& s) { return onPage(2, SCREEN_CHAR_CREATE_3)(s) && s.templ == 1 && s.weapons != 0; },
      [&] { click(66); });
  add("template-none", 82, button,
      [onPage](const Seen& s) { return onPage(2, SCREEN_CHAR_CREATE_3)(s) && s.templ == 0 && s.weapons == 0; },
      [&] { click(62); });
  // The template chosen again, then "Back": the appearance page shows the look alone, without
  // the template's blade; on again to the templates, this time with no template.
  add("template-then-back", 82, button,
      [onPage](const Seen& s) { return onPage(2, SCREEN_CHAR_CREATE_3)(s) && s.templ == 1 && s.weapons != 0; },
      [&] { click(82); });
  add("template-backed", 178, button,
      [lookPage](const Seen& s) { return lookPage(s) && s.templ == 0 && s.weapons == 0; }, [&] { click(191); });
  add("templates-on", 82, button, onPage(2, SCREEN_CHAR_CREATE_3), [&] { click(83); });
  add("attributes-visit", 115, button, onPage(3, SCREEN_CHAR_CREATE_3), [&] { hover(kAttributeHovers[1].widget); });
  add("attribute-hint", 115, button,
      [onPage](const Seen& s) { return onPage(3, SCREEN_CHAR_CREATE_3)(s) && s.hint == kAttributeHovers[1].hint; },
      [&] { click(116); });
  add("templates-back", 82, button, onPage(2, SCREEN_CHAR_CREATE_3), [&] { click(82); });
  add("appearance-back", 178, button, onPage(1, SCREEN_CHAR_CREATE_1),
      [&] { click(190); });
  add("carousel-back", 141, button, carousel, [&] { click(138); });
  add("backed-out", 62, field, [](const Seen& s) { return s.page == 0 && s.screen == SCREEN_CHAR_SELECT; },
      newCharacter);
  // Forward through every page.
  add("carousel-again", 141, button, [&](const Seen& s) { return carousel(s) && s.carouselSelection == -1; },
      [&] {
        click(142);
        click(139);
      });
  add("appearance-again", 178, button, onPage(1, SCREEN_CHAR_CREATE_1),
      [&] { click(191); });
  add("templates-again", 82, button, onPage(2, SCREEN_CHAR_CREATE_3),
      [&] { click(83); });  // no template
  // Each row's hint under the pointer, then the five points spread so that no two attributes are
  // alike: each row's own buttons.
  add("attributes", 115, button, onPage(3, SCREEN_CHAR_CREATE_3), [&] { hover(kAttributeHovers[0].widget); });
  for (size_t i = 0; i < std::size(kAttributeHovers); ++i) {
    const uint32_t shown = kAttributeHovers[i].hint;
    const bool last = i + 1 == std::size(kAttributeHovers);
    const int next = last ? 0 : kAttributeHovers[i + 1].widget;
    add("hover-" + std::to_string(kAttributeHovers[i].widget), 115, button,
        [onPage, shown](const Seen& s) { return onPage(3, SCREEN_CHAR_CREATE_3)(s) && s.hint == shown; }, [&, last, next] {
          if (!last) {
            hover(next);
            return;
          }
          for (const AttributeClick& c : kAttributeClicks)
            for (int n = 0; n < c.times; ++n) click(c.button);
          click(115);
        });
  }
  // The first class chosen, seen on the preview, then on.
  add("class", 82, button, onPage(4, SCREEN_CHAR_CREATE_3), [&] { click(62); });
  add("class-chosen", 82, button, [onPage](const Seen& s) { return onPage(4, SCREEN_CHAR_CREATE_3)(s) && s.klass == 1; },
      [&] { click(83); });
  add("options", 82, button, onPage(5, SCREEN_CHAR_CREATE_3), [&] {
    for (int row : {62, 66, 67}) click(row);
    click(83);
  });
  add("origin", 126, button, onPage(6, SCREEN_CHAR_CREATE_3), [&] {
    click(62);
    click(126);
  });
  add("last-choice", 126, button, onPage(7, SCREEN_CHAR_CREATE_3), [&] {
    click(118);
    click(126);
  });
  // Two letters are refused in a box; closed, the rest of the name typed goes on in the name box.
  add("name", 114, field, onPage(8, SCREEN_CHAR_CREATE_3), [&] {
    type("Ro");
    click(126);
  });
  add("name-short", 114, field, [onPage](const Seen& s) { return onPage(8, SCREEN_CHAR_CREATE_3)(s) && s.boxShown; },
      [&] {
        click(153);
        type("wan");
        click(126);
      });
  // The new character listed and selected under the server's answer, which stays until closed;
  // then "Continue" takes the new character into the world.
  add("created", 62, field,
      [&](const Seen& s) {
        return !s.creation && s.screen == SCREEN_CHAR_SELECT && startCount >= 0 && s.charCount == startCount + 1 &&
               s.boxShown;
      },
      nullptr);
  add("created-stays", 62, field, [&](const Seen& s) { return s.boxShown && s.frame >= at["created"].frame + 60; },
      [&] { click(153); });
  add("created-closed", 62, field, [&](const Seen& s) { return !s.boxShown && s.screen == SCREEN_CHAR_SELECT; },
      [&] { click(83); });
  steps.push_back({"world", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, 'C'); }, true});
  steps.push_back({"sheet", 249, kSheetFrame, [&at, &now](const hx::drive::CHand&, platform::HWND) { at["sheet"] = now; },
                   true, [&now](CHXO_Game&) { return !now.sheet[0].empty(); }});
  // Logged out through the game menu and in again: the selection opens on the character played
  // last, the new one, now listed first.
  steps.push_back({"leave-world", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [&now](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.gameMenu.x, now.gameMenu.y); },
                   true, [&now](CHXO_Game&) { return now.gameMenu.Known(); }});
  steps.push_back({"leave-game-menu", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [&now](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.third.x, now.third.y); }, true,
                   [&now](CHXO_Game&) { return now.entries.size() == 3 && now.entries[2] == 126 && now.third.Known(); }});
  steps.push_back({"leave-out-menu", hx::drive::kHudWidget, hx::drive::kHudFrame,
                   [&now](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.first.x, now.first.y); }, true,
                   [&now](CHXO_Game&) { return now.entries.size() == 2 && now.entries[0] == 548 && now.first.Known(); }});
  std::vector<hx::drive::Step> again = hx::drive::FrontEndSteps("demo", ClientRun::kPassword, false);
  for (hx::drive::Step& step : again) step.screen = "again-" + step.screen;
  again.front().holds = [](CHXO_Game& g) { return !g.m_bInWorld; };
  again.back().holds = [&now, &startCount](CHXO_Game&) {
    return !now.inWorld && now.screen == SCREEN_CHAR_SELECT && now.charCount == startCount + 1 && !now.boxShown;
  };
  again.back().act = [&at, &now](const hx::drive::CHand&, platform::HWND) { at["again-char-select"] = now; };
  steps.insert(steps.end(), again.begin(), again.end());

  const DemoBox enterBox = hand.Box(83), deleteBox = hand.Box(84), backBox = hand.Box(82);
  const DemoBox traitRow = hand.Box(118), traitCaption = hand.Box(125);
  const DemoBox listUp = hand.Box(64), title = hand.Box(static_cast<int>(kCreationTitle));
  WorldDrive timingOwner(run, false);
  hx::drive::Timing timing = timingOwner.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300));
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "creation-", std::move(timing));
  {
    hx::server::ServerOptions options = run.ServerOptions("creation-");
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& game, int frame) {
                                Seen s;
                                s.screen = game.UIEventIfAny() ? game.UIEventIfAny()->GetScreenId() : 0;
                                s.page = game.CreationPage();
                                s.creation = game.Creation() != nullptr;
                                if (CharCreationRecord* r = game.Creation()) {
                                  s.carouselSelection = r->carouselSelection;
                                  for (int32_t k = 0; k < CharCreationRecord::kCarousel; ++k) {
                                    if (!r->carousel[k]) continue;
                                    ++s.carouselEntries;
                                    s.lastLook = k;
                                    s.presets.push_back(PresetAppearance(game.Data(), k));
                                  }
                                  s.chosenHasLook = r->carouselSelection >= 0 && r->carouselSelection < CharCreationRecord::kCarousel &&
                                                    r->carousel[r->carouselSelection] != nullptr;
                                  s.templ = r->templ;
                                  s.weapons = r->weapons;
                                  s.appearance = r->appearance;
                                  s.preview = r->preview != nullptr;
                                  s.hint = r->hint;
                                  s.klass = r->klass;
                                }
                                s.zoomed = game.FrontEnd().cameraZoomed;
                                s.charCount = game.FrontEnd().charCount;
                                s.selectedSlot = game.FrontEnd().selectedSlot;
                                s.selectionPreview = game.FrontEnd().selectionPreview != nullptr;
                                s.frame = frame;
                                s.newRow = game.FrontEnd().newCharRow;
                                for (int32_t i = 0; i < s.charCount && i < FrontEndState::kMaxSlots; ++i) {
                                  const CharSlot& slot = game.FrontEnd().slots[i];
                                  s.names.emplace_back(slot.name, slot.name + slot.nameLength);
                                }
                                if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                                  for (int id : {129, 130, 131, 132, 133, 57, 58, 59, 60, 61})
                                    if (CGUI_Widget* g = ui->FindWidget(id); g && g->IsVisible()) s.groupShown = true;
                                  for (int id : {113, 114, 118, 119, 120, 121, 122, 123, 124, 125})
                                    if (CGUI_Widget* t = ui->FindWidget(id); t && t->GetKind() == GUI_KIND_TEXTBOX)
                                      s.pageTexts = s.pageTexts || !static_cast<CGUI_TextBox*>(t)->GetText().empty();
                                  if (CGUI_Widget* box = ui->FindWidget(150)) s.boxShown = box->IsVisible();
                                  for (int id : kListWidgets)
                                    if (CGUI_Widget* t = ui->FindWidget(id); t && t->GetKind() == GUI_KIND_TEXTBOX)
                                      s.listTexts = s.listTexts || !static_cast<CGUI_TextBox*>(t)->GetText().empty();
                                  s.listShown = true;
                                  for (uint32_t id : {kCreationList, 64u, 65u}) {
                                    CGUI_Widget* w = ui->FindWidget(static_cast<int32_t>(id));
                                    s.listShown = s.listShown && w && w->IsVisible() && w->IsEnabled();
                                  }
                                  if (CGUI_Widget* name = ui->FindWidget(114)) s.nameShown = name->IsVisible();
                                  if (CGUI_Widget* t = ui->FindWidget(kCreationTitle); t && t->GetKind() == GUI_KIND_TEXTBOX)
                                    s.title = static_cast<CGUI_TextBox*>(t)->GetText();
                                  if (CGUI_Widget* about = ui->FindWidget(81); about && about->GetKind() == GUI_KIND_TEXTAREA)
                                    s.about = static_cast<CGUI_TextArea*>(about)->GetTextBox()->GetText();
                                  if (CGUI_Widget* line = ui->FindWidget(195)) s.hintLine = line->IsVisible();
                                  if (CGUI_Widget* hint = ui->FindWidget(196); hint && hint->GetKind() == GUI_KIND_TEXTAREA)
                                    s.hintText = static_cast<CGUI_TextArea*>(hint)->GetTextBox()->GetText();
                                  if (CGUI_Widget* row = ui->FindWidget(66); row && row->GetKind() == GUI_KIND_TEXTBOX)
                                    s.noTemplateRow = static_cast<CGUI_TextBox*>(row)->GetText();
                                  for (auto [id, height] : {std::pair{130, &s.classHeight}, std::pair{132, &s.optionsHeight},
                                                            std::pair{129, &s.templatesHeight}})
                                    if (CGUI_Widget* g = ui->FindWidget(id)) {
                                      int32_t x = 0, y = 0, w = 0;
                                      g->GetRect(&x, &y, &w, height);
                                    }
                                  s.traitRowsInList = true;
                                  for (int r = 0; r < 7; ++r) {
                                    CGUI_Widget* trait = ui->FindWidget(118 + r);
                                    CGUI_Widget* row = ui->FindWidget(kRows[r]);
                                    int32_t tx = 0, ty = 0, tw = 0, th = 0, rx = 0, ry = 0, rw = 0, rh = 0;
                                    if (trait && row) {
                                      trait->GetRect(&tx, &ty, &tw, &th);
                                      row->GetRect(&rx, &ry, &rw, &rh);
                                    }
                                    s.traitRowsInList = s.traitRowsInList && trait && row && tx >= rx && ty >= ry &&
                                                        tx + tw <= rx + rw && ty + th <= ry + rh;
                                  }
                                  CGUI_Widget* root = ui->FindWidget(48);
                                  while (root && root->GetParent()) root = root->GetParent();
                                  const auto underItsMiddle = [root](CGUI_Widget* w) {
                                    int32_t x = 0, y = 0, wd = 0, ht = 0;
                                    w->GetRect(&x, &y, &wd, &ht);
                                    return root && root->HitTest(x + wd / 2, y + ht / 2) == w;
                                  };
                                  if (CGUI_Widget* enter = ui->FindWidget(83))
                                    s.enterHit = enter->IsVisible() && underItsMiddle(enter);
                                  if (CGUI_Widget* del = ui->FindWidget(84)) {
                                    s.deleteShown = true;
                                    for (CGUI_Widget* w = del; w; w = w->GetParent())
                                      s.deleteShown = s.deleteShown && (w->IsVisible() || w == root);
                                    s.deleteHit = underItsMiddle(del);
                                  }
                                }
                                if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld) {
                                  for (size_t i = 0; i < std::size(kSheetRows); ++i)
                                    if (CGUI_Widget* t = ui->FindWidget(kSheetRows[i]); t && t->GetKind() == GUI_KIND_TEXTBOX)
                                      s.sheet[i] = static_cast<CGUI_TextBox*>(t)->GetText();
                                  if (CGUI_Widget* t = ui->FindWidget(kSheetPoints); t && t->GetKind() == GUI_KIND_TEXTBOX)
                                    s.sheetPoints = static_cast<CGUI_TextBox*>(t)->GetText();
                                  if (CGUI_Widget* raise = ui->FindWidget(kSheetRaise)) s.raiseEnabled = raise->IsEnabled();
                                }
                                s.inWorld = game.m_bInWorld != 0;
                                if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && s.inWorld) {
                                  s.gameMenu = MiddleOf(ui, kGameMenuButton);
                                  s.first = MiddleOf(ui, kFirstEntry);
                                  s.third = MiddleOf(ui, kThirdEntry);
                                  if (ui->IsWindowFlagSet(UIWIN_POPUP_MENU) != 0)
                                    for (uint32_t entry : game.m_Popup.entries)
                                      if (entry != 0) s.entries.push_back(entry);
                                }
                                now = s;
                                player.OnFrame(game.Window(), frame);
                                drive.OnFrame(game, frame);
                              }),
                      0);
  }
  const std::string rec = run.Record();
  std::ofstream(kShots + "/creation-client-log.txt") << run.Logs();
  ASSERT_TRUE(run.Reached(drive));
  // No error or warning on the way, the new character's model included.
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The servers: creation data asked twice (two visits), the character made and listed, entered.
  EXPECT_TRUE(Has(rec, "world MSG_CREATE_CHAR name=Rowan -> MSG_CHAR_GEN_OK")) << rec;
  EXPECT_TRUE(Has(rec, "world MSG_REQ_CHAR_LIST -> MSG_CHAR_LIST count=" + std::to_string(startCount + 1))) << rec;
  EXPECT_TRUE(Has(rec, "world LOBBY_ENTER_WORLD slot=" + std::to_string(startCount + 1) + " -> LOBBY_ZONE_INFO")) << rec;
  // The new character's sheet shows each attribute as it was chosen, in the row of its name.
  for (size_t i = 0; i < std::size(kSheetRows); ++i)
    EXPECT_EQ(at["sheet"].sheet[i], kSheetValues[i]) << kSheetRows[i];
  // The zone grants no points to raise attributes with, and answers no raise: the sheet shows
  // none and its raise buttons take no click.
  EXPECT_EQ(at["sheet"].sheetPoints, u"0");
  EXPECT_FALSE(at["sheet"].raiseEnabled);
  // Each attribute's hint showed in "About" while the pointer rested on its row, before any click.
  for (const AttributeHover& h : kAttributeHovers) {
    const Seen& seen = at["hover-" + std::to_string(h.widget)];
    EXPECT_EQ(seen.hint, h.hint) << h.widget;
    EXPECT_FALSE(seen.about.empty()) << h.widget;
  }
  // The class and option groups are captions like the templates' group: no empty box under them.
  EXPECT_EQ(at["class"].classHeight, at["class"].templatesHeight);
  EXPECT_EQ(at["options"].optionsHeight, at["options"].templatesHeight);
  // The carousel held the demo's four ready-made looks.
  EXPECT_EQ(at["carousel"].carouselEntries, 4);
  // No two of them alike, and the picked one (the third) is the look the appearance page starts from.
  std::vector<uint32_t> looks = at["carousel"].presets;
  ASSERT_EQ(looks.size(), 4u);
  EXPECT_EQ(at["appearance"].appearance, looks[2]);
  std::sort(looks.begin(), looks.end());
  EXPECT_EQ(std::unique(looks.begin(), looks.end()), looks.end());
  // Backed out: the selection screen without any creation group, "Continue" taking the click.
  const Seen& out = at["backed-out"];
  EXPECT_FALSE(out.groupShown);
  EXPECT_FALSE(out.pageTexts);
  EXPECT_TRUE(out.enterHit);
  EXPECT_TRUE(out.deleteShown);
  EXPECT_TRUE(out.deleteHit);
  // The attribute's hint showed in "About" on its page; backed out, the selection's "About"
  // (the new-character row's information: none) shows no creation hint.
  EXPECT_FALSE(at["attribute-hint"].about.empty());
  EXPECT_TRUE(out.about.empty()) << std::string(out.about.begin(), out.about.end());
  // The templates, class and options pages lead on with the selection's "Back" and "Continue"
  // and show nothing of its "Delete", nor take a click on its place.
  for (const char* page : {"templates", "templates-again", "class", "options"}) {
    EXPECT_FALSE(at[page].deleteShown) << page;
    EXPECT_FALSE(at[page].deleteHit) << page;
  }
  // The new character is in the list the client shows.
  const Seen& created = at["created"];
  ASSERT_EQ(created.names.size(), static_cast<size_t>(startCount + 1));
  EXPECT_EQ(created.names.back(), std::u16string(kName));
  // Logged out and in again, the selection lists the character played last first and opens on it.
  const Seen& reselect = at["again-char-select"];
  ASSERT_EQ(reselect.names.size(), static_cast<size_t>(startCount + 1));
  EXPECT_EQ(reselect.names.front(), std::u16string(kName));
  EXPECT_EQ(reselect.selectedSlot, 0);
  // It is the one selected, under the server's answer, which stayed until its button closed it;
  // "Continue" took that character into the world (the record's slot, above).
  EXPECT_EQ(created.selectedSlot, startCount);
  EXPECT_TRUE(at["created-stays"].boxShown);
  EXPECT_FALSE(at["created-closed"].boxShown);
  EXPECT_FALSE(created.groupShown);
  EXPECT_FALSE(created.pageTexts);
  // The last pages had their texts: the name typed, the last choice's row.
  EXPECT_TRUE(at["name"].pageTexts);
  // The last choice's page lists its entries in the rows of "Choose", where the other pages list theirs.
  EXPECT_TRUE(at["last-choice"].traitRowsInList);
  // The pages without a list (the attributes, the name) show no row of another page's list, nor
  // the last choice's caption.
  EXPECT_TRUE(at["last-choice"].listTexts);
  EXPECT_FALSE(at["attributes"].listTexts);
  EXPECT_FALSE(at["name"].listTexts);
  // Each creation page is titled by its own name and shows "Choose" with its arrows only when it
  // chooses from it, and the name box only on the name page; the selection shows its list
  // without a title.
  for (const PageSeen& p : kPagesSeen) {
    EXPECT_EQ(at[p.step].title, p.title) << p.step;
    EXPECT_EQ(at[p.step].listShown, p.list) << p.step;
    EXPECT_TRUE(at[p.step].hintLine) << p.step;
    EXPECT_EQ(at[p.step].hintText, p.hint) << p.step;
    if (p.title != u"") {
      EXPECT_EQ(at[p.step].nameShown, p.title == u"Name") << p.step;
    }
  }
  // The shots: the carousel's entries are drawn, the selected one at full size changes its place.
  const auto& shots = drive.ShotPixels();
  const auto shot = [&](const std::string& name) {
    for (size_t i = 0; i < shots.size(); ++i)
      if (Has(drive.Shots()[i], "-" + name + ".png")) return DemoPixels(shots[i], static_cast<int>(drive.ShotWidth()));
    ADD_FAILURE() << "no screenshot " << name;
    return DemoPixels(shots.back(), static_cast<int>(drive.ShotWidth()));
  };
  const DemoPixels before = shot("carousel"), selected = shot("carousel-selected");
  // The carousel's stage: (144, 44) to (655, 459).
  constexpr DemoBox kStage{0, 144, 44, 655, 459};
  EXPECT_GT(Differing(before, selected, kStage, false), 500) << "the selected look did not grow";
  // "<" from none and from the first look, ">" from the last: each leaves a look chosen, and
  // drawn grown on the stage with the other looks.
  for (const char* name : {"carousel-back-from-none", "carousel-on-from-last", "carousel-back-from-first"}) {
    EXPECT_TRUE(at[name].chosenHasLook) << name;
    EXPECT_GT(Differing(before, shot(name), kStage, false), 500) << name << ": no look grew";
    int drawn = 0;
    const DemoPixels p = shot(name);
    for (int y = kCarouselFrame.y0; y <= kCarouselFrame.y1; ++y)
      for (int x = kCarouselFrame.x0; x <= kCarouselFrame.x1; ++x) drawn += LookPixel(p.At(x, y));
    EXPECT_GT(drawn, 2000) << name;
  }
  // Drawn: the last choice's first row and its caption show their texts on its page and nothing
  // on the name page (a text's pixels: any channel above 120, inside the widget's edges).
  for (const DemoBox& b : {traitRow, traitCaption}) {
    EXPECT_GT(TextPixels(shot("last-choice"), b), 20) << b.id;
    EXPECT_EQ(TextPixels(shot("name"), b), 0) << b.id;
  }
  // The shots: each page's title is drawn over the list's place, the list's arrows only where
  // the list is shown, and the hint line's words at the bottom on every page.
  for (const PageSeen& p : kPagesSeen) {
    const DemoPixels seen = shot(p.step);
    EXPECT_EQ(seen.EdgeIs(listUp, kDemoButtonFrame), p.list) << p.step;
    EXPECT_GT(TextPixels(seen, kHintLine), 20) << p.step;
    if (!p.title.empty()) {
      EXPECT_GT(TextPixels(seen, title), 20) << p.step;
    } else {
      EXPECT_EQ(TextPixels(seen, title), 0) << p.step;
    }
  }
  // The stage shows the selected row's character: the first character on arrival, nothing for
  // the new-character row selected on the way back from creation (skin pixels on the stage).
  constexpr DemoBox kSelectionStage{0, 272, 86, 505, 514};
  const auto skinPixels = [](const DemoPixels& p, const DemoBox& b) {
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) n += SkinPixel(p.At(x, y));
    return n;
  };
  EXPECT_TRUE(at["char-select"].selectionPreview);
  EXPECT_GT(skinPixels(shot("char-select"), kSelectionStage), 200);
  EXPECT_EQ(out.selectedSlot, out.newRow);
  EXPECT_FALSE(out.selectionPreview);
  EXPECT_EQ(skinPixels(shot("backed-out"), kSelectionStage), 0);
  // The template's blade shows in the preview's hand; "No template" takes it away: the model as
  // before the template (the preview left of "About" and right of the rows).
  constexpr DemoBox kModel{0, 272, 86, 505, 514};
  EXPECT_GT(Differing(shot("templates"), shot("template-chosen"), kModel, false), 400);
  EXPECT_LT(Differing(shot("templates"), shot("template-none"), kModel, false), 50);
  // The row for no template, chosen, is answered in "About" with what the choice means, not with
  // a request to choose.
  EXPECT_EQ(at["template-none"].noTemplateRow, u"No template");
  EXPECT_EQ(at["template-none"].about, u"No template: you choose the attributes, class, options and origin yourself.");
  // "Back" from the templates page with the template chosen: the appearance page's preview is the
  // look as it stood before the templates page, without the blade.
  EXPECT_GT(Differing(shot("template-none"), shot("template-then-back"), kModel, false), 400);
  EXPECT_LT(Differing(shot("unzoomed"), shot("template-backed"), kPreviewFrame, false), 50);
  // The looks stand inside the frame, the selected one whole (nothing of a look on the frame's
  // inner edges), and face the view: the selected look, the tallest, shows its eyes in the head
  // under its top row (the half-size looks' eyes are too small to tell, and stand lower).
  for (const char* name : {"carousel", "carousel-selected", "carousel-picked"}) {
    const DemoPixels p = shot(name);
    int inside = 0, onEdge = 0, eyes = 0, top = -1;
    long long columns = 0;
    const DemoBox& f = kCarouselFrame;
    for (int y = f.y0; y <= f.y1; ++y)
      for (int x = f.x0; x <= f.x1; ++x) {
        if (!LookPixel(p.At(x, y))) continue;
        ++inside;
        columns += x;
        onEdge += x < f.x0 + 3 || x > f.x1 - 3 || y < f.y0 + 3 || y > f.y1 - 3;
        if (top < 0) top = y;
        eyes += y < top + kHeadRows && EyePixel(p, x, y);
      }
    EXPECT_GT(inside, 2000) << name;
    EXPECT_EQ(onEdge, 0) << name;
    // Before a look is picked the row of half-size looks stands centred in the frame.
    if (std::string(name) == "carousel" && inside > 0) {
      EXPECT_NEAR(static_cast<double>(columns) / inside, (f.x0 + f.x1) / 2.0, 12.0) << "the row is off-centre";
    }
    if (std::string(name) != "carousel") {
      EXPECT_GT(eyes, 0) << name;
    }
  }
  // Each appearance stepper changes the preview one step on and again one step back; nothing
  // outside the preview's frame changes.
  std::string from = "appearance";
  for (const Stepper& stepper : kSteppers) {
    const std::string on = std::string("look-") + stepper.name, back = on + "-back";
    EXPECT_NE(at[on].appearance, at[from].appearance) << on;
    EXPECT_GT(Differing(shot(from), shot(on), kPreviewFrame, false), 300) << on;
    EXPECT_GT(Differing(shot(on), shot(back), kPreviewFrame, false), 300) << back;
    EXPECT_EQ(Differing(shot(from), shot(on), kPreviewFrame, true), 0) << on;
    from = back;
  }
  // The zoom button brings the camera close and its second click back: the zoomed model differs
  // from both, stays inside the frame (the Reset button and the hint line untouched), and the
  // view zoomed back is the view before.
  EXPECT_GT(Differing(shot(from), shot("zoomed"), kPreviewFrame, false), 3000);
  EXPECT_EQ(Differing(shot(from), shot("zoomed"), kPreviewFrame, true), 0);
  EXPECT_GT(Differing(shot("zoomed"), shot("unzoomed"), kPreviewFrame, false), 3000);
  EXPECT_LT(Differing(shot(from), shot("unzoomed"), kPreviewFrame, false), 50);
  // The class chosen shows on the preview: the fighter holds the blade.
  EXPECT_GT(Differing(shot("class"), shot("class-chosen"), kPreviewFrame, false), 400);
  // "Continue" is drawn on the backed-out selection: its frame at its left edge.
  EXPECT_TRUE(shot("backed-out").EdgeIs(enterBox, kDemoButtonFrame));
  // "Delete" is drawn on the selection, not on the templates page, whose "Back" and "Continue" are.
  EXPECT_TRUE(shot("backed-out").EdgeIs(deleteBox, kDemoButtonFrame));
  EXPECT_FALSE(shot("templates").EdgeIs(deleteBox, kDemoButtonFrame));
  EXPECT_TRUE(shot("templates").EdgeIs(backBox, kDemoButtonFrame));
  EXPECT_TRUE(shot("templates").EdgeIs(enterBox, kDemoButtonFrame));
}

}  // namespace
}  // namespace hx::test
