// The scene chunks of placed models, effects, sounds, events, billboards and billboard groups.
#include <algorithm>
#include <cstring>

#include "engine/world/GOManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/Scene.h"
#include "engine/world/VFXManager.h"
#include "engine/world/WorldManagers.h"
#include "renderer/Renderer.h"

using platform::ByteReader;
using platform::HRESULT;

namespace {
// Bytes one model record takes in the file, which must equal what the reader consumes because the
// count check divides by it: 4 skipped, three 64-byte names, a 64-byte matrix and six 4-byte
// fields, 4 + 192 + 64 + 24 = 284.
constexpr uint32_t kModelRecord = 284;
// Records below version 8 lack the flags2 field, hence 4 bytes less.
constexpr uint32_t kOldModelRecord = 280;
constexpr uint32_t kEffectRecord = 392;
constexpr uint32_t kSoundRecord = 156;
constexpr uint32_t kEventRecord = 680;
// Before version 12 an event stores a 12-byte position in place of the 64-byte matrix: 680 - 64 +
// 12 = 628.
constexpr uint32_t kOldEventRecord = 628;
constexpr uint32_t kBillboardRecord = 780;
// The fixed part of a group up to and including its quad count; the quads follow it, so this is
// the least a group can take.
constexpr uint32_t kGroupHead = 608;
constexpr uint32_t kGroupBillboard = 176;
constexpr uint32_t kCornerBytes = 4 * 44;
// Capacity requested for a batch that several billboards may share; a group asks for its exact
// number instead.
constexpr int32_t kSharedQuads = 800;
constexpr uint32_t kWaterObject = 0x10;

double Seconds() { return platform::MonotonicSeconds(); }

// Takes 64 bytes, row after row. Row 3 holds the translation, which the sound and event readers
// copy out as the position.
CBRG_Matrix ReadMatrix(ByteReader& reader) {
  CBRG_Matrix m;
  for (auto& row : m.m) {
    for (float& v : row) v = reader.F32();
  }
  return m;
}

// Needs a count above 0; the callers are inside loops that do not run for an empty chunk. Record
// 20 of 80 gives 25.
float Percent(uint32_t done, uint32_t count) { return 100.0f * static_cast<float>(done) / static_cast<float>(count); }

// Radius for a node from its largest half extent alone: (10, 4, 2) gives 17.
float LargestHalf(const CBRG_Vector3& half) { return std::max(half.x, std::max(half.y, half.z)) * 1.7f; }
}  // namespace

// The count must fit the payload before anything is made; false logs where the chunk ends.
static bool CountFits(ByteReader& reader, uint32_t* count, uint32_t recordSize) {
  *count = reader.U32();
  // Dividing the bytes left, rather than multiplying the count, keeps a huge count from wrapping
  // around and passing. With 996 bytes left and 284-byte records, 3 is accepted and 4 refused.
  return reader.Ok() && *count <= reader.Remaining() / recordSize;
}

