// Processor probe: CPUID leaves, feature word, name tables and the speed measurement.
// Nothing here raises a processor fault: features the original probes tested by executing
// instructions are taken from CPUID and from what Linux provides.
#include "foundation/CpuInfo.h"

#include <cstring>
#include <thread>

#include "platform/sys/Affinity.h"
#include "platform/sys/Sys.h"

#if defined(__x86_64__) || defined(__i386__)
#define HX_CPU_X86 1
#include <cpuid.h>
#include <x86intrin.h>
#else
// Without x86 there is no CPUID, so ReadCpuidLeaves returns false, the probe slots stay empty and
// DetectCpuInfo fails.
#define HX_CPU_X86 0
#endif

namespace {

constexpr uint32_t kExtendedBase = 0x80000000u;
// Guards against absurd leaf counts from a hypervisor.
constexpr uint32_t kMaxLeaves = 256;

bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// A block without leaf 1 reads as 0, so every feature test on it comes out clear.
uint32_t Leaf1Edx(const CpuidLeafBlock& block) {
  const CpuidRegs* leaf1 = block.Standard(1);
  return leaf1 ? leaf1->edx : 0;
}

// Feature bits that map one to one on leaf 1 EDX bits.
struct EdxFeature {
  int bit;
  uint32_t feature;
};
// Each entry pairs a bit position in EDX with the mask it sets in the feature word: bit 23 (MMX)
// sets 0x8. Bits 11 and 24 are left out because CpuFeatureWord ties them to further conditions.
constexpr EdxFeature kEdxFeatures[] = {
    {0, 0x00000002},  {1, 0x00000400},  {2, 0x00000200},  {3, 0x00000800},  {4, 0x00000040},
    {5, 0x00001000},  {6, 0x00002000},  {7, 0x00040000},  {8, 0x00000080},  {9, 0x00000020},
    {12, 0x00080000}, {13, 0x00008000}, {14, 0x00010000}, {15, 0x00000010}, {16, 0x00020000},
    {17, 0x01000000}, {18, 0x00800000}, {23, 0x00000008}, {25, 0x00100000},
};

struct NamedCode {
  int32_t code;
  const char* name;
};
// Codes 4 and 101 are absent because CpuNameFromCode builds their names from the FPU flag. A code
// found in neither place ends as "Unknown processor".
constexpr NamedCode kNames[] = {
    {3, "80386"},
    {100, "80386"},
    {5, "Generic family 5 (Pentium class) processor"},
    {6, "Generic family 6 (PentiumPro class) processor"},
    {102, "Intel 486 SL"},
    {103, "Intel Writeback Enhanced 486 DX2"},
    {104, "Intel 486 DX4"},
    {105, "Intel Pentium"},
    {106, "Intel Pentium with MMX"},
    {107, "Intel Pentium Pro"},
    {108, "Intel Pentium II"},
    {109, "Intel Pentium II Xeon"},
    {110, "Intel Pentium III"},
    {111, "Intel Pentium III Xeon"},
    {112, "Intel Pentium II Celeron"},
    {113, "Intel Pentium II Celeron A"},
    {114, "Intel Mobile Pentium II"},
    {115, "Intel Mobile Pentium"},
    {199, "Unknown Intel Processor"},
    {200, "AMD Am486"},
    {201, "AMD K5"},
    {202, "AMD K6"},
    {203, "AMD K62 with 3D Now!"},
    {204, "AMD K63 with 3D Now!"},
    {205, "AMD K7"},
    {299, "Unknown AMD processor"},
    {300, "Cyrix MediaGX"},
    {301, "Cyrix GXm"},
    {302, "Cyrix 686"},
    {303, "Cyrix 686MX"},
    {304, "Cyrix 586"},
    {399, "Unknown Cyrix Processor"},
    {400, "IDT WinChip"},
    {401, "IDT WinChip2"},
    {499, "Unknown IDT processor"},
};

// Models 5, 6 and 7 each cover several products that differ only in second-level cache, so without
// cache data they give 199. Model 5 with 0 KB gives 112, with 512 KB 108 and with 1024 KB 109.
int32_t IntelFamily6Code(uint32_t model, const CpuCacheInfo& cache) {
  switch (model) {
    case 1:
      return 107;
    case 3:
      return 108;
    case 5:
      if (!cache.found) return 199;
      if (cache.sizeKb == 0) return 112;
      return cache.sizeKb < 1024 ? 108 : 109;
    case 6:
      if (!cache.found) return 199;
      return cache.sizeKb == 128 ? 113 : 114;
    case 7:
      if (!cache.found) return 199;
      return cache.sizeKb < 1024 ? 110 : 111;
    default:
      return 110;
  }
}

int32_t IntelCode(uint32_t family, uint32_t model, uint32_t stepping, const CpuCacheInfo& cache) {
  switch (family) {
    case 4:
      if (stepping < 3) return 101;
      return model == 4 ? 102 : model == 7 ? 103 : model == 8 ? 104 : 101;
    case 5:
      return model == 4 ? 106 : model == 8 ? 115 : 105;
    case 6:
      return IntelFamily6Code(model, cache);
    case 15:
      return model <= 2 ? 116 : -1;
    default:
      return 199;
  }
}

// Family decides first; the model matters only within family 5, where model 8 gives 203 and an
// unlisted model falls back to 299.
int32_t AmdCode(uint32_t family, uint32_t model) {
  if (family == 4) return 200;
  if (family == 6) return 205;
  if (family != 5) return 299;
  if (model <= 3) return 201;
  if (model == 6 || model == 7) return 202;
  return model == 8 ? 203 : model == 9 ? 204 : 299;
}

int32_t CyrixCode(uint32_t family, uint32_t model) {
  if (family == 4 && model == 4) return 300;
  if (family == 5) return model == 0 ? 304 : model == 2 ? 302 : model == 4 ? 301 : 399;
  if (family == 6 && model == 0) return 303;
  return 399;
}

int32_t IdtCode(uint32_t family, uint32_t model) {
  if (family != 5) return 499;
  return model == 4 ? 400 : model == 8 ? 401 : 499;
}

// Size in KB of an Intel leaf-2 second-level cache descriptor, or -1 for other descriptors.
int32_t DescriptorCacheKb(uint8_t d) {
  // The low bits of the descriptor index this table: 0x43 gives entry 3, 512 KB. Descriptor 0x40
  // gives 0, a valid answer meaning no such cache, which is why other descriptors need -1.
  static const int32_t kSizes[] = {0, 128, 256, 512, 1024, 2048};
  return d >= 0x40 && d <= 0x45 ? kSizes[d - 0x40] : -1;
}

#if HX_CPU_X86
CpuidRegs Cpuid(uint32_t leaf) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Subleaf 0 is requested explicitly, because some leaves read ECX as an input and would
  // otherwise depend on its leftover value.
  __cpuid_count(leaf, 0, a, b, c, d);
  return {a, b, d, c};
}
#endif

}  // namespace

