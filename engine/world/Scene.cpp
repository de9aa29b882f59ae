// Scene base: header, chunk walk, base chunks, placing, visible-object drawing, unload.
#include "engine/world/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/StableSort.h"
#include "foundation/Log.h"
#include "engine/world/FogManager.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "renderer/Renderer.h"

using platform::ByteReader;
using platform::HRESULT;

namespace {

// Sampled at the start and end of the longer load steps, so the difference printed in their finish
// messages is elapsed time from a monotonic clock and cannot go backwards.
double Seconds() { return platform::MonotonicSeconds(); }

// An environment chunk as read, before any of it is applied.
struct EnvironmentChunk {
  struct Track {
    int index;
    std::vector<DayKey> keys;
  };
  uint32_t audio = 0;
  SceneSkyDesc sky;
  std::vector<Track> tracks;  // in file order
  uint32_t fogId = 0;
  // Filled just for chunks below version 11; from 11 on these four stay zero and fogId carries the
  // fog choice instead.
  uint32_t oldFog[4] = {};
};

// kCutShort means the payload ended inside a fixed field. kKeysPastChunk means a key count was
// larger than the bytes left could hold, or that the count itself could not be read.
enum class EnvironmentFault { kNone, kCutShort, kKeysPastChunk };

// Every field of the chunk; a key list longer than the rest of the payload gives its count.
EnvironmentFault ParseEnvironment(const uint8_t* payload, uint32_t size, uint32_t version, EnvironmentChunk* env,
                                  uint32_t* badCount) {
  // The reads must follow file order exactly, since nothing in the payload marks where a field
  // begins. Each version test below adds or swaps fields in place, so a wrong test would shift
  // every later value.
  ByteReader reader(payload, size);
  env->audio = reader.U32();
  for (auto& name : env->sky.names) reader.FixedString(name, sizeof(name), 64);
  if (version >= 15) reader.FixedString(env->sky.mesh, sizeof(env->sky.mesh), 64);
  env->sky.value1 = reader.U32();
  env->sky.value2 = reader.U32();
  // One check covers all the fixed fields above, before any key list is sized from the payload.
  if (!reader.Ok()) return EnvironmentFault::kCutShort;
  // Track order in the file; before version 13 there is no list of its own for track 3.
  std::vector<int> order = {7, 0, 1, 2};
  if (version >= 13) order.push_back(3);
  order.insert(order.end(), {4, 5, 6});
  if (version >= 14) order.push_back(8);
  for (int track : order) {
    const uint32_t count = reader.U32();
    // A key takes 16 bytes in the file: a time and three colour floats. With 100 bytes left at
    // most 6 keys fit, so a count of 7 is refused here. Dividing the remainder, rather than
    // multiplying the count, cannot overflow, and the test comes before the allocation so a bad
    // count never sizes the vector.
    if (!reader.Ok() || count > reader.Remaining() / 16) {
      *badCount = count;
      return EnvironmentFault::kKeysPastChunk;
    }
    // The reference stays valid just until the next emplace_back, so the keys are filled in before
    // the loop moves on. Lists with no keys are stored too; ReadEnvironmentChunk passes over them.
    EnvironmentChunk::Track& out = env->tracks.emplace_back(EnvironmentChunk::Track{track, {}});
    out.keys.assign(count, DayKey{});
    for (DayKey& key : out.keys) {
      key.m_Time = reader.F32();
      key.m_Colour[0] = reader.F32();
      key.m_Colour[1] = reader.F32();
      key.m_Colour[2] = reader.F32();
      // The file holds no fourth component, so it is set to one here.
      key.m_Colour[3] = 1.0f;
    }
  }
  // The fog part changes size with the version, 4 bytes from version 11 and 16 before. Both
  // branches must consume their full size, or value3 would be read from the wrong place.
  if (version >= 11) {
    env->fogId = reader.U32();
  } else {
    for (uint32_t& v : env->oldFog) v = reader.U32();
  }
  env->sky.value3 = reader.U32();
  return reader.Ok() ? EnvironmentFault::kNone : EnvironmentFault::kCutShort;
}

}  // namespace

