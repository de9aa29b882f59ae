// An animated instance of a model: its own copy of the meshes, a shared skeleton whose clips
// it plays, the "BRAD" setup that fits the skeleton to this body, skinning into one shared
// vertex buffer, and the clips' event keys passed on to its owner. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/EventTrack.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skeleton.h"

class CBRG_FileSystem;
class CBRG_Log;

class CBRG_AnimModel : public CBRG_Model, public IBRG_CommandReceiver {
 public:
  static constexpr uint32_t kSetupMagic = 0x44415242;  // "BRAD"
  static constexpr size_t kSetupHeaderSize = 16;
  // The least half extent of a setup box: the collision sweep divides by it.
  static constexpr float kLeastBoxHalfSize = 0.01f;
  // A box value as the sweep takes it: a centre value (half false) that is not finite reads as
  // 0, a half extent that is not finite or below kLeastBoxHalfSize as that least value.
  static float SweepableBoxValue(float value, bool half);

  CBRG_AnimModel();
  explicit CBRG_AnimModel(CBRG_Renderer* renderer);
  ~CBRG_AnimModel() override;

  // Keeps the shared skeleton (not owned) and checks the meshes' palettes and the slots'
  // and boxes' bones against it once (a mesh that does not fit is not skinned, logged).
  void SetSkeleton(CBRG_Skeleton* skeleton, CBRG_Log* log = nullptr);
  CBRG_Skeleton* Skeleton() const { return m_pSkeleton; }
  // Loads the setup through the file system and reads it. E_FAIL when it cannot be loaded.
  platform::HRESULT LoadSetup(CBRG_FileSystem* fileSystem, const char* name, int32_t flag);
  // E_FAIL, the setup as it was, without a skeleton, for a wrong magic or version, counts
  // that differ from the skeleton's, or a chunk below 8 bytes, past the image or shorter than
  // its count needs. Points both layers' overrides at the setup's positions and binds. A box
  // half extent that is not finite or below kLeastBoxHalfSize reads as that least value, a
  // centre that is not finite as 0, each with a logged warning.
  platform::HRESULT ReadSetup(const uint8_t* image, size_t size, int32_t flag);
  // The clip's box from the setup (centre, half extents), else the model's own box.
  const float* GetClipBox(uint32_t clip);
  bool HasClipBoxes() const { return !m_SetupBoxes.empty(); }

  // ---- Play wrappers (nothing without a skeleton)
  platform::HRESULT PlayAnimation(int32_t clip, float startTime, uint32_t loop);
  void BlendAnimations(int32_t clipA, int32_t clipB, float startTime, float blendDuration, float offsetA,
                       float offsetB, uint32_t loop);
  platform::HRESULT StartOverlay(int32_t clip, float startTime, uint32_t loop);
  void StopOverlay();
  float GetAnimTime(float time) const;
  int32_t OverlayFinished(float time) const;
  // Fires the clips' event keys; the end flag.
  int32_t UpdateTime(float time);
  // Poses the skeleton, skins the meshes (into the shared buffer when there is one), moves
  // boxes and slots; the end flag.
  int32_t EvaluatePose(float time, const CBRG_Matrix& world, int32_t skin, int32_t firstBoneNormals);
  // Shared buffers from the current material set, keeping the merged arrays.
  platform::HRESULT CreateBuffers(int32_t stageShader) override;
  void Release() override;

  // The event interface: with a target, the key gets this model's world matrix as its target
  // and goes on with source 3; without one it is dropped.
  void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) override;
  void SetEventTarget(IBRG_CommandReceiver* target) { m_pEventTarget = target; }

  const CBRG_Matrix& WorldMatrix() const { return m_World; }
  // The box (centre, half extents) of the skinned meshes as the last pose drew them, in the
  // frame of the world matrix that pose was placed by (given in `world`); false before a pose
  // was skinned.
  bool DrawnBox(float* box, CBRG_Matrix* world) const;
  // Whether the meshes' own vertices hold a skinned pose, in world space: without a shared
  // buffer the skinning writes there.
  bool PoseInOwnVertices() const { return m_PoseInOwnVertices; }
  AnimPlayState& PlayState() { return m_State; }
  const std::vector<uint16_t>& MergedIndices() const { return m_MergedIndices; }
  uint32_t MergedVertexCount() const { return static_cast<uint32_t>(m_MergedVertices.size() / sizeof(StandardVertex)); }

 private:
  void FreeSetup();
  // Keeps the box of the pose the skin matrices give, in the frame of `world`.
  void KeepDrawnBox(const CBRG_Matrix* skins, uint32_t boneCount, const CBRG_Matrix& world);

  CBRG_Matrix m_World;
  bool m_PoseInOwnVertices = false;
  CBRG_Skeleton* m_pSkeleton = nullptr;
  AnimPlayState m_State;
  uint32_t m_SkeletonBorrowed = 0;
  std::vector<float> m_SetupPositions;
  float* m_pSetupBinds = nullptr;  // 16-byte aligned, bone count x 16
  std::vector<float> m_SetupBoxes;
  IBRG_CommandReceiver* m_pEventTarget = nullptr;
  std::vector<uint16_t> m_MergedIndices;
  std::vector<uint8_t> m_MergedVertices;
  // Skin and world matrices of the last pose, kept between frames.
  std::vector<CBRG_Matrix> m_SkinScratch;
  std::vector<CBRG_Matrix> m_WorldScratch;
  std::vector<CBRG_Matrix> m_DrawnScratch;
  float m_ModelBox[6] = {};
  // The last skinned pose's box and the world matrix it was placed by.
  float m_DrawnBox[6] = {};
  CBRG_Matrix m_DrawnWorld;
  bool m_HasDrawnBox = false;
};
