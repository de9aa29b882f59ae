/*
 * Shows an HTML page in a canvas by acting as litehtml's container, the object the library calls
 * back for fonts, images, measuring and painting. Load parses and lays out the page, then gathers
 * its editable fields; Draw passes the canvas through litehtml as an opaque handle that the paint
 * callbacks cast back. Field values live here and not in the document, so they are drawn over it
 * afterwards and read again when a form is submitted. Points from the view become page points by
 * adding the scroll offset. The document calls back into this object even while it is being
 * destroyed, so it must go before the font table.
 */
#include "gui/WebPage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/sys/Sys.h"

namespace {

// The default look of the elements the pages use; litehtml brings no stylesheet of its own.
constexpr const char* kMasterCss = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, li, table { display: block; }
head, style, script, title, meta, link { display: none; }
li { display: list-item; }
table { display: table; border-spacing: 2px; }
tr { display: table-row; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
td, th { display: table-cell; padding: 1px; }
th { font-weight: bold; }
body { margin: 8px; }
p, ul, ol, dl, blockquote, pre { margin-top: 1em; margin-bottom: 1em; }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: 0.75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: 0.83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1em 0; font-weight: bold; }
b, strong { font-weight: bold; }
i, em { font-style: italic; }
ul, ol { padding-left: 40px; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
a { color: #0000ee; text-decoration: underline; }
img { display: inline-block; }
br { display: block; }
hr { border: 1px inset; margin: 0.5em 0; }
center { text-align: center; }
pre { white-space: pre; }
input { display: inline-block; width: 150px; height: 18px; border: 1px solid #808080; }
input[type="hidden"] { display: none; }
textarea { display: inline-block; width: 200px; height: 48px; border: 1px solid #808080; color: transparent; }
)";

// Counted in UTF-16 units. It bounds both the values a page brings and what is typed.
constexpr size_t kMaxFieldUnits = 1024;

// Compares without regard to case, as HTML tag and attribute names need. A null matches nothing,
// not even another null, so a missing attribute can be passed straight in.
bool SameText(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // At least one string has ended here, so the two are equal only if both have.
  return *a == *b;
}

// The elements under `element` in document order.
void Descendants(const litehtml::element::ptr& element, std::vector<litehtml::element::ptr>& out) {
  for (size_t i = 0; i < element->get_children_count(); ++i) {
    litehtml::element::ptr child = element->get_child(static_cast<int>(i));
    if (!child) continue;
    // A parent goes in before its children, which gives document order; `element` itself is not
    // added.
    out.push_back(child);
    Descendants(child, out);
  }
}

// Packs a colour as 0xRRGGBB and drops alpha, so callers test alpha themselves.
uint32_t Rgb(const litehtml::web_color& c) {
  return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

}  // namespace

// Works on bytes, so UTF-8 text comes out as one escape per byte. With spaceAsPlus, "a b&" gives
// "a+b%26": '&' is 0x26, whose high half picks '2' and low half '6'.
std::string EncodeQueryValue(std::string_view text, bool spaceAsPlus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

CGUI_WebPage::CGUI_WebPage() { m_Context.load_master_stylesheet(kMasterCss); }

// Clearing in the destructor body lets the document make its last delete_font calls while the
// container and m_Fonts still exist.
CGUI_WebPage::~CGUI_WebPage() { Clear(); }

// The field font stays, since it does not depend on the page.
void CGUI_WebPage::Clear() {
  m_Document.reset();  // frees its fonts through delete_font
  m_Fonts.clear();
  m_Images.clear();
  m_Folder.clear();
  m_Clicked.clear();
  m_Fields.clear();
  m_Focused = -1;
}

bool CGUI_WebPage::Load(const std::string& html, const std::string& folder, int32_t width) {
  Clear();
  // Folder and width are set before parsing because litehtml may ask for images and the view size
  // while it builds the page. Clearing first matters too: images are cached by their address as
  // written, which can mean another file in another folder.
  m_Folder = folder;
  m_ViewWidth = std::max(1, width);
  m_Document = litehtml::document::createFromUTF8(html.c_str(), this, &m_Context);
  if (!m_Document) return false;
  m_Document->render(m_ViewWidth);
  CollectFields();
  return true;
}

// Gives m_Fields in document order. m_Focused is an index into this list, so the list must not
// change while a field has the focus.
void CGUI_WebPage::CollectFields() {
  std::vector<litehtml::element::ptr> all;
  if (litehtml::element::ptr root = m_Document ? m_Document->root() : nullptr) Descendants(root, all);
  for (const litehtml::element::ptr& e : all) {
    const char* tag = e->get_tagName();
    Field field;
    field.element = e;
    if (SameText(tag, "textarea")) {
      litehtml::tstring text;
      // A textarea's starting value is its inner text, while an input's is its value attribute.
      e->get_text(text);
      field.value = platform::Utf8ToUtf16(text);
      field.multiline = true;
    } else if (SameText(tag, "input")) {
      const char* type = e->get_attr("type");
      // A missing type counts as text. Hidden inputs, check boxes and buttons get no Field;
      // SubmitForm picks up the hidden ones by itself.
      if (type && !SameText(type, "text") && !SameText(type, "password")) continue;
      field.password = type && SameText(type, "password");
      const char* value = e->get_attr("value");
      field.value = platform::Utf8ToUtf16(value ? value : "");
    } else {
      continue;
    }
    if (field.value.size() > kMaxFieldUnits) field.value.resize(kMaxFieldUnits);
    m_Fields.push_back(std::move(field));
  }
}

bool CGUI_WebPage::FocusFieldAt(int32_t x, int32_t y, int32_t scrollX, int32_t scrollY) {
  // The old focus is dropped before the search, so a press on empty space or on a page without a
  // root also clears it.
  m_Focused = -1;
  litehtml::element::ptr root = m_Document ? m_Document->root() : nullptr;
  if (!root) return false;
  // The hit may be a child, such as the text inside a textarea, so the search climbs through the
  // parents until one is a known field. With scrollY 300, a press at view y 10 looks at page y
  // 310.
  for (litehtml::element::ptr e = root->get_element_by_point(x + scrollX, y + scrollY, x, y); e; e = e->parent())
    for (size_t i = 0; i < m_Fields.size(); ++i)
      if (m_Fields[i].element == e) {
        m_Focused = static_cast<int32_t>(i);
        return true;
      }
  return false;
}

// The result is non-empty only when Return in a single-line field submits a form. At the length
// limit further units are dropped, while Backspace still works.
std::string CGUI_WebPage::TypeIntoField(char16_t unit) {
  if (m_Focused < 0) return {};
  Field& field = m_Fields[static_cast<size_t>(m_Focused)];
  if (unit == 8) {
    if (!field.value.empty()) field.value.pop_back();
  } else if (unit == 13) {
    if (!field.multiline) return SubmitForm(field);
    if (field.value.size() < kMaxFieldUnits) field.value += u'\n';
  } else if (unit >= 0x20 && unit != 0x7f && field.value.size() < kMaxFieldUnits) {
    field.value += unit;
  }
  return {};
}

// Builds the address for the form around the field. A field outside any form, or a form whose
// method is not GET, gives an empty string.
std::string CGUI_WebPage::SubmitForm(const Field& field) const {
  litehtml::element::ptr form = field.element->parent();
  while (form && !SameText(form->get_tagName(), "form")) form = form->parent();
  if (!form) return {};
  // Only GET forms: their fields travel in the address.
  const char* method = form->get_attr("method");
  // A form without a method attribute counts as GET, as HTML has it.
  if (method && !SameText(method, "get")) return {};
  std::string query;
  std::vector<litehtml::element::ptr> inside;
  Descendants(form, inside);
  for (const litehtml::element::ptr& e : inside) {
    const char* name = e->get_attr("name");
    // Elements without a name send nothing, as in a browser.
    if (!name || !*name) continue;
    std::string value;
    // The kept value is used because the element's own attribute still holds what the page was
    // loaded with.
    const auto kept = std::find_if(m_Fields.begin(), m_Fields.end(), [&](const Field& f) { return f.element == e; });
    if (kept != m_Fields.end()) {
      value = platform::Utf16ToUtf8(kept->value);
    } else if (SameText(e->get_tagName(), "input") && SameText(e->get_attr("type"), "hidden")) {
      const char* v = e->get_attr("value");
      value = v ? v : "";
    } else {
      // Buttons, check boxes and other elements that are neither kept fields nor hidden inputs are
      // left out.
      continue;
    }
    if (!query.empty()) query += '&';
    query += EncodeQueryValue(name, true) + "=" + EncodeQueryValue(value, true);
  }
  std::string action = form->get_attr("action", "");
  // The fragment is cut off first, so that the query does not land behind it. An action
  // "/find?lang=en#top" with field q holding "a b" becomes "/find?lang=en&q=a+b"; without the '?'
  // the joint would be '?' instead of '&'.
  action = action.substr(0, action.find('#'));
  return action + (action.find('?') == std::string::npos ? "?" : "&") + query;
}

platform::text::Font* CGUI_WebPage::FieldFont() {
  // Made on first use and shared by all fields; if creation fails, the pointer stays null and the
  // next call tries again.
  if (!m_FieldFont) m_FieldFont = platform::text::CreateFont(get_default_font_name(), 13, 400, false, 0);
  return m_FieldFont.get();
}

bool CGUI_WebPage::GetCaret(int32_t scrollX, int32_t scrollY, int32_t* x, int32_t* y) {
  platform::text::Font* font = FieldFont();
  if (m_Focused < 0 || !font) return false;
  const Field& field = m_Fields[static_cast<size_t>(m_Focused)];
  // The placement is in page coordinates, so scrolling is taken off at the end.
  const litehtml::position p = field.element->get_placement();
  const size_t lineStart = field.multiline ? field.value.rfind(u'\n') : std::u16string::npos;
  // The number of line breaks is the caret's row. For "ab\ncd\n" it is 2 and the last line is
  // empty, so the caret stands at the left edge of the third row.
  const size_t lines = field.multiline ? static_cast<size_t>(std::count(field.value.begin(), field.value.end(), u'\n')) : 0;
  std::u16string last = lineStart == std::u16string::npos ? field.value : field.value.substr(lineStart + 1);
  // The stars DrawFields paints are measured, not the hidden text, or the caret would stand away
  // from them. The insets of 2 and 1 pixels match its as well.
  if (field.password) last.assign(last.size(), u'*');
  *x = p.x + 2 + font->RunExtent(last).cx - scrollX;
  *y = p.y + 1 + static_cast<int32_t>(lines) * font->Height() - scrollY;
  return true;
}

// Returns the plain value even for a password field.
std::u16string CGUI_WebPage::GetFieldValue(const std::string& name) const {
  for (const Field& f : m_Fields)
    if (const char* n = f.element->get_attr("name"); n && name == n) return f.value;
  return {};
}

void CGUI_WebPage::DrawFields(platform::text::Canvas& canvas, int32_t scrollX, int32_t scrollY) {
  platform::text::Font* font = FieldFont();
  if (!font) return;
  for (const Field& field : m_Fields) {
    if (field.value.empty() || !field.element->is_visible()) continue;
    const litehtml::position p = field.element->get_placement();
    // litehtml knows nothing of the typed text, so the clip keeps a long value inside its box.
    canvas.SetClip({p.x - scrollX, p.y - scrollY, p.x + p.width - scrollX, p.y + p.height - scrollY});
    int32_t y = p.y + 1 - scrollY;
    size_t start = 0;
    // The test is <= so that the empty line after a final break gets its turn: "a\n" draws "a"
    // from 0, then "" from 2, and ends at 3. A single-line field takes its whole value in one
    // pass.
    while (start <= field.value.size()) {
      const size_t end = field.multiline ? std::min(field.value.find(u'\n', start), field.value.size()) : field.value.size();
      std::u16string line = field.value.substr(start, end - start);
      if (field.password) line.assign(line.size(), u'*');
      canvas.DrawRun(*font, p.x + 2 - scrollX, y, line, 0x000000);
      y += font->Height();
      start = end + 1;
    }
    canvas.ResetClip();
  }
}

void CGUI_WebPage::SetViewSize(int32_t width, int32_t height) {
  // Only a new width changes the line breaks, so a change of height alone is stored without the
  // cost of a layout.
  const bool relayout = std::max(1, width) != m_ViewWidth;
  m_ViewWidth = std::max(1, width);
  m_ViewHeight = std::max(1, height);
  if (relayout && m_Document) m_Document->render(m_ViewWidth);
}

int32_t CGUI_WebPage::GetWidth() const { return m_Document ? m_Document->width() : 0; }
int CGUI_WebPage::pt_to_px(int pt) const {
  // Division cuts toward zero: 12 points give 16 pixels, 10 points give 13. The 64-bit product
  // cannot overflow before the clamp brings it back into int range.
  return static_cast<int>(std::clamp<int64_t>(int64_t{pt} * 96 / 72, -kMaxLayoutPixels, kMaxLayoutPixels));
}

int32_t CGUI_WebPage::GetHeight() const { return m_Document ? m_Document->height() : 0; }

void CGUI_WebPage::Draw(platform::text::Canvas& canvas, int32_t scrollX, int32_t scrollY) {
  // A clip left from earlier drawing would keep the white fill from covering the whole canvas. The
  // fill comes before the document check, so an empty page shows white.
  canvas.ResetClip();
  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()}, 0xffffff);
  if (!m_Document) return;
  canvas.SetTransparent(true);
  const litehtml::position clip(0, 0, canvas.Width(), canvas.Height());  // in canvas pixels
  // The canvas address travels as litehtml's device handle and comes back as hdc in each paint
  // callback. The negative offsets move the scrolled-to point to the canvas origin.
  m_Document->draw(reinterpret_cast<litehtml::uint_ptr>(&canvas), -scrollX, -scrollY, &clip);
  DrawFields(canvas, scrollX, scrollY);
}

std::string CGUI_WebPage::Click(int32_t x, int32_t y, int32_t scrollX, int32_t scrollY) {
  m_Clicked.clear();
  if (!m_Document) return {};
  litehtml::position::vector boxes;
  // litehtml follows links from its own hover and press state, so the three events must come in
  // this order. The release calls on_anchor_click, which fills m_Clicked before Click returns; the
  // redraw boxes are not used.
  m_Document->on_mouse_over(x + scrollX, y + scrollY, x, y, boxes);
  m_Document->on_lbutton_down(x + scrollX, y + scrollY, x, y, boxes);
  m_Document->on_lbutton_up(x + scrollX, y + scrollY, x, y, boxes);
  return m_Clicked;
}

litehtml::uint_ptr CGUI_WebPage::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                             litehtml::font_style italic, unsigned int, litehtml::font_metrics* fm) {
  std::string face = faceName ? faceName : "";
  // Only the first family of a list is tried: "'DejaVu Serif', serif" is cut at the comma and
  // loses its quotes. A generic or empty name becomes the default face.
  if (const size_t comma = face.find(','); comma != std::string::npos) face.resize(comma);
  face.erase(std::remove(face.begin(), face.end(), '\''), face.end());
  face.erase(std::remove(face.begin(), face.end(), '"'), face.end());
  if (face.empty() || face == "serif" || face == "sans-serif" || face == "monospace") face = get_default_font_name();
  const int32_t height = std::clamp(size, 1, 200);
  std::unique_ptr<platform::text::Font> font =
      platform::text::CreateFont(face, height, weight, italic == litehtml::fontStyleItalic, 0);
  // The second try uses the default face without italics. If that fails as well, 0 is returned,
  // which is no valid id because m_NextFont starts at 1.
  if (!font) font = platform::text::CreateFont(get_default_font_name(), height, weight, false, 0);
  if (!font) return 0;
  if (fm) {
    fm->height = font->Height();
    fm->ascent = font->Ascent();
    fm->descent = font->Descent();
    // The font gives no x-height here, so half the ascent stands in: an ascent of 12 gives 6.
    fm->x_height = font->Ascent() / 2;
    fm->draw_spaces = false;
  }
  // Ids only count up within this object, so one already deleted does not come to mean another
  // font.
  const litehtml::uint_ptr id = m_NextFont++;
  m_Fonts[id] = std::move(font);
  return id;
}

void CGUI_WebPage::delete_font(litehtml::uint_ptr font) { m_Fonts.erase(font); }

// An unknown id gives null; text_width then reports 0 and draw_text draws nothing.
platform::text::Font* CGUI_WebPage::FontOf(litehtml::uint_ptr font) const {
  const auto it = m_Fonts.find(font);
  return it == m_Fonts.end() ? nullptr : it->second.get();
}

int CGUI_WebPage::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) {
  platform::text::Font* f = FontOf(font);
  if (!f || !text) return 0;
  // Layout rests on this width, so it must come from the same font and conversion draw_text uses,
  // or words would overlap or drift apart.
  return f->RunExtent(platform::Utf8ToUtf16(text)).cx;
}

void CGUI_WebPage::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                             litehtml::web_color color, const litehtml::position& pos) {
  platform::text::Font* f = FontOf(font);
  if (!f || !text || !hdc || color.alpha == 0) return;  // a text field's own text is drawn from its value
  reinterpret_cast<platform::text::Canvas*>(hdc)->DrawRun(*f, pos.x, pos.y, platform::Utf8ToUtf16(text), Rgb(color));
}

