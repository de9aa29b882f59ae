// Engine settings: [Init] with its defaults and corrections, search folders, write-back of
// the nine keys, and the renderer request filled from the settings.
#include "engine/core/EngineSettings.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <string>

#include <gtest/gtest.h>

#include "foundation/FileSystem.h"
#include "tests/common/TempDir.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;

// GoogleTest builds a new fixture object for every test, so each test has its own dir and no
// settings file is left over from another test.
class EngineSettingsTest : public ::testing::Test {
 protected:
  // ClearPathCache takes no object, so what it clears outlives a single test. Clearing it first
  // keeps paths looked up under one test's folder from answering for the next.
  void SetUp() override { platform::ClearPathCache(); }
  // Writes the text and reads it into a fresh EngineSettings, so a key absent from the text comes
  // out with its default. Calls within one test reuse the same file name, and each result belongs
  // to the text passed last.
  EngineSettings Read(const std::string& ini) {
    std::string path = dir.Write("setting.ini", ini);
    EngineSettings settings;
    ReadEngineSettings(path.c_str(), &settings);
    return settings;
  }
  hx::test::TempDir dir;
};

// No file is written here, so the reader has to leave usable settings by itself. The two text
// fields differ: file defaults to the word NONE, name to an empty string.
TEST_F(EngineSettingsTest, MissingFileGivesTheDefaults) {
  EngineSettings s;
  ReadEngineSettings(dir.File("none.ini").c_str(), &s);
  EXPECT_EQ(s.adapter, 0);
  EXPECT_EQ(s.window, 1);
  EXPECT_EQ(s.tnl, 1);
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.pixelDepth, 16);
  EXPECT_EQ(s.sound3D, 1);
  EXPECT_EQ(s.eax, 1);
  EXPECT_EQ(s.charDownsample, 1);
  EXPECT_EQ(s.disableVS, 1);
  EXPECT_EQ(s.disablePS, 0);
  EXPECT_STREQ(s.file, "NONE");
  EXPECT_STREQ(s.name, "");
  EXPECT_FLOAT_EQ(s.timeSpeed, 2000.0f);
  EXPECT_FLOAT_EQ(s.startTime, 0.0f);
}

// Where the test above pins a default, the value here differs from it, so a key that is ignored or
// misspelled in the reader fails. The exact string checks also show that the CRLF line end does
// not become part of a value.
TEST_F(EngineSettingsTest, ReadsEveryKey) {
  EngineSettings s = Read(
      "[Init]\r\nadapter=1\r\nwindow=0\r\nTNL=0\r\nmultisample=2\r\nbDisablevsync=1\r\nbGDICompatibilityMode=1\r\n"
      "width=1024\r\nheight=768\r\npixeldepth=32\r\n3DSound=0\r\nEAX=0\r\ndownsample=1\r\nchardownsample=0\r\n"
      "disabledownsample=1\r\ndisablesound=1\r\ndisablemusic=1\r\ndisableprecache=1\r\nusevbworkaround=1\r\n"
      "continueonerror=1\r\nDisableVS=0\r\nDisablePS=1\r\nfile=a.dat\r\nName=Kelvane\r\nTimeSpeed=60.5\r\n"
      "StartTime=6\r\n");
  EXPECT_EQ(s.adapter, 1);
  EXPECT_EQ(s.window, 0);
  EXPECT_EQ(s.tnl, 0);
  EXPECT_EQ(s.multisample, 2);
  EXPECT_EQ(s.disableVsync, 1);
  EXPECT_EQ(s.gdiCompatibility, 1);
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 768);
  EXPECT_EQ(s.pixelDepth, 32);
  EXPECT_EQ(s.sound3D, 0);
  EXPECT_EQ(s.eax, 0);
  EXPECT_EQ(s.downsample, 1);
  // Zero is a valid value and is kept, whereas -1 and 5 are corrected to 2 in the cases below.
  EXPECT_EQ(s.charDownsample, 0);
  EXPECT_EQ(s.disableDownsample, 1);
  EXPECT_EQ(s.disableSound, 1);
  EXPECT_EQ(s.disableMusic, 1);
  EXPECT_EQ(s.disablePrecache, 1);
  EXPECT_EQ(s.useVBWorkaround, 1);
  EXPECT_EQ(s.continueOnError, 1);
  EXPECT_EQ(s.disableVS, 0);
  EXPECT_EQ(s.disablePS, 1);
  EXPECT_STREQ(s.file, "a.dat");
  EXPECT_STREQ(s.name, "Kelvane");
  EXPECT_FLOAT_EQ(s.timeSpeed, 60.5f);
  EXPECT_FLOAT_EQ(s.startTime, 6.0f);
}