// Creates each object through the game-object manager and then fills in its node. The scene keeps
// no list of its own here, so a failure part-way returns without removing the objects already
// made, unlike the readers that build a local vector and swap it in.
HRESULT CBRG_Scene::ReadModelChunk(const uint8_t* payload, uint32_t size, uint32_t version) {
  const double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkModels), 0.0f);
  Log("Reading Model Chunk...\n");
  ByteReader reader(payload, size);
  const uint32_t recordSize = version >= 8 ? kModelRecord : kOldModelRecord;
  uint32_t count = 0;
  if (!CountFits(reader, &count, recordSize)) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  Log("\tNo of Model in Chunk = %d\n", static_cast<int32_t>(count));
  // An empty chunk is a success and leaves before the texture reduction is touched.
  if (count == 0) {
    Progress(ChunkProgressText(kChunkModels), 100.0f);
    Log("Finish Reading Model Chunk\n");
    return platform::S_OK;
  }
  // Without a host there is no manager and no continue-on-error, so the first record not marked as
  // skipped fails the chunk.
  CBRG_GOManager* objects = m_pHost != nullptr ? m_pHost->WorldGameObjects() : nullptr;
  const bool goOn = m_pHost != nullptr && m_pHost->WorldContinueOnError() != 0;
  // The models' textures load reduced while the chunk loads; back to none after a failed
  // record and at the end.
  const uint32_t reduction = m_pHost != nullptr ? m_pHost->WorldTextureReduction() : 0;
  if (reduction != 0 && m_pRenderer != nullptr) m_pRenderer->SetTextureReduction(reduction);
  // May run more than once, after a failed record and again at the end; a repeat just sets 0
  // again.
  auto noReduction = [&] {
    if (reduction != 0 && m_pRenderer != nullptr) m_pRenderer->SetTextureReduction(0);
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (i % 20 == 0) Progress(ChunkProgressText(kChunkModels), Percent(i, count));
    reader.Skip(4);
    char objectName[65];
    char modelName[65];
    char animName[65];
    reader.FixedString(objectName, sizeof(objectName), 64);
    reader.FixedString(modelName, sizeof(modelName), 64);
    reader.FixedString(animName, sizeof(animName), 64);
    const CBRG_Matrix world = ReadMatrix(reader);
    const auto clip = static_cast<int32_t>(reader.U32());
    const float phase = reader.F32();
    const uint32_t flags = reader.U32();
    const uint32_t skip = reader.U32();
    const uint32_t flags2 = version >= 8 ? reader.U32() : 0;
    reader.Skip(4);  // not read
    // Tested only after the whole record has been consumed, so that the reader already stands at
    // the next one.
    if (skip != 0) continue;
    // An empty animation name selects the static load path.
    const bool animated = animName[0] != '\0';
    GORecord* record = nullptr;
    if (objects != nullptr) {
      record = animated ? objects->LoadAnimatedGO(modelName, animName, world, flags, clip, phase, 0)
                        : objects->LoadGO(modelName, world, 0);
    }
    if (record == nullptr) {
      noReduction();
      if (animated) Log("\tERROR::Cannot model (%s) for object (%s), index %d\n", modelName, objectName, static_cast<int32_t>(i));
      else Log("\tERROR::Cannot load lod model (%s) for object (%s), index %d\n", modelName, objectName, static_cast<int32_t>(i));
      if (goOn) continue;
      return platform::E_FAIL;
    }
    // The position in the file, counting skipped and failed records too: if record 0 is skipped,
    // the first object made gets index 1.
    record->index = static_cast<int32_t>(i);
    CBRG_SceneObject* node = record->node;
    // The static load call receives no flags, so such an object gets them only here.
    node->m_Flags = flags;
    platform::StrCopy(node->m_Name, sizeof(node->m_Name), objectName);
    node->m_Flags2 = flags2;
    // Must follow the assignment of flags2, which would otherwise wipe out the bit set here.
    if ((flags & kWaterObject) != 0) {
      node->m_Flags2 |= 4u;
      node->m_Queued = 1;  // never drawn by the cull pass
      // The host needs no null test: a record exists only if the manager came from a host. Without
      // a water manager the node still keeps its marks.
      if (CBRG_WaterManager* water = m_pHost->WorldWater()) water->AddSurface(node);
    }
  }
  noReduction();
  Progress(ChunkProgressText(kChunkModels), 100.0f);
  Log("Finish Reading Model Chunk (%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadVFXChunk(const uint8_t* payload, uint32_t size) {
  const double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkEffects), 0.0f);
  Log("Reading VFX Chunk...\n");
  ByteReader reader(payload, size);
  uint32_t count = 0;
  if (!CountFits(reader, &count, kEffectRecord)) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  CBRG_VFXManager* effects = m_pHost != nullptr ? m_pHost->WorldEffects() : nullptr;
  const bool goOn = m_pHost != nullptr && m_pHost->WorldContinueOnError() != 0;
  // Read once, so every effect's offset counts from the same moment however long the loading
  // takes: at time 100 an offset of 2.5 passes 102.5.
  const float now = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    if (i % 10 == 0) Progress(ChunkProgressText(kChunkEffects), Percent(i, count));
    char name[65];
    char file[257];
    reader.FixedString(name, sizeof(name), 64);
    reader.FixedString(file, sizeof(file), 256);
    const CBRG_Matrix world = ReadMatrix(reader);
    const float offset = reader.F32();
    const uint32_t flags = reader.U32();
    // A missing effect manager is handled like a failed creation, so it goes through the same log
    // and continue-on-error choice.
    CBRG_VFXInstance* instance = effects != nullptr ? effects->Create(file, world, nullptr, now + offset) : nullptr;
    if (instance == nullptr) {
      Log("\tERROR:: Failed to load effect index %u (%s)(%s)", i, file, name);
      if (goOn) continue;
      return platform::E_FAIL;
    }
    instance->flags = flags;
  }
  Progress(ChunkProgressText(kChunkEffects), 100.0f);
  Log("Finish Reading VFX Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadSoundChunk(const uint8_t* payload, uint32_t size) {
  const double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkSounds), 0.0f);
  Log("Reading Sound Chunk...\n");
  ByteReader reader(payload, size);
  uint32_t count = 0;
  if (!CountFits(reader, &count, kSoundRecord)) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  Log("\tNo of Sound Object in Chunk = %d\n", static_cast<int32_t>(count));
  if (count == 0) {
    Progress(ChunkProgressText(kChunkSounds), 100.0f);
    Log("Finish Reading Sound Chunk...\n");
    return platform::S_OK;
  }
  // Sized only after the count check, so the payload bounds the allocation. Fields not in the
  // file, such as the instance and the next play time, keep their defaults.
  std::vector<SceneSound> sounds(count);
  for (SceneSound& sound : sounds) {
    // These 64 bytes are part of the record but are not kept; skipping them aligns the reader with
    // the matrix.
    reader.Skip(64);
    sound.world = ReadMatrix(reader);
    sound.position = sound.world.GetRow(3);
    sound.soundId = reader.U32();
    sound.flags = reader.U32();
    // The file holds hours and the day clock runs in seconds: 18.5 becomes 66600.
    sound.windowStart = reader.F32() * 3600.0f;
    sound.windowEnd = reader.F32() * 3600.0f;
    sound.interval = reader.F32();
    sound.chance = reader.F32();
    sound.stored = reader.U32();
  }
  // Replaces the earlier sounds in one step; they are destroyed when this function returns, and
  // pointers into them end there.
  m_Sounds.swap(sounds);
  Progress(ChunkProgressText(kChunkSounds), 100.0f);
  Log("Finish Reading Sound Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadEventChunk(const uint8_t* payload, uint32_t size, uint32_t version) {
  const double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkEvents), 0.0f);
  Log("Reading Event Chunk...\n");
  ByteReader reader(payload, size);
  // The same version test picks the record size here and the field layout in the loop; the two
  // must change together.
  const uint32_t recordSize = version >= 12 ? kEventRecord : kOldEventRecord;
  uint32_t count = 0;
  if (!CountFits(reader, &count, recordSize)) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  Log("\tNo of Event Object in Chunk = %d\n", static_cast<int32_t>(count));
  if (count == 0) {
    Progress(ChunkProgressText(kChunkEvents), 100.0f);
    Log("Finish Reading Event Chunk...\n");
    return platform::S_OK;
  }
  std::vector<SceneEventObject> events(count);
  for (SceneEventObject& event : events) {
    reader.Skip(64);
    if (version >= 12) {
      event.world = ReadMatrix(reader);
      event.position = event.world.GetRow(3);
    } else {
      // Braces guarantee that the three reads run left to right as x, y, z; arguments in a plain
      // function call would have no fixed order.
      event.position = {reader.F32(), reader.F32(), reader.F32()};
      // Older records carry no rotation or scale, so the matrix is a pure translation.
      event.world.SetIdentityTranslation(event.position);
    }
    for (float& r : event.range) r = reader.F32();
    event.flags = reader.U32();
    event.lifetime = reader.F32();
    event.windowStart = reader.F32() * 3600.0f;
    event.windowEnd = reader.F32() * 3600.0f;
    event.interval = reader.F32();
    // A whole number here, whereas a sound's chance is stored as a float.
    event.chance = static_cast<int32_t>(reader.U32());
    event.clip = static_cast<int32_t>(reader.U32());
    reader.FixedString(event.name, sizeof(event.name), 256);
    reader.FixedString(event.animName, sizeof(event.animName), 256);
  }
  m_Events.swap(events);
  Progress(ChunkProgressText(kChunkEvents), 100.0f);
  Log("Finish Reading Event Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadBillboardChunk(const uint8_t* payload, uint32_t size) {
  const double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkBillboards), 0.0f);
  Log("Reading Billboard Chunk...\n");
  ByteReader reader(payload, size);
  uint32_t count = 0;
  if (!CountFits(reader, &count, kBillboardRecord)) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  Log("\tNo of Billboard in Chunk = %d\n", static_cast<int32_t>(count));
  if (count == 0) {
    Progress(ChunkProgressText(kChunkBillboards), 100.0f);
    Log("Finish Reading Billboard Chunk\n");
    return platform::S_OK;
  }
  const bool goOn = m_pHost != nullptr && m_pHost->WorldContinueOnError() != 0;
  std::vector<CBRG_BillboardNode> billboards(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (i % 10 == 0) Progress(ChunkProgressText(kChunkBillboards), Percent(i, count));
    CBRG_BillboardNode& node = billboards[i];
    char name[65];
    char texture[257];
    char shader[257];
    reader.FixedString(name, sizeof(name), 64);
    reader.FixedString(texture, sizeof(texture), 256);
    reader.FixedString(shader, sizeof(shader), 256);
    // Peek does not advance the reader, so the skip after it is needed to reach the flags.
    const uint8_t* corners = reader.Peek(kCornerBytes);
    reader.Skip(kCornerBytes);
    node.m_Flags = reader.U32();
    node.m_HalfExtents = {reader.F32(), reader.F32(), reader.F32()};
    node.m_Centre = {reader.F32(), reader.F32(), reader.F32()};
    // Not exclusive, so billboards with the same texture and shader can use one batch.
    node.m_pBatch = FindOrCreateBatch(m_pRenderer, texture, shader, false, kSharedQuads);
    if (node.m_pBatch == nullptr) {
      Log("\tERROR::Cannot load billboard (%s) using texture (%s) and shader (%s), index %d\n", name, texture, shader,
          static_cast<int32_t>(i));
      // When loading goes on, the billboard stays in the list with a null batch, which users of
      // m_Billboards must allow for.
      if (!goOn) return platform::E_FAIL;
    }
    if (corners != nullptr) node.m_Quad.FromBrushCorners(corners);
    node.m_Radius = LargestHalf(node.m_HalfExtents);
    // Has to come after FromBrushCorners, which computes the size factor from the corners.
    node.m_SizeFactor = node.m_Quad.sizeFactor;
  }
  m_Billboards.swap(billboards);
  Progress(ChunkProgressText(kChunkBillboards), 100.0f);
  Log("Finish Reading Billboard Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadBillboardGroupChunk(const uint8_t* payload, uint32_t size) {
  const double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkBillboardGroups), 0.0f);
  Log("Reading Billboard Group Chunk...\n");
  ByteReader reader(payload, size);
  uint32_t count = 0;
  // Checks the group heads only; the quads vary per group and are checked against the remaining
  // bytes inside the loop.
  if (!CountFits(reader, &count, kGroupHead)) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  Log("\tNo of Billboard Group in Chunk = %d\n", static_cast<int32_t>(count));
  if (count == 0) {
    Progress(ChunkProgressText(kChunkBillboardGroups), 100.0f);
    Log("Finish Reading Billboard Group Chunk\n");
    return platform::S_OK;
  }
  const bool goOn = m_pHost != nullptr && m_pHost->WorldContinueOnError() != 0;
  std::vector<CBRG_BillboardGroupNode> groups(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (i % 10 == 0) Progress(ChunkProgressText(kChunkBillboardGroups), Percent(i, count));
    CBRG_BillboardGroupNode& group = groups[i];
    char name[65];
    char texture[257];
    char shader[257];
    reader.FixedString(name, sizeof(name), 64);
    reader.FixedString(texture, sizeof(texture), 256);
    reader.FixedString(shader, sizeof(shader), 256);
    group.m_Flags = reader.U32();
    group.m_HalfExtents = {reader.F32(), reader.F32(), reader.F32()};
    group.m_Centre = {reader.F32(), reader.F32(), reader.F32()};
    const uint32_t quads = reader.U32();
    // Guards the resize below: with 400 bytes left at most 2 quads of 176 bytes are accepted. A
    // reader that has already failed gives no usable count, so its state is tested first.
    if (!reader.Ok() || quads > reader.Remaining() / kGroupBillboard) {
      Log("\tERROR:: Failed to finish reading chunk, read until index %u", i);
      return platform::E_FAIL;
    }
    const bool twoSided = (group.m_Flags & CBRG_BillboardNode::kTwoSided) != 0;
    // The back face is a quad of its own, so 500 two-sided billboards need room for 1000. The
    // 64-bit product cannot wrap before it is compared with the batch limit.
    const uint64_t capacity = static_cast<uint64_t>(quads) * (twoSided ? 2 : 1);
    // Each group gets an exclusive batch. A capacity of 0 or above the limit gives null, which the
    // next test reports as an error only if the group has quads.
    group.m_pBatch = capacity > 0 && capacity <= static_cast<uint64_t>(CBRG_QuadBatch::kMaxQuads)
                         ? FindOrCreateBatch(m_pRenderer, texture, shader, true, static_cast<int32_t>(capacity))
                         : nullptr;
    // A group without billboards has nothing to draw and needs no batch.
    if (group.m_pBatch == nullptr && quads > 0) {
      Log("\tERROR::Cannot load billboard group (%s) using texture (%s) and shader (%s), index %d\n", name, texture,
          shader, static_cast<int32_t>(i));
      if (!goOn) return platform::E_FAIL;
    }
    group.m_Radius = LargestHalf(group.m_HalfExtents);
    // Also runs for a group whose batch failed but whose loading goes on: its quads must be
    // consumed, or the next group's head would be read from the middle of them.
    group.m_Quads.resize(quads);
    for (BillboardQuad& quad : group.m_Quads) {
      // No null test as for single billboards, because the bytes of all quads were checked before
      // the loop.
      quad.FromBrushCorners(reader.Peek(kGroupBillboard));
      reader.Skip(kGroupBillboard);
    }
  }
  m_Groups.swap(groups);
  Progress(ChunkProgressText(kChunkBillboardGroups), 100.0f);
  Log("Finish Reading Billboard Group Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

void CBRG_Scene::ClearBillboardBatches() {
  m_Batches.ClearQuads();
  // The groups filled their batches once; a batch emptied here is filled again by its group's
  // count (or refilled on its first draw).
  if (CBRG_LODModelManager* lod = m_pHost != nullptr ? m_pHost->WorldLODModels() : nullptr) lod->Batches().ClearQuads();
}

void CBRG_Scene::SubmitBillboardBatches() {
  // The batches hold world positions: the last object's world matrix must not move them.
  if (m_pRenderer != nullptr) m_pRenderer->PushWorldMatrix(CBRG_Matrix());
  // Follows the matrix push so that the scene's batches and the level-of-detail ones are both
  // drawn with it.
  m_Batches.SubmitAll();
  if (CBRG_LODModelManager* lod = m_pHost != nullptr ? m_pHost->WorldLODModels() : nullptr) lod->Batches().SubmitAll();
}

namespace {
// Shares the flags word with the bits read from the scene file, so loaded flags must leave it
// clear; the same holds for the event mark.
constexpr uint32_t kSoundSeen = 0x100;
constexpr uint32_t kEventFired = 0x200;
// The square of 10000, compared with a squared length to avoid a root.
constexpr float kSoundReachSq = 1.0e8f;
}  // namespace

// The sounds seen in the last pass must be copied before the count is reset, as EndPlacedPass
// compares against them. It relies on that function having cleared the marks of the pass before.
void CBRG_Scene::BeginPlacedPass() {
  auto** seen = reinterpret_cast<SceneSound**>(m_SeenSounds.m_pItems);
  m_LastSounds.assign(seen, seen + m_SeenSounds.m_Count);
  m_SeenSounds.m_Count = 0;
  m_FiredEvents.m_Count = 0;
}

// The mark makes a second offer in the same pass return at once. A sound out of reach stays
// unmarked, so EndPlacedPass stops it if it was seen in the last pass.
void CBRG_Scene::OfferSound(SceneSound* sound) {
  if ((sound->flags & kSoundSeen) != 0) return;
  // Only sound objects within 10000 units of the camera play, seen or not.
  if ((sound->position - m_CameraPosition).LengthSq() >= kSoundReachSq) return;
  sound->flags |= kSoundSeen;
  m_SeenSounds.Push(sound);
  sound->Update(m_pHost);
}

void CBRG_Scene::OfferEvent(SceneEventObject* event) {
  if ((event->flags & kEventFired) != 0) return;
  // Set before the trigger, whose result is ignored: a failed spawn is not tried again in this
  // pass.
  event->flags |= kEventFired;
  m_FiredEvents.Push(event);
  event->Trigger(m_pHost);
}

// Stops sounds while the marks still tell who was seen, and only then clears them; the other way
// round every sound of the last pass would stop. With A and B seen last time and B and C now, only
// A lacks the mark and is stopped.
void CBRG_Scene::EndPlacedPass() {
  for (SceneSound* sound : m_LastSounds) {
    if ((sound->flags & kSoundSeen) == 0) sound->Stop(m_pHost);
  }
  m_LastSounds.clear();
  auto** sounds = reinterpret_cast<SceneSound**>(m_SeenSounds.m_pItems);
  // Clears the marks but leaves the list filled, because the next BeginPlacedPass takes it as the
  // last pass's sounds.
  for (uint32_t i = 0; i < m_SeenSounds.m_Count; ++i) sounds[i]->flags &= ~kSoundSeen;
  auto** events = reinterpret_cast<SceneEventObject**>(m_FiredEvents.m_pItems);
  for (uint32_t i = 0; i < m_FiredEvents.m_Count; ++i) events[i]->flags &= ~kEventFired;
}
