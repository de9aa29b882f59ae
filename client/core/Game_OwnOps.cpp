// The input's own-character operations: the game's own once SetGame named it.
#include "client/core/Game.h"

// Passes the input's own-character operations on to the game and does nothing while m_pGame is
// null. Turning to a point also needs the character in the world, and using an object needs the
// game's request object.
void CHXO_PendingOps::ResetCamera(int32_t on) {
  if (m_pGame) m_pGame->ResetCamera(on);
}
void CHXO_PendingOps::ToggleRunMode() {
  if (m_pGame) m_pGame->ToggleRunMode();
}
void CHXO_PendingOps::ToggleAutoRun() {
  if (m_pGame) m_pGame->ToggleAutoRun();
}
void CHXO_PendingOps::FaceOwnCharacterTo(const CBRG_Vector3& point, int32_t updateCamera) {
  if (m_pGame && m_pGame->m_bInWorld) m_pGame->TurnOwnCharacterTo(point, updateCamera);
}
// With four null outputs OwnPose serves only as a test; having no game also gives 0.
int CHXO_PendingOps::IsOwnModelLoaded() { return m_pGame && m_pGame->OwnPose(nullptr, nullptr, nullptr, nullptr) ? 1 : 0; }
void CHXO_PendingOps::SendUseObject(uint32_t objectId, uint32_t label) {
  if (!m_pGame) return;
  if (IHXO_GameRequests* requests = m_pGame->RequestsIfAny()) requests->SendUseObject(objectId, label);
}
void CHXO_PendingOps::UpdateCameraFollow(int32_t flags) {
  if (m_pGame) m_pGame->UpdateCameraFollow(flags);
}
