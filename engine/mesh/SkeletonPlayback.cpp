// Playback on a shared skeleton: starting clips, cross-fades and overlays, layer times, event
// firing and pose evaluation into world and skin matrices.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/MathLib.h"
#include "foundation/Quaternion.h"
#include "engine/mesh/AnimSampling.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// A fraction below this counts as sitting exactly on a key: Pick then takes that key alone, and
// SetLayerTime lets a position that close to the last frame keep it.
constexpr float kFractionEnd = 0.00001f;
constexpr float kInverseOverlayFade = 6.6666665f;

// The key index a layer samples, and whether it mixes it with the next one.
struct KeyPick {
  uint32_t first;
  uint32_t second;
  float mix;  // 0: the first key alone
};

// Turns a layer's frame into key indices for one track, which may hold fewer keys than the clip
// has frames. With 30 keys in a 30-frame clip, frame 12 and fraction 0.25 give {12, 13, 0.25}; a
// track with one key gives {0, 0, 0}. keyCount and frameCount must be at least 1, since both are
// reduced by 1 unsigned; the samplers turn empty tracks away first.
KeyPick Pick(const AnimLayer& layer, uint32_t keyCount) {
  const uint32_t frames = layer.clips[layer.clip].frameCount;
  const uint32_t last = keyCount - 1;
  // Has to come before layer.frame is used: past the last frame SetLayerTime sets frame to 0 but
  // leaves framePosition as it was. Without this test the end of a clip would mix keys 0 and 1
  // instead of holding the last key.
  if (layer.framePosition > static_cast<float>(frames - 1)) {
    const uint32_t key = frames - 1 < last ? frames - 1 : last;
    return {key, key, 0.0f};
  }
  const uint32_t f = static_cast<uint32_t>(layer.frame) < last ? static_cast<uint32_t>(layer.frame) : last;
  // The keyCount test keeps f + 1 inside the track: on the last key there is nothing to mix with.
  if (layer.fraction >= kFractionEnd && keyCount != f + 1) return {f, f + 1, layer.fraction};
  return {f, f, 0.0f};
}

}  // namespace

// A track without keys stands still at its constant. Otherwise the keys are packed three floats
// apiece, and a mix of 0 returns the key itself without reading a second one.
CBRG_Vector3 SampleVectorTrack(const VectorTrack& track, const AnimLayer& layer) {
  if (track.keys == nullptr || track.keyCount == 0) return {track.constant[0], track.constant[1], track.constant[2]};
  const KeyPick pick = Pick(layer, track.keyCount);
  const float* a = track.keys + pick.first * 3;
  const CBRG_Vector3 first{a[0], a[1], a[2]};
  if (pick.mix == 0.0f) return first;
  const float* b = track.keys + pick.second * 3;
  CBRG_Vector3 out;
  out.Lerp(first, CBRG_Vector3{b[0], b[1], b[2]}, pick.mix);
  return out;
}

CBRG_Quaternion SampleRotationTrack(const RotationTrack& track, const AnimLayer& layer) {
  // Rotation tracks have no constant to fall back on, so an empty one yields the identity
  // rotation.
  if (track.keys == nullptr || track.keyCount == 0) return {0.0f, 0.0f, 0.0f, 1.0f};
  const KeyPick pick = Pick(layer, track.keyCount);
  const float* a = track.keys + pick.first * 4;
  const CBRG_Quaternion first{a[0], a[1], a[2], a[3]};
  if (pick.mix == 0.0f) return first;
  const float* b = track.keys + pick.second * 4;
  CBRG_Quaternion out;
  out.Slerp(first, CBRG_Quaternion{b[0], b[1], b[2], b[3]}, pick.mix);
  return out;
}

namespace {

// A bone's pose is kept in parts until the end of EvaluateBone, because cross-fade and overlay mix
// rotations by Slerp and the other two parts linearly, which a finished matrix would not allow.
struct BonePose {
  CBRG_Vector3 position;
  CBRG_Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  CBRG_Vector3 scale{1.0f, 1.0f, 1.0f};
};

// Must be true before Sample is called, which indexes the three track arrays with the layer's clip
// and checks nothing itself.
bool HasClip(const SkeletonBone& bone, int32_t clip) {
  return clip >= 0 && static_cast<uint32_t>(clip) < bone.rotations.count &&
         static_cast<uint32_t>(clip) < bone.positions.count && static_cast<uint32_t>(clip) < bone.scales.count;
}

BonePose Sample(const SkeletonBone& bone, const AnimLayer& layer) {
  return {SampleVectorTrack(bone.positions.elements[layer.clip], layer),
          SampleRotationTrack(bone.rotations.elements[layer.clip], layer),
          SampleVectorTrack(bone.scales.elements[layer.clip], layer)};
}

// A bone with no weight for the clip counts as 0, so an overlay clip without weights has no share
// in that bone.
float ClipWeight(const SkeletonBone& bone, int32_t clip) {
  return static_cast<uint32_t>(clip) < bone.weights.count ? bone.weights.elements[clip] : 0.0f;
}

}  // namespace

