// Effect elements: key tracks, the element base (placement, path, anchor, flags) and the six
// element kinds (model, animated model, sprite, particle emitter, trail, facing sprite).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Matrix.h"
#include "engine/mesh/Skeleton.h"
#include "engine/world/VFXFile.h"
#include "renderer/RendererTypes.h"

class CBRG_AnimModel;
class CBRG_AnimPath;
class CBRG_MeshManager;
class CBRG_Model;
class CBRG_Skeleton;
class CBRG_UserShader;
class CBRG_VFXEffect;
class CBRG_VFXSpriteBatch;
class CBRG_VFXSystem;

// Direct3D colour of four fractions: each value x 255 goes to a 32-bit integer, of which the
// low byte is kept (no clamping; values out of range keep their truncated pattern).
uint32_t VFXColour(float alpha, float red, float green, float blue);

struct CBRG_VFXKey {
  float time;
  float span;  // 1 / (time - previous key's time), 1 for the first key
  void* value;
};

class CBRG_VFXKeyTrack {
 public:
  CBRG_VFXKeyTrack() = default;
  ~CBRG_VFXKeyTrack() { Free(); }
  CBRG_VFXKeyTrack(const CBRG_VFXKeyTrack&) = delete;
  CBRG_VFXKeyTrack& operator=(const CBRG_VFXKeyTrack&) = delete;

  // Keys from records in ascending time; values in one block when pooled.
  template <class T>
  void Build(const std::vector<VFXKeyRecord<T>>& records, bool pooled) {
    const auto count = static_cast<uint32_t>(records.size());
    auto keys = std::make_unique<CBRG_VFXKey[]>(count);
    void* pool = pooled && count > 0 ? std::calloc(count, sizeof(T)) : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
      keys[i].time = records[i].time;
      void* value = pool != nullptr ? static_cast<uint8_t*>(pool) + i * sizeof(T) : std::malloc(sizeof(T));
      std::memcpy(value, &records[i].value, sizeof(T));
      keys[i].value = value;
    }
    SetKeys(std::move(keys), count, pool);
  }
  // Frees what is held and takes the keys (values owned, or inside pool); computes the spans.
  void SetKeys(std::unique_ptr<CBRG_VFXKey[]> keys, uint32_t count, void* pool = nullptr);
  // Duplicates another track's keys and values of valueSize bytes, pooled when its are.
  void CopyFrom(const CBRG_VFXKeyTrack& other, size_t valueSize);
  void Free();
  // With no keys nothing is written and false returned. Otherwise the first key whose time is
  // not below `time`: at index i > 0 the pair (i - 1, i) with its fraction; at 0 or past the
  // last key one key twice with fraction 0.
  bool Find(float time, float* fraction, const void** earlier, const void** later) const;
  template <class T>
  bool Find(float time, float* fraction, const T** earlier, const T** later) const {
    const void* a = nullptr;
    const void* b = nullptr;
    if (!Find(time, fraction, &a, &b)) return false;
    *earlier = static_cast<const T*>(a);
    *later = static_cast<const T*>(b);
    return true;
  }

  uint32_t Count() const { return m_Count; }
  const CBRG_VFXKey* Keys() const { return m_pKeys.get(); }
  bool Pooled() const { return m_pPool != nullptr; }

 private:
  std::unique_ptr<CBRG_VFXKey[]> m_pKeys;
  void* m_pPool = nullptr;
  uint32_t m_Count = 0;
};

inline float VFXLerp(float a, float b, float t) { return a + (b - a) * t; }

class CBRG_VFXElement {
 public:
  CBRG_VFXElement();
  virtual ~CBRG_VFXElement() = default;
  CBRG_VFXElement(const CBRG_VFXElement&) = delete;
  CBRG_VFXElement& operator=(const CBRG_VFXElement&) = delete;

  virtual void Restart();
  virtual void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) = 0;
  // Queues the element (its hidden flag is the caller's test).
  virtual void Render(CBRG_VFXSystem* system, uint32_t lod) = 0;
  // Makes this element a copy of a template of the same kind.
  virtual platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) = 0;
  // Releases what the element holds through the runtime's caches (path and the kind's).
  virtual void ReleaseResources(CBRG_VFXSystem* system);

  // E_FAIL when the mesh manager has no path of that name (the name stays, the path is null).
  platform::HRESULT SetPath(const char* name, CBRG_MeshManager* meshes);
  platform::HRESULT CopyBase(CBRG_MeshManager* meshes, const CBRG_VFXElement& source);
  // World = [path x] local x anchor; an anchor that cannot be had keeps the previous world.
  void UpdateTransform(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart,
                       const CBRG_VFXEffect* effect);
  // Names, attachment, path time offset and both matrices from a record.
  void TakePlacement(const VFXElementRecord& record);

  CBRG_VFXKeyTrack m_Keys;
  char m_PathName[256] = {};
  char m_BoneName[64] = {};
  char m_Name[64] = {};
  int32_t m_Kind = 0;
  CBRG_Matrix m_Local;
  CBRG_Matrix m_World;
  CBRG_AnimPath* m_pPath = nullptr;
  float m_StartTime = 0.0f;
  float m_PathTimeOffset = 0.0f;
  uint32_t m_Hidden = 0;
  uint32_t m_Stopping = 0;
  int32_t m_AttachIndex = -1;
  int32_t m_AttachMode = VFX_ATTACH_NONE;
  AnimLayer m_PathState;
};

