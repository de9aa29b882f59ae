// Operations the slash commands call that come with the message-log writers, the announcement
// list display and the position line. Do-nothing bodies until then.
#include "client/core/Game.h"

void CHXO_Game::SetMessageLogging(const char*) {}
void CHXO_Game::ShowAnnouncements() {}
void CHXO_Game::ShowPositionAndHeading() {}
