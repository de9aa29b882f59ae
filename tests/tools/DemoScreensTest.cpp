// The generated main-menu and in-game UI projects through the GUI loader on the headless GL
// device: each front-end screen shown the way its setter shows it, and each in-game window, drawn,
// read back and saved to <build>/demo-shots; buttons, fields and windows are where the game
// expects them, with their labels drawn, and what is hidden is not drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/Manager.h"
#include "gui/ProgressBar.h"
#include "gui/Project.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "renderer/UserShaderCache.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdemo/Pictures.h"

namespace hx::test {
namespace {

using platform::gfx::D3DCOLOR;

constexpr int kWidth = 800, kHeight = 600;
// The creation page's groups, of which it shows one (134 is the selection's: no page picks it).
constexpr int kCreationGroups[] = {129, 130, 131, 132, 133, 134};
constexpr D3DCOLOR kButtonFrame = kDemoButtonFrame, kFieldFrame = kDemoFieldFrame;

using Box = DemoBox;

struct Text {
  int id;
  const char16_t* text;
};

// One screen as its setter leaves it: the screen shown, what it hides; the texts the game would
// put in its fields; the buttons and fields it must show; a widget it must not show.
struct Screen {
  const char* name;
  std::vector<int> shown;
  std::vector<int> hidden;
  std::vector<Text> texts;
  std::vector<Box> buttons;
  std::vector<Box> fields;  // each with its text drawn when the screen has one for it
  Box absent;  // id 0: none
};

const std::vector<Screen> kScreens = {
    {"title", {3}, {8}, {},
     {{5, 320, 300, 480, 336}, {6, 320, 348, 480, 384}, {7, 320, 396, 480, 432}}, {}, {8, 280, 268, 520, 292}},
    {"login", {3}, {5, 6, 7, 11, 12}, {{15, u"demo"}, {17, u"secret"}},
     {{18, 280, 396, 390, 428}, {19, 410, 396, 520, 428}},
     {{15, 280, 268, 520, 292}, {17, 280, 320, 520, 344}}, {5, 320, 348, 480, 384}},
    {"info", {0}, {3}, {}, {{2, 340, 396, 460, 428}}, {}, {2, 340, 450, 460, 484}},
    {"world-list", {20}, {23, 25, 44}, {{30, u"Demo world one"}, {31, u"Low"}, {32, u"Demo world two"}, {33, u"High"}},
     {{42, 170, 448, 320, 480}, {43, 450, 448, 600, 480}, {46, 610, 246, 640, 272}, {47, 610, 406, 640, 432}},
     {{30, 170, 246, 500, 272}, {31, 510, 246, 600, 272}, {38, 170, 406, 500, 432}}, {3, 320, 300, 480, 336}},
    {"char-select", {48}, {},
     {{62, u"Aldra"}, {66, u"Borin"}, {67, u"New character"}},
     {{82, 520, 502, 580, 534}, {84, 588, 502, 664, 534}, {83, 672, 502, 760, 534}},
     {{62, 50, 106, 270, 128}, {66, 50, 132, 270, 154}, {67, 50, 158, 270, 180}}, {111, 650, 340, 700, 360}},
    {"char-create-3", {48, 131}, {3, 134}, {{111, u"4"}},
     {{116, 520, 502, 580, 534}, {135, 588, 502, 664, 534}, {115, 672, 502, 760, 534}},
     {{111, 650, 340, 700, 360}, {104, 650, 470, 700, 490}}, {0, 0, 0, 0, 0}},
    {"char-create-1", {164}, {}, {},
     {{190, 40, 500, 180, 534}, {191, 620, 500, 760, 534}, {178, 580, 174, 604, 196}}, {}, {0, 0, 0, 0, 0}},
    {"char-create-2", {136}, {140}, {},
     {{138, 40, 500, 180, 534}, {139, 620, 500, 760, 534}}, {}, {140, 0, 0, 800, 40}},
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// Widget ids of one kind.
struct Kinds {
  int kind;
  std::vector<int> ids;
};

class DemoProjectFixture : public RendererFixture {
 protected:
  // The data set the build generated (target demo_data), copied once for the suite.
  static void SetUpTestSuite() {
    s_data = new TempDir;
    std::error_code ec;
    std::filesystem::copy(HX_DEMO_DIR, s_data->Path(), std::filesystem::copy_options::recursive, ec);
    s_generated = !ec && std::filesystem::exists(s_data->File("string.bin"));
    s_error = "cannot copy the build's demo data set from " HX_DEMO_DIR " (target demo_data): " + ec.message();
  }
  static void TearDownTestSuite() {
    delete s_data;
    s_data = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_generated) << s_error;
    const std::string data = s_data->Path();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir = cwd;
    ASSERT_EQ(chdir(data.c_str()), 0);  // the font list is read from the working folder
    fileSystem.AddSearchDir(data.c_str());
    fileSystem.AddSearchDir((data + "/Shaders").c_str());
    RendererConfig config = HeadlessGLConfig(20000, 60000);
    config.width = kWidth;
    config.height = kHeight;
    config.renderStages = 2;
    ASSERT_EQ(StartGL(config), platform::S_OK) << LogText();
    ASSERT_EQ(renderer.LoadShaderInit("shader.shd"), platform::S_OK) << LogText();
    shader = renderer.UserShaderCache().Acquire("Alpha.USH");
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(project->LoadPictureLists(&renderer, pictureList, nullptr), 1);
    ASSERT_EQ(project->Load(projectFile, &renderer, shader, projectVersion), 1) << LogText();
    ASSERT_NE(project->GetRoot(), nullptr);
  }
  void TearDown() override {
    project.reset();
    if (shader) renderer.UserShaderCache().Release(shader);
    RendererFixture::TearDown();
    if (!oldDir.empty()) {
      EXPECT_EQ(chdir(oldDir.c_str()), 0);
    }
  }
  CGUI_Widget* Find(int id) { return project->GetRoot()->FindById(id); }
  void ExpectKindsScaled(const std::vector<Kinds>& kinds, CGUI_Project& wide);
  // Shows the screen: every top-level screen and box hidden, its widgets shown, then the ones
  // its setter hides hidden; its texts put in their boxes.
  void Show(const Screen& screen) {
    for (int id : {3, 0, 20, 48, 164, 136, 195, 150, 145, 160}) Find(id)->SetVisible(0);
    for (int id : screen.shown) Find(id)->SetVisible(1);
    for (int id : screen.hidden) Find(id)->SetVisible(0);
    for (const Text& t : screen.texts) {
      auto* box = dynamic_cast<CGUI_TextBox*>(Find(t.id));
      ASSERT_NE(box, nullptr) << t.id;
      box->ClearText();
      box->InsertText(t.text, static_cast<int32_t>(std::char_traits<char16_t>::length(t.text)), 0);
      box->Redraw(1);
    }
  }
  // The shown widgets drawn over a ground of `ground`.
  std::vector<D3DCOLOR> Draw(D3DCOLOR ground = 0xFF000000) {
    renderer.BeginFrame(ground, platform::gfx::D3DCLEAR_TARGET | platform::gfx::D3DCLEAR_ZBUFFER);
    project->GetRoot()->Draw(shader);
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  void Save(const std::string& name, const std::vector<D3DCOLOR>& pixels) {
    std::vector<uint8_t> rgb;
    for (D3DCOLOR c : pixels) rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    std::filesystem::create_directories(HX_SHOT_DIR);
    std::ofstream(std::string(HX_SHOT_DIR) + "/screen-" + name + ".png", std::ios::binary)
        << WritePng(kWidth, kHeight, rgb, false);
  }

  static TempDir* s_data;
  static bool s_generated;
  static std::string s_error;
  // The project the fixture loads (the main menu's unless a suite says otherwise).
  const char* pictureList = "uimenutex_EN800.dat";
  const char* projectFile = "uimenu800.prj";
  int projectVersion = 1;
  std::string oldDir;
  std::unique_ptr<CGUI_Project> project = std::make_unique<CGUI_Project>();
  CBRG_UserShader* shader = nullptr;
};

class DemoScreensTest : public DemoProjectFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(DemoScreensTest, ScreenShowsItsButtonsWithLabelsAndItsFieldsWhereTheProjectPutsThem) {
  const Screen& screen = GetParam();
  Show(screen);
  const std::vector<D3DCOLOR> pixels = Draw();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);
  Save(screen.name, pixels);
  const DemoPixels shown(pixels, kWidth);
  for (const Box& b : screen.buttons) {
    ASSERT_NE(Find(b.id), nullptr) << b.id;
    EXPECT_EQ(Find(b.id)->GetKind(), GUI_KIND_BUTTON) << b.id;
    EXPECT_TRUE(shown.EdgeIs(b, kButtonFrame)) << "button " << b.id;
    EXPECT_GT(shown.LightPixels(b), 10) << "label of button " << b.id;
  }
  for (const Box& b : screen.fields) {
    ASSERT_NE(Find(b.id), nullptr) << b.id;
    EXPECT_EQ(Find(b.id)->GetKind(), GUI_KIND_TEXTBOX) << b.id;
    EXPECT_TRUE(shown.EdgeIs(b, kFieldFrame)) << "field " << b.id;
    const bool filled = std::any_of(screen.texts.begin(), screen.texts.end(), [&](const Text& t) { return t.id == b.id; });
    if (filled)
      EXPECT_GT(shown.LightPixels(b), 10) << "text of field " << b.id;
    else
      EXPECT_EQ(shown.LightPixels(b), 0) << "field " << b.id << " holds no text";
  }
  if (screen.absent.id != 0) {
    EXPECT_FALSE(shown.EdgeIs(screen.absent, kButtonFrame)) << "widget " << screen.absent.id << " is drawn";
    EXPECT_FALSE(shown.EdgeIs(screen.absent, kFieldFrame)) << "widget " << screen.absent.id << " is drawn";
  }
}

class DemoProjectsTest : public DemoProjectFixture {
 protected:
  // Shown or hidden the way the screen setters do it: visible and enabled together, the
  // widget's children with it.
  void Shown(int id, int on) {
    Find(id)->SetVisible(on);
    Find(id)->SetEnabled(on);
  }
  // The selection panel with, of the creation groups, only `group` (0: none) in the order the
  // screens show them: panel 48 first, then the page's group picked (the others hidden); every
  // other screen and box hidden.
  void ShowSelectionWith(int group) {
    for (int id : {3, 0, 20, 164, 136, 195, 150, 145, 160, 129, 130, 131, 132, 133, 134}) Shown(id, 0);
    Shown(48, 1);
    if (group)
      for (int id : kCreationGroups) Shown(id, id == group);
  }
  // The widget's place on the screen.
  DemoBox BoxOf(int id) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    Find(id)->GetRect(&x, &y, &w, &h);
    return DemoBox{id, x, y, x + w, y + h};
  }
};

// The selection screen shows panel 48 and nothing else; the creation page shows 48 and picks one
// group and one step marker. So showing 48 must reveal no creation widget, and a group shown on
// top of 48 must take the clicks on its own buttons.
bool DrawnAfterShowing(CGUI_Widget* w) {
  for (; w; w = w->GetParent())
    if (!w->IsVisible()) return false;
  return true;
}

// The last choice's seven rows, first to last, and their caption.
const std::vector<int> kLastChoiceRows = {118, 119, 120, 121, 122, 123, 124};
constexpr int kLastChoiceCaption = 125;

TEST_F(DemoProjectsTest, SelectionPanelHidesTheCreationGroupsAndEachGroupTakesTheClicksOnItsButtons) {
  const auto hits = [this](int id) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    Find(id)->GetRect(&x, &y, &w, &h);
    return project->GetRoot()->HitTest(x + w / 2, y + h / 2) == Find(id);
  };
  // The groups start hidden and take no click meant for another screen.
  for (int id : {3, 0, 20, 48, 164, 136, 195, 150, 145, 160}) Shown(id, 0);
  Shown(20, 1);
  EXPECT_TRUE(hits(43)) << "the world list's connect button";
  Shown(20, 0);
  ShowSelectionWith(0);
  // (The last choice's rows 118-125 are text without a frame: empty, the selection shows nothing there.)
  for (int id : {129, 130, 131, 132, 133, 57, 58, 59, 60, 61, 90, 104, 111, 115, 116, 126, 127, 135}) {
    ASSERT_NE(Find(id), nullptr) << id;
    EXPECT_FALSE(DrawnAfterShowing(Find(id))) << "creation widget " << id << " shows with the selection";
  }
  for (int id : {62, 64, 65, 81, 82, 83, 84}) EXPECT_TRUE(DrawnAfterShowing(Find(id))) << id;
  for (int id : {82, 83, 84}) EXPECT_TRUE(hits(id)) << "the selection's button " << id;
  // Each group's page can be left both ways; the last choice's rows take clicks under either of
  // its groups (templates with a template, origin without). A group with its own strip lays it
  // over the selection's whole strip: no second "Back". No page shows "Delete" or takes a click
  // on its place.
  const struct {
    int group;
    std::vector<int> buttons;
    std::vector<int> rows;
    std::vector<int> covered;
  } kGroups[] = {{129, {82, 83}, kLastChoiceRows, {84}},
                 {130, {82, 83}, {}, {84}},
                 {131, {90, 103, 115, 116, 135}, {}, {82, 83, 84}},
                 {132, {82, 83}, {}, {84}},
                 {133, {126, 127}, kLastChoiceRows, {82, 83, 84}}};
  for (const auto& g : kGroups) {
    ShowSelectionWith(g.group);
    for (int id : g.buttons) {
      EXPECT_TRUE(DrawnAfterShowing(Find(id))) << id;
      EXPECT_TRUE(hits(id)) << "button " << id << " of group " << g.group;
    }
    for (int id : g.rows) EXPECT_TRUE(hits(id)) << "row " << id << " of group " << g.group;
    for (int id : g.covered) EXPECT_FALSE(hits(id)) << "the selection's button " << id << " under group " << g.group;
    EXPECT_FALSE(DrawnAfterShowing(Find(84))) << "Delete under group " << g.group;
  }
  // Back on the selection, "Delete" shows and takes its click again.
  ShowSelectionWith(0);
  EXPECT_TRUE(DrawnAfterShowing(Find(84)));
  EXPECT_TRUE(hits(84));
}

