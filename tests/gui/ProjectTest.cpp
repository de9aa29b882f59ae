// UI project loader: tree building from written files, versions, pictures and masks, fonts,
// log texts, and bad input (faults and truncation at every field boundary).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "gui/Button.h"
#include "gui/Panel.h"
#include "gui/HitMask.h"
#include "gui/ProgressBar.h"
#include "gui/Project.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "tests/common/GuiFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {
namespace {

using hx::data::UiProject;
using hx::data::UiRecord;

// Corners are inclusive, so 0, 0, 99, 19 means 100 by 20 pixels. Other fields keep what
// UiRecord::Tag gives them, and a test sets just the ones it checks.
UiRecord Widget(uint32_t tag, int32_t id, float x0, float y0, float x1, float y1) {
  UiRecord r = UiRecord::Tag(tag);
  r.header.id = id;
  r.header.Rect(x0, y0, x1, y1);
  return r;
}

// 100, button A, 100, text box B, 101, window C, 9, 101.
UiProject NestedProject() {
  // A tag 100 right after a widget opens the list of that widget's children and 101 closes it. So
  // B goes below A, while C, after the inner 101, is again a child of the root. The record with
  // tag 9 adds no child.
  UiProject p;
  p.version = 1;
  p.records.push_back(UiRecord::Tag(100));
  p.records.push_back(Widget(1, 10, 0, 0, 99, 19));
  p.records.push_back(UiRecord::Tag(100));
  UiRecord box = Widget(8, 11, 0, 20, 199, 39);
  box.text.charLimit = 20;
  box.text.textColour = 0xff00ff00;
  p.records.push_back(box);
  p.records.push_back(UiRecord::Tag(101));
  UiRecord window = Widget(13, 12, 300, 300, 331, 331);
  window.layers = 2;
  window.captionSpace = 0;
  window.outlineColour = 0xff123456;
  p.records.push_back(window);
  p.records.push_back(UiRecord::Tag(9));
  p.records.push_back(UiRecord::Tag(101));
  return p;
}

class ProjectTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    fileSystem.AddSearchDir(dir.Path().c_str());
    log.SetSink(&sink);
    project = std::make_unique<CGUI_Project>();
    project->SetLog(&log);
  }
  void TearDown() override {
    // The project goes first, while the log it points to and the objects of the base fixture still
    // exist. The sink is detached before the base is torn down.
    project.reset();
    log.SetSink(nullptr);
    GuiFixture::TearDown();
  }
  // Returns the loader's result, 1 for loaded and 0 for refused. An expected version of 0 accepts
  // any version; another value has to match.
  int LoadBytes(const std::vector<uint8_t>& bytes, uint32_t expected = 0) {
    return project->LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, expected);
  }
  int Load(const UiProject& p, uint32_t expected = 0) { return LoadBytes(hx::data::WriteUiProject(p), expected); }

  CBRG_Log log;
  LineSink sink;
  std::unique_ptr<CGUI_Project> project;
};

