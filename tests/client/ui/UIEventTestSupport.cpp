/*
 * Builds the recording game, the widget records and the fixture plumbing that the interface event
 * tests run on. The game side writes calls as text lines into one list and hands out queued
 * answers, while the record side composes two flat widget trees. The fixture joins them: SetUp
 * creates the handler and gives it the game, then Attach turns a tree into bytes, loads them as a
 * project and hands that to the handler. Widget lookups go through the handler's root, so a test
 * attaches a tree first.
 */
#include "tests/client/ui/UIEventTestSupport.h"

#include <cstdio>

#include "gui/TextArea.h"
#include "gui/TextBox.h"

namespace hx::test {

using hx::data::UiProject;
using hx::data::UiRecord;

std::string QuoteUnits(const char16_t* text, int32_t length) {
  std::string out = "\"";
  // The length rules here, so a zero unit inside it is kept, and a null text gives just the two
  // quotes.
  for (int32_t i = 0; text && i < length; ++i) {
    if (text[i] < 0x80) {
      out += static_cast<char>(text[i]);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(text[i]));
      out += escape;
    }
  }
  return out + "\"";
}

int32_t RecordingUIGame::GetText(uint32_t id, char16_t* buffer, int32_t capacity, int32_t argCount,
                                 const uint32_t* args) {
  // Checked first, so an id listed as missing wins over a text given for it, and the buffer stays
  // untouched.
  if (missingTexts.count(id)) return 0;
  std::u16string text;
  auto it = texts.find(id);
  if (it != texts.end()) {
    text = it->second;
  } else {
    const std::string s = "T" + std::to_string(id);
    text.assign(s.begin(), s.end());
  }
  // Arguments follow given texts as well as made-up ones: id 5 with 7 and 9 reads "T5 7 9".
  for (int32_t i = 0; i < argCount && args; ++i) {
    const std::string a = " " + std::to_string(args[i]);
    text.append(a.begin(), a.end());
  }
  // A long text is cut to the capacity and gets no terminator, so the caller has to go by the
  // returned count.
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity);
  std::copy_n(text.data(), n, buffer);
  return n;
}

int32_t RecordingUIGame::IsValidLoginText(const char* account, const char* password) {
  Record(std::string("IsValidLoginText ") + account + " " + password);
  // Answer gives 0 for an empty queue, which would refuse the log-in, so the unscripted case is
  // caught here and accepts.
  auto it = m_Answers.find("IsValidLoginText");
  if (it == m_Answers.end() || it->second.empty()) return 1;
  return Answer("IsValidLoginText");
}

int32_t RecordingUIGame::Login(const char* account, const char* password) {
  // Kept apart because the joined line cannot show where the name ends if it holds a blank.
  lastAccount = account;
  lastPassword = password;
  Record(std::string("Login ") + account + " " + password);
  return Answer("Login");
}

// Keeps the call order. "SendChat" also picks up "SendChatFilters" lines; a blank at the prefix's
// end prevents that.
std::vector<std::string> RecordingUIGame::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : m_Calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

UiRecord UiWidget(uint32_t kind, int32_t id, float x0, float y0, float x1, float y1) {
  UiRecord r = UiRecord::Tag(kind);
  r.header.id = id;
  r.header.Rect(x0, y0, x1, y1);
  if (kind == 8 || kind == 10) {
    r.text.editable = 1;
    r.text.charLimit = -1;
    r.text.maxLines = kind == 10 ? 50 : 1;
  }
  if (kind == 10) {
    r.textHeader.Rect(x0, y0, x1, y1);
    // The inner header needs its own id: area 68 gets 100068, above the ids of both trees, so a
    // search for 68 cannot land on it.
    r.textHeader.id = 100000 + id;
    r.scrollBar = 2;
  }
  if (kind == 13) r.captionSpace = 0;
  return r;
}

namespace {

// Small widgets on a grid, so every id has its own place.
// Text boxes and areas are wide enough for the texts the tests put in.
UiRecord Grid(uint32_t kind, int32_t id) {
  // Id 69 is column 19, row 2, so its corner is 456, 44. Rows wrap after 20, which puts ids 500
  // apart on the same corner.
  const float x = static_cast<float>((id % 25) * 24);
  const float y = static_cast<float>(((id / 25) % 20) * 22);
  if (kind == 8) return UiWidget(kind, id, x, y, x + 299, y + 19);
  if (kind == 10) return UiWidget(kind, id, x, y, x + 299, y + 99);
  return UiWidget(kind, id, x, y, x + 19, y + 19);
}

void AddAll(UiProject& p, uint32_t kind, std::initializer_list<int32_t> ids) {
  for (int32_t id : ids) p.records.push_back(Grid(kind, id));
}

void AddRange(UiProject& p, uint32_t kind, int32_t first, int32_t last, int32_t step = 1) {
  for (int32_t id = first; id <= last; id += step) p.records.push_back(Grid(kind, id));
}

}  // namespace

