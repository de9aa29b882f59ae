// Manager with an attached project: overlay cells, tooltip box, drag and cursor windows, the
// calls the manager forwards to a recording page set, and destruction before the project.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Manager.h"
#include "gui/Project.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "tests/gui/GuiTestSupport.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {
namespace {

using hx::data::UiProject;
using hx::data::UiRecord;

// Ids of the three tag 4 widgets that SetUp writes into the project. OpenAllPages hands the same
// numbers to the manager, so both places must agree.
constexpr int32_t kTocId = 1034;
constexpr int32_t kPageId = 1035;
constexpr int32_t kFactsId = 1033;

// Records what the manager forwards to the help and facts pages.
class RecordingPageSet : public CGUI_PageSet {
 public:
  // Each call leaves one line of text, so a test can compare order and arguments in a single
  // vector. The window handle is left out of the line, and the returned widget is whatever the
  // test put in front.
  CGUI_Widget* OpenHelpPages(int open, int32_t language, platform::HWND) override {
    calls.push_back("OpenHelpPages " + std::to_string(open) + " " + std::to_string(language));
    help = open;
    return front;
  }
  CGUI_Widget* OpenFactsPage(int open, const char* account, const char* host, int32_t character, const char* world,
                             int32_t language, platform::HWND) override {
    calls.push_back("OpenFactsPage " + std::to_string(open) + " " + account + " " + host + " " +
                    std::to_string(character) + " " + world + " " + std::to_string(language));
    facts = open;
    return front;
  }
  // Reports what the last open call asked for, which lets a test see that the manager's own
  // answers follow the page set.
  int IsHelpOpen() const override { return help; }
  int IsFactsOpen() const override { return facts; }
  void SetHelpTocWindow(int32_t id) override { calls.push_back("SetHelpTocWindow " + std::to_string(id)); }
  void SetHelpPageWindow(int32_t id) override { calls.push_back("SetHelpPageWindow " + std::to_string(id)); }
  void SetFactsWindow(int32_t id) override { calls.push_back("SetFactsWindow " + std::to_string(id)); }
  // The test sets consume to decide whether the page set claims the message, and then compares it
  // with what HandleWindowMessage returns.
  int ForwardMouseMessage(platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    calls.push_back("Forward " + std::to_string(message));
    return consume;
  }
  int OnCommand(platform::WPARAM wParam) override {
    calls.push_back("OnCommand " + std::to_string(wParam));
    return 1;
  }
  int IsTextInputFocused() const override { return fieldFocused; }
  int InputChar(char16_t unit) override {
    calls.push_back("InputChar " + std::to_string(unit));
    return fieldFocused;
  }
  void Render(CBRG_UserShader* shader) override {
    calls.push_back("Render");
    rendered = shader;
  }