// Unknown ids, and kChunkSkipped, give an empty string rather than null, so the result can be
// passed on as text without a test.
const char* ChunkProgressText(int32_t id) {
  switch (id) {
    case kChunkEnvironment: return "Loading Environment Data";
    case kChunkTerrain: return "Loading Terrain";
    case kChunkLights: return "Loading Lights";
    case kChunkBoxes: return "Loading Bounding Box";
    case kChunkBrushes: return "Loading Brushes";
    case kChunkCells: return "Loading Cells";
    case kChunkModels: return "Loading Models";
    case kChunkPortals: return "Loading Portals";
    case kChunkEffects: return "Loading Effects";
    case kChunkSounds: return "Loading Sound Objects";
    case kChunkCollisionMesh: return "Loading Collision Data";
    case kChunkBillboards: return "Loading Billboards";
    case kChunkEvents: return "Loading Event Objects";
    case kChunkBillboardGroups: return "Loading Billboards Groups";
    default: return "";
  }
}

CBRG_Scene::CBRG_Scene() { m_CameraMatrix.SetIdentity(); }

// The owner unloads before it goes; by now the host's members may be gone, so the last unload
// frees only the scene's own arrays.
CBRG_Scene::~CBRG_Scene() {
  // With both pointers null, Unload skips the sky, the sound cache and the renderer's caches, and
  // Log and Progress do nothing. Anything that must go back to those owners has to be returned by
  // an Unload made while the host is still alive.
  m_pHost = nullptr;
  m_pRenderer = nullptr;
  // The qualified name spells out that the base version runs; by this point the derived part of
  // the object is already destroyed.
  CBRG_Scene::Unload();
}

void CBRG_Scene::Log(const char* format, ...) {
  CBRG_Log* log = m_pHost != nullptr ? m_pHost->WorldLog() : nullptr;
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  log->PrintV(format, args);
  va_end(args);
}

void CBRG_Scene::Progress(const char* text, float percent) {
  if (m_pHost != nullptr) {
    m_pHost->WorldLoadingProgress(text, static_cast<int32_t>(m_LoadStep), static_cast<int32_t>(m_LoadSteps), percent);
  }
}

// Checks the magic and the highest accepted version, then reads the kind at byte 96. The kind
// pointer may be null when the caller wants just the check. ReadHeader runs this first, so both
// entry points refuse the same files.
HRESULT CBRG_Scene::ReadSceneKind(const uint8_t* data, uint32_t size, int32_t* kind) {
  ByteReader reader(data, size);
  uint32_t magic = reader.U32();
  uint32_t version = reader.U32();
  if (!reader.Ok() || magic != kSceneMagic) {
    Log("ERROR::Magic no differ!\n");
    return platform::E_FAIL;
  }
  if (version > kSceneMaxVersion) {
    Log("ERROR::Version no differ! Version is %d\n", static_cast<int32_t>(version));
    return platform::E_FAIL;
  }
  reader.Seek(96);
  uint32_t value = reader.U32();
  if (!reader.Ok()) {
    Log("ERROR::Magic no differ!\n");
    return platform::E_FAIL;
  }
  if (kind != nullptr) *kind = static_cast<int32_t>(value);
  return platform::S_OK;
}

// The base knows no complete scene layout, so it ignores its arguments and reports E_NOTIMPL; a
// derived scene has to supply the loading.
HRESULT CBRG_Scene::Load(const char*, const uint8_t*, uint32_t) { return platform::E_NOTIMPL; }

HRESULT CBRG_Scene::ReadHeader(const uint8_t* data, uint32_t size, SceneHeader* header) {
  int32_t kind = 0;
  if (platform::Failed(ReadSceneKind(data, size, &kind))) return platform::E_FAIL;
  ByteReader reader(data, size);
  header->magic = reader.U32();
  header->version = reader.U32();
  // The two bounds take 24 bytes from offset 72 and so end at 96, which is where the kind follows
  // without another seek.
  reader.Seek(72);
  for (float& v : header->boundsMin) v = reader.F32();
  for (float& v : header->boundsMax) v = reader.F32();
  header->kind = reader.U32();
  // The reads above end at byte 100, so the size is compared with kSceneHeaderSize as well,
  // because WalkChunks starts at that offset. On failure the header may already be partly filled
  // and must not be used.
  if (!reader.Ok() || size < kSceneHeaderSize) {
    Log("ERROR::Magic no differ!\n");
    return platform::E_FAIL;
  }
  return platform::S_OK;
}