// standardCount is the highest leaf number, not a count, hence the inclusive comparison. The size
// check covers a block whose vector has not been filled.
const CpuidRegs* CpuidLeafBlock::Standard(uint32_t leaf) const {
  return leaf <= standardCount && leaf < standard.size() ? &standard[leaf] : nullptr;
}

// Takes the full leaf number, so 0x80000001 reads index 1. The lower bound must be tested before
// the subtraction, which would wrap for a standard leaf.
const CpuidRegs* CpuidLeafBlock::Extended(uint32_t leaf) const {
  if (leaf < kExtendedBase || leaf > extendedLimit) return nullptr;
  const uint32_t index = leaf - kExtendedBase;
  return index < extended.size() ? &extended[index] : nullptr;
}

bool ReadCpuidLeaves(CpuidLeafBlock* block) {
#if HX_CPU_X86
  const unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest == 0) return false;
  *block = CpuidLeafBlock{};
  // Leaves 0 to 255 are kept at most, so a reported highest leaf of 300 is stored as 255.
  block->standardCount = highest < kMaxLeaves ? highest : kMaxLeaves - 1;
  for (uint32_t leaf = 0; leaf <= block->standardCount; ++leaf) block->standard.push_back(Cpuid(leaf));

  const CpuidRegs ext = Cpuid(kExtendedBase);
  const CpuidRegs& top = block->standard.back();
  // Intel processors answer an unsupported leaf with the data of their highest standard leaf. An
  // exact match with that leaf therefore means there is no extended range, even if EAX happens to
  // look like a valid limit.
  const bool echoesStandard = ext.eax == top.eax && ext.ebx == top.ebx && ext.ecx == top.ecx && ext.edx == top.edx;
  if (ext.eax < kExtendedBase || echoesStandard) return true;
  // The limit stays a full leaf number: 0x80000008 leads to nine stored entries, and larger ranges
  // end at 0x800000FF.
  block->extendedLimit = ext.eax - kExtendedBase < kMaxLeaves ? ext.eax : kExtendedBase + kMaxLeaves - 1;
  for (uint32_t leaf = kExtendedBase; leaf <= block->extendedLimit; ++leaf) block->extended.push_back(Cpuid(leaf));
  return true;
