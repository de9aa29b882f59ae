// The announcement list display the slash commands call. A do-nothing body until it is built.
#include "client/core/Game.h"

void CHXO_Game::ShowAnnouncements() {}