// The scroll bar goes in right after the opening tag, so the root's children are bar, A and C at
// 0, 1 and 2. Each kind is checked by values from its own part of the record, so a reader that
// loses its place in one record shows up in the next.
TEST_F(ProjectTest, NestedTagsBuildTheTreeWithPerKindConstruction) {
  UiProject p = NestedProject();
  p.styles[0].colour = 0xff0000ff;
  p.styles[5].colour = 0xff00ff00;
  UiRecord bar = Widget(4, 13, 400, 0, 415, 99);
  p.records.insert(p.records.begin() + 1, bar);  // inside the first group, before A
  ASSERT_EQ(Load(p, 1), 1);
  CGUI_Widget* root = project->GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetKind(), GUI_KIND_ROOT);
  EXPECT_TRUE(root->IsGroup());
  ASSERT_EQ(root->GetChildList().size(), 3u);
  CGUI_Widget* a = root->GetChildList()[1].get();
  CGUI_Widget* c = root->GetChildList()[2].get();
  EXPECT_EQ(a->GetId(), 10);
  EXPECT_EQ(a->GetKind(), GUI_KIND_BUTTON);
  EXPECT_EQ(static_cast<CGUI_Button*>(a)->GetPressState(), CGUI_Button::kReleased);
  ASSERT_EQ(a->GetChildList().size(), 1u);
  auto* b = dynamic_cast<CGUI_TextBox*>(a->GetChildList()[0].get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetId(), 11);
  EXPECT_EQ(b->GetCharLimit(), 20);
  EXPECT_EQ(b->GetTextColour(), 0xff00ff00u);
  EXPECT_EQ(b->GetFontHeight(), 14);
  EXPECT_EQ(b->GetFont(), project->TextContext().MainFont());
  auto* w = dynamic_cast<CGUI_Window*>(c);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetLayerCount(), 2);
  EXPECT_EQ(w->GetOutline()[0].colour, 0xff123456u);
  EXPECT_EQ(w->GetCaptionBox()->GetPicture(), project->TextContext().Space(0));
  EXPECT_EQ(w->GetCaptionBox()->GetCharLimit(), 1);
  EXPECT_EQ(w->GetCaptionBox()->GetFont(), project->TextContext().MiniFont());
  auto* scroll = dynamic_cast<CGUI_VScrollBar*>(root->GetChildList()[0].get());
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->GetMax(), 5);
  EXPECT_EQ(scroll->GetLowArrow()->GetColour(), 0xff0000ffu);
  EXPECT_EQ(scroll->GetTrack()->GetColour(), 0xff00ff00u);
  EXPECT_EQ(project->GetVersion(), 1u);
  EXPECT_EQ(root->FindById(11), b);
}

TEST_F(ProjectTest, ProgressBarsStartWithTheirRanges) {
  UiProject p;
  p.format = 4;
  p.records = {UiRecord::Tag(100), Widget(6, 1, 0, 0, 9, 99), Widget(7, 2, 0, 0, 99, 9)};
  p.records[2].fillSource = -1;
  ASSERT_EQ(Load(p), 1);
  auto* v = dynamic_cast<CGUI_ProgressBar*>(project->GetRoot()->FindById(1));
  auto* h = dynamic_cast<CGUI_ProgressBar*>(project->GetRoot()->FindById(2));
  ASSERT_TRUE(v && h);
  EXPECT_EQ(v->GetMax(), 10);
  EXPECT_EQ(v->GetValue(), 5);
  EXPECT_EQ(h->GetMax(), 5);
  EXPECT_EQ(h->GetValue(), 4);
}

// A widget joins the tree through an open group. Without a 100 before it the record is still read,
// but it is kept among the loose widgets, where FindById on the root cannot reach it.
TEST_F(ProjectTest, FirstWidgetWithoutGroupStaysOutsideTheTree) {
  UiProject p;
  p.records = {Widget(0, 7, 0, 0, 9, 9)};
  ASSERT_EQ(Load(p), 1);
  EXPECT_TRUE(project->GetRoot()->GetChildList().empty());
  ASSERT_EQ(project->GetLooseWidgets().size(), 1u);
  EXPECT_EQ(project->GetRoot()->FindById(7), nullptr);
}

struct VersionCase {
  const char* name;
  bool used;  // the object read a version-1 file before
  uint32_t expected;
  int result;
};

class ProjectVersionTest : public ProjectTest, public ::testing::WithParamInterface<VersionCase> {};

