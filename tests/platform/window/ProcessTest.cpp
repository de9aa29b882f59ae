// The single-instance lock and the start of sibling programs.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/window/Window.h"
#include "tests/common/TempDir.h"

namespace hx::test {
namespace {

using namespace platform;

// Lock tests use a fresh temporary folder as the lock folder, so runs can't collide, and tell
// three results apart: Acquired, HeldElsewhere and Unavailable. A lock is told apart by its name
// within that folder. Sibling program tests write small shell scripts into such a folder, make it
// the working folder, and look for the file a script leaves behind as proof that it ran. The
// working folder belongs to the whole process, so the fixture puts it back after each test.
TEST(InstanceLockTest, SecondStartFindsTheLockHeld) {
  TempDir dir;
  InstanceLock first;
  ASSERT_EQ(first.Acquire("hxonline", dir.Path().c_str()), InstanceLockResult::Acquired);
  EXPECT_TRUE(first.Held());
  InstanceLock second;
  EXPECT_EQ(second.Acquire("hxonline", dir.Path().c_str()), InstanceLockResult::HeldElsewhere);
  EXPECT_FALSE(second.Held());
  InstanceLock other;
  EXPECT_EQ(other.Acquire("otherprogram", dir.Path().c_str()), InstanceLockResult::Acquired);
  first.Release();
  EXPECT_EQ(second.Acquire("hxonline", dir.Path().c_str()), InstanceLockResult::Acquired);
}

TEST(InstanceLockTest, ChildProcessSeesTheLockHeld) {
  TempDir dir;
  InstanceLock lock;
  ASSERT_EQ(lock.Acquire("hxonline", dir.Path().c_str()), InstanceLockResult::Acquired);
  pid_t child = fork();
  if (child == 0) {
    InstanceLock again;
    // The exit status carries the answer to the parent, because a failed expectation in the child
    // would not be counted there. _exit also keeps the child from returning into the test runner
    // and from running exit handlers copied from the parent.
    _exit(again.Acquire("hxonline", dir.Path().c_str()) == InstanceLockResult::HeldElsewhere ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(InstanceLockTest, BadNamesAndMissingFoldersAreUnavailable) {
  TempDir dir;
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("../escape", dir.Path().c_str()), InstanceLockResult::Unavailable);
  EXPECT_EQ(lock.Acquire("", dir.Path().c_str()), InstanceLockResult::Unavailable);
  EXPECT_EQ(lock.Acquire(nullptr, dir.Path().c_str()), InstanceLockResult::Unavailable);
  EXPECT_EQ(lock.Acquire("hxonline", dir.File("missing").c_str()), InstanceLockResult::Unavailable);
  EXPECT_FALSE(lock.Held());
}

TEST(InstanceLockTest, SymbolicLinkInPlaceOfTheLockFileIsRefused) {
  TempDir dir;
  std::string target = dir.Write("target", "keep");
  // Must be the very name Acquire opens, for example hxonline-1000.lock for user id 1000;
  // otherwise the link would not be in its way.
  std::string link = dir.File("hxonline-" + std::to_string(getuid()) + ".lock");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("hxonline", dir.Path().c_str()), InstanceLockResult::Unavailable);
  // Shows that nothing was truncated or written through the link.
  EXPECT_EQ(dir.Read("target"), "keep");
}

class SiblingProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldDir = GetWorkingDirectory();
    ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    ClearPathCache();
  }
  void TearDown() override {
    EXPECT_EQ(chdir(m_oldDir.c_str()), 0);
    ClearPathCache();
  }
  // Waits (briefly, polling) for a file the started program writes.
  bool AppearsSoon(const std::string& path) {
    // At most 500 waits of 10 ms, so about 5 seconds before giving up.
    for (int i = 0; i < 500; ++i) {
      if (FileExists(path.c_str())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  TempDir m_dir;
  std::string m_oldDir;
};

TEST_F(SiblingProgramTest, StartsTheProgramInTheWorkingFolder) {
  std::string path = m_dir.Write("HotFixer.exe", "#!/bin/sh\npwd > started.txt\n");
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  // The request differs from the file HotFixer.exe in letter case and uses a backslash, so the
  // name has to be matched to the file on disk rather than passed on as it is.
  EXPECT_TRUE(StartSiblingProgram(".\\hotfixer.exe"));
  ASSERT_TRUE(AppearsSoon(m_dir.File("started.txt")));
}

TEST_F(SiblingProgramTest, MissingOrNotExecutableProgramsAreNotStarted) {
  EXPECT_FALSE(StartSiblingProgram(".\\LaunchUpdater.exe"));
  m_dir.Write("LaunchUpdater.exe", "#!/bin/sh\ntouch started.txt\n");
  EXPECT_FALSE(StartSiblingProgram(".\\LaunchUpdater.exe"));
  EXPECT_FALSE(StartSiblingProgram(""));
  EXPECT_FALSE(StartSiblingProgram(nullptr));
  EXPECT_FALSE(FileExists(m_dir.File("started.txt").c_str()));
}

TEST_F(SiblingProgramTest, ProgramThatCannotBeExecutedIsReported) {
  std::string path = m_dir.Write("broken.exe", "#!/no/such/interpreter\n");
  // With the execute bit set, the failure comes only when the system tries to run the script and
  // finds no interpreter, so that late error has to reach the caller.
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  EXPECT_FALSE(StartSiblingProgram("broken.exe"));
}

TEST_F(SiblingProgramTest, NameIsNeverHandedToAShell) {
  std::string path = m_dir.Write("a;touch injected", "#!/bin/sh\ntouch started.txt\n");
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  EXPECT_TRUE(StartSiblingProgram("a;touch injected"));
  // Waiting for the script's own file first gives the check for the injected file its meaning: by
  // then the program has run.
  ASSERT_TRUE(AppearsSoon(m_dir.File("started.txt")));
  EXPECT_FALSE(FileExists(m_dir.File("injected").c_str()));
}

}  // namespace
}  // namespace hx::test
