// Effect icons, chat lines, the world server's and mail results, the server's window commands,
// the trade window's display commands and scripted camera motions.
#include <cmath>
#include <cstdio>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/Wire.h"
#include "client/seams/SlotWidgets.h"

namespace {
using H = HandlerId;
// Used for the speaker prefix in both the chat and the info window, whatever the chat type; only
// the message body takes its colour from ChatColour.
constexpr uint32_t kPrefixColour = 0xFF7FFFFFu;
constexpr uint32_t kResultColour = 0xFF00FF00u;
constexpr uint32_t kTradeFlashMs = 5000;
}  // namespace

// Chat types are single bits, matched as whole values. Type 1, a combination such as 6, or an
// unknown type gets the default green.
uint32_t CHXO_GameProtocol::ChatColour(uint32_t type) {
  switch (type) {
    case 2: return 0xFF007FFFu;
    case 4: return 0xFFFF00FFu;
    case 8: return 0xFFFF0000u;
    case 16: return 0xFFFF7F00u;
    case 32: return 0xFFFFFFFFu;
    case 64: return 0xFFE5F20Cu;
    case 128: return 0xFFFFB6DAu;
    case 256: return 0xFFBF7F7Fu;
    case 512: return 0xFFFFBF7Fu;
    default: return 0xFF00FF00u;
  }
}

void CHXO_GameProtocol::OnAddEffectIcon() { OnEffectIcon(true); }
void CHXO_GameProtocol::OnRemoveEffectIcon() { OnEffectIcon(false); }

// Common path for adding and removing icons. The 16-bit effect id is turned into two icon masks,
// and those masks are set or cleared in m_Data before the icons are redrawn.
void CHXO_GameProtocol::OnEffectIcon(bool add) {
  const HandlerId handler = add ? H::kAddEffectIcon : H::kRemoveEffectIcon;
  if (!LengthIs(add ? "ADD_EFFECT_ICON" : "REMOVE_EFFECT_ICON", 2, handler)) return;
  const uint32_t effect = wire::U16(m_RecvMsg, 0);
  Received(handler, 0, 0,
           add ? "CLIENT:: Received add effect icon, EFFECTID=%u\n" : "CLIENT:: Received remove effect icon, EFFECTID=%u\n",
           effect);
  uint32_t mask = 0, mask2 = 0;
  // An effect that is unknown or has both masks empty owns no icon, so there is nothing to change
  // or redraw.
  if (!m_Host.ItemParams(4, effect, &mask, &mask2) || (mask == 0 && mask2 == 0)) return;
  if (add)
    m_Data.AddEffectIcons(mask, mask2, 0);
  else
    m_Data.RemoveEffectIcons(mask, mask2, 0);
  m_Host.RefreshEffectIcons();
}