UiProject FrontEndProject() {
  UiProject p;
  // This tag opens the one level that all later records share, which makes them siblings in the
  // order they are added.
  p.records.push_back(UiRecord::Tag(100));
  AddAll(p, 0, {0, 3, 8, 20, 23, 25, 44, 48, 136, 140, 164, 150, 145, 160, 195, 154});
  AddRange(p, 0, 129, 134);
  AddRange(p, 0, 57, 61);
  AddAll(p, 1, {2, 5, 6, 7, 11, 12, 18, 19, 46, 47, 153, 148, 149, 163, 64, 65, 82, 83, 84, 90, 91, 94, 95, 98, 99,
                102, 103, 106, 107, 115, 116, 126, 127, 135, 178, 179, 181, 182, 184, 185, 138, 139, 141, 142, 144});
  AddAll(p, 1, {42, 43});
  AddRange(p, 1, 188, 193);
  AddAll(p, 2, {13});
  AddAll(p, 8, {15, 17, 114, 62, 92, 96, 100, 104, 108, 111, 113, 125});
  AddRange(p, 8, 66, 78);
  AddRange(p, 8, 30, 41);  // the world list's rows
  AddRange(p, 8, 118, 124);
  AddAll(p, 10, {152, 147, 162, 196, 81});
  return p;
}

UiProject GameProject() {
  UiProject p;
  p.records.push_back(UiRecord::Tag(100));
  p.records.push_back(UiWidget(0, 671, 500, 100, 599, 349));  // popup menu, 100 x 250
  AddAll(p, 0, {0, 6, 34, 63, 66, 69, 71, 75, 85, 92, 99, 107, 136, 150, 163, 176, 189, 211, 233, 249, 286, 339, 381,
                428, 475, 522, 618, 665, 668, 692, 805, 891, 994, 1033, 1036, 1050, 1055, 1069, 1074, 1116, 1146,
                1180, 1181, 1188, 1193, 1198, 1202, 1206, 1210, 1214, 1218, 1222, 1226});
  // Popup row k has the even id 670 + 2k, and its text box, added below, the odd id after it.
  AddRange(p, 0, 672, 690, 2);
  AddAll(p, 1, {44, 48, 49, 50, 51, 52, 53, 54, 65, 67, 77, 80, 1040, 1052, 1059, 1071, 666, 1184, 1185, 1186, 1187});
  AddAll(p, 2, {8, 9, 10, 11, 72, 73, 74, 79, 81, 82, 133, 134, 135, 194, 195, 196, 210, 238, 239, 240, 248, 217, 218,
                219, 227, 1120, 1121, 1122, 1123});
  AddRange(p, 2, 1041, 1046);
  AddRange(p, 2, 1060, 1065);
  AddAll(p, 8, {106, 139, 799});
  UiRecord chatBox = UiWidget(8, 946, 0, 400, 999, 699);  // room for long lines
  chatBox.text.maxLines = 40;
  p.records.push_back(chatBox);
  AddRange(p, 8, 673, 691, 2);
  AddAll(p, 10, {68, 78, 1049, 1068, 670, 1183, 152, 623, 1149});
  AddRange(p, 13, 24, 33);
  AddAll(p, 7, {56, 57, 58, 328});
  AddAll(p, 5, {243, 244, 198});
  return p;
}

void UIEventFixture::SetUp() {
  GuiFixture::SetUp();
  ui = std::make_unique<CHXO_UIEvent>();
  ui->SetGame(&game);
}

void UIEventFixture::TearDown() {
  // The handler goes first because it was given a raw pointer to the project.
  ui.reset();
  project.reset();
  oldProject.reset();
  GuiFixture::TearDown();
}

void UIEventFixture::Attach(const UiProject& p) {
  // Frees the tree from two loads back and keeps the last one until the handler has switched.
  oldProject = std::move(project);
  project = std::make_unique<CGUI_Project>();
  const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
  // A failed assertion only leaves Attach: the handler keeps its earlier tree and the test body
  // runs on.
  ASSERT_EQ(project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
  ui->AttachProject(project.get());
}

std::u16string UIEventFixture::TextOf(int32_t id) {
  CGUI_Widget* w = W(id);
  // Bracketed answers keep a wrong id or kind from passing as an empty text, and the kind checks
  // make the casts below valid.
  if (!w) return u"<missing>";
  if (w->GetKind() == GUI_KIND_TEXTAREA) return static_cast<CGUI_TextArea*>(w)->GetText();
  if (w->GetKind() == GUI_KIND_TEXTBOX) return static_cast<CGUI_TextBox*>(w)->GetText();
  return u"<not text>";
}

}  // namespace hx::test
