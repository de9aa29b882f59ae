// What the input, render step and console do through the game's interface, its own character
// and the zone server's requests.
#include <cmath>

#include "client/game/Game.h"
#include "client/seams/GameRequests.h"
#include "client/seams/ProtocolSeam.h"
#include "engine/world/GOManager.h"
#include "gui/Widget.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

// ---- Windows, panels and the hot bar of the interface

int CHXO_Game::IsWindowOpen(GameWindow window) { return m_pUIEvent ? m_pUIEvent->IsKeyWindowOpen(window) : 0; }
int CHXO_Game::CloseWindow(GameWindow window) { return m_pUIEvent ? m_pUIEvent->CloseKeyWindow(window) : 0; }
void CHXO_Game::ToggleWindow(GameWindow window) {
  if (m_pUIEvent) m_pUIEvent->ToggleKeyWindow(window);
}
int CHXO_Game::AreWindowsHidden() { return m_pUIEvent ? m_pUIEvent->IsHidden() : 0; }

int CHXO_Game::IsTextEntryFocused() {
  if (!m_pUIEvent) return 0;
  const CGUI_Widget* focus = m_pUIEvent->GetFocusWidget();
  return focus && m_pUIEvent->IsTextEntryActive(static_cast<uint32_t>(focus->GetId())) ? 1 : 0;
}

uint32_t CHXO_Game::TextAreaUnderCursor() {
  if (!m_pUIEvent) return 0;
  // The pointer may be over the area's text box or scroll bar: the area is the nearest parent.
  for (const CGUI_Widget* w = m_pUIEvent->GetHoverWidget(); w; w = w->GetParent())
    if (w->GetKind() == GUI_KIND_TEXTAREA) return w->GetId() > 0 ? static_cast<uint32_t>(w->GetId()) : 0;
  return 0;
}

void CHXO_Game::ToggleHotBar() {
  if (m_pUIEvent) m_pUIEvent->ToggleHotbar();
}
void CHXO_Game::ShowHotBarGroup(int32_t group) {
  if (m_pUIEvent) m_pUIEvent->ShowHotbarGroup(group);
}
void CHXO_Game::ToggleCharSheet() {
  if (m_pUIEvent) m_pUIEvent->ToggleCharSheet();
}
void CHXO_Game::ToggleInventory() {
  if (m_pUIEvent) m_pUIEvent->ToggleInventory(static_cast<int32_t>(m_pUIEvent->GetInventoryTab()));
}
void CHXO_Game::ToggleSkills() {
  if (m_pUIEvent) m_pUIEvent->ToggleSkills();
}
void CHXO_Game::ToggleStances() {
  if (m_pUIEvent) m_pUIEvent->ToggleStances();
}
void CHXO_Game::TogglePowers() {
  if (m_pUIEvent) m_pUIEvent->TogglePowers();
}
void CHXO_Game::TogglePartyWindow(uint32_t optionFlag) {
  if (m_pUIEvent) m_pUIEvent->TogglePartyList(optionFlag ? 1 : 0);
}
void CHXO_Game::ToggleOptionsWindow() {
  if (m_pUIEvent) m_pUIEvent->ToggleOptionsWindow();
}
void CHXO_Game::ToggleJournal() {
  if (m_pUIEvent) m_pUIEvent->ToggleJournal();
}
void CHXO_Game::SetCursorPicture(int32_t picture) {
  if (m_pUIEvent) m_pUIEvent->SetCursorPicture(picture);
}
int CHXO_Game::IsChatPromptShowing() { return m_pUIEvent && m_pUIEvent->GetChatPromptFlag() ? 1 : 0; }
void CHXO_Game::OpenOptionsPage(int32_t page) {
  if (m_pUIEvent && page >= 0) m_pUIEvent->OpenOptionsPage(static_cast<uint32_t>(page));
}

// ---- Own character

void CHXO_Game::TurnOwnCharacter(float angle) {
  if (!m_bInWorld || !m_pSceneWorld->HasOwnCharacter() || !std::isfinite(angle)) return;
  // Turned as the engine's controller turns it: a positive angle to the right.
  float facing = std::fmod(m_World.facing - angle, kTwoPi);
  if (facing < 0.0f) facing += kTwoPi;
  // A following camera turns with the character: it stays behind it.
  if (m_pSceneWorld->CameraFollowing()) m_pSceneWorld->SetCameraYaw(facing);
  SetOwnPlace(m_World.ownTransform.GetRow(3), facing, 1);
}

void CHXO_Game::FaceOwnCharacterTo(const CBRG_Vector3& point, int32_t updateCamera) {
  if (m_bInWorld) TurnOwnCharacterTo(point, updateCamera);
}

int CHXO_Game::IsOwnModelLoaded() { return OwnPose(nullptr, nullptr, nullptr, nullptr) ? 1 : 0; }

// ---- Entities

int CHXO_Game::IsNotSelectable(const EntityRecord& record) {
  // A character on its way out of the world takes no clicks.
  if (record.kind != kEntityKindCharacter) return 0;
  return static_cast<const CharacterRecord&>(record).removalPending != 0 ? 1 : 0;
}

uint32_t CHXO_Game::ObjectFlags(const EntityRecord& record) {
  const ObjectHandle* handle = record.handle;
  if (!handle || handle->m_Type != kHandleGameObject || !handle->m_pObject) return 0;
  const CBRG_SceneObject* node = static_cast<const GORecord*>(handle->m_pObject)->node;
  return node ? node->m_Flags : 0;
}

// ---- Requests to the zone server

void CHXO_Game::SendTargetRequest(uint32_t entityId) {
  if (m_pProtocol) m_pProtocol->SendTargetRequest(entityId);
}
void CHXO_Game::SendAdminSpawnDetail(uint32_t id) {
  if (IHXO_GameRequests* r = Requests()) r->SendAdminSpawnDetail(id);
}
void CHXO_Game::SendUseObject(uint32_t objectId, uint32_t label) {
  if (IHXO_GameRequests* r = Requests()) r->SendUseObject(objectId, label);
}
void CHXO_Game::SendAction(int32_t action) {
  if (IHXO_GameRequests* r = Requests()) r->SendAction(static_cast<uint32_t>(action));
}
void CHXO_Game::SendNextStanceRequest() {
  if (IHXO_GameRequests* r = Requests()) r->SendNextStanceRequest();
}
void CHXO_Game::SendBrotherListRequest() {
  if (IHXO_GameRequests* r = Requests()) r->SendBrotherListRequest(0, 1);
}
void CHXO_Game::SendGuildAllyListRequest() {
  if (m_pProtocol) m_pProtocol->SendGuildAllyListRequest(0, 1);
}
void CHXO_Game::SendEcho() {
  if (IHXO_GameRequests* r = Requests()) r->SendEcho();
}

// ---- Drawing

void CHXO_Game::RenderFrontEndFrame() { RenderMenuFrame(); }

void CHXO_Game::DrawMarkers(int32_t set) {
  // Both over their scene's map picture: the map window's view shows the whole map, so its
  // gates and landmarks sit where its markers are placed.
  if (set == 0) m_Radar.Draw(0);
  if (set == 1) m_MapMarkers.Draw(0);
}