// The text is read from +4 up to its first zero unit, at most 82 units, never past +168.
void CHXO_GameProtocol::OnChat() {
  if (!LengthIs("CHAT", 180, H::kChat)) return;
  const uint32_t sender = wire::U32(m_RecvMsg, 0);
  const uint32_t type = wire::U32(m_RecvMsg, 168);
  const uint32_t param2 = wire::U32(m_RecvMsg, 172);
  const uint32_t param3 = wire::U32(m_RecvMsg, 176);
  Received(H::kChat, 0, 0, "CLIENT:: Received chat message, CHARID=%u PARAM1=%u PARAM2=%u PARAM3=%u\n", sender,
           type, param2, param3);
  char16_t prefix[kChatPrefixUnits + 1] = {};
  const int32_t formatted = m_Host.FormatChatName(sender, prefix, type, param3, param2);
  // A negative result means the sender's name cannot be formatted yet. The message is handed to
  // HoldForName and the handler leaves before any output, so no line appears without its speaker.
  if (formatted < 0) {
    HoldForName(sender, 1);
    return;
  }
  const uint32_t prefixLength = static_cast<uint32_t>(formatted) < kChatPrefixUnits ? formatted : kChatPrefixUnits;
  const uint32_t colour = ChatColour(type);
  char16_t text[kChatTextUnits + 1] = {};
  uint32_t length = 0;
  for (; length < kChatTextUnits; ++length) {
    const char16_t c = wire::At<char16_t>(m_RecvMsg, 4 + 2 * length);
    if (c == 0) break;
    text[length] = c;
  }
  // The filter may change the length as well as the text, so its result is capped again before the
  // buffer is passed on.
  length = m_Host.FilterChatText(text, length);
  if (length > kChatTextUnits) length = kChatTextUnits;
  m_Host.PushChat(text, length, type, prefix, prefixLength, colour);
  m_Host.AddChatLine(prefix, prefixLength, kPrefixColour, 0, 1);
  // A type 64 message from someone else makes that sender the reply target. The player's own
  // messages are excluded, or a reply would be addressed to the player.
  if (type == 64 && sender != OwnId()) {
    if (const NameEntry* name = m_Data.FindName(sender, 1)) {
      ItemState& items = m_Host.Items();
      const uint32_t n = name->length < kNameUnits ? name->length : kNameUnits;
      // The whole buffer is rewritten, with zeros after the name, so a short name leaves no tail
      // of a longer earlier one.
      for (uint32_t i = 0; i < kNameUnits; ++i) items.replyName[i] = i < n ? name->text[i] : 0;
      items.replyLength = n;
      m_Data.RememberChatName(items.replyName, static_cast<int32_t>(n));
    }
  }
  if (type == 128 && m_Host.IsCharacterOptionSet(CharacterOption::kCopyInfoChat)) {
    m_Host.AddInfoText(prefix, prefixLength, kPrefixColour, 0, 0);
    m_Host.AddInfoText(text, length, colour, 0, 0);
    m_Host.ShowInfoWindow(1, 1, 1);
  }
  // The body follows the prefix as a second call with its own colour, so these two AddChatLine
  // calls must stay in this order.
  m_Host.AddChatLine(text, length, colour, 1, 1);
  if (m_Host.IsCharacterOptionSet(CharacterOption::kPopUpChat)) m_Host.ShowItemView(ItemView::kChat, 1, 0);
}

// Expands a text by id and shows it as a system message. With skipEmpty set, a text that expands
// to nothing adds no blank line. The length is capped at 256, the size of the local buffer.
void CHXO_GameProtocol::AddSystemText(uint32_t textId, uint32_t colour, bool skipEmpty) {
  char16_t text[256];
  const uint32_t length = m_Host.ExpandTextArgs(textId, nullptr, 0, text, 256);
  if (skipEmpty && length == 0) return;
  m_Host.AddSystemMessage(text, length < 256 ? length : 256, colour);
}

// Two message ids share this handler: 0x6013 selects text 158, and any other id selects 159.
void CHXO_GameProtocol::OnNetCmd33Result(uint16_t id) { AddSystemText(id == 0x6013 ? 158 : 159, kResultColour, false); }

void CHXO_GameProtocol::OnNetFriendResult(uint16_t id) { AddSystemText(id == 0x6015 ? 156 : 157, kResultColour, false); }

void CHXO_GameProtocol::OnMailSendOK() {
  Received(H::kMailSendOK, 0, 0, "CLIENT:: Received mail send OK\n");
  AddSystemText(163, kSystemColour, true);
}

void CHXO_GameProtocol::OnMailSendFail() {
  Received(H::kMailSendFail, 0, 0, "CLIENT:: Received mail send fail\n");
  AddSystemText(162, kSystemColour, true);
}

// Every command is passed on: the interface bounds it.
void CHXO_GameProtocol::OnUICommand() {
  if (!LengthIs("UI_COMMAND", 8, H::kUICommand)) return;
  const uint32_t command = wire::U8(m_RecvMsg, 0);
  uint32_t param = wire::U32(m_RecvMsg, 4);
  Received(H::kUICommand, 0, 0, "CLIENT:: Received UI Command, CMD=%u WINDOW=%u, PARAM=%u\n", command,
           wire::U16(m_RecvMsg, 2), param);
  // Bytes 2 and 3 go to the interface separately, though the log joins them as one WINDOW number.
  // The parameter is passed as an array of one.
  m_Host.ExecuteUICommand(wire::U8(m_RecvMsg, 2), wire::U8(m_RecvMsg, 3), command, 1, &param);
}

