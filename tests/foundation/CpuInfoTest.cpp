// Processor identification: feature word, vendor, name tables and cache descriptors from
// synthetic CPUID leaves, and a real probe of this machine.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>

#include "foundation/CpuInfo.h"
#include "platform/sys/Affinity.h"

namespace {

// Builds CPUID leaves by hand and passes them to the processor identification functions, so
// results can be checked for processors other than the one running the tests. Block assembles a
// leaf set from a vendor string and a packed signature. The tables then check single stages, such
// as leaves to feature word, model to name code and name code to text, while the CpuName tests run
// the stages together. The last two tests read the real processor and are built only for x86.
CpuidRegs VendorLeaf(const char* vendor, uint32_t highest) {
  CpuidRegs r{highest, 0, 0, 0};
  // The vendor text is spread over EBX, EDX and ECX in that order: "GenuineIntel" is stored as
  // "Genu", "ineI" and "ntel". Twelve characters are copied, so the string must have at least that
  // many.
  std::memcpy(&r.ebx, vendor, 4);
  std::memcpy(&r.edx, vendor + 4, 4);
  std::memcpy(&r.ecx, vendor + 8, 4);
  return r;
}

// Packs the fields as in EAX of leaf 1: family 15, model 2, stepping 9, type 1 gives 0x1F29.
// Nothing is masked, so a family, model or stepping above 15 would spill into the next field.
uint32_t Signature(uint32_t family, uint32_t model, uint32_t stepping, uint32_t type = 0) {
  return (type << 12) | (family << 8) | (model << 4) | stepping;
}

// Standard leaves 0..highest (leaf 1 carries the signature and EDX); extended leaves up to
// extendedLimit when it is non-zero.
CpuidLeafBlock Block(const char* vendor, uint32_t signature, uint32_t edx, uint32_t highest = 1,
                     uint32_t extendedLimit = 0) {
  CpuidLeafBlock b;
  // This is the highest leaf number, not the number of entries: with highest 2 the vector ends up
  // holding three leaves.
  b.standardCount = highest;
  b.standard.push_back(VendorLeaf(vendor, highest));
  b.standard.push_back({signature, 0, edx, 0});
  while (b.standard.size() <= highest) b.standard.push_back({0, 0, 0, 0});
  if (extendedLimit) {
    b.extendedLimit = extendedLimit;
    // Entry n stands for leaf 0x80000000 + n, so a limit of 0x80000008 gives nine entries. A
    // non-zero limit below 0x80000000 would leave the vector empty and make the write to entry 0
    // invalid.
    for (uint32_t leaf = 0x80000000u; leaf <= extendedLimit; ++leaf) b.extended.push_back({0, 0, 0, 0});
    b.extended[0].eax = extendedLimit;
  }
  return b;
}

// Bit positions in EDX of leaf 1, the word that Block takes as its third argument.
constexpr uint32_t kFpu = 1u << 0, kTsc = 1u << 4, kSep = 1u << 11, kCmov = 1u << 15, kMmx = 1u << 23,
                   kFxsr = 1u << 24, kSse = 1u << 25;

struct FeatureCase {
  const char* name;
  CpuidLeafBlock block;
  uint32_t expected;
};
// GoogleTest finds this by argument lookup and prints the row name for a failing case instead of
// the raw bytes of the structure.
void PrintTo(const FeatureCase& c, std::ostream* os) { *os << c.name; }

CpuidLeafBlock AmdExtended() {
  CpuidLeafBlock b = Block("AuthenticAMD", Signature(6, 2, 0), 0, 1, 0x80000008u);
  // Entry 1 is leaf 0x80000001. EDX of leaf 1 stays zero in this block, so what the feature word
  // gains here must come from the extended leaf.
  b.extended[1].edx = (1u << 27) | (1u << 31) | (1u << 23);
  return b;
}

// Bit 0 is expected in every row, even where no FPU bit goes in. The two rows with signature 6, 1,
// 1 differ only in vendor: the Intel one loses SEP and gives 0x1, the other keeps it as 0x4000 and
// gives 0x4001. Whole words are compared, so a surplus bit fails as well as a lacking one.
const FeatureCase kFeatureCases[] = {
    {"PentiumThree", Block("GenuineIntel", Signature(6, 7, 3), kFpu | kTsc | kMmx | kFxsr | kSse | kCmov | kSep, 2),
     0xB030405F},
    {"EarlyPentiumProLacksSep", Block("GenuineIntel", Signature(6, 1, 1), kSep), 0x1},
    {"SepOnOtherVendor", Block("AuthenticAMD", Signature(6, 1, 1), kSep), 0x4001},
    {"ExtendedLeafBits", AmdExtended(), 0x42000005},
    {"EveryEdxBit", Block("GenuineIntel", Signature(6, 8, 0), 0xFFFFFFFF, 2), 0xB1BFFEFF},
    {"SseWithoutFxsr", Block("GenuineIntel", Signature(6, 8, 0), kSse), 0x00100001},
};
class CpuFeatureTest : public ::testing::TestWithParam<FeatureCase> {};
TEST_P(CpuFeatureTest, WordFromLeaves) { EXPECT_EQ(CpuFeatureWord(GetParam().block), GetParam().expected); }
// The row name becomes part of the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Leaves, CpuFeatureTest, ::testing::ValuesIn(kFeatureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CpuInfoTest, VendorsAndManufacturers) {
  const struct {
    const char* vendor;
    int code;
    const char* manufacturer;
  } rows[] = {{"GenuineIntel", 0, "Intel"},
              {"AuthenticAMD", 1, "AMD"},
              {"CyrixInstead", 2, "Cyrix"},
              {"CentaurHauls", 3, "IDT"},
              {"HygonGenuine", -1, "Unknown"}};
  for (const auto& row : rows) {
    const CpuidLeafBlock b = Block(row.vendor, 0, 0);
    EXPECT_EQ(CpuVendorCode(b), row.code) << row.vendor;
    EXPECT_STREQ(CpuManufacturerName(CpuVendorCode(b)), row.manufacturer);
  }
  uint32_t family, model, type, stepping;
  // The outputs come as type, then stepping, while Signature takes stepping, then type. The values
  // 1 and 9 differ, so a swap would show.
  CpuSignature(Block("GenuineIntel", Signature(15, 2, 9, 1), 0), &family, &model, &type, &stepping);
  EXPECT_EQ(family, 15u);
  EXPECT_EQ(model, 2u);
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(stepping, 9u);
}

