// Processor identification for the renderer log: vendor, signature, features and name from
// CPUID, and the clock speed measured against the monotonic counter, on every processor the
// process may use. Only processor 0's results reach the description.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sys/Sys.h"

struct CpuInfo {
  char manufacturer[64];  // "Intel", "AMD", "Cyrix", "IDT" or "Unknown"
  char name[68];
  uint32_t family;    // CPUID leaf 1 EAX bits 8-11
  uint32_t model;     // bits 4-7
  uint32_t type;      // bits 12-13
  uint32_t stepping;  // bits 0-3
  uint32_t features;  // feature word, see CpuFeatureWord
  float speed;        // MHz
};

// Fills *info for processor 0. E_FAIL when processor 0 could not be probed or its speed is 0.
platform::HRESULT DetectCpuInfo(CpuInfo* info);

// ---- The pieces behind it ------------------------------------------------------------

// Registers of one CPUID leaf, in the order the leaf block keeps them.
struct CpuidRegs {
  uint32_t eax, ebx, edx, ecx;
};

// Every standard leaf 0..standardCount and every extended leaf 0x80000000..extendedLimit.
struct CpuidLeafBlock {
  uint32_t standardCount = 0;  // highest standard leaf
  uint32_t extendedLimit = 0;  // highest extended leaf, 0 when there are none
  std::vector<CpuidRegs> standard;
  std::vector<CpuidRegs> extended;

  // nullptr when the block does not hold the leaf.
  const CpuidRegs* Standard(uint32_t leaf) const;
  const CpuidRegs* Extended(uint32_t leaf) const;
};

struct ProbeResult {
  uint8_t cpuidPresent = 0;
  uint32_t legacyFamily = 3;  // 3 or 4, from the flag tests
  int32_t vendorHint = -1;    // 2 when the division test points at Cyrix
  float speed = 100.0f;       // MHz
};

// Reads every leaf on the calling thread; false without CPUID.
bool ReadCpuidLeaves(CpuidLeafBlock* block);
// 0 Intel, 1 AMD, 2 Cyrix, 3 IDT, -1 anything else.
int CpuVendorCode(const CpuidLeafBlock& block);
const char* CpuManufacturerName(int vendor);
// Leaf 1 EAX: family, model, type, stepping.
void CpuSignature(const CpuidLeafBlock& block, uint32_t* family, uint32_t* model, uint32_t* type,
                  uint32_t* stepping);
uint32_t CpuFeatureWord(const CpuidLeafBlock& block);

// Second-level cache size as the name code table needs it.
struct CpuCacheInfo {
  bool found = false;
  uint32_t sizeKb = 0;
};
CpuCacheInfo CpuSecondLevelCache(const CpuidLeafBlock& block, uint32_t features);
// Name code of a processor without a brand string (see CpuNameFromCode).
int32_t CpuNameCode(int vendor, uint32_t family, uint32_t model, uint32_t stepping, const CpuCacheInfo& cache);
// Text of a name code; "80486 " takes "DX" or "SX" from the FPU bit, type 1 adds " Overdrive".
void CpuNameFromCode(int32_t code, bool hasFpu, uint32_t type, char* out, size_t cap);
// The brand string when the extended limit is above 0x80000003, else the coded name.
void CpuName(const CpuidLeafBlock* block, const ProbeResult& result, char* out, size_t cap);

// The probe result of a processor with CPUID: speed measured when leaf 1 reports the
// time-stamp counter, else the default 100 MHz.
ProbeResult MakeProbeResult(const CpuidLeafBlock& block);
// MHz from the time-stamp counter against the monotonic counter; 0 when the counter has no
// frequency, negative when a round measured no time (the caller keeps its default).
float MeasureCpuSpeed();

// Probes each processor of the process affinity mask on its own thread, one at a time.
class ProcessorProbe {
 public:
  static constexpr uint32_t kMaxSlots = 32;

  ProcessorProbe();
  bool Initialised() const { return m_initialised; }
  uint32_t SlotCount() const { return m_slotCount; }
  // nullptr when the slot's probe failed.
  const CpuidLeafBlock* Leaves(uint32_t slot) const;
  const ProbeResult* Result(uint32_t slot) const;

 private:
  struct Slot {
    std::unique_ptr<CpuidLeafBlock> leaves;
    std::unique_ptr<ProbeResult> result;
  };
  static void ProbeThread(uint32_t processor, Slot* slot);

  bool m_initialised = false;
  uint32_t m_processorCount = 0;
  uint32_t m_usableCount = 0;
  uint64_t m_systemMask = 0;
  uint64_t m_processMask = 0;
  uint32_t m_slotCount = 0;
  Slot m_slots[kMaxSlots];
};
