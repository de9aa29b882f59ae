// The generated main-menu UI project through the GUI loader on the headless GL device: each
// front-end screen shown the way its setter shows it, drawn, read back and saved to
// <build>/demo-shots; its buttons and fields are where the description puts them, with their
// labels drawn, and what the screen hides is not drawn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/Project.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "renderer/UserShaderCache.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tests/tools/DemoScreenChecks.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tools/hxdemo/DemoData.h"

namespace hx::test {
namespace {

using platform::gfx::D3DCOLOR;

constexpr int kWidth = 800, kHeight = 600;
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
    {"world-list", {20}, {23, 25, 44}, {{30, u"Demo world one"}, {31, u"Low"}, {32, u"Demo world two"}, {33, u"High"}},
     {{42, 170, 448, 320, 480}, {43, 450, 448, 600, 480}, {46, 610, 246, 640, 272}, {47, 610, 406, 640, 432}},
     {{30, 170, 246, 500, 272}, {31, 510, 246, 600, 272}, {38, 170, 406, 500, 432}}, {3, 320, 300, 480, 336}},
    {"char-select", {48}, {},
     {{62, u"Aldra"}, {66, u"Borin"}, {67, u"New character"}},
     {{82, 40, 500, 180, 534}, {83, 620, 500, 760, 534}, {84, 330, 500, 470, 534}},
     {{62, 50, 106, 270, 128}, {66, 50, 132, 270, 154}, {67, 50, 158, 270, 180}}, {111, 650, 340, 700, 360}},
    {"char-create-3", {48, 131}, {3}, {{111, u"4"}},
     {{116, 520, 502, 590, 534}, {135, 600, 502, 680, 534}, {115, 690, 502, 760, 534}},
     {{111, 650, 340, 700, 360}, {104, 650, 470, 700, 490}}, {0, 0, 0, 0, 0}},
    {"char-create-1", {164}, {}, {},
     {{190, 620, 500, 760, 534}, {191, 40, 500, 180, 534}, {178, 580, 174, 604, 196}}, {}, {0, 0, 0, 0, 0}},
    {"char-create-2", {136}, {140}, {},
     {{138, 40, 500, 180, 534}, {139, 620, 500, 760, 534}}, {}, {140, 0, 0, 800, 40}},
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

class DemoScreensTest : public RendererFixture, public ::testing::WithParamInterface<Screen> {
 protected:
  // The data set, generated once for the test program.
  static void SetUpTestSuite() {
    s_data = new TempDir;
    std::vector<std::string> files;
    s_generated = hx::demo::GenerateDemoData(HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders",
                                             s_data->Path(), &files, &s_error);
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
    ASSERT_EQ(project->LoadPictureLists(&renderer, "uimenutex_EN800.dat", nullptr), 1);
    ASSERT_EQ(project->Load("uimenu800.prj", &renderer, shader, 1), 1) << LogText();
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
  std::vector<D3DCOLOR> Draw() {
    renderer.BeginFrame(0xFF000000, platform::gfx::D3DCLEAR_TARGET | platform::gfx::D3DCLEAR_ZBUFFER);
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
  std::string oldDir;
  std::unique_ptr<CGUI_Project> project = std::make_unique<CGUI_Project>();
  CBRG_UserShader* shader = nullptr;
};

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

class DemoProjectsTest : public DemoScreensTest {};

// The selection screen shows panel 48 and nothing else; the creation page shows 48 and picks one
// group and one step marker. So showing 48 must reveal no creation widget, and a group shown on
// top of 48 must take the clicks on its own buttons.
bool DrawnAfterShowing(CGUI_Widget* w) {
  for (; w; w = w->GetParent())
    if (!w->IsVisible()) return false;
  return true;
}

TEST_F(DemoProjectsTest, SelectionPanelHidesTheCreationGroupsAndEachGroupTakesTheClicksOnItsButtons) {
  // Shown or hidden the way the screen setters do it: visible and enabled together.
  const auto shown = [this](int id, int on) {
    Find(id)->SetVisible(on);
    Find(id)->SetEnabled(on);
  };
  const auto hits = [this](int id) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    Find(id)->GetRect(&x, &y, &w, &h);
    return project->GetRoot()->HitTest(x + w / 2, y + h / 2) == Find(id);
  };
  // The groups start hidden and take no click meant for another screen.
  for (int id : {3, 0, 20, 48, 164, 136, 195, 150, 145, 160}) shown(id, 0);
  shown(20, 1);
  EXPECT_TRUE(hits(43)) << "the world list's connect button";
  shown(20, 0);
  shown(48, 1);
  for (int id : {129, 130, 131, 132, 133, 134, 57, 58, 59, 60, 61, 90, 104, 111, 115, 116, 118, 125, 126, 127, 135}) {
    ASSERT_NE(Find(id), nullptr) << id;
    EXPECT_FALSE(DrawnAfterShowing(Find(id))) << "creation widget " << id << " shows with the selection";
  }
  for (int id : {62, 64, 65, 81, 82, 83, 84}) EXPECT_TRUE(DrawnAfterShowing(Find(id))) << id;
  const struct {
    int group;
    std::vector<int> buttons;
  } kGroups[] = {{131, {90, 103, 115, 116, 135}}, {133, {126, 127}}};
  for (const auto& g : kGroups) {
    for (int id : {129, 130, 131, 132, 133, 134}) shown(id, id == g.group);
    for (int id : g.buttons) {
      EXPECT_TRUE(DrawnAfterShowing(Find(id))) << id;
      EXPECT_TRUE(hits(id)) << "button " << id << " of group " << g.group;
    }
  }
}

// The widgets the front-end screens and boxes use, by kind.
struct Kinds {
  int kind;
  std::vector<int> ids;
};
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

TempDir* DemoScreensTest::s_data = nullptr;
bool DemoScreensTest::s_generated = false;
std::string DemoScreensTest::s_error;

TEST_F(DemoProjectsTest, BothProjectsHoldEveryFrontEndWidgetWithItsKindThe1024OneScaledAndEachPageItsHitMask) {
  CGUI_Project wide;
  ASSERT_EQ(wide.LoadPictureLists(&renderer, "uimenutex_EN1024.dat", nullptr), 1);
  ASSERT_EQ(wide.Load("uimenu1024.prj", &renderer, shader, 1), 1) << LogText();
  for (const Kinds& k : kFrontEndWidgets)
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

INSTANTIATE_TEST_SUITE_P(Screens, DemoScreensTest, ::testing::ValuesIn(kScreens),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace hx::test