// A format 4 file brings no version of its own, so the check runs against the one the project
// already holds. Asked for version 1, a fresh project refuses the file and one that has read a
// version 1 file accepts it.
TEST_P(ProjectVersionTest, FormatFourTakesThePreviousVersion) {
  const VersionCase& c = GetParam();
  if (c.used) {
    UiProject first;
    first.version = 1;
    ASSERT_EQ(Load(first), 1);
  }
  UiProject p;
  p.format = 4;
  EXPECT_EQ(Load(p, c.expected), c.result);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProjectVersionTest,
                         ::testing::Values(VersionCase{"FreshAny", false, 0, 1}, VersionCase{"FreshOne", false, 1, 0},
                                           VersionCase{"UsedAny", true, 0, 1}, VersionCase{"UsedOne", true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The version has to be compared before the old tree is given up. The second file says 3 where 2
// is asked for, so the load returns 0 and a caller's root pointer stays valid.
TEST_F(ProjectTest, VersionMismatchIsRefusedAndKeepsTheTree) {
  UiProject p = NestedProject();
  p.version = 2;
  ASSERT_EQ(Load(p, 2), 1);
  CGUI_Widget* root = project->GetRoot();
  p.version = 3;
  EXPECT_EQ(Load(p, 2), 0);
  EXPECT_EQ(project->GetRoot(), root);
  EXPECT_EQ(project->GetVersion(), 2u);
}

TEST_F(ProjectTest, MissingFileIsRefused) {
  EXPECT_EQ(project->Load((dir.Path() + "/none.bin").c_str(), &renderer, nullptr, 0), 0);
}

// The source number says which set the picture index refers to: 0 is the first list, 2 the second
// and 3 the character spaces. An index outside its set, as in d, gives no picture and a log line
// but does not fail the load.
TEST_F(ProjectTest, PicturesMasksAndSourcesByName) {
  SolidTexture("abc", 0xffff0000);
  SolidTexture("pic.tga", 0xff00ff00);
  SolidTexture("two.tga", 0xff0000ff);
  MaskRecord mask;
  mask.width = 8;
  mask.height = 1;
  mask.bits = {0xf0};
  dir.Write("pic.msk", WriteMask(mask));
  dir.Write("msk", WriteMask(mask));
  UiProject p;
  p.list1 = {"pic.tga", "abc"};
  p.list2 = {"two.tga"};
  UiRecord a = Widget(0, 1, 0, 0, 7, 0);
  a.header.source = 0;
  UiRecord b = Widget(0, 2, 0, 0, 7, 0);
  b.header.source = 2;
  UiRecord c = Widget(0, 3, 0, 0, 7, 0);
  c.header.source = 3;
  c.header.picture = 6;
  UiRecord d = Widget(0, 4, 0, 0, 7, 0);
  d.header.source = 0;
  d.header.picture = 20;  // outside list 1
  p.records = {UiRecord::Tag(100), a, b, c, d};
  ASSERT_EQ(Load(p), 1);
  ASSERT_NE(project->GetPicture1(0), nullptr);
  ASSERT_NE(project->GetHitMask(0), nullptr);
  EXPECT_TRUE(project->GetHitMask(0)->IsSolid(0, 0));
  ASSERT_NE(project->GetHitMask(1), nullptr);  // "abc" -> "msk"
  // The last three characters are replaced by msk without looking for a dot: pic.tga gives
  // pic.msk, and abc loses its whole name. A name shorter than three characters gives an empty
  // mask name.
  EXPECT_EQ(CGUI_Project::MaskName("abc"), "msk");
  EXPECT_EQ(CGUI_Project::MaskName("ab"), "");
  CGUI_Widget* root = project->GetRoot();
  EXPECT_EQ(root->FindById(1)->GetPicture(), project->GetPicture1(0));
  EXPECT_EQ(root->FindById(1)->GetMaskState(), 0);
  EXPECT_EQ(root->FindById(2)->GetPicture(), project->GetPicture2(0));
  EXPECT_EQ(root->FindById(2)->GetMaskState(), -1);
  EXPECT_EQ(root->FindById(3)->GetPicture(), project->TextContext().Space(6));
  EXPECT_EQ(root->FindById(4)->GetPicture(), nullptr);
  EXPECT_TRUE(sink.Contains("picture 20 of source 0 out of range"));
}

// Lists read by LoadPictureLists take the place of those in the next project file, so the first
// load ignores other.tga and clears the flag. The second load takes the name from the file; no
// such picture exists, so slot 0 becomes null although the load succeeds.
TEST_F(ProjectTest, PreloadedListsSurviveTheNextLoadOnce) {
  SolidTexture("pic.tga", 0xff00ff00);
  dir.Write("list1.txt", hx::data::WritePictureList({"pic.tga"}));
  ASSERT_EQ(project->LoadPictureLists(&renderer, (dir.Path() + "/list1.txt").c_str(), nullptr), 1);
  TextureRecord* pic = project->GetPicture1(0);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(project->IsPreloaded(), 1);
  UiProject p;
  p.list1 = {"other.tga"};
  ASSERT_EQ(Load(p), 1);
  EXPECT_EQ(project->GetPicture1(0), pic);
  EXPECT_EQ(project->IsPreloaded(), 0);
  ASSERT_EQ(Load(p), 1);  // not preloaded: released and re-read
  EXPECT_EQ(project->GetPicture1(0), nullptr);
}

// The character spaces are made by the first load and reused by the next, so the texture pointer
// must not change.
TEST_F(ProjectTest, SecondLoadKeepsTheSpacesAndLogsInOrder) {
  ASSERT_EQ(Load(NestedProject()), 1);
  TextureRecord* space = project->TextContext().Space(3);
  auto* texture = space->texture;
  const std::vector<std::string> first = sink.lines;
  sink.lines.clear();
  ASSERT_EQ(Load(NestedProject()), 1);
  EXPECT_EQ(project->TextContext().Space(3)->texture, texture);
  EXPECT_FALSE(sink.Contains("Creating Char Space"));
  // First load: seven spaces, then the DC, DIB, fonts and selection in that order.
  std::vector<std::string> order;
  // A line counts when it starts with a key, and keys are collected in log order. All seven space
  // lines match the first key, so its 0 is not the index of a space. They fill entries 0 to 6 and
  // nine more lines follow, which gives 16.
  for (const std::string& line : first)
    for (const char* key : {"Creating Char Space 0 Success", "DC creation success", "DIB Success", "BitMap Ptr Success",
                            "Selected CharSet is 0", "Selected Char Size is 14", "Font name after enumeration",
                            "m_FontType name", "m_MiniFontType name", "Select Object Success"})
      if (line.find(key) == 0) order.push_back(key);
  ASSERT_EQ(order.size(), 16u);
  EXPECT_EQ(order[7], "DC creation success");
  EXPECT_EQ(order[15], "Select Object Success");
  EXPECT_EQ(order[13], "m_FontType name");
}

// The character set takes effect at the next load, so each SetCharSet is followed by one. An empty
// face name still has to yield a main font, and going back to 0 has to bring Arial back.
TEST_F(ProjectTest, CharacterSetPicksTheFace) {
  project->SetCharSet(136);
  ASSERT_EQ(Load(UiProject()), 1);
  EXPECT_TRUE(sink.Contains("Selected CharSet is 136"));
  EXPECT_EQ(project->GetMainFace(), "");  // no entry with id 136: the face is empty
  ASSERT_NE(project->TextContext().MainFont(), nullptr);
  EXPECT_TRUE(sink.Contains("MingLiu or PMingLiu Font Found"));
  project->SetCharSet(0);
  ASSERT_EQ(Load(UiProject()), 1);
  EXPECT_EQ(project->GetMainFace(), "Arial");
  EXPECT_EQ(project->GetMiniFace(), "Arial");
}

TEST_F(ProjectTest, FontListFromTheWorkingFolder) {
  dir.Write("FontList.dat", hx::data::WriteFontList({{136, "PMingLiU"}, {0, ""}, {0, "Tahoma"}}));
  // The constructor reads FontList.dat from the working folder, so the file must be written and
  // the folder changed before fresh is created. The entry with an empty name keeps its place.
  WorkingFolder folder(dir.Path());
  CGUI_Project fresh;
  ASSERT_EQ(fresh.GetFontList().size(), 3u);
  EXPECT_EQ(fresh.GetFontList()[0].name, "PMingLiU");
  EXPECT_EQ(fresh.GetFontList()[1].length, 0);
  EXPECT_EQ(fresh.GetFontList()[2].name, "Tahoma");
}

TEST(ProjectFontList, MissingFileGivesArial) {
  TempDir empty;
  WorkingFolder folder(empty.Path());
  CGUI_Project fresh;
  ASSERT_EQ(fresh.GetFontList().size(), 1u);
  EXPECT_EQ(fresh.GetFontList()[0].name, "Arial");
  EXPECT_EQ(fresh.GetFontList()[0].length, 5);
}

struct FontListCase {
  const char* name;
  std::string text;
  size_t entries;
  std::string lastName;
};

class FontListBadInput : public ::testing::TestWithParam<FontListCase> {};

// Each entry is an id, a length and a name of that length. The first faulty entry ends the list
// and the good ones before it stay. The last name is compared just when there is one, because
// back() on an empty vector is undefined.
TEST_P(FontListBadInput, EndsTheListAtTheFault) {
  const FontListCase& c = GetParam();
  CBRG_Log log;
  LineSink sink;
  log.SetSink(&sink);
  const auto list = CGUI_Project::ParseFontList(c.text.data(), c.text.size(), &log);
  log.SetSink(nullptr);
  ASSERT_EQ(list.size(), c.entries);
  if (!list.empty()) {
    EXPECT_EQ(list.back().name, c.lastName);
  }
}

// A name may have 259 characters, and 260 is refused. CutName promises 9 characters but holds 3,
// so the whole entry is dropped. The explicit size 8 keeps the bytes behind the zero, which a
// plain literal would lose; the name read from them ends at the zero.
INSTANTIATE_TEST_SUITE_P(
    Faults, FontListBadInput,
    ::testing::Values(FontListCase{"Negative", "0 5 Arial\n1 -1 x\n", 1, "Arial"},
                      FontListCase{"TooLong", "0 5 Arial\n1 260 " + std::string(260, 'a') + "\n", 1, "Arial"},
                      FontListCase{"Longest", "1 259 " + std::string(259, 'a') + "\n", 1, std::string(259, 'a')},
                      FontListCase{"CutName", "0 5 Arial\n1 9 Tah", 1, "Arial"},
                      FontListCase{"NoLength", "0 5 Arial\n7", 1, "Arial"},
                      FontListCase{"Garbage", "x y z", 0, ""},
                      FontListCase{"EmbeddedZero", std::string("0 3 a\0b\n", 8), 1, "a"}),
    [](const auto& info) { return std::string(info.param.name); });


struct PictureListCase {
  const char* name;
  std::string text;
  bool ok;
  std::vector<std::string> names;
};

class PictureListBadInput : public ::testing::TestWithParam<PictureListCase> {};

TEST_P(PictureListBadInput, BoundsCountsAndNames) {
  const PictureListCase& c = GetParam();
  std::vector<std::string> names;
  EXPECT_EQ(CGUI_Project::ParsePictureList(c.text.data(), c.text.size(), 3, &names, nullptr), c.ok);
  EXPECT_EQ(names, c.names);
}

// The count is an upper limit: 5 with two names gives two, and three slots take three of five
// names. A name that is too long or holds a zero becomes empty but keeps its slot, because records
// refer to pictures by index: in LongName, b has to stay at 1.
INSTANTIATE_TEST_SUITE_P(
    Faults, PictureListBadInput,
    ::testing::Values(PictureListCase{"Plain", hx::data::WritePictureList({"a.tga", "b.tga"}), true, {"a.tga", "b.tga"}},
                      PictureListCase{"Empty", "", false, {}}, PictureListCase{"Negative", "-2\na\nb\n", false, {}},
                      PictureListCase{"NoNumber", "x\na\n", false, {}},
                      PictureListCase{"CountPastNames", "5\na\nb\n", true, {"a", "b"}},
                      PictureListCase{"MoreThanSlots", "5\na\nb\nc\nd\ne\n", true, {"a", "b", "c"}},
                      PictureListCase{"HugeCount", "99999999999\na\n", true, {"a"}},
                      PictureListCase{"LongName", "2\n" + std::string(260, 'x') + "\nb\n", true, {"", "b"}},
                      PictureListCase{"ZeroInName", std::string("1\na\0b\n", 6), true, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectTest, MissingPictureListIsReported) {
  EXPECT_EQ(project->LoadPictureLists(&renderer, (dir.Path() + "/none.txt").c_str(), nullptr), 0);
  EXPECT_TRUE(sink.Contains("picture list"));
  // The flag is set although the call returned 0, so it does not tell whether a list was read.
  EXPECT_EQ(project->IsPreloaded(), 1);
}

// ---- Project file faults

TEST_F(ProjectTest, TruncationAtEveryBoundaryNeverAttachesHalfWidgets) {
  const std::vector<uint8_t> whole = hx::data::WriteUiProject(NestedProject());
  // Both picture lists are empty and add no names, so the fixed part ends at 12 + 4 + 4 + 880 =
  // 900 bytes. A file cut before that is refused; one cut later loads with the records that are
  // complete.
  const size_t headerEnd = 12 + 4 + 4 + 20 * 44;
  for (size_t cut = 0; cut < whole.size(); cut += 1) {
    // This is the fixture's project, not a new one, so each successful cut also replaces the tree
    // of the one before.
    CGUI_Project* fresh = project.get();
    std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const int result = fresh->LoadFromMemory(part.data(), part.size(), &renderer, nullptr, 0);
    ASSERT_EQ(result, cut >= headerEnd ? 1 : 0) << cut;
    if (!result) continue;
    // Every attached widget was read whole: ids are among the written ones.
    CGUI_Widget* root = fresh->GetRoot();
    for (const auto& child : root->GetChildList()) EXPECT_TRUE(child->GetId() == 10 || child->GetId() == 12) << cut;
  }
}

// The lists end at index 22 and 8, both past their slots. Widget 5 is found only if the loader
// still steps over the bytes of the dropped names; otherwise it would read the records from the
// wrong place.
TEST_F(ProjectTest, ExtraPictureNamesAreDropped) {
  UiProject p;
  for (int i = 0; i < 23; ++i) p.list1.push_back("n" + std::to_string(i) + ".tga");
  for (int i = 0; i < 9; ++i) p.list2.push_back("m" + std::to_string(i) + ".tga");
  p.records = {UiRecord::Tag(100), Widget(0, 5, 0, 0, 9, 9)};
  ASSERT_EQ(Load(p), 1);
  EXPECT_TRUE(sink.Contains("picture name 22 of list 1"));
  EXPECT_TRUE(sink.Contains("picture name 8 of list 2"));
  EXPECT_NE(project->GetRoot()->FindById(5), nullptr);
}

TEST_F(ProjectTest, CountsBeyondTheFileAreRefused) {
  std::vector<uint8_t> bytes = hx::data::WriteUiProject(NestedProject());
  platform::StoreU32LE(bytes.data() + 12, 0xffffffffu);
  EXPECT_EQ(LoadBytes(bytes), 0);
  EXPECT_TRUE(sink.Contains("too short for its picture names"));
}

TEST_F(ProjectTest, UnterminatedNamesAreBounded) {
  UiProject p;
  p.list1 = {std::string(49, 'x')};
  std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
  // The first name starts at byte 16, after the count, and its field is 50 bytes long, so byte 65
  // held the terminating zero. Reading has to stop at the end of the field, not at the next zero.
  bytes[16 + 49] = 'y';  // no terminator in the 50 bytes
  EXPECT_EQ(LoadBytes(bytes), 1);
}

// Each round opens a group inside the widget of the round before, so id n sits n levels deep. The
// load still returns 1: widget 64 stays in the tree, and deeper ones are left out and logged.
TEST_F(ProjectTest, DeepNestingIsRefused) {
  UiProject p;
  for (int i = 0; i < 70; ++i) {
    p.records.push_back(UiRecord::Tag(100));
    p.records.push_back(Widget(0, i + 1, 0, 0, 9, 9));
  }
  ASSERT_EQ(Load(p), 1);
  EXPECT_TRUE(sink.Contains("nesting deeper than 64"));
  EXPECT_NE(project->GetRoot()->FindById(64), nullptr);
  EXPECT_EQ(project->GetRoot()->FindById(66), nullptr);
}

// Values are held within -32768 and 32768, texture coordinates as well as corners. A NaN becomes
// 0; it needs its own check, because ordered comparisons with NaN are false and a plain clamp can
// let it through.
TEST_F(ProjectTest, WildCoordinatesAreClamped) {
  UiProject p;
  UiRecord r = Widget(0, 1, 0, 0, 9, 9);
  r.header.corners[1][0] = 1e9f;
  r.header.corners[3][1] = std::nanf("");
  r.uv[0] = -INFINITY;
  p.records = {UiRecord::Tag(100), r};
  ASSERT_EQ(Load(p), 1);
  const GUIQuad& q = project->GetRoot()->FindById(1)->GetQuad();
  EXPECT_EQ(q.v[1].x, 32768.0f);
  EXPECT_EQ(q.v[3].y, 0.0f);
  EXPECT_EQ(q.v[0].u, -32768.0f);
  EXPECT_TRUE(sink.Contains("clamped"));
}

// The spaces run from 0 to 6, so 7 and the caption's 9 lie outside, and list 2 has no picture 8. A
// bad index costs the widget its picture, not its place in the tree.
TEST_F(ProjectTest, BadPictureSourcesGiveNoPicture) {
  UiProject p;
  UiRecord a = Widget(0, 1, 0, 0, 9, 9);
  a.header.source = 3;
  a.header.picture = 7;
  UiRecord b = Widget(0, 2, 0, 0, 9, 9);
  b.header.source = 2;
  b.header.picture = 8;
  UiRecord w = Widget(13, 3, 0, 0, 31, 31);
  w.captionSpace = 9;
  p.records = {UiRecord::Tag(100), a, b, w};
  ASSERT_EQ(Load(p), 1);
  EXPECT_EQ(project->GetRoot()->FindById(1)->GetPicture(), nullptr);
  EXPECT_EQ(project->GetRoot()->FindById(2)->GetPicture(), nullptr);
  EXPECT_EQ(static_cast<CGUI_Window*>(project->GetRoot()->FindById(3))->GetCaptionBox()->GetPicture(), nullptr);
}

TEST_F(ProjectTest, TextAreaReadsItsTextPartAndScrollBar) {
  UiProject p;
  UiRecord area = Widget(10, 4, 0, 0, 199, 99);
  area.textHeader.Rect(0, 0, 199, 99);
  // The id 40 is written to tell the file's value from the fixed one: the loader replaces it with
  // kTextPartId, while the area itself keeps 4 from its main header.
  area.textHeader.id = 40;
  area.text.maxLines = 5;
  area.scrollBar = 2;
  p.records = {UiRecord::Tag(100), area};
  ASSERT_EQ(Load(p), 1);
  auto* a = dynamic_cast<CGUI_TextArea*>(project->GetRoot()->FindById(4));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetTextBox()->GetId(), CGUI_TextArea::kTextPartId);  // the area routes its part's events by it
  EXPECT_EQ(a->GetTextBox()->GetMaxLines(), 5);
  ASSERT_NE(a->GetScrollBar(), nullptr);
  EXPECT_EQ(a->GetScrollSide(), 2);
}

}  // namespace
}  // namespace hx::test
