// UI project: picture lists, font list, text context and the project file's widget tree.
#include "gui/Project.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "gui/Button.h"
#include "gui/HitMask.h"
#include "gui/Panel.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

namespace {

constexpr int32_t kPictureFlags = 5;
// Bytes of one style record as LoadFromMemory reads it: colour 4, eight floats 32, picture 4 and
// unused 4. It has to change together with that loop.
constexpr size_t kStyleSize = 44;
constexpr int32_t kMaxListName = 259;
constexpr uint32_t kTagOpen = 100;
constexpr uint32_t kTagClose = 101;

// A tag refused here, such as 9, is passed over by the loading loop, which then takes the next
// four bytes as a tag.
bool IsWidgetTag(uint32_t tag) { return tag <= 13 && tag != 9; }

}  // namespace

// The record reader with the project's log for clamped values.
struct CGUI_Project::Reader {
  platform::ByteReader bytes;
  CGUI_Project* project;
  uint32_t U32() { return bytes.U32(); }
  int32_t I32() { return bytes.I32(); }
  // Reads one float and forces it into the allowed range: NaN becomes 0, and infinities become the
  // limit of their sign. NaN needs its own test because it fails every comparison. After a failed
  // read the result is 0 without a log line, so callers read a whole group and test Ok() once.
  float Coord() {
    const float v = bytes.F32();
    if (!bytes.Ok()) return 0.0f;
    if (std::isfinite(v) && v >= -kCoordLimit && v <= kCoordLimit) return v;
    const float clamped = std::isnan(v) ? 0.0f : (v < 0 ? -kCoordLimit : kCoordLimit);
    project->Log("GUIRunTime: coordinate %g clamped to %g\n", static_cast<double>(v), static_cast<double>(clamped));
    return clamped;
  }
  void Tx8(float uv[8]) {
    for (int i = 0; i < 8; ++i) uv[i] = Coord();
  }
  void Name(char out[kNameSize]) { bytes.FixedString(out, kNameSize, kNameSize); }
  bool Ok() const { return bytes.Ok(); }
};

// The font list is looked up in the working directory. Without it, one entry with id 0 stands in,
// which is the id CreateFonts looks for when it picks the small face; the 5 is the length of
// "Arial", and entries of length 0 would be skipped there.
CGUI_Project::CGUI_Project() {
  std::vector<uint8_t> text;
  if (platform::ReadWholeFile(".\\FontList.dat", text))
    m_Fonts = ParseFontList(reinterpret_cast<const char*>(text.data()), text.size(), nullptr);
  else
    m_Fonts.push_back({0, 5, "Arial"});
}

// Widgets hold plain pointers to pictures and masks, so both widget stores are emptied before the
// pictures go. The renderer must still exist here if one was set, because the textures are
// released through it.
CGUI_Project::~CGUI_Project() {
  m_pRoot.reset();
  m_Loose.clear();
  ReleasePictures();
}

void CGUI_Project::SetLog(CBRG_Log* log) { m_pLog = log; }

void CGUI_Project::Log(const char* format, ...) {
  if (!m_pLog) return;
  va_list args;
  va_start(args, format);
  m_pLog->PrintV(format, args);
  va_end(args);
}

// Replaces the last three characters without looking for a dot: "wall.tga" gives "wall.msk", but
// "a.jpeg" gives "a.jmsk". A name under three characters gives an empty string, which
// LoadList1Slot takes as having no mask.
std::string CGUI_Project::MaskName(const std::string& picture) {
  if (picture.size() < 3) return {};
  return picture.substr(0, picture.size() - 3) + "msk";
}

