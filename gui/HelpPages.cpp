/*
 * Opens, places, draws and closes up to three web page panes, and decides which links they may
 * follow. Opening creates a pane on first use, loads its address, centres it in the back buffer
 * and shows its scroll bar; closing only clears flags and focus and hides bars, so the panes live
 * until the destructor. Scroll events travel from a bar through its listener to the pane, and link
 * notices come back through OnCommand, which checks the address before loading it. The link checks
 * rely on the base address and help folder stored when a page was opened.
 */
#include "gui/HelpPages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/Log.h"
#include "gui/RangeBar.h"
#include "gui/WebPage.h"
#include "gui/Webform.h"
#include "gui/Widget.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

namespace {

// One row per language: the code sent in the facts query, the help subfolder and the file names of
// the two help panes.
struct Language {
  const char* facts;
  const char* folder;
  const char* contents;
  const char* page;
};

// Types 1 to 3 pick rows 0 to 2; every other value, 0 and negatives included, gets the English
// row.
const Language& LanguageOf(int32_t type) {
  static const Language kTable[4] = {
      {"CTRAD", "tradchin", "toc_cht.htm", "mainhelp_cht.htm"},
      {"CSIMP", "simpchin", "toc_cht.htm", "mainhelp_cht.htm"},
      {"BM", "BM", "toc.htm", "mainhelp.htm"},
      {"ENG", "eng", "toc.htm", "mainhelp.htm"},
  };
  return type >= 1 && type <= 3 ? kTable[type - 1] : kTable[3];
}

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a signed char above 0x7F would become.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// For a scroll event, data must point to an int32_t holding the new vertical position; the
// horizontal one stays 0.
int CGUI_WebScrollListener::OnEvent(int32_t, int32_t code, void* data, CGUI_Widget*) {
  if (code == GUI_EV_SCROLLED && data && m_pWebform) m_pWebform->ScrollTo(0, *static_cast<const int32_t*>(data));
  return 0;
}

CGUI_HelpPages::CGUI_HelpPages(CGUI_Manager* manager, CBRG_Renderer* renderer)
    // Only the manager and the renderer to keep.
    : m_pManager(manager), m_pRenderer(renderer) {}

CGUI_HelpPages::~CGUI_HelpPages() {
  // The scroll bars stop reporting to the listeners before these go.
  for (int32_t id : {m_TocWindow, m_PageWindow, m_FactsWindow})
    if (CGUI_Widget* bar = id && m_pManager ? m_pManager->FindWidget(id) : nullptr) bar->SetListener(m_pManager);
  // The listeners hold raw pointers to these panes and are destroyed only after this body, so the
  // bars must already be detached from them here.
  for (CGUI_Webform*& form : m_Forms) DeleteWebform(&form);
}

// An id of 0 means no bar was assigned, and an id the manager does not find is ignored as well.
void CGUI_HelpPages::HideBar(int32_t id) {
  if (CGUI_Widget* bar = id && m_pManager ? m_pManager->FindWidget(id) : nullptr) {
    bar->SetVisible(0);
    bar->SetEnabled(0);
  }
}

void CGUI_HelpPages::SetHelpTocWindow(int32_t id) {
  m_TocWindow = id;
  HideBar(id);
}

void CGUI_HelpPages::SetHelpPageWindow(int32_t id) {
  m_PageWindow = id;
  HideBar(id);
}

void CGUI_HelpPages::SetFactsWindow(int32_t id) {
  m_FactsWindow = id;
  HideBar(id);
}

// Builds an opaque black quad in the strip order of GUIQuad, so the bottom-left corner comes
// before the bottom-right.
void CGUI_HelpPages::SetBackdrop(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  GUIQuad quad;
  for (GUIVertex& v : quad.v) {
    v = GUIVertex{};
    v.colour = 0xff000000;
    v.rhw = 1.0f;
  }
  quad.v[0].x = static_cast<float>(x0), quad.v[0].y = static_cast<float>(y0);
  quad.v[1].x = static_cast<float>(x1), quad.v[1].y = static_cast<float>(y0);
  quad.v[2].x = static_cast<float>(x0), quad.v[2].y = static_cast<float>(y1);
  quad.v[3].x = static_cast<float>(x1), quad.v[3].y = static_cast<float>(y1);
  if (m_pManager) m_pManager->SetBackdropQuad(quad);
}

// Creates the pane on the first call and returns the same one afterwards, when mainWindow no
// longer matters. The scroll listener is attached only in the call that creates the pane, so the
// bar ids must be set before the first opening. If creation fails the slot stays null and the next
// call tries again.
CGUI_Webform* CGUI_HelpPages::Ensure(Pane pane, platform::HWND mainWindow) {
  // Indexed by Pane. OnCommand turns an id back into a pane by subtracting kContentsId, so the ids
  // must stay consecutive and in enum order.
  static const int32_t kIds[3] = {kContentsId, kPageId, kFactsId};
  if (!m_Forms[pane]) {
    m_Forms[pane] = CGUI_Webform::CreateInstance(mainWindow, kIds[pane], m_pRenderer);
    const int32_t barId = pane == kContents ? m_TocWindow : pane == kPage ? m_PageWindow : m_FactsWindow;
    if (m_Forms[pane] && barId && !m_Listeners[pane]) {
      m_Listeners[pane] = std::make_unique<CGUI_WebScrollListener>(m_Forms[pane]);
      if (CGUI_Widget* bar = m_pManager ? m_pManager->FindWidget(barId) : nullptr)
        bar->SetListener(m_Listeners[pane].get());
    }
  }
  return m_Forms[pane];
}

void CGUI_HelpPages::PlaceBar(int32_t id, int32_t x, int32_t y) {
  CGUI_Widget* bar = m_pManager ? m_pManager->FindWidget(id) : nullptr;
  if (!bar) return;
  bar->MoveTo(x, y);
  bar->SetVisible(1);
  bar->SetEnabled(1);
}

// The two names go through EncodeQueryValue so that characters such as "&" cannot split the query.
// webHost is inserted unchanged between scheme and path, so it must be a bare host, with a port if
// needed.
std::string CGUI_HelpPages::FactsAddress(const std::string& webHost, const std::string& accountName,
                                         int32_t characterId, const std::string& worldName, int32_t languageType) {
  return "http://" + webHost + "/ingamefacts/index.php?Username=" + EncodeQueryValue(accountName, false) +
         "&CharID=" + std::to_string(characterId) + "&Lang=" + LanguageOf(languageType).facts +
         "&WorldID=" + EncodeQueryValue(worldName, false);
}

CGUI_Widget* CGUI_HelpPages::OpenFactsPage(int open, const char* accountName, const char* webHost,
                                           int32_t characterId, const char* worldName, int32_t languageType,
                                           platform::HWND mainWindow) {
  // The pane is kept, only unfocused; the cleared flag is what stops its drawing and input.
  if (!open) {
    m_FactsOpen = 0;
    if (m_Forms[kFacts]) m_Forms[kFacts]->SetFocused(0);
    HideBar(m_FactsWindow);
    return nullptr;
  }
  m_FactsOpen = 1;
  m_MainWindow = mainWindow;
  const auto& pp = m_pRenderer->PresentParameters();
  // Centres a 512 by 512 pane: a 1024 by 768 back buffer gives bx 256 and by 128, the backdrop
  // spans x 246 to 781, and the bar starts at x 768, directly right of the pane.
  const int32_t bx = (static_cast<int32_t>(pp.BackBufferWidth) - 512) / 2;
  const int32_t by = (static_cast<int32_t>(pp.BackBufferHeight) - 512) / 2;
  SetBackdrop(bx - 10, by - 10, bx + 525, by + 517);
  if (CGUI_Webform* form = Ensure(kFacts, mainWindow)) {
    form->SetFocused(1);
    const std::string host = webHost ? webHost : "";
    // OnCommand checks later links against this prefix. It ends in a slash, so a folder whose name
    // merely begins with "ingamefacts" does not match.
    m_FactsBase = "http://" + host + "/ingamefacts/";
    form->Go(FactsAddress(host, accountName ? accountName : "", characterId, worldName ? worldName : "", languageType)
                 .c_str());
    form->SetRect(bx, by, 512, 512);
  }
  if (!m_FactsWindow) return nullptr;
  PlaceBar(m_FactsWindow, bx + 512, by);
  return m_pManager ? m_pManager->BringToFront(m_FactsWindow) : nullptr;
}

CGUI_Widget* CGUI_HelpPages::OpenHelpPages(int open, int32_t languageType, platform::HWND mainWindow) {
  if (!open) {
    m_HelpOpen = 0;
    for (Pane pane : {kContents, kPage})
      if (m_Forms[pane]) m_Forms[pane]->SetFocused(0);
    HideBar(m_TocWindow);
    HideBar(m_PageWindow);
    return nullptr;
  }
  const Language& language = LanguageOf(languageType);
  m_HelpOpen = 1;
  m_MainWindow = mainWindow;
  const auto& pp = m_pRenderer->PresentParameters();
  // The layout is 640 wide from ax, with small overhangs. At 1024 by 768, ax is 192: the contents
  // pane covers x 180 to 307, its bar starts at 308, the page pane covers 320 to 831 and its bar
  // starts at 832.
  const int32_t ax = (static_cast<int32_t>(pp.BackBufferWidth) - 640) / 2;
  const int32_t by = (static_cast<int32_t>(pp.BackBufferHeight) - 512) / 2;
  SetBackdrop(ax - 23, by - 10, ax + 653, by + 517);
  const std::string folder = m_WorkingFolder + "/help/" + language.folder + "/";
  if (CGUI_Webform* form = Ensure(kContents, mainWindow)) {
    form->SetFocused(1);
    // Holds the folder above all languages, so a link may lead from one language's pages to
    // another's.
    m_HelpFolder = m_WorkingFolder + "/help/";
    form->Go((folder + language.contents).c_str());
    form->SetRect(ax - 12, by, 128, 512);
  }
  if (m_TocWindow) {
    PlaceBar(m_TocWindow, ax + 116, by);
    // Raised before the page bar below, whose BringToFront result is the one returned.
    if (m_pManager) m_pManager->BringToFront(m_TocWindow);
  }
  if (CGUI_Webform* form = Ensure(kPage, mainWindow)) {
    form->Go((folder + language.page).c_str());
    form->SetRect(ax + 128, by, 512, 512);
  }
  if (!m_PageWindow) return nullptr;
  PlaceBar(m_PageWindow, ax + 640, by);
  return m_pManager ? m_pManager->BringToFront(m_PageWindow) : nullptr;
}

// Panes are asked in the order contents, page, facts, and the first to take the message ends the
// search. A button press also raises the bars, both of them for help whichever pane was hit;
// releases and moves leave the order alone.
int CGUI_HelpPages::ForwardMouseMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) {
  const bool press = message == platform::WM_LBUTTONDOWN || message == platform::WM_RBUTTONDOWN ||
                     message == platform::WM_MBUTTONDOWN;
  if (m_HelpOpen) {
    for (Pane pane : {kContents, kPage}) {
      if (!m_Forms[pane] || !m_Forms[pane]->ForwardMouseMessage(message, wParam, lParam)) continue;
      if (press && m_pManager) {
        if (m_TocWindow) m_pManager->BringToFront(m_TocWindow);
        if (m_PageWindow) m_pManager->BringToFront(m_PageWindow);
      }
      return 1;
    }
  }
  if (m_FactsOpen && m_Forms[kFacts] && m_Forms[kFacts]->ForwardMouseMessage(message, wParam, lParam)) {
    if (press && m_pManager && m_FactsWindow) m_pManager->BringToFront(m_FactsWindow);
    return 1;
  }
  return 0;
}

