/*
 * Passes scene, own character and camera calls on to the engine, holding one handle, m_pOwn,
 * between them. CreateOwnCharacter fills it, PlaceOwnCharacter moves what it refers to and
 * DeleteOwnCharacter drops it. The engine can delete the handle by itself, so a non-null m_pOwn is
 * not proof of a live character and IsLive is asked before use.
 */
#include "client/core/SceneWorld.h"

#include "engine/Engine.h"

void CHXO_SceneWorldAdapter::RemoveScene() { m_Engine.RemoveScene(); }

void CHXO_SceneWorldAdapter::DeleteOwnCharacter() {
  if (m_pOwn == nullptr) return;
  CBRG_Character& characters = m_Engine.Characters();
  // A scene load deletes every live handle, the own one with them.
  if (characters.IsLive(m_pOwn)) {
    characters.DeleteHandle(m_pOwn);
  }
  // Cleared even when the engine had already deleted the handle, so a second call returns at once.
  m_pOwn = nullptr;
}

bool CHXO_SceneWorldAdapter::CreateOwnCharacter(uint32_t model) {
  CBRG_Matrix identity;
  identity.SetIdentity();
  m_pOwn = m_Engine.Characters().LoadMPC(model, identity, 1);
  return m_pOwn != nullptr;
}

void CHXO_SceneWorldAdapter::PlaceOwnCharacter(const CBRG_Matrix& transform) {
  if (m_pOwn == nullptr || !m_Engine.Characters().IsLive(m_pOwn)) return;
  m_Engine.Characters().SetHandleTransform(m_pOwn, transform);
}

void CHXO_SceneWorldAdapter::SetCameraTurnSpeed(float factor) { m_Engine.Camera().m_speed = factor; }

void CHXO_SceneWorldAdapter::SetCameraView(const CBRG_Matrix& transform) {
  m_Engine.Camera().Update(transform, 0.0f, 0);
}

void CHXO_SceneWorldAdapter::SetCameraFollow(int32_t on) { m_Engine.ToggleCameraFollow(on); }
void CHXO_SceneWorldAdapter::SetViewDistance(float distance) { m_Engine.SetViewDistance(distance); }
void CHXO_SceneWorldAdapter::SetGamma(float gamma) { m_Engine.SetGamma(gamma); }
