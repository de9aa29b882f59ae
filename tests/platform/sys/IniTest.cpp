// INI profile functions against the behaviour of the Windows profile functions.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <ostream>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/sys/Sys.h"
#include "tests/common/TempDir.h"

namespace {

using platform::DWORD;
using platform::UINT;

// Longer than the output buffers of the tests that read it, so the value must be cut there, while
// a rewrite has to keep the whole line.
const std::string kLong(300, 'L');

// Defined after kLong and before the tables that use it, since globals in one file are initialized
// in order of definition. Only the Width line has blanks around its equals sign, so writing its
// own value back still changes bytes.
const std::string kSample =
    "; settings written by hand\r\n"
    "[Init]\r\n"
    "Width = 800\r\n"
    "neg=-5\r\n"
    "garbage=abc\r\n"
    "mixed=12abc\r\n"
    "hex=0x1A\r\n"
    "HEXU=0X1f\r\n"
    "plus=+7\r\n"
    "hexonly=0x\r\n"
    "quoted=\"  spaced  \"\r\n"
    "empty=\r\n"
    "long=" + kLong + "\r\n"
    "\r\n"
    "[Other]\r\n"
    "key=other value\r\n";

// Writes a new sample file before each test, so tests may change or remove it freely.
class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { path = dir.Write("settings.ini", kSample); }
  hx::test::TempDir dir;
  std::string path;
};

// ---- Reading strings --------------------------------------------------------------------

struct StringRow {
  const char* name;
  const char* section;
  const char* key;
  const char* defaultValue;
  // Size told to the function, which may be less than the test's 128-byte array but never more.
  DWORD size;
  // Its length is also the count the call must return.
  std::string expected;
};
void PrintTo(const StringRow& row, std::ostream* os) { *os << row.name; }

// Sizes include the terminator: 3 leaves room for "80", and 1 for nothing but the zero. An empty
// value counts as found, so the default is used only when the key or its section is absent.
const StringRow kStringRows[] = {
    {"Plain", "Init", "Width", "d", 64, "800"},
    {"SectionAndKeyCaseBlind", "iNIT", "WIDTH", "d", 64, "800"},
    {"MissingKeyGivesDefault", "Init", "missing", "dflt", 64, "dflt"},
    {"MissingSectionGivesDefault", "Nowhere", "Width", "dflt", 64, "dflt"},
    {"NullDefaultGivesEmpty", "Init", "missing", nullptr, 64, ""},
    {"DefaultLosesTrailingBlanks", "Init", "missing", "dflt   ", 64, "dflt"},
    {"QuotesAreRemoved", "Init", "quoted", "d", 64, "  spaced  "},
    {"EmptyValueIsNotTheDefault", "Init", "empty", "dflt", 64, ""},
    {"ValueCutToBuffer", "Init", "Width", "d", 3, "80"},
    {"LongValueCutToBuffer", "Init", "long", "d", 64, std::string(63, 'L')},
    {"BufferOfOne", "Init", "Width", "d", 1, ""},
    {"KeyOfOtherSectionNotSeen", "Init", "key", "dflt", 64, "dflt"},
    {"OtherSection", "other", "KEY", "d", 64, "other value"},
    {"DefaultCutToBuffer", "Init", "missing", "default", 4, "def"},
};

// IniTest is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class IniStringTable : public IniTest, public ::testing::WithParamInterface<StringRow> {};

TEST_P(IniStringTable, ReadsLikeWindows) {
  const StringRow& row = GetParam();
  char out[128];
  // Fills the array with a marker so that a write beyond row.size shows up in the loop below.
  std::memset(out, '#', sizeof(out));
  DWORD n = platform::GetPrivateProfileStringA(row.section, row.key, row.defaultValue, out, row.size, path.c_str());
  EXPECT_EQ(std::string(out), row.expected);
  EXPECT_EQ(n, row.expected.size());
  for (size_t i = row.size; i < sizeof(out); ++i) ASSERT_EQ(out[i], '#') << "written past the buffer at " << i;
}

INSTANTIATE_TEST_SUITE_P(Ini, IniStringTable, ::testing::ValuesIn(kStringRows),
                         [](const auto& info) { return std::string(info.param.name); });