  std::vector<std::string> calls;
  CGUI_Widget* front = nullptr;
  int help = 0;
  int facts = 0;
  int consume = 0;
  int fieldFocused = 0;
  // Starts as a pointer that is neither null nor a real shader and is not dereferenced, so a
  // Render call that passes null can be told from no call at all.
  CBRG_UserShader* rendered = reinterpret_cast<CBRG_UserShader*>(1);
};

// The rectangle is given by two corners, not by a size: 10, 10, 109, 59 runs from x 10 to x 109.
UiRecord Widget(uint32_t tag, int32_t id, float x0, float y0, float x1, float y1) {
  UiRecord r = UiRecord::Tag(tag);
  r.header.id = id;
  r.header.Rect(x0, y0, x1, y1);
  return r;
}

// Loads a project from bytes built in memory, so no file on disk is needed, and attaches a fresh
// manager to it for each test.
class ManagerAttachTest : public GuiFixture {
 protected:
  // The base fixture is set up first because the load below uses its renderer.
  void SetUp() override {
    GuiFixture::SetUp();
    project = std::make_unique<CGUI_Project>();
    UiProject p;
    p.records = {UiRecord::Tag(100), Widget(0, 7, 10, 10, 109, 59), Widget(4, kTocId, 200, 0, 215, 199),
                 Widget(4, kPageId, 300, 0, 315, 199), Widget(4, kFactsId, 400, 0, 415, 199)};
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    // A fatal failure here ends SetUp with manager still null. The test body is then skipped, and
    // TearDown copes because resetting an empty pointer does nothing.
    ASSERT_EQ(project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    manager = std::make_unique<RecordingListener>();
    manager->AttachProject(project.get());
  }
  // Both objects go before the base TearDown, since the project was loaded with the base fixture's
  // renderer. Tests may already have reset them; a second reset has no effect.
  void TearDown() override {
    manager.reset();  // the game's order: the manager goes before its project
    project.reset();
    GuiFixture::TearDown();
  }
  void OpenAllPages() {
    manager->SetHelpTocWindow(kTocId);
    manager->SetHelpPageWindow(kPageId);
    manager->SetFactsWindow(kFactsId);
  }
  // Packs the id into the low 16 bits and the code into the next 16: id 1005 with code 2 gives
  // 1005 + 131072 = 132077. The code is widened before the shift so that a large one cannot run
  // into the sign bit of an int.
  static platform::WPARAM Notice(uint16_t id, uint16_t code) {
    return static_cast<platform::WPARAM>(id) | (static_cast<platform::WPARAM>(code) << 16);
  }
  // The project is declared first because members are destroyed in reverse order, which also puts
  // the manager's end before the project's.
  std::unique_ptr<CGUI_Project> project;
  std::unique_ptr<RecordingListener> manager;
};

TEST_F(ManagerAttachTest, OverlayCellsTileTextureSpaceFourRowMajor) {
  for (int32_t i = 0; i < CGUI_Manager::kOverlayCells; ++i) {
    CGUI_TextBox* cell = manager->GetOverlayCell(i);
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(cell->GetId(), 5);
    EXPECT_FALSE(cell->IsVisible());
    EXPECT_EQ(cell->GetPicture(), project->TextContext().Space(4));
    EXPECT_EQ(cell->GetColour(), 0u);
    EXPECT_FALSE(cell->IsEditable());
  }
  // An index past the last cell gives null instead of a neighbour's memory.
  EXPECT_EQ(manager->GetOverlayCell(50), nullptr);
  // Cell 3 is row 1, column 1.
  TextureRecord* texture = nullptr;
  // Four corners as x, y pairs: indices 0 and 1 are the first corner, 4 and 5 the opposite one. A
  // cell is 255 by 20, so row 1, column 1 runs from 255, 20 to 510, 40, each divided by 511.
  float uv[8];
  manager->GetOverlayCell(3)->GetRenderData(&texture, uv);
  EXPECT_FLOAT_EQ(uv[0], 255.0f / 511);
  EXPECT_FLOAT_EQ(uv[1], 20.0f / 511);
  EXPECT_FLOAT_EQ(uv[4], 510.0f / 511);
  EXPECT_FLOAT_EQ(uv[5], 40.0f / 511);
  int32_t x, y, w, h;
  manager->GetOverlayCell(3)->GetRect(&x, &y, &w, &h);
  EXPECT_EQ(w, 255);
  EXPECT_EQ(h, 20);
}

TEST_F(ManagerAttachTest, TooltipBoxAndCursorWindowsAreBuilt) {
  CGUI_TextBox* tip = manager->GetTooltipBox();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetId(), -1);
  EXPECT_EQ(tip->GetPicture(), project->TextContext().Space(5));
  EXPECT_EQ(tip->GetMaxLines(), 20);
  // Both windows must come out of the attach alike: four layers and 32 by 32 units.
  for (CGUI_Window* window : {manager->GetDragWindow(), manager->GetCursorWindow()}) {
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLayerCount(), 4);
    int32_t x, y, w, h;
    window->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
  }
  // The drag window's caption draws from space 0, apart from the overlay cells in space 4 and the
  // tooltip box in space 5.
  EXPECT_EQ(manager->GetDragWindow()->GetCaptionBox()->GetPicture(), project->TextContext().Space(0));
  EXPECT_EQ(manager->GetRoot(), project->GetRoot());
  // Attaching also makes the manager the listener of widgets in the project's tree.
  EXPECT_EQ(project->GetRoot()->FindById(7)->GetListener(), manager.get());
  // A second attach rebuilds the cells and the tooltip box but keeps the windows.
  CGUI_Window* drag = manager->GetDragWindow();
  manager->AttachProject(project.get());
  EXPECT_EQ(manager->GetDragWindow(), drag);
  EXPECT_EQ(project->GetRoot()->FindById(7)->GetListener(), manager.get());
}