// The ini member holds only the lines below the section header; the test puts [Init] in front. The
// numbers are the settings expected after reading.
struct CorrectionCase {
  const char* ini;
  int32_t width, height, pixelDepth, charDownsample;
};
// GoogleTest finds this by argument lookup and prints the ini text for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.ini; }

// WithParamInterface is used instead of TestWithParam because the fixture already derives from
// testing::Test, which may be a base only once.
class CorrectionTest : public EngineSettingsTest, public ::testing::WithParamInterface<CorrectionCase> {};

// All four fields are compared in every case, so a correction to one key that disturbs another is
// caught too.
TEST_P(CorrectionTest, CorrectsAsItReads) {
  EngineSettings s = Read(std::string("[Init]\n") + GetParam().ini);
  EXPECT_EQ(s.width, GetParam().width);
  EXPECT_EQ(s.height, GetParam().height);
  EXPECT_EQ(s.pixelDepth, GetParam().pixelDepth);
  EXPECT_EQ(s.charDownsample, GetParam().charDownsample);
}

// A zero width or height falls back to 640 or 480. Depths 24 and 8 become 16 while 32 stays. An
// out-of-range chardownsample becomes 2, not the default of 1 that a missing key gives.
const CorrectionCase kCorrectionCases[] = {
    {"width=0\nheight=0\n", 640, 480, 16, 1},
    {"pixeldepth=24\n", 640, 480, 16, 1},
    {"pixeldepth=32\n", 640, 480, 32, 1},
    {"pixeldepth=8\n", 640, 480, 16, 1},
    {"chardownsample=-1\n", 640, 480, 16, 2},
    {"chardownsample=5\n", 640, 480, 16, 2},
    {"chardownsample=2\n", 640, 480, 16, 2},
    {"width=800\nheight=600\n", 800, 600, 16, 1},
};
INSTANTIATE_TEST_SUITE_P(Corrections, CorrectionTest, ::testing::ValuesIn(kCorrectionCases));

TEST_F(EngineSettingsTest, TimeSpeedThatWouldStopOrBreakTheClockKeepsTheDefault) {
  // Zero would stop the clock and -5 would run it backwards. The text abc holds no number, and
  // 1e40 is beyond the float maximum of about 3.4e38.
  for (const char* value : {"0", "-5", "abc", "1e40"}) {
    EngineSettings s = Read(std::string("[Init]\nTimeSpeed=") + value + "\n");
    EXPECT_FLOAT_EQ(s.timeSpeed, 2000.0f) << value;
  }
  // A small positive speed is kept, so the rule is not a minimum of one.
  EXPECT_FLOAT_EQ(Read("[Init]\nTimeSpeed=0.5\n").timeSpeed, 0.5f);
}