#else
  (void)block;
  return false;
#endif
}

// The vendor text is spread over EBX, EDX and ECX in that order; copying them in register order
// would scramble it. The result indexes kVendors, and CpuManufacturerName and CpuNameCode rely on
// the same numbering. An unlisted vendor gives -1.
int CpuVendorCode(const CpuidLeafBlock& block) {
  const CpuidRegs* leaf0 = block.Standard(0);
  if (!leaf0) return -1;
  char vendor[13];
  std::memcpy(vendor, &leaf0->ebx, 4);
  std::memcpy(vendor + 4, &leaf0->edx, 4);
  std::memcpy(vendor + 8, &leaf0->ecx, 4);
  vendor[12] = '\0';
  static const char* const kVendors[] = {"GenuineIntel", "AuthenticAMD", "CyrixInstead", "CentaurHauls"};
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(vendor, kVendors[i]) == 0) return i;
  }
  return -1;
}

const char* CpuManufacturerName(int vendor) {
  static const char* const kNamesByVendor[] = {"Intel", "AMD", "Cyrix", "IDT"};
  return vendor >= 0 && vendor < 4 ? kNamesByVendor[vendor] : "Unknown";
}

// Only the base fields are read; the extended family and model bits are not added in. EAX 0x673
// gives family 6, model 7, type 0 and stepping 3. Without leaf 1 all four are 0.
void CpuSignature(const CpuidLeafBlock& block, uint32_t* family, uint32_t* model, uint32_t* type,
                  uint32_t* stepping) {
  const CpuidRegs* leaf1 = block.Standard(1);
  const uint32_t eax = leaf1 ? leaf1->eax : 0;
  *family = (eax >> 8) & 0xF;
  *model = (eax >> 4) & 0xF;
  *type = (eax >> 12) & 0x3;
  *stepping = eax & 0xF;
}

// Builds the word in dependency order: the table sets the basic bits, and later lines combine them
// into summary bits, so moving a combination above its inputs would lose it.
uint32_t CpuFeatureWord(const CpuidLeafBlock& block) {
  const uint32_t edx = Leaf1Edx(block);
  uint32_t f = 0x00000001;
  // Bit 0x4 says that a cache source exists, either leaf 2 or extended leaves beyond 0x80000004.
  // CpuSecondLevelCache returns at once when it is clear.
  if (block.standardCount >= 2 || block.extendedLimit > 0x80000004u) f |= 0x00000004;
  for (const EdxFeature& e : kEdxFeatures) {
    if (Bit(edx, e.bit)) f |= e.feature;
  }
  uint32_t family, model, type, stepping;
  CpuSignature(block, &family, &model, &type, &stepping);
  // Early family 6 Intel processors report bit 11 (SYSENTER) without supporting the instruction,
  // so the bit is ignored when model and stepping are both below 3.
  const bool earlyPentiumPro = CpuVendorCode(block) == 0 && family == 6 && model < 3 && stepping < 3;
  if (Bit(edx, 11) && !earlyPentiumPro) f |= 0x00004000;
  if (f & 0x00000002) f |= 0x10000000;
  if ((f & 0x10000000) && (f & 0x10) && (f & 0x8)) f |= 0x20000000;
  if (const CpuidRegs* ext1 = block.Extended(0x80000001u)) {
    if (Bit(ext1->edx, 27)) f |= 0x02000000;
    if (Bit(ext1->edx, 31) && Bit(ext1->edx, 23)) f |= 0x40000000;
  }
  // SSE instructions run on Linux whenever the processor has SSE and FXSR. Linux also
  // delivers unmasked SSE exceptions, so the "division by zero raises nothing" bit 0x400000
  // stays clear.
  if ((f & 0x00100000) && Bit(edx, 24)) f |= 0x00200000;
  // This must stay last among the combinations, as it needs 0x20000000 and 0x00200000, both set
  // above.
  if ((f & 0x20000000) && (f & 0x00100000) && (f & 0x00200000)) f |= 0x80000000;
  return f;
}