// On both pages that show the last choice (its group of templates above it, or the origin
// group's strip below it), the caption lies between the two groups inside the right column, and
// the seven rows lie each over its row of "Choose", first to last, each drawn with its text and
// taking the click on its middle.
TEST_F(DemoProjectsTest, LastChoiceCaptionLiesBetweenItsGroupsAndItsSevenRowsOverTheChooseRowsEachDrawnAndTakingItsClick) {
  const DemoBox above = BoxOf(129), below = BoxOf(133);
  const std::vector<int> kChooseRows = {62, 66, 67, 68, 69, 70, 71};
  std::vector<int> order = {kLastChoiceCaption};
  order.insert(order.end(), kLastChoiceRows.begin(), kLastChoiceRows.end());
  for (int group : {129, 133}) {
    ShowSelectionWith(group);
    for (int id : order) {
      auto* box = dynamic_cast<CGUI_TextBox*>(Find(id));
      ASSERT_NE(box, nullptr) << id;
      box->ClearText();
      box->InsertText(u"Entry", 5, 0);
      box->Redraw(1);
    }
    const std::vector<D3DCOLOR> pixels = Draw();
    Save("last-choice-" + std::to_string(group), pixels);
    const DemoPixels shown(pixels, kWidth);
    const DemoBox caption = BoxOf(kLastChoiceCaption);
    EXPECT_TRUE(DrawnAfterShowing(Find(kLastChoiceCaption))) << "caption under group " << group;
    EXPECT_GE(caption.y0, above.y1) << "the caption overlaps the group above it";
    EXPECT_LE(caption.y1, below.y0) << "the caption runs under the origin group's strip";
    EXPECT_GE(caption.x0, above.x0);
    EXPECT_LE(caption.x1, above.x1);
    EXPECT_GT(shown.LightPixels({kLastChoiceCaption, caption.x0 - 3, caption.y0 - 3, caption.x1 + 3, caption.y1 + 3}), 10);
    int top = 0;
    for (size_t i = 0; i < kLastChoiceRows.size(); ++i) {
      const int id = kLastChoiceRows[i];
      const DemoBox r = BoxOf(id), list = BoxOf(kChooseRows[i]);
      EXPECT_TRUE(DrawnAfterShowing(Find(id))) << id << " under group " << group;
      EXPECT_GE(r.y0, top) << id << " overlaps the row before it";
      EXPECT_TRUE(r.x0 >= list.x0 && r.y0 >= list.y0 && r.x1 <= list.x1 && r.y1 <= list.y1)
          << id << " lies outside its row " << kChooseRows[i] << " of the list";
      EXPECT_GT(shown.LightPixels({id, r.x0 - 3, r.y0 - 3, r.x1 + 3, r.y1 + 3}), 10) << "text of " << id;
      EXPECT_EQ(project->GetRoot()->HitTest((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), Find(id))
          << "row " << id << " under group " << group;
      top = r.y1;
    }
  }
}

// A group that lays its own strip over the selection's Back, Delete and Continue covers them
// whole: drawn with those three hidden, the strip's pixels are the same. (Without a group,
// hiding them changes the picture, so the comparison can see them.) The template, class and
// option groups leave the selection's Back and Continue to their pages, drawn, and nothing of
// Delete: its place is drawn as on an empty screen.
TEST_F(DemoProjectsTest, CreationStripsLetNothingOfTheSelectionsButtonsShowThrough) {
  const std::vector<DemoBox> kSelectionStrip = {BoxOf(82), BoxOf(84), BoxOf(83)};
  // Pixels of `r` told apart by more than the texture filter's rounding at a look's edge.
  constexpr int kSeen = 4;
  const auto differing = [](const std::vector<D3DCOLOR>& a, const std::vector<D3DCOLOR>& b, const DemoBox& r) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        n += ChannelDistance(a[i], b[i]) > kSeen;
      }
    return n;
  };
  ShowSelectionWith(0);
  Shown(48, 0);
  const std::vector<D3DCOLOR> empty = Draw();
  for (int group : {0, 129, 130, 131, 132, 133}) {
    ShowSelectionWith(group);
    const std::vector<D3DCOLOR> with = Draw();
    Save("strip-" + std::to_string(group), with);
    for (const DemoBox& b : kSelectionStrip) Find(b.id)->SetVisible(0);
    const std::vector<D3DCOLOR> without = Draw();
    const bool ownStrip = group == 131 || group == 133;
    for (const DemoBox& b : kSelectionStrip) {
      if (group == 0 || (!ownStrip && b.id != 84))
        EXPECT_GT(differing(with, without, b), 100) << "button " << b.id << " is not drawn with group " << group;
      else if (ownStrip)
        EXPECT_EQ(differing(with, without, b), 0) << "button " << b.id << " shows through group " << group;
      else
        EXPECT_EQ(differing(with, empty, b), 0) << "Delete shows with group " << group;
    }
  }
}

