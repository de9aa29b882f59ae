// Skeletons with their clips: a bone hierarchy and, per bone and clip, one sampled key per
// frame, read from "BRGA" skeleton-and-clip files or "BRAL" part lists. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Matrix.h"
#include "foundation/PtrList.h"
#include "engine/mesh/EventTrackSet.h"

class CBRG_FileSystem;

struct AnimClip {
  static constexpr size_t kNameSize = 64;
  char name[kNameSize] = {};
  uint32_t frameTime = 0;   // milliseconds between keys
  uint32_t frameCount = 0;  // keys per track
  int32_t framesPerSecond = 0;
  float duration = 0.0f;    // seconds
  uint32_t hasScale = 0;
};

// One clip being sampled.
struct AnimLayer {
  const AnimClip* clips = nullptr;  // null: inactive (the overlay)
  int32_t clip = -1;
  int32_t frame = 0;
  float time = 0.0f;
  float framePosition = 0.0f;
  float fraction = 0.0f;
  int32_t mode = 0;  // primary layer: 2 one clip, 3 cross-fade to the secondary layer
  float blendDuration = 0.0f;
  float inverseBlendDuration = 0.0f;
  float timeOffset = 0.0f;  // overlay: its start time
  float weight = 0.0f;      // primary: the secondary clip's weight; overlay: its fade weight
  const float* positionOverrides = nullptr;  // three floats per bone
  const float* bindOverrides = nullptr;      // sixteen floats per bone
  uint32_t loop = 0;
};

struct AnimPlayState {
  AnimLayer primary;
  AnimLayer secondary;
  AnimLayer overlay;
  IBRG_CommandReceiver* receiver = nullptr;
  uint32_t loop = 0;
  float startTime = 0.0f;
  float lastEventTime = 0.0f;
};

// Position or scale track: a constant, or one key of three floats per frame.
struct VectorTrack {
  float constant[3] = {};
  float* keys = nullptr;
  uint32_t keyCount = 0;
  uint32_t ownsKeys = 0;  // 0 when the keys live in the skeleton's pooled array
};

// Rotation track: one quaternion (x, y, z, w) per frame.
struct RotationTrack {
  float* keys = nullptr;
  uint32_t keyCount = 0;
  uint32_t ownsKeys = 0;
};

// Per-clip elements of one bone; shared = 1 once the keys (and, for weights, the elements)
// live in the skeleton's pooled arrays.
template <typename T>
struct TrackArray {
  T* elements = nullptr;
  uint32_t shared = 0;
  uint32_t count = 0;
};

struct alignas(16) SkeletonBone {
  static constexpr size_t kNameSize = 64;
  CBRG_Matrix skin;
  CBRG_Matrix bind;
  CBRG_Matrix world;
  char name[kNameSize] = {};
  int32_t index = -1;
  int32_t parent = -1;
  float localPosition[3] = {};
  CBRG_PtrList children;  // not owning
  TrackArray<VectorTrack> positions;
  TrackArray<VectorTrack> scales;
  TrackArray<RotationTrack> rotations;
  TrackArray<float> weights;

  // Frees keys and weights the bone owns, empties the children list.
  void FreeTracks();
};

class CBRG_Skeleton {
 public:
  static constexpr size_t kNameSize = 256;
  static constexpr uint32_t kMagic = 0x41475242;      // "BRGA"
  static constexpr uint32_t kListMagic = 0x4C415242;  // "BRAL"
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kClipHeaderSize = 76;
  static constexpr size_t kBoneHeaderSize = 148;
  static constexpr size_t kPartNameSize = 256;

  CBRG_Skeleton() = default;
  ~CBRG_Skeleton();
  CBRG_Skeleton(const CBRG_Skeleton&) = delete;
  CBRG_Skeleton& operator=(const CBRG_Skeleton&) = delete;

  // Loads a "BRAL" list (its parts appended in order, then consolidated when asked) or one
  // "BRGA" file. 0 or E_FAIL. Part names are resolved by the file system inside its folders.
  platform::HRESULT ReadAnimationList(const char* fileName, int32_t append, CBRG_FileSystem* fileSystem,
                                      int32_t consolidate);
  // Reads one "BRGA" image: fresh, or appended to the clips already held. 0 or E_FAIL; an
  // append refused for its bone count leaves the clips as they were.
  platform::HRESULT ReadAnimation(const uint8_t* image, size_t size, int32_t append, int32_t consolidate);
  // Moves every key and weight into the four pooled arrays; nothing when one exists.
  void ConsolidateKeys();

