// The least scene world a scene entry needs: the own character's model is made and removed, every
// other call of the engine's scene and camera is dropped. Also the scene map of one scene, which
// the entry looks its file up in.
#pragma once

#include <string>

#include "client/game/Game.h"
#include "client/world/SceneWorld.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

class TestSceneWorld : public IHXO_SceneWorld {
 public:
  void RemoveScene() override {}
  void DeleteOwnCharacter() override { m_Own = false; }
  bool CreateOwnCharacter(uint32_t) override { return m_Own = true; }
  bool HasOwnCharacter() const override { return m_Own; }
  void PlaceOwnCharacter(const CBRG_Matrix&) override {}
  void SetCameraTurnSpeed(float) override {}
  void SetCameraView(const CBRG_Matrix&) override {}
  void SetCameraFollow(int32_t) override {}
  void SetViewDistance(float) override {}
  void SetGamma(float) override {}
  bool GroundHeight(float, float, float, float*) override { return false; }
  uint32_t MusicAreaAt(const CBRG_Vector3&) override { return 0; }
  float CameraDistance() const override { return 0.0f; }
  void SetCameraDistance(float) override {}
  void AddCameraYaw(float) override {}
  float CameraTilt() const override { return 0.0f; }
  float CameraPitchTarget() const override { return 0.0f; }
  void SetCameraPitchTarget(float) override {}
  float OwnAlpha() const override { return 1.0f; }
  void SetOwnAlpha(float) override {}
  void PlayOwnAction(uint32_t) override {}
  int32_t OwnCurrentAction() const override { return m_Own ? 0 : -1; }
  bool OwnBusy() const override { return false; }
  bool OwnCrossFading() const override { return false; }
  void ShowMarkerEffect(uint32_t, const CBRG_Vector3&) override {}
  void RemoveMarkerEffect() override {}
  bool HasMarkerEffect() const override { return false; }
  void SetOwnTrail(int32_t) override {}
  void SetOwnHidden(int32_t) override {}
  void SetOwnAnimationRate(float) override {}
  bool MoveOwnCharacter(uint32_t, float, CBRG_Matrix*) override { return false; }
  void SetOwnMoveSpeeds(const float*) override {}
  void UpdateCamera(const CBRG_Matrix&, float) override {}
  float CameraYaw() const override { return 0.0f; }
  void SetCameraYaw(float) override {}
  float CameraPitch() const override { return 0.0f; }
  void SetCameraPitch(float) override {}
  float CameraWantedDistance() const override { return 0.0f; }
  bool CameraFollowing() const override { return false; }
  CBRG_Vector3 CameraPosition() const override { return {}; }

 private:
  bool m_Own = false;
};

// The scene map of one zone holding the one scene `sceneId`, read into the game's data.
inline void LoadOneSceneMap(GameHarness& h, CHXO_Game& game, uint32_t sceneId) {
  h.Folder().Write("HXOSceneMap.ini", "[Map]\r\nMapCount=1\r\n[Header]\r\nZoneCount=1\r\n[Zone1]\r\nSceneCount=1\r\n"
                                      "Scene1=" + std::to_string(sceneId) + ",scene.ter\r\n");
  game.Data().LoadSceneMap();
}

}  // namespace hx::test
