/*
 * Shows an HTML page as a screen quad and tells the owner window about clicked links and finished
 * loads. Go passes an address to Navigate, which reads a local page at once or starts a fetch that
 * Update collects later; both paths meet in ShowPage and OnDocumentComplete. Clicks and submitted
 * forms run through OnBeforeNavigate, which stores the address and its query and posts a notice
 * instead of loading anything. Render calls Update, redraws the page through Capture when it is
 * due and submits the quads. Create has to succeed before there is a texture to draw with, and a
 * page opened by Ready is shown by Go with a null address.
 */
#include "gui/Webform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/gfx/Gfx.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

namespace {

// substr cuts its count to the length of s, so a string shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool IsRemote(std::string_view address) { return StartsWith(address, "http://") || StartsWith(address, "https://"); }

// A character that is no hex digit counts as 0, so DecodeQuery turns "%G1" into 0 * 16 + 1 = 1
// instead of failing.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// A link as written in a page, made absolute against the page's own address.
std::string ResolveLink(const std::string& base, const std::string& href) {
  if (href.find("://") != std::string::npos || StartsWith(href, "mailto:") || StartsWith(href, "javascript:"))
    return href;
  if (href.empty()) return base;
  if (IsRemote(base)) {
    const size_t hostEnd = base.find('/', base.find("://") + 3);
    const std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
    if (href[0] == '/') return origin + href;
    std::string dir = hostEnd == std::string::npos ? origin + "/" : base.substr(0, base.find_first_of("?#"));
    dir.resize(dir.rfind('/') + 1);
    return dir + href;
  }
  if (href[0] == '/') return "file://" + href;
  std::string dir = StartsWith(base, "file://") ? base.substr(7) : base;
  dir.resize(dir.rfind('/') == std::string::npos ? 0 : dir.rfind('/') + 1);
  return "file://" + dir + href;
}

// Resets the whole vertex, positions and texture coordinates included, so it has to run before
// PlaceQuad.
void SetQuadColour(GUIVertex* quad, uint32_t colour) {
  for (int i = 0; i < 4; ++i) {
    quad[i] = GUIVertex{};
    quad[i].colour = colour;
    quad[i].rhw = 1.0f;
  }
}

// Corners go top left, top right, bottom left, bottom right, the order a two-triangle strip needs.
// Colour and rhw are left alone, so Render can place the quad again each frame without
// SetQuadColour.
void PlaceQuad(GUIVertex* quad, float x0, float y0, float x1, float y1, float u1, float v1) {
  quad[0].x = x0, quad[0].y = y0, quad[0].u = 0, quad[0].v = 0;
  quad[1].x = x1, quad[1].y = y0, quad[1].u = u1, quad[1].v = 0;
  quad[2].x = x0, quad[2].y = y1, quad[2].u = 0, quad[2].v = v1;
  quad[3].x = x1, quad[3].y = y1, quad[3].u = u1, quad[3].v = v1;
}

// The item keeps a pointer to the quad, not a copy, so the quad must live as long as the item;
// here both are members of the control.
void SetupItem(RenderItem& item, GUIVertex* quad) {
  item = RenderItem{};
  item.primitiveType = platform::gfx::D3DPT_TRIANGLESTRIP;
  item.vertexData = quad;
  item.vertexCount = 4;
  item.primitiveCount = 2;
  item.vertexFormat = static_cast<int32_t>(kGuiVertexFormat);
  item.stride = kGuiVertexStride;
  item.stageShader = 6;
}

}  // namespace

// Ready and Render read the time through m_Clock, so SetClock can replace the tick count for both.
CGUI_Webform::CGUI_Webform() : m_Clock([] { return platform::GetTickCount(); }) {}

CGUI_Webform::~CGUI_Webform() { Destroy(); }