// ---- Starting and stopping -----------------------------------------------------------------

HRESULT CBRG_Skeleton::StartClip(int32_t clip, float startTime, uint32_t loop, AnimPlayState* state) {
  // Refused before anything is written, so a failed start leaves the running playback as it was.
  if (state == nullptr || !IsClip(clip)) return E_FAIL;
  state->primary.clips = m_pClips;
  state->primary.clip = clip;
  // Mode 2 plays the primary layer by itself; mode 3, set by StartBlend, brings in the secondary
  // layer.
  state->primary.mode = 2;
  state->startTime = startTime;
  state->loop = loop;
  state->lastEventTime = 0.0f;
  return S_OK;
}

void CBRG_Skeleton::StartBlend(int32_t clipA, int32_t clipB, float startTime, float blendDuration, float offsetA,
                               float offsetB, uint32_t loop, AnimPlayState* state) {
  // Both clips run on during the fade, each from its own offset, while the weight climbs from 0
  // (clipA) to 1 (clipB). With a blendDuration of 0.5, UpdateLayers computes 0.25 * 2 = 0.5 a
  // quarter of a second in.
  if (state == nullptr || !IsClip(clipA) || !IsClip(clipB)) return;
  AnimLayer& a = state->primary;
  AnimLayer& b = state->secondary;
  a.clips = b.clips = m_pClips;
  a.clip = clipA;
  b.clip = clipB;
  a.timeOffset = offsetA;
  b.timeOffset = offsetB;
  a.blendDuration = b.blendDuration = blendDuration;
  // A blend without duration (a one-frame clip) switches at once: weight 1, no division.
  const bool instant = !(blendDuration > 0.0f);
  a.inverseBlendDuration = instant ? 0.0f : 1.0f / blendDuration;
  a.weight = instant ? 1.0f : 0.0f;
  // The fade is switched on through the primary layer: mode and weight are read from there, not
  // from the secondary.
  a.mode = 3;
  state->startTime = startTime;
  state->loop = loop;
  state->lastEventTime = 0.0f;
}

HRESULT CBRG_Skeleton::StartOverlay(int32_t clip, float startTime, uint32_t loop, AnimPlayState* state) {
  if (state == nullptr || !IsClip(clip)) return E_FAIL;
  AnimLayer& overlay = state->overlay;
  overlay.clips = m_pClips;
  overlay.clip = clip;
  overlay.mode = 2;
  // For the overlay, timeOffset is the start time and is subtracted from the current time; in a
  // cross-fade it is an offset added to the elapsed time.
  overlay.timeOffset = startTime;
  overlay.loop = loop;
  overlay.blendDuration = kOverlayFade;
  overlay.inverseBlendDuration = kInverseOverlayFade;
  return S_OK;
}

void CBRG_Skeleton::StopOverlay(AnimPlayState* state) {
  if (state == nullptr) return;
  // Null clips is the mark of "no overlay" that RefreshOverlay, UpdateLayers and EvaluateBone
  // test.
  state->overlay.clips = nullptr;
  state->overlay.clip = -1;
}

// Having no overlay counts as finished. The small tolerance absorbs rounding: a clip of 1.0 s is
// done from about 0.99999 s on.
bool CBRG_Skeleton::OverlayFinished(const AnimPlayState& state, float time) const {
  if (state.overlay.clips == nullptr || !IsClip(state.overlay.clip)) return true;
  return ClipDuration(static_cast<uint32_t>(state.overlay.clip)) - 0.00001f <= time - state.overlay.timeOffset;
}

// ---- Layer times ---------------------------------------------------------------------------