// The cursor window sits at the mouse position itself, while the drag window has the cursor offset
// subtracted: 100 - 12 = 88 and 80 - 12 = 68.
TEST_F(ManagerAttachTest, MovesCarryTheCursorAndDragWindows) {
  manager->SetCursorOffset(12, 12);
  manager->OnMouseMove(100, 80);
  int32_t x, y;
  manager->GetCursorWindow()->GetRect(&x, &y, nullptr, nullptr);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 80);
  manager->GetDragWindow()->GetRect(&x, &y, nullptr, nullptr);
  EXPECT_EQ(x, 88);
  EXPECT_EQ(y, 68);
}

TEST_F(ManagerAttachTest, TickComesFromTheProjectClock) {
  GuiTestClock clock(5000);
  manager->SetTickInterval(10);
  CGUI_Clock& projectClock = project->TextContext().Clock();
  manager->Render();
  EXPECT_FALSE(projectClock.IsRaised());  // lowered at the end of the frame
  UiProject empty;
  const std::vector<uint8_t> bytes = hx::data::WriteUiProject(empty);
  // The order for changing a project's contents under its manager is Reset, load, attach. The
  // Render that follows runs on a project without records and must still leave the manager on the
  // project's root.
  manager->Reset();
  ASSERT_EQ(project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
  manager->AttachProject(project.get());
  manager->Render();
  EXPECT_EQ(manager->GetRoot(), project->GetRoot());
}

// No page set is given here: passing the ids to the manager is enough to hide and disable the
// widgets.
TEST_F(ManagerAttachTest, WindowIdsHideAndDisableTheirWidgets) {
  OpenAllPages();
  for (int32_t id : {kTocId, kPageId, kFactsId}) {
    EXPECT_FALSE(project->GetRoot()->FindById(id)->IsVisible());
    EXPECT_FALSE(project->GetRoot()->FindById(id)->IsEnabled());
  }
}

TEST_F(ManagerAttachTest, APageSetTakesTheOpenCallsMessagesNoticesAndDrawing) {
  EXPECT_EQ(manager->OpenHelpPages(1, 0, nullptr), nullptr);  // no page set: nothing opens
  EXPECT_EQ(manager->IsHelpPagesOpen(), 0);
  // A command notice also goes unused while there is no page set; the same notice returns 1
  // further down.
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_COMMAND, Notice(1005, 2), 0), 0);
  RecordingPageSet pages;
  pages.front = project->GetRoot();
  // The page set comes before the ids here, so each id is passed on at once and the three calls
  // head the recorded list.
  manager->SetPageSet(&pages);
  OpenAllPages();
  EXPECT_EQ(manager->OpenHelpPages(1, 2, nullptr), project->GetRoot());
  EXPECT_EQ(manager->IsHelpPagesOpen(), 1);
  manager->OpenFactsPage(1, "acct", "host", 42, "world", 3, nullptr);
  EXPECT_EQ(manager->IsFactsPageOpen(), 1);
  // With consume at 0 the page set still sees the press, but the manager reports it as unused.
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0), 0);
  pages.consume = 1;
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_LBUTTONUP, 0, 0), 1);
  pages.consume = 0;
  // The command is offered as a plain message first ("Forward 273"). As consume is 0 it goes on to
  // OnCommand, whose 1 becomes the result.
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_COMMAND, Notice(1005, 2), 0), 1);
  // Help and facts are both open, yet a single Render line is expected for the frame.
  renderer.BeginFrame(0, 0);
  manager->Render();
  renderer.EndFrame(0.0f);
  manager->OpenHelpPages(0, 0, nullptr);
  EXPECT_EQ(manager->IsHelpPagesOpen(), 0);
  // The whole list is compared at once, so an extra, lost or reordered call fails too. 513, 514
  // and 273 are the left press, the left release and the command message.
  EXPECT_EQ(pages.calls,
            (std::vector<std::string>{"SetHelpTocWindow 1034", "SetHelpPageWindow 1035", "SetFactsWindow 1033",
                                      "OpenHelpPages 1 2", "OpenFactsPage 1 acct host 42 world 3", "Forward 513",
                                      "Forward 514", "Forward 273",
                                      "OnCommand " + std::to_string(Notice(1005, 2)), "Render",
                                      "OpenHelpPages 0 0"}));
  EXPECT_EQ(pages.rendered, manager->GetBrowseShader());
  // Nothing open: nothing drawn.
  pages.calls.clear();
  // Help was closed above, so closing the facts page leaves nothing open. The second clear drops
  // the line this call itself records.
  manager->OpenFactsPage(0, "", "", 0, "", 0, nullptr);
  pages.calls.clear();
  manager->Render();
  EXPECT_TRUE(pages.calls.empty());
  // The page set is a local and dies before the manager, which TearDown releases later, so its
  // pointer must be taken back here.
  manager->SetPageSet(nullptr);
}