// The message, confirm and main-menu boxes open over the title's buttons and hide them: inside
// each box's frame the picture is the same with the title's buttons shown or hidden.
TEST_F(DemoProjectsTest, FrontEndBoxesHideTheTitleButtonsUnderThem) {
  for (int box : {150, 145, 160}) {
    SCOPED_TRACE(box);
    for (int id : {3, 0, 20, 48, 164, 136, 195, 150, 145, 160}) Shown(id, 0);
    Shown(3, 1);
    Shown(8, 0);
    Shown(box, 1);
    const std::vector<D3DCOLOR> over = Draw();
    Save("box-" + std::to_string(box), over);
    for (int id : {5, 6, 7}) Shown(id, 0);
    const std::vector<D3DCOLOR> alone = Draw();
    const DemoBox b = BoxOf(box);
    int seen = 0;
    for (int y = b.y0 + 2; y < b.y1 - 2; ++y)
      for (int x = b.x0 + 2; x < b.x1 - 2; ++x) {
        const size_t i = static_cast<size_t>(y) * kWidth + x;
        seen += over[i] != alone[i];
      }
    EXPECT_EQ(seen, 0) << "pixels of the title's buttons show through box " << box;
    // The title's buttons lie under the box, and are drawn where it leaves them.
    const DemoBox login = BoxOf(5);
    EXPECT_GT(login.y0, b.y0);
    EXPECT_LT(login.y0, b.y1);
    EXPECT_NE(over[static_cast<size_t>(b.y1 + 8) * kWidth + 400], alone[static_cast<size_t>(b.y1 + 8) * kWidth + 400]);
  }
}

// The widgets the front-end screens and boxes use, by kind.
const std::vector<Kinds> kFrontEndWidgets = {
    {GUI_KIND_PANEL, {3, 0, 8, 20, 48, 164, 136, 140, 144, 129, 130, 131, 132, 133, 134, 57, 58, 59, 60, 61, 150, 145,
                      160, 195}},
    {GUI_KIND_BUTTON, {5,   6,   7,   2,   18,  19,  42,  43,  46,  47,  64,  65,  82,  83,  84,  90,  91,
                       94,  95,  98,  99,  102, 103, 106, 107, 115, 116, 126, 127, 135, 138, 139, 141, 142,
                       148, 149, 153, 163, 178, 179, 181, 182, 184, 185, 188, 189, 190, 191, 192, 193}},
    {GUI_KIND_CHECKBOX, {13}},
    {GUI_KIND_TEXTBOX, {15, 17, 11, 12, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 23, 25, 44, 62,
                        66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 92, 96, 100, 104, 108, 111, 113,
                        114, 118, 119, 120, 121, 122, 123, 124, 125}},
    {GUI_KIND_TEXTAREA, {81, 147, 152, 196}},
};

TempDir* DemoProjectFixture::s_data = nullptr;
bool DemoProjectFixture::s_generated = false;
std::string DemoProjectFixture::s_error;

// Every widget of the list in the loaded project and in `wide` (the 1024 one) with its kind,
// the wide one's place and width 1.28 times the 800 one's.
void DemoProjectFixture::ExpectKindsScaled(const std::vector<Kinds>& kinds, CGUI_Project& wide) {
  for (const Kinds& k : kinds)
    for (int id : k.ids) {
      CGUI_Widget* narrow = Find(id);
      CGUI_Widget* scaled = wide.GetRoot()->FindById(id);
      ASSERT_NE(narrow, nullptr) << id;
      ASSERT_NE(scaled, nullptr) << id;
      EXPECT_EQ(narrow->GetKind(), k.kind) << id;
      EXPECT_EQ(scaled->GetKind(), k.kind) << id;
      int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, sw = 0, sh = 0;
      narrow->GetRect(&x, &y, &w, &h);
      scaled->GetRect(&sx, &sy, &sw, &sh);
      EXPECT_NEAR(sx, x * 1.28, 1.0) << id;
      EXPECT_NEAR(sy, y * 1.28, 1.0) << id;
      EXPECT_NEAR(sw, w * 1.28, 2.0) << id;
    }
}