CGUI_Webform* CGUI_Webform::CreateInstance(platform::HWND owner, int32_t controlId, CBRG_Renderer* renderer) {
  auto* webform = new CGUI_Webform();
  // After a failed Create, Destroy runs here and again in the destructor. The second run finds
  // null pointers and empty paths and releases nothing twice.
  if (!webform->Create(owner, controlId, renderer)) {
    webform->Destroy();
    delete webform;
    return nullptr;
  }
  return webform;
}

void DeleteWebform(CGUI_Webform** webform) {
  if (!webform || !*webform) return;
  (*webform)->Destroy();
  delete *webform;
  *webform = nullptr;
}

int CGUI_Webform::Create(platform::HWND owner, int32_t controlId, CBRG_Renderer* renderer) {
  // Has to come before m_pRenderer is replaced, because a texture from an earlier Create is
  // released through the renderer that made it.
  Destroy();
  // Room for the largest pane SetRect allows, 512 x 512 pixels of 4 bytes, plus 1024 bytes.
  // Capture relies on this size and does not check it per row.
  m_Bitmap.assign(kBitmapBytes, 0);
  SetQuadColour(m_PageQuad, 0xffffffff);
  SetQuadColour(m_CaretQuad, 0xff000000);
  PlaceQuad(m_CaretQuad, 0, 0, 0, 0, 1, 1);
  SetupItem(m_PageItem, m_PageQuad);
  SetupItem(m_CaretItem, m_CaretQuad);
  m_RedrawNeeded = 1;
  m_Width = m_Height = 200;
  m_Owner = owner;
  m_ControlId = controlId;
  m_pRenderer = renderer;
  m_Enabled = 1;
  m_Page.SetViewSize(m_Width, m_Height);
  // Without a renderer Create fails, though size, owner and quads are already set.
  if (!renderer) return 0;
  auto* texture = new TextureRecord();
  std::snprintf(texture->name, sizeof(texture->name), "webform_%d", controlId);
  texture->width = texture->height = kTextureSize;
  texture->mipLevels = 1;
  texture->flags = TextureRecord::k2D | TextureRecord::kManaged;
  texture->format = platform::gfx::D3DFMT_X8R8G8B8;
  // On failure the manager releases the record it was given.
  if (renderer->TextureManager().CreateTexture(texture, 1) < 0 || !texture->texture) return 0;
  // Stored only once the texture object exists, so a non-null m_pTexture is one that Destroy has
  // to release.
  m_pTexture = texture;
  m_PageItem.textures.textures[0] = m_pTexture;
  m_PageItem.textures.textureCount = 1;
  return 1;
}

// May be called repeatedly. While a texture is held, the renderer given to Create must still be
// alive, since the release goes through it.
void CGUI_Webform::Destroy() {
  m_Fetch.Cancel();
  m_Fetching = false;
  m_Bitmap.clear();
  m_Bitmap.shrink_to_fit();
  m_Page.Clear();
  m_LastAddress.clear();
  m_LastAddressWide.clear();
  m_LastQuery.clear();
  // A page opened by Ready but never passed to Go is closed and its file removed from disk.
  if (m_Prepared) {
    std::fclose(m_Prepared);
    m_Prepared = nullptr;
    platform::DeleteFileA(m_PreparedPath.c_str());
    m_PreparedPath.clear();
  }
  DeleteWaitingFile();
  if (m_pTexture && m_pRenderer) m_pRenderer->TextureManager().Release(m_pTexture);
  m_pTexture = nullptr;
  m_PageItem.textures = TextureSlots{};
}