void CBRG_Skeleton::SetLayerTime(AnimLayer* layer, int32_t clip, float time) const {
  if (time < 0.0f) time = 0.0f;
  if (IsClip(layer->clip) && time > m_pClips[layer->clip].duration) time = m_pClips[layer->clip].duration;
  layer->clip = clip;
  layer->time = time;
  if (!IsClip(clip)) return;
  const AnimClip& header = m_pClips[clip];
  // At 30 frames per second a time of 0.55 s is position 16.5, hence frame 16 and fraction 0.5.
  const float position = static_cast<float>(header.framesPerSecond) * time;
  int32_t frame = static_cast<int32_t>(std::floor(position));
  const float fraction = position - static_cast<float>(frame);
  // In a 31-frame clip position 30.0 keeps frame 30, while 30.5 has no following frame and sets
  // frame to 0; framePosition stays 30.5, by which Pick knows to hold key 30.
  if (static_cast<uint32_t>(frame) >= header.frameCount ||
      (static_cast<uint32_t>(frame) >= header.frameCount - 1 && fraction >= kFractionEnd))
    frame = 0;
  layer->frame = frame;
  layer->framePosition = position;
  layer->fraction = fraction;
}

void CBRG_Skeleton::SetOverlayTime(AnimLayer* layer, int32_t clip, float time) const {
  SetLayerTime(layer, clip, time);
  if (!IsClip(clip)) return;
  // Taken from the layer after SetLayerTime has clamped it, not from the argument, so a time
  // before the start gives weight 0 and not a negative one.
  const float t = layer->time;
  const float fade = layer->blendDuration;
  const float duration = m_pClips[clip].duration;
  // Fades in at the start and out at the end: with a fade of 0.2 and a duration of 1.0, t = 0.1
  // gives 0.5, t = 0.5 gives 1 and t = 0.9 gives 0.5. In a clip shorter than two fades the fade-in
  // is tested first and wins. A fade of 0 reaches neither division.
  if (t < fade) layer->weight = t / fade;
  else if (t > duration - fade) layer->weight = (duration - t) / fade;
  else layer->weight = 1.0f;
}

// ---- Advancing -----------------------------------------------------------------------------

bool CBRG_Skeleton::RefreshOverlay(float time, AnimPlayState* state) {
  AnimLayer& overlay = state->overlay;
  // No overlay is a success. False is kept for an overlay whose clip index is invalid, and makes
  // the callers return 0 with nothing advanced.
  if (overlay.clips == nullptr) return true;
  if (!IsClip(overlay.clip)) return false;
  const float duration = m_pClips[overlay.clip].duration;
  float t = time - overlay.timeOffset;
  // A time before the overlay's start is treated as its end, so an overlay that does not loop is
  // stopped at once.
  if (t < 0.0f) t = duration;
  if (overlay.loop == 1) {
    if (t > duration && duration > 0.0f) t = std::fmod(t, duration);
  } else if (t >= duration) {
    t = duration;
    // Clearing the overlay here, before the layers are updated, means the same frame is already
    // posed without it.
    overlay.clips = nullptr;
    overlay.clip = -1;
  }
  overlay.time = t;
  return true;
}

float CBRG_Skeleton::WrapElapsed(float* elapsed, const AnimPlayState& state) const {
  // Returns the time at which playback ends, which the callers compare with the wrapped elapsed
  // time. A 2 s clip looping at 5 s becomes elapsed 1 with end 2, so it does not report an end;
  // without looping, elapsed stays 5 and it does. A looping cross-fade wraps at its fade length
  // instead. The primary clip must be valid.
  float end = m_pClips[state.primary.clip].duration;
  if (state.loop == 1) {
    if (state.primary.mode == 3) end = state.primary.blendDuration;
    if (*elapsed > end && end > 0.0f) *elapsed = std::fmod(*elapsed, end);
  }
  return end;
}

int32_t CBRG_Skeleton::Advance(float time, const CBRG_Matrix& world, AnimPlayState* state) {
  if (state == nullptr || !IsClip(state->primary.clip)) return 0;
  // The overlay's time has to be refreshed first, because UpdateLayers, reached through
  // EvaluatePose, works from the stored overlay.time.
  if (!RefreshOverlay(time, state)) return 0;
  float elapsed = time - state->startTime;
  if (elapsed < 0.0f) elapsed = 0.0f;
  const float end = WrapElapsed(&elapsed, *state);
  EvaluatePose(elapsed, world, state);
  // Returns 1 once the end is reached; 0 means still running, but also that the state could not be
  // advanced.
  return elapsed >= end ? 1 : 0;
}

