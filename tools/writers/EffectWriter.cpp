// Effect files from readable records.
#include "tools/writers/EffectWriter.h"

#include "platform/sys/Sys.h"

namespace hx::data {

namespace {

// From version 101 on, each element's record opens with this. Kind 6 stops after the 64-byte name;
// the other kinds go on to 136 bytes with the attach fields.
void Prefix(platform::ByteWriter& out, const BrfxElement& e) {
  out.FixedString(e.name.c_str(), 64);
  if (e.kind == 6) return;
  out.I32(e.attachMode);
  // Kind 3 stores the bone name ahead of the index, the reverse of the other kinds. Both orders
  // take 68 bytes, so swapping them would leave the size right and the contents wrong.
  if (e.kind == 3) {
    out.FixedString(e.bone.c_str(), 64);
    out.I32(e.attachIndex);
  } else {
    out.I32(e.attachIndex);
    out.FixedString(e.bone.c_str(), 64);
  }
}

// Gives 0 for a value the key doesn't hold, so a short list still fills the key's full width and
// the keys after it stay in place.
float Value(const BrfxKey& key, size_t i) { return i < key.values.size() ? key.values[i] : 0.0f; }

// Writes the key count, then time, span and flags for each key, followed by a part that depends on
// the kind. Kinds 1 and 5 take the default case: 12 + 16 = 28 bytes a key.
void Keys(platform::ByteWriter& out, const BrfxElement& e, uint32_t version) {
  out.U32(static_cast<uint32_t>(e.keys.size()));
  for (const BrfxKey& k : e.keys) {
    out.F32(k.time);
    out.F32(k.span);
    out.U32(k.flags);
    switch (e.kind) {
      case 2:
        out.F32(Value(k, 0));
        // The whole number sits between values[0] and values[1]. A key of this kind is 32 bytes
        // before version 106 and 36 from then on.
        out.U32(static_cast<uint32_t>(k.whole));
        for (size_t i = 1; i < 4; ++i) out.F32(Value(k, i));
        if (version >= 106) out.F32(Value(k, 4));
        break;
      case 3:
        for (size_t i = 0; i < 5; ++i) out.F32(Value(k, i));
        break;
      case 4:
        for (size_t i = 0; i < 3; ++i) out.F32(Value(k, i));
        out.I32(k.whole);
        out.F32(Value(k, 3));
        out.F32(Value(k, 4));
        break;
      default:
        for (size_t i = 0; i < 4; ++i) out.F32(Value(k, i));
        break;
    }
  }
}

void Params(platform::ByteWriter& out, const BrfxEmitterParams& p, uint32_t version) {
  out.U32(p.particleCount);
  out.F32(p.elevationSpread);
  out.F32(p.azimuthSpread);
  out.F32(p.speed);
  out.U32(p.reserved);
  out.F32(p.delayBase);
  out.F32(p.delayRange);
  out.F32(p.lifeBase);
  out.F32(p.lifeRange);
  out.F32(p.sizeBase);
  out.F32(p.sizeRange);
  out.F32(p.frameTime);
  out.F32(p.inverseFrameTime);
  out.I32(p.startFrame);
  out.I32(p.startRange);
  out.I32(p.frameLimit);
  out.U32(p.flags);
  for (float a : p.acceleration) out.F32(a);
  // Later versions add fields at the end only, so an older block is the same one cut short here or
  // at the next test.
  if (version < 104) return;
  out.I32(p.burstCount);
  out.F32(p.spawnSpread);
  if (version < 107) return;
  out.I32(p.framesPerParticle);
  out.I32(p.variantCount);
}

// The head elements of kinds 3 to 5 share: placement, path, texture, shader and stage.
void TexturedHead(platform::ByteWriter& out, const BrfxElement& e) {
  for (float f : e.matrix) out.F32(f);
  out.F32(e.pathTimeOffset);
  out.FixedString(e.path.c_str(), 256);
  out.FixedString(e.texture.c_str(), 256);
  out.FixedString(e.shader.c_str(), 32);
  out.U32(e.stage);
}

}  // namespace

// Returns the record without a chunk header, which WriteBrfx adds. An unknown kind yields the
// prefix alone, or nothing at version 100.
std::vector<uint8_t> WriteBrfxElement(const BrfxElement& e, uint32_t version) {
  platform::ByteWriter out;
  if (version >= 101) Prefix(out, e);
  switch (e.kind) {
    case 1:
      for (float f : e.matrix) out.F32(f);
      out.F32(e.pathTimeOffset);
      out.FixedString(e.model.c_str(), 256);
      out.FixedString(e.path.c_str(), 256);
      Keys(out, e, version);
      break;
    case 2:
      if (version >= 106) out.F32(e.clipTimeOffset);
      for (float f : e.matrix) out.F32(f);
      out.F32(e.pathTimeOffset);
      out.FixedString(e.model.c_str(), 256);
      out.FixedString(e.skeleton.c_str(), 256);
      out.FixedString(e.path.c_str(), 256);
      Keys(out, e, version);
      break;
    case 3:
    case 4:
      TexturedHead(out, e);
      out.U32(e.frameCount);
      out.U32(e.frameSize);
      if (e.kind == 3) {
        out.F32(e.frameRate);
        out.F32(e.size);
        if (version >= 103) out.U32(e.startFrame);
      } else {
        Params(out, e.params, version);
      }
      Keys(out, e, version);
      break;
    case 5:
      TexturedHead(out, e);
      out.U32(e.textureHalf);
      out.U32(e.capacity);
      out.F32(e.halfWidth);
      if (version >= 108) out.F32(e.sampleInterval);
      if (version >= 102) Keys(out, e, version);
      break;
    case 6:
      for (float f : e.matrix) out.F32(f);
      out.FixedString(e.texture.c_str(), 256);
      out.FixedString(e.shader.c_str(), 32);
      out.U32(e.stage);
      out.U32(e.frameCount);
      out.U32(e.frameSize);
      out.F32(e.size);
      out.U32(e.frameShown);
      out.F32(e.facingThreshold);
      break;
    default:
      break;
  }
  return out.TakeVector();
}

std::vector<uint8_t> WriteBrfx(const BrfxFile& file) {
  platform::ByteWriter out;
  std::string magic = file.magic;
  // Pads a short magic with zero bytes and cuts a long one, so the four bytes read below exist.
  magic.resize(4, '\0');
  out.Bytes(magic.data(), 4);
  out.U32(file.version);
  out.U32(file.flags);
  // A set elementCount goes out as given, even if it disagrees with the elements. The default
  // leaves out the extra and event chunks.
  out.I32(file.elementCount.value_or(static_cast<int32_t>(file.elements.size())));
  out.F32(file.duration);
  out.F32(file.radius);
  auto chunk = [&out](uint32_t type, const std::vector<uint8_t>& data) {
    out.U32(type);
    // The size takes in the 8 bytes of type and size: 20 bytes of data give 28.
    out.U32(static_cast<uint32_t>(data.size() + 8));
    out.Bytes(data.data(), data.size());
  };
  for (const BrfxElement& e : file.elements) chunk(e.kind, WriteBrfxElement(e, file.version));
  for (const BrfxChunk& c : file.extraChunks) chunk(c.type, c.data);
  // An event set that is present but empty still gets its chunk.
  if (file.events) chunk(255, WriteEventTrackSet(*file.events));
  return out.TakeVector();
}

}  // namespace hx::data