TEST_F(DemoProjectsTest, BothProjectsHoldEveryFrontEndWidgetWithItsKindThe1024OneScaledAndEachPageItsHitMask) {
  CGUI_Project wide;
  ASSERT_EQ(wide.LoadPictureLists(&renderer, "uimenutex_EN1024.dat", nullptr), 1);
  ASSERT_EQ(wide.Load("uimenu1024.prj", &renderer, shader, 1), 1) << LogText();
  ExpectKindsScaled(kFrontEndWidgets, wide);
  // Every picture page comes with its hit mask.
  int pages = 0;
  for (int i = 0; i < CGUI_Project::kList1Slots; ++i)
    if (project->GetPicture1(i)) {
      ++pages;
      EXPECT_NE(project->GetHitMask(i), nullptr) << "page " << i;
    }
  EXPECT_GE(pages, 2);
  // The project of another version is refused.
  CGUI_Project other;
  EXPECT_EQ(other.Load("uimenu800.prj", &renderer, shader, 2), 0);
}

// ---- The in-game project ---------------------------------------------------------------------

constexpr D3DCOLOR kWindowFrame = 0xFF8CA0C8, kPanelFrame = 0xFFE0C048, kCheckFrame = 0xFFC8D8F0, kMapViewFrame = 0xFF6A7CA0,
                  kTargetFrame = 0xFFB0C0E0;

// One state of the in-game interface: the windows shown (every other top-level window hidden),
// the frames that must stand at their boxes' left edges and the boxes that must hold a label's
// glyphs.
struct GameScreen {
  const char* name;
  std::vector<int> shown;
  std::vector<std::pair<Box, D3DCOLOR>> frames;
  std::vector<Box> labels;
};
void PrintTo(const GameScreen& s, std::ostream* os) { *os << s.name; }

// The top-level windows of the in-game project that start hidden or that a state may hide.
const std::vector<int> kGameWindows = {71,  66,  6,   875, 671, 249, 286, 381, 428, 475, 618, 163, 107, 176, 136, 339, 994,
                                      695, 654, 643, 632, 746, 735, 757, 916, 934, 1230, 1180, 1146, 891, 189, 233,
                                      211, 1116, 1188, 1074, 99, 150, 665, 522, 768, 775, 816, 880, 1152, 1160,
                                      1244, 1036, 1055, 927, 34};

const std::vector<GameScreen> kGameScreens = {
    {"chat-hotbar-menu", {71, 66, 6},
     {{{71, 8, 440, 388, 560}, kWindowFrame}, {{66, 8, 118, 388, 218}, kWindowFrame},
      {{6, 412, 544, 792, 598}, kWindowFrame}, {{24, 418, 568, 450, 596}, kWindowFrame},
      {{74, 12, 461, 66, 477}, kCheckFrame}, {{946, 8, 568, 388, 592}, kDemoFieldFrame},
      {{50, 8, 92, 60, 112}, kCheckFrame}, {{51, 64, 92, 116, 112}, kCheckFrame}, {{48, 400, 92, 452, 112}, kCheckFrame}},
     {{75, 8, 440, 120, 458}, {74, 12, 461, 66, 477}, {82, 292, 461, 346, 477}, {50, 8, 92, 60, 112}, {51, 64, 92, 116, 112},
      {49, 232, 92, 284, 112}, {54, 344, 92, 396, 112}, {8, 418, 547, 456, 563}}},
    // The target panel beside the head-up display leaves every menu button's label in sight; its
    // last row ends in its close box.
    {"target-panel", {875}, {{{875, 290, 8, 650, 88}, kTargetFrame}},
     {{50, 8, 92, 60, 112}, {52, 120, 92, 172, 112}, {53, 176, 92, 228, 112}, {44, 288, 92, 340, 112},
      {54, 344, 92, 396, 112}, {48, 400, 92, 452, 112}, {877, 564, 70, 580, 84}}},
    {"character", {249}, {{{249, 270, 120, 530, 440}, kPanelFrame}}, {{252, 272, 122, 400, 140}, {-1, 280, 148, 350, 166}}},
    {"inventory", {286},
     {{{286, 270, 120, 530, 440}, kPanelFrame}, {{311, 282, 166, 334, 206}, 0xFFB0C0D8}, {{336, 282, 144, 354, 160}, kCheckFrame}},
     {{289, 272, 122, 400, 140}, {336, 282, 144, 354, 160}}},
    {"stances", {381}, {{{381, 270, 120, 530, 440}, kPanelFrame}}, {{384, 272, 122, 400, 140}, {427, 418, 408, 468, 430}}},
    {"skills", {428}, {{{428, 270, 120, 530, 440}, kPanelFrame}, {{431, 280, 148, 304, 172}, 0xFFB0C0D8}},
     {{456, 272, 122, 400, 140}, {473, 472, 408, 522, 430}}},
    {"powers", {475}, {{{475, 270, 120, 530, 440}, kPanelFrame}, {{480, 280, 148, 304, 172}, 0xFFB0C0D8}},
     {{478, 272, 122, 400, 140}}},
    {"journal", {618}, {{{618, 270, 120, 530, 440}, kPanelFrame}}, {{621, 272, 122, 400, 140}, {625, 282, 144, 354, 160}}},
    {"loot-trade-friends", {163, 136, 654},
     {{{163, 20, 130, 260, 330}, kWindowFrame}, {{136, 270, 120, 530, 420}, kWindowFrame}, {{654, 540, 130, 790, 400}, kWindowFrame},
      {{169, 34, 176, 74, 216}, 0xFFB0C0D8}, {{142, 286, 186, 326, 226}, 0xFFB0C0D8}, {{151, 410, 232, 520, 250}, kCheckFrame}},
     {{164, 22, 132, 140, 150}, {175, 80, 292, 200, 320}, {137, 272, 122, 400, 140}, {657, 542, 132, 680, 150}, {662, 678, 350, 780, 374}}},
    {"stash-merchant-auction", {107, 339},
     {{{107, 20, 130, 260, 420}, kWindowFrame}, {{339, 270, 120, 530, 440}, kWindowFrame}, {{342, 280, 148, 304, 172}, 0xFFB0C0D8}},
     {{108, 22, 132, 140, 150}, {133, 28, 174, 98, 190}, {361, 280, 366, 340, 390}, {366, 272, 122, 400, 140}}},
    {"question", {1180}, {{{1180, 250, 220, 550, 340}, kWindowFrame}, {{1185, 300, 304, 390, 330}, kCheckFrame}},
     {{1185, 300, 304, 390, 330}, {1184, 410, 304, 500, 330}}},
    {"map", {891}, {{{891, 180, 96, 620, 476}, kWindowFrame}, {{892, 190, 126, 610, 430}, kMapViewFrame}},
     {{901, 182, 98, 300, 116}}},
    {"options-display", {189},
     {{{189, 250, 110, 550, 450}, kWindowFrame}, {{195, 258, 136, 326, 154}, kCheckFrame}, {{198, 384, 167, 540, 183}, kCheckFrame},
      {{206, 262, 316, 328, 342}, kCheckFrame}},
     {{190, 252, 112, 420, 130}, {-1, 262, 166, 380, 184}, {194, 330, 136, 398, 154}, {208, 402, 316, 468, 342}}},
    {"options-sound", {233},
     {{{233, 250, 110, 550, 450}, kWindowFrame}, {{243, 384, 167, 540, 183}, kCheckFrame}, {{246, 384, 226, 458, 244}, kCheckFrame}},
     {{234, 252, 112, 420, 130}, {241, 440, 414, 540, 440}}},
    {"options-input", {211},
     {{{211, 250, 110, 550, 450}, kWindowFrame}, {{231, 384, 197, 540, 213}, kCheckFrame}, {{222, 436, 256, 486, 274}, kCheckFrame}},
     {{212, 252, 112, 420, 130}, {-1, 262, 196, 380, 214}}},
    {"options-game", {1116},
     {{{1116, 250, 110, 550, 450}, kWindowFrame}, {{1144, 384, 286, 458, 304}, kCheckFrame}},
     {{1118, 252, 112, 420, 130}, {1125, 440, 414, 540, 440}}},
    {"party", {1188}, {{{1188, 20, 130, 250, 440}, kWindowFrame}, {{1192, 130, 408, 240, 434}, kCheckFrame}},
     {{1191, 22, 132, 140, 150}, {1192, 130, 408, 240, 434}}},
    {"clan-upgrade", {1074}, {{{1074, 250, 110, 550, 450}, kWindowFrame}, {{1078, 262, 140, 286, 164}, 0xFFB0C0D8}},
     {{1075, 252, 112, 420, 130}, {1110, 262, 372, 362, 398}}},
    {"amount", {99},
     {{{99, 290, 245, 510, 355}, kPanelFrame}, {{106, 300, 272, 500, 294}, kDemoFieldFrame}, {{103, 300, 318, 364, 346}, kCheckFrame}},
     {{100, 292, 247, 400, 265}, {104, 436, 318, 500, 346}}},
    {"message-box", {150}, {{{150, 250, 240, 550, 350}, kWindowFrame}, {{153, 360, 316, 440, 342}, kCheckFrame}},
     {{153, 360, 316, 440, 342}}},
};