// How lines are read: a value comes from the first section of its name only, and lines that
// are comments, blank or without '=' are no keys.
struct LineRow {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  // "dflt" stands for a key not found, since the test passes it as the default.
  const char* expected;
};
void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }

// Each text holds one departure from the plain form. In "v\r\r\n" both carriage returns belong to
// the line end, and a quote is removed only together with a matching one at the other end.
const LineRow kLineRows[] = {
    {"FirstOfTwoSectionsOfOneName", "[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n", "A", "k", "1"},
    {"KeyOnlyInALaterSectionOfTheNameNotSeen", "[A]\nx=1\n[A]\nk=3\n", "A", "k", "dflt"},
    {"KeyAfterTheSectionEndedNotSeen", "[A]\nx=1\n[B]\nk=2\n", "A", "k", "dflt"},
    {"KeyBeforeAnySectionNotSeen", "k=0\n[A]\nx=1\n", "A", "k", "dflt"},
    {"SemicolonCommentIsNoKey", "[A]\n;k=1\nk=2\n", "A", "k", "2"},
    {"HashCommentIsNoKey", "[A]\n  #k=1\n", "A", "k", "dflt"},
    {"LineWithoutEqualsIsNoKey", "[A]\nk\nk=5\n", "A", "k", "5"},
    {"SectionNameTrimmed", "[ A \t]\nk=1\n", "A", "k", "1"},
    {"SectionWithoutCloseTakesTheLine", "[A\nk=1\n", "A", "k", "1"},
    {"KeyNameTrimmedValueSplitAtFirstEquals", "[A]\n\t k \t= a=b \n", "A", "k", "a=b"},
    {"SingleQuotesRemoved", "[A]\nk=' x '\n", "A", "k", " x "},
    {"UnmatchedQuoteKept", "[A]\nk=\"x'\n", "A", "k", "\"x'"},
    {"CarriageReturnsEndTheValue", "[A]\r\nk=v\r\r\n", "A", "k", "v"},
    {"LastLineWithoutLineEnd", "[A]\nk=end", "A", "k", "end"},
    {"EmptyFileGivesTheDefault", "", "A", "k", "dflt"},
};

// Has no sample file, because every row brings its own text.
class IniLineTable : public ::testing::TestWithParam<LineRow> {
 protected:
  hx::test::TempDir dir;
};