std::string CGUI_HelpPages::ResolveHelpLink(const std::string& helpFolder, const std::string& address) {
  namespace fs = std::filesystem;
  std::string path = address;
  if (Lower(path.substr(0, 7)) == "file://") path = path.substr(7);
  // Any other scheme ("http:", "javascript:", "mailto:", a drive letter) is refused.
  const size_t colon = path.find(':');
  // With no slash at all, find gives npos, the largest value, so "mailto:x" is caught too. A colon
  // after the first slash is part of a file name and passes.
  if (colon != std::string::npos && colon < path.find('/')) return {};
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path[0] != '/' || helpFolder.empty()) return {};
  std::error_code ec;
  // weakly_canonical follows links and removes ".." but accepts a missing tail, so a page that
  // does not exist still resolves. Both sides must go through it, or a linked help folder would
  // not match its own pages.
  const fs::path folder = fs::weakly_canonical(fs::path(helpFolder), ec);
  if (ec) return {};
  const fs::path full = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return {};
  // Component by component, so "/help2" never passes for "/help".
  auto f = folder.begin(), p = full.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == full.end() || *p != *f) return {};
  }
  // Nothing is left after the folder's own components: the address is the help folder itself, not
  // a page in it.
  if (p == full.end()) return {};
  return full.string();
}