// Reads records of id, length and name until one fails, and keeps those before it. In "0 5 Arial"
// the id is 0, one separator byte is skipped after the 5, and exactly five characters are taken,
// so a name may contain spaces.
std::vector<GUIFontEntry> CGUI_Project::ParseFontList(const char* text, size_t size, CBRG_Log* log) {
  std::vector<GUIFontEntry> list;
  size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < size && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n' ||
                          text[pos] == '\f' || text[pos] == '\v'))
      ++pos;
  };
  // A decimal number of at most 10 digits with an optional sign; false when none.
  auto number = [&](int64_t* out) {
    skipSpace();
    bool negative = false;
    if (pos < size && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    size_t digits = 0;
    int64_t v = 0;
    // Ten digits always fit in 64 bits. Further digits are not skipped; the next call reads them
    // as a number of their own.
    while (pos < size && text[pos] >= '0' && text[pos] <= '9' && digits < 10) {
      v = v * 10 + (text[pos++] - '0');
      ++digits;
    }
    if (digits == 0) return false;
    *out = negative ? -v : v;
    return true;
  };
  while (true) {
    int64_t id = 0, length = 0;
    if (!number(&id) || !number(&length)) break;
    // With an unusable length the start of the next record is unknown, so reading ends instead of
    // skipping one entry.
    if (length < 0 || length > kMaxFontName) {
      if (log) log->Print("FontList.dat: name length %lld ends the list\n", static_cast<long long>(length));
      break;
    }
    GUIFontEntry entry;
    entry.id = static_cast<uint32_t>(id);
    entry.length = static_cast<int32_t>(length);
    if (length > 0) {
      // The extra 1 counts the separator byte. pos never exceeds size, so the subtraction cannot
      // wrap.
      if (size - pos < static_cast<size_t>(length) + 1) {
        if (log) log->Print("FontList.dat: name cut at the end of the file\n");
        break;
      }
      ++pos;  // separator
      entry.name.assign(text + pos, static_cast<size_t>(length));
      pos += static_cast<size_t>(length);
      // Names end at their first zero byte, as C strings do.
      entry.name.resize(std::strlen(entry.name.c_str()));
    }
    list.push_back(std::move(entry));
  }
  return list;
}

// ---- Pictures

void CGUI_Project::ReleasePictures() {
  // Picture and mask of a slot go together. Without a renderer the slots are only cleared, as
  // there is no texture manager to hand them back to.
  for (int32_t i = 0; i < kList1Slots; ++i) {
    if (m_List1[i] && m_pRenderer) m_pRenderer->TextureManager().Release(m_List1[i]);
    m_List1[i] = nullptr;
    m_Masks[i].reset();
  }
  for (TextureRecord*& slot : m_List2) {
    if (slot && m_pRenderer) m_pRenderer->TextureManager().Release(slot);
    slot = nullptr;
  }
}

// Fills one slot with its picture and the hit mask named after it. The old pointer is overwritten
// without a release, so ReleasePictures has to run before a list is loaded again. When the mask is
// missing the picture stays and its mask remains null.
void CGUI_Project::LoadList1Slot(int32_t i, const char* name) {
  if (!m_pRenderer) return;
  m_List1[i] = m_pRenderer->TextureManager().FindOrLoad(name, kPictureFlags, 1, 0, 0);
  const std::string maskName = MaskName(name);
  if (maskName.empty()) {
    Log("GUIRunTime: picture \"%s\" has no mask name\n", name);
    return;
  }
  auto mask = std::make_unique<CGUI_HitMask>();
  if (mask->Load(maskName.c_str(), m_pRenderer->FileSystem()))
    m_Masks[i] = std::move(mask);
  else
    Log("GUIRunTime: mask \"%s\" not loaded\n", maskName.c_str());
}

void CGUI_Project::LoadList2Slot(int32_t i, const char* name) {
  if (m_pRenderer) m_List2[i] = m_pRenderer->TextureManager().FindOrLoad(name, kPictureFlags, 1, 0, 0);
}

int CGUI_Project::ReadPictureList(const char* file, int32_t slots, bool masks) {
  char path[512] = {};
  CBRG_FileSystem* fs = m_pRenderer ? m_pRenderer->FileSystem() : nullptr;
  // If the file system is absent or does not know the file, the name is tried as a plain path.
  if (!fs || fs->FindFile(file, path, sizeof(path), nullptr) < 0) std::snprintf(path, sizeof(path), "%s", file);
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes)) {
    Log("GUIRunTime: picture list \"%s\" not found\n", file);
    return 0;
  }
  std::vector<std::string> names;
  if (!ParsePictureList(reinterpret_cast<const char*>(bytes.data()), bytes.size(), slots, &names, m_pLog)) return 0;
  for (size_t i = 0; i < names.size(); ++i) {
    // An empty name keeps its slot number but loads nothing, so the slot stays null.
    if (names[i].empty()) continue;
    if (masks)
      LoadList1Slot(static_cast<int32_t>(i), names[i].c_str());
    else
      LoadList2Slot(static_cast<int32_t>(i), names[i].c_str());
  }
  return 1;
}

