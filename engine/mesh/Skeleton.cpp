// Skeleton-and-clip files, part lists and key consolidation.
#include "engine/mesh/Skeleton.h"

#include <algorithm>
#include <cstring>

#include "foundation/FileSystem.h"

using platform::ByteReader;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// A chunk starts with a 32-bit type and a 32-bit size, and that size includes these eight bytes.
constexpr size_t kChunkHeaderSize = 8;
// Key widths count floats, not bytes: ten frames take 30 floats as a vector track and 40 as a
// rotation track.
constexpr size_t kVectorKey = 3;
constexpr size_t kRotationKey = 4;

// Adds n zeroed elements behind the existing ones. It leaves `shared` as it was, so the caller
// must set the flag again afterwards.
template <typename T>
void Grow(TrackArray<T>& array, uint32_t n) {
  T* grown = new T[static_cast<size_t>(array.count) + n]();
  std::copy(array.elements, array.elements + array.count, grown);
  // For position, scale and rotation arrays `shared` speaks of the keys, while the elements are
  // still a heap array of their own. Only shared weights lie inside the pool, where delete[] on a
  // slice would be invalid.
  if (!array.shared || !std::is_same_v<T, float>) delete[] array.elements;
  array.elements = grown;
  array.count += n;
}

// Drops the elements from n on, freeing the keys they own.
template <typename T>
void Truncate(TrackArray<T>& array, uint32_t n) {
  // Plain float arrays own nothing per element, so for them lowering the count is enough.
  if constexpr (!std::is_same_v<T, float>) {
    for (uint32_t c = n; c < array.count; ++c) {
      if (array.elements[c].ownsKeys) delete[] array.elements[c].keys;
      array.elements[c] = T{};
    }
  }
  // The guard matters when a read failed before this bone was grown: its count is already n or
  // less and must not be raised.
  if (n < array.count) array.count = n;
}

void ReadFloats(ByteReader& reader, float* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = reader.F32();
}

// Bytes one clip block takes, or 0 when the clip's numbers cannot be sized.
uint64_t ClipBlockSize(uint32_t version, bool positionKeys, const AnimClip& clip) {
  const uint64_t frames = clip.frameCount;
  // Example for version 103 with 10 frames, position keys and no scale: 4 + 4 + 120 + 160 = 288
  // bytes. Version 102 has no flag word, which gives 284.
  uint64_t bytes = 4 + (version == 103 ? 4 : 0);
  // Without position keys the block still stores one constant of three floats.
  bytes += positionKeys ? frames * 12 : 12;
  bytes += frames * 16;
  if (clip.hasScale) bytes += frames * 12;
  return bytes;
}

}  // namespace

// Keys go before the element arrays, because the elements hold the key pointers. Keys in a pool
// have ownsKeys 0 and are left for FreePools. The final resets let the bone be filled or freed
// again.
void SkeletonBone::FreeTracks() {
  children.Clear();
  for (uint32_t c = 0; c < positions.count; ++c)
    if (positions.elements[c].ownsKeys) delete[] positions.elements[c].keys;
  for (uint32_t c = 0; c < scales.count; ++c)
    if (scales.elements[c].ownsKeys) delete[] scales.elements[c].keys;
  for (uint32_t c = 0; c < rotations.count; ++c)
    if (rotations.elements[c].ownsKeys) delete[] rotations.elements[c].keys;
  delete[] positions.elements;
  delete[] scales.elements;
  delete[] rotations.elements;
  if (!weights.shared) delete[] weights.elements;
  positions = {};
  scales = {};
  rotations = {};
  weights = {};
}

CBRG_Skeleton::~CBRG_Skeleton() {
  m_EventTracks.Free();
  FreeBones();
  delete[] m_pClips;
  FreePools();
}

void CBRG_Skeleton::FreeBones() {
  for (uint32_t b = m_BoneCount; m_pBones != nullptr && b-- > 0;) m_pBones[b].FreeTracks();
  delete[] m_pBones;
  m_pBones = nullptr;
  m_BoneCount = 0;
}

// The pointers must return to null, since ConsolidateKeys and Consolidated() read them to tell
// whether a pool exists. Bones may still point into the arrays, so callers free or refill the
// bones as well.
void CBRG_Skeleton::FreePools() {
  delete[] m_pPooledPositions;
  delete[] m_pPooledScales;
  delete[] m_pPooledRotations;
  delete[] m_pPooledWeights;
  m_pPooledPositions = m_pPooledScales = m_pPooledRotations = m_pPooledWeights = nullptr;
}

