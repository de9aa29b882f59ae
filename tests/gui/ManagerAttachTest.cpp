// Manager with an attached project: overlay cells, tooltip box, drag and cursor windows, the
// web-page steps against a fake page control, and destruction before the project.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Manager.h"
#include "gui/Project.h"
#include "gui/RangeBar.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "tests/gui/GuiTestSupport.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {
namespace {

using hx::data::UiProject;
using hx::data::UiRecord;

constexpr int32_t kTocId = 1034;
constexpr int32_t kPageId = 1035;
constexpr int32_t kFactsId = 1033;

class FakePage : public CGUI_PageControl {
 public:
  int HandleMessage(platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    offered.push_back(message);
    return consume;
  }
  void Refresh() override { ++refreshes; }
  int32_t TakeFinishedPageHeight() override {
    const int32_t h = finished;
    finished = 0;
    return h;
  }
  std::string PendingAddress() const override { return pending; }
  void Navigate(const std::string& address) override { navigated.push_back(address); }
  void ScrollTo(int32_t y) override { scrolls.push_back(y); }

  int consume = 0;
  int refreshes = 0;
  int32_t finished = 0;
  std::string pending;
  std::vector<platform::UINT> offered;
  std::vector<std::string> navigated;
  std::vector<int32_t> scrolls;
};

// Allows addresses that begin with "ok/".
class PrefixCheck : public CGUI_LinkCheck {
 public:
  bool Allows(GuiPageSlot from, const std::string& address) const override {
    asked.push_back(from);
    return address.rfind("ok/", 0) == 0;
  }
  mutable std::vector<GuiPageSlot> asked;
};

// Records what the manager forwards to the help and facts pages.
class RecordingPageSet : public CGUI_PageSet {
 public:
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
  int IsHelpOpen() const override { return help; }
  int IsFactsOpen() const override { return facts; }
  void SetHelpTocWindow(int32_t id) override { calls.push_back("SetHelpTocWindow " + std::to_string(id)); }
  void SetHelpPageWindow(int32_t id) override { calls.push_back("SetHelpPageWindow " + std::to_string(id)); }
  void SetFactsWindow(int32_t id) override { calls.push_back("SetFactsWindow " + std::to_string(id)); }
  int ForwardMouseMessage(platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    calls.push_back("Forward " + std::to_string(message));
    return consume;
  }
  int OnCommand(platform::WPARAM wParam) override {
    calls.push_back("OnCommand " + std::to_string(wParam));
    return 1;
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
  CBRG_UserShader* rendered = reinterpret_cast<CBRG_UserShader*>(1);
};

UiRecord Widget(uint32_t tag, int32_t id, float x0, float y0, float x1, float y1) {
  UiRecord r = UiRecord::Tag(tag);
  r.header.id = id;
  r.header.Rect(x0, y0, x1, y1);
  return r;
}

class ManagerAttachTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    project = std::make_unique<CGUI_Project>();
    UiProject p;
    p.records = {UiRecord::Tag(100), Widget(0, 7, 10, 10, 109, 59), Widget(4, kTocId, 200, 0, 215, 199),
                 Widget(4, kPageId, 300, 0, 315, 199), Widget(4, kFactsId, 400, 0, 415, 199)};
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    ASSERT_EQ(project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    manager = std::make_unique<RecordingListener>();
    manager->AttachProject(project.get());
  }
  void TearDown() override {
    manager.reset();  // the game's order: the manager goes before its project
    project.reset();
    GuiFixture::TearDown();
  }
  FakePage* AddPage(GuiPageSlot slot) {
    auto page = std::make_unique<FakePage>();
    FakePage* raw = page.get();
    manager->SetPageControl(slot, std::move(page));
    return raw;
  }
  void OpenAllPages() {
    manager->SetHelpTocWindow(kTocId);
    manager->SetHelpPageWindow(kPageId);
    manager->SetFactsWindow(kFactsId);
  }
  static platform::WPARAM Notice(uint16_t id, uint16_t code) {
    return static_cast<platform::WPARAM>(id) | (static_cast<platform::WPARAM>(code) << 16);
  }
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
  EXPECT_EQ(manager->GetOverlayCell(50), nullptr);
  // Cell 3 is row 1, column 1.
  TextureRecord* texture = nullptr;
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
  for (CGUI_Window* window : {manager->GetDragWindow(), manager->GetCursorWindow()}) {
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLayerCount(), 4);
    int32_t x, y, w, h;
    window->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
  }
  EXPECT_EQ(manager->GetDragWindow()->GetCaptionBox()->GetPicture(), project->TextContext().Space(0));
  EXPECT_EQ(manager->GetRoot(), project->GetRoot());
  EXPECT_EQ(project->GetRoot()->FindById(7)->GetListener(), manager.get());
  // A second attach rebuilds the cells and the tooltip box but keeps the windows.
  CGUI_Window* drag = manager->GetDragWindow();
  manager->AttachProject(project.get());
  EXPECT_EQ(manager->GetDragWindow(), drag);
  EXPECT_EQ(project->GetRoot()->FindById(7)->GetListener(), manager.get());
}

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
  manager->Reset();
  ASSERT_EQ(project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
  manager->AttachProject(project.get());
  manager->Render();
  EXPECT_EQ(manager->GetRoot(), project->GetRoot());
}

