// The servers' ports and the local datagram ports the client uses.
#include "client/game/Game.h"

void CHXO_Game::SetNetPorts(uint16_t login, uint16_t world, uint16_t zoneHello, uint16_t datagramBase) {
  NetConfig config = m_NetClient.Config();
  config.loginPort = login;
  config.worldPort = world;
  config.zoneHelloPort = zoneHello;
  m_NetClient.SetConfig(config);
  CNetClient::SetUdpPortBase(datagramBase);
}
