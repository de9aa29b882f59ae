// Start-up sequence: steps start in order, exit in reverse, each once; the process's steps.
#include "engine/core/Startup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/MathLib.h"
#include "foundation/NodePool.h"

namespace {

TEST(StartupTest, StartsInOrderAndExitsInReverseOnce) {
  std::vector<std::string> log;
  {
    CBRG_StartupSequence sequence;
    for (const char* name : {"a", "b", "c"}) {
      // The log is captured by reference but name by value, because the loop variable is gone when
      // the steps run.
      sequence.Add({name, [&log, name] { log.push_back(std::string("start ") + name); },
                    [&log, name] { log.push_back(std::string("exit ") + name); }});
    }
    // A step may lack an exit function. It still counts as started, hence the 4 below, and is
    // passed over on the way back.
    sequence.Add({"start only", [&log] { log.push_back("start d"); }, nullptr});
    sequence.Start();
    sequence.Start();
    EXPECT_EQ(sequence.StartedCount(), 4u);
    sequence.Exit();
    sequence.Exit();
  }
  // Compared after the sequence is destroyed, so a destructor that repeated the exits would show
  // up too.
  EXPECT_EQ(log, (std::vector<std::string>{"start a", "start b", "start c", "start d", "exit c", "exit b", "exit a"}));
}

TEST(StartupTest, DestructionExitsWhatWasStartedAndNothingElse) {
  std::vector<std::string> log;
  {
    CBRG_StartupSequence sequence;
    sequence.Add({"a", nullptr, [&log] { log.push_back("exit a"); }});
    sequence.Start();
    // Added after Start and so never started; the destructor must leave its exit alone. Step "a"
    // has no start function, yet counts as started and is exited.
    sequence.Add({"late", nullptr, [&log] { log.push_back("exit late"); }});
  }
  EXPECT_EQ(log, (std::vector<std::string>{"exit a"}));
}

TEST(StartupTest, ProcessStepsInitialiseMathsAndReleaseAnEmptyNodePool) {
  // The step's exit releases the pool's memory, and the counts at the end reach 0 only if no node
  // is in use. A list kept alive by another test would break that, so it is checked first.
  ASSERT_EQ(g_NodePool.FreeCount(), g_NodePool.TotalCount());  // no list holds nodes now
  CBRG_StartupSequence sequence;
  BuildProcessStartup(sequence);
  ASSERT_EQ(sequence.StepCount(), 2u);
  EXPECT_STREQ(sequence.StepAt(0).name, "maths library");
  EXPECT_STREQ(sequence.StepAt(1).name, "node pool");
  sequence.Start();
  EXPECT_EQ(g_bMathInitialised, 1);
  // A filled entry shows that the maths step really ran its set-up, beyond setting its flag.
  EXPECT_NE(g_SinTable[64], 0.0f);
  sequence.Exit();
  EXPECT_EQ(g_NodePool.TotalCount(), 0u);
  EXPECT_EQ(g_NodePool.BlockCount(), 0u);
}

}  // namespace
