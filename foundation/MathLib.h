// The maths library's tables and process-wide routines: the square-root and sine lookup
// tables, and the square root and 4x4 product that switch to SSE versions when the processor
// has SSE. InitMathLibrary must run once at start-up before any table is read.
#pragma once

#include <cstdint>

class CBRG_Matrix;

using SqrtRoutine = float (*)(float);
using MatrixProductRoutine = void (*)(CBRG_Matrix* out, const CBRG_Matrix* a, const CBRG_Matrix* b);

// Square-root mantissas with an exponent bias, indexed by the lowest exponent bit and the top
// seven mantissa bits of the argument (see SqrtLookup).
extern uint32_t g_SqrtTable[256];
// sin(2*pi*i/256).
extern float g_SinTable[256];
// Square root behind every engine length and normalisation. Starts at SqrtFirstCall.
extern SqrtRoutine g_pfnSqrt;
// 4x4 product behind MatrixMultiply and its direct callers. Starts at MatrixMultiplyFPU.
extern MatrixProductRoutine g_pfnMatrixMultiply;
// The same pointer under the name the model and effect code call it by.
extern MatrixProductRoutine& MatrixMultiplyRoutine;
extern int32_t g_bMathInitialised;

// Builds both tables once and selects the matrix product. Returns 1 when already
// initialised, else the SSE flag (1 or 0). Main thread, before other threads exist.
int InitMathLibrary();
// 1 when CPUID leaf 1 reports SSE (EDX bit 25); 0 on processors without CPUID.
int IsSSESupported();
// Test hook: 0 or 1 forces the answer of IsSSESupported, -1 restores the CPUID test.
void SetSSESupportForTest(int supported);

// The three values g_pfnSqrt takes. SqrtFirstCall chooses between the other two on its first
// use. SqrtSSE is the hardware approximation (relative error up to about 3 * 2^-12).
float SqrtFirstCall(float x);
float SqrtSSE(float x);
float SqrtFPU(float x);
// 1 / g_pfnSqrt(x).
float InvSqrt(float x);

// out = a x b. out must not be a or b.
void MatrixMultiplyFPU(CBRG_Matrix* out, const CBRG_Matrix* a, const CBRG_Matrix* b);
void MatrixMultiplySSE(CBRG_Matrix* out, const CBRG_Matrix* a, const CBRG_Matrix* b);

// floor(x + 0.5), from round-half-even of 2x + 0.5 shifted right by one. |2x| < 2^31.
int32_t RoundToInt(float x);
// Sine and cosine of a float argument in extended precision.
float FloatSin(float x);
float FloatCos(float x);

// Square root by table lookup for a positive normal float: relative error at most about
// 1/512 (sqrt(1) gives 1.00195, sqrt(0) about 7.7e-20). Negative or non-finite input gives
// meaningless results.
float SqrtLookup(float x);
// Index into g_SinTable of an angle in radians (any sign): the low eight bits of the integer
// nearest to angle * 256 / (2 * pi). The cosine index is 64 further on.
uint32_t SinTableIndex(float angle);
uint32_t CosTableIndex(float angle);
