// File system: file-location index, lookup order, search folders and recycled buffers.
#include "foundation/FileSystem.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/Sys.h"
#include "tests/common/FileLocWriter.h"
#include "tests/common/TempDir.h"

namespace {

using hx::test::FileLocEntry;
using hx::test::FileLocImage;
using hx::test::WriteFileLoc;
using platform::E_FAIL;
using platform::S_OK;

// Runs the file system class against real files in a temporary folder. A test typically writes
// files, fills the index through ReadIndex or adds search folders, and then loads by name and
// compares contents. The index is consulted before the search folders, and the folders in the
// order they were added. Loads either allocate their own buffer or borrow one of two recycled
// ones, and both kinds go back through FreeFile.
class FileSystemTest : public ::testing::Test {
 protected:
  // The cache is cleared by a free function and belongs to no fixture object, so without this its
  // contents could carry over from one test to the next.
  void SetUp() override { platform::ClearPathCache(); }
  // Contents loaded by name, or "<fail>".
  std::string Load(const std::string& name, int plain = 1) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (platform::Failed(fs.LoadFile(name.c_str(), &data, &size, plain))) {
      // Every failing load made through this helper also checks that no buffer or size is handed
      // out.
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(size, 0u);
      return "<fail>";
    }
    // The length comes from size, so no terminator is needed in the buffer. The text is copied
    // before FreeFile gives the memory back.
    std::string text(reinterpret_cast<char*>(data), size);
    fs.FreeFile(data);
    return text;
  }
  platform::HRESULT ReadIndex(const FileLocImage& image) {
    // The same file name is used each time, so a second call in one test replaces the first index
    // file.
    return fs.ReadFileLocDir(dir.Write("FileLoc.dir", WriteFileLoc(image)).c_str());
  }
  hx::test::TempDir dir;
  // Declared after dir, so it is destroyed first, before the folder object.
  CBRG_FileSystem fs;
};

// ---- "FileLoc.dir" ----------------------------------------------------------------------

struct IndexRow {
  const char* name;
  FileLocImage image;
  platform::HRESULT result;
  uint32_t entries;
};
void PrintTo(const IndexRow& row, std::ostream* os) { *os << row.name; }

FileLocImage Image(std::vector<hx::test::FileLocRecord> records) {
  FileLocImage image;
  image.records = std::move(records);
  return image;
}
// The image is taken by value, so changing it leaves kTwo as it was. A plain function pointer
// accepts only lambdas without captures.
FileLocImage With(FileLocImage image, void (*change)(FileLocImage&)) {
  change(image);
  return image;
}
const FileLocImage kTwo = Image({FileLocEntry("C:\\data\\a.txt"), FileLocEntry("C:\\data\\b.txt")});