class DemoGameScreensTest : public DemoProjectFixture {
 protected:
  DemoGameScreensTest() {
    pictureList = "uigametex_EN800.dat";
    projectFile = "uigame800.prj";
    projectVersion = 2;
  }
};

class DemoGameScreenTest : public DemoGameScreensTest, public ::testing::WithParamInterface<GameScreen> {};

TEST_P(DemoGameScreenTest, WindowsStandWhereTheGameExpectsThemWithTheirFramesAndReadableLabels) {
  const GameScreen& screen = GetParam();
  for (int id : kGameWindows) {
    ASSERT_NE(Find(id), nullptr) << id;
    Find(id)->SetVisible(0);
  }
  for (int id : screen.shown) Find(id)->SetVisible(1);
  const std::vector<D3DCOLOR> pixels = Draw();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);
  Save(std::string("game-") + screen.name, pixels);
  const DemoPixels shown(pixels, kWidth);
  for (const auto& [box, colour] : screen.frames) {
    if (box.id > 0) {
      int32_t x = 0, y = 0, w = 0, h = 0;
      ASSERT_NE(Find(box.id), nullptr) << box.id;
      Find(box.id)->GetRect(&x, &y, &w, &h);
      EXPECT_EQ(x, box.x0) << box.id;
      EXPECT_EQ(y, box.y0) << box.id;
      EXPECT_EQ(x + w - 1, box.x1) << box.id;  // the rectangle holds its right and bottom edges
      EXPECT_EQ(y + h - 1, box.y1) << box.id;
    }
    EXPECT_TRUE(shown.EdgeIs(box, colour)) << "frame of " << box.id << std::hex << " 0x" << shown.At(box.x0, (box.y0 + box.y1) / 2);
  }
  for (const Box& b : screen.labels) EXPECT_GT(shown.LightPixels(b), 10) << "label of " << b.id;
  // Hidden windows draw nothing (the menu buttons and the chat line stay: they have no window).
  for (int id : screen.shown) Find(id)->SetVisible(0);
  const std::vector<D3DCOLOR> empty = Draw();
  const DemoPixels none(empty, kWidth);
  for (const auto& [box, colour] : screen.frames) {
    if (box.id <= 0 || box.id == 50 || box.id == 51 || box.id == 48 || box.id == 946) continue;
    EXPECT_FALSE(none.EdgeIs(box, colour)) << box.id << " drawn while hidden";
  }
}

INSTANTIATE_TEST_SUITE_P(GameScreens, DemoGameScreenTest, ::testing::ValuesIn(kGameScreens),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Every widget of an in-game window lies inside the window's rectangle (no row drawn past its
// frame).
void ExpectInside(const CGUI_Widget& widget, int window, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (const auto& child : widget.GetChildList()) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    child->GetRect(&x, &y, &w, &h);
    EXPECT_TRUE(x >= x0 && y >= y0 && x + w <= x1 && y + h <= y1)
        << "widget " << child->GetId() << " (" << x << ", " << y << ", " << x + w << ", " << y + h << ") outside window "
        << window;
    ExpectInside(*child, window, x0, y0, x1, y1);
  }
}

TEST_F(DemoGameScreensTest, EveryWidgetOfAnInGameWindowLiesInsideIt) {
  for (int id : kGameWindows) {
    const CGUI_Widget* window = Find(id);
    ASSERT_NE(window, nullptr) << id;
    int32_t x = 0, y = 0, w = 0, h = 0;
    window->GetRect(&x, &y, &w, &h);
    ExpectInside(*window, id, x, y, x + w, y + h);
  }
}

// The in-game windows the player reads as solid: the chat and its layouts, the system messages,
// the panels, the item and social windows, the boxes, the tool windows and the pop-up menu, whose
// rows are its body. The head-up display, hot bar, target panel, radar and lag light lie over the
// world by design and are not among them.
struct SolidWindow {
  const char* name;
  int id;
  std::vector<int> body;  // the widgets whose grounds make the window's body; none: its own
};
const std::vector<SolidWindow> kSolidWindows = {
    {"chat", 71, {}}, {"chat layout 1", 1036, {}}, {"chat layout 2", 1055, {}}, {"system messages", 66, {}},
    {"character", 249, {}}, {"inventory", 286, {}}, {"stances", 381, {}}, {"skills", 428, {}}, {"powers", 475, {}},
    {"journal", 618, {}}, {"loot", 163, {}}, {"stash", 107, {}}, {"side pocket", 176, {}}, {"trade", 136, {}},
    {"merchant", 339, {}}, {"shop", 994, {}}, {"auction", 695, {}}, {"friends", 654, {}}, {"clan members", 643, {}},
    {"brothers", 632, {}}, {"who", 746, {}}, {"ignored", 735, {}}, {"clan bans", 757, {}}, {"clan halls", 916, {}},
    {"clan officers", 934, {}}, {"guild", 1230, {}}, {"question", 1180, {}}, {"respawn", 1146, {}}, {"map", 891, {}},
    {"display options", 189, {}}, {"sound options", 233, {}}, {"input options", 211, {}}, {"game options", 1116, {}},
    {"party", 1188, {}}, {"clan upgrades", 1074, {}}, {"gold amount", 99, {}}, {"message box", 150, {}},
    {"reader", 665, {}}, {"party list", 522, {}}, {"auction posting", 768, {}}, {"chat filter", 775, {}},
    {"bug report", 816, {}}, {"focus", 880, {}}, {"guard", 1152, {}}, {"tip of the day", 1160, {}},
    {"tutorial", 1244, {}}, {"list window", 927, {}}, {"guild creation", 911, {}}, {"chain powers", 947, {}},
    {"pop-up menu", 671, {672, 674, 676, 678, 680, 682, 684, 686, 688, 690}},
};

