// Writer of effect files ("BRFX", versions 100 to 108) from readable records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writers/DataWriters.h"

namespace hx::data {

// One key. values and whole by kind:
//   model, trail: flags, values {alpha, red, green, blue}
//   animated model: flags, values {alpha, red, green, blue, clip time offset}, whole = clip
//   sprite: flags, values {size, alpha, red, green, blue}
//   emitter: flags = emit flag, values {ax, ay, az, interval, spread}, whole = burst count
struct BrfxKey {
  float time = 0.0f;
  float span = 1.0f;
  uint32_t flags = 0;
  std::vector<float> values;
  int32_t whole = 0;
};

// The emitter's parameter block, 96 bytes; versions before 107 write 88, before 104 80.
struct BrfxEmitterParams {
  uint32_t particleCount = 10;
  float elevationSpread = 0.0f;
  float azimuthSpread = 0.0f;
  float speed = 0.0f;
  uint32_t reserved = 0;
  float delayBase = 0.0f;
  float delayRange = 0.0f;
  float lifeBase = 1.0f;
  float lifeRange = 0.0f;
  float sizeBase = 1.0f;
  float sizeRange = 0.0f;
  float frameTime = 0.0f;
  float inverseFrameTime = 0.0f;
  int32_t startFrame = 0;
  int32_t startRange = 1;
  int32_t frameLimit = 1;
  uint32_t flags = 0;
  float acceleration[3] = {};
  int32_t burstCount = 0;
  float spawnSpread = 0.0f;
  int32_t framesPerParticle = 1;
  int32_t variantCount = 1;
};

struct BrfxElement {
  uint32_t kind = 1;  // 1 model, 2 animated model, 3 sprite, 4 emitter, 5 trail, 6 facing sprite
  std::string name;
  std::string bone;
  int32_t attachMode = 0;
  int32_t attachIndex = -1;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float pathTimeOffset = 0.0f;
  std::string model;  // model or animated model file
  std::string skeleton;
  std::string path;
  std::string texture;
  std::string shader;
  uint32_t stage = 0;
  uint32_t frameCount = 1;
  uint32_t frameSize = 0;
  float frameRate = 1.0f;
  float size = 10.0f;
  uint32_t startFrame = 0;
  float clipTimeOffset = 0.0f;
  BrfxEmitterParams params;
  uint32_t textureHalf = 0;
  uint32_t capacity = 16;
  float halfWidth = 5.0f;
  float sampleInterval = 0.03f;
  uint32_t frameShown = 0;
  float facingThreshold = 0.05f;
  std::vector<BrfxKey> keys;
};

struct BrfxChunk {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

struct BrfxFile {
  std::string magic = "BRFX";
  uint32_t version = 108;
  uint32_t flags = 0;
  std::optional<int32_t> elementCount;  // default: the elements written
  float duration = 1.0f;
  float radius = 100.0f;
  std::vector<BrfxElement> elements;
  std::optional<std::vector<EventTrackRecord>> events;  // the event chunk, last
  std::vector<BrfxChunk> extraChunks;                   // before the event chunk
};

// One element's record (prefix and body) for the version.
std::vector<uint8_t> WriteBrfxElement(const BrfxElement& element, uint32_t version);
std::vector<uint8_t> WriteBrfx(const BrfxFile& file);

}  // namespace hx::data