// Hands out the next stretch of a pool and moves the cursor past it. Null means the pool has too
// little left, which ReadSkeletonChunk turns into E_FAIL.
float* CBRG_Skeleton::TakeKeys(float** cursor, float* end, size_t floats) {
  // Never past what the counting pass allotted.
  if (*cursor == nullptr || static_cast<size_t>(end - *cursor) < floats) return nullptr;
  float* keys = *cursor;
  *cursor += floats;
  return keys;
}

// ---- Part lists and files ------------------------------------------------------------------

namespace {

// A part name must stay inside the folders the file system searches: no absolute path and no
// ".." component.
bool IsPlainPartName(const char* name) {
  // The colon test also refuses drive prefixes such as "c:".
  if (name[0] == '\0' || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':') != nullptr) return false;
  const char* part = name;
  while (true) {
    // Both slash kinds end a component, so "a\\..\\b" is cut into "a", ".." and "b" and refused at
    // the second. Names that merely contain dots, such as "..x" or "a..b", pass.
    const size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    if (part[length] == '\0') return true;
    part += length + 1;
  }
}

}  // namespace

HRESULT CBRG_Skeleton::ReadAnimationList(const char* fileName, int32_t append, CBRG_FileSystem* fileSystem,
                                         int32_t consolidate) {
  if (fileName == nullptr || fileSystem == nullptr) return E_FAIL;
  uint8_t* list = nullptr;
  uint32_t listSize = 0;
  if (fileSystem->LoadFile(fileName, &list, &listSize, 0) != S_OK) return E_FAIL;
  // The name is stored once the file has loaded, so it stays set even when parsing fails
  // afterwards.
  platform::StrCopy(m_szName, kNameSize, fileName);
  ByteReader reader(list, listSize);
  // Anything without the list magic is handed over whole as a single animation image, and
  // ReadAnimation does its own checks of size and magic.
  if (reader.U32() != kListMagic || !reader.Ok()) {
    const HRESULT result = ReadAnimation(list, listSize, append, consolidate);
    fileSystem->FreeFile(list);
    return result;
  }
  const uint32_t version = reader.U32();
  const uint32_t parts = reader.U32();
  HRESULT result = S_OK;
  // Dividing the remaining bytes avoids an overflowing product: with 768 bytes left, at most 3
  // names of 256 bytes are accepted.
  if (!reader.Ok() || version != 100 || parts == 0 || parts > reader.Remaining() / kPartNameSize) result = E_FAIL;
  for (uint32_t p = 0; result == S_OK && p < parts; ++p) {
    char name[kPartNameSize];
    reader.FixedString(name, sizeof(name), kPartNameSize);
    uint8_t* image = nullptr;
    uint32_t size = 0;
    if (!IsPlainPartName(name) || fileSystem->LoadFile(name, &image, &size, 0) != S_OK) {
      result = E_FAIL;
      break;
    }
    // Each part is read in append mode without pooling. With no clips held, the first part becomes
    // a fresh read that supplies the bones, and later parts must have the same bone count. Parts
    // read before a failing one stay.
    result = ReadAnimation(image, size, 1, 0);
    fileSystem->FreeFile(image);
  }
  // Pooling waits for the last part, because the pools are sized for a fixed set of clips and
  // ConsolidateKeys does nothing once one exists.
  if (result == S_OK && consolidate) ConsolidateKeys();
  fileSystem->FreeFile(list);
  return result;
}