TEST_F(ManagerAttachTest, WindowIdsHideAndDisableTheirWidgets) {
  OpenAllPages();
  for (int32_t id : {kTocId, kPageId, kFactsId}) {
    EXPECT_FALSE(project->GetRoot()->FindById(id)->IsVisible());
    EXPECT_FALSE(project->GetRoot()->FindById(id)->IsEnabled());
  }
}

TEST_F(ManagerAttachTest, ConsumedPressesBringThePageWindowsToFront) {
  OpenAllPages();
  FakePage* toc = AddPage(GUI_PAGE_HELP_CONTENTS);
  FakePage* page = AddPage(GUI_PAGE_HELP_PAGE);
  FakePage* facts = AddPage(GUI_PAGE_FACTS);
  // Closed pages are not offered anything.
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0), 0);
  EXPECT_TRUE(toc->offered.empty());
  manager->SetHelpPagesOpen(1);
  page->consume = 1;
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(toc->offered.size(), 1u);
  const auto& children = project->GetRoot()->GetChildList();
  EXPECT_EQ(children[children.size() - 2]->GetId(), kTocId);
  EXPECT_EQ(children.back()->GetId(), kPageId);
  page->consume = 0;
  manager->SetFactsPageOpen(1);
  facts->consume = 1;
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_RBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(children.back()->GetId(), kFactsId);
  // A consumed move brings nothing forward.
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_MOUSEMOVE, 0, 0), 1);
  EXPECT_EQ(children.back()->GetId(), kFactsId);
}

TEST_F(ManagerAttachTest, APageSetTakesTheOpenCallsMessagesNoticesAndDrawingFromThePageSlots) {
  EXPECT_EQ(manager->OpenHelpPages(1, 0, nullptr), nullptr);  // no page set: nothing opens
  EXPECT_EQ(manager->IsHelpPagesOpen(), 0);
  FakePage* slot = AddPage(GUI_PAGE_HELP_CONTENTS);
  RecordingPageSet pages;
  pages.front = project->GetRoot();
  manager->SetPageSet(&pages);
  OpenAllPages();
  EXPECT_EQ(manager->OpenHelpPages(1, 2, nullptr), project->GetRoot());
  EXPECT_EQ(manager->IsHelpPagesOpen(), 1);
  manager->OpenFactsPage(1, "acct", "host", 42, "world", 3, nullptr);
  EXPECT_EQ(manager->IsFactsPageOpen(), 1);
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_LBUTTONDOWN, 0, 0), 0);
  pages.consume = 1;
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_LBUTTONUP, 0, 0), 1);
  pages.consume = 0;
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_COMMAND, Notice(1005, 2), 0), 1);
  renderer.BeginFrame(0, 0);
  manager->Render();
  renderer.EndFrame(0.0f);
  manager->OpenHelpPages(0, 0, nullptr);
  EXPECT_EQ(manager->IsHelpPagesOpen(), 0);
  EXPECT_EQ(pages.calls,
            (std::vector<std::string>{"SetHelpTocWindow 1034", "SetHelpPageWindow 1035", "SetFactsWindow 1033",
                                      "OpenHelpPages 1 2", "OpenFactsPage 1 acct host 42 world 3", "Forward 513",
                                      "Forward 514", "Forward 273",
                                      "OnCommand " + std::to_string(Notice(1005, 2)), "Render",
                                      "OpenHelpPages 0 0"}));
  EXPECT_EQ(pages.rendered, manager->GetBrowseShader());
  EXPECT_TRUE(slot->offered.empty());
  EXPECT_EQ(slot->refreshes, 0);
  manager->SetPageSet(nullptr);
}

