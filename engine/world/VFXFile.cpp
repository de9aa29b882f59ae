// Effect file records.
#include "engine/world/VFXFile.h"

#include <algorithm>

#include "renderer/Log.h"

using platform::ByteReader;

namespace {

// A count above what the element's pool holds is brought down to it with a warning.
uint32_t Bounded(uint32_t value, uint32_t most, const char* name, const char* what) {
  if (value <= most) return value;
  LogPrint(&g_RendererLog, "WARNING:: Effect element %s: %s %u read as %u\n", name, what, value, most);
  return most;
}

void ReadMatrix(ByteReader& r, float* m) {
  for (int i = 0; i < 16; ++i) m[i] = r.F32();
}

// The layout depends on the kind: a facing sprite has only a name and keeps the record's default
// attachment, a sprite stores the bone before the index, and the others store the index first. A
// wrong order here would shift every field that follows.
void ReadPrefix(ByteReader& r, int32_t kind, VFXElementRecord* out) {
  r.FixedString(out->name, sizeof(out->name), 64);
  if (kind == VFX_ELEMENT_FACINGSPRITE) return;
  out->attachMode = r.I32();
  if (kind == VFX_ELEMENT_SPRITE) {
    r.FixedString(out->bone, sizeof(out->bone), 64);
    out->attachIndex = r.I32();
  } else {
    out->attachIndex = r.I32();
    r.FixedString(out->bone, sizeof(out->bone), 64);
  }
}

// The key count, then whether count keys of `keySize` bytes fit in what remains.
bool KeyCount(ByteReader& r, size_t keySize, uint32_t* count) {
  *count = r.U32();
  // Dividing what remains, rather than multiplying the count, cannot overflow: with 100 bytes left
  // and keys of 28, at most 3 are accepted. This also keeps the resize in ReadKeys within what the
  // data can hold.
  return r.Ok() && *count <= r.Remaining() / keySize;
}

// keySize is the whole key in the file: 4 bytes of time, 4 of span, then the value. A size of 28
// thus leaves 20 bytes, the five fields that ReadColour takes.
template <class T, class ReadValue>
bool ReadKeys(ByteReader& r, size_t keySize, std::vector<VFXKeyRecord<T>>* keys, ReadValue readValue) {
  uint32_t count = 0;
  if (!KeyCount(r, keySize, &count)) return false;
  keys->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t start = r.Position();
    VFXKeyRecord<T>& key = (*keys)[i];
    key.time = r.F32();
    r.F32();  // reciprocal span: computed again
    key.value = T{};
    readValue(r, &key.value);
    // Steps by the key's size in the file, not by what readValue consumed, so a reader may leave
    // trailing fields unread, as the emitter's does before version 104.
    r.Seek(start + keySize);
  }
  return r.Ok();
}

void ReadColour(ByteReader& r, VFXColourKey* v) {
  v->flags = r.U32();
  v->alpha = r.F32();
  v->red = r.F32();
  v->green = r.F32();
  v->blue = r.F32();
}

// Later versions add their fields at the end, so the block is read in order and left at the first
// version test that fails.
void ReadParams(ByteReader& r, uint32_t version, VFXEmitterParams* p) {
  p->particleCount = r.U32();
  p->elevationSpread = r.F32();
  p->azimuthSpread = r.F32();
  p->speed = r.F32();
  p->reserved = r.U32();
  p->delayBase = r.F32();
  p->delayRange = r.F32();
  p->lifeBase = r.F32();
  p->lifeRange = r.F32();
  p->sizeBase = r.F32();
  p->sizeRange = r.F32();
  p->frameTime = r.F32();
  p->inverseFrameTime = r.F32();
  p->startFrame = r.I32();
  p->startRange = r.I32();
  // Frames in the sheet: a limit of 0 or less shows every particle at frame 0, as a limit of 1
  // does, so it reads as 1 and frame limit - 1 stays in range.
  p->frameLimit = std::max(r.I32(), 1);
  p->flags = r.U32();
  for (float& a : p->acceleration) a = r.F32();
  // Values for older files, set before the version tests so that an early return leaves them in
  // place: no burst, no spread and one variant using the whole frame range. Version 105, for
  // example, reads the first two and keeps the last two.
  p->burstCount = 0;
  p->spawnSpread = 0.0f;
  p->framesPerParticle = p->frameLimit;
  p->variantCount = 1;
  if (version < 104) return;
  p->burstCount = r.I32();
  p->spawnSpread = r.F32();
  if (version < 107) return;
  p->framesPerParticle = r.I32();
  p->variantCount = r.I32();
}

}  // namespace

// Six fields of 4 bytes, so fewer than 24 bytes give false and out must not be used. The version
// and the element count are passed on as read.
bool ReadVFXHeader(const uint8_t* data, size_t size, VFXFileHeader* out) {
  ByteReader r(data, size);
  r.Skip(4);  // magic, not compared
  out->version = r.U32();
  out->flags = r.U32();
  out->elementCount = r.I32();
  out->duration = r.F32();
  out->radius = r.F32();
  return r.Ok();
}

