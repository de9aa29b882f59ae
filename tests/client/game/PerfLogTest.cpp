// The performance log: counting only while enabled, the report's text, written once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/game/PerfLog.h"
#include "tests/client/harness/Harness.h"

namespace {

// Drives the log with a hand-moved clock, so that every duration in the expected report is exact.
// Start and Stop bracket a measurement by section index, and the second argument of Stop picks the
// hit or the miss column. The expected text is put together section by section in the report's
// fixed order and compared as a whole.
TEST(PerfLogTest, GoldenReportIsWrittenOnceAndNothingCountsBeforeEnable) {
  hx::test::GameHarness h(false);
  CHXO_PerfLog log;
  log.Start(0);
  h.Clock().Advance(5);
  log.Stop(0, 1);
  // The 5 ms measured before this call appear nowhere in the report: neither in the string table
  // counts nor in the uptime.
  log.Enable();
  log.Start(0);
  h.Clock().Advance(4);
  log.Stop(0, 1);
  log.Start(0);
  h.Clock().Advance(10);
  log.Stop(0, 0);
  // Index 8 is the ninth section of the report: five access sections come first, then scene
  // loading is the fourth of the loading ones.
  log.Start(8);
  h.Clock().Advance(250);
  log.Stop(8, 0);
  // Rounds the uptime since Enable to 4 + 10 + 250 + 1736 = 2000 ms, reported as 2.000000s.
  h.Clock().Advance(1736);
  std::string expected =
      "STRING TABLE ACCESS PERFORMANCE:\r\n\tCache Hits:\t1\r\n\tCache Misses:\t1\r\n"
      "\tTotal Cache Access Time:\t4\r\n\tTotal Uncached Access Time:\t10\r\n"
      "\tAverage Cached Performance:\t0.004000s\r\n\tAverage Un-cached Performance:\t0.010000s\r\n\r\n";
  // Sections without a measurement show N/A as their average, as there is no count to divide by.
  for (const char* title : {"MAPPING TABLE ACCESS PERFORMANCE:", "CHARACTER ACCESS PERFORMANCE:",
                            "GAME OBJECT ACCESS PERFORMANCE:", "UI OBJECT ACCESS PERFORMANCE:"})
    expected += std::string(title) +
                "\r\n\tCache Hits:\t0\r\n\tCache Misses:\t0\r\n\tTotal Cache Access Time:\t0\r\n"
                "\tTotal Uncached Access Time:\t0\r\n\tAverage Cached Performance:\tN/A\r\n"
                "\tAverage Un-cached Performance:\tN/A\r\n\r\n";
  const char* loads[] = {"CHARACTER MEMORY ALLOC PERFORMANCE:", "GAME OBJECT MEMORY ALLOC PERFORMANCE:",
                         "COMBAT FEEDBACK MEMORY ALLOC PERFORMANCE:", "SCENE LOADING PERFORMANCE:",
                         "PC CHARACTER MODEL LOADING PERFORMANCE:", "NPC CHARACTER MODEL LOADING PERFORMANCE:",
                         "GAME OBJECT MODEL LOADING PERFORMANCE:", "VFX LOADING PERFORMANCE:",
                         "ATTACHMENT LOADING PERFORMANCE:"};
  for (const char* title : loads) {
    const bool scene = std::string(title) == "SCENE LOADING PERFORMANCE:";
    expected += std::string(title) + (scene ? "\r\n\tLoad Count:\t1\r\n\tTotal Loading Time:\t250\r\n"
                                              "\tAverage Loading Performance:\t0.250000s\r\n\r\n"
                                            : "\r\n\tLoad Count:\t0\r\n\tTotal Loading Time:\t0\r\n"
                                              "\tAverage Loading Performance:\tN/A\r\n\r\n");
  }
  expected +=
      "RAYTRACING STATISTICS:\r\n\tTimes Called:\t0\r\n\tTotal Processing Time:\t0\r\n"
      "\tAverage Processing Performance:\tN/A\r\n\r\nTOTAL UPTIME:\t2.000000s\r\n";
  log.WriteReport();
  EXPECT_EQ(h.Folder().Read("PerfLog.txt"), expected);
  // Written once: a second call (and the destructor) leave the file alone.
  h.Folder().Write("PerfLog.txt", "kept");
  // The file now holds other text, so a second write would show up as a changed file.
  log.WriteReport();
  EXPECT_EQ(h.Folder().Read("PerfLog.txt"), "kept");
}

}  // namespace