HRESULT CBRG_Skeleton::ReadAnimation(const uint8_t* image, size_t size, int32_t append, int32_t consolidate) {
  if (image == nullptr || size < kHeaderSize) return E_FAIL;
  ByteReader header(image, kHeaderSize);
  const uint32_t magic = header.U32();
  const uint32_t version = header.U32();
  const uint32_t boneCount = header.U32();
  const uint32_t clipCount = header.U32();
  if (magic != kMagic || (version != 102 && version != 103) || boneCount == 0 || clipCount == 0) return E_FAIL;
  // Counts the image cannot hold are refused before anything is allocated from them.
  if (boneCount > size / kBoneHeaderSize || clipCount > size / kClipHeaderSize) return E_FAIL;
  // A different bone count is accepted only when no bones are held, or for a non-append read while
  // no clips are held. Otherwise 40 bones against 41 in the image fails here, before any state
  // changes.
  const bool takesBones = (!append && m_ClipCount == 0) || m_BoneCount == 0;
  if (!takesBones && boneCount != m_BoneCount) return E_FAIL;

  // Appending to a skeleton without clips counts as a fresh read, so its bones are taken from the
  // image.
  const bool appending = append && m_ClipCount > 0;
  uint32_t base = 0;
  if (appending) {
    // Existing pools have no room for new clips. Appended keys get their own heap arrays, while
    // older tracks go on pointing into the pools.
    consolidate = 0;
    auto* clips = new AnimClip[static_cast<size_t>(m_ClipCount) + clipCount];
    std::copy(m_pClips, m_pClips + m_ClipCount, clips);
    delete[] m_pClips;
    m_pClips = clips;
    // base is the index of the image's first clip: with 3 clips held and 2 in the image, the new
    // ones land at 3 and 4.
    base = m_ClipCount;
    m_ClipCount += clipCount;
  } else {
    // Freeing the pools first leaves pooled key pointers dangling for a moment. That works because
    // FreeTracks looks at the ownership flags and does not read the keys.
    FreePools();
    FreeBones();
    m_pBones = new SkeletonBone[boneCount];
    m_BoneCount = boneCount;
    delete[] m_pClips;
    m_pClips = new AnimClip[clipCount];
    m_ClipCount = clipCount;
    m_EventTracks.Free();
  }
  m_EventTracks.Grow(clipCount);

  HRESULT result = S_OK;
  size_t position = kHeaderSize;
  bool skeletonRead = false;
  while (result == S_OK && position < size) {
    if (size - position < kChunkHeaderSize) {
      result = E_FAIL;
      break;
    }
    ByteReader chunk(image + position, kChunkHeaderSize);
    const uint32_t type = chunk.U32();
    const uint32_t chunkSize = chunk.U32();
    // The lower limit makes every step move forward, so the loop ends; the upper one keeps the
    // body inside the image. Chunk types other than 0 and 3 are stepped over.
    if (chunkSize < kChunkHeaderSize || chunkSize > size - position) {
      result = E_FAIL;
      break;
    }
    const uint8_t* body = image + position + kChunkHeaderSize;
    const size_t bodySize = chunkSize - kChunkHeaderSize;
    if (type == 0) {
      // A second skeleton chunk would read its clips over the first one's tracks and pools.
      if (skeletonRead) {
        result = E_FAIL;
        break;
      }
      skeletonRead = true;
      result = ReadSkeletonChunk(body, bodySize, version, clipCount, base, !appending, consolidate != 0);
    } else if (type == 3) {
      if (!m_EventTracks.Assign(body, bodySize, base)) result = E_FAIL;
    }
    position += chunkSize;
  }
  // A failed append keeps only the clips that were there, in every track.
  if (result != S_OK && appending) {
    // The clip array keeps its larger allocation, but the count hides the extra entries and a
    // later append copies only the counted ones.
    m_ClipCount = base;
    for (uint32_t b = 0; b < m_BoneCount; ++b) {
      SkeletonBone& bone = m_pBones[b];
      Truncate(bone.positions, base);
      Truncate(bone.scales, base);
      Truncate(bone.rotations, base);
      Truncate(bone.weights, base);
    }
    m_EventTracks.Truncate(base);
  }
  return result;
}

