// The engine start's list steps over the real lists: fatal lists stop the start with their
// message, the others only log.
#include "engine/core/StartLists.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FileSystem.h"
#include "engine/world/GOList.h"
#include "engine/model/NPCList.h"
#include "engine/model/PCList.h"
#include "engine/world/NameList.h"
#include "tests/common/LogLines.h"
#include "tests/common/TempDir.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;

using RecordingSink = hx::test::LineSink;

// Runs LoadStartLists over small files in a temporary folder and compares the log lines with what
// each step should have written. SetUp writes one valid file per list and binds a loader to each
// step, leaving the fog step empty. A test then removes or spoils files and checks two things: the
// returned code, and how many lines were logged before the start stopped.
class StartListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path cache is shared by the whole process, so entries from an earlier test's folder must
    // be gone before this folder is searched.
    platform::ClearPathCache();
    fs.AddSearchDir(dir.Path().c_str());
    log.SetSink(&sink);
    dir.Write("SndList.txt", "0 click.wav\r\n");
    dir.Write("VFXList.txt", "0 hit.vfx\r\n");
    dir.Write("PCList.txt", "MALE ( ANIMATION m.skl )\r\n");
    dir.Write("NPCList.txt", "NPC ( MODEL n.mdl )\r\n");
    dir.Write("NPCItemL.txt", "ITEM ( MESH i.msh )\r\n");
    dir.Write("GameObjL.txt", "OBJ ( MESH g.msh )\r\n");
    dir.Write("Decal.txt", "Decal ( TEX d.tga )\r\n");
    // The table is indexed by step, and the name comes from LoadStartLists. The name lists take
    // the file system first and the type lists take it last; the lambdas hide that difference.
    loaders[kStartSoundList] = [this](const char* name) { return sounds.Load(&fs, name); };
    loaders[kStartVFXList] = [this](const char* name) { return effects.Load(&fs, name); };
    loaders[kStartPCList] = [this](const char* name) { return pcs.Load(name, &fs); };
    loaders[kStartNPCList] = [this](const char* name) { return npcs.Load(name, &fs); };
    loaders[kStartItemLists] = [this](const char* name) { return items.Load(name, &fs); };
    loaders[kStartGameObjList] = [this](const char* name) { return objects.Load(name, &fs); };
    loaders[kStartDecalList] = [this](const char* name) { return decals.Load(name, &fs); };
    // The fog list has no loader until the fog manager exists.
  }
  // The deletion is checked, so a test about an absent file cannot pass with the file still there.
  void Remove(const char* name) { ASSERT_TRUE(platform::DeleteFileA(dir.File(name).c_str())); }

  hx::test::TempDir dir;
  CBRG_FileSystem fs;
  CBRG_Log log;
  RecordingSink sink;
  CBRG_NameList sounds, effects;
  CBRG_PCList pcs;
  CBRG_NPCList npcs;
  CBRG_NPCItemList items;
  CBRG_GOList objects;
  CBRG_DecalList decals;
  StartListLoader loaders[kStartListCount];
};

TEST_F(StartListsTest, AllListsLoadInOrder) {
  ASSERT_EQ(LoadStartLists(log, loaders), S_OK);
  // Seven lists load, and the step without a loader logs its warning while the result stays S_OK.
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"Sound list loaded!\n", "VFX list loaded!\n", "PC type list loaded!\n",
                                                  "NPC type list loaded!\n", "Item type lists loaded!\n",
                                                  "Game Obj type list loaded!\n", "Decal type list loaded!\n",
                                                  "WARNING:: Failed to read fog list!\n"}));
  EXPECT_STREQ(effects.Name(0), "hit.vfx");
  EXPECT_EQ(decals.Count(), 1u);
}

struct FatalCase {
  const char* file;
  const char* message;
  // Lines logged by the steps before the failing one. The VFX list is the second step, so its
  // value is 1.
  size_t linesBefore;
};
// googletest calls this to show the parameter, which would otherwise be printed as raw bytes.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.file; }

class FatalListTest : public StartListsTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalListTest, MissingFatalListStopsTheStartWithItsMessage) {
  Remove(GetParam().file);
  EXPECT_EQ(LoadStartLists(log, loaders), E_FAIL);
  // The extra line is the error itself. Any further line would mean that a later step still ran.
  ASSERT_EQ(sink.lines.size(), GetParam().linesBefore + 1);
  EXPECT_EQ(sink.lines.back(), GetParam().message);
}

// Sound, item, decal and fog lists are absent from this table because their failure does not stop
// the start.
const FatalCase kFatalCases[] = {
    {"VFXList.txt", "ERROR:: Cannot load VFX list! (VFXList.txt)\n", 1},
    {"PCList.txt", "ERROR:: Cannot load PC type list! (PCList.txt)\n", 2},
    {"NPCList.txt", "ERROR:: Cannot load NPC type list! (NPCList.txt)\n", 3},
    {"GameObjL.txt", "ERROR:: Cannot load Game Obj type list! (GameObjL.txt)\n", 5},
};
INSTANTIATE_TEST_SUITE_P(Lists, FatalListTest, ::testing::ValuesIn(kFatalCases));

TEST_F(StartListsTest, MissingOptionalListsOnlyLog) {
  Remove("SndList.txt");
  Remove("NPCItemL.txt");
  Remove("Decal.txt");
  ASSERT_EQ(LoadStartLists(log, loaders), S_OK);
  // Each step logs one line whether it succeeds or fails, so the index is the step's place: 0 for
  // sounds, 4 for items, 6 for decals. All eight lines are there because every step still runs.
  EXPECT_EQ(sink.lines[0], "ERROR:: Cannot load Sound list! (SndList.txt)\n");
  EXPECT_EQ(sink.lines[4], "ERROR:: Cannot load item list!\n");
  EXPECT_EQ(sink.lines[6], "ERROR:: Failed to read decal list!\n");
  EXPECT_EQ(sink.lines.size(), 8u);
}

TEST_F(StartListsTest, MalformedFatalListsStopTheStart) {
  // The file exists but its record is never closed, which ends the start with the same message as
  // an absent file.
  dir.Write("PCList.txt", "FEMALE ( ANIMATION f\r\n");
  EXPECT_EQ(LoadStartLists(log, loaders), E_FAIL);
  EXPECT_EQ(sink.lines.back(), "ERROR:: Cannot load PC type list! (PCList.txt)\n");
  // An empty record is valid, so the PC list is good again and the VFX list is the one at fault:
  // its second line has a number but no name.
  dir.Write("PCList.txt", "MALE ( )\r\n");
  dir.Write("VFXList.txt", "0 hit.vfx\r\n1\r\n");
  sink.lines.clear();
  EXPECT_EQ(LoadStartLists(log, loaders), E_FAIL);
  EXPECT_EQ(sink.lines.back(), "ERROR:: Cannot load VFX list! (VFXList.txt)\n");
}

}  // namespace
