// One playing visual effect: its elements, cycle timing, event tracks and world matrix. Read
// from an effect file or copied from an effect in memory. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/EventTrack.h"
#include "foundation/List.h"
#include "foundation/Matrix.h"
#include "engine/mesh/EventTrackSet.h"
#include "engine/world/VFXElement.h"

class CBRG_AnimModel;
struct SkeletonBone;

class CBRG_VFXEffect : public CBRG_ListNode, public IBRG_CommandReceiver {
 public:
  CBRG_VFXEffect();
  ~CBRG_VFXEffect() override;

  void SetOwner(CBRG_VFXSystem* owner) { m_pOwner = owner; }
  CBRG_VFXSystem* Owner() const { return m_pOwner; }
  void SetEventHandler(IBRG_CommandReceiver* handler) { m_pEventHandler = handler; }

  // Loads the file through the owner's renderer's file system. E_FAIL, the effect cleared,
  // when it cannot be loaded or is malformed or an element cannot be built.
  platform::HRESULT Read(const char* name, int32_t pooled);
  // The same from a file image in memory.
  platform::HRESULT ReadImage(const uint8_t* data, size_t size, int32_t pooled);
  platform::HRESULT CopyFrom(const CBRG_VFXEffect& source);
  void Start(float time);
  // 1 when time has passed the end of the cycle (a looping effect then moves its cycle on).
  int32_t Update(float time);
  void AdvanceEvents(float time);
  // Event kinds 128, 256, 384 and 385 get the effect's world matrix as target.
  void ExecuteCommand(EventKey* key, float lateness, const EventSource& source) override;
  void OnEvent(EventKey* key, float lateness, uint32_t flag);
  void Stop();
  void BindToSkeleton(CBRG_AnimModel* model);
  void Clear();
  void DestroyElement(CBRG_VFXElement* element);
  void Render(uint32_t lod);

  // Element readers: chunk data of that kind stored at index. E_FAIL on a malformed record or
  // an element that cannot be built.
  platform::HRESULT ReadElement(int32_t kind, int32_t index, const uint8_t* data, size_t size, uint32_t version);
  CBRG_VFXModelElement* CreateModelElement(const char* modelName);
  CBRG_VFXAnimModelElement* CreateAnimModelElement(const char* modelName, const char* skeletonName);
  CBRG_VFXSprite* CreateSprite(const char* textureName, const char* shaderName, uint32_t frameSize,
                               uint32_t frameCount, uint32_t stageIndex);
  CBRG_VFXFacingSprite* CreateFacingSprite(const char* textureName, const char* shaderName, uint32_t frameSize,
                                           uint32_t frameCount, uint32_t stageIndex);
  CBRG_VFXEmitter* CreateEmitter(const char* textureName, const char* shaderName, uint32_t frameSize,
                                 uint32_t frameCount, uint32_t stageIndex);
  CBRG_VFXTrail* CreateTrail(const char* textureName, const char* shaderName, uint32_t stageIndex);

  CBRG_VFXElement* Element(int32_t index) const {
    return index >= 0 && index < m_ElementCount ? m_pElements[index].get() : nullptr;
  }
  int32_t ElementCount() const { return m_ElementCount; }
  const SkeletonBone* Bones() const { return m_pBones; }
  uint32_t BoneCount() const { return m_BoneCount; }
  CBRG_EventTrackSet& Events() { return m_Events; }

  CBRG_EventTrackSet m_Events;
  IBRG_CommandReceiver* m_pEventHandler = nullptr;
  CBRG_VFXSystem* m_pOwner = nullptr;
  std::unique_ptr<std::unique_ptr<CBRG_VFXElement>[]> m_pElements;
  int32_t m_ElementCount = 0;
  float m_StartTime = 0.0f;
  float m_CycleStart = 0.0f;
  float m_LastEventTime = 0.0f;
  float m_Duration = 0.0f;
  float m_Radius = 0.0f;
  uint32_t m_Flags = 0;
  const SkeletonBone* m_pBones = nullptr;
  uint32_t m_BoneCount = 0;
  CBRG_Matrix m_World;
  uint32_t m_Pooled = 0;

 private:
  platform::HRESULT Store(int32_t index, CBRG_VFXElement* element, const VFXElementRecord& record);
};