// With found clear the size means nothing, and IntelFamily6Code then answers 199 for the models it
// tells apart by cache. Leaf 2 takes precedence over the extended leaf whenever the block reaches
// it.
CpuCacheInfo CpuSecondLevelCache(const CpuidLeafBlock& block, uint32_t features) {
  CpuCacheInfo info;
  if (!(features & 0x4)) return info;
  if (block.standardCount >= 2) {
    const CpuidRegs* leaf2 = block.Standard(2);
    // The low byte of EAX tells how often leaf 2 must be executed for the full list. The block
    // holds one reading, so a higher number is treated as no cache data.
    if (!leaf2 || (leaf2->eax & 0xFF) > 1) return info;
    info.found = true;
    if (CpuVendorCode(block) != 0) return info;
    const uint32_t regs[4] = {leaf2->eax, leaf2->ebx, leaf2->ecx, leaf2->edx};
    for (int r = 0; r < 4; ++r) {
      // Byte 0 of EAX is that repeat count and not a descriptor, so the scan of the first register
      // starts at byte 1. If several descriptors match, the last one wins.
      for (int byte = (r == 0 ? 1 : 0); byte < 4; ++byte) {
        const int32_t kb = DescriptorCacheKb(static_cast<uint8_t>(regs[r] >> (8 * byte)));
        if (kb >= 0) info.sizeKb = static_cast<uint32_t>(kb);
      }
    }
    return info;
  }
  if (block.extendedLimit <= 0x80000004u) return info;
  info.found = true;
  // The upper half of ECX holds the size in KB: 0x0200 there means 512.
  if (const CpuidRegs* ext6 = block.Extended(0x80000006u)) info.sizeKb = ext6->ecx >> 16;
  return info;
}

int32_t CpuNameCode(int vendor, uint32_t family, uint32_t model, uint32_t stepping, const CpuCacheInfo& cache) {
  switch (vendor) {
    case 0:
      return IntelCode(family, model, stepping, cache);
    case 1:
      return AmdCode(family, model);
    case 2:
      return CyrixCode(family, model);
    case 3:
      return IdtCode(family, model);
    default:
      return -1;
  }
}

// Type 1 adds " Overdrive" to whatever name was chosen, including the unknown one. The FPU flag
// affects only codes 4 and 101.
void CpuNameFromCode(int32_t code, bool hasFpu, uint32_t type, char* out, size_t cap) {
  const char* name = "Unknown processor";
  char i486[16];
  if (code == 4 || code == 101) {
    platform::FormatBounded(i486, sizeof i486, "80486 %s", hasFpu ? "DX" : "SX");
    name = i486;
  } else {
    for (const NamedCode& n : kNames) {
      if (n.code == code) name = n.name;
    }
  }
  platform::FormatBounded(out, cap, "%s%s", name, type == 1 ? " Overdrive" : "");
}

