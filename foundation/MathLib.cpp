// Lookup tables, processor dispatch and the scalar and SSE square root and matrix product.
#include "foundation/MathLib.h"

#include <cmath>
#include <cstring>

#include "foundation/Matrix.h"

#if defined(__x86_64__) || defined(__i386__)
// Provides square roots, matrix products, rounding and table lookups, with the first two called
// through replaceable function pointers. InitMathLibrary fills the tables and picks the matrix
// product, while the square root picks its own routine on its first call. Both choices depend on
// IsSSESupported and stay in place once made.
#define HX_MATH_X86 1
#include <cpuid.h>
#include <xmmintrin.h>
#define HX_SSE_TARGET __attribute__((target("sse")))
#else
#define HX_MATH_X86 0
#endif

uint32_t g_SqrtTable[256];
float g_SinTable[256];
SqrtRoutine g_pfnSqrt = SqrtFirstCall;
MatrixProductRoutine g_pfnMatrixMultiply = MatrixMultiplyFPU;
MatrixProductRoutine& MatrixMultiplyRoutine = g_pfnMatrixMultiply;
int32_t g_bMathInitialised = 0;

namespace {

int g_sseOverride = -1;

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Each entry is sampled at the middle of its 1/128 mantissa cell: [2, 4) for even biased
// exponents (i < 128), [1, 2) for odd ones.
void BuildSqrtTable() {
  static const uint32_t kExponent[2] = {0x40000000u, 0x3f800000u};
  static const uint32_t kBias[2] = {0x1F800000u, 0x20000000u};
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t h = i >> 7;
    // For i >= 128, bit 7 of i lands on an exponent bit that 0x3f800000 already has set, so it
    // does not disturb the sample.
    const float sample = BitsFloat(kExponent[h] | (i << 16) | 0x8000u);
    const float root = static_cast<float>(std::sqrt(static_cast<long double>(sample)));
    // The root lies in [1, 2), so its mantissa is enough; the bias completes the halved exponent
    // that SqrtLookup adds.
    g_SqrtTable[i] = (FloatBits(root) & 0x7FFFFFu) + kBias[h];
  }
}

void BuildSinTable() {
  const float step = 0.024543693f;
  for (int i = 0; i < 256; ++i) {
    const float angle = static_cast<float>(i) * step;
    g_SinTable[i] = FloatSin(angle);
  }
}

}  // namespace

int IsSSESupported() {
  if (g_sseOverride >= 0) return g_sseOverride;
#if HX_MATH_X86
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  return (edx >> 25) & 1u ? 1 : 0;
#else
  return 0;
#endif
}

// Affects later answers only: a routine already selected through the pointers stays selected.
void SetSSESupportForTest(int supported) { g_sseOverride = supported < 0 ? -1 : (supported ? 1 : 0); }

int InitMathLibrary() {
  if (g_bMathInitialised) return 1;
  BuildSqrtTable();
  BuildSinTable();
  g_bMathInitialised = 1;
  const int sse = IsSSESupported();
  if (sse) g_pfnMatrixMultiply = MatrixMultiplySSE;
  return sse;
}

float SqrtFirstCall(float x) {
  // Replaces itself in the pointer, so later calls through g_pfnSqrt skip the processor test.
  g_pfnSqrt = IsSSESupported() ? SqrtSSE : SqrtFPU;
  return g_pfnSqrt(x);
}

float SqrtFPU(float x) { return std::sqrt(x); }

#if HX_MATH_X86
HX_SSE_TARGET float SqrtSSE(float x) {
  // rcp(rsqrt(x)): both estimates are good to about 12 bits; rsqrt(0) = inf gives 0.
  const __m128 v = _mm_set_ss(x);
  return _mm_cvtss_f32(_mm_rcp_ss(_mm_rsqrt_ss(v)));
}
#else
float SqrtSSE(float x) { return SqrtFPU(x); }
#endif

float InvSqrt(float x) { return 1.0f / g_pfnSqrt(x); }

void MatrixMultiplyFPU(CBRG_Matrix* out, const CBRG_Matrix* a, const CBRG_Matrix* b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Sums in double and rounds once per element, so the last bits can differ from the SSE
      // version, which rounds at each step.
      const double sum = static_cast<double>(a->m[r][0]) * b->m[0][c] +
                         static_cast<double>(a->m[r][1]) * b->m[1][c] +
                         static_cast<double>(a->m[r][2]) * b->m[2][c] +
                         static_cast<double>(a->m[r][3]) * b->m[3][c];
      out->m[r][c] = static_cast<float>(sum);
    }
  }
}

#if HX_MATH_X86
HX_SSE_TARGET void MatrixMultiplySSE(CBRG_Matrix* out, const CBRG_Matrix* a, const CBRG_Matrix* b) {
  const __m128 b0 = _mm_loadu_ps(b->m[0]);
  const __m128 b1 = _mm_loadu_ps(b->m[1]);
  const __m128 b2 = _mm_loadu_ps(b->m[2]);
  const __m128 b3 = _mm_loadu_ps(b->m[3]);
  // Each row of out is the sum of b's rows weighted by one row of a. Unaligned loads and stores
  // spare the matrices any 16-byte alignment.
  for (int r = 0; r < 4; ++r) {
    __m128 row = _mm_mul_ps(_mm_set1_ps(a->m[r][0]), b0);
    row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a->m[r][1]), b1));
    row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a->m[r][2]), b2));
    row = _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(a->m[r][3]), b3));
    _mm_storeu_ps(out->m[r], row);
  }
}
#else
void MatrixMultiplySSE(CBRG_Matrix* out, const CBRG_Matrix* a, const CBRG_Matrix* b) {
  MatrixMultiplyFPU(out, a, b);
}
#endif

int32_t RoundToInt(float x) {
  // Under the default rounding mode 2.5 gives 5.5, then 6, then 3, and -2.5 gives -4.5, then -4,
  // then -2.
  const float twice = 2.0f * x + 0.5f;
  return static_cast<int32_t>(std::lrint(twice)) >> 1;
}

float FloatSin(float x) { return static_cast<float>(std::sin(static_cast<long double>(x))); }
float FloatCos(float x) { return static_cast<float>(std::cos(static_cast<long double>(x))); }

float SqrtLookup(float x) {
  const uint32_t p = FloatBits(x);
  // For x = 4 the index is 128 and the halved exponent 0x20000000; added to the entry they give
  // about 2.0039.
  return BitsFloat(g_SqrtTable[(p >> 16) & 0xFFu] + ((p >> 1) & 0x3f800000u));
}

uint32_t SinTableIndex(float angle) {
  // Adding 1.5 * 2^23 leaves the nearest integer in the low mantissa bits.
  const float shifted = angle * 40.743664f + 12582912.0f;
  // A quarter turn gives 64 and a negative quarter turn -64, which the mask wraps to 192. The
  // product must stay below 2^22 in size, or the sum leaves the range where one mantissa step is
  // 1.
  return FloatBits(shifted) & 0xFFu;
}

// A cosine is the sine a quarter turn later, and the mask wraps the end: 200 + 64 gives 8.
uint32_t CosTableIndex(float angle) { return (SinTableIndex(angle) + 64u) & 0xFFu; }
