// Path files and track evaluation.
#include "engine/mesh/AnimPath.h"

#include <cmath>
#include <memory>

#include "foundation/FileSystem.h"
#include "engine/mesh/AnimSampling.h"

using platform::ByteReader;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// The scale flag that version 101 adds is not counted, so this is the least a track can take in
// either version.
constexpr size_t kBlockHeader = 72;  // name, frame count, frame time

// The caller owns the returned array and must have checked that the image holds this many floats.
float* ReadKeys(ByteReader& reader, size_t floats) {
  auto* keys = new float[floats];
  for (size_t i = 0; i < floats; ++i) keys[i] = reader.F32();
  return keys;
}

}  // namespace

// Key arrays go before the element arrays that hold their pointers. The counts end at 0, so a
// second call does nothing. Read also calls this partway through its tracks, which requires tracks
// not yet filled to hold null keys.
void CBRG_AnimPath::Free() {
  for (uint32_t i = 0; i < m_Positions.count; ++i) delete[] m_Positions.elements[i].keys;
  for (uint32_t i = 0; i < m_Scales.count; ++i) delete[] m_Scales.elements[i].keys;
  for (uint32_t i = 0; i < m_Rotations.count; ++i) delete[] m_Rotations.elements[i].keys;
  delete[] m_Positions.elements;
  delete[] m_Scales.elements;
  delete[] m_Rotations.elements;
  m_Positions = {};
  m_Scales = {};
  m_Rotations = {};
  delete[] m_pTracks;
  m_pTracks = nullptr;
  m_TrackCount = 0;
}

HRESULT CBRG_AnimPath::Load(const char* name, CBRG_FileSystem* fileSystem) {
  if (name == nullptr || fileSystem == nullptr) return E_FAIL;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem->LoadFile(name, &data, &size, 0) != S_OK) return E_FAIL;
  const HRESULT result = Read(data, size);
  fileSystem->FreeFile(data);
  return result;
}

HRESULT CBRG_AnimPath::Read(const uint8_t* image, size_t size) {
  ByteReader reader(image, image != nullptr ? size : 0);
  const uint32_t magic = reader.U32();
  const uint32_t version = reader.U32();
  const uint32_t count = reader.U32();
  // The count is bounded before anything is allocated: 720 bytes left allow at most 10 tracks.
  if (!reader.Ok() || magic != kMagic || version < 100 || version > 101 || count == 0 ||
      count > reader.Remaining() / kBlockHeader)
    return E_FAIL;
  // From here the old path is gone, so a bad track further on leaves this path empty instead of
  // restoring it.
  Free();
  m_pTracks = new AnimClip[count];
  m_Positions = {new VectorTrack[count], 0, count};
  m_Scales = {new VectorTrack[count], 0, count};
  m_Rotations = {new RotationTrack[count], 0, count};
  m_TrackCount = count;
  for (uint32_t t = 0; t < count; ++t) {
    AnimClip& track = m_pTracks[t];
    reader.FixedString(track.name, AnimClip::kNameSize, AnimClip::kNameSize);
    track.frameCount = reader.U32();
    track.frameTime = reader.U32();
    track.hasScale = version == 101 ? reader.U32() : 0;
    const uint64_t frames = track.frameCount;
    // The sum is made in 64 bits so that a huge frame count cannot wrap. Ten frames with scale
    // need 280 + 120 = 400 bytes.
    const uint64_t bytes = frames * (12 + 16) + (track.hasScale ? frames * 12 : 0);
    // A frame time of 0 would divide by zero below, and a frame count of 0 would wrap in
    // frameCount - 1.
    if (!reader.Ok() || track.frameCount == 0 || track.frameTime == 0 || bytes > reader.Remaining()) {
      Free();
      return E_FAIL;
    }
    // The division drops the remainder: 33 ms gives 30 frames per second.
    track.framesPerSecond = static_cast<int32_t>(1000 / track.frameTime);
    // The duration runs from the first key to the last: 31 frames of 33 ms last 30 x 33 ms = 0.99
    // s, and a single frame lasts 0.
    track.duration = static_cast<float>(track.frameTime * (track.frameCount - 1)) * 0.001f;
    // The image stores all positions, then all rotations, then any scales, so these reads must
    // keep that order.
    m_Positions.elements[t].keys = ReadKeys(reader, frames * 3);
    m_Positions.elements[t].keyCount = track.frameCount;
    m_Rotations.elements[t].keys = ReadKeys(reader, frames * 4);
    m_Rotations.elements[t].keyCount = track.frameCount;
    std::fill(m_Scales.elements[t].constant, m_Scales.elements[t].constant + 3, 1.0f);
    if (track.hasScale) {
      m_Scales.elements[t].keys = ReadKeys(reader, frames * 3);
      m_Scales.elements[t].keyCount = track.frameCount;
    }
  }
  return S_OK;
}

