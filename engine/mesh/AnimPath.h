// Animation paths: named transform tracks without a skeleton ("BRGP" files), sampled like
// skeleton clips; effect elements move along them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mesh/Skeleton.h"

class CBRG_FileSystem;

class CBRG_AnimPath {
 public:
  static constexpr uint32_t kMagic = 0x50475242;  // "BRGP"

  CBRG_AnimPath() = default;
  ~CBRG_AnimPath() { Free(); }
  CBRG_AnimPath(const CBRG_AnimPath&) = delete;
  CBRG_AnimPath& operator=(const CBRG_AnimPath&) = delete;

  // Loads and reads the file; E_FAIL when it cannot be loaded or is refused.
  platform::HRESULT Load(const char* name, CBRG_FileSystem* fileSystem);
  // Replaces every track. E_FAIL for a wrong magic, a version outside 100-101, no tracks or
  // more than the image holds (earlier tracks kept), or a frame time or count of 0 or a block
  // past the image (the path left empty).
  platform::HRESULT Read(const uint8_t* image, size_t size);
  // 1, or 0 (layer unchanged) when track is not below the track count.
  int32_t StartTrack(AnimLayer* layer, int32_t track, float startTime, uint32_t loop) const;
  // The track's matrix at `time` into out; 1 when the track has reached its end.
  int32_t EvaluateTrack(AnimLayer* layer, float time, CBRG_Matrix* out);

  uint32_t TrackCount() const { return m_TrackCount; }
  const AnimClip* Tracks() const { return m_pTracks; }

 private:
  void Free();
  void Evaluate(int32_t track, float time, CBRG_Matrix* out);

  TrackArray<VectorTrack> m_Scales;
  TrackArray<VectorTrack> m_Positions;
  TrackArray<RotationTrack> m_Rotations;
  uint32_t m_TrackCount = 0;
  AnimClip* m_pTracks = nullptr;
  AnimLayer m_Working;
};
