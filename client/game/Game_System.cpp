// Connection events in the world, the position update, the lag indicator and the dialog
// response.
#include <cmath>
#include <cstring>
#include <iterator>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {

// Handles lost connections, reports the own character's position and shows the connection's delay.
// A connection failure is traced each time, but only the first, guarded by m_Front.worldLeaving,
// shows a text and queues the return to the menu. The position update compares with the last
// position sent, held in m_Front, to thin out updates while the character stands still.
constexpr float kTwoPi = 6.28318530718f;

// The heading brought into 0..2pi by one fmod; NaN and infinities become 0.
float NormalHeading(float heading) {
  if (!std::isfinite(heading)) return 0.0f;
  float h = std::fmod(heading, kTwoPi);
  // fmod keeps the sign of its input, so -1.0 stays -1.0 and becomes about 5.28 here.
  if (h < 0.0f) h += kTwoPi;
  // Adding 2pi to a tiny negative value, such as -1e-9, rounds to 2pi itself, which must wrap to
  // 0.
  if (h >= kTwoPi) h = 0.0f;
  return h;
}

}  // namespace

int CHXO_Game::HandleSystemMessage(uint16_t id) {
  uint32_t text = 0;
  const char* trace = nullptr;
  switch (id) {
    case MSG_NET_ZONE_OK:
      OnZoneOk(m_RecvMsg);
      return 1;
    case MSG_END_OF_ZONE:
    case 0xA016:
    case 0xA017:
    case MSG_NET_MAIL_FAIL:
    case 0xA030:
    case 0xA033:
      // Zone change, news and mail: the protocol's handlers.
      return m_pProtocol ? m_pProtocol->HandleZoneMessage(id) : 1;
    case MSG_NET_ZONE_FAIL: trace = "\n ************ Comms Zone Fail!!! \n\n"; text = 790; break;
    case MSG_NET_DISCONNECTED: trace = "\n ************ Comms Disconnected!!! \n\n"; text = 56; break;
    case MSG_NET_COMMS_FAILED_ID: trace = "\n ************ Comms Failed!!! \n\n"; text = 68; break;
    case MSG_NET_ZONE_CONNECT_FAILED: trace = "\n ************ Comms Error!!! \n\n"; text = 68; break;
    case MSG_NET_CHAR_DISABLED: trace = "\n ************ Char Disabled!!! \n\n"; text = 298; break;
    default: return 0;
  }
  platform::OutputDebugStringA(trace);
  // The client reports a lost connection on every poll: the first one leads back.
  if (m_Front.worldLeaving) return 0;
  m_Front.worldLeaving = true;
  ShowSystemText(text);
  // The text id travels as the event's value, so CarryOut can show it again in a message box after
  // the return.
  m_EventQueue.Post(GAME_EVENT_RETURN_TO_MENU, text, 0, 0);
  return 0;
}

void CHXO_Game::SendPositionUpdateNow() {
  if (!m_bInWorld || m_bZoneTransfer || !m_Front.inputReady || m_Front.ownMoveHold) return;
  const CharacterRecord* own = m_Data.FindCharacter(m_Data.m_dwOwnCharId);
  if (!own) return;
  const float position[3] = {own->x, own->y, own->z};
  const uint8_t speed = m_Front.ownSpeed;
  const float dx = position[0] - m_Front.lastSent[0];
  const float dy = position[1] - m_Front.lastSent[1];
  const float dz = position[2] - m_Front.lastSent[2];
  // Both conditions must hold: a speed of 0 with a changed position still counts as moving. The
  // first still call is skipped and the second sends.
  if (speed == 0 && std::sqrt(dx * dx + dy * dy + dz * dz) < 0.00001f) {
    // Standing still: every second call.
    if ((++m_Front.stillCalls & 1) != 0) return;
  } else {
    m_Front.stillCalls = 0;
  }
  const float heading = NormalHeading(own->facing);
  // Skipped calls leave lastSent alone, so small steps add up against the last position sent.
  std::memcpy(m_Front.lastSent, position, sizeof position);

  // Layout: character id at 0, server time at 4, three floats at 8, heading at 20, speed at 21;
  // the last two bytes stay 0.
  uint8_t payload[24] = {};
  platform::StoreU32LE(payload, m_Data.m_dwOwnCharId);
  platform::StoreU32LE(payload + 4, m_Data.GetServerTime());
  for (int i = 0; i < 3; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &position[i], 4);
    platform::StoreU32LE(payload + 8 + 4 * i, bits);
  }
  // A full turn is scaled to 180 steps of two degrees to fit one byte: 1.0 radian gives 28. The
  // heading must already be normal, since converting a negative or NaN float to unsigned is
  // undefined.
  payload[20] = static_cast<uint8_t>(static_cast<uint32_t>(heading * 28.64789f));
  payload[21] = speed;
  SendRequest(MSG_POSITION_UPDATE, payload, sizeof payload, 1);
  if (m_nSendLog >= 2)
    LogLine("CLIENT:: Sent update, POS=(%5.2f %5.2f %5.2f) DIR=%u SPEED=%u\n", position[0], position[1], position[2],
            static_cast<unsigned>(payload[20]), static_cast<unsigned>(speed));
}

namespace {

// The lag window's lights by the round trip: green up to 300 ms, yellow up to 750, red beyond.
struct LagLight {
  uint32_t mostMs;
  uint32_t widget;
};
// The bounds must rise, as the first match wins: 300 gives widget 3, 301 gives 5 and 751 gives 4.
// The last bound catches every remaining value.
constexpr LagLight kLagLights[] = {{300, 3}, {750, 5}, {UINT32_MAX, 4}};

}  // namespace

uint32_t CHXO_Game::LagLightWidget() {
  const uint32_t trip = m_pLobby->GetRoundTripTime();
  for (const LagLight& light : kLagLights)
    if (trip <= light.mostMs) return light.widget;
  return kLagLights[std::size(kLagLights) - 1].widget;
}

void CHXO_Game::UpdateLagIndicator() {
  if (!m_Services.ui || (m_Services.ui->GetScreenId() & 0xF000) != SCREEN_IN_GAME) return;
  const uint32_t shown = LagLightWidget();
  // Setting all the lights each time also turns off the one shown before.
  for (const LagLight& light : kLagLights) m_Services.ui->ShowWidget(light.widget, light.widget == shown ? 1 : 0);
}

int CHXO_Game::GetDialogResponseNow(uint32_t slot, MsgHeader& out) { return m_DialogResponse.GetResponse(slot, out); }
