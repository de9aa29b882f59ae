// Data-name resolver and the file functions that use it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/Sys.h"
#include "tests/common/TempDir.h"

namespace {

namespace sfs = std::filesystem;

// The path cache outlives a test, so it is cleared on both sides of each one. The member real
// keeps the true spelling of the file, against which resolved names are compared.
class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ClearPathCache();
    real = dir.Write("Data/Textures/Stone.DDS", "stone");
  }
  void TearDown() override { platform::ClearPathCache(); }
  hx::test::TempDir dir;
  std::string real;
};

TEST_F(PathTest, BackslashNamesInAnyCaseResolveToTheRealFile) {
  // The spellings cover backslashes, mixed separators, a doubled separator that must collapse to
  // one, and the exact name, which must come back unchanged.
  const std::string names[] = {
      dir.Path() + "\\data\\TEXTURES\\stone.dds",
      dir.Path() + "/DATA/textures/STONE.dds",
      dir.Path() + "\\Data\\\\Textures\\Stone.DDS",
      dir.Path() + "/Data/Textures/Stone.DDS",
  };
  for (const std::string& name : names) {
    EXPECT_EQ(platform::ResolvePath(name), real) << name;
    EXPECT_TRUE(platform::FileExists(name.c_str())) << name;
    EXPECT_EQ(platform::GetFileSize(name.c_str()), 5) << name;
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadWholeFile((dir.Path() + "\\DATA\\textures\\STONE.DDS").c_str(), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "stone");
  FILE* file = platform::OpenFile((dir.Path() + "\\data\\textures\\stone.dds").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
}

// A relative name stays relative: the leading dot and its separator are dropped and the working
// folder is not put in front.
TEST_F(PathTest, RelativeNamesWithDotPrefixResolveAgainstTheWorkingFolder) {
  std::string previous = platform::GetWorkingDirectory();
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  std::string a = platform::ResolvePath(".\\DATA\\Textures\\stone.dds");
  std::string b = platform::ResolvePath("./data/textures/STONE.DDS");
  std::string c = platform::ResolvePath("data\\textures\\stone.dds");
  // The working folder belongs to the whole process, so the three answers are gathered first and
  // the folder is restored before they are compared.
  ASSERT_EQ(::chdir(previous.c_str()), 0);
  EXPECT_EQ(a, "Data/Textures/Stone.DDS");
  EXPECT_EQ(b, "Data/Textures/Stone.DDS");
  EXPECT_EQ(c, "Data/Textures/Stone.DDS");
}

TEST_F(PathTest, FoundNamesAreCachedUntilTheCacheIsCleared) {
  std::string name = dir.Path() + "\\data\\textures\\stone.dds";
  ASSERT_EQ(platform::ResolvePath(name), real);
  // An exact-case twin appears later: the cached answer stands while its file exists.
  dir.Write("data/textures/stone.dds", "twin");
  // The twin matches the requested spelling exactly and would win a fresh lookup, as it does once
  // the cache is cleared. Getting the old answer here therefore proves that the cache was used.
  EXPECT_EQ(platform::ResolvePath(name), real);
  platform::ClearPathCache();
  EXPECT_EQ(platform::ResolvePath(name), dir.File("data/textures/stone.dds"));
}

TEST_F(PathTest, CachedNameWhoseFileIsGoneIsResolvedAgain) {
  std::string name = dir.Path() + "\\data\\textures\\stone.dds";
  ASSERT_EQ(platform::ResolvePath(name), real);
  // Only the case of the name changes, so the cached spelling no longer exists while the request
  // still matches the file. A cached answer has to be checked against the disk before it is
  // returned.
  sfs::rename(real, dir.File("Data/Textures/STONE.dds"));
  EXPECT_EQ(platform::ResolvePath(name), dir.File("Data/Textures/STONE.dds"));
}

// Data and Textures exist and take their real case. From New onwards nothing matches, so the rest
// keeps the caller's case and only its separators change. This lets a new file be created inside
// an existing folder named in another case.
TEST_F(PathTest, MissingNameKeepsItsRestWithSlashesAndResolvesLeadingFolders) {
  EXPECT_EQ(platform::ResolvePath(dir.Path() + "\\DATA\\textures\\New\\file.TXT"),
            dir.File("Data/Textures/New/file.TXT"));
  EXPECT_FALSE(platform::FileExists((dir.Path() + "\\data\\missing.txt").c_str()));
  EXPECT_EQ(platform::GetFileSize((dir.Path() + "\\data\\missing.txt").c_str()), -1);
  // Starts with one element so that the later check proves a failed read empties the vector,
  // rather than leaving old contents in it.
  std::vector<uint8_t> bytes{1};
  EXPECT_FALSE(platform::ReadWholeFile((dir.Path() + "\\data\\missing.txt").c_str(), bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(platform::OpenFile((dir.Path() + "\\data\\missing.txt").c_str(), "rb"), nullptr);
}

// Neither file matches the requested case exactly, so the resolver must choose. Clearing the cache
// forces a second search, which must choose again the same way. ABC.txt is expected, which also
// sorts first by byte value.
TEST_F(PathTest, SeveralCaseVariantsResolveToTheSameOneEveryTime) {
  dir.Write("v/ABC.txt", "1");
  dir.Write("v/abc.TXT", "2");
  std::string first = platform::ResolvePath(dir.Path() + "\\v\\Abc.Txt");
  platform::ClearPathCache();
  EXPECT_EQ(platform::ResolvePath(dir.Path() + "\\V\\aBC.txt"), first);
  EXPECT_EQ(first, dir.File("v/ABC.txt"));
}

// A folder reports size -1, the same answer as a missing name, so callers need DirectoryExists to
// tell the two apart.
TEST_F(PathTest, FoldersAreNotFiles) {
  std::string folder = dir.Path() + "\\DATA\\textures";
  EXPECT_TRUE(platform::DirectoryExists(folder.c_str()));
  EXPECT_FALSE(platform::FileExists(folder.c_str()));
  EXPECT_EQ(platform::GetFileSize(folder.c_str()), -1);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(platform::ReadWholeFile(folder.c_str(), bytes));
}

TEST_F(PathTest, CreateWriteListAndDeleteThroughDataNames) {
  ASSERT_TRUE(platform::CreateDirectoryA((dir.Path() + "\\DATA\\Shots").c_str()));
  EXPECT_TRUE(sfs::is_directory(dir.File("Data/Shots")));
  std::string name = dir.Path() + "\\data\\shots\\a.bin";
  // The file does not exist yet: the folder part resolves to Data/Shots and the new name a.bin is
  // kept as given.
  ASSERT_TRUE(platform::WriteWholeFile(name.c_str(), "xyz", 3));
  EXPECT_EQ(dir.Read("Data/Shots/a.bin"), "xyz");
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory((dir.Path() + "\\data").c_str(), entries));
  // Two entries means that "." and ".." are left out. Shots comes first although Textures was
  // created earlier, so the indexes below rely on order by name.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Shots");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "Textures");
  EXPECT_TRUE(platform::DeleteFileA(name.c_str()));
  EXPECT_FALSE(sfs::exists(dir.File("Data/Shots/a.bin")));
  EXPECT_FALSE(platform::DeleteFileA(name.c_str()));
}

// For a link to a folder both flags are set: isSymlink describes the entry itself, isDirectory its
// target. GetFileId follows the link, so two routes to one folder compare equal.
TEST_F(PathTest, SymbolicLinksAreReportedAndIdentifiedByTheirTarget) {
  sfs::create_directory_symlink(dir.File("Data"), dir.File("link"));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir.Path().c_str(), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "link");
  EXPECT_TRUE(entries[1].isSymlink);
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_FALSE(entries[0].isSymlink);
  platform::FileId viaLink{}, direct{};
  ASSERT_TRUE(platform::GetFileId(dir.File("link").c_str(), viaLink));
  ASSERT_TRUE(platform::GetFileId(dir.File("Data").c_str(), direct));
  EXPECT_EQ(viaLink, direct);
  // Passes direct as the output again, so this call has to stay after the comparison that uses its
  // value.
  EXPECT_FALSE(platform::GetFileId(dir.File("none").c_str(), direct));
}

// A null name must be refused without being read, and an empty one resolves to an empty string
// rather than to the working folder.
TEST(PathEmpty, EmptyAndNullNamesFail) {
  EXPECT_FALSE(platform::FileExists(""));
  EXPECT_FALSE(platform::FileExists(nullptr));
  EXPECT_EQ(platform::OpenFile("", "rb"), nullptr);
  EXPECT_EQ(platform::ResolvePath(""), "");
}

}  // namespace
