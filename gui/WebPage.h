// An HTML page laid out by litehtml (no script) and drawn into a 32-bit canvas: text through
// platform/text fonts, boxes, borders and list markers as fills, images through the renderer's
// PNG/JPEG/BMP readers. Images are read only from files inside the page's own folder; a page
// without a folder (fetched from the network) loads no local file. litehtml lays text fields
// out but does not edit them: the page keeps their values and the focused one, draws the values
// and submits a field's form by its GET action. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <litehtml.h>

#include "platform/text/Text.h"
#include "renderer/ImageCodecs.h"

// Letters, digits and "-_.~" kept, every other byte as %XX (a blank as '+' when asked, as forms
// send it).
std::string EncodeQueryValue(std::string_view text, bool spaceAsPlus);

class CGUI_WebPage final : public litehtml::document_container {
 public:
  // The longest page length a conversion gives: the layout keeps lengths in floats, exact to 2^24.
  static constexpr int64_t kMaxLayoutPixels = int64_t{1} << 24;

  CGUI_WebPage();
  ~CGUI_WebPage();

  // Parses UTF-8 HTML; `folder` (may be empty) is where local images are looked for. Lays
  // out at `width` pixels. False when the text cannot be parsed.
  bool Load(const std::string& html, const std::string& folder, int32_t width);
  void Clear();
  bool HasDocument() const { return m_Document != nullptr; }
  // Lays the page out again for a new view size.
  void SetViewSize(int32_t width, int32_t height);
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // Fills the canvas white and draws the page with its (scrollX, scrollY) point at the
  // canvas's top-left.
  void Draw(platform::text::Canvas& canvas, int32_t scrollX, int32_t scrollY);
  // A click at a point of the view; the address of a link under it (as written in the page),
  // or empty.
  std::string Click(int32_t x, int32_t y, int32_t scrollX, int32_t scrollY);

  // ---- Text fields: INPUT of type text (or none) or password, and TEXTAREA
  // A press at a point of the view: the field under it takes the focus (true); elsewhere no
  // field keeps it.
  bool FocusFieldAt(int32_t x, int32_t y, int32_t scrollX, int32_t scrollY);
  bool HasFocusedField() const { return m_Focused >= 0; }
  // A typed unit for the focused field: Backspace (8) takes the last unit off, Return (13) adds a
  // line to a TEXTAREA and submits an INPUT's form, other control units do nothing. The
  // submitted address (the form's action with the query of its named fields, as written in the
  // page), or empty.
  std::string TypeIntoField(char16_t unit);
  // The caret of the focused field (behind its last character) in view pixels; false without one.
  bool GetCaret(int32_t scrollX, int32_t scrollY, int32_t* x, int32_t* y);
  // The value of the first field of that name, or empty.
  std::u16string GetFieldValue(const std::string& name) const;

  // ---- litehtml::document_container
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr font) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr font) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr font,
                 litehtml::web_color color, const litehtml::position& pos) override;
  // Points to pixels at 96 to the inch, worked out wide and held to kMaxLayoutPixels either way.
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "DejaVu Sans"; }
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redrawOnReady) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& drawPos,
                    bool root) override;
  // A page shows inside a widget: it has no window title to set.
  void set_caption(const litehtml::tchar_t*) override {}
  // Links are handed back as written in the page, so no base address is kept.
  void set_base_url(const litehtml::tchar_t*) override {}
  // No linked resources are fetched: a page draws with its own styles and local images only.
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  // The game draws its own cursor picture over every widget.
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  // Imported style sheets are linked resources too: none is fetched.
  void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
  // Drawing is clipped by the canvas, which is the widget's view: nothing narrower is kept.
  void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
  // No clip is kept, so none to take back.
  void del_clip() override {}
  void get_client_rect(litehtml::position& client) const override;
  // No element of a page is made here: null lets litehtml make its own.
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  platform::text::Font* FontOf(litehtml::uint_ptr font) const;
  const DecodedImage* ImageOf(const std::string& src) const;
  // A path inside the page folder for a relative image address, or empty.
  std::string LocalImagePath(const std::string& src) const;
  struct Field {
    litehtml::element::ptr element;
    std::u16string value;
    bool password = false;
    bool multiline = false;
  };
  void CollectFields();
  std::string SubmitForm(const Field& field) const;
  platform::text::Font* FieldFont();
  void DrawFields(platform::text::Canvas& canvas, int32_t scrollX, int32_t scrollY);

  litehtml::context m_Context;
  litehtml::document::ptr m_Document;
  std::string m_Folder;
  int32_t m_ViewWidth = 200;
  int32_t m_ViewHeight = 200;
  std::map<litehtml::uint_ptr, std::unique_ptr<platform::text::Font>> m_Fonts;
  litehtml::uint_ptr m_NextFont = 1;
  std::map<std::string, DecodedImage> m_Images;
  std::string m_Clicked;
  std::vector<Field> m_Fields;
  int32_t m_Focused = -1;
  std::unique_ptr<platform::text::Font> m_FieldFont;
};