std::string CGUI_Webform::ProgramFolder() const {
  if (!m_Folder.empty()) return m_Folder;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// Starts at a number taken from the clock and tries each of the 100000 names at most once. At
// 1234567 ms base is 12345 and the first try is "wbf12346.html". The caller writes to the returned
// stream but must not close it, as Go or Destroy does.
std::FILE* CGUI_Webform::Ready() {
  if (m_Prepared) return nullptr;
  const std::string folder = ProgramFolder();
  const uint32_t base = m_Clock() / 100;
  for (uint32_t k = 1; k <= 100000; ++k) {
    char name[32];
    std::snprintf(name, sizeof(name), "wbf%lu.html", static_cast<unsigned long>((base + k) % 100000));
    const std::string path = folder + "/" + name;
    // Navigate refuses addresses of this length, so such a page could never be shown.
    if (path.size() >= kMaxAddress) return nullptr;
    // Created new, never through an existing name or link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a taken name is worth another try; a missing or read-only folder would fail the same
      // way for all the others.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    m_Prepared = ::fdopen(fd, "wb");
    if (!m_Prepared) {
      ::close(fd);
      // The file already exists on disk at this point, so it goes again when no stream can be made
      // for it.
      platform::DeleteFileA(path.c_str());
      return nullptr;
    }
    m_PreparedPath = path;
    return m_Prepared;
  }
  return nullptr;
}

void CGUI_Webform::Go(const char16_t* address) {
  // The cast picks the char overload; a bare nullptr would fit both versions of Go.
  if (!address) return Go(static_cast<const char*>(nullptr));
  const std::string utf8 = platform::Utf16ToUtf8(address);
  Go(utf8.c_str());
}

void CGUI_Webform::Go(const char* address) {
  std::string target;
  bool prepared = false;
  if (address) {
    if (m_Prepared) {
      platform::OutputDebugStringA("Webform error: tried to Go() to a url, but something was Ready().");
      return;
    }
    target = address;
  } else {
    if (!m_Prepared) {
      platform::OutputDebugStringA("Webform error: tried to Go(), but nothing was Ready().");
      return;
    }
    // Closing flushes what the caller wrote, and Navigate reads the file back by name right after.
    std::fclose(m_Prepared);
    m_Prepared = nullptr;
    target = m_PreparedPath;
    prepared = true;
  }
  m_NavigationCompleted = 0;
  // Bit 1 marks the control's own navigation, bit 2 a load under way, bit 4 that Go is still
  // running. A local page goes from 7 to 6 in Navigate, to 4 in OnDocumentComplete and to 0 below.
  // A remote one leaves Go with 2.
  m_StateFlags = 7;
  Navigate(target);
  // Removes the file of an earlier prepared page, before m_FileToDelete takes the new path.
  DeleteWaitingFile();
  if (prepared) {
    m_FileToDelete = m_PreparedPath;
    m_PreparedPath.clear();
    // A page read at once is complete already; its file is not needed any more.
    if (m_NavigationCompleted) DeleteWaitingFile();
  }
  if (m_NavigationCompleted) {
    // A local page completes inside the call; the manager still sizes its scroll bar from it.
    m_NoticePosted = 1;
    Post(kNoticeComplete);
  }
  // From here on OnDocumentComplete posts the notice itself, which a fetched page finishing in a
  // later Update needs.
  m_StateFlags &= ~4u;
}

void CGUI_Webform::Navigate(const std::string& address) {
  // The control's own navigation goes through.
  if (m_StateFlags & 1u) m_StateFlags &= ~1u;
  // An earlier fetch is dropped first, so that its late result cannot replace the page asked for
  // now.
  m_Fetch.Cancel();
  m_Fetching = false;
  // A refused address, here or below, leaves the old page in place and completes nothing, so no
  // notice 3 follows.
  if (address.size() >= kMaxAddress) {
    platform::OutputDebugStringA("Webform: address too long, not opened");
    return;
  }
  if (IsRemote(address)) {
    m_PageBase = address;
    m_Fetch.Start(address);
    m_Fetching = true;
    return;
  }
  std::string path = StartsWith(address, "file://") ? address.substr(7) : address;
  if (address.find("://") != std::string::npos && !StartsWith(address, "file://")) {
    platform::OutputDebugStringA("Webform: address scheme refused");
    return;
  }
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path.c_str(), bytes)) {
    platform::OutputDebugStringA("Webform: page file cannot be read");
    // An unreadable file is shown as an empty page and still completes, so the owner is not left
    // waiting.
    bytes.clear();
  }
  m_PageBase = "file://" + path;
  ShowPage(std::string(bytes.begin(), bytes.end()), std::filesystem::path(path).parent_path().string());
  OnDocumentComplete();
}

