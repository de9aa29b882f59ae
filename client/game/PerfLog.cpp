// Performance log.
#include "client/game/PerfLog.h"

#include <cstdio>

#include "platform/sys/Sys.h"

namespace {

// Measures how long categories of work take and writes the totals to a text file. After Enable,
// each Start and Stop pair adds its time to the category's hit or miss counter, and WriteReport
// formats them once. These titles are indexed by category, so their order must match the numbers
// that callers pass.
constexpr const char* kTitles[CHXO_PerfLog::kCategories] = {
    "STRING TABLE ACCESS PERFORMANCE:",
    "MAPPING TABLE ACCESS PERFORMANCE:",
    "CHARACTER ACCESS PERFORMANCE:",
    "GAME OBJECT ACCESS PERFORMANCE:",
    "UI OBJECT ACCESS PERFORMANCE:",
    "CHARACTER MEMORY ALLOC PERFORMANCE:",
    "GAME OBJECT MEMORY ALLOC PERFORMANCE:",
    "COMBAT FEEDBACK MEMORY ALLOC PERFORMANCE:",
    "SCENE LOADING PERFORMANCE:",
    "PC CHARACTER MODEL LOADING PERFORMANCE:",
    "NPC CHARACTER MODEL LOADING PERFORMANCE:",
    "GAME OBJECT MODEL LOADING PERFORMANCE:",
    "VFX LOADING PERFORMANCE:",
    "ATTACHMENT LOADING PERFORMANCE:",
    "RAYTRACING STATISTICS:",
};

void Line(std::string& out, const char* format, uint32_t value) {
  char line[128];
  std::snprintf(line, sizeof line, format, value);
  out += line;
  out += "\r\n";
}

void Average(std::string& out, const char* label, uint32_t time, uint32_t count) {
  char line[128];
  // Without a count the line says N/A, which avoids dividing by zero. Times are in milliseconds:
  // 1500 over 3 calls gives 0.500000s.
  if (count)
    std::snprintf(line, sizeof line, "\t%s:\t%fs", label, time * 0.001 / count);
  else
    std::snprintf(line, sizeof line, "\t%s:\tN/A", label);
  out += line;
  out += "\r\n";
}

}  // namespace

CHXO_PerfLog::~CHXO_PerfLog() { WriteReport(); }

void CHXO_PerfLog::Enable() {
  for (Counter& c : m_Counters) c = Counter{};
  m_bEnabled = true;
  m_UptimeStart = platform::GetTickCount();
}

void CHXO_PerfLog::Start(uint32_t category) {
  // There is one start time per category, so a second Start before the Stop replaces the first.
  if (m_bEnabled && category < kCategories) m_StartTimes[category] = platform::GetTickCount();
}

void CHXO_PerfLog::Stop(uint32_t category, int32_t hit) {
  if (!m_bEnabled || category >= kCategories) return;
  // Unsigned subtraction gives the right span even when the tick counter wraps in between.
  const uint32_t elapsed = platform::GetTickCount() - m_StartTimes[category];
  Counter& c = m_Counters[category];
  // From category 5 on, the report prints only the miss counters, so Stop must get a hit of 0
  // there or its time does not show.
  if (hit) {
    ++c.hits;
    c.hitTime += elapsed;
  } else {
    ++c.misses;
    c.missTime += elapsed;
  }
}

std::string CHXO_PerfLog::FormatReport() const {
  std::string out;
  for (uint32_t i = 0; i < kCategories; ++i) {
    const Counter& c = m_Counters[i];
    out += kTitles[i];
    out += "\r\n";
    // Categories 0 to 4 are lookups with hits and misses, 5 to 13 are allocations and loads, and
    // 14 counts processing calls.
    if (i <= 4) {
      Line(out, "\tCache Hits:\t%u", c.hits);
      Line(out, "\tCache Misses:\t%u", c.misses);
      Line(out, "\tTotal Cache Access Time:\t%u", c.hitTime);
      Line(out, "\tTotal Uncached Access Time:\t%u", c.missTime);
      Average(out, "Average Cached Performance", c.hitTime, c.hits);
      Average(out, "Average Un-cached Performance", c.missTime, c.misses);
    } else if (i <= 13) {
      Line(out, "\tLoad Count:\t%u", c.misses);
      Line(out, "\tTotal Loading Time:\t%u", c.missTime);
      Average(out, "Average Loading Performance", c.missTime, c.misses);
    } else {
      Line(out, "\tTimes Called:\t%u", c.misses);
      Line(out, "\tTotal Processing Time:\t%u", c.missTime);
      Average(out, "Average Processing Performance", c.missTime, c.misses);
    }
    out += "\r\n";
  }
  char line[64];
  std::snprintf(line, sizeof line, "TOTAL UPTIME:\t%fs\r\n", (platform::GetTickCount() - m_UptimeStart) * 0.001);
  out += line;
  return out;
}

void CHXO_PerfLog::WriteReport() {
  if (!m_bEnabled) return;
  // Cleared before writing, so the destructor does not write a second report after an explicit
  // call.
  m_bEnabled = false;
  // Binary mode keeps the line ends as built; text mode on Windows would add another carriage
  // return. An earlier report is overwritten.
  FILE* file = std::fopen("PerfLog.txt", "wb");
  if (!file) return;
  const std::string text = FormatReport();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

CHXO_PerfLog& GetPerfLog() {
  // Created on the first call and destroyed at normal program exit, when the destructor writes the
  // report if logging is still enabled.
  static CHXO_PerfLog log;
  return log;
}