// Steps through the chunks by their stored sizes and hands each payload to ReadChunk. Chunks are
// applied as they are met, so a failure partway leaves the earlier ones in place and the caller
// has to unload.
HRESULT CBRG_Scene::WalkChunks(const uint8_t* data, uint32_t size, uint32_t version) {
  uint64_t at = kSceneHeaderSize;
  // The loop condition keeps at below size, so size - at cannot wrap. A file that ends at the
  // header has no chunks and succeeds.
  while (at < size) {
    if (size - at < kChunkHeaderSize) {
      Log("ERROR::Chunk header cut short at offset %u\n", static_cast<uint32_t>(at));
      return platform::E_FAIL;
    }
    int32_t id = static_cast<int32_t>(platform::LoadU32LE(data + at));
    uint32_t chunkSize = platform::LoadU32LE(data + at + 4);
    // A size of zero ends the list early and counts as success; without this test it would be
    // refused as smaller than a chunk header.
    if (chunkSize == 0) break;
    // The stored size includes the chunk's own header. If the header were 8 bytes, a size of 20
    // would mean a payload of 12. Refusing smaller sizes keeps the subtraction below from
    // wrapping, and the upper limit keeps the payload inside the buffer.
    if (chunkSize < kChunkHeaderSize || chunkSize > size - at) {
      Log("ERROR::Bad chunk size %u (chunk id = %d)\n", chunkSize, id);
      return platform::E_FAIL;
    }
    HRESULT hr = ReadChunk(id, data + at + kChunkHeaderSize, chunkSize - kChunkHeaderSize, version);
    // S_FALSE is a success code, so an unknown id is logged and stepped over by its size, while a
    // real failure stops the walk.
    if (hr == platform::S_FALSE) Log("WARNING::Unidentified chunk found! (chunk id = %d)\n", id);
    else if (platform::Failed(hr)) return hr;
    at += chunkSize;
  }
  return platform::S_OK;
}

// Sends the chunk kinds shared by all scenes to their readers. Any other id returns S_FALSE, which
// lets a caller tell a chunk not handled here from one that failed to read.
HRESULT CBRG_Scene::ReadBaseChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version) {
  switch (id) {
    case kChunkEnvironment: return ReadEnvironmentChunk(payload, size, version);
    case kChunkLights: return ReadLightChunk(payload, size, version);
    case kChunkBoxes: return ReadBoxChunk(payload, size);
    // Known but deliberately not read: S_OK keeps WalkChunks from reporting it as unidentified.
    case kChunkSkipped: return platform::S_OK;
    case kChunkModels: return ReadModelChunk(payload, size, version);
    case kChunkEffects: return ReadVFXChunk(payload, size);
    case kChunkSounds: return ReadSoundChunk(payload, size);
    case kChunkBillboards: return ReadBillboardChunk(payload, size);
    case kChunkEvents: return ReadEventChunk(payload, size, version);
    case kChunkBillboardGroups: return ReadBillboardGroupChunk(payload, size);
    default: return platform::S_FALSE;
  }
}