TEST_P(IniLineTable, ValueComesFromTheFirstSectionOfItsNameOnly) {
  const LineRow& row = GetParam();
  const std::string path = dir.Write("lines.ini", row.text);
  char out[64];
  DWORD n = platform::GetPrivateProfileStringA(row.section, row.key, "dflt", out, sizeof(out), path.c_str());
  EXPECT_STREQ(out, row.expected);
  EXPECT_EQ(n, std::strlen(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Ini, IniLineTable, ::testing::ValuesIn(kLineRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing file is treated like a missing key: the default is copied and its length, 4, returned.
TEST_F(IniTest, MissingFileGivesTheDefault) {
  char out[16];
  EXPECT_EQ(platform::GetPrivateProfileStringA("Init", "Width", "dflt", out, sizeof(out), dir.File("none.ini").c_str()), 4u);
  EXPECT_STREQ(out, "dflt");
  EXPECT_EQ(platform::GetPrivateProfileIntA("Init", "Width", 9, dir.File("none.ini").c_str()), 9u);
}

TEST_F(IniTest, ProfileFileAnswersFromTheFileAsItWasRead) {
  // Must be constructed before the write and the removal below: the values expected later are the
  // old ones, 800 and not 1024, which can only come from memory.
  const platform::ProfileFile file(path.c_str());
  ASSERT_EQ(platform::WritePrivateProfileStringA("Init", "Width", "1024", path.c_str()), 1);
  std::filesystem::remove(path);
  EXPECT_EQ(file.GetInt("INIT", "width", 0), 800u);
  // Negative values come back as the unsigned number with the same bits, here 0xFFFFFFFB.
  EXPECT_EQ(file.GetInt("Init", "neg", 0), static_cast<UINT>(-5));
  EXPECT_EQ(file.GetInt("Init", "absent", 9), 9u);
  char out[32];
  EXPECT_EQ(file.GetString("Other", "key", "d", out, sizeof(out)), 11u);
  EXPECT_STREQ(out, "other value");
  // Size 4 leaves three characters of the unquoted value, whose two leading blanks count.
  EXPECT_EQ(file.GetString("Init", "quoted", "d", out, 4), 3u);
  EXPECT_STREQ(out, "  s");
  const platform::ProfileFile missing(dir.File("none.ini").c_str());
  EXPECT_EQ(missing.GetInt("Init", "Width", 7), 7u);
  // The default loses its blanks on both sides, so " dflt " has length 4.
  EXPECT_EQ(missing.GetString("Init", "Width", " dflt ", out, sizeof(out)), 4u);
  EXPECT_STREQ(out, "dflt");
}

// Not even a terminator may be written when the size is zero.
TEST_F(IniTest, SizeZeroCopiesNothing) {
  char out[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(platform::GetPrivateProfileStringA("Init", "Width", "d", out, 0, path.c_str()), 0u);
  EXPECT_EQ(out[0], '#');
}

TEST_F(IniTest, NullKeyListsTheKeysOfTheSection) {
  char out[256];
  DWORD n = platform::GetPrivateProfileStringA("init", nullptr, "d", out, sizeof(out), path.c_str());
  // Each key ends with a zero and the list with one more, which the literal adds by itself. The
  // count returned includes the zeros of the keys but not the last one, hence sizeof - 1.
  const char expected[] = "Width\0neg\0garbage\0mixed\0hex\0HEXU\0plus\0hexonly\0quoted\0empty\0long\0";
  ASSERT_EQ(n, sizeof(expected) - 1);
  EXPECT_EQ(std::string(out, n + 1), std::string(expected, sizeof(expected)));
}

TEST_F(IniTest, KeyListCutToBufferEndsWithTwoZeros) {
  char out[16];
  std::memset(out, '#', sizeof(out));
  // Ten bytes hold eight characters of the list and the two closing zeros, so the second key is
  // cut to "ne".
  DWORD n = platform::GetPrivateProfileStringA("Init", nullptr, "d", out, 10, path.c_str());
  EXPECT_EQ(n, 8u);  // size - 2, as Windows reports a cut list
  EXPECT_EQ(std::string(out, 10), std::string("Width\0ne\0\0", 10));
  EXPECT_EQ(out[10], '#');
}

TEST_F(IniTest, NullSectionListsTheSections) {
  char out[64];
  DWORD n = platform::GetPrivateProfileStringA(nullptr, nullptr, "d", out, sizeof(out), path.c_str());
  // "Init" and "Other" with a zero each make 5 + 6 = 11; the closing zero is not counted but is
  // compared below.
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(std::string(out, n + 1), std::string("Init\0Other\0\0", 12));
}

// The default "d" plays no part in listing keys: an unknown section gives an empty list.
TEST_F(IniTest, KeyListOfMissingSectionIsEmpty) {
  char out[8] = "xxxxxxx";
  EXPECT_EQ(platform::GetPrivateProfileStringA("None", nullptr, "d", out, sizeof(out), path.c_str()), 0u);
  EXPECT_EQ(out[0], '\0');
}

// ---- Reading integers -------------------------------------------------------------------

struct IntRow {
  const char* key;
  // Signed, so that a default of -1 can be passed; it comes back as 0xFFFFFFFF.
  int32_t defaultValue;
  UINT expected;
};
void PrintTo(const IntRow& row, std::ostream* os) { *os << row.key; }

// Parsing stops at the first character that does not fit: 12abc gives 12, and abc gives 0 rather
// than the default. The default is for absent and empty values only, as the 42 rows show.
const IntRow kIntRows[] = {
    {"Width", 1, 800},     {"neg", 1, 0xFFFFFFFBu}, {"garbage", 1, 0},        {"mixed", 1, 12},
    {"hex", 1, 26},        {"HEXU", 1, 31},         {"plus", 1, 7},           {"hexonly", 1, 0},
    {"empty", 42, 42},     {"missing", 42, 42},     {"missing", -1, 0xFFFFFFFFu},
};

class IniIntTable : public IniTest, public ::testing::WithParamInterface<IntRow> {};

TEST_P(IniIntTable, ParsesLikeWindows) {
  EXPECT_EQ(platform::GetPrivateProfileIntA("INIT", GetParam().key, GetParam().defaultValue, path.c_str()),
            GetParam().expected);
}

// Keeps the numbered test names, because "missing" occurs twice and parameter names must be
// unique.
INSTANTIATE_TEST_SUITE_P(Ini, IniIntTable, ::testing::ValuesIn(kIntRows));

// ---- Writing ----------------------------------------------------------------------------

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match only. Text that is not found is recorded as a failure, so an expected
  // value cannot silently equal the unchanged input.
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(IniTest, WriteChangesOneLineAndKeepsEveryOtherByteForByte) {
  ASSERT_EQ(platform::WritePrivateProfileStringA("INIT", "width", "1024", path.c_str()), 1);
  std::string after = dir.Read("settings.ini");
  // Only the written line may differ; compare everything around it.
  size_t at = after.find("1024\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(after.substr(0, kSample.find("Width = 800")), kSample.substr(0, kSample.find("Width = 800")));
  // "1024\r\n" is six characters, so this compares everything from the next line on.
  EXPECT_EQ(after.substr(at + 6), kSample.substr(kSample.find("neg=-5")));
  EXPECT_EQ(platform::GetPrivateProfileIntA("Init", "Width", 0, path.c_str()), 1024u);
}

TEST_F(IniTest, WriteKeepsLineEndsOfEachLine) {
  // Mixes LF and CRLF and ends without a line end, so that normalizing any line, or closing the
  // last one, would show.
  const std::string mixed = "# lf line\n[S]\r\nk=1\nz=2\r\ntail";
  std::string file = dir.Write("mixed.ini", mixed);
  ASSERT_EQ(platform::WritePrivateProfileStringA("S", "z", "3", file.c_str()), 1);
  EXPECT_EQ(dir.Read("mixed.ini"), "# lf line\n[S]\r\nk=1\nz=3\r\ntail");
}

TEST_F(IniTest, NewKeyGoesAfterTheLastLineOfItsSection) {
  ASSERT_EQ(platform::WritePrivateProfileStringA("Init", "added", "yes", path.c_str()), 1);
  // The new line goes right after the last key, ahead of the blank line that separates the section
  // from [Other].
  std::string expected = Replace(kSample, "long=" + kLong + "\r\n", "long=" + kLong + "\r\nadded=yes\r\n");
  EXPECT_EQ(dir.Read("settings.ini"), expected);
}

TEST_F(IniTest, NewSectionIsAppendedAtTheEnd) {
  ASSERT_EQ(platform::WritePrivateProfileStringA("New", "a", "1", path.c_str()), 1);
  // The header and the key take the CRLF line ends the file already uses.
  EXPECT_EQ(dir.Read("settings.ini"), kSample + "[New]\r\na=1\r\n");
}

TEST_F(IniTest, NewLinesAfterALastLineWithoutLineEnd) {
  std::string file = dir.Write("open.ini", "[A]\r\nx=1");
  // The open last line has to be closed first, or the new header would run on from "x=1".
  ASSERT_EQ(platform::WritePrivateProfileStringA("B", "y", "2", file.c_str()), 1);
  EXPECT_EQ(dir.Read("open.ini"), "[A]\r\nx=1\r\n[B]\r\ny=2\r\n");
  std::string other = dir.Write("open2.ini", "[A]\nx=1");
  ASSERT_EQ(platform::WritePrivateProfileStringA("a", "z", "3", other.c_str()), 1);
  // In a file with LF line ends, both the closing of the old line and the new line use LF.
  EXPECT_EQ(dir.Read("open2.ini"), "[A]\nx=1\nz=3\n");
}

TEST_F(IniTest, WriteCreatesTheFile) {
  std::string file = dir.File("fresh.ini");
  ASSERT_EQ(platform::WritePrivateProfileStringA("PATH", "searchdir0", "Data", file.c_str()), 1);
  char out[16];
  // "NONE" as the default would show that the key was not found.
  platform::GetPrivateProfileStringA("path", "SEARCHDIR0", "NONE", out, sizeof(out), file.c_str());
  EXPECT_STREQ(out, "Data");
}

TEST_F(IniTest, WriteIntoAMissingFolderFails) {
  EXPECT_EQ(platform::WritePrivateProfileStringA("S", "k", "v", dir.File("no/such/dir.ini").c_str()), 0);
  // The missing folder must not be created along the way.
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

TEST_F(IniTest, NullValueDeletesOnlyThatKey) {
  ASSERT_EQ(platform::WritePrivateProfileStringA("init", "GARBAGE", nullptr, path.c_str()), 1);
  EXPECT_EQ(dir.Read("settings.ini"), Replace(kSample, "garbage=abc\r\n", ""));
  // Deleting a key that is not there counts as success and leaves the bytes as they are.
  ASSERT_EQ(platform::WritePrivateProfileStringA("Init", "nothere", nullptr, path.c_str()), 1);
  EXPECT_EQ(dir.Read("settings.ini"), Replace(kSample, "garbage=abc\r\n", ""));
}

TEST_F(IniTest, NullKeyDeletesTheWholeSection) {
  ASSERT_EQ(platform::WritePrivateProfileStringA("other", nullptr, nullptr, path.c_str()), 1);
  // The header goes together with its keys; [Other] is the last section, so the file ends where it
  // began.
  EXPECT_EQ(dir.Read("settings.ini"), kSample.substr(0, kSample.find("[Other]")));
}

TEST_F(IniTest, WrittenValueReadsBackThroughBackslashName) {
  std::filesystem::create_directories(dir.File("Cfg"));
  // Backslashes act as separators and CFG must find the existing folder Cfg, not create a second
  // one beside it. The read below uses yet another case for both folder and file.
  std::string file = dir.Path() + "\\CFG\\User.ini";
  ASSERT_EQ(platform::WritePrivateProfileStringA("S", "k", "v", file.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("Cfg/User.ini")));
  char out[4];
  platform::GetPrivateProfileStringA("S", "k", "", out, sizeof(out), (dir.Path() + "/cfg/USER.INI").c_str());
  EXPECT_STREQ(out, "v");
}

// ---- Rewriting only what changed --------------------------------------------------------

struct RewriteRow {
  const char* name;
  const char* file;  // under the test folder; "settings.ini" holds the sample
  const char* section;
  const char* key;
  const char* value;
  // Return value of the call: 1 for success, including when there was nothing to change, and 0 for
  // failure.
  int result;
  bool rewritten;        // the file is replaced by a new one (a new inode)
  std::string expected;  // the file's bytes after the call
};
void PrintTo(const RewriteRow& row, std::ostream* os) { *os << row.name; }

// What counts is the bytes, not the value: "Width = 800" written with 800 becomes "Width=800" and
// is a rewrite, while neg=-5 written again is not. In the last row the inode is 0 before and
// after, which reads as not rewritten.
const RewriteRow kRewriteRows[] = {
    {"SameValueKeepsTheFile", "settings.ini", "INIT", "neg", "-5", 1, false, kSample},
    {"SameQuotedTextKeepsTheFile", "settings.ini", "Init", "quoted", "\"  spaced  \"", 1, false, kSample},
    {"SameValueOtherSpacingIsRewritten", "settings.ini", "Init", "Width", "800", 1, true,
     Replace(kSample, "Width = 800", "Width=800")},
    {"NewValueIsRewritten", "settings.ini", "Init", "neg", "6", 1, true, Replace(kSample, "neg=-5", "neg=6")},
    {"DeletingAMissingSectionKeepsTheFile", "settings.ini", "Nowhere", nullptr, nullptr, 1, false, kSample},
    {"DeletingAMissingKeyKeepsTheFile", "settings.ini", "Init", "nothere", nullptr, 1, false, kSample},
    {"DeletingASectionIsRewritten", "settings.ini", "Other", nullptr, nullptr, 1, true,
     kSample.substr(0, kSample.find("[Other]"))},
    {"WriteIntoAMissingFolderFailsAndCreatesNothing", "no/such.ini", "S", "k", "v", 0, false, ""},
};

class IniRewriteTable : public IniTest, public ::testing::WithParamInterface<RewriteRow> {};

// 0 for a missing file.
ino_t InodeOf(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_P(IniRewriteTable, FileIsReplacedOnlyWhenItsBytesChange) {
  const RewriteRow& row = GetParam();
  std::string file = dir.File(row.file);
  // Taken before the call, since a replaced file can only be told from the kept one by comparing
  // with the old inode.
  ino_t before = InodeOf(file);
  EXPECT_EQ(platform::WritePrivateProfileStringA(row.section, row.key, row.value, file.c_str()), row.result);
  EXPECT_EQ(dir.Read(row.file), row.expected);
  EXPECT_EQ(InodeOf(file) != before, row.rewritten);
}
INSTANTIATE_TEST_SUITE_P(Ini, IniRewriteTable, ::testing::ValuesIn(kRewriteRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Deleting a whole section creates the file, unlike deleting single keys, which makes none.
TEST_F(IniTest, DeletingASectionOfAMissingFileCreatesItEmpty) {
  std::string file = dir.File("absent.ini");
  ASSERT_EQ(platform::WritePrivateProfileStringA("S", nullptr, nullptr, file.c_str()), 1);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(dir.Read("absent.ini"), "");
}

// Writes in one rewrite: the file ends as the same writes one by one leave it, over a file with
// the section, in a missing file and in one where deleting writes nothing.
TEST_F(IniTest, SeveralWritesInOneRewriteLeaveTheFileAsTheWritesOneByOne) {
  // Order matters: Width is written twice and the later value must win, and the second key of New
  // needs the section made by the first. Deleting neg, Other and a key of Gone has nothing to
  // remove when the file starts out missing.
  const platform::ProfileWrite writes[] = {
      {"Init", "Width", "1024"}, {"Init", "added", "yes"}, {"Init", "neg", nullptr}, {"Other", nullptr, nullptr},
      {"New", "a", "1"},         {"New", "b", "2"},        {"Gone", "k", nullptr},   {"init", "WIDTH", "640"},
  };
  const std::string missing = dir.File("missing.ini"), missingAlone = dir.File("missing-alone.ini");
  // Each round has two files with the same start, one for the batch and one for the single writes.
  for (const auto& [start, batch, alone] :
       {std::tuple{std::string("sample"), path, dir.Write("alone.ini", kSample)}, std::tuple{std::string("missing"), missing, missingAlone}}) {
    ASSERT_EQ(platform::WritePrivateProfileStrings(writes, std::size(writes), batch.c_str()), 1) << start;
    for (const platform::ProfileWrite& w : writes) ASSERT_EQ(platform::WritePrivateProfileStringA(w.section, w.key, w.value, alone.c_str()), 1);
    std::ifstream a(batch, std::ios::binary), b(alone, std::ios::binary);
    const std::string batchBytes((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string aloneBytes((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_EQ(batchBytes, aloneBytes) << start;
    // The line takes the key spelling of the last write, even where the file had Width.
    EXPECT_NE(batchBytes.find("WIDTH=640"), std::string::npos) << start;
  }
  // Deletions of what is not there make no file.
  const platform::ProfileWrite deletions[] = {{"S", "k", nullptr}, {"T", "k", nullptr}};
  EXPECT_EQ(platform::WritePrivateProfileStrings(deletions, 2, dir.File("none.ini").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.ini")));
}

// A write without a section refuses the whole batch: the file stays as it was.
TEST_F(IniTest, WritesWithOneLackingASectionChangeNothing) {
  // The valid write comes first, so a batch applied entry by entry would already have changed the
  // file before reaching the bad one.
  const platform::ProfileWrite writes[] = {{"Init", "Width", "1024"}, {nullptr, "k", "v"}};
  EXPECT_EQ(platform::WritePrivateProfileStrings(writes, 2, path.c_str()), 0);
  EXPECT_EQ(dir.Read("settings.ini"), kSample);
  // Passes only the valid write, so the refusal comes from the null file name.
  EXPECT_EQ(platform::WritePrivateProfileStrings(writes, 1, nullptr), 0);
}

}  // namespace