struct NameCodeCase {
  int vendor;
  uint32_t family, model, stepping;
  // Found with size 0 and not found are different inputs: Intel family 6 model 5 expects 112 for
  // the first and 199 for the second.
  bool cacheFound;
  uint32_t cacheKb;
  int32_t expected;
};
void PrintTo(const NameCodeCase& c, std::ostream* os) {
  *os << "vendor " << c.vendor << " family " << c.family << " model " << c.model << " stepping " << c.stepping
      << " cache " << (c.cacheFound ? std::to_string(c.cacheKb) : "none");
}
// The hundreds follow the vendor: 0 gives 1xx, 1 gives 2xx, 2 gives 3xx and 3 gives 4xx, with 99
// at the end for a model that vendor has no entry for. Both vendor -1 and Intel family 15 model 3
// give -1 instead. Stepping matters for Intel family 4 model 4, where 2 gives 101 and 3 gives 102,
// and cache size for models 5, 6 and 7 of family 6.
const NameCodeCase kNameCodeCases[] = {
    {0, 4, 4, 2, true, 0, 101},    {0, 4, 4, 3, true, 0, 102},    {0, 4, 7, 5, true, 0, 103},
    {0, 4, 8, 5, true, 0, 104},    {0, 4, 1, 5, true, 0, 101},    {0, 5, 4, 0, true, 0, 106},
    {0, 5, 8, 0, true, 0, 115},    {0, 5, 2, 0, true, 0, 105},    {0, 6, 1, 0, true, 0, 107},
    {0, 6, 3, 0, false, 0, 108},   {0, 6, 5, 0, false, 0, 199},   {0, 6, 5, 0, true, 0, 112},
    {0, 6, 5, 0, true, 512, 108},  {0, 6, 5, 0, true, 1024, 109}, {0, 6, 6, 0, true, 128, 113},
    {0, 6, 6, 0, true, 256, 114},  {0, 6, 6, 0, false, 0, 199},   {0, 6, 7, 0, true, 512, 110},
    {0, 6, 7, 0, true, 2048, 111}, {0, 6, 7, 0, false, 0, 199},   {0, 6, 8, 0, false, 0, 110},
    {0, 15, 2, 0, true, 0, 116},   {0, 15, 3, 0, true, 0, -1},    {0, 7, 0, 0, true, 0, 199},
    {1, 4, 0, 0, true, 0, 200},    {1, 5, 3, 0, true, 0, 201},    {1, 5, 7, 0, true, 0, 202},
    {1, 5, 8, 0, true, 0, 203},    {1, 5, 9, 0, true, 0, 204},    {1, 5, 10, 0, true, 0, 299},
    {1, 6, 0, 0, true, 0, 205},    {1, 15, 0, 0, true, 0, 299},   {2, 4, 4, 0, true, 0, 300},
    {2, 4, 2, 0, true, 0, 399},    {2, 5, 0, 0, true, 0, 304},    {2, 5, 2, 0, true, 0, 302},
    {2, 5, 4, 0, true, 0, 301},    {2, 5, 5, 0, true, 0, 399},    {2, 6, 0, 0, true, 0, 303},
    {2, 6, 1, 0, true, 0, 399},    {3, 5, 4, 0, true, 0, 400},    {3, 5, 8, 0, true, 0, 401},
    {3, 5, 9, 0, true, 0, 499},    {3, 6, 4, 0, true, 0, 499},    {-1, 6, 4, 0, true, 0, -1},
};
class CpuNameCodeTest : public ::testing::TestWithParam<NameCodeCase> {};
TEST_P(CpuNameCodeTest, Code) {
  const NameCodeCase& c = GetParam();
  // The cache result is filled in directly, so these rows do not depend on how descriptors are
  // parsed.
  CpuCacheInfo cache;
  cache.found = c.cacheFound;
  cache.sizeKb = c.cacheKb;
  EXPECT_EQ(CpuNameCode(c.vendor, c.family, c.model, c.stepping, cache), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Processors, CpuNameCodeTest, ::testing::ValuesIn(kNameCodeCases));

struct NameTextCase {
  int32_t code;
  bool fpu;
  uint32_t type;
  const char* expected;
};
void PrintTo(const NameTextCase& c, std::ostream* os) { *os << c.code << " type " << c.type; }
// Codes under 100 act as bare family numbers, and for 4 the FPU flag picks DX. Code 116 comes out
// of the table above for Intel family 15, yet has no text of its own and reads like -1. Type 1
// adds " Overdrive" even to an unknown processor.
const NameTextCase kNameTextCases[] = {
    {3, false, 0, "80386"},
    {100, false, 0, "80386"},
    {4, true, 0, "80486 DX"},
    {101, false, 0, "80486 SX"},
    {5, false, 0, "Generic family 5 (Pentium class) processor"},
    {6, false, 0, "Generic family 6 (PentiumPro class) processor"},
    {110, true, 1, "Intel Pentium III Overdrive"},
    {113, true, 0, "Intel Pentium II Celeron A"},
    {203, true, 0, "AMD K62 with 3D Now!"},
    {303, true, 0, "Cyrix 686MX"},
    {401, true, 0, "IDT WinChip2"},
    {499, true, 0, "Unknown IDT processor"},
    {116, true, 0, "Unknown processor"},
    {-1, true, 1, "Unknown processor Overdrive"},
};
class CpuNameTextTest : public ::testing::TestWithParam<NameTextCase> {};
TEST_P(CpuNameTextTest, Text) {
  char name[68];
  CpuNameFromCode(GetParam().code, GetParam().fpu, GetParam().type, name, sizeof name);
  EXPECT_STREQ(name, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Codes, CpuNameTextTest, ::testing::ValuesIn(kNameTextCases));

TEST(CpuInfoTest, SecondLevelCacheFromDescriptorsOrExtendedLeaf) {
  CpuidLeafBlock intel = Block("GenuineIntel", Signature(6, 7, 0), 0, 2);
  // Descriptors are single bytes. The low byte 0x01 is the call count, so the one descriptor here
  // is 0x43, which stands for 512 KB.
  intel.standard[2] = {0x00004301, 0, 0, 0};
  CpuCacheInfo c = CpuSecondLevelCache(intel, 0x4);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.sizeKb, 512u);
  EXPECT_FALSE(CpuSecondLevelCache(intel, 0x1).found);  // no cache information flag

  intel.standard[2] = {0x00424101, 0x00000040, 0, 0};  // 128, 256, then "none": the last wins
  c = CpuSecondLevelCache(intel, 0x4);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.sizeKb, 0u);
  intel.standard[2] = {0x00000044, 0, 0, 0x45000000};  // AL 0x44 is a call count, not a descriptor
  // The 0x45 in the top byte of ECX is expected to go unread as well.
  EXPECT_FALSE(CpuSecondLevelCache(intel, 0x4).found);
  intel.standard[2] = {0x00000001, 0, 0x00000043, 0x00450000};  // ECX (0x45) before EDX (0x43)
  EXPECT_EQ(CpuSecondLevelCache(intel, 0x4).sizeKb, 512u);

  CpuidLeafBlock amd = Block("AuthenticAMD", Signature(6, 2, 0), 0, 2);
  amd.standard[2] = {0x00004301, 0, 0, 0};
  c = CpuSecondLevelCache(amd, 0x4);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.sizeKb, 0u);  // descriptors are read for Intel only

  CpuidLeafBlock old = Block("AuthenticAMD", Signature(6, 2, 0), 0, 1, 0x80000006u);
  // Leaf 0x80000006 carries the size in KB in the upper half of ECX, hence the shift by 16.
  old.extended[6].ecx = 256u << 16;
  c = CpuSecondLevelCache(old, 0x4);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.sizeKb, 256u);
  // With a limit of 0x80000005 the size leaf is absent, yet the cache counts as found with size 0.
  // One leaf fewer and it counts as not found, which matters because the name codes treat the two
  // differently.
  EXPECT_EQ(CpuSecondLevelCache(Block("AuthenticAMD", 0, 0, 1, 0x80000005u), 0x4).sizeKb, 0u);
  EXPECT_TRUE(CpuSecondLevelCache(Block("AuthenticAMD", 0, 0, 1, 0x80000005u), 0x4).found);
  EXPECT_FALSE(CpuSecondLevelCache(Block("AuthenticAMD", 0, 0, 1, 0x80000004u), 0x4).found);
}