  // ---- Playback (SkeletonPlayback.cpp); times are seconds of the caller's clock.
  static constexpr float kOverlayFade = 0.15f;
  platform::HRESULT StartClip(int32_t clip, float startTime, uint32_t loop, AnimPlayState* state);
  void StartBlend(int32_t clipA, int32_t clipB, float startTime, float blendDuration, float offsetA, float offsetB,
                  uint32_t loop, AnimPlayState* state);
  platform::HRESULT StartOverlay(int32_t clip, float startTime, uint32_t loop, AnimPlayState* state);
  void StopOverlay(AnimPlayState* state);
  void SetLayerTime(AnimLayer* layer, int32_t clip, float time) const;
  void SetOverlayTime(AnimLayer* layer, int32_t clip, float time) const;
  // 1 when the primary clip (or the looped cross-fade) has reached its end.
  int32_t Advance(float time, const CBRG_Matrix& world, AnimPlayState* state);
  int32_t AdvanceEvents(float time, AnimPlayState* state);
  // Brings the layers to `time` without evaluating bones: the overlay is refreshed, the
  // primary time wrapped (looping) or held at its end; 1 when the primary clip has ended.
  int32_t AdvanceWithoutPose(float time, AnimPlayState* state);
  void EvaluatePose(float elapsed, const CBRG_Matrix& world, AnimPlayState* state);
  void FireEvents(float elapsed, AnimPlayState* state);
  void UpdateLayers(float elapsed, AnimPlayState* state);
  bool OverlayFinished(const AnimPlayState& state, float time) const;

  uint32_t ClipCount() const { return m_ClipCount; }
  uint32_t BoneCount() const { return m_BoneCount; }
  float ClipDuration(uint32_t clip) const { return clip < m_ClipCount ? m_pClips[clip].duration : 0.0f; }
  SkeletonBone* Bones() { return m_pBones; }
  const SkeletonBone* Bones() const { return m_pBones; }
  const AnimClip* Clips() const { return m_pClips; }
  CBRG_EventTrackSet& EventTracks() { return m_EventTracks; }
  const char* Name() const { return m_szName; }
  bool Consolidated() const { return m_pPooledRotations != nullptr; }

 private:
  struct KeyCounts {
    uint64_t positions = 0;
    uint64_t scales = 0;
    uint64_t rotations = 0;
  };
  platform::HRESULT ReadSkeletonChunk(const uint8_t* body, size_t size, uint32_t version, uint32_t clipsInFile,
                                      uint32_t base, bool fresh, bool consolidate);
  // Walks the bone blocks once: every record inside the body and the key totals.
  bool CountKeys(const uint8_t* body, size_t size, uint32_t version, uint32_t clipsInFile, uint32_t base,
                 KeyCounts* counts) const;
  bool IsClip(int32_t clip) const { return clip >= 0 && static_cast<uint32_t>(clip) < m_ClipCount; }
  // Ends an overlay that has run out; false when the pose must not be evaluated.
  bool RefreshOverlay(float time, AnimPlayState* state);
  // End of the primary play and the elapsed time wrapped by the loop rules.
  float WrapElapsed(float* elapsed, const AnimPlayState& state) const;
  void PullBackClip(AnimPlayState* state) const;
  void EvaluateBone(SkeletonBone& bone, const CBRG_Matrix& parent, const AnimPlayState& state);
  // False when a parent chain comes back to a bone.
  bool HierarchyIsTree() const;
  void FreeBones();
  void FreePools();
  float* TakeKeys(float** cursor, float* end, size_t floats);

  CBRG_EventTrackSet m_EventTracks;
  char m_szName[kNameSize] = {};
  SkeletonBone* m_pBones = nullptr;
  AnimClip* m_pClips = nullptr;
  float* m_pPooledPositions = nullptr;
  float* m_pPooledScales = nullptr;
  float* m_pPooledRotations = nullptr;
  float* m_pPooledWeights = nullptr;
  uint32_t m_BoneCount = 0;
  uint32_t m_ClipCount = 0;
  // Fill cursors of the pooled arrays while a consolidating read runs.
  float* m_pPositionCursor = nullptr;
  float* m_pScaleCursor = nullptr;
  float* m_pRotationCursor = nullptr;
  float* m_pPositionEnd = nullptr;
  float* m_pScaleEnd = nullptr;
  float* m_pRotationEnd = nullptr;
  // The pose walk's working lists, kept between frames.
  struct PendingBone {
    SkeletonBone* bone;
    const CBRG_Matrix* parent;
  };
  std::vector<uint8_t> m_PoseVisited;
  std::vector<PendingBone> m_PoseStack;
};
