// Lookup tables, rounding, and the agreement of the SSE and scalar routines.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

#include "foundation/MathLib.h"
#include "foundation/Matrix.h"

namespace {

// Pins the numeric behaviour of the math library: table indexing, the lookup square root,
// rounding, and the routines chosen for square root and matrix product. The tables and routine
// pointers are global, so this fixture initialises the library before a test reads them;
// RoundToInt is tested without it. The dispatch tests rewrite those globals through Restart and
// put them back in TearDown, so that other tests are not affected. Comparisons on random input use
// fixed seeds.
class MathLibTest : public ::testing::Test {
 protected:
  void SetUp() override { InitMathLibrary(); }
};

// ---- Sine table -------------------------------------------------------------------------

struct SinIndexCase {
  // Becomes part of the gtest test name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  float angle;
  uint32_t sinIndex;
  // Equals sinIndex + 64 modulo 256, as the cosine runs a quarter turn ahead: 192 gives 0 and 255
  // gives 63.
  uint32_t cosIndex;
};
void PrintTo(const SinIndexCase& c, std::ostream* os) { *os << c.name; }

const SinIndexCase kSinIndexCases[] = {
    {"Zero", 0.0f, 0, 64},
    {"QuarterTurn", 1.5707964f, 64, 128},
    {"HalfTurn", 3.1415927f, 128, 192},
    {"NegativeQuarterTurn", -1.5707964f, 192, 0},
    {"FullTurnWraps", 6.2831855f, 0, 64},
    {"SmallNegativeRoundsToZero", -0.01f, 0, 64},
    {"NegativeStep", -0.02f, 255, 63},
    {"ThreeTurnsAndAStep", 3.0f * 6.2831855f + 0.024543693f, 1, 65},
};

class SinIndexTest : public MathLibTest, public ::testing::WithParamInterface<SinIndexCase> {};

TEST_P(SinIndexTest, IndexesNearestEntryModulo256) {
  EXPECT_EQ(SinTableIndex(GetParam().angle), GetParam().sinIndex);
  EXPECT_EQ(CosTableIndex(GetParam().angle), GetParam().cosIndex);
}
INSTANTIATE_TEST_SUITE_P(Angles, SinIndexTest, ::testing::ValuesIn(kSinIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MathLibTest, SinTableHoldsSineOfEachStep) {
  EXPECT_EQ(g_SinTable[0], 0.0f);
  EXPECT_EQ(g_SinTable[64], 1.0f);
  EXPECT_EQ(g_SinTable[192], -1.0f);
  // A rounded pi has a sine close to zero but not exactly zero, so this entry gets a tolerance
  // while the peaks at 64 and 192 must be exact.
  EXPECT_NEAR(g_SinTable[128], 0.0f, 1e-6f);
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(g_SinTable[i], std::sin(2.0 * M_PI * i / 256.0), 1e-6) << i;
}

TEST_F(MathLibTest, CosineLookupOfZeroReadsIndex64) { EXPECT_EQ(g_SinTable[CosTableIndex(0.0f)], 1.0f); }

// ---- Square root by lookup ----------------------------------------------------------------

TEST_F(MathLibTest, LookupSquareRootKeepsItsInaccuracy) {
  // 1.0 falls in the cell from 1 to 1 + 1/128, which holds the root of its midpoint:
  // sqrt(1.00390625) = 1.00195. For 4.0 the same entry is scaled by 2.
  EXPECT_NEAR(SqrtLookup(1.0f), 1.00195f, 0.00001f);
  EXPECT_NEAR(SqrtLookup(4.0f), 2.0039f, 0.0001f);
  EXPECT_NE(SqrtLookup(1.0f), 1.0f);
  // Zero gives a tiny positive number near 7.7e-20, about the root of 2^-127, so a result of this
  // routine cannot be compared with 0.
  EXPECT_GT(SqrtLookup(0.0f), 7.5e-20f);
  EXPECT_LT(SqrtLookup(0.0f), 7.9e-20f);
}

TEST_F(MathLibTest, LookupSquareRootStaysWithinOneIn512) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int i = 0; i < 20000; ++i) {
    const float x = std::ldexp(mantissa(rng), exponent(rng));
    const double exact = std::sqrt(static_cast<double>(x));
    // An input lies at most half a cell, 1/256, from its midpoint, and a root halves a small
    // relative error: 1/512 = 0.00195.
    EXPECT_LE(std::fabs(SqrtLookup(x) - exact) / exact, 0.00196) << x;
  }
}

