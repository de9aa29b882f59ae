// LZO1X-1 compression and the safe LZO1X decompressor for zone packet bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// True once the library has checked its version; logs an error when it fails.
bool LzoReady();
// Work memory for LzoCompress, one per compressing thread.
std::vector<uint8_t> LzoWorkMemory();
// Output needs in + in/16 + 67 bytes. False when the library refused.
bool LzoCompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t* outLength, void* workMemory);
// Never writes past outCap; false for damaged or too long input.
bool LzoDecompress(const uint8_t* in, size_t inLength, uint8_t* out, size_t outCap, size_t* outLength);
constexpr size_t LzoBound(size_t n) { return n + n / 16 + 64 + 3; }
