// Effect files ("BRFX", versions 100 to 108): the header and one record reader per element
// kind. Readers check every size against the chunk and hold counts and limits to the ranges they
// are used in; other values are taken as stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/Sys.h"

enum VFXElementKind : int32_t {
  VFX_ELEMENT_MODEL = 1,
  VFX_ELEMENT_ANIMMODEL = 2,
  VFX_ELEMENT_SPRITE = 3,
  VFX_ELEMENT_EMITTER = 4,
  VFX_ELEMENT_TRAIL = 5,
  VFX_ELEMENT_FACINGSPRITE = 6,
};
constexpr uint32_t VFX_CHUNK_EVENTS = 255;
constexpr uint32_t VFX_EFFECT_LOOP = 1;
constexpr uint32_t VFX_EFFECT_LIST2 = 2;
constexpr int32_t VFX_ATTACH_NONE = 0;
constexpr int32_t VFX_ATTACH_ELEMENT = 1;
constexpr int32_t VFX_ATTACH_BONE = 2;
constexpr uint32_t VFX_EMIT_CYCLE_FRAMES = 1;
constexpr uint32_t VFX_EMIT_DIE_AT_LAST_FRAME = 2;
constexpr uint32_t VFX_EMIT_RECYCLE = 4;
constexpr uint32_t VFX_EMIT_TIMED = 8;

// Largest particle pool an emitter record may ask for (a frame draws at most 500 sprites per
// sheet) and largest trail sample capacity.
constexpr uint32_t kVFXMaxParticles = 2000;
constexpr uint32_t kVFXMaxTrailSamples = 1024;

struct VFXFileHeader {
  uint32_t version = 0;
  uint32_t flags = 0;
  int32_t elementCount = 0;
  float duration = 0.0f;
  float radius = 0.0f;
};
constexpr size_t kVFXHeaderSize = 24;

// Key values as kept in memory.
struct VFXColourKey {  // model and trail elements
  uint32_t flags;
  float alpha, red, green, blue;
};
struct VFXAnimKey {
  uint32_t flags;
  float alpha;
  uint32_t clip;
  float red, green, blue;
  float clipTimeOffset;
};
struct VFXSpriteKey {
  uint32_t flags;
  float size, alpha, red, green, blue;
};
struct VFXEmitterKey {
  uint32_t emit;
  float acceleration[3];
  int32_t burstCount;
  float interval;
  float spread;
};
static_assert(sizeof(VFXColourKey) == 20 && sizeof(VFXAnimKey) == 28 && sizeof(VFXSpriteKey) == 24 &&
              sizeof(VFXEmitterKey) == 28);

struct VFXEmitterParams {
  uint32_t particleCount;
  float elevationSpread;
  float azimuthSpread;
  float speed;
  uint32_t reserved;
  float delayBase;
  float delayRange;
  float lifeBase;
  float lifeRange;
  float sizeBase;
  float sizeRange;
  float frameTime;
  float inverseFrameTime;
  int32_t startFrame;
  int32_t startRange;
  int32_t frameLimit;
  uint32_t flags;
  float acceleration[3];
  int32_t burstCount;
  float spawnSpread;
  int32_t framesPerParticle;
  int32_t variantCount;
};
static_assert(sizeof(VFXEmitterParams) == 96);

template <class T>
struct VFXKeyRecord {
  float time;
  T value;
};

// One element record, every kind's fields (those of other kinds stay at their defaults).
struct VFXElementRecord {
  int32_t kind = 0;
  char name[64] = {};
  char bone[64] = {};
  int32_t attachMode = 0;
  int32_t attachIndex = -1;
  float matrix[16] = {};
  float pathTimeOffset = 0.0f;
  char model[256] = {};
  char skeleton[256] = {};
  char path[256] = {};
  char texture[256] = {};
  char shader[32] = {};
  uint32_t stage = 0;
  uint32_t frameCount = 0;
  uint32_t frameSize = 0;
  float frameRate = 0.0f;
  float size = 0.0f;
  uint32_t startFrame = 0;
  float clipTimeOffset = 0.0f;
  VFXEmitterParams params{};
  uint32_t textureHalf = 0;
  uint32_t capacity = 0;
  float halfWidth = 0.0f;
  float sampleInterval = 0.03f;
  uint32_t frameShown = 0;
  float facingThreshold = 0.05f;
  std::vector<VFXKeyRecord<VFXColourKey>> colourKeys;  // model, trail
  std::vector<VFXKeyRecord<VFXAnimKey>> animKeys;
  std::vector<VFXKeyRecord<VFXSpriteKey>> spriteKeys;
  std::vector<VFXKeyRecord<VFXEmitterKey>> emitterKeys;
};

// Reads the 24-byte header; false when the file is shorter.
bool ReadVFXHeader(const uint8_t* data, size_t size, VFXFileHeader* out);
// Reads one element chunk's data of that kind and version. False for a record shorter than
// the version's layout or keys running past the chunk. A particle pool above kVFXMaxParticles
// and a trail capacity above kVFXMaxTrailSamples read as those, with a logged warning; a trail
// capacity below 3 reads as 3, an emitter frame limit below 1 as 1.
bool ReadVFXElementRecord(int32_t kind, const uint8_t* data, size_t size, uint32_t version, VFXElementRecord* out);