// Each solid window drawn alone over a black and over a white ground shows the same pixels all
// over its body: nothing behind it (the radar's buttons, the camera's name, the lag light, the
// messages) shows through its ground, its lists or its rows.
TEST_F(DemoGameScreensTest, EverySolidInGameWindowHidesWhatLiesBehindItsBody) {
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  for (const SolidWindow& s : kSolidWindows) {
    CGUI_Widget* window = Find(s.id);
    ASSERT_NE(window, nullptr) << s.name;
    ASSERT_EQ(window->GetParent(), project->GetRoot()) << s.name << " is not a top-level window";
    window->SetVisible(1);
    const std::vector<D3DCOLOR> overBlack = Draw(0xFF000000), overWhite = Draw(0xFFFFFFFF);
    window->SetVisible(0);
    ASSERT_EQ(overBlack.size(), overWhite.size());
    const DemoPixels black(overBlack, kWidth), white(overWhite, kWidth);
    for (int id : s.body.empty() ? std::vector<int>{s.id} : s.body) {
      ASSERT_NE(Find(id), nullptr) << s.name << ": " << id;
      int32_t x = 0, y = 0, w = 0, h = 0;
      Find(id)->GetRect(&x, &y, &w, &h);
      ASSERT_TRUE(w > 3 && h > 3) << s.name << ": " << id;
      // A ground's quad covers its rectangle less the last column and row (the rectangle counts
      // both edges); the quad's outer ring of pixels blends, in the texture filter, with the
      // clear texels round its look.
      int seeThrough = 0;
      for (int32_t py = y + 1; py < y + h - 2; ++py)
        for (int32_t px = x + 1; px < x + w - 2; ++px)
          seeThrough += ChannelDistance(black.At(px, py), white.At(px, py)) > 2;
      EXPECT_EQ(seeThrough, 0) << s.name << " (" << id << "): pixels of its body show the ground behind";
    }
  }
}

// The in-game widgets by kind, in both projects, the 1024 one scaled.
const std::vector<Kinds> kGameWidgets = {
    {GUI_KIND_WINDOW, {24, 25, 33, 169, 174, 113, 128, 181, 186, 142, 147, 157, 162, 311, 326, 307, 309, 333}},  // item slots
    {GUI_KIND_WINDOW, {386, 420, 431, 467, 480, 488, 514}},  // the list windows' icons, which take pictures
    {GUI_KIND_PANEL, {71, 75, 66, 69, 6, 249, 252, 286, 289, 381, 384, 428, 456, 475, 478, 618, 621}},
    {GUI_KIND_BUTTON, {77, 80, 67, 44, 48, 49, 50, 51, 52, 53, 54, 250, 281, 285, 290, 334, 335, 382, 389, 423, 426, 427, 429,
                       434, 470, 473, 474, 476, 483, 487, 517, 520, 521, 619, 626, 629, 630}},
    {GUI_KIND_CHECKBOX, {74, 72, 73, 79, 81, 82, 8, 9, 10, 11, 336, 337, 338, 625, 624, 631}},
    {GUI_KIND_TEXTBOX, {946, 254, 258, 259, 263, 264, 265, 280, 330, 332, 387, 388, 421, 422, 411, 432, 433, 458, 481, 482, 505}},
    {GUI_KIND_TEXTAREA, {78, 68, 623, 659, 648, 637, 750, 739, 760, 921, 938, 1232, 1183, 1149}},
    {GUI_KIND_PANEL, {163, 107, 176, 136, 339, 994, 695, 654, 643, 632, 746, 735, 757, 916, 934, 1230, 1180, 1146, 342, 374,
                      1000, 1024, 702, 725}},
    {GUI_KIND_BUTTON, {167, 175, 110, 131, 132, 179, 187, 140, 340, 361, 362, 363, 364, 379, 380, 1029, 1030, 1031, 1032, 698,
                       717, 718, 719, 730, 731, 734, 655, 660, 661, 662, 1240, 1241, 1242, 1243, 1184, 1185, 1150, 1151}},
    {GUI_KIND_CHECKBOX, {133, 134, 135, 151, 155}},
    {GUI_KIND_TEXTBOX, {166, 111, 130, 139, 154, 343, 344, 1001, 1002, 703, 704, 733}},
    {GUI_KIND_PANEL, {891, 892, 901, 189, 190, 233, 211, 1116, 1188, 1191, 1193, 1226, 1074, 1076, 1075, 1078, 1102, 99, 100, 150}},
    {GUI_KIND_BUTTON, {902, 193, 201, 206, 209, 237, 241, 215, 216, 1124, 1125, 1190, 1192, 1109, 1110, 1111, 1112, 101, 102,
                       103, 104, 153}},
    {GUI_KIND_CHECKBOX, {194, 195, 196, 210, 238, 239, 240, 248, 246, 247, 217, 218, 219, 227, 222, 223, 224, 225, 226, 1120,
                         1123, 1128, 1129, 1132, 1133, 1136, 1137, 1140, 1141, 1144, 1145}},
    {GUI_KIND_HSCROLLBAR, {198, 202, 203, 204, 205, 243, 244, 230, 231, 232}},
    {GUI_KIND_TEXTBOX, {106, 1195, 1227, 1079, 1080, 1104}},
    {GUI_KIND_TEXTAREA, {152}},
    {GUI_KIND_HPROGRESSBAR, {1197, 1229}},
    // The reader, party list, auction posting, chat filter, bug report, focus, guard, tip and
    // tutorial windows; the chat layouts 1 and 2, the hot bar's and radar's bars and buttons, the
    // target window's title and reply name, the list window's buttons.
    {GUI_KIND_PANEL, {665, 668, 522, 525, 532, 600, 768, 769, 775, 776, 816, 819, 880, 881, 1152, 1154, 1158, 1159, 1160,
                      1244, 1245, 1246, 1036, 1050, 1055, 1069, 22, 23, 878, 929, 331, 63}},
    {GUI_KIND_BUTTON, {666, 523, 611, 612, 615, 616, 617, 770, 773, 774, 801, 802, 803, 804, 825, 826, 827, 883, 1153,
                       1163, 1167, 1260, 1261, 1262, 7, 38, 39, 40, 877, 932, 933, 1040, 1052, 1059, 1071}},
    {GUI_KIND_CHECKBOX, {780, 798, 830, 1179, 1041, 1046, 1060, 1065}},
    {GUI_KIND_TEXTBOX, {84, 1054, 1073, 799, 779, 797, 821, 772, 1155, 879, 387, 421, 1}},
    {GUI_KIND_TEXTAREA, {670, 824, 1176, 1258, 1049, 1068}},
    {GUI_KIND_HPROGRESSBAR, {1156}},
};

// The head-up bars as the interface sets them (0 to 100, the percent): each bar's filled share is
// drawn in its colour from its left end, and the rest in the dark empty colour.
TEST_F(DemoGameScreensTest, HeadUpBarsDrawTheirFilledShareInTheirColourOverADarkEmptyShare) {
  struct Bar {
    int id;
    int32_t percent;
    uint32_t colour;
  };
  constexpr uint32_t kEmpty = 0xFF303848;
  const Bar kBars[] = {{56, 90, 0xFFE04848}, {57, 100, 0xFF4870E0}, {58, 40, 0xFFE0C048}};
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  Find(1950)->SetVisible(1);
  for (const Bar& b : kBars) {
    auto* bar = dynamic_cast<CGUI_ProgressBar*>(Find(b.id));
    ASSERT_NE(bar, nullptr) << b.id;
    bar->SetMin(0);
    bar->SetMax(100);
    bar->SetValue(b.percent);
  }
  const std::vector<D3DCOLOR> pixels = Draw();
  Save("game-bars", pixels);
  const DemoPixels shown(pixels, kWidth);
  for (const Bar& b : kBars) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    Find(b.id)->GetRect(&x, &y, &w, &h);
    const DemoBox box{b.id, x, y, x + w - 1, y + h - 1};
    EXPECT_NEAR(shown.RowPixelsNear(box, b.colour), w * b.percent / 100, 1) << "bar " << b.id;
    EXPECT_NEAR(shown.RowPixelsNear(box, kEmpty), w * (100 - b.percent) / 100, 1) << "bar " << b.id;
    EXPECT_EQ(ChannelDistance(shown.At(x, y + h / 2), b.colour) <= 24, b.percent > 0) << "bar " << b.id << " starts filled";
  }
}