TEST(CpuInfoTest, BrandStringWinsAndTakesNoOverdriveSuffix) {
  // The limit is the last of the three brand leaves, and type 1 would add " Overdrive" if the name
  // came from a code. The leading blanks of the brand are expected back unchanged.
  CpuidLeafBlock b = Block("GenuineIntel", Signature(6, 7, 0, 1), kFpu, 1, 0x80000004u);
  char brand[48] = {};
  std::strcpy(brand, "  Example CPU 9000 @ 1.00GHz");
  for (int i = 0; i < 3; ++i) {  // the brand runs EAX EBX ECX EDX; the block keeps EDX before ECX
    uint32_t regs[4];
    // Each leaf holds 16 characters, so pass 1 moves characters 16 to 31 into entry 3.
    std::memcpy(regs, brand + 16 * i, 16);
    b.extended[2 + i] = {regs[0], regs[1], regs[3], regs[2]};
  }
  ProbeResult result;
  result.cpuidPresent = 1;
  char name[68];
  CpuName(&b, result, name, sizeof name);
  EXPECT_STREQ(name, "  Example CPU 9000 @ 1.00GHz");

  CpuName(&b, ProbeResult{}, name, sizeof name);  // without CPUID the leaves are not read
  EXPECT_STREQ(name, "80386");
}