// Prefers the brand string the processor supplies and works out a name from the signature only
// when extended leaf 0x80000004 is out of reach.
void CpuName(const CpuidLeafBlock* block, const ProbeResult& result, char* out, size_t cap) {
  if (result.cpuidPresent && block && block->extendedLimit > 0x80000003u) {
    char brand[49];
    for (uint32_t i = 0; i < 3; ++i) {
      const CpuidRegs* leaf = block->Extended(0x80000002u + i);
      const CpuidRegs none{0, 0, 0, 0};
      if (!leaf) leaf = &none;
      const uint32_t regs[4] = {leaf->eax, leaf->ebx, leaf->ecx, leaf->edx};
      std::memcpy(brand + 16 * i, regs, 16);
    }
    // Three leaves of 16 bytes fill all 48 characters, so the terminator needs its own byte.
    brand[48] = '\0';
    platform::StrCopy(out, cap, brand);
    return;
  }
  int32_t code;
  uint32_t family = 0, model = 0, type = 0, stepping = 0;
  uint32_t features = 0;
  if (!result.cpuidPresent || !block) {
    // Without CPUID the family number itself serves as the name code: 3 gives "80386", while 4
    // gives "80486 SX" because features is still 0.
    code = result.vendorHint == 2 ? 399 : static_cast<int32_t>(result.legacyFamily);
  } else {
    CpuSignature(*block, &family, &model, &type, &stepping);
    features = CpuFeatureWord(*block);
    code = CpuNameCode(CpuVendorCode(*block), family, model, stepping, CpuSecondLevelCache(*block, features));
  }
  CpuNameFromCode(code, (features & 0x2) != 0, type, out, cap);
}

// Returns MHz by counting time-stamp ticks over a timed window, repeated until three rounds agree
// or 20 have run. It gives 0 without a usable clock and -1 when a window measures no whole
// microsecond. Where the time-stamp counter runs at a constant rate, that rate is what gets
// measured.
float MeasureCpuSpeed() {
#if HX_CPU_X86
  const int64_t frequency = platform::QueryPerformanceFrequency();
  const int64_t tenth = frequency / 10;
  if (frequency <= 0 || tenth <= 0) return 0.0f;
  // The windows are fixed in time (50 us settle, 250 us measure) rather than in counter
  // ticks, as the counter here runs at 1 GHz.
  const int64_t settle = frequency / 20000 > 0 ? frequency / 20000 : 1;
  const int64_t window = frequency / 4000 > 0 ? frequency / 4000 : 1;
  int64_t last[3] = {0, 0, 0};
  for (int round = 1; round <= 20; ++round) {
    const int64_t start = platform::QueryPerformanceCounter();
    while (platform::QueryPerformanceCounter() - start < settle) {
    }
    const uint64_t tsc0 = __rdtsc();
    const int64_t c0 = platform::QueryPerformanceCounter();
    int64_t c1 = c0;
    while (c1 - c0 < window) c1 = platform::QueryPerformanceCounter();
    const uint64_t tsc1 = __rdtsc();

    // At a 1 GHz clock, tenth is 100000000 and a window of 250000 ticks gives 250 microseconds.
    // With 750000 cycles the result is 3000 MHz.
    const int64_t microseconds = (c1 - c0) * 100000 / tenth;
    if (microseconds <= 0) return -1.0f;
    const int64_t cycles = static_cast<uint32_t>(tsc1 - tsc0);
    int64_t mhz = cycles / microseconds;
    if ((cycles % microseconds) * 2 > microseconds) ++mhz;  // an exact half rounds down
    last[0] = last[1];
    last[1] = last[2];
    last[2] = mhz;

    const int64_t sum = last[0] + last[1] + last[2];
    bool settled = round >= 3;
    for (int64_t x : last) {
      // Comparing three times the value with the sum avoids a division: each round may differ from
      // the average by at most 1 MHz. 2999, 3000 and 3001 just pass, with a difference of 3.
      if (x * 3 - sum > 3 || sum - x * 3 > 3) settled = false;
    }
    if (settled) break;
  }
  int64_t s = last[0] + last[1] + last[2];
  // Raises the sum only when it is one short of a multiple of three: 9002 becomes 9003, while 9001
  // stays and yields about 3000.33.
  if ((s + 1) / 3 != s / 3) ++s;
  return static_cast<float>(s) * 0.33333334f;
#else
  return 0.0f;
#endif
}