class CBRG_VFXModelElement : public CBRG_VFXElement {
 public:
  void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) override;
  void Render(CBRG_VFXSystem* system, uint32_t lod) override;
  platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) override;
  void ReleaseResources(CBRG_VFXSystem* system) override;

  CBRG_Model* m_pModel = nullptr;
  uint32_t m_Colour = 0xFFFFFFFF;
};

class CBRG_VFXAnimModelElement : public CBRG_VFXElement {
 public:
  void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) override;
  void Render(CBRG_VFXSystem* system, uint32_t lod) override;
  platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) override;
  void ReleaseResources(CBRG_VFXSystem* system) override;
  // A new animated model (built for software skinning) over the skeleton, clip 0 started.
  // E_FAIL, nothing held, when either cannot be had.
  platform::HRESULT Create(CBRG_VFXSystem* system, const char* modelName, const char* skeletonName);

  CBRG_AnimModel* m_pAnimModel = nullptr;
  CBRG_Skeleton* m_pSkeleton = nullptr;
  uint32_t m_Colour = 0xFFFFFFFF;
  float m_ClipTimeOffset = 0.0f;
};

class CBRG_VFXSprite : public CBRG_VFXElement {
 public:
  void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) override;
  void Render(CBRG_VFXSystem* system, uint32_t lod) override;
  platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) override;
  void ReleaseResources(CBRG_VFXSystem* system) override;

  uint32_t m_StartFrame = 0;
  uint32_t m_FrameCount = 1;
  uint32_t m_Frame = 0;
  float m_Size = 10.0f;
  float m_FrameRate = 1.0f;
  uint32_t m_Colour = 0xFFFFFFFF;
  CBRG_VFXSpriteBatch* m_pBatch = nullptr;
};

class CBRG_VFXFacingSprite : public CBRG_VFXSprite {
 public:
  void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) override;
  // Drawn only while the element's z axis faces the camera by at least the threshold; the
  // caller tests stopping rather than hidden.
  void Render(CBRG_VFXSystem* system, uint32_t lod) override;
  platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) override;

  float m_FacingThreshold = 0.05f;
};

struct VFXParticle {
  float position[3];
  float velocity[3];
  float size;
  float delay;
  float life;
  float birthTime;  // negative: not alive
  int32_t frame;
  int32_t firstFrame;
  int32_t lastFrame;
};
static_assert(sizeof(VFXParticle) == 52);

class CBRG_VFXEmitter : public CBRG_VFXElement {
 public:
  void Restart() override;
  void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) override;
  void Render(CBRG_VFXSystem* system, uint32_t lod) override;
  platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) override;
  void ReleaseResources(CBRG_VFXSystem* system) override;
  void SetParams(const VFXEmitterParams& params);
  void InitParticle(uint32_t index);

  VFXEmitterParams m_Params{};
  std::unique_ptr<VFXParticle[]> m_pParticles;
  uint32_t m_Emitting = 1;
  uint32_t m_SpriteAlpha = 255;
  float m_LastEmission = 0.0f;
  int32_t m_BurstCount = 0;
  float m_Interval = 0.0f;
  float m_SpawnSpread = 0.0f;
  std::vector<VFXParticle*> m_Live;  // capacity kept at the particle count, grows by 10
  CBRG_VFXSpriteBatch* m_pBatch = nullptr;

 private:
  void ResetLiveList();
  void ResetParticles();
  void Place(VFXParticle& p);
};

// 44 bytes: position, normal (1, 1, 1), colour, u, v, second pair 0.
struct VFXTrailVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
  float u2, v2;
};
static_assert(sizeof(VFXTrailVertex) == 44);

class CBRG_VFXTrail : public CBRG_VFXElement {
 public:
  CBRG_VFXTrail();
  void Restart() override;
  void Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart, CBRG_VFXEffect* effect) override;
  void Render(CBRG_VFXSystem* system, uint32_t lod) override;
  platform::HRESULT CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) override;
  void ReleaseResources(CBRG_VFXSystem* system) override;
  // Capacities below 3 are raised to 3 (the update writes samples 0 to 2).
  void SetCapacity(uint32_t capacity);

  std::unique_ptr<VFXTrailVertex[]> m_pSamples;
  float m_StepAverage = 0.0f;
  float m_SampleInterval = 0.03f;
  float m_HalfWidth = 0.0f;
  uint32_t m_Capacity = 0;
  int32_t m_SampleCount = 0;
  uint32_t m_TextureHalf = 0;
  uint32_t m_Colour = 0xFFFFFFFF;
  uint32_t m_StripHidden = 0;
  RenderItem m_Item;
};