// Expects a count followed by names separated by white space. The position in names is the slot
// number. A text with fewer names than its count is accepted and simply gives a shorter list.
bool CGUI_Project::ParsePictureList(const char* data, size_t size, int32_t slots, std::vector<std::string>* names,
                                    CBRG_Log* log) {
  names->clear();
  const std::string text(data, size);
  size_t pos = 0;
  auto token = [&](std::string* out) {
    pos = text.find_first_not_of(" \t\r\n\f\v", pos);
    if (pos == std::string::npos) return false;
    const size_t end = std::min(text.find_first_of(" \t\r\n\f\v", pos), text.size());
    *out = text.substr(pos, end - pos);
    pos = end;
    return true;
  };
  std::string word;
  char* end = nullptr;
  // strtoll leaves end at the start of the word when there are no digits, which tells a bad count
  // from a real 0. Trailing characters are tolerated, so "12abc" counts as 12. An empty text gives
  // -1.
  const long long count = token(&word) ? std::strtoll(word.c_str(), &end, 10) : -1;
  if (end == word.c_str() || count < 0) {
    if (log) log->Print("GUIRunTime: picture list has no valid count\n");
    return false;
  }
  for (long long i = 0; i < count && token(&word); ++i) {
    if (i >= slots) {
      if (log) log->Print("GUIRunTime: picture list name %lld past %d slots dropped\n", i, slots);
      continue;
    }
    // A refused name is stored as an empty string so that later names keep their slots: if name 3
    // is refused, name 4 still lands in slot 4.
    if (word.size() > static_cast<size_t>(kMaxListName) || word.find('\0') != std::string::npos) {
      if (log) log->Print("GUIRunTime: picture list name %lld refused\n", i);
      word.clear();
    }
    names->push_back(word);
  }
  return true;
}

// Loads the pictures ahead of the project file. The flag set here makes the next successful load
// keep these pictures and only step over the names in its own file. It is set even when a list
// fails, and a null list name is skipped without counting as a failure.
int CGUI_Project::LoadPictureLists(CBRG_Renderer* renderer, const char* list1, const char* list2) {
  // Runs before m_pRenderer changes, so that the textures go back to the manager they came from.
  ReleasePictures();
  m_pRenderer = renderer;
  m_Preloaded = 1;
  int ok = 1;
  if (list1 && !ReadPictureList(list1, kList1Slots, true)) ok = 0;
  if (list2 && !ReadPictureList(list2, kList2Slots, false)) ok = 0;
  return ok;
}

// ---- Text context

void CGUI_Project::PrepareText() {
  m_Text.CreateSpaces(m_pRenderer, m_pLog);
  // The canvas stands for the memory DC and its 512 x 512 top-down DIB.
  Log("DC creation success\n");
  Log("DIB Success\n");
  Log("BitMap Ptr Success\n");
  CreateFonts();
  Log("Select Object Success\n");
  m_Text.Canvas().ResetClip();
  m_Text.Canvas().Clear();
}

void CGUI_Project::CreateFonts() {
  std::string ming;
  for (const std::string& family : platform::text::ListFamilies()) {
    Log("GUIRunTime: Enumerating Font <<%s>>\n", family.c_str());
    // MingLiU wins over PMingLiU in whatever order the families are listed. The result is only
    // logged; the fonts below do not use it.
    if (family == "MingLiU" || (family == "PMingLiU" && ming != "MingLiU")) ming = family;
  }
  if (ming.empty() && !platform::text::ResolveFace("MingLiU", platform::text::kChineseBig5Charset).path.empty())
    ming = "MingLiU";
  m_MainFace.clear();
  m_MiniFace.clear();
  // The first entry with the wanted id and a non-zero length wins, so the order of the font list
  // matters when ids repeat.
  for (const GUIFontEntry& e : m_Fonts)
    if (e.id == static_cast<uint32_t>(m_CharSet) && e.length != 0) {
      m_MainFace = e.name;
      break;
    }
  for (const GUIFontEntry& e : m_Fonts)
    if (e.id == 0 && e.length != 0) {
      m_MiniFace = e.name;
      break;
    }
  Log("Selected CharSet is %u\n", static_cast<unsigned>(m_CharSet));
  Log("Selected Char Size is %d\n", m_CharSize);
  Log("Font name after enumeration %s\n", ming.c_str());
  if (!ming.empty()) Log("MingLiu or PMingLiu Font Found\n");

  // The name from the font list counts only for charset 0. For others an empty name is passed,
  // leaving the charset to guide the choice.
  const std::string mainFace = m_CharSet == 0 ? m_MainFace : std::string();
  auto main = platform::text::CreateFont(mainFace, m_CharSize, 400, false, m_CharSet);
  if (main)
    Log("m_FontType name %s\n", main->FamilyName().c_str());
  else
    Log("m_FontType creation failed\n");
  auto arial = platform::text::CreateFont("Arial", 12, 400, false, platform::text::kAnsiCharset);
  auto mini = platform::text::CreateFont(m_MiniFace, 10, 400, false, platform::text::kAnsiCharset);
  if (mini)
    Log("m_MiniFontType name %s\n", mini->FamilyName().c_str());
  else
    Log("m_MiniFontType creation failed\n");
  // Fonts of an earlier load are released here; its tree goes before anything draws again.
  m_Text.SetFonts(std::move(main), std::move(mini), std::move(arial));
}