int32_t CBRG_AnimPath::StartTrack(AnimLayer* layer, int32_t track, float startTime, uint32_t loop) const {
  if (layer == nullptr || track < 0 || static_cast<uint32_t>(track) >= m_TrackCount) return 0;
  // The layer borrows the track array, so this pointer goes stale when Read or Free replaces the
  // tracks.
  layer->clips = m_pTracks;
  layer->clip = track;
  layer->mode = 2;
  layer->timeOffset = startTime;
  layer->loop = loop;
  return 1;
}

int32_t CBRG_AnimPath::EvaluateTrack(AnimLayer* layer, float time, CBRG_Matrix* out) {
  if (layer == nullptr || out == nullptr || layer->clip < 0 || static_cast<uint32_t>(layer->clip) >= m_TrackCount)
    return 0;
  float t = time - layer->timeOffset;
  if (t < 0.0f) t = 0.0f;
  float end = m_pTracks[layer->clip].duration;
  if (layer->loop == 1) {
    if (layer->mode == 3) end = layer->blendDuration;
    // With an end of 2, a time of 5 wraps to 1 and the result is 0, while exactly 2 is not wrapped
    // and returns 1. The test for a positive end keeps fmod from dividing by zero on a
    // single-frame track.
    if (t > end && end > 0.0f) t = std::fmod(t, end);
  }
  Evaluate(layer->clip, t, out);
  return t >= end ? 1 : 0;
}

void CBRG_AnimPath::Evaluate(int32_t track, float time, CBRG_Matrix* out) {
  if (track < 0 || static_cast<uint32_t>(track) >= m_TrackCount) return;
  // The sampling state is a member shared by all calls, so one path must not be evaluated from two
  // threads at once.
  m_Working.clips = m_pTracks;
  m_Working.clip = track;
  m_Working.time = time;
  // At 25 frames per second, 0.5 s is position 12.5: frame 12 and fraction 0.5 towards the next.
  m_Working.framePosition = static_cast<float>(m_pTracks[track].framesPerSecond) * time;
  m_Working.frame = static_cast<int32_t>(std::floor(m_Working.framePosition));
  m_Working.fraction = m_Working.framePosition - static_cast<float>(m_Working.frame);
  const CBRG_Vector3 p = SampleVectorTrack(m_Positions.elements[track], m_Working);
  const CBRG_Quaternion q = SampleRotationTrack(m_Rotations.elements[track], m_Working);
  const CBRG_Vector3 s = SampleVectorTrack(m_Scales.elements[track], m_Working);
  out->SetRotationQuaternion(q.x, q.y, q.z, q.w);
  out->m[3][0] = p.x;
  out->m[3][1] = p.y;
  out->m[3][2] = p.z;
  out->m[3][3] = 1.0f;
  // Scaling whole columns applies the scale after the rotation, as the translation in row 3
  // implies row vectors. Row 3 is left out so the position is not scaled.
  for (int r = 0; r < 3; ++r) {
    out->m[r][0] *= s.x;
    out->m[r][1] *= s.y;
    out->m[r][2] *= s.z;
  }
}
