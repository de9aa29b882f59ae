// Packed 32-bit colour 0xAARRGGBB.
#pragma once

#include <cstdint>

struct CColor32 {
  CColor32() = default;
  // Four components from 0 to 1, each times 255 truncated toward zero into its byte.
  CColor32(float a, float r, float g, float b);

  uint32_t m_Value = 0;
};