// ---- Project file

int CGUI_Project::Load(const char* path, CBRG_Renderer* renderer, CBRG_UserShader* shader, uint32_t expectedVersion) {
  std::vector<uint8_t> bytes;
  m_pRenderer = renderer;
  m_pShader = shader;
  if (!path || !platform::ReadWholeFile(path, bytes)) {
    Log("GUIRunTime: project \"%s\" cannot be opened\n", path ? path : "");
    // Fonts and text spaces are prepared even when the file cannot be read. Preloaded pictures
    // stay, and so does their flag, for a later load.
    PrepareText();
    if (!m_Preloaded) ReleasePictures();
    return 0;
  }
  return LoadFromMemory(bytes.data(), bytes.size(), renderer, shader, expectedVersion);
}

// Maps a source number and index to a texture: 0 is list 1, the only one with masks, 2 is list 2
// and 3 is a text space. Other sources give null silently, while a bad index is logged first. The
// index is unsigned, so a negative number cast to it becomes huge and fails the range check. The
// result may also be null for a slot that was never filled.
TextureRecord* CGUI_Project::PictureOf(int32_t source, uint32_t index, CGUI_HitMask** mask) {
  *mask = nullptr;
  switch (source) {
    case 0:
      if (index >= static_cast<uint32_t>(kList1Slots)) break;
      *mask = m_Masks[index].get();
      return m_List1[index];
    case 2:
      if (index >= static_cast<uint32_t>(kList2Slots)) break;
      return m_List2[index];
    case 3:
      if (index >= static_cast<uint32_t>(CGUI_TextContext::kSpaceCount)) break;
      return m_Text.Space(static_cast<int32_t>(index));
    default:
      return nullptr;
  }
  Log("GUIRunTime: picture %u of source %d out of range\n", index, source);
  return nullptr;
}

// Reads the part shared by all widget records. Fields are read in file order into locals and
// checked once, so a record cut short leaves the widget untouched. The order of reads is the file
// format and must not change.
bool CGUI_Project::ReadHeader(Reader& in, CGUI_Widget* widget) {
  GUIQuad quad;
  for (GUIVertex& v : quad.v) {
    v.x = in.Coord();
    v.y = in.Coord();
    v.z = in.Coord();
  }
  char name[kNameSize];
  in.Name(name);
  const uint32_t anchors = in.U32();
  const int32_t id = in.I32();
  const uint32_t colour = in.U32();
  const uint32_t enabled = in.U32();
  const uint32_t group = in.U32();
  const uint32_t picture = in.U32();
  const int32_t source = in.I32();
  const uint32_t visible = in.U32();
  if (!in.Ok()) return false;
  // Setup comes before the other setters because it can create parts; a progress bar gets its fill
  // panel here, which ReadWidget uses later.
  widget->Setup(m_pRenderer, quad);
  widget->SetAnchorFlags(anchors);
  widget->SetId(id);
  widget->SetColour(colour);
  widget->SetGroup(group ? 1 : 0);
  CGUI_HitMask* mask = nullptr;
  TextureRecord* texture = PictureOf(source, picture, &mask);
  // For the three known sources the picture is set even when it is null. With any other source the
  // widget keeps what it has.
  if (texture || source == 0 || source == 2 || source == 3) widget->SetPicture(texture, mask);
  widget->SetVisible(visible ? 1 : 0);
  widget->SetEnabled(enabled ? 1 : 0);
  return true;
}