// A dry run of the bone loop in ReadSkeletonChunk that totals the floats per pool. It takes
// frameCount and hasScale from m_pClips, so the clip headers must have been read first. Both walks
// must agree on the layout, or the pools would not fit.
bool CBRG_Skeleton::CountKeys(const uint8_t* body, size_t size, uint32_t version, uint32_t clipsInFile,
                              uint32_t base, KeyCounts* counts) const {
  ByteReader reader(body, size);
  reader.Skip(static_cast<size_t>(clipsInFile) * kClipHeaderSize);
  for (uint32_t b = 0; b < m_BoneCount; ++b) {
    if (!reader.Skip(kBoneHeaderSize)) return false;
    for (uint32_t c = 0; c < clipsInFile; ++c) {
      const AnimClip& clip = m_pClips[base + c];
      const float* peek = reinterpret_cast<const float*>(reader.Peek(8));
      bool positionKeys = true;
      if (version == 103) {
        const uint8_t* flag = reader.Peek(8);
        if (peek == nullptr || flag == nullptr) return false;
        uint32_t value = 0;
        // The flag is the second word of the block, after the weight. Peeking leaves the reader at
        // the block's start, so the full block size can be skipped below.
        std::memcpy(&value, flag + 4, 4);
        positionKeys = value != 0;
      }
      const uint64_t bytes = ClipBlockSize(version, positionKeys, clip);
      if (bytes > reader.Remaining()) return false;
      reader.Skip(static_cast<size_t>(bytes));
      if (positionKeys) counts->positions += static_cast<uint64_t>(clip.frameCount) * kVectorKey;
      if (clip.hasScale) counts->scales += static_cast<uint64_t>(clip.frameCount) * kVectorKey;
      counts->rotations += static_cast<uint64_t>(clip.frameCount) * kRotationKey;
    }
  }
  return reader.Ok();
}