TEST(CpuInfoTest, CodedNamesWithoutBrandString) {
  ProbeResult result;
  result.cpuidPresent = 1;
  char name[68];
  CpuidLeafBlock unknown = Block("SomeVendorXY", Signature(6, 7, 0), kFpu);
  CpuName(&unknown, result, name, sizeof name);
  EXPECT_STREQ(name, "Unknown processor");

  // Family 5 model 4 maps to code 106, and type 1 in the signature adds the suffix.
  CpuidLeafBlock overdrive = Block("GenuineIntel", Signature(5, 4, 0, 1), kFpu);
  CpuName(&overdrive, result, name, sizeof name);
  EXPECT_STREQ(name, "Intel Pentium with MMX Overdrive");

  // Without leaves the name rests on the legacy fields alone. A vendor hint of 2 then replaces the
  // plain family name, and the capital P belongs to the expected text.
  ProbeResult legacy;
  legacy.legacyFamily = 4;
  CpuName(nullptr, legacy, name, sizeof name);
  EXPECT_STREQ(name, "80486 SX");
  legacy.vendorHint = 2;
  CpuName(nullptr, legacy, name, sizeof name);
  EXPECT_STREQ(name, "Unknown Cyrix Processor");
}

TEST(CpuInfoTest, NoTimeStampCounterKeepsTheDefaultSpeed) {
  // Without the counter there is nothing to time, so speed keeps its preset 100 and an exact
  // comparison is fine.
  EXPECT_EQ(MakeProbeResult(Block("GenuineIntel", Signature(5, 2, 0), kFpu)).speed, 100.0f);
  const ProbeResult measured = MakeProbeResult(Block("GenuineIntel", Signature(6, 8, 0), kFpu | kTsc));
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_GT(measured.speed, 0.0f);
  // Any value but the preset shows that a measurement took place, although the leaves themselves
  // are made up.
  EXPECT_NE(measured.speed, 100.0f);
#endif
  EXPECT_EQ(measured.cpuidPresent, 1);
  // The legacy family is 4 whenever CPUID is present, even though the signature says 6.
  EXPECT_EQ(measured.legacyFamily, 4u);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(CpuInfoTest, DetectsThisMachine) {
  CpuInfo info;
  // Filling the structure with a pattern exposes fields that detection leaves unwritten: an
  // untouched family would be 0xABABABAB and break the limit of 15.
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(DetectCpuInfo(&info), platform::S_OK);
  EXPECT_NE(info.manufacturer[0], '\0');
  EXPECT_LT(std::strlen(info.name), sizeof info.name);
  EXPECT_GT(std::strlen(info.name), 0u);
  EXPECT_GT(info.speed, 50.0f);
  EXPECT_LT(info.speed, 20000.0f);
  EXPECT_TRUE(info.features & 0x1);
  EXPECT_TRUE(info.features & 0x100000);  // every x86-64 processor has SSE
  EXPECT_LE(info.family, 15u);
}

TEST(CpuInfoTest, ProbesOnlyTheProcessorsTheProcessMayUse) {
  uint64_t mask = 0, system = 0;
  ASSERT_TRUE(platform::GetProcessAffinityMask(&mask, &system));
  // Leave out the lowest usable processor (processor 0 on a free machine), as a process bound
  // to processors 1 and 2 would; keep at most two.
  const uint64_t withoutLowest = mask & (mask - 1);
  // Clearing the lowest set bit turns 0b1101 into 0b1100. A single processor becomes 0, and a
  // thread cannot be bound to an empty set.
  if (withoutLowest == 0) GTEST_SKIP() << "only one processor is available";
  cpu_set_t set;
  CPU_ZERO(&set);
  uint32_t wanted = 0;
  // From 0b1100 this picks processors 2 and 3. With just one bit left, wanted ends at 1, and that
  // is the slot count to expect.
  for (int i = 0; i < 64 && wanted < 2; ++i) {
    if ((withoutLowest >> i) & 1u) {
      CPU_SET(i, &set);
      ++wanted;
    }
  }
  uint32_t slots = 0;
  bool filled = true;
  // Threads inherit their creator's processor set, so the probe runs from a restricted thread.
  std::thread restricted([&] {
    // A failed assertion returns only from the lambda. The slot count then stays 0 and the
    // comparison after the join fails too.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof set, &set), 0);
    // Must be constructed after the processor set is narrowed, or it would see the wider set of
    // the process.
    const ProcessorProbe probe;
    slots = probe.SlotCount();
    for (uint32_t i = 0; i < slots; ++i) filled = filled && probe.Leaves(i) && probe.Result(i);
  });
  // The results are written by the other thread and may be read only after the join.
  restricted.join();
  EXPECT_EQ(slots, wanted);
  EXPECT_TRUE(filled);
}
#endif

}  // namespace