int32_t CBRG_Skeleton::AdvanceEvents(float time, AnimPlayState* state) {
  if (state == nullptr || !IsClip(state->primary.clip)) return 0;
  float elapsed = time - state->startTime;
  const float end = WrapElapsed(&elapsed, *state);
  // Neither the overlay nor the layer times are touched here. A negative elapsed time is raised to
  // 0 inside FireEvents.
  FireEvents(elapsed, state);
  return elapsed >= end ? 1 : 0;
}

int32_t CBRG_Skeleton::AdvanceWithoutPose(float time, AnimPlayState* state) {
  if (state == nullptr || !IsClip(state->primary.clip)) return 0;
  if (!RefreshOverlay(time, state)) return 0;
  float elapsed = time - state->startTime;
  if (elapsed < 0.0f) elapsed = 0.0f;
  const float end = WrapElapsed(&elapsed, *state);
  // Holding elapsed at the end still satisfies the test below, so a finished clip goes on
  // reporting 1.
  if (state->loop != 1 && elapsed > end) elapsed = end;
  const int32_t ended = elapsed >= end ? 1 : 0;
  UpdateLayers(elapsed, state);
  return ended;
}

void CBRG_Skeleton::PullBackClip(AnimPlayState* state) const {
  // Brings an index past the end down to the last clip. Negative indices are left alone, which is
  // why the callers still test for them.
  if (m_ClipCount > 0 && state->primary.clip >= static_cast<int32_t>(m_ClipCount))
    state->primary.clip = static_cast<int32_t>(m_ClipCount) - 1;
}

void CBRG_Skeleton::FireEvents(float elapsed, AnimPlayState* state) {
  if (elapsed < 0.0f) elapsed = 0.0f;
  if (m_BoneCount == 0 || state == nullptr) return;
  PullBackClip(state);
  // Zero means no events have been handled since the start. The first call then begins its span at
  // the current time, so both ends are equal.
  if (state->lastEventTime == 0.0f) state->lastEventTime = elapsed;
  const float last = state->lastEventTime;
  const AnimLayer& a = state->primary;
  if (a.clip >= 0) {
    if (a.mode == 3) {
      // FireClip gets the span since the previous call, moved into each clip's own time: from 0.1
      // to 0.2 with an offset of 1.0 becomes 1.1 to 1.2. After a loop has wrapped, the second time
      // is smaller than the first.
      m_EventTracks.FireClip(state->receiver, static_cast<uint32_t>(a.clip), last + a.timeOffset,
                             elapsed + a.timeOffset);
      const AnimLayer& b = state->secondary;
      if (b.clip >= 0)
        m_EventTracks.FireClip(state->receiver, static_cast<uint32_t>(b.clip), last + b.timeOffset,
                               elapsed + b.timeOffset);
    } else {
      m_EventTracks.FireClip(state->receiver, static_cast<uint32_t>(a.clip), last, elapsed);
    }
  }
  state->lastEventTime = elapsed;
}

void CBRG_Skeleton::UpdateLayers(float elapsed, AnimPlayState* state) {
  if (state == nullptr) return;
  PullBackClip(state);
  if (state->overlay.clips != nullptr) SetOverlayTime(&state->overlay, state->overlay.clip, state->overlay.time);
  AnimLayer& a = state->primary;
  if (a.mode == 3) {
    SetLayerTime(&a, a.clip, elapsed + a.timeOffset);
    a.weight = a.blendDuration > 0.0f ? elapsed * a.inverseBlendDuration : 1.0f;
    SetLayerTime(&state->secondary, state->secondary.clip, elapsed + state->secondary.timeOffset);
  } else {
    // A clip playing alone ignores timeOffset, so a value left from an earlier cross-fade has no
    // effect.
    SetLayerTime(&a, a.clip, elapsed);
  }
}

// ---- Pose ----------------------------------------------------------------------------------