// The file is a 12-byte header followed by 260-byte records, so 11 cuts the header and 12 + 260 +
// 100 ends inside the second record. A path field has 256 characters: name offset 255 is its last
// position and 256 lies outside. In the last row the path ends after "a", but the key at offset 10
// runs to the end of the field without a terminator. The huge count must be refused even though
// multiplying it by the record size overflows 32 bits.
const IndexRow kIndexRows[] = {
    {"Valid", kTwo, S_OK, 2},
    {"CountZero", Image({}), S_OK, 0},
    {"TrailingBytesIgnored", With(kTwo, [](FileLocImage& i) { i.count = 1; }), S_OK, 1},
    {"Version101", With(kTwo, [](FileLocImage& i) { i.version = 101; }), E_FAIL, 0},
    {"Version99", With(kTwo, [](FileLocImage& i) { i.version = 99; }), E_FAIL, 0},
    {"WrongMagic", With(kTwo, [](FileLocImage& i) { i.magic = "BDIX"; }), E_FAIL, 0},
    {"EmptyFile", With(kTwo, [](FileLocImage& i) { i.truncateTo = 0; }), E_FAIL, 0},
    {"HeaderCut", With(kTwo, [](FileLocImage& i) { i.truncateTo = 11; }), E_FAIL, 0},
    {"RecordCut", With(kTwo, [](FileLocImage& i) { i.truncateTo = 12 + 260 + 100; }), E_FAIL, 0},
    {"CountBeyondRecords", With(kTwo, [](FileLocImage& i) { i.count = 3; }), E_FAIL, 0},
    {"HugeCount", With(kTwo, [](FileLocImage& i) { i.count = 0xFFFFFFFFu; }), E_FAIL, 0},
    {"NameOffset256", With(kTwo, [](FileLocImage& i) { i.records[1].nameOffset = 256; }), E_FAIL, 0},
    {"NameOffset255", With(kTwo, [](FileLocImage& i) { i.records[1].nameOffset = 255; }), S_OK, 2},
    {"PathWithoutTerminator", Image({{250, std::string(256, 'p')}}), E_FAIL, 0},
    {"PathTerminatedInItsLastByte", Image({{249, std::string(255, 'p')}}), S_OK, 1},
    {"KeyWithoutTerminatorAfterItsOffset", Image({{10, std::string("a") + '\0' + std::string(254, 'k')}}), E_FAIL, 0},
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class FileLocTable : public FileSystemTest, public ::testing::WithParamInterface<IndexRow> {};

TEST_P(FileLocTable, ReadsOnlyCompleteVersion100Indexes) {
  // A valid index goes in first, so the rows that fail also prove that its old entries are dropped
  // rather than kept.
  ASSERT_EQ(ReadIndex(Image({FileLocEntry("C:\\old\\old.txt")})), S_OK);
  EXPECT_EQ(ReadIndex(GetParam().image), GetParam().result);
  EXPECT_EQ(fs.IndexCount(), GetParam().entries);
  if (GetParam().entries == 0) {
    EXPECT_EQ(fs.FindIndexPath("old.txt"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystem, FileLocTable, ::testing::ValuesIn(kIndexRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileSystemTest, IndexKeysAreBareNamesFoundWithoutRegardToCase) {
  ASSERT_EQ(ReadIndex(kTwo), S_OK);
  EXPECT_STREQ(fs.FindIndexPath("A.TXT"), "C:\\data\\a.txt");
  EXPECT_STREQ(fs.FindIndexPath("b.Txt"), "C:\\data\\b.txt");
  // The key is only the part of the path from the name offset on, so a name with a folder in front
  // does not match.
  EXPECT_EQ(fs.FindIndexPath("data\\a.txt"), nullptr);
  EXPECT_EQ(fs.FindIndexPath("c.txt"), nullptr);
}

TEST_F(FileSystemTest, APathFillingItsWholeFieldKeepsEveryCharacter) {
  // 255 characters and the terminator fill the field exactly. Offset 249 leaves six characters for
  // the key, hence the "pppppp" looked up below.
  ASSERT_EQ(ReadIndex(Image({{249, std::string(255, 'p')}})), S_OK);
  const char* path = fs.FindIndexPath("pppppp");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::strlen(path), 255u);
}

TEST_F(FileSystemTest, MissingIndexFileLeavesTheIndexAsItWas) {
  ASSERT_EQ(ReadIndex(kTwo), S_OK);
  // A file that cannot be opened leaves the two entries in place, unlike a damaged one, which
  // empties the index.
  EXPECT_EQ(fs.ReadFileLocDir(dir.File("nothing.dir").c_str()), E_FAIL);
  EXPECT_EQ(fs.IndexCount(), 2u);
  // The length would cover a full header, so it is the null pointer that is refused.
  EXPECT_EQ(fs.ReadFileLocDirFromMemory(nullptr, 12), E_FAIL);
}

// ---- Lookup order -----------------------------------------------------------------------

TEST_F(FileSystemTest, IndexedNameLoadsInAnyCase) {
  std::string path = dir.Write("Data/Tex.DDS", "indexed");
  ASSERT_EQ(ReadIndex(Image({FileLocEntry(path)})), S_OK);
  EXPECT_EQ(Load("tex.dds"), "indexed");
  EXPECT_EQ(Load("TEX.DDS"), "indexed");
}

TEST_F(FileSystemTest, IndexPathThatIsGoneFallsThroughToTheSearchFolders) {
  // The indexed file is never written, which forces the lookup on to the folders. The first folder
  // lacks the name, and the second wins over the third by order of adding.
  ASSERT_EQ(ReadIndex(Image({FileLocEntry(dir.File("gone/model.bin"))})), S_OK);
  dir.Write("first/other.bin", "x");
  dir.Write("second/model.bin", "second");
  dir.Write("third/model.bin", "third");
  fs.AddSearchDir(dir.File("first").c_str());
  fs.AddSearchDir(dir.File("second").c_str());
  fs.AddSearchDir(dir.File("third").c_str());
  EXPECT_EQ(Load("model.bin"), "second");
  EXPECT_EQ(Load("textures\\MODEL.BIN"), "second");  // the bare name is tried in each folder
}

TEST_F(FileSystemTest, NameWithFolderPartIsOpenedUnchangedButIndexedByBareNameWithPath) {
  std::string indexed = dir.Write("indexed/a.txt", "from index");
  dir.Write("sub/a.txt", "unchanged");
  ASSERT_EQ(ReadIndex(Image({FileLocEntry(indexed)})), S_OK);
  std::string name = dir.Path() + "\\SUB\\A.TXT";
  EXPECT_EQ(Load(name), "unchanged");

  char path[512];
  uint8_t* data = nullptr;
  uint32_t size = 0;
  // The same name leads to another file than above: here the bare name is matched in the index
  // first, and the path reported is the indexed one.
  ASSERT_EQ(fs.LoadFileWithPath(name.c_str(), path, sizeof(path), &data, &size, 1), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "from index");
  EXPECT_EQ(std::string(path), indexed);
  fs.FreeFile(data);
}

TEST_F(FileSystemTest, BackslashNamesInOtherCaseResolveUnchanged) {
  dir.Write("Shaders/Water.USH", "shader");
  EXPECT_EQ(Load(dir.Path() + "\\shaders\\water.ush"), "shader");
  EXPECT_EQ(Load(dir.Path() + "/SHADERS/WATER.ush"), "shader");
}

TEST_F(FileSystemTest, EmptyFileIsNeverFound) {
  std::string empty = dir.Write("a/empty.txt", "");
  ASSERT_EQ(ReadIndex(Image({FileLocEntry(empty)})), S_OK);
  // An empty file counts as missing even when the index points at it, so the load fails until a
  // folder offers a file with content.
  EXPECT_EQ(Load("empty.txt"), "<fail>");
  dir.Write("b/empty.txt", "full");
  fs.AddSearchDir(dir.File("b").c_str());
  EXPECT_EQ(Load("empty.txt"), "full");
  // Starts at a wrong value so that the 4, the length of "full", must come from the call. The path
  // buffer may be null when only the size is wanted.
  uint32_t size = 7;
  EXPECT_EQ(fs.FindFile(empty.c_str(), nullptr, 0, &size), S_OK);  // through the folder
  EXPECT_EQ(size, 4u);
}

TEST_F(FileSystemTest, MissingAndEmptyNamesFail) {
  EXPECT_EQ(Load("nowhere.txt"), "<fail>");
  EXPECT_EQ(Load(""), "<fail>");
  uint8_t* data = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(fs.LoadFile(nullptr, &data, &size, 1), E_FAIL);
  EXPECT_EQ(fs.LoadFileWithPath("", nullptr, 0, &data, &size, 1), E_FAIL);
  EXPECT_EQ(fs.FindFile(nullptr, nullptr, 0, &size), E_FAIL);
}

TEST_F(FileSystemTest, FoldersAreNotFiles) {
  // A folder with a file-like name, which a mere check for existence would accept.
  std::filesystem::create_directories(dir.File("d/folder.txt"));
  fs.AddSearchDir(dir.File("d").c_str());
  EXPECT_EQ(Load("folder.txt"), "<fail>");
}

// ---- Paths copied out -------------------------------------------------------------------

TEST_F(FileSystemTest, FoundPathIsCopiedWithinTheCallersCapacity) {
  dir.Write("folder/file.txt", "abc");
  fs.AddSearchDir(dir.File("folder").c_str());
  // The backslash is the separator added to the search folder, and it stays in the reported path.
  std::string expected = dir.File("folder") + "\\file.txt";

  char path[600];
  uint32_t size = 0;
  ASSERT_EQ(fs.FindFile("file.txt", path, sizeof(path), &size), S_OK);
  EXPECT_EQ(std::string(path), expected);
  EXPECT_EQ(size, 3u);

  // Too small for any source: nothing found and nothing written past the capacity.
  std::memset(path, '#', sizeof(path));
  EXPECT_EQ(fs.FindFile("file.txt", path, 8, &size), E_FAIL);
  uint8_t* data = nullptr;
  EXPECT_EQ(fs.LoadFileWithPath("file.txt", path, 8, &data, &size, 1), E_FAIL);
  EXPECT_EQ(data, nullptr);
  for (size_t i = 8; i < sizeof(path); ++i) ASSERT_EQ(path[i], '#') << i;

  // The length plus one for the terminator is the smallest capacity that holds this path.
  ASSERT_EQ(fs.LoadFileWithPath("file.txt", path, expected.size() + 1, &data, &size, 0), S_OK);
  EXPECT_EQ(std::string(path), expected);
  fs.FreeFile(data);
}

TEST_F(FileSystemTest, FindFileSkipsEmptyFilesAndReportsMissingOnes) {
  dir.Write("x/f.txt", "");
  dir.Write("y/f.txt", "12345");
  fs.AddSearchDir(dir.File("x").c_str());
  fs.AddSearchDir(dir.File("y").c_str());
  char path[512];
  uint32_t size = 0;
  ASSERT_EQ(fs.FindFile("f.txt", path, sizeof(path), &size), S_OK);
  EXPECT_EQ(std::string(path), dir.File("y") + "\\f.txt");
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(fs.FindFile("g.txt", path, sizeof(path), &size), E_FAIL);
  // The size was 5 from the search before, so a failed search has to reset it.
  EXPECT_EQ(size, 0u);
}

// ---- Recycled buffers -------------------------------------------------------------------

TEST_F(FileSystemTest, ThirdRecyclingLoadGetsItsOwnBufferWhichFreeFileReleases) {
  dir.Write("f.bin", "payload");
  fs.AddSearchDir(dir.Path().c_str());
  EXPECT_EQ(fs.FreeBufferCount(), 2u);
  uint8_t* data[3] = {};
  uint32_t size = 0;
  // A last argument of 0 asks for a recycled buffer. Two exist, so the first two loads use them up
  // and the third gets its own allocation, which the in-use count does not include.
  for (auto& d : data) ASSERT_EQ(fs.LoadFile("f.bin", &d, &size, 0), S_OK);
  EXPECT_EQ(fs.FreeBufferCount(), 0u);
  EXPECT_EQ(fs.BuffersInUseCount(), 2u);
  fs.FreeFile(data[2]);  // a plain allocation: freed for good
  EXPECT_EQ(fs.FreeBufferCount(), 0u);
  fs.FreeFile(data[0]);
  EXPECT_EQ(fs.FreeBufferCount(), 1u);
  EXPECT_EQ(fs.BuffersInUseCount(), 1u);
  uint8_t* again = nullptr;
  ASSERT_EQ(fs.LoadFile("f.bin", &again, &size, 0), S_OK);
  EXPECT_EQ(again, data[0]);  // the most recently returned buffer is tried first
  fs.FreeFile(again);
  fs.FreeFile(data[1]);
  EXPECT_EQ(fs.FreeBufferCount(), 2u);
  fs.FreeFile(nullptr);
}

TEST_F(FileSystemTest, FileLargerThanTheRecycleBuffersGetsANewBuffer) {
  // One byte more than a recycled buffer holds, the smallest size that cannot use one.
  std::string big(CBRG_FileSystem::kRecycleBufferSize + 1, 'b');
  dir.Write("big.bin", big);
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(fs.LoadFile(dir.File("big.bin").c_str(), &data, &size, 0), S_OK);
  EXPECT_EQ(size, big.size());
  EXPECT_EQ(fs.BuffersInUseCount(), 0u);
  EXPECT_EQ(std::memcmp(data, big.data(), size), 0);
  fs.FreeFile(data);
  // Still 2: the extra buffer must not join the recycled ones when it is released.
  EXPECT_EQ(fs.FreeBufferCount(), 2u);
}

TEST_F(FileSystemTest, PlainLoadsNeverUseTheRecycleBuffers) {
  dir.Write("f.bin", "abc");
  EXPECT_EQ(Load(dir.File("f.bin"), 1), "abc");
  EXPECT_EQ(fs.FreeBufferCount(), 2u);
  EXPECT_EQ(fs.BuffersInUseCount(), 0u);
}

TEST_F(FileSystemTest, ExecutableResourcesDoNotExistHere) {
  // Both outputs start with non-empty values so that the failing call has to clear them. The
  // pointer is never read through.
  uint8_t* data = reinterpret_cast<uint8_t*>(&fs);
  uint32_t size = 5;
  EXPECT_EQ(fs.LoadResource(nullptr, "MODEL", "CUBE", &data, &size, 1), E_FAIL);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
}

// ---- Search folders ---------------------------------------------------------------------

std::vector<std::string> Folders(const CBRG_FileSystem& fs) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < fs.SearchDirCount(); ++i) out.emplace_back(fs.SearchDirAt(i));
  return out;
}

TEST_F(FileSystemTest, SearchFolderGetsABackslashUnlessItEndsInASeparator) {
  fs.AddSearchDir("Data");
  fs.AddSearchDir("Models\\");
  fs.AddSearchDir("./Shaders/");
  fs.AddSearchDir("");
  fs.AddSearchDir(nullptr);
  // The empty and null folders add nothing, so there are three entries and index 3 is past the
  // end, where null is returned.
  EXPECT_EQ(Folders(fs), (std::vector<std::string>{"Data\\", "Models\\", "./Shaders/"}));
  EXPECT_EQ(fs.SearchDirAt(3), nullptr);
}

TEST_F(FileSystemTest, LongFolderIsCutToFitItsStringWithTheSeparator) {
  std::string folder(700, 'f');
  fs.AddSearchDir(folder.c_str());
  ASSERT_EQ(fs.SearchDirCount(), 1u);
  // 510 characters, the backslash and the terminator make 512. The folder is cut early enough to
  // leave room for the separator.
  EXPECT_EQ(std::string(fs.SearchDirAt(0)), std::string(510, 'f') + "\\");
}

TEST_F(FileSystemTest, FolderTreeIsWalkedDepthFirstWithoutFollowingLinkLoops) {
  namespace sfs = std::filesystem;
  sfs::create_directories(dir.File("t/a/b"));
  sfs::create_directories(dir.File("t/c"));
  sfs::create_directories(dir.File("other/inner"));
  dir.Write("t/file.txt", "not a folder");
  // Two links lead back to a folder already being walked, t/c/loop to the root and t/a/b/up to
  // t/a, and neither is expected in the list. The link t/z leads outside the tree, so it is
  // followed and its inner folder appears.
  sfs::create_directory_symlink(dir.File("t"), dir.File("t/c/loop"));
  sfs::create_directory_symlink(dir.File("other"), dir.File("t/z"));
  sfs::create_directory_symlink(dir.File("t/a"), dir.File("t/a/b/up"));
  fs.AddSearchDirTree(dir.File("t").c_str());
  std::string t = dir.File("t");
  // A parent comes before its children, siblings follow in name order, and the plain file is left
  // out.
  EXPECT_EQ(Folders(fs), (std::vector<std::string>{t + "\\", t + "\\a\\", t + "\\a\\b\\", t + "\\c\\", t + "\\z\\",
                                                   t + "\\z\\inner\\"}));
}

TEST_F(FileSystemTest, MissingTreeRootIsStillAdded) {
  fs.AddSearchDirTree(dir.File("none").c_str());
  EXPECT_EQ(Folders(fs), (std::vector<std::string>{dir.File("none") + "\\"}));
}

TEST_F(FileSystemTest, SearchDirIniListsFoldersThenTreesUntilNone) {
  std::filesystem::create_directories(dir.File("tree/sub"));
  // The numbering must have no gap: searchdir2 is absent, so searchdir3 is never reached. The
  // value NONE ends the searchpath list in the same way. Keys match in any case, and each
  // searchpath is added with its subfolders, while a searchdir is added alone.
  std::string ini =
      "; folders\r\n[PATH]\r\nsearchdir0=Data\r\nSEARCHDIR1=Models/\r\nsearchdir3=Skipped\r\n"
      "searchpath0=" + dir.File("tree") + "\r\nsearchpath1=NONE\r\nsearchpath2=Skipped\r\n";
  fs.ReadSearchDirIni(dir.Write("searchdir.ini", ini).c_str());
  std::string tree = dir.File("tree");
  EXPECT_EQ(Folders(fs), (std::vector<std::string>{"Data\\", "Models/", tree + "\\", tree + "\\sub\\"}));
}

TEST_F(FileSystemTest, SearchDirIniValuesAreCutTo259Characters) {
  std::string ini = "[PATH]\r\nsearchdir0=" + std::string(400, 'v') + "\r\n";
  fs.ReadSearchDirIni(dir.Write("searchdir.ini", ini).c_str());
  ASSERT_EQ(fs.SearchDirCount(), 1u);
  // The value is cut to 259 characters as it is read. The separator is added afterwards and is not
  // part of that limit.
  EXPECT_EQ(std::string(fs.SearchDirAt(0)), std::string(259, 'v') + "\\");
}

TEST_F(FileSystemTest, MissingSearchDirIniAddsNothing) {
  fs.ReadSearchDirIni(dir.File("searchdir.ini").c_str());
  // A null name must be accepted like a missing file and add nothing.
  fs.ReadSearchDirIni(nullptr);
  EXPECT_EQ(fs.SearchDirCount(), 0u);
}

}  // namespace
