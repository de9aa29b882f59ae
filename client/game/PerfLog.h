// Performance log: times fifteen kinds of work and writes "PerfLog.txt" once at the end.
#pragma once

#include <cstdint>
#include <string>

#include "client/seams/GameServices.h"

class CHXO_PerfLog final : public IHXO_PerfCounters {
 public:
  static constexpr uint32_t kCategories = 15;

  CHXO_PerfLog() = default;
  ~CHXO_PerfLog() override;
  CHXO_PerfLog(const CHXO_PerfLog&) = delete;
  CHXO_PerfLog& operator=(const CHXO_PerfLog&) = delete;

  // Clears the counters, turns timing on and starts the uptime.
  void Enable();
  void Start(uint32_t category) override;
  void Stop(uint32_t category, int32_t hit) override;
  // Writes "PerfLog.txt" in the working folder when enabled, then turns timing off.
  void WriteReport();
  // The report's text (also used by WriteReport).
  std::string FormatReport() const;
  bool Enabled() const { return m_bEnabled; }

 private:
  struct Counter {
    uint32_t hits = 0;
    uint32_t misses = 0;
    uint32_t hitTime = 0;
    uint32_t missTime = 0;
  };
  Counter m_Counters[kCategories];
  uint32_t m_StartTimes[kCategories] = {};
  bool m_bEnabled = false;
  uint32_t m_UptimeStart = 0;
};

// The process's one performance log.
CHXO_PerfLog& GetPerfLog();