// Opens the trade window only if it is closed, so display commands can arrive before or after the
// window is shown without reopening it.
void CHXO_GameProtocol::EnsureTradeWindow() {
  if (!m_Host.IsItemViewOpen(ItemView::kTrade)) m_Host.OpenTradeWindow(1, 0);
}

void CHXO_GameProtocol::OnUIToggle() {
  m_Host.OpenTradeWindow(wire::U8(m_RecvMsg, 0) != 0 ? 1 : 0, 1);
}

void CHXO_GameProtocol::OnUIShowItem() {
  const uint32_t item = wire::U32(m_RecvMsg, 0);
  const uint32_t widget = hx::slots::TradeMessageWidget(wire::U8(m_RecvMsg, 4));
  EnsureTradeWindow();
  // Zero means the side byte has no widget. The trade window has already been opened by then and
  // stays open.
  if (widget == 0) return;
  uint32_t icon = 0, other = 0;
  if (!m_Host.ItemParams(0, item, &icon, &other)) return;
  m_Host.SetWidgetPicture(widget, icon);
  m_Host.SetWidgetFrame(widget, wire::U8(m_RecvMsg, 5));
  m_Host.SetItemDescription(widget, item);
  m_Host.FlashWidget(widget, 1, kTradeFlashMs, 0);
}

void CHXO_GameProtocol::OnUIShowNumber() {
  const uint32_t amount = wire::U32(m_RecvMsg, 0);
  const uint8_t side = wire::U8(m_RecvMsg, 4);
  EnsureTradeWindow();
  if (side > 1) return;
  // Side 0 and side 1 have separate amount fields. The largest amount, 4294967295, needs 10 digits
  // and a terminator, which fits the 16-character buffer.
  const uint32_t widget = side == 0 ? 154 : 150;
  char text[16];
  std::snprintf(text, sizeof text, "%u", amount);
  m_Host.SetWidgetTextA(widget, text);
  m_Host.FlashWidget(widget, 1, kTradeFlashMs, 0);
}

void CHXO_GameProtocol::OnUIShowFlag() {
  const uint8_t flag = wire::U8(m_RecvMsg, 0);
  const uint8_t side = wire::U8(m_RecvMsg, 1);
  EnsureTradeWindow();
  if (side > 1) return;
  // Each side has its own check box, 155 for side 0 and 151 for side 1. It flashes even if its
  // state did not change, to draw attention to the message.
  const uint32_t widget = side == 0 ? 155 : 151;
  m_Host.SetWidgetCheck(widget, flag != 0 ? 1 : 0);
  m_Host.FlashWidget(widget, 1, kTradeFlashMs, 0);
}

// A non-finite step of an orbit or zoom is dropped with the corrupt line.
void CHXO_GameProtocol::OnCameraCommand() {
  if (!LengthIs("CAMERA_COMMAND", 8, H::kCameraCommand)) return;
  const uint32_t command = wire::U8(m_RecvMsg, 0);
  const float param = wire::F32(m_RecvMsg, 4);
  // Only commands 1 and 2 use the parameter as a step, so command 0 still stops the camera
  // whatever the parameter holds.
  if ((command == 1 || command == 2) && !std::isfinite(param)) {
    Malformed("CAMERA_COMMAND", H::kCameraCommand);
    return;
  }
  Received(H::kCameraCommand, 0, 0, "CLIENT:: Received Camera Command, CMD=%u PARAM1=%5.2f\n", command,
           static_cast<double>(param));
  CameraCommand& camera = m_Host.Items().camera;
  switch (command) {
    case 0:
      m_Host.StopFreeLook();
      camera.active = 0;
      camera.bounced = 0;
      return;
    case 1:
      camera.mode = 1;
      // The orbit step arrives in degrees and is stored in radians: 90 becomes about 1.5708.
      camera.step = param * 0.017453292f;
      camera.accumulated = 0.0f;
      camera.active = 1;
      return;
    case 2:
      camera.mode = 2;
      camera.step = param;
      camera.bounced = 0;
      // A zoom starts from the camera's present distance, so both the running value and the
      // reference distance begin there; an orbit accumulates from zero.
      camera.accumulated = camera.distance = m_Host.CameraDistance();
      camera.active = 1;
      return;
    default:
      // Unknown commands are logged but leave the current motion as it is.
      return;
  }
}