// An item slot shows its count as the game sets it (from 2 on): the pack's slot and the hot
// bar's draw a digit into the square in their bottom-left corner, which without a count shows the
// slot as before; each slot window of the project has a caption to draw it in.
TEST_F(DemoGameScreensTest, ItemSlotsDrawTheirCountInTheirBottomLeftCorner) {
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  for (int id : {6, 286}) Find(id)->SetVisible(1);  // the hot bar and the pack
  const int kSlots[] = {24, 326};
  for (int id : kSlots) {
    auto* slot = dynamic_cast<CGUI_Window*>(Find(id));
    ASSERT_NE(slot, nullptr) << id;
    ASSERT_EQ(slot->HasCaptionTexture(), 1) << id;
    slot->ShowCaption(0);
  }
  const DemoPixels plain(Draw(), kWidth);
  for (int id : kSlots) {
    auto* slot = static_cast<CGUI_Window*>(Find(id));
    slot->SetCaptionDigit(2);
    slot->ShowCaption(1);
  }
  const std::vector<D3DCOLOR> pixels = Draw();
  Save("game-slot-counts", pixels);
  const DemoPixels counted(pixels, kWidth);
  for (int id : kSlots) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    Find(id)->GetRect(&x, &y, &w, &h);
    int inCorner = 0, elsewhere = 0;
    for (int32_t py = y; py < y + h; ++py)
      for (int32_t px = x; px < x + w; ++px) {
        const bool changed = ChannelDistance(plain.At(px, py), counted.At(px, py)) > 24;
        const bool corner = px < x + 12 && py >= y + h - 12;
        (corner ? inCorner : elsewhere) += changed ? 1 : 0;
      }
    EXPECT_GT(inCorner, 4) << "slot " << id;
    EXPECT_EQ(elsewhere, 0) << "slot " << id;
  }
}

// The camera mode's caption under the radar reads as a label, not as a box to click: no frame
// lines its edge against its ground, as one lines the clock's field beside it.
TEST_F(DemoGameScreensTest, TheRadarsCameraModeCaptionDrawsNoFrameWhereTheClocksFieldDrawsOne) {
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  Find(34)->SetVisible(1);
  const std::vector<D3DCOLOR> pixels = Draw();
  Save("game-radar-caption", pixels);
  const DemoPixels shown(pixels, kWidth);
  // The middle of the right edge (the rectangle's sizes count both its ends) against the ground
  // just inside it, where no text reaches.
  const auto edged = [&](int id) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    Find(id)->GetRect(&x, &y, &w, &h);
    return ChannelDistance(shown.At(x + w - 2, y + h / 2), shown.At(x + w - 5, y + h / 2)) > 24;
  };
  EXPECT_TRUE(edged(37));
  EXPECT_FALSE(edged(1));
}

// The compass as the game finds it before its first turn (angle 0: the own heading of a walk
// towards +x, east): the needle's red tip stands above the dial's middle, its white tail below;
// nothing red lies to either side. The game turns the needle counter-clockwise by the heading from
// there.
TEST_F(DemoGameScreensTest, CompassNeedleAtRestPointsUp) {
  constexpr uint32_t kTip = 0xFFE04848, kTail = 0xFFE8E8E8;
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  int32_t x = 0, y = 0, w = 0, h = 0;
  Find(1946)->GetRect(&x, &y, &w, &h);
  const int cx = x + w / 2, cy = y + h / 2, reach = h / 4;
  const DemoPixels shown(Draw(), kWidth);
  EXPECT_LE(ChannelDistance(shown.At(cx, cy - reach), kTip), 24) << "above the middle";
  EXPECT_LE(ChannelDistance(shown.At(cx, cy + reach), kTail), 24) << "below the middle";
  for (int side : {-reach, reach})
    EXPECT_GT(ChannelDistance(shown.At(cx + side, cy), kTip), 24) << "beside the middle at " << side;
}

// The letter drawn in a cell of the screen, told apart by its glyph: each of N, E, S and W drawn
// alone in the dial's face and size, its lit pixels laid over the cell's at every small shift;
// the letter that matches best. A lit pixel is a light one, no bluer than it is red (the letters
// are white or yellow on the dark dial; its frame is a light blue).
char LetterIn(const DemoPixels& shown, int x0, int y0, int x1, int y1) {
  const auto lit = [&](int x, int y) {
    const uint32_t c = shown.At(x, y);
    const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
    return r > 0x60 && g > 0x60 && r + 0x10 >= b;
  };
  char best = '?';
  int bestScore = 0;
  for (const char letter : {'N', 'E', 'S', 'W'}) {
    hx::demo::Picture glyph(16, 16, 0xFF000000u);
    if (!glyph.Text("Arial", 10, 2, 2, std::string(1, letter), 0xFFFFFFFFu)) return '?';
    for (int sy = y0 - 2; sy <= y1 - 4; ++sy)
      for (int sx = x0 - 2; sx <= x1 - 4; ++sx) {
        int score = 0;
        for (int gy = 0; gy < 16; ++gy)
          for (int gx = 0; gx < 16; ++gx) {
            const bool g = (glyph.At(gx, gy) >> 16 & 0xFF) > 0x60;
            const int px = sx + gx, py = sy + gy;
            const bool p = px >= x0 && px < x1 && py >= y0 && py < y1 && lit(px, py);
            score += g && p ? 2 : (g != p ? -1 : 0);
          }
        if (score > bestScore) {
          bestScore = score;
          best = letter;
        }
      }
  }
  return best;
}

// The dial's letters against the world's directions (north +z, east +x, as the map names them):
// walking each way, the game's own heading (the facing towards the way, atan2(-dx, dz), plus a
// quarter) turns the needle counter-clockwise from up; the letter in the dial's cell it then points
// at is that way's. The needle's screen direction is also where the map, turned a quarter (screen
// x along -z, screen y along -x), shows that way.
TEST_F(DemoGameScreensTest, CompassLettersStandWhereTheNeedlePointsWalkingTheirWay) {
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  int32_t x = 0, y = 0, w = 0, h = 0;
  Find(1946)->GetRect(&x, &y, &w, &h);  // the dial's 64 pixels and its right and bottom edges
  ASSERT_EQ(w, 65);
  const std::vector<D3DCOLOR> pixels = Draw();
  Save("game-compass", pixels);
  const DemoPixels shown(pixels, kWidth);
  struct Way {
    char letter;
    float dx, dz;
  };
  constexpr float kPi = 3.14159265f;
  for (const Way& way : {Way{'N', 0, 1}, Way{'E', 1, 0}, Way{'S', 0, -1}, Way{'W', -1, 0}}) {
    SCOPED_TRACE(std::string(1, way.letter));
    const float heading = std::atan2(-way.dx, way.dz) + kPi / 2;
    const int sx = static_cast<int>(std::lround(-std::sin(heading))), sy = static_cast<int>(std::lround(-std::cos(heading)));
    EXPECT_EQ(sx, static_cast<int>(-way.dz));
    EXPECT_EQ(sy, static_cast<int>(-way.dx));
    // The cell between the dial's middle and its frame on that side, 12 pixels deep.
    const int cx = x + 32 + sx * 24, cy = y + 32 + sy * 24;
    EXPECT_EQ(LetterIn(shown, cx - 8, cy - 6, cx + 8, cy + 7), way.letter) << "at " << cx << "," << cy;
  }
}