// Reads the text settings shared by text boxes and the inner box of text areas. Two words are
// optional: flags exists only for text boxes in formats above 2, and centred in every format but
// 1. A format 2 text box thus has centred but no flags. A wrong condition here would shift
// everything read after it. On short data nothing is applied, and ReadWidget then refuses the
// record.
void CGUI_Project::ReadTextFields(Reader& in, CGUI_TextBox* box, bool flagsWord) {
  const uint32_t editable = in.U32();
  float uv[8];
  in.Tx8(uv);
  const uint32_t caret = in.U32();
  const uint32_t highlight = in.U32();
  const uint32_t text = in.U32();
  const int32_t margin = in.I32();
  const int32_t charGap = in.I32();
  const int32_t lineGap = in.I32();
  const uint32_t password = in.U32();
  const int32_t limit = in.I32();
  const int32_t lines = in.I32();
  const int32_t hover = in.I32();
  const uint32_t flags = (flagsWord && m_Format > 2) ? in.U32() : 0;
  const uint32_t centred = m_Format != 1 ? in.U32() : 0;
  if (!in.Ok()) return;
  box->SetTextContext(&m_Text);
  box->SetFont(m_Text.MainFont());
  box->SetFontHeight(m_CharSize);
  box->SetEditable(editable ? 1 : 0);
  box->SetTexCoords(uv);
  box->SetCaretColour(caret);
  box->SetHighlightColour(highlight);
  box->SetTextColour(text);
  box->SetLeftMargin(margin);
  box->SetCharGap(charGap);
  box->SetLineGap(lineGap);
  // Only the value 1 turns this on, unlike editable, where any non-zero value does.
  box->SetPassword(password == 1);
  box->SetSmallFontFlag(flags);
  // Has to follow the setters above, because these fixed values replace the font, margin and gaps
  // from the file.
  if (flags & 1) {
    box->SetFont(m_Text.ArialFont());
    box->SetFontHeight(12);
    box->SetLeftMargin(1);
    box->SetCharGap(0);
    box->SetLineGap(1);
  }
  box->SetCharLimit(limit);
  box->SetMaxLines(lines);
  box->SetHoverMode(hover);
  box->SetCentred(centred == 1);
}

// Gives the parts of a scroll bar or slider their look from the project's style table: styles 0 to
// 5 are the vertical scroll bar, 6 to 11 the horizontal one, 12 and 13 the vertical slider, 14 and
// 15 the horizontal one. Anything that is not a range bar, null included, is left alone.
void CGUI_Project::ApplyStyles(CGUI_Widget* widget) {
  auto* bar = dynamic_cast<CGUI_RangeBar*>(widget);
  if (!bar) return;
  auto tex = [&](CGUI_Widget* part, int32_t style) {
    if (!part) return;
    part->SetTexCoords(m_Styles[style].uv);
    part->SetColour(m_Styles[style].colour);
  };
  auto arrow = [&](CGUI_Button* button, int32_t normal) {
    if (!button) return;
    button->SetNormalTexCoords(m_Styles[normal].uv);
    button->SetPressedTexCoords(m_Styles[normal + 1].uv);
    button->SetColour(m_Styles[normal].colour);
  };
  int32_t pictureStyle = 0;
  switch (widget->GetKind()) {
    case GUI_KIND_VSCROLLBAR:
    case GUI_KIND_HSCROLLBAR: {
      const int32_t base = widget->GetKind() == GUI_KIND_VSCROLLBAR ? 0 : 6;
      // An arrow takes two neighbouring styles, normal and then pressed. For the horizontal bar,
      // base 6, the arrows use 6 to 9, the thumb 10 and the track 11.
      arrow(bar->GetLowArrow(), base);
      arrow(bar->GetHighArrow(), base + 2);
      tex(bar->GetThumb(), base + 4);
      tex(bar->GetTrack(), base + 5);
      pictureStyle = base;
      break;
    }
    default: {  // sliders (both store the vertical kind)
      // The kind cannot tell the two sliders apart, so the class is tested.
      const int32_t base = dynamic_cast<CGUI_HSlider*>(widget) ? 14 : 12;
      tex(bar->GetThumb(), base);
      tex(bar->GetTrack(), base + 1);
      pictureStyle = base + 1;
      break;
    }
  }
  CGUI_HitMask* mask = nullptr;
  // All parts share one picture from list 1, named by the low arrow's style for scroll bars and by
  // the track's style for sliders. The mask is not used here.
  bar->SetPartsPicture(PictureOf(0, m_Styles[pictureStyle].picture, &mask));
  bar->SetMax(5, 0);
}