TEST_F(EngineSettingsTest, WriteBackChangesOnlyTheNineKeys) {
  // The file mixes a key that is replaced (width), keys that must survive (Name, DisableVS), a
  // comment and a second section. Keys such as adapter are absent and have to be added.
  std::string path = dir.Write("setting.ini",
                               "; comment\r\n[Init]\r\nwidth=800\r\nName=Kelvane\r\nDisableVS=0\r\n[Other]\r\nx=1\r\n");
  EngineSettings s;
  ReadEngineSettings(path.c_str(), &s);
  s.adapter = 1;
  s.window = 0;
  s.width = 1280;
  s.height = 1024;
  s.pixelDepth = 32;
  s.tnl = 0;
  s.multisample = 4;
  s.sound3D = 0;
  s.eax = 0;
  s.disableVS = 1;  // not written back
  ASSERT_EQ(WriteEngineSettings(path.c_str(), s), S_OK);
  EngineSettings again;
  ReadEngineSettings(path.c_str(), &again);
  EXPECT_EQ(again.adapter, 1);
  EXPECT_EQ(again.window, 0);
  EXPECT_EQ(again.width, 1280);
  EXPECT_EQ(again.height, 1024);
  EXPECT_EQ(again.pixelDepth, 32);
  EXPECT_EQ(again.tnl, 0);
  EXPECT_EQ(again.multisample, 4);
  EXPECT_EQ(again.sound3D, 0);
  EXPECT_EQ(again.eax, 0);
  // Both the default and the value in s are 1, so a 0 can only come from the untouched line in the
  // file.
  EXPECT_EQ(again.disableVS, 0);
  std::string text = dir.Read("setting.ini");
  // Searching backwards from position 0 tests that the text starts with this string. The new width
  // must stand where the old one stood, with the neighbouring lines in their old order.
  EXPECT_EQ(text.rfind("; comment\r\n[Init]\r\nwidth=1280\r\nName=Kelvane\r\nDisableVS=0\r\n", 0), 0u);
  EXPECT_NE(text.find("[Other]\r\nx=1\r\n"), std::string::npos);
  // Reads the raw text past ReadEngineSettings, so the stored form is checked as well as the
  // parsed number.
  char value[16];
  platform::GetPrivateProfileStringA("Init", "EAX", "", value, sizeof(value), path.c_str());
  EXPECT_STREQ(value, "0");
}

// The parent folders do not exist, and the writer is expected to report this, not create them.
TEST_F(EngineSettingsTest, KeyThatCannotBeWrittenStopsTheWriting) {
  EngineSettings s;
  EXPECT_EQ(WriteEngineSettings(dir.File("missing/folder/setting.ini").c_str(), s), E_FAIL);
}

// A file-size limit lets the first three keys through and stops the fourth ("height"): the
// writing ends there, and the keys after it are not tried (the file keeps the first three).
TEST_F(EngineSettingsTest, WritingStopsAtTheFirstKeyThatFails) {
  const std::string initial = "[Init]\r\n;" + std::string(200, 'x') + "\r\n";
  const std::string path = dir.Write("setting.ini", initial);
  EngineSettings s;
  s.adapter = 0;
  s.window = 1;
  s.width = 640;
  s.height = 480;
  // The initial text is 211 bytes and the three lines add 32, giving 243, so the limit is 246. The
  // line height=480 needs 12 more bytes and cannot fit in the 3 that remain.
  const rlim_t room = initial.size() + std::string("adapter=0\r\nwindow=1\r\nwidth=640\r\n").size() + 3;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write beyond the
  // limit fails with an error that the writer can report.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again afterwards.
  limited.rlim_cur = room;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const platform::HRESULT result = WriteEngineSettings(path.c_str(), s);
  // The limit holds for the whole process, including the test program's own output files, so it is
  // lifted before any result is checked.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(result, E_FAIL);
  const std::string written = dir.Read("setting.ini");
  EXPECT_NE(written.find("width=640"), std::string::npos);
  EXPECT_EQ(written.find("height"), std::string::npos);
  EXPECT_EQ(written.find("EAX"), std::string::npos);
}

class SearchFolderTest : public EngineSettingsTest {
 protected:
  // The base SetUp has to be called explicitly, since this override replaces it. The old working
  // directory must be saved before chdir changes it.
  void SetUp() override {
    EngineSettingsTest::SetUp();
    previous = platform::GetWorkingDirectory();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  }
  // TearDown runs before the fixture's members are destroyed, so the process has left the
  // temporary folder by the time dir goes away.
  void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }
  std::string previous;
};