void CGUI_Webform::Update() {
  if (!m_Fetching) return;
  const CGUI_WebFetch::State state = m_Fetch.Poll();
  if (state == CGUI_WebFetch::State::Running) return;
  // Cleared before the result is used, so each fetch is taken once. A failed fetch also ends in an
  // empty page and a completion.
  m_Fetching = false;
  if (state == CGUI_WebFetch::State::Done) {
    ShowPage(m_Fetch.GetBody(), std::string());  // a fetched page reads no local file
  } else {
    const std::string line = "Webform: fetching " + m_Fetch.GetAddress() + " failed: " + m_Fetch.GetError();
    platform::OutputDebugStringA(line.c_str());
    ShowPage(std::string(), std::string());
  }
  OnDocumentComplete();
}

void CGUI_Webform::ShowPage(const std::string& html, const std::string& folder) {
  m_Page.Load(html, folder, m_Width);
  m_Page.SetViewSize(m_Width, m_Height);
  // The old offsets belonged to the previous page, so the new one starts at its top left.
  m_ScrollX = m_ScrollY = 0;
  m_RedrawNeeded = 1;
}

void CGUI_Webform::OnBeforeNavigate(const std::string& address) {
  if (m_StateFlags & 1u) {
    m_StateFlags &= ~1u;
    return;
  }
  if (address.size() >= kMaxAddress) {
    platform::OutputDebugStringA("Webform: link address too long, ignored");
    return;
  }
  // Address and query are stored before the notice is posted, because the owner reads them when
  // the message arrives. Only the latest link is kept: a second click before that overwrites the
  // first.
  m_LastAddress = address;
  m_LastAddressWide = platform::Utf8ToUtf16(address);
  m_LastQuery = DecodeQuery(address);
  Post(kNoticeLink);
}

void CGUI_Webform::OnDocumentComplete() {
  m_NavigationCompleted = 1;
  m_StateFlags &= ~2u;
  DeleteWaitingFile();
  // While Go is running it posts the notice itself after its own clean-up; posting here too would
  // report a local page twice.
  if (!(m_StateFlags & 4u)) {
    m_NoticePosted = 1;
    Post(kNoticeComplete);
  }
}

void CGUI_Webform::DeleteWaitingFile() {
  if (m_FileToDelete.empty()) return;
  platform::DeleteFileA(m_FileToDelete.c_str());
  m_FileToDelete.clear();
}

void CGUI_Webform::Post(uint32_t code) {
  // The control id fills the low word and the notice code the high word: id 5 with notice 2 gives
  // 0x20005.
  const platform::WPARAM wParam = (static_cast<uint32_t>(m_ControlId) & 0xffffu) | (code << 16);
  platform::PostMessageA(m_Owner, platform::WM_COMMAND, wParam, 0);
}

int32_t CGUI_Webform::TakeNoticePosted() {
  const int32_t posted = m_NoticePosted;
  m_NoticePosted = 0;
  return posted;
}

// "p?a=1&b" gives a, 0, 1, 0, b, 0, 0, 0: a name without "=" gets an empty value, and one more 0
// ends the list. An address without "?" gives a single 0. Only values are decoded; names are
// copied as written.
std::vector<char> CGUI_Webform::DecodeQuery(std::string_view address) {
  std::vector<char> list;
  const size_t mark = address.find('?');
  if (mark != std::string_view::npos) {
    std::string_view query = address.substr(mark + 1);
    while (!query.empty()) {
      const size_t amp = query.find('&');
      const std::string_view pair = query.substr(0, amp);
      query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
      if (pair.empty()) continue;
      const size_t eq = pair.find('=');
      const std::string_view name = pair.substr(0, eq);
      const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      list.insert(list.end(), name.begin(), name.end());
      list.push_back(0);
      for (size_t i = 0; i < value.size(); ++i) {
        // Two characters must follow the percent sign, otherwise it is kept as text. "%41" becomes
        // 4 * 16 + 1 = 65, the letter A.
        if (value[i] == '%' && value.size() - i >= 3) {
          const char byte = static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
          // A decoded zero byte would end the value early for a reader of the list, so "%00" is
          // stored as a percent sign.
          list.push_back(byte == 0 ? '%' : byte);
          i += 2;
        } else {
          list.push_back(value[i] == '+' ? ' ' : value[i]);
        }
      }
      list.push_back(0);
    }
  }
  list.push_back(0);
  return list;
}