struct LinkCase {
  const char* name;
  uint16_t id;
  uint16_t code;
  const char* address;
  bool withCheck;
  int result;
  int navigatedSlot;  // -1: nothing navigates
};

class ManagerLinkTest : public ManagerAttachTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ManagerLinkTest, LinkNoticesGoThroughTheCheck) {
  const LinkCase& c = GetParam();
  FakePage* pages[3] = {AddPage(GUI_PAGE_HELP_CONTENTS), AddPage(GUI_PAGE_HELP_PAGE), AddPage(GUI_PAGE_FACTS)};
  for (FakePage* p : pages) p->pending = c.address;
  PrefixCheck check;
  if (c.withCheck) manager->SetLinkCheck(&check);
  EXPECT_EQ(manager->HandleWindowMessage(nullptr, platform::WM_COMMAND, Notice(c.id, c.code), 0), c.result);
  for (int i = 0; i < 3; ++i) {
    if (i == c.navigatedSlot)
      EXPECT_EQ(pages[i]->navigated, std::vector<std::string>{c.address}) << i;
    else
      EXPECT_TRUE(pages[i]->navigated.empty()) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Notices, ManagerLinkTest,
    ::testing::Values(LinkCase{"ContentsToPagePane", 1005, 2, "ok/a.htm", true, 1, GUI_PAGE_HELP_PAGE},
                      LinkCase{"PageToItself", 1006, 2, "ok/b.htm", true, 1, GUI_PAGE_HELP_PAGE},
                      LinkCase{"FactsToItself", 1007, 2, "ok/c.htm", true, 1, GUI_PAGE_FACTS},
                      LinkCase{"CheckRefuses", 1007, 2, "evil/c.htm", true, 0, -1},
                      LinkCase{"NoCheckRefusesAll", 1005, 2, "ok/a.htm", false, 0, -1},
                      LinkCase{"OtherCode", 1005, 1, "ok/a.htm", true, 0, -1},
                      LinkCase{"OtherId", 1008, 2, "ok/a.htm", true, 0, -1},
                      LinkCase{"NoPendingAddress", 1006, 2, "", true, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerAttachTest, FinishedPageSetsTheScrollRangeAndScrollsMoveThePage) {
  OpenAllPages();
  FakePage* toc = AddPage(GUI_PAGE_HELP_CONTENTS);
  auto* bar = dynamic_cast<CGUI_RangeBar*>(project->GetRoot()->FindById(kTocId));
  ASSERT_NE(bar, nullptr);
  manager->SetHelpPagesOpen(1);
  toc->finished = 900;
  manager->Render();
  EXPECT_EQ(toc->refreshes, 1);
  EXPECT_EQ(bar->GetMin(), 0);
  EXPECT_EQ(bar->GetMax(), 900 - 512);
  EXPECT_EQ(bar->GetPos(), 0);
  toc->finished = 100;  // shorter than the view: no range
  manager->Render();
  EXPECT_EQ(bar->GetMax(), 0);
  bar->SetMax(50, 0);
  bar->SetPos(30, 1);
  EXPECT_EQ(toc->scrolls, std::vector<int32_t>{30});
}

TEST_F(ManagerAttachTest, ManagerGoesBeforeItsProjectWithBoundScrollBars) {
  OpenAllPages();
  AddPage(GUI_PAGE_FACTS);
  CGUI_Widget* panel = project->GetRoot()->FindById(7);
  panel->SetTooltip(u"tip", 3);
  manager.reset();
  EXPECT_EQ(panel->GetListener(), nullptr);
  EXPECT_EQ(project->GetRoot()->FindById(kFactsId)->GetListener(), nullptr);
  project.reset();  // no widget writes into the freed manager (ASan)
}

}  // namespace
}  // namespace hx::test