ProbeResult MakeProbeResult(const CpuidLeafBlock& block) {
  ProbeResult result;
  result.cpuidPresent = 1;
  result.legacyFamily = 4;  // flags bits 18 and 21 toggle on every processor with CPUID
  // Bit 4 reports the time-stamp counter, which MeasureCpuSpeed reads. A negative measurement
  // leaves the speed at its initial value.
  if (Bit(Leaf1Edx(block), 4)) {
    const float mhz = MeasureCpuSpeed();
    if (mhz >= 0.0f) result.speed = mhz;
  }
  return result;
}

void ProcessorProbe::ProbeThread(uint32_t processor, Slot* slot) {
  // Pinning comes first so that the leaves and the speed both belong to this processor. It runs on
  // a separate thread, so the caller's own affinity is untouched.
  if (!platform::SetCurrentThreadProcessor(processor)) return;
  auto leaves = std::make_unique<CpuidLeafBlock>();
  if (!ReadCpuidLeaves(leaves.get())) return;  // no CPUID: nothing this build can name
  auto result = std::make_unique<ProbeResult>(MakeProbeResult(*leaves));
  // Both parts are stored only after all steps succeed, so a slot holds either leaves and result
  // or neither.
  slot->leaves = std::move(leaves);
  slot->result = std::move(result);
}

ProcessorProbe::ProcessorProbe() {
  if (!platform::GetProcessAffinityMask(&m_processMask, &m_systemMask)) return;
  m_processorCount = platform::GetProcessorCount();
  m_usableCount = static_cast<uint32_t>(__builtin_popcount(static_cast<uint32_t>(m_processMask)));
  // Slots are packed over the permitted processors: mask 1010 in binary puts processor 1 in slot 0
  // and processor 3 in slot 1. Each thread is joined before the next starts, so measurements do
  // not compete and slots need no lock.
  for (uint32_t i = 0; i < m_processorCount && i < 64 && m_slotCount < kMaxSlots; ++i) {
    if (!((m_processMask >> i) & 1u)) continue;
    Slot* slot = &m_slots[m_slotCount++];
    // A thread the system refuses leaves the slot empty.
    std::thread probe;
    if (platform::StartThread(&probe, [i, slot] { ProbeThread(i, slot); }, "processor probe", nullptr)) probe.join();
  }
  m_initialised = true;
}

// Null for an index out of range and for a slot whose probe failed. The probe keeps ownership, so
// the pointer must not outlive it.
const CpuidLeafBlock* ProcessorProbe::Leaves(uint32_t slot) const {
  return slot < m_slotCount ? m_slots[slot].leaves.get() : nullptr;
}

const ProbeResult* ProcessorProbe::Result(uint32_t slot) const {
  return slot < m_slotCount ? m_slots[slot].result.get() : nullptr;
}

// Describes the first permitted processor only. Everything is copied into info because the leaves
// and result vanish with the local probe. If probing fails, info is left untouched.
platform::HRESULT DetectCpuInfo(CpuInfo* info) {
  const ProcessorProbe probe;
  const CpuidLeafBlock* leaves = probe.Leaves(0);
  const ProbeResult* result = probe.Result(0);
  if (!probe.Initialised() || !leaves || !result) return platform::E_FAIL;
  std::memset(info, 0, sizeof *info);
  platform::StrCopy(info->manufacturer, sizeof info->manufacturer, CpuManufacturerName(CpuVendorCode(*leaves)));
  CpuSignature(*leaves, &info->family, &info->model, &info->type, &info->stepping);
  CpuName(leaves, *result, info->name, sizeof info->name);
  info->speed = result->speed;
  // A speed of 0 counts as failure, although info already holds the manufacturer, signature and
  // name by then; features is still 0.
  if (info->speed == 0.0f) return platform::E_FAIL;
  info->features = CpuFeatureWord(*leaves);
  return platform::S_OK;
}