void CGUI_Webform::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  m_X = x;
  m_Y = y;
  // At least 1 and at most the texture size, which keeps Capture inside m_Bitmap and the texture.
  m_Width = std::clamp(width, 1, kTextureSize);
  m_Height = std::clamp(height, 1, kTextureSize);
  m_Page.SetViewSize(m_Width, m_Height);
  m_RedrawNeeded = 1;
}

// The page goes from canvas to m_Bitmap, packed at m_Width * 4 bytes a row, and from there into
// the texture. Without a texture the copy in m_Bitmap is still made.
void CGUI_Webform::Capture() {
  platform::text::Canvas canvas(m_Width, m_Height);
  m_Page.Draw(canvas, m_ScrollX, m_ScrollY);
  const size_t rowBytes = static_cast<size_t>(m_Width) * 4;
  for (int32_t y = 0; y < m_Height && !m_Bitmap.empty(); ++y)
    std::memcpy(&m_Bitmap[static_cast<size_t>(y) * rowBytes], canvas.Pixels() + static_cast<size_t>(y) * m_Width, rowBytes);
  auto* texture = m_pTexture ? static_cast<platform::gfx::Texture*>(m_pTexture->texture) : nullptr;
  if (!texture || m_Bitmap.empty()) return;
  platform::gfx::D3DLOCKED_RECT locked{};
  if (texture->LockRect(0, &locked, nullptr, platform::gfx::D3DLOCK_DISCARD) < 0 || !locked.pBits) return;
  if (m_pTexture->width >= m_Width && m_pTexture->height >= m_Height)
    for (int32_t y = 0; y < m_Height; ++y) {
      // Rows of a locked texture lie Pitch bytes apart, which may be more than the visible width
      // takes.
      auto* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
      const uint8_t* source = &m_Bitmap[static_cast<size_t>(y) * rowBytes];
      for (int32_t x = 0; x < m_Width; ++x) {
        std::memcpy(row + x * 4, source + x * 4, 3);
        // The fourth byte is forced to 0xff, so whatever the canvas left there does not reach the
        // texture.
        row[x * 4 + 3] = 0xff;
      }
    }
  texture->UnlockRect(0);
}

void CGUI_Webform::Render(CBRG_UserShader* shader) {
  // Runs even for a disabled control, so a fetched page still completes and its owner is told.
  Update();
  if (!m_Enabled || !m_pRenderer) return;
  const uint32_t now = m_Clock();
  // The unsigned difference stays right when the tick count wraps: from 0xffffffff to 199 is 200
  // ms, more than the 150 allowed.
  if (now - m_LastCapture > kCaptureMs || m_RedrawNeeded) {
    m_RedrawNeeded = 0;
    m_LastCapture = now;
    Capture();
  }
  const float tw = m_pTexture ? m_pTexture->width : static_cast<float>(kTextureSize);
  const float th = m_pTexture ? m_pTexture->height : static_cast<float>(kTextureSize);
  // Only the part of the texture that the page fills is shown: a 200 pixel pane on a 512 texture
  // ends at u = 200 / 512 = 0.390625.
  PlaceQuad(m_PageQuad, static_cast<float>(m_X), static_cast<float>(m_Y), static_cast<float>(m_X + m_Width),
            static_cast<float>(m_Y + m_Height), m_Width / tw, m_Height / th);
  m_PageItem.userShader = shader;
  m_pRenderer->Submit(m_PageItem);
  // The caret of a focused text field, over the page.
  int32_t cx = 0, cy = 0;
  // A caret at exactly 0, 0 counts as none, and one scrolled out of the pane is not drawn.
  m_CaretShown = IsTextInputFocused() && m_Page.GetCaret(m_ScrollX, m_ScrollY, &cx, &cy) && (cx != 0 || cy != 0) &&
                 cx >= 0 && cy >= 0 && cx < m_Width && cy < m_Height;
  if (m_CaretShown) {
    // Two pixels wide and 13 high, one pixel right of the reported spot: with m_X 100 and cx 10 it
    // spans 111 to 113.
    PlaceQuad(m_CaretQuad, static_cast<float>(m_X + cx + 1), static_cast<float>(m_Y + cy),
              static_cast<float>(m_X + cx + 3), static_cast<float>(m_Y + cy + 13), 1, 1);
    m_CaretItem.userShader = shader;
    m_pRenderer->Submit(m_CaretItem);
  }
}