// The pop-up menu as the game shows four entries near the screen's bottom: the rows beyond them
// hidden and the window moved up from the pointer by the shown rows' height (it keeps its ten
// rows' size). Each shown row draws the menu's ground and frame, all four on the screen; below
// the last one the window draws nothing over what lies behind it (here the cleared black).
TEST_F(DemoGameScreensTest, PopUpMenuOfFourEntriesDrawsOnlyItsRowsAndOpenedUpwardStaysOnTheScreen) {
  constexpr int kMenu = 671, kEntries = 4, kRowHeight = 20;
  constexpr uint32_t kGround = 0xFF182440, kFrame = 0xFFE0C070;
  for (int id : kGameWindows) Find(id)->SetVisible(0);
  CGUI_Widget* menu = Find(kMenu);
  ASSERT_NE(menu, nullptr);
  menu->SetVisible(1);
  int32_t x = 0, y = 0, w = 0, h = 0;
  menu->GetRect(&x, &y, &w, &h);
  int shownHeight = h;
  for (int k = 1; k <= 10; ++k) {
    Find(670 + 2 * k)->SetVisible(k <= kEntries);
    Find(671 + 2 * k)->SetVisible(k <= kEntries);
    int32_t rx = 0, ry = 0, rw = 0, rh = 0;
    Find(670 + 2 * k)->GetRect(&rx, &ry, &rw, &rh);
    EXPECT_GE(rh, kRowHeight) << "row " << k;
    if (k > kEntries) shownHeight -= rh;
  }
  const int pointerY = kHeight - 10;
  menu->MoveTo(500, pointerY - shownHeight);  // clear of the chat line, which has no window
  menu->GetRect(&x, &y, &w, &h);
  const std::vector<D3DCOLOR> pixels = Draw();
  Save("game-popup-four", pixels);
  const DemoPixels shown(pixels, kWidth);
  for (int k = 0; k < kEntries; ++k) {
    int32_t rx = 0, ry = 0, rw = 0, rh = 0;
    Find(672 + 2 * k)->GetRect(&rx, &ry, &rw, &rh);
    EXPECT_LE(ry + rh, kHeight) << "row " << k << " runs off the screen";
    const int middle = ry + rh / 2;
    EXPECT_LE(ChannelDistance(shown.At(rx, middle), kFrame), 24) << "row " << k << std::hex << " 0x" << shown.At(rx, middle);
    EXPECT_LE(ChannelDistance(shown.At(rx + rw / 2, middle), kGround), 24) << "row " << k << std::hex << " 0x" << shown.At(rx + rw / 2, middle);
  }
  int32_t lx = 0, ly = 0, lw = 0, lh = 0;
  Find(672 + 2 * (kEntries - 1))->GetRect(&lx, &ly, &lw, &lh);
  int drawnBelow = 0;
  for (int py = ly + lh; py < std::min(y + h, kHeight); ++py)
    for (int px = x; px < x + w; ++px) drawnBelow += shown.At(px, py) != 0xFF000000u;
  EXPECT_EQ(drawnBelow, 0) << "below the last row, in the window's rectangle";
  // Shown in the middle of the screen, the window's rectangle below the rows shows nothing either.
  menu->MoveTo(300, 200);
  const std::vector<D3DCOLOR> middle = Draw();
  const DemoPixels mid(middle, kWidth);
  drawnBelow = 0;
  for (int py = 200 + kEntries * kRowHeight; py < 200 + h; ++py)
    for (int px = 300; px < 300 + w; ++px) drawnBelow += mid.At(px, py) != 0xFF000000u;
  EXPECT_EQ(drawnBelow, 0) << "below the last row of the menu in the middle";
}

TEST_F(DemoGameScreensTest, BothProjectsHoldEveryInGameWidgetWithItsKindAndThe1024OneScaled) {
  CGUI_Project wide;
  ASSERT_EQ(wide.LoadPictureLists(&renderer, "uigametex_EN1024.dat", nullptr), 1);
  ASSERT_EQ(wide.Load("uigame1024.prj", &renderer, shader, 2), 1) << LogText();
  ExpectKindsScaled(kGameWidgets, wide);
}

// Where a text-rendering widget draws its text: the texture space and the texel rectangle.
struct TextCell {
  std::string name;
  const TextureRecord* space = nullptr;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

TextCell CellOf(const std::string& name, const CGUI_TextBox& box) {
  TextureRecord* space = nullptr;
  float uv[8] = {};
  box.GetRenderData(&space, uv);
  TextCell c{name, space};
  c.x0 = std::min({uv[0], uv[2], uv[4], uv[6]}) * 511.0f;
  c.x1 = std::max({uv[0], uv[2], uv[4], uv[6]}) * 511.0f;
  c.y0 = std::min({uv[1], uv[3], uv[5], uv[7]}) * 511.0f;
  c.y1 = std::max({uv[1], uv[3], uv[5], uv[7]}) * 511.0f;
  return c;
}

void CollectTextCells(const CGUI_Widget& widget, std::vector<TextCell>* cells) {
  if (const auto* box = dynamic_cast<const CGUI_TextBox*>(&widget); box && box->GetPicture() != nullptr)
    cells->push_back(CellOf("text box " + std::to_string(widget.GetId()), *box));
  if (const auto* window = dynamic_cast<const CGUI_Window*>(&widget); window && window->GetCaptionBox() &&
                                                                     window->GetCaptionBox()->GetPicture() != nullptr)
    cells->push_back(CellOf("caption of " + std::to_string(widget.GetId()), *window->GetCaptionBox()));
  for (const auto& child : widget.GetChildList()) CollectTextCells(*child, cells);
  for (const auto& part : widget.GetPartList()) CollectTextCells(*part, cells);
}

bool Overlap(const TextCell& a, const TextCell& b) {
  // Half a texel of slack: neighbouring cells share an edge, not texels.
  return a.space == b.space && a.x0 + 0.5f < b.x1 && b.x0 + 0.5f < a.x1 && a.y0 + 0.5f < b.y1 && b.y0 + 0.5f < a.y1;
}

// Every text box and window caption of both in-game projects renders into texels of its own: none
// into the interface manager's 50 overlay cells (names and numbers over the world), its tool tip
// or its drag icon's count, and none into part of another's cell (boxes that take another box's
// cell take all of it). A box drawing into an overlay cell showed a character's name where the
// map names the zone.
TEST_F(DemoGameScreensTest, EveryTextBoxRendersIntoTexelsNoOtherTextUses) {
  CGUI_Project wide;
  ASSERT_EQ(wide.LoadPictureLists(&renderer, "uigametex_EN1024.dat", nullptr), 1);
  ASSERT_EQ(wide.Load("uigame1024.prj", &renderer, shader, 2), 1) << LogText();
  for (CGUI_Project* p : {project.get(), &wide}) {
    CGUI_Manager manager;
    manager.AttachProject(p);
    std::vector<TextCell> own;
    for (int32_t i = 0; i < CGUI_Manager::kOverlayCells; ++i)
      own.push_back(CellOf("overlay cell " + std::to_string(i), *manager.GetOverlayCell(i)));
    own.push_back(CellOf("tool tip", *manager.GetTooltipBox()));
    own.push_back(CellOf("drag count", *manager.GetDragWindow()->GetCaptionBox()));
    std::vector<TextCell> boxes;
    CollectTextCells(*p->GetRoot(), &boxes);
    ASSERT_GT(boxes.size(), 100u);
    for (const TextCell& box : boxes) {
      for (const TextCell& reserved : own)
        EXPECT_FALSE(Overlap(box, reserved)) << box.name << " renders into the texels of the " << reserved.name << " ("
                                             << box.x0 << "," << box.y0 << " - " << box.x1 << "," << box.y1 << ")";
      for (const TextCell& other : boxes) {
        if (&other == &box || !Overlap(box, other)) continue;
        const bool same = std::abs(box.x0 - other.x0) < 0.5f && std::abs(box.y0 - other.y0) < 0.5f;
        EXPECT_TRUE(same) << box.name << " renders into part of the cell of " << other.name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoScreensTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace hx::test