// Creates the widget for a tag, reads the shared header and then the fields belonging to that tag.
// Null means an unknown tag or a record cut short. Records carry no length, so the caller cannot
// skip a broken one and has to stop.
std::unique_ptr<CGUI_Widget> CGUI_Project::ReadWidget(Reader& in, uint32_t tag) {
  std::unique_ptr<CGUI_Widget> widget;
  switch (tag) {
    case GUI_KIND_PANEL: widget = std::make_unique<CGUI_Panel>(); break;
    case GUI_KIND_BUTTON: widget = std::make_unique<CGUI_Button>(); break;
    case GUI_KIND_CHECKBOX: widget = std::make_unique<CGUI_CheckBox>(); break;
    case GUI_KIND_RADIOBUTTON: widget = std::make_unique<CGUI_RadioButton>(); break;
    case GUI_KIND_VSCROLLBAR: widget = std::make_unique<CGUI_VScrollBar>(); break;
    case GUI_KIND_HSCROLLBAR: widget = std::make_unique<CGUI_HScrollBar>(); break;
    case GUI_KIND_VPROGRESSBAR: widget = std::make_unique<CGUI_VProgressBar>(); break;
    case GUI_KIND_HPROGRESSBAR: widget = std::make_unique<CGUI_HProgressBar>(); break;
    case GUI_KIND_TEXTBOX: widget = std::make_unique<CGUI_TextBox>(); break;
    case GUI_KIND_TEXTAREA: widget = std::make_unique<CGUI_TextArea>(); break;
    case GUI_KIND_VSLIDER: widget = std::make_unique<CGUI_VSlider>(); break;
    case GUI_KIND_HSLIDER: widget = std::make_unique<CGUI_HSlider>(); break;
    case GUI_KIND_WINDOW: widget = std::make_unique<CGUI_Window>(); break;
    default: return nullptr;
  }
  if (auto* window = dynamic_cast<CGUI_Window*>(widget.get())) {
    CGUI_TextBox* caption = window->GetCaptionBox();
    caption->SetFontHeight(10);
    caption->SetLeftMargin(4);
    caption->SetCharGap(0);
    caption->SetLineGap(1);
    caption->SetFont(m_Text.MiniFont());
  }
  if (!ReadHeader(in, widget.get())) return nullptr;
  float uv[8];
  float uv2[8];
  switch (tag) {
    case GUI_KIND_PANEL:
      in.Tx8(uv);
      widget->SetTexCoords(uv);
      break;
    case GUI_KIND_BUTTON:
    case GUI_KIND_CHECKBOX: {
      auto* button = static_cast<CGUI_Button*>(widget.get());
      in.Tx8(uv);
      in.Tx8(uv2);
      button->SetNormalTexCoords(uv);
      button->SetPressedTexCoords(uv2);
      break;
    }
    case GUI_KIND_RADIOBUTTON: {
      auto* button = static_cast<CGUI_Button*>(widget.get());
      // Radio buttons have no coordinates of their own in the file; all of them share styles 19
      // (normal) and 18 (pressed).
      button->SetNormalTexCoords(m_Styles[19].uv);
      button->SetPressedTexCoords(m_Styles[18].uv);
      break;
    }
    case GUI_KIND_VSCROLLBAR:
    case GUI_KIND_HSCROLLBAR:
    case GUI_KIND_VSLIDER:
    case GUI_KIND_HSLIDER:
      ApplyStyles(widget.get());
      break;
    case GUI_KIND_VPROGRESSBAR:
    case GUI_KIND_HPROGRESSBAR: {
      auto* bar = static_cast<CGUI_ProgressBar*>(widget.get());
      const bool horizontal = tag == GUI_KIND_HPROGRESSBAR;
      // Starting values until the program sets its own: a horizontal bar shows 4 of 5, a vertical
      // one 5 of 10. While both limits are still 0 the layout returns early, so this order is
      // harmless.
      bar->SetMin(0);
      bar->SetMax(horizontal ? 5 : 10);
      bar->SetValue(horizontal ? 4 : 5);
      in.Tx8(uv);
      bar->SetTexCoords(uv);
      bar->SetFillColour(in.U32());
      // Only horizontal bars in formats above 3 have these fields. They are read before the fill
      // is looked at, so the reader stays in step even without one.
      if (horizontal && m_Format > 3) {
        in.Tx8(uv2);
        const uint32_t index = in.U32();
        const int32_t source = in.I32();
        if (CGUI_Panel* fill = bar->GetFill()) {
          // Source -1 means the fill has no picture of its own; its coordinates are then all set
          // to zero.
          if (source == -1) {
            const float none[8] = {};
            fill->SetTexCoords(none);
          } else {
            fill->SetTexCoords(uv2);
            CGUI_HitMask* mask = nullptr;
            TextureRecord* texture = PictureOf(source, index, &mask);
            fill->SetPicture(texture, mask);
          }
        }
      }
      break;
    }
    case GUI_KIND_TEXTBOX:
      ReadTextFields(in, static_cast<CGUI_TextBox*>(widget.get()), true);
      break;
    case GUI_KIND_TEXTAREA: {
      auto* area = static_cast<CGUI_TextArea*>(widget.get());
      CGUI_TextBox* text = area->GetTextBox();
      // A text area record holds a second full header, for the inner text box, straight after its
      // own.
      if (!ReadHeader(in, text)) return nullptr;
      // The area tells its parts' events apart by their part ids; the file's id is not one.
      text->SetId(CGUI_TextArea::kTextPartId);
      ReadTextFields(in, text, false);
      const uint32_t side = in.U32();
      if (!in.Ok()) return nullptr;
      // Any other value leaves the area without a scroll bar. The bar has to exist before it can
      // be styled.
      if (side == 1 || side == 2) {
        area->SetScrollBar(static_cast<int32_t>(side));
        ApplyStyles(area->GetScrollBar());
      }
      break;
    }
    case GUI_KIND_WINDOW: {
      auto* window = static_cast<CGUI_Window*>(widget.get());
      in.Tx8(uv);
      const uint32_t outline = in.U32();
      const int32_t layers = in.I32();
      const int32_t space = in.I32();
      in.Tx8(uv2);
      // Checked before CreateLayers, so that no layers are made from a count out of a cut record.
      if (!in.Ok()) return nullptr;
      window->SetTexCoords(uv);
      window->SetOutlineColour(outline);
      window->CreateLayers(layers);
      // -1 means the caption has no text space. Other negative numbers become large unsigned ones,
      // are refused by PictureOf, and leave the caption as it was.
      if (space != -1) {
        CGUI_TextBox* caption = window->GetCaptionBox();
        CGUI_HitMask* mask = nullptr;
        TextureRecord* texture = PictureOf(3, static_cast<uint32_t>(space), &mask);
        if (texture) {
          caption->SetPicture(texture, nullptr);
          caption->SetColour(0xff000000);
          caption->SetTexCoords(uv2);
          caption->SetCharLimit(1);
          caption->SetTextContext(&m_Text);
        }
      }
      break;
    }
    default:
      break;
  }
  // Covers the cases above that set values without checking; a half-read widget is destroyed here.
  if (!in.Ok()) return nullptr;
  return widget;
}