// Reads the clip headers, sizes the pools when consolidating, then fills each bone's tracks from
// base on. Any early E_FAIL leaves partly filled tracks, which ReadAnimation cuts back after a
// failed append.
HRESULT CBRG_Skeleton::ReadSkeletonChunk(const uint8_t* body, size_t size, uint32_t version, uint32_t clipsInFile,
                                         uint32_t base, bool fresh, bool consolidate) {
  ByteReader reader(body, size);
  if (static_cast<uint64_t>(clipsInFile) * kClipHeaderSize > size) return E_FAIL;
  for (uint32_t i = 0; i < clipsInFile; ++i) {
    AnimClip& clip = m_pClips[base + i];
    reader.FixedString(clip.name, AnimClip::kNameSize, AnimClip::kNameSize);
    clip.frameCount = reader.U32();
    clip.frameTime = reader.U32();
    clip.hasScale = reader.U32();
    // The readers divide by the frame time and sampling needs a key.
    if (clip.frameTime == 0 || clip.frameCount == 0) return E_FAIL;
    // Whole-number division: 33 ms gives 30, and a frame time above 1000 ms gives 0.
    clip.framesPerSecond = static_cast<int32_t>(1000 / clip.frameTime);
    // N keys span N - 1 intervals: 31 frames at 33 ms last 0.99 seconds, and a single frame gives
    // 0.
    clip.duration = static_cast<float>((clip.frameCount - 1) * clip.frameTime) * 0.001f;
  }
  if (consolidate) {
    KeyCounts counts;
    if (!CountKeys(body, size, version, clipsInFile, base, &counts)) return E_FAIL;
    FreePools();
    m_pPooledPositions = new float[counts.positions + 1];
    m_pPooledScales = new float[counts.scales + 1];
    m_pPooledRotations = new float[counts.rotations + 1];
    // One slice of clipsInFile weights per bone: with 4 clips, bone 2 starts at index 8.
    m_pPooledWeights = new float[static_cast<size_t>(m_BoneCount) * clipsInFile]();
    m_pPositionCursor = m_pPooledPositions;
    m_pPositionEnd = m_pPooledPositions + counts.positions;
    m_pScaleCursor = m_pPooledScales;
    m_pScaleEnd = m_pPooledScales + counts.scales;
    m_pRotationCursor = m_pPooledRotations;
    m_pRotationEnd = m_pPooledRotations + counts.rotations;
  }
  // Supplies key storage from the pool or the heap and records the ownership in the same step, so
  // that FreeTracks later deletes just the heap arrays.
  auto keys = [&](float** cursor, float* end, size_t floats, uint32_t* owns) -> float* {
    if (consolidate) {
      *owns = 0;
      return TakeKeys(cursor, end, floats);
    }
    *owns = 1;
    return new float[floats];
  };
  for (uint32_t b = 0; b < m_BoneCount; ++b) {
    if (reader.Remaining() < kBoneHeaderSize) return E_FAIL;
    SkeletonBone& bone = m_pBones[b];
    char name[SkeletonBone::kNameSize];
    reader.FixedString(name, sizeof(name), SkeletonBone::kNameSize);
    const uint32_t index = reader.U32();
    const int32_t parent = reader.I32();
    CBRG_Matrix bind(0);
    for (auto& row : bind.m) ReadFloats(reader, row, 4);
    float bindPosition[3];
    ReadFloats(reader, bindPosition, 3);
    // Bones must be stored in index order, because the parent numbers are used directly as
    // positions in m_pBones.
    if (index != b) return E_FAIL;
    // An append still reads these fields to move the reader on, but drops them: names, parents and
    // bind data stay those of the first read.
    if (fresh) {
      std::memcpy(bone.name, name, sizeof(bone.name));
      bone.index = static_cast<int32_t>(index);
      bone.parent = parent;
      bone.bind = bind;
      std::copy(bindPosition, bindPosition + 3, bone.localPosition);
      // A parent outside the bone range makes this bone a root. The stored pointer stays valid
      // because the bone array is not reallocated while its bones live.
      if (parent >= 0 && static_cast<uint32_t>(parent) < m_BoneCount) m_pBones[parent].children.PushBack(&bone);
    }
    Grow(bone.positions, clipsInFile);
    Grow(bone.rotations, clipsInFile);
    Grow(bone.scales, clipsInFile);
    if (consolidate) {
      bone.weights.elements = m_pPooledWeights + static_cast<size_t>(b) * clipsInFile;
      bone.weights.count = clipsInFile;
      bone.weights.shared = bone.positions.shared = bone.rotations.shared = bone.scales.shared = 1;
    } else {
      Grow(bone.weights, clipsInFile);
      // After an append, older keys may still lie in the pools although `shared` is 0. Each
      // track's ownsKeys decides what gets freed, while for weights the flag is right because Grow
      // has just copied them to the heap.
      bone.weights.shared = bone.positions.shared = bone.rotations.shared = bone.scales.shared = 0;
    }
    for (uint32_t c = 0; c < clipsInFile; ++c) {
      const uint32_t t = base + c;
      const AnimClip& clip = m_pClips[t];
      const size_t frames = clip.frameCount;
      if (reader.Remaining() < 8) return E_FAIL;
      const float weight = reader.F32();
      // The short circuit matters: version 102 has no flag word, so none may be consumed there.
      const bool positionKeys = version == 102 || reader.U32() != 0;
      // The weight and the flag are already read, so their bytes come off the block size: 288 - 8
      // = 280 in version 103.
      if (ClipBlockSize(version, positionKeys, clip) - 4 - (version == 103 ? 4 : 0) > reader.Remaining())
        return E_FAIL;
      bone.weights.elements[t] = weight;
      VectorTrack& positions = bone.positions.elements[t];
      if (positionKeys) {
        if (positions.ownsKeys) delete[] positions.keys;
        positions.keys = keys(&m_pPositionCursor, m_pPositionEnd, frames * kVectorKey, &positions.ownsKeys);
        if (positions.keys == nullptr) return E_FAIL;
        ReadFloats(reader, positions.keys, frames * kVectorKey);
        positions.keyCount = clip.frameCount;
      } else {
        ReadFloats(reader, positions.constant, 3);
      }
      RotationTrack& rotations = bone.rotations.elements[t];
      if (rotations.ownsKeys) delete[] rotations.keys;
      rotations.keys = keys(&m_pRotationCursor, m_pRotationEnd, frames * kRotationKey, &rotations.ownsKeys);
      if (rotations.keys == nullptr) return E_FAIL;
      ReadFloats(reader, rotations.keys, frames * kRotationKey);
      rotations.keyCount = clip.frameCount;
      VectorTrack& scales = bone.scales.elements[t];
      // Elements start zeroed, and a zero scale would collapse the bone, so a clip without scale
      // keys gets 1.
      std::fill(scales.constant, scales.constant + 3, 1.0f);
      if (clip.hasScale) {
        if (scales.ownsKeys) delete[] scales.keys;
        scales.keys = keys(&m_pScaleCursor, m_pScaleEnd, frames * kVectorKey, &scales.ownsKeys);
        if (scales.keys == nullptr) return E_FAIL;
        ReadFloats(reader, scales.keys, frames * kVectorKey);
        scales.keyCount = clip.frameCount;
      }
    }
  }
  // Parents can point forward in the file, so the check waits until the bones are all read. The
  // child lists are emptied on failure so that a walk down them cannot circle.
  if (fresh && !HierarchyIsTree()) {
    for (uint32_t b = 0; b < m_BoneCount; ++b) m_pBones[b].children.Clear();
    return E_FAIL;
  }
  return reader.Ok() ? S_OK : E_FAIL;
}