void CGUI_WebPage::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  if (!hdc) return;
  auto* canvas = reinterpret_cast<platform::text::Canvas*>(hdc);
  // Bullets are drawn as a centred square whatever the list style. An 8 by 8 marker gets a side of
  // 4 with 2 pixels free on each edge; the side is at least 2, to stay visible.
  const int32_t side = std::max(2, marker.pos.width / 2);
  const int32_t x = marker.pos.x + (marker.pos.width - side) / 2, y = marker.pos.y + (marker.pos.height - side) / 2;
  canvas->FillRect({x, y, x + side, y + side}, Rgb(marker.color));
}

std::string CGUI_WebPage::LocalImagePath(const std::string& src) const {
  namespace fs = std::filesystem;
  // A colon marks a scheme or a drive, and a leading slash an absolute path; neither is relative
  // to the page, so both are turned down before the disk is touched.
  if (m_Folder.empty() || src.empty() || src.find(':') != std::string::npos || src[0] == '/' || src[0] == '\\')
    return {};
  std::error_code ec;
  // Both paths are resolved through ".." and symbolic links first, since comparing them as text
  // means nothing otherwise.
  const fs::path folder = fs::weakly_canonical(fs::path(m_Folder), ec);
  if (ec) return {};
  const fs::path full = fs::weakly_canonical(folder / fs::path(src), ec);
  if (ec) return {};
  const std::string f = folder.string(), p = full.string();
  // The prefix must end at a separator. With folder "/ui/pages", the address "../pages2/a.png"
  // resolves to "/ui/pages2/a.png": the first 9 characters agree, but the next is '2' and not '/',
  // so it is refused.
  if (p.size() <= f.size() || p.compare(0, f.size(), f) != 0 || (p[f.size()] != '/' && f.back() != '/')) return {};
  return p;
}

