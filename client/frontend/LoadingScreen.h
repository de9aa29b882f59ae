// The loading screen shown while a scene loads: four screen quads, the progress bar being
// quad 2. The scene loader fills their pictures and sets the active word.
#pragma once

#include <cstdint>
#include <memory>

#include "client/frontend/ScreenQuad.h"

class CHXO_LoadingScreen {
 public:
  static constexpr int32_t kQuads = 4;
  static constexpr int32_t kBar = 2;

  CHXO_LoadingScreen();
  // Quads destroyed 3 to 0.
  ~CHXO_LoadingScreen();
  CHXO_LoadingScreen(const CHXO_LoadingScreen&) = delete;
  CHXO_LoadingScreen& operator=(const CHXO_LoadingScreen&) = delete;

  CHXO_ScreenQuad& Quad(int32_t i) { return *m_Quads[i]; }
  // Quads 0, 1, 3, then the bar on top.
  void Draw();

  int32_t m_bActive = 0;

 private:
  std::unique_ptr<CHXO_ScreenQuad> m_Quads[kQuads];
};
