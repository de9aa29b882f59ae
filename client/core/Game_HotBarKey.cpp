// The hot-bar keys reach the game's hot bar.
#include "client/core/Game.h"

void CHXO_PendingOps::UseHotBarKey(int32_t slot) {
  if (m_pGame) m_pGame->UseHotBarKey(slot);
}