TEST_F(SearchFolderTest, FoldersAreReadUntilNone) {
  std::string path = dir.Write("setting.ini", "[Init]\nsearchdir0=data\nsearchdir1=more/\nsearchdir2=NONE\nsearchdir3=x\n");
  dir.Write("searchdir.ini", "[PATH]\nsearchdir0=fromini\nsearchdir1=NONE\n");
  CBRG_FileSystem fs;
  ReadSearchFolders(path.c_str(), &fs);
  // One built-in shader folder, two from the settings file and one from searchdir.ini make four.
  // NONE ends only the list it stands in: searchdir3 is skipped, yet searchdir.ini is still read.
  // A backslash is added to data, while more/ already ends in a separator.
  ASSERT_EQ(fs.SearchDirCount(), 4u);
  EXPECT_STREQ(fs.SearchDirAt(0), "./Shaders/");
  EXPECT_STREQ(fs.SearchDirAt(1), "data\\");
  EXPECT_STREQ(fs.SearchDirAt(2), "more/");
  EXPECT_STREQ(fs.SearchDirAt(3), "fromini\\");
}

// The single folder counted is the built-in one. Numbering has to start at searchdir0, because a
// missing key ends the list just as NONE does.
TEST_F(SearchFolderTest, NoneFirstOrAMissingFirstKeyAddsNoFolder) {
  CBRG_FileSystem first;
  ReadSearchFolders(dir.Write("a.ini", "[Init]\nsearchdir0=NONE\nsearchdir1=data\n").c_str(), &first);
  EXPECT_EQ(first.SearchDirCount(), 1u);
  CBRG_FileSystem missing;
  ReadSearchFolders(dir.Write("b.ini", "[Init]\nsearchdir1=data\n").c_str(), &missing);
  EXPECT_EQ(missing.SearchDirCount(), 1u);
}

// Stands in for the renderer's device request (same field names).
struct DeviceRequest {
  // The starting values differ from the engine defaults checked below, so a field that
  // SetEngineRendererDefaults skips is noticed.
  int32_t adapter = 0, deviceType = 1, windowed = 1, width = 300, height = 300, backBufferFormat = 25,
          backBufferCount = 0, dynamicVertexCapacity = 4096, dynamicIndexCapacity = 36000;
  float viewportMinZ = 0.1f, viewportMaxZ = 1.0f;
  int32_t renderStages = 10, tnlOff = 0, stencil = 0, vsyncOff = 0, gdiCompatible = 0, multisample = 0;
};

TEST(RendererRequestTest, EngineDefaultsThenSettings) {
  DeviceRequest request;
  SetEngineRendererDefaults(request);
  EXPECT_EQ(request.width, 640);
  EXPECT_EQ(request.backBufferCount, 1);
  EXPECT_EQ(request.dynamicVertexCapacity, 10000);
  EXPECT_EQ(request.dynamicIndexCapacity, 20000);
  EXPECT_EQ(request.renderStages, 15);
  EngineSettings s;
  s.width = 1024;
  s.tnl = 0;
  s.disableVsync = 1;
  s.pixelDepth = 32;
  ApplyEngineSettings(s, request);
  EXPECT_EQ(request.width, 1024);
  // The sense is inverted here: tnl=0 turns into tnlOff=1, while disableVsync is passed on
  // unchanged.
  EXPECT_EQ(request.tnlOff, 1);
  EXPECT_EQ(request.vsyncOff, 1);
  EXPECT_EQ(request.backBufferFormat, 0);  // windowed: the desktop's format whatever the depth
  s.window = 0;
  // The same request is filled again, so the format left by the previous call must be overwritten.
  // Only in full screen does pixelDepth choose it: 32 gives X8R8G8B8 and 16 gives R5G6B5.
  ApplyEngineSettings(s, request);
  EXPECT_EQ(request.backBufferFormat, kFormatX8R8G8B8);
  s.pixelDepth = 16;
  ApplyEngineSettings(s, request);
  EXPECT_EQ(request.backBufferFormat, kFormatR5G6B5);
  EXPECT_EQ(request.windowed, 0);
}

}  // namespace