TEST_F(MathLibTest, EachSqrtTableEntryGivesTheRootOfItsCellMidpointExactly) {
  for (uint32_t i = 0; i < 256; ++i) {
    // Cells of width 1/128 of the mantissa: [2, 4) below index 128, [1, 2) from it.
    const double mid = i < 128 ? 2.0 * (1.0 + (i + 0.5) / 128.0) : 1.0 + (i - 128 + 0.5) / 128.0;
    const float root = static_cast<float>(std::sqrt(mid));
    for (int k : {-20, 0, 7}) {
      // A power of four changes the exponent by an even amount, so x stays in the same table cell
      // and the root scales by exactly 2^k. An odd power of two would land in the other half of
      // the table.
      const float x = std::ldexp(static_cast<float>(mid), 2 * k);
      ASSERT_EQ(SqrtLookup(x), std::ldexp(root, k)) << "entry " << i << ", scale 4^" << k;
    }
  }
}

TEST_F(MathLibTest, FastLengthUsesTheLookup) {
  const CBRG_Vector3 v{0.0f, 3.0f, 4.0f};
  EXPECT_EQ(v.FastLength(), SqrtLookup(25.0f));
  EXPECT_NEAR(v.FastLength(), 5.0f, 5.0f * 0.00196f);
}

// ---- Rounding -----------------------------------------------------------------------------

struct RoundCase {
  float x;
  int32_t expected;
};
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.x << " -> " << c.expected; }

// The result is the floor of x + 0.5. The halves tell it from other rules: 2.5 would give 2 when
// rounding to even, and -2.5 would give -3 when rounding away from zero.
const RoundCase kRoundCases[] = {
    {2.5f, 3}, {-2.5f, -2}, {0.25f, 0}, {-1.5f, -1}, {1.5f, 2},   {0.5f, 1},        {-0.5f, 0},
    {-0.75f, -1}, {0.0f, 0}, {7.49f, 7}, {-7.51f, -8}, {1000000.5f, 1000001}, {-3.0f, -3},
};

class RoundToIntTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToIntTest, RoundsHalvesUpwards) { EXPECT_EQ(RoundToInt(GetParam().x), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Values, RoundToIntTest, ::testing::ValuesIn(kRoundCases));

// ---- Dispatch -----------------------------------------------------------------------------

TEST_F(MathLibTest, SecondInitialisationChangesNothing) {
  uint32_t sqrtTable[256];
  float sinTable[256];
  std::copy(std::begin(g_SqrtTable), std::end(g_SqrtTable), sqrtTable);
  std::copy(std::begin(g_SinTable), std::end(g_SinTable), sinTable);
  const MatrixProductRoutine product = g_pfnMatrixMultiply;

  // The fixture has already initialised the library, so this is a repeat call, which must report
  // 1.
  EXPECT_EQ(InitMathLibrary(), 1);
  EXPECT_EQ(g_pfnMatrixMultiply, product);
  EXPECT_TRUE(std::equal(std::begin(sqrtTable), std::end(sqrtTable), g_SqrtTable));
  EXPECT_TRUE(std::equal(std::begin(sinTable), std::end(sinTable), g_SinTable));
  // Both names must refer to one pointer variable, or a routine switched through one would not be
  // seen through the other.
  EXPECT_EQ(&MatrixMultiplyRoutine, &g_pfnMatrixMultiply);
}

// Runs the start-up choices again with the SSE test forced, then puts everything back.
class DispatchTest : public ::testing::Test {
 protected:
  // The initialiser does not set the square root pointer, so the fixture has to save it itself.
  void SetUp() override { m_SavedSqrt = g_pfnSqrt; }
  // The order matters: the forced SSE answer is dropped and the initialised flag cleared before
  // InitMathLibrary, which would otherwise keep the earlier choice. The product pointer goes back
  // to scalar first because the initialiser leaves it alone when there is no SSE.
  void TearDown() override {
    SetSSESupportForTest(-1);
    g_bMathInitialised = 0;
    g_pfnMatrixMultiply = MatrixMultiplyFPU;
    InitMathLibrary();
    g_pfnSqrt = m_SavedSqrt;
  }
  SqrtRoutine m_SavedSqrt = nullptr;
  // Returns the initialiser's result, which is 0 when SSE is forced off and 1 when it is forced
  // on.
  static int Restart(int sse) {
    SetSSESupportForTest(sse);
    g_bMathInitialised = 0;
    g_pfnSqrt = SqrtFirstCall;
    g_pfnMatrixMultiply = MatrixMultiplyFPU;
    return InitMathLibrary();
  }
};

TEST_F(DispatchTest, WithoutSseBothRoutinesStayScalar) {
  EXPECT_EQ(Restart(0), 0);
  EXPECT_EQ(g_pfnMatrixMultiply, &MatrixMultiplyFPU);
  EXPECT_EQ(g_pfnSqrt, &SqrtFirstCall);  // chosen at first use, not by the initialiser
  // The first call goes through SqrtFirstCall, which must both return the root and replace the
  // pointer with the chosen routine.
  EXPECT_EQ(g_pfnSqrt(16.0f), 4.0f);
  EXPECT_EQ(g_pfnSqrt, &SqrtFPU);
}

TEST_F(DispatchTest, WithSseBothRoutinesSwitch) {
  EXPECT_EQ(Restart(1), 1);
  EXPECT_EQ(g_pfnMatrixMultiply, &MatrixMultiplySSE);
  EXPECT_NEAR(g_pfnSqrt(16.0f), 4.0f, 4.0f * 0.00074f);
  EXPECT_EQ(g_pfnSqrt, &SqrtSSE);
  // Compared for exact equality, so InvSqrt must carry the approximation of SqrtSSE with it.
  EXPECT_EQ(InvSqrt(16.0f), 1.0f / SqrtSSE(16.0f));
}

TEST_F(DispatchTest, ProcessorReportsSse) {
#if defined(__x86_64__)
  // SSE is part of the base x86-64 instruction set, so the answer there is fixed.
  EXPECT_EQ(IsSSESupported(), 1);
#else
  GTEST_SKIP() << "not an x86-64 build";
#endif
}

// ---- SSE against scalar -------------------------------------------------------------------

TEST_F(MathLibTest, SseSquareRootStaysWithinItsStatedError) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-100, 100);
  // About 0.00073; the 0.00074 used as a tolerance elsewhere is this bound rounded up.
  const double bound = 3.0 / 4096.0;
  double worst = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const float x = std::ldexp(mantissa(rng), exponent(rng));
    const double exact = std::sqrt(static_cast<double>(x));
    const double error = std::fabs(SqrtSSE(x) - exact) / exact;
    worst = std::max(worst, error);
  }
  EXPECT_LE(worst, bound);
  // Zero needs its own check: a root formed as x times 1/sqrt(x) would yield 0 times infinity, a
  // NaN.
  EXPECT_EQ(SqrtSSE(0.0f), 0.0f);
  EXPECT_EQ(SqrtFPU(2.0f), std::sqrt(2.0f));
}

TEST_F(MathLibTest, SseAndScalarProductsAgreeWithinFloatRounding) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  for (int trial = 0; trial < 2000; ++trial) {
    CBRG_Matrix a(0), b(0), fpu(0), sse(0);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        a.m[r][c] = value(rng);
        b.m[r][c] = value(rng);
      }
    }
    MatrixMultiplyFPU(&fpu, &a, &b);
    MatrixMultiplySSE(&sse, &a, &b);
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        // The bound follows the sum of absolute products, not the result: terms of opposite sign
        // can cancel to almost nothing while their rounding errors remain.
        double magnitude = 0.0;
        for (int k = 0; k < 4; ++k) magnitude += std::fabs(static_cast<double>(a.m[r][k]) * b.m[k][c]);
        // Four products and three sums in single precision against one rounding.
        ASSERT_LE(std::fabs(fpu.m[r][c] - sse.m[r][c]), 4.0 * 1.2e-7 * magnitude) << r << "," << c;
      }
    }
  }
}

TEST_F(MathLibTest, ProductAppliesLeftOperandFirst) {
  CBRG_Matrix move, turn;
  move.SetTranslation(1.0f, 0.0f, 0.0f);
  turn.SetRotationY(1.5707964f);
  CBRG_Vector3 p;
  // Points are row vectors, so the left matrix acts first. In the other order the origin would
  // turn in place and end at (1, 0, 0).
  TransformPoint(&p, MatrixMultiply(move, turn), {0.0f, 0.0f, 0.0f});
  // Moved to +x first, then turned a quarter about y, which takes +x to +z.
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.z, 1.0f, 1e-6f);
}

TEST_F(MathLibTest, FloatSineAndCosine) {
  EXPECT_FLOAT_EQ(FloatSin(0.5f), std::sin(0.5f));
  EXPECT_FLOAT_EQ(FloatCos(-2.0f), std::cos(-2.0f));
}

}  // namespace