bool CBRG_Skeleton::HierarchyIsTree() const {
  for (uint32_t b = 0; b < m_BoneCount; ++b) {
    int32_t at = m_pBones[b].parent;
    for (uint32_t steps = 0; at >= 0 && static_cast<uint32_t>(at) < m_BoneCount; ++steps) {
      // Meeting b again finds a loop through b itself, a bone that is its own parent included. The
      // step limit catches a chain that enters a loop further up: without a repeat, a bone has at
      // most m_BoneCount - 1 ancestors.
      if (steps >= m_BoneCount || static_cast<uint32_t>(at) == b) return false;
      at = m_pBones[at].parent;
    }
  }
  return true;
}

void CBRG_Skeleton::ConsolidateKeys() {
  // With a pool present, tracks may already point into it, and replacing the pointer would lose
  // that array.
  if (m_pPooledPositions || m_pPooledScales || m_pPooledRotations || m_pPooledWeights) return;
  size_t positions = 0;
  size_t scales = 0;
  size_t rotations = 0;
  for (uint32_t b = 0; b < m_BoneCount; ++b) {
    const SkeletonBone& bone = m_pBones[b];
    // Must visit the same tracks as the moving pass below, since the cursors there are not checked
    // against an end. The rotation count stands for all three arrays, which are grown together.
    for (uint32_t c = 0; c < m_ClipCount && c < bone.rotations.count; ++c) {
      positions += static_cast<size_t>(bone.positions.elements[c].keyCount) * kVectorKey;
      scales += static_cast<size_t>(bone.scales.elements[c].keyCount) * kVectorKey;
      rotations += static_cast<size_t>(bone.rotations.elements[c].keyCount) * kRotationKey;
    }
  }
  m_pPooledPositions = new float[positions + 1];
  m_pPooledScales = new float[scales + 1];
  m_pPooledRotations = new float[rotations + 1];
  m_pPooledWeights = new float[static_cast<size_t>(m_BoneCount) * m_ClipCount + 1]();
  float* positionCursor = m_pPooledPositions;
  float* scaleCursor = m_pPooledScales;
  float* rotationCursor = m_pPooledRotations;
  // Copies before deleting, then points the track at its pooled copy. Constant tracks have no keys
  // and are skipped, just as they added 0 to the totals.
  auto move = [](float*& keys, uint32_t keyCount, uint32_t& owns, float*& cursor, size_t width) {
    if (keys == nullptr || keyCount == 0) return;
    const size_t floats = keyCount * width;
    std::copy(keys, keys + floats, cursor);
    if (owns) delete[] keys;
    keys = cursor;
    owns = 0;
    cursor += floats;
  };
  for (uint32_t b = 0; b < m_BoneCount; ++b) {
    SkeletonBone& bone = m_pBones[b];
    const uint32_t clips = std::min(m_ClipCount, bone.rotations.count);
    for (uint32_t c = 0; c < clips; ++c) {
      VectorTrack& p = bone.positions.elements[c];
      VectorTrack& s = bone.scales.elements[c];
      RotationTrack& r = bone.rotations.elements[c];
      move(p.keys, p.keyCount, p.ownsKeys, positionCursor, kVectorKey);
      move(s.keys, s.keyCount, s.ownsKeys, scaleCursor, kVectorKey);
      move(r.keys, r.keyCount, r.ownsKeys, rotationCursor, kRotationKey);
    }
    float* slice = m_pPooledWeights + static_cast<size_t>(b) * m_ClipCount;
    // If a bone has fewer weights than there are clips, the rest of its slice stays at the zeros
    // the pool was created with.
    std::copy(bone.weights.elements, bone.weights.elements + std::min(m_ClipCount, bone.weights.count), slice);
    // Must follow the copy above, which still reads the old array.
    if (!bone.weights.shared) delete[] bone.weights.elements;
    bone.weights.elements = slice;
    bone.weights.count = m_ClipCount;
    bone.weights.shared = bone.positions.shared = bone.rotations.shared = bone.scales.shared = 1;
  }
}