bool CGUI_HelpPages::IsFactsLink(const std::string& base, const std::string& address) {
  const size_t schemeEnd = base.find("://");
  // The address must be longer than the base, which keeps the substr and compare positions below
  // in range and refuses the bare base.
  if (base.empty() || schemeEnd == std::string::npos || address.size() <= base.size()) return false;
  const size_t hostEnd = base.find('/', schemeEnd + 3);
  if (hostEnd == std::string::npos) return false;
  // Scheme and host compared case-blind, the path prefix exactly.
  if (Lower(address.substr(0, hostEnd)) != Lower(base.substr(0, hostEnd))) return false;
  // The compared part starts at the slash that ends the host, so a host that only begins with the
  // right name fails here.
  if (address.compare(hostEnd, base.size() - hostEnd, base, hostEnd) != 0) return false;
  // Only the path is searched for ".."; dots in a query or fragment cannot change the folder and
  // are allowed.
  const std::string rest = address.substr(base.size(), address.find_first_of("?#", base.size()) - base.size());
  // No way back out of the prefix.
  return rest.find("..") == std::string::npos && Lower(rest).find("%2e") == std::string::npos &&
         rest.find('\\') == std::string::npos;
}

void CGUI_HelpPages::Refuse(const std::string& address) {
  const std::string line = "Web page link refused: " + address + "\n";
  if (m_pLog) m_pLog->PrintText(line.c_str());
  else platform::OutputDebugStringA(line.c_str());
}