// Fields are taken strictly in file order, so each version test has to stay where it is. Files
// below 101 have no prefix and keep the default name and attachment. On false the record may be
// partly filled and must not be used.
bool ReadVFXElementRecord(int32_t kind, const uint8_t* data, size_t size, uint32_t version, VFXElementRecord* out) {
  *out = VFXElementRecord{};
  out->kind = kind;
  ByteReader r(data, size);
  if (version >= 101) ReadPrefix(r, kind, out);
  switch (kind) {
    case VFX_ELEMENT_MODEL:
      ReadMatrix(r, out->matrix);
      out->pathTimeOffset = r.F32();
      r.FixedString(out->model, sizeof(out->model), 256);
      r.FixedString(out->path, sizeof(out->path), 256);
      return r.Ok() && ReadKeys(r, 28, &out->colourKeys, ReadColour);
    case VFX_ELEMENT_ANIMMODEL: {
      // Stored ahead of the matrix. Reading it for an older file would take the first matrix
      // element instead and shift the rest.
      if (version >= 106) out->clipTimeOffset = r.F32();
      ReadMatrix(r, out->matrix);
      out->pathTimeOffset = r.F32();
      r.FixedString(out->model, sizeof(out->model), 256);
      r.FixedString(out->skeleton, sizeof(out->skeleton), 256);
      r.FixedString(out->path, sizeof(out->path), 256);
      // One flag picks both the key size and the extra read: 8 + 7 x 4 = 36 bytes with the offset,
      // 32 without. The two must stay in step.
      const bool withOffset = version >= 106;
      return r.Ok() && ReadKeys(r, withOffset ? 36 : 32, &out->animKeys, [withOffset](ByteReader& k, VFXAnimKey* v) {
               v->flags = k.U32();
               v->alpha = k.F32();
               v->clip = k.U32();
               v->red = k.F32();
               v->green = k.F32();
               v->blue = k.F32();
               v->clipTimeOffset = withOffset ? k.F32() : 0.0f;
             });
    }
    // Sprite and emitter share the layout up to the frame size and part after it.
    case VFX_ELEMENT_SPRITE:
    case VFX_ELEMENT_EMITTER:
      ReadMatrix(r, out->matrix);
      out->pathTimeOffset = r.F32();
      r.FixedString(out->path, sizeof(out->path), 256);
      r.FixedString(out->texture, sizeof(out->texture), 256);
      r.FixedString(out->shader, sizeof(out->shader), 32);
      out->stage = r.U32();
      out->frameCount = r.U32();
      out->frameSize = r.U32();
      if (kind == VFX_ELEMENT_SPRITE) {
        out->frameRate = r.F32();
        out->size = r.F32();
        // The read happens only from 103 on; in an older file the next four bytes are already the
        // key count.
        out->startFrame = version >= 103 ? r.U32() : 0;
        return r.Ok() && ReadKeys(r, 32, &out->spriteKeys, [](ByteReader& k, VFXSpriteKey* v) {
                 v->flags = k.U32();
                 v->size = k.F32();
                 v->alpha = k.F32();
                 v->red = k.F32();
                 v->green = k.F32();
                 v->blue = k.F32();
               });
      } else {
        ReadParams(r, version, &out->params);
        // A truncated block fails here, before its particle count could be bounded and logged.
        if (!r.Ok()) return false;
        out->params.particleCount = Bounded(out->params.particleCount, kVFXMaxParticles, out->name, "particle count");
        const bool full = version >= 104;
        const VFXEmitterParams& p = out->params;
        // The reader refers to the parameter block, which therefore has to be complete before the
        // keys are read. In older files the spread it supplies is the 0 set by ReadParams.
        return ReadKeys(r, 36, &out->emitterKeys, [full, &p](ByteReader& k, VFXEmitterKey* v) {
          v->emit = k.U32();
          for (float& a : v->acceleration) a = k.F32();
          v->burstCount = k.I32();
          // Before 104 the interval and spread hold nothing: the block's values stand in.
          v->interval = full ? k.F32() : p.delayBase;
          v->spread = full ? k.F32() : p.spawnSpread;
        });
      }
    case VFX_ELEMENT_TRAIL:
      ReadMatrix(r, out->matrix);
      out->pathTimeOffset = r.F32();
      r.FixedString(out->path, sizeof(out->path), 256);
      r.FixedString(out->texture, sizeof(out->texture), 256);
      r.FixedString(out->shader, sizeof(out->shader), 32);
      out->stage = r.U32();
      out->textureHalf = r.U32();
      out->capacity = r.U32();
      out->halfWidth = r.F32();
      out->sampleInterval = version >= 108 ? r.F32() : 0.03f;
      if (!r.Ok()) return false;
      out->capacity = Bounded(out->capacity, kVFXMaxTrailSamples, out->name, "trail capacity");
      if (out->capacity < 3) out->capacity = 3;  // the update writes samples 0 to 2
      // A record before 102 ends here, so it succeeds without colour keys instead of failing on a
      // missing key count.
      return version < 102 || ReadKeys(r, 28, &out->colourKeys, ReadColour);
    // This kind has no path, no path time offset and no keys: its size and frame are single
    // values.
    case VFX_ELEMENT_FACINGSPRITE:
      ReadMatrix(r, out->matrix);
      r.FixedString(out->texture, sizeof(out->texture), 256);
      r.FixedString(out->shader, sizeof(out->shader), 32);
      out->stage = r.U32();
      out->frameCount = r.U32();
      out->frameSize = r.U32();
      out->size = r.F32();
      out->frameShown = r.U32();
      out->facingThreshold = r.F32();
      return r.Ok();
    // Without a known layout nothing can be read, so an unknown kind is refused.
    default:
      return false;
  }
}