// Rebuilds the project from a file image: header, two picture name lists, style table, then a
// stream of tags that forms the widget tree. The text context is prepared first, because widgets
// take their fonts and text spaces from it. Returns 0 when the header, version or tables are
// refused, and the old widget tree is then still in place.
int CGUI_Project::LoadFromMemory(const uint8_t* data, size_t size, CBRG_Renderer* renderer, CBRG_UserShader* shader,
                                 uint32_t expectedVersion) {
  m_pRenderer = renderer;
  m_pShader = shader;
  PrepareText();
  if (!m_Preloaded) ReleasePictures();

  Reader in{platform::ByteReader(data, size), this};
  // The first word is read only to step over it.
  in.U32();
  const uint32_t format = in.U32();
  // Only format 5 stores a version. For other formats the version already held is compared with
  // the expected one; an expected version of 0 accepts any.
  uint32_t version = m_Version;
  if (format == 5) version = in.U32();
  if (!in.Ok()) {
    Log("GUIRunTime: project file too short for its header\n");
    return 0;
  }
  if (expectedVersion != 0 && version != expectedVersion) {
    Log("GUIRunTime: project version %u, expected %u\n", version, expectedVersion);
    return 0;
  }
  // Names and styles are checked whole before anything is changed.
  const size_t namesAt = in.bytes.Position();
  const uint32_t n1 = in.U32();
  // Dividing the remaining bytes avoids the overflow that multiplying an arbitrary count by the
  // name size could cause.
  if (!in.Ok() || in.bytes.Remaining() / kNameSize < n1) {
    Log("GUIRunTime: project file too short for its picture names\n");
    return 0;
  }
  in.bytes.Skip(static_cast<size_t>(n1) * kNameSize);
  const uint32_t n2 = in.U32();
  // The product in the second half cannot wrap, because the first half has already shown that n2
  // names fit.
  if (!in.Ok() || in.bytes.Remaining() / kNameSize < n2 ||
      in.bytes.Remaining() - static_cast<size_t>(n2) * kNameSize < kStyleCount * kStyleSize) {
    Log("GUIRunTime: project file too short for its picture names and styles\n");
    return 0;
  }
  // Goes back to the first count, as the pass above only measured the tables.
  in.bytes.Seek(namesAt);
  m_Version = version;
  m_Format = format;

  char name[kNameSize];
  const uint32_t list1Count = in.U32();
  for (uint32_t i = 0; i < list1Count; ++i) {
    in.Name(name);
    // A surplus name has already been read at this point, which keeps the reader in step for the
    // names and styles that follow.
    if (i >= static_cast<uint32_t>(kList1Slots)) {
      Log("GUIRunTime: picture name %u of list 1 (\"%s\") past %d slots dropped\n", i, name, kList1Slots);
      continue;
    }
    if (!m_Preloaded) LoadList1Slot(static_cast<int32_t>(i), name);
  }
  const uint32_t list2Count = in.U32();
  for (uint32_t i = 0; i < list2Count; ++i) {
    in.Name(name);
    if (i >= static_cast<uint32_t>(kList2Slots)) {
      Log("GUIRunTime: picture name %u of list 2 (\"%s\") past %d slots dropped\n", i, name, kList2Slots);
      continue;
    }
    if (!m_Preloaded) LoadList2Slot(static_cast<int32_t>(i), name);
  }
  // Preloaded pictures serve one load only. A file refused above does not use the flag up.
  m_Preloaded = 0;
  for (GUIStyleRecord& style : m_Styles) {
    style.colour = in.U32();
    in.Tx8(style.uv);
    style.picture = in.U32();
    style.unused = in.U32();
  }

  m_pRoot.reset();
  m_Loose.clear();
  m_pRoot = std::make_unique<CGUI_Widget>(GUI_KIND_ROOT);
  m_pRoot->SetGroup(1);
  // No parent exists until the first open tag, which makes the root the parent because last starts
  // there.
  CGUI_Widget* parent = nullptr;
  CGUI_Widget* last = m_pRoot.get();
  std::vector<CGUI_Widget*> stack;
  while (in.bytes.Remaining() > 0) {
    const uint32_t tag = in.U32();
    if (!in.Ok()) break;
    // Opens the children of the widget read last. For open, A, open, B, close, C, close, the root
    // gets A and C, and A gets B.
    if (tag == kTagOpen) {
      if (stack.size() >= kMaxDepth) {
        Log("GUIRunTime: nesting deeper than %zu levels refused; reading stops\n", kMaxDepth);
        break;
      }
      stack.push_back(last);
      parent = last;
    } else if (tag == kTagClose) {
      if (stack.empty()) {
        parent = nullptr;
      } else {
        CGUI_Widget* popped = stack.back();
        stack.pop_back();
        // Closing the outermost level keeps its widget as parent, so later widgets still join the
        // root. Only a further close, with the stack already empty, drops the parent and sends
        // what follows to m_Loose.
        parent = stack.empty() ? popped : stack.back();
      }
    } else if (IsWidgetTag(tag)) {
      std::unique_ptr<CGUI_Widget> widget = ReadWidget(in, tag);
      if (!widget) {
        Log("GUIRunTime: widget record of tag %u cut short; reading stops\n", tag);
        break;
      }
      if (parent) {
        last = parent->AddChild(std::move(widget));
      } else {
        Log("GUIRunTime: widget %d read with no parent is kept outside the tree\n", widget->GetId());
        m_Loose.push_back(std::move(widget));
        // The widget is held through an owning pointer, so this address stays valid when m_Loose
        // grows, and an open tag may give a loose widget children.
        last = m_Loose.back().get();
      }
    }
  }
  m_pRoot->SetUserShader(shader);
  m_pRoot->SetLog(m_pLog);
  // Reading that stopped early in the widget stream still counts as success; the widgets read up
  // to then stay in the tree.
  return 1;
}