// The low word is the control id and the high word the notice code. Any notice from a pane id
// returns 1, even when nothing is done with it, so the caller does not look further.
int CGUI_HelpPages::OnCommand(platform::WPARAM wParam) {
  const int32_t id = static_cast<int32_t>(wParam & 0xffff);
  const uint32_t code = static_cast<uint32_t>((wParam >> 16) & 0xffff);
  if (id < kContentsId || id > kFactsId) return 0;
  if (code != CGUI_Webform::kNoticeLink) return 1;
  const Pane from = static_cast<Pane>(id - kContentsId);
  if (!m_Forms[from]) return 1;
  const std::string address = m_Forms[from]->GetLastAddress();
  if (from == kFacts) {
    if (IsFactsLink(m_FactsBase, address)) m_Forms[kFacts]->Go(address.c_str());
    else Refuse(address);
    return 1;
  }
  // The resolved path is loaded instead of the reported address, so what was checked is what
  // opens; a query or fragment is lost on the way.
  const std::string path = ResolveHelpLink(m_HelpFolder, address);
  CGUI_Webform* target = m_Forms[kPage];  // contents links open in the page pane too
  if (path.empty() || !target) Refuse(address);
  else target->Go(path.c_str());
  return 1;
}

// The open flags are tested because a closed pane still exists.
CGUI_Webform* CGUI_HelpPages::FocusedField() const {
  for (Pane pane : {kContents, kPage, kFacts}) {
    const bool open = pane == kFacts ? m_FactsOpen : m_HelpOpen;
    if (open && m_Forms[pane] && m_Forms[pane]->IsTextInputFocused()) return m_Forms[pane];
  }
  return nullptr;
}

int CGUI_HelpPages::InputChar(char16_t unit) {
  CGUI_Webform* form = FocusedField();
  return form ? form->InputChar(unit) : 0;
}

// Draws the pane and, when a notice is posted and the page has a size, fits the bar to the new
// page. The range is the page height less the 512 visible rows: a height of 1300 gives a maximum
// of 788, and 400 gives 0. While both sizes are 0 the notice is left for a later frame.
void CGUI_HelpPages::RenderPane(Pane pane, int32_t barId, CBRG_UserShader* shader) {
  CGUI_Webform* form = m_Forms[pane];
  if (!form) return;
  form->Render(shader);
  int32_t w = 0, h = 0;
  form->GetScrollSize(&w, &h);
  if (form->GetNoticePosted() && (w != 0 || h != 0)) {
    // A missing bar or a widget of another type gives null here, and the notice is still taken.
    if (auto* bar = dynamic_cast<CGUI_RangeBar*>(barId && m_pManager ? m_pManager->FindWidget(barId) : nullptr)) {
      bar->SetMin(0, 0);
      bar->SetMax(std::max(0, h - 512), 0);
      bar->SetPos(0, 1);
    }
    form->TakeNoticePosted();
  }
}

void CGUI_HelpPages::Render(CBRG_UserShader* shader) {
  if (!m_pRenderer || (!m_HelpOpen && !m_FactsOpen)) return;
  auto drawBar = [this](int32_t id) {
    if (CGUI_Widget* bar = id && m_pManager ? m_pManager->FindWidget(id) : nullptr) bar->Draw(nullptr);
  };
  // Bars are drawn after both panes so that they lie on top, and an open facts page is drawn over
  // the help.
  if (m_HelpOpen) {
    RenderPane(kContents, m_TocWindow, shader);
    RenderPane(kPage, m_PageWindow, shader);
    drawBar(m_TocWindow);
    drawBar(m_PageWindow);
  }
  if (m_FactsOpen) {
    RenderPane(kFacts, m_FactsWindow, shader);
    drawBar(m_FactsWindow);
  }
}