void CGUI_WebPage::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) {
  // Each address is tried once per page, failures included, so a missing file is not read again
  // until Clear.
  if (!src || m_Images.count(src)) return;
  DecodedImage image;
  const std::string path = LocalImagePath(src);
  std::vector<uint8_t> bytes;
  if (!path.empty() && platform::ReadWholeFile(path.c_str(), bytes) && !bytes.empty() &&
      DecodeImageFile(bytes.data(), bytes.size(), &image) && image.width <= 4096 && image.height <= 4096)
    m_Images[src] = std::move(image);
  else
    m_Images[src] = DecodedImage{};  // remembered as missing
}

const DecodedImage* CGUI_WebPage::ImageOf(const std::string& src) const {
  const auto it = m_Images.find(src);
  // Width 0 is the mark load_image leaves for a missing image, so callers see null both for that
  // and for an address never loaded.
  return it == m_Images.end() || it->second.width == 0 ? nullptr : &it->second;
}

void CGUI_WebPage::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) {
  const DecodedImage* image = src ? ImageOf(src) : nullptr;
  // A missing image takes no space of its own in the layout.
  sz.width = image ? static_cast<int>(image->width) : 0;
  sz.height = image ? static_cast<int>(image->height) : 0;
}

// litehtml paints img elements through this call as well as real backgrounds. The colour goes down
// first, so it shows through the transparent parts of the image.
void CGUI_WebPage::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  if (!hdc) return;
  auto* canvas = reinterpret_cast<platform::text::Canvas*>(hdc);
  const litehtml::position& box = bg.clip_box;
  if (bg.color.alpha > 0) canvas->FillRect({box.x, box.y, box.x + box.width, box.y + box.height}, Rgb(bg.color));
  const DecodedImage* image = bg.image.empty() ? nullptr : ImageOf(bg.image);
  if (!image) return;
  // The image is cropped to the box, neither scaled nor repeated; a smaller one appears once at
  // the top left.
  const int32_t w = std::min<int32_t>(static_cast<int32_t>(image->width), box.width);
  const int32_t h = std::min<int32_t>(static_cast<int32_t>(image->height), box.height);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Rows are packed at 4 bytes a pixel in blue, green, red, alpha order. In an image 10 wide,
      // pixel (3, 2) starts at (2 * 10 + 3) * 4 = 92.
      const uint8_t* p = &image->pixels[(static_cast<size_t>(y) * image->width + static_cast<size_t>(x)) * 4];
      const uint32_t rgb = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
      // Without an alpha channel the fourth byte is ignored and the pixel is drawn opaque.
      canvas->Blend(box.x + x, box.y + y, rgb, image->hasAlpha ? p[3] : 255);
    }
}

