// The loading screen's quads and their drawing order.
#include "client/frontend/LoadingScreen.h"

CHXO_LoadingScreen::CHXO_LoadingScreen() {
  // Filled here and emptied only by the destructor, so Quad and Draw dereference each slot without
  // a null check.
  for (auto& quad : m_Quads) quad = std::make_unique<CHXO_ScreenQuad>();
}

CHXO_LoadingScreen::~CHXO_LoadingScreen() {
  for (int32_t i = kQuads - 1; i >= 0; --i) m_Quads[i].reset();
}

void CHXO_LoadingScreen::Draw() {
  static constexpr int32_t kOrder[kQuads] = {0, 1, 3, kBar};
  // A quad with nothing loaded skips its own drawing.
  for (int32_t i : kOrder) m_Quads[i]->Draw();
}