void CBRG_Skeleton::EvaluatePose(float elapsed, const CBRG_Matrix& world, AnimPlayState* state) {
  if (elapsed < 0.0f) elapsed = 0.0f;
  if (m_BoneCount == 0 || state == nullptr) return;
  UpdateLayers(elapsed, state);
  // Tested after UpdateLayers, since that may have pulled the clip index back into range.
  if (!IsClip(state->primary.clip)) return;
  // Depth first from the root; a bone is never visited twice.
  std::vector<uint8_t>& visited = m_PoseVisited;
  visited.assign(m_BoneCount, 0);
  std::vector<PendingBone>& stack = m_PoseStack;
  stack.clear();
  // Bone 0 is the root and takes the model's world matrix as its parent. Bones that cannot be
  // reached from it through the child lists are not evaluated.
  stack.push_back({&m_pBones[0], &world});
  while (!stack.empty()) {
    const PendingBone next = stack.back();
    stack.pop_back();
    const auto index = static_cast<size_t>(next.bone - m_pBones);
    if (visited[index]) continue;
    visited[index] = 1;
    // Comes before the children are pushed, as each of them multiplies by this bone's finished
    // world matrix.
    EvaluateBone(*next.bone, *next.parent, *state);
    // Children pushed last first, so they are evaluated in list order.
    const size_t first = stack.size();
    for (PoolNode* node = next.bone->children.First(); node != nullptr; node = node->next)
      stack.push_back({static_cast<SkeletonBone*>(node->data), &next.bone->world});
    // Children A, B, C go on as A, B, C and are turned to C, B, A; the stack pops from the back,
    // so A comes out first.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }
}

void CBRG_Skeleton::EvaluateBone(SkeletonBone& bone, const CBRG_Matrix& parent, const AnimPlayState& state) {
  const AnimLayer& a = state.primary;
  // A bone without tracks for the primary clip keeps its earlier matrices, and its children are
  // still posed relative to them.
  if (!HasClip(bone, a.clip)) return;
  BonePose pose = Sample(bone, a);
  const AnimLayer& b = state.secondary;
  if (a.mode == 3 && b.clips != nullptr && IsClip(b.clip) && HasClip(bone, b.clip)) {
    const BonePose other = Sample(bone, b);
    const BonePose base = pose;
    pose.position.Lerp(base.position, other.position, a.weight);
    pose.rotation.Slerp(base.rotation, other.rotation, a.weight);
    pose.scale.Lerp(base.scale, other.scale, a.weight);
  }
  // Overrides replace the position after the cross-fade but before the overlay, which can still
  // move it. They hold three floats per bone index, and the root's entry is not used.
  if (bone.index > 0 && a.positionOverrides != nullptr) {
    const float* p = a.positionOverrides + static_cast<size_t>(bone.index) * 3;
    pose.position = {p[0], p[1], p[2]};
  }
  const AnimLayer& c = state.overlay;
  if (c.clips != nullptr && IsClip(c.clip) && HasClip(bone, c.clip)) {
    // The overlay's share is its weight against the base clip's. With bone weights of 1 for both
    // clips and a layer weight of 0.5, k is 1 / 1.5, so the overlay gets one third and the base
    // two thirds.
    const float wC = ClipWeight(bone, c.clip) * c.weight;
    const float wA = ClipWeight(bone, a.clip);
    // Both weights 0 would make k infinite: the bone keeps its base pose.
    if (wA + wC != 0.0f && std::isfinite(1.0f / (wA + wC))) {
      const float k = 1.0f / (wA + wC);
      const BonePose over = Sample(bone, c);
      pose.position = (over.position * wC + pose.position * wA) * k;
      const CBRG_Quaternion base = pose.rotation;
      // wC * k is the same share that the position and scale sums give the overlay.
      pose.rotation.Slerp(base, over.rotation, wC * k);
      pose.scale = (over.scale * wC + pose.scale * wA) * k;
    }
  }
  CBRG_Matrix local;
  local.SetRotationQuaternion(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w);
  for (int r = 0; r < 3; ++r) {
    // Scales the columns of the rotation, not its rows. With the row vectors used in skinning this
    // applies the scale after the rotation.
    local.m[r][0] *= pose.scale.x;
    local.m[r][1] *= pose.scale.y;
    local.m[r][2] *= pose.scale.z;
  }
  local.m[3][0] = pose.position.x;
  local.m[3][1] = pose.position.y;
  local.m[3][2] = pose.position.z;
  local.m[3][3] = 1.0f;
  bone.localPosition[0] = pose.position.x;
  bone.localPosition[1] = pose.position.y;
  bone.localPosition[2] = pose.position.z;
  g_pfnMatrixMultiply(&bone.world, &local, &parent);
  // Works on a copy so that an override, 16 floats per bone index, leaves the bone's own bind
  // matrix unchanged.
  CBRG_Matrix bind = bone.bind;
  if (a.bindOverrides != nullptr && bone.index >= 0)
    std::copy(a.bindOverrides + static_cast<size_t>(bone.index) * 16, a.bindOverrides + static_cast<size_t>(bone.index) * 16 + 16,
              &bind.m[0][0]);
  // Needs the finished world matrix: bind is applied first, then world, to give the matrix that
  // poses bind-pose vertices.
  g_pfnMatrixMultiply(&bone.skin, &bind, &bone.world);
}