int CGUI_Webform::InputChar(char16_t unit) {
  if (!m_Enabled || !IsTextInputFocused()) return 0;
  const std::string submitted = m_Page.TypeIntoField(unit);
  m_RedrawNeeded = 1;
  // A form without an action goes to the page itself.
  if (StartsWith(submitted, "?")) OnBeforeNavigate(m_PageBase.substr(0, m_PageBase.find_first_of("?#")) + submitted);
  else if (!submitted.empty()) OnBeforeNavigate(ResolveLink(m_PageBase, submitted));
  return 1;
}

int CGUI_Webform::ForwardMouseMessage(platform::UINT message, platform::WPARAM, platform::LPARAM lParam) {
  if (!m_Enabled) return 0;
  // Mouse moves lie below this range and wheel messages above it, so both go back to the caller as
  // not handled.
  if (message < platform::WM_LBUTTONDOWN || message > platform::WM_MBUTTONUP || message == platform::WM_LBUTTONDBLCLK ||
      message == platform::WM_RBUTTONDBLCLK)
    return 0;
  // The cast to int16_t keeps the sign: 0xffff is -1, left of the window, and not 65535.
  const int32_t px = static_cast<int16_t>(lParam & 0xffff), py = static_cast<int16_t>((lParam >> 16) & 0xffff);
  const int32_t dx = px - m_X, dy = py - m_Y;
  if (dx < 0 || dx > m_Width || dy < 0 || dy > m_Height) {
    m_HasFocus = 0;  // back to the owner window
    return 0;
  }
  m_HasFocus = 1;
  m_RedrawNeeded = 1;
  // Pressing chooses the text field and releasing follows a link, so a link is reported once per
  // click.
  if (message == platform::WM_LBUTTONDOWN) m_Page.FocusFieldAt(dx, dy, m_ScrollX, m_ScrollY);
  if (message == platform::WM_LBUTTONUP) {
    const std::string href = m_Page.Click(dx, dy, m_ScrollX, m_ScrollY);
    if (!href.empty()) OnBeforeNavigate(ResolveLink(m_PageBase, href));
  }
  return 1;
}

// The size is never below that of the pane, so a short page has nothing to scroll. Null outputs
// are skipped.
void CGUI_Webform::GetScrollSize(int32_t* width, int32_t* height) const {
  if (width) *width = std::max(m_Page.GetWidth(), m_Width);
  if (height) *height = std::max(m_Page.GetHeight(), m_Height);
}

void CGUI_Webform::ScrollTo(int32_t x, int32_t y) {
  int32_t w = 0, h = 0;
  GetScrollSize(&w, &h);
  // A page 900 high in a pane of 200 scrolls to 700 at most; negative positions become 0.
  m_ScrollX = std::clamp(x, 0, std::max(0, w - m_Width));
  m_ScrollY = std::clamp(y, 0, std::max(0, h - m_Height));
  m_RedrawNeeded = 1;
}