HRESULT CBRG_Scene::ReadBoxChunk(const uint8_t* payload, uint32_t size) {
  double start = Seconds();
  ++m_LoadStep;
  Progress(ChunkProgressText(kChunkBoxes), 0.0f);
  Log("Reading BBox Chunk...\n");
  ByteReader reader(payload, size);
  uint32_t count = reader.U32();
  if (!reader.Ok()) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", 0u);
    return platform::E_FAIL;
  }
  if (count == 0) {
    Log("Finish Reading BBox Chunk...\n");
    // An empty chunk replaces boxes from an earlier one, whereas a refused chunk leaves m_Boxes as
    // it was.
    m_Boxes.clear();
    return platform::S_OK;
  }
  // Box i needs 4 + (i + 1) x 152 bytes; the count is checked against the payload before
  // anything is allocated.
  uint32_t whole = (size - 4) / kBoxRecordSize;
  // A payload of 460 bytes has room for (460 - 4) / 152 = 3 boxes, so a count of 4 is refused and
  // 3 is logged. The subtraction cannot wrap, because the count was read successfully and size is
  // therefore at least 4.
  if (count > whole) {
    Log("\tERROR:: Failed to finish reading chunk, read until index %u", whole);
    return platform::E_FAIL;
  }
  m_Boxes.assign(count, SceneBox{});
  for (SceneBox& box : m_Boxes) {
    box.id = reader.U32();
    // These 64 bytes are not kept, but they belong to the 152-byte record and must be passed for
    // the following fields to line up.
    reader.Skip(64);
    box.half = {reader.F32(), reader.F32(), reader.F32()};
    for (auto& row : box.world.m) {
      for (float& v : row) v = reader.F32();
    }
    box.mask = reader.U32();
    box.value = reader.U32();
  }
  // A fog box naming a fog type the list lacks would give black fog at distance 0 inside it.
  const CBRG_FogManager* fog = m_pHost != nullptr ? m_pHost->WorldFog() : nullptr;
  // This pass just reports. The box keeps its value, and SetupFog repeats the Contains test when
  // the camera is inside it. Boxes outside the fog category, or with value 0, are not checked.
  for (const SceneBox& box : m_Boxes) {
    if ((box.mask & kFogBoxCategory) == 0 || box.value == 0 || fog == nullptr || fog->Contains(box.value)) continue;
    Log("ERROR:: Fog box %u names fog type %u, which is not in the fog list (%u types)! Using the scene's fog there.\n",
        box.id, box.value, fog->Count());
  }
  Progress(ChunkProgressText(kChunkBoxes), 100.0f);
  Log("Finish Reading BBox Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadEnvironmentChunk(const uint8_t* payload, uint32_t size, uint32_t version) {
  double start = Seconds();
  ++m_LoadStep;
  Log("Reading Environment Chunk...\n");
  Progress(ChunkProgressText(kChunkEnvironment), 0.0f);
  // Read whole first: a refused chunk leaves the engine's tracks and sound as they were.
  EnvironmentChunk env;
  uint32_t badCount = 0;
  switch (ParseEnvironment(payload, size, version, &env, &badCount)) {
    case EnvironmentFault::kCutShort:
      Log("\tERROR:: Environment chunk cut short\n");
      return platform::E_FAIL;
    case EnvironmentFault::kKeysPastChunk:
      Log("\tERROR:: Environment chunk: key list of %u keys runs past the chunk\n", badCount);
      return platform::E_FAIL;
    case EnvironmentFault::kNone:
      break;
  }
  if (m_pHost != nullptr && m_pHost->WorldSound() != nullptr) m_pHost->WorldSound()->SetEnvironment(env.audio);
  for (const EnvironmentChunk::Track& track : env.tracks) {
    // An empty list means no change: the engine's track keeps the keys it already has instead of
    // being cleared.
    if (m_pHost == nullptr || track.keys.empty()) continue;
    const auto count = static_cast<uint32_t>(track.keys.size());
    if (CBRG_TimeOfDayKeys* keys = m_pHost->WorldDayTrack(track.index)) keys->SetKeys(track.keys.data(), count);
    // Before version 13 the list at track 4's place fills 3 and 4.
    if (track.index == 4 && version < 13) {
      if (CBRG_TimeOfDayKeys* three = m_pHost->WorldDayTrack(3)) three->SetKeys(track.keys.data(), count);
    }
  }
  m_Sky = env.sky;
  m_FogId = env.fogId;
  // A fog type the list lacks would give black fog at distance 0: the day's fog colour instead.
  CBRG_FogManager* fog = m_pHost != nullptr ? m_pHost->WorldFog() : nullptr;
  if (m_FogId != 0 && fog != nullptr && !fog->Contains(m_FogId)) {
    Log("ERROR:: Fog type %u is not in the fog list (%u types)! Using the day's fog colour.\n", m_FogId, fog->Count());
    m_FogId = 0;
  }
  std::memcpy(m_OldFog, env.oldFog, sizeof(m_OldFog));
  m_FogEnd = static_cast<float>(env.sky.value3);
  Progress(ChunkProgressText(kChunkEnvironment), 100.0f);
  Log("Finish Reading Environment Chunk...(%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_Scene::ReadLightChunk(const uint8_t* payload, uint32_t size, uint32_t version) {
  ++m_LoadStep;
  Log("Reading Light Chunk...\n");
  Progress(ChunkProgressText(kChunkLights), 0.0f);
  ByteReader reader(payload, size);
  uint32_t count = reader.U32();
  // An empty payload is accepted as a scene without lights, and any lights from an earlier chunk
  // are dropped.
  if (size == 0 || count == 0) {
    m_Lights.clear();
    Progress(ChunkProgressText(kChunkLights), 100.0f);
    Log("Finish Reading Light Chunk...\n");
    return platform::S_OK;
  }
  // Both layouts share 160 bytes; version 6 and later end with four floats (176), older ones with
  // 4 skipped bytes (164). The Skip and read calls below must add up to this size, or each light
  // after the first would be read out of place.
  const uint32_t recordSize = version >= 6 ? 176 : 164;
  if (!reader.Ok() || count > reader.Remaining() / recordSize) {
    Log("\tERROR:: Light chunk holds %u bytes, too few for %u lights\n", size, count);
    return platform::E_FAIL;
  }
  m_Lights.assign(count, SceneLight{});
  for (uint32_t i = 0; i < count; ++i) {
    SceneLight& l = m_Lights[i];
    reader.Skip(64);
    l.m_Type = 1;
    // Ids follow file order starting at 10, so the first light is 10 and the third is 12.
    l.m_Id = 10 + i;
    l.m_Position = {reader.F32(), reader.F32(), reader.F32()};
    float ambient[3] = {reader.F32(), reader.F32(), reader.F32()};
    // The file's ambient is scaled to 30 percent, so 0.5 becomes 0.15. The base copy takes the
    // scaled colour but a fourth component of 0, unlike the base diffuse and specular, which are
    // exact copies.
    l.m_Ambient = {ambient[0] * 0.3f, ambient[1] * 0.3f, ambient[2] * 0.3f, 1.0f};
    l.m_BaseAmbient = {l.m_Ambient.r, l.m_Ambient.g, l.m_Ambient.b, 0.0f};
    l.m_Diffuse = {reader.F32(), reader.F32(), reader.F32(), 1.0f};
    l.m_Specular = {reader.F32(), reader.F32(), reader.F32(), 1.0f};
    l.m_BaseDiffuse = l.m_Diffuse;
    l.m_BaseSpecular = l.m_Specular;
    l.m_Direction = {reader.F32(), reader.F32(), reader.F32()};
    l.m_Range = reader.F32();
    l.m_Falloff = reader.F32();
    l.m_Attenuation0 = reader.F32();
    l.m_Attenuation1 = reader.F32();
    reader.Skip(4);
    // The squared term is derived from the range and not read: a range of 100 gives 0.0001.
    l.m_Attenuation2 = 1.0f / (l.m_Range * l.m_Range);
    l.m_Theta = reader.F32();
    l.m_Phi = reader.F32();
    l.m_Placed = reader.U32();
    l.m_Flags = reader.U32();
    // The flags come near the end of the record, so the attenuation is filled in first and then
    // replaced here for lights that do not use it.
    if ((l.m_Flags & kLightUseAttenuation) == 0) {
      l.m_Attenuation0 = 0.0f;
      l.m_Attenuation1 = 0.001f;
      l.m_Attenuation2 = 0.0f;
    }
    if (version >= 6) {
      // Both window ends are scaled by 3600, so a stored 6.5 becomes 23400. Older files have none
      // of these four values, and such lights keep the defaults of SceneLight.
      l.m_WindowStart = reader.F32() * 3600.0f;
      l.m_WindowEnd = reader.F32() * 3600.0f;
      l.m_Period = reader.F32();
      l.m_OnShare = reader.F32();
    } else {
      reader.Skip(4);
    }
  }
  Progress(ChunkProgressText(kChunkLights), 100.0f);
  Log("Finish Reading Light Chunk...\n");
  return platform::S_OK;
}

// Passes the addresses of elements in the scene's own arrays, so it has to run after all chunks
// are read: a later assign or clear would leave any kept pointer dangling.
void CBRG_Scene::PlaceObjects() {
  double start = Seconds();
  Log("Placing object into the scene...\n");
  for (SceneSound& sound : m_Sounds) AddSound(&sound);
  for (SceneEventObject& event : m_Events) AddEvent(&event);
  for (CBRG_BillboardNode& billboard : m_Billboards) AddBillboard(&billboard);
  for (CBRG_BillboardGroupNode& group : m_Groups) AddObject(&group);
  for (SceneLight& light : m_Lights) {
    // Lights with any other value stay in m_Lights but are not added to the scene.
    if (light.m_Placed == 1) AddLight(&light);
  }
  for (SceneBox& box : m_Boxes) AddCollider(&box);
  Log("Finish placing object! (%f)\n", Seconds() - start);
}

// Draws the objects first and then the billboards, each list sorted nearest first. The lists must
// have been filled for the current view, because the distances stored in the nodes drive both the
// order and the cut-off.
void CBRG_Scene::RenderVisibleObjects() {
  m_Counts.objects = 0;
  m_Counts.billboards = 0;
  auto** objects = reinterpret_cast<CBRG_SceneNode**>(m_VisibleObjects.m_pItems);
  // The sort is stable, so nodes at equal distance keep the order in which they were listed. The
  // scratch buffer is a member so that it can be reused between calls.
  StableSort(
      objects, objects + m_VisibleObjects.m_Count,
      [](const CBRG_SceneNode* a, const CBRG_SceneNode* b) { return a->m_Distance < b->m_Distance; },
      m_ObjectSortScratch);
  CBRG_StateCache* states = m_pRenderer != nullptr ? &m_pRenderer->StateCache() : nullptr;
  for (uint32_t i = 0; i < m_VisibleObjects.m_Count; ++i) {
    CBRG_SceneNode* node = objects[i];
    ++m_Counts.objects;
    // Clears the mark before drawing, so the node can be queued again for a later view.
    node->m_Queued = 0;
    if ((node->m_Flags & kNodeRaisedLevel) != 0 && states != nullptr) {
      // The level is read for each node and put back after its draw, so the raise of 2 affects
      // this node alone and does not add up over several raised nodes.
      int level = states->CurrentProjectionLevel();
      states->SelectProjectionLevel(level + 2);
      node->Render(m_pHost, node->m_Distance);
      states->SelectProjectionLevel(level);
    } else {
      node->Render(m_pHost, node->m_Distance);
    }
  }

  auto** billboards = reinterpret_cast<CBRG_BillboardNode**>(m_VisibleBillboards.m_pItems);
  StableSort(
      billboards, billboards + m_VisibleBillboards.m_Count,
      [](const CBRG_BillboardNode* a, const CBRG_BillboardNode* b) { return a->m_DistanceSq < b->m_DistanceSq; },
      m_BillboardSortScratch);
  float distance = m_pHost != nullptr ? m_pHost->WorldBillboardDistance() : 3500.0f;
  float v = distance * distance;
  for (uint32_t i = 0; i < m_VisibleBillboards.m_Count; ++i) {
    CBRG_BillboardNode* billboard = billboards[i];
    // Cleared before the distance test; a billboard that is skipped would otherwise stay marked as
    // queued.
    billboard->m_Queued = 0;
    // The factor scales the squared limit. With distance 3500 the limit is 12,250,000, and a
    // factor of 2 makes it 24,500,000: a billboard at 4000 (16,000,000) is drawn, one at 5000
    // (25,000,000) is not. Doubling the reach therefore takes a factor of 4.
    float f = v * billboard->m_SizeFactor;
    if (billboard->m_DistanceSq > f) continue;
    ++m_Counts.billboards;
    billboard->Draw(m_pHost, billboard->m_DistanceSq, f);
  }
}

float CBRG_Scene::GetTimeOfDay() { return m_pHost != nullptr ? m_pHost->WorldTimeOfDay() : 0.0f; }

// Picks one fog source in a fixed order: a fog box around the camera, then active weather unless
// sheltered, then the scene's fog type, then the colour of day track 6. It moves two values
// separately, m_FogDistance here and the fog manager's blend, and combines them into the layer's
// start and end.
void CBRG_Scene::SetupFog(LayerRenderStates* level, int32_t sheltered) {
  if (level == nullptr || m_pHost == nullptr) return;
  CBRG_FogManager* fog = m_pHost->WorldFog();
  CBRG_Sky* sky = m_pHost->WorldSky();
  CBRG_TimeOfDayKeys* track6 = m_pHost->WorldDayTrack(6);
  const uint32_t track6Colour = track6 != nullptr ? track6->Colour() : 0xFF000000u;
  // The last row of the inverse view matrix is the camera's position in the world;
  // m_CameraPosition stands in when there is no renderer.
  const CBRG_Vector3 camera = m_pRenderer != nullptr ? m_pRenderer->ViewInverse().GetRow(3) : m_CameraPosition;
  bool weather = false;
  uint32_t box = QueryPoint(camera, kFogBoxCategory);
  // Turning an unknown type into 0 makes the code below treat the camera as outside any fog box.
  if (box != 0 && fog != nullptr && !fog->Contains(box)) box = 0;  // logged at load
  if (box != 0) {
    if (fog != nullptr) fog->SetTarget(box);
    m_FogTarget = 10000.0f;
  } else {
    weather = sky != nullptr && sky->m_WeatherActive != 0 && sheltered == 0;
    if (fog != nullptr) {
      if (weather) {
        fog->SetTargetColour(ScaleColourRgb(track6Colour, sky->m_WeatherLight), 3000.0f);
      } else if (m_FogId != 0) {
        fog->SetTarget(m_FogId);
      } else {
        fog->SetTargetColour(track6Colour, 0.0f);
      }
    }
    m_FogTarget = m_pHost->WorldViewDistance() - 5000.0f;
  }
  // The fog distance follows its target by the engine clock.
  float now = m_pHost->WorldTime();
  // A negative m_FogTime means no earlier time to measure from, so such a call just records the
  // clock. The same happens when the clock has not advanced.
  if (m_FogTime >= 0.0f && now > m_FogTime) {
    float step = (now - m_FogTime) * m_FogRate;
    // The limit stops the move at the target instead of swinging past it: at 9800 with a target of
    // 10000, a step of 500 ends at 10000.
    if (m_FogDistance < m_FogTarget) m_FogDistance = std::min(m_FogDistance + step, m_FogTarget);
    else m_FogDistance = std::max(m_FogDistance - step, m_FogTarget);
  }
  m_FogTime = now;
  FogEntry current = fog != nullptr ? fog->Blend(m_pHost->WorldFrameStep()) : FogEntry{track6Colour, 0.0f};
  float start = 2000.0f - current.m_Distance;
  // In weather, a blended distance of 3000 would put the start at 2000 - 3000 = -1000, which is
  // raised to -300. Other fog sources keep their negative start.
  if (weather && start < -300.0f) start = -300.0f;
  level->fogMode = 1;
  level->fogColourMode = 1;
  level->fogColour = current.m_Colour | 0xFF000000u;
  level->fogRangeMode = 1;
  level->fogVertexMode = 3;  // linear
  level->fogStart = start;
  // The blended distance pulls the end in twice as fast as the start: with m_FogDistance at 10000
  // and a distance of 3000, fog ends at 4000.
  level->fogEnd = m_FogDistance - 2.0f * current.m_Distance;
}

// Uses the description stored by ReadEnvironmentChunk, so that chunk has to be read first. Without
// a host or sky object it fails.
HRESULT CBRG_Scene::CreateSky() {
  CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  if (sky == nullptr) return platform::E_FAIL;
  return sky->Load(m_Sky);
}

HRESULT CBRG_Scene::RenderFadeOut() {
  if (m_pHost == nullptr || m_pRenderer == nullptr) return platform::E_FAIL;
  CBRG_TextureManager& textures = m_pRenderer->TextureManager();
  if (m_pFadeTexture != nullptr) textures.Release(m_pFadeTexture);
  if (m_pFadeShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pFadeShader);
  // Both pointers are cleared before the new texture is made, so if creation fails, Unload does
  // not release the old ones a second time.
  m_pFadeTexture = nullptr;
  m_pFadeShader = nullptr;
  return CreateFadeTexture();
}

// Uses m_pRenderer without a test, so the caller must check it, as RenderFadeOut does. The members
// are set only at the end, which leaves them untouched on either failure.
HRESULT CBRG_Scene::CreateFadeTexture() {
  using namespace platform::gfx;
  auto* record = new TextureRecord;
  platform::StrCopy(record->name, sizeof(record->name), "$BRG$FadeOut");
  record->format = D3DFMT_A8R8G8B8;
  record->flags = 5;
  record->mipLevels = 1;
  record->width = 256;
  record->height = 1;
  record->depth = 32;
  CBRG_TextureManager& textures = m_pRenderer->TextureManager();
  if (platform::Failed(textures.CreateTexture(record, 1))) return platform::E_FAIL;  // the manager frees it
  auto* texture = static_cast<Texture*>(record->texture);
  D3DLOCKED_RECT locked{};
  if (platform::Failed(texture->LockRect(0, &locked, nullptr, 0))) {
    // From here on the manager holds the record, so it is given back through Release and not
    // deleted.
    textures.Release(record);
    return platform::E_FAIL;
  }
  auto* texels = static_cast<uint32_t*>(locked.pBits);
  // White in every texel, with alpha falling from left to right: texel 0 is 0xFFFFFFFF, texel 64
  // is 0xBFFFFFFF and texel 255 is 0x00FFFFFF.
  for (uint32_t i = 0; i < 256; ++i) texels[i] = ((255u - i) << 24) | 0x00FFFFFFu;
  texture->UnlockRect(0);
  m_pFadeTexture = record;
  m_pFadeShader = m_pRenderer->UserShaderCache().Acquire("fadeout.ush");
  return platform::S_OK;
}

// Returns 1 when the flare at offset (0, h, z) from the camera is above it, near the view
// direction and not blocked. The forward vector should have unit length, since the dot product is
// compared as a cosine.
int CBRG_Scene::TestFlare(const CBRG_Vector3& camera, const CBRG_Vector3& forward, float h, float z,
                          float startOffset) {
  // Written as a negated test so that a NaN height is refused along with zero and negative ones.
  if (!(h > 0.0f)) return 0;
  CBRG_Vector3 offset{0.0f, h, z};
  CBRG_Vector3 u = offset;
  u.Normalize();
  float d = CBRG_Vector3::Dot(u, forward);
  // A cosine above 0.8 is an angle of less than about 37 degrees. For h = 5 and z = 12, u is about
  // (0, 0.38, 0.92), so a view along z gives 0.92 and passes.
  if (!(d > 0.8f && d < 1.0f)) return 0;
  CBRG_Vector3 target = camera;
  target += offset;
  CBRG_Vector3 from = camera;
  // Only the start of the segment moves along the ray; the target is still measured from the
  // camera. The sun test starts 7 units out, the moon test at the camera itself.
  from += u * startOffset;
  float distance = m_pHost != nullptr ? m_pHost->WorldViewDistance() : 0.0f;
  // The result is inverted: no hit means visible. A scene without a collision part reports no hit,
  // so nothing there can block a flare.
  return HitTestSegment(from, target, distance) == 0 ? 1 : 0;
}

int CBRG_Scene::TestSunFlare(const CBRG_Vector3& camera, const CBRG_Vector3& forward, float h, float z) {
  return TestFlare(camera, forward, h, z, 7.0f);
}

int CBRG_Scene::TestMoonFlare(const CBRG_Vector3& camera, const CBRG_Vector3& forward, float h, float z) {
  return TestFlare(camera, forward, h, z, 0.0f);
}

// Both kinds answer the segment test and the point query through their collision part.
int CBRG_Scene::HitTestSegment(const CBRG_Vector3& from, const CBRG_Vector3& to, float maxDistance) {
  CBRG_Collision* collision = GetCollision();
  return collision ? collision->HitTestSegment(from, to, maxDistance, 0) : 0;
}

uint32_t CBRG_Scene::QueryPoint(const CBRG_Vector3& point, uint32_t mask) {
  CBRG_Collision* collision = GetCollision();
  if (!collision) return 0;
  CBRG_Matrix m;
  // The collision query takes a matrix, so the point is passed as a pure translation. Without a
  // collision part the answer is 0, which SetupFog reads as no fog box.
  m.SetIdentityTranslation(point);
  return static_cast<uint32_t>(collision->QueryPoint(&m, mask));
}

// Gives shared resources back to the host and renderer first, then clears the scene's arrays. It
// can run more than once, because released pointers are set to null.
void CBRG_Scene::Unload() {
  m_LightSelector.Reset();
  CBRG_Sky* sky = m_pHost != nullptr ? m_pHost->WorldSky() : nullptr;
  if (sky != nullptr) sky->Release();
  if (m_pHost != nullptr) {
    IBRG_WorldSound* sound = m_pHost->WorldSound();
    for (SceneSound& s : m_Sounds) {
      // Instances must be handed over before m_Sounds is cleared below, as the array holds the
      // scene's pointers to them.
      if (sound != nullptr && s.instance != nullptr) sound->CacheSound(s.instance);
      s.instance = nullptr;
    }
  }
  if (m_pRenderer != nullptr) {
    if (m_pFadeTexture != nullptr) m_pRenderer->TextureManager().Release(m_pFadeTexture);
    if (m_pFadeShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pFadeShader);
  }
  m_pFadeTexture = nullptr;
  m_pFadeShader = nullptr;
  m_Groups.clear();
  m_Sounds.clear();
  m_Events.clear();
  m_Boxes.clear();
  m_Lights.clear();
  m_Billboards.clear();
  m_Batches.Free();
  // These lists can refer to elements of the arrays just cleared, so their counts go to zero to
  // keep RenderVisibleObjects from following old pointers.
  m_VisibleObjects.m_Count = 0;
  m_VisibleBillboards.m_Count = 0;
  m_SeenSounds.m_Count = 0;
  m_FiredEvents.m_Count = 0;
  m_LoadStep = 0;
  m_Loaded = 0;
}