// Borders lie inside the box: a bottom border 1 wide on a box ending at y 50 fills row 49. Every
// visible style is drawn as a solid bar, and the left and right bars, drawn last, own the corners.
void CGUI_WebPage::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos,
                                bool) {
  if (!hdc) return;
  auto* canvas = reinterpret_cast<platform::text::Canvas*>(hdc);
  const int32_t x0 = pos.x, y0 = pos.y, x1 = pos.x + pos.width, y1 = pos.y + pos.height;
  auto shown = [](const litehtml::border& e) {
    return e.width > 0 && e.style != litehtml::border_style_none && e.style != litehtml::border_style_hidden;
  };
  if (shown(b.top)) canvas->FillRect({x0, y0, x1, y0 + b.top.width}, Rgb(b.top.color));
  if (shown(b.bottom)) canvas->FillRect({x0, y1 - b.bottom.width, x1, y1}, Rgb(b.bottom.color));
  if (shown(b.left)) canvas->FillRect({x0, y0, x0 + b.left.width, y1}, Rgb(b.left.color));
  if (shown(b.right)) canvas->FillRect({x1 - b.right.width, y0, x1, y1}, Rgb(b.right.color));
}

// Runs inside Click, which clears m_Clicked beforehand and returns it afterwards.
void CGUI_WebPage::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) {
  m_Clicked = url ? url : "";
}

// Works byte by byte, through unsigned char because the C functions do not accept negative values.
// Other transforms leave the text unchanged.
void CGUI_WebPage::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt == litehtml::text_transform_uppercase)
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  else if (tt == litehtml::text_transform_lowercase)
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void CGUI_WebPage::get_client_rect(litehtml::position& client) const {
  // Must agree with the width given to render, or lengths relative to the view would not fit the
  // layout.
  client = litehtml::position(0, 0, m_ViewWidth, m_ViewHeight);
}

void CGUI_WebPage::get_media_features(litehtml::media_features& media) const {
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = m_ViewWidth;
  media.height = media.device_height = m_ViewHeight;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  // The same 96 to the inch that pt_to_px uses, so media queries and point sizes agree.
  media.resolution = 96;
}

void CGUI_WebPage::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture.clear();
}