TEST_F(ManagerAttachTest, TypedCharactersGoToAFocusedWebTextFieldBeforeTheFocusWidget) {
  RecordingPageSet pages;
  manager->SetPageSet(&pages);
  // No focus widget, no field: nothing takes the keys.
  EXPECT_EQ(manager->InputChar('a', 0), 0);
  EXPECT_EQ(manager->InputControlChar(8, 0), 0);
  // With no field focused the page set is not even offered the characters; an InputChar call would
  // have left a line.
  EXPECT_TRUE(pages.calls.empty());
  pages.fieldFocused = 1;
  EXPECT_EQ(manager->InputChar('a', 0), 1);
  // 0x4E2D is 20013 in decimal, so the wide unit arrives whole. The control character 8 below
  // takes the same InputChar path.
  EXPECT_EQ(manager->InputChar(0x4E2D, 1), 1);
  EXPECT_EQ(manager->InputControlChar(8, 0), 1);
  EXPECT_EQ(pages.calls, (std::vector<std::string>{"InputChar 97", "InputChar 20013", "InputChar 8"}));
  manager->SetPageSet(nullptr);
}

// The reverse order of calls: the manager must keep the ids while it has no page set and hand them
// over when one arrives.
TEST_F(ManagerAttachTest, WindowIdsGivenBeforeThePageSetReachItWhenItIsSet) {
  OpenAllPages();
  RecordingPageSet pages;
  manager->SetPageSet(&pages);
  EXPECT_EQ(pages.calls, (std::vector<std::string>{"SetHelpTocWindow 1034", "SetHelpPageWindow 1035",
                                                   "SetFactsWindow 1033"}));
  manager->SetPageSet(nullptr);
}

TEST_F(ManagerAttachTest, ManagerGoesBeforeItsProjectWithHiddenScrollBars) {
  OpenAllPages();
  // The project owns this widget, so the pointer stays good after the manager is gone, up to the
  // reset of the project.
  CGUI_Widget* panel = project->GetRoot()->FindById(7);
  panel->SetTooltip(u"tip", 3);
  manager.reset();
  // The manager's destructor must take itself out of the widgets as their listener, or they would
  // keep a dangling pointer.
  EXPECT_EQ(panel->GetListener(), nullptr);
  EXPECT_EQ(project->GetRoot()->FindById(kFactsId)->GetListener(), nullptr);
  project.reset();  // no widget writes into the freed manager (ASan)
}

}  // namespace
}  // namespace hx::test
