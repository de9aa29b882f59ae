// The character manager: loaders, the placing tail, caches, release, precaching, appearance
// changes and moves.
#include "engine/model/Character.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "foundation/Log.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "engine/world/Scene.h"
#include "engine/world/UsageStats.h"
#include "engine/world/VFXManager.h"
#include "platform/crash/Crash.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Appearance id fields.
uint32_t PCTypeOf(uint32_t id) { return id & 15; }
// From the low end the id holds the type in 4 bits, head 5, head set 5, body 5, body set 5, hair
// set 3 and hair 5, which fills all 32 bits.
int32_t HeadOf(uint32_t id) { return static_cast<int32_t>((id >> 4) & 31); }
int32_t HeadSetOf(uint32_t id) { return static_cast<int32_t>((id >> 9) & 31); }
int32_t BodyOf(uint32_t id) { return static_cast<int32_t>((id >> 14) & 31); }
int32_t BodySetOf(uint32_t id) { return static_cast<int32_t>((id >> 19) & 31); }
int32_t HairSetOf(uint32_t id) { return static_cast<int32_t>((id >> 24) & 7); }
int32_t HairOf(uint32_t id) { return static_cast<int32_t>((id >> 27) & 31); }

// Keeps a null name from reaching a %s in the log calls.
const char* Text(const char* name) { return name != nullptr ? name : "(null)"; }

}  // namespace

// ---- Cache index ------------------------------------------------------------------------------

void CBRG_Character::CacheIndex::Remove(CBRG_CharHandle* handle) {
  // The bucket is found from the id, so a handle's m_Id must not change while it is indexed. The
  // mask reaches every bucket only if kBuckets is a power of two.
  auto& bucket = buckets[handle->m_Id & (kBuckets - 1)];
  bucket.erase(std::remove(bucket.begin(), bucket.end(), handle), bucket.end());
}

// Several cached handles may share an id; the first one in the bucket is returned, and it stays
// indexed.
CBRG_CharHandle* CBRG_Character::CacheIndex::Find(uint32_t id) const {
  for (CBRG_CharHandle* handle : buckets[id & (kBuckets - 1)])
    if (handle->m_Id == id) return handle;
  return nullptr;
}

void CBRG_Character::CacheIndex::Clear() {
  for (auto& bucket : buckets) bucket.clear();
}

// ---- Construction ----------------------------------------------------------------------------

CBRG_Character::CBRG_Character() = default;

CBRG_Character::~CBRG_Character() {
  // The engine's members may be gone by now: no log, no scene.
  m_pHost = nullptr;
  m_pLog = nullptr;
  // With the host cleared, RemoveFromScene does nothing, so the live and cached handles are simply
  // deleted.
  ClearCache(1);
}

// m_pLog is used only without a host; a host that returns no log silences the output.
void CBRG_Character::Log(const char* format, ...) const {
  CBRG_Log* log = m_pHost != nullptr ? m_pHost->CharacterLog() : m_pLog;
  if (log == nullptr) return;
  va_list args;
  va_start(args, format);
  log->PrintV(format, args);
  va_end(args);
}

// Switches the renderer's texture reduction around a load. Each Downsample(true) needs a
// Downsample(false) on every way out, or textures loaded later would be reduced too. A level of 0
// leaves the renderer as it is.
void CBRG_Character::Downsample(bool on) {
  CBRG_MeshManager* meshes = m_pHost != nullptr ? m_pHost->CharacterMeshes() : nullptr;
  CBRG_Renderer* renderer = meshes != nullptr ? meshes->Renderer() : nullptr;
  if (renderer == nullptr) return;
  const uint32_t level = m_pHost->CharacterDownsample();
  if (!on) {
    renderer->SetTextureReduction(0);
  } else if (level != 0) {
    renderer->SetTextureReduction(level);
  }
}

// Uses the host unchecked, so the loaders return early when there is none. It runs on new
// characters before their first load; cached ones keep what they were given.
void CBRG_Character::Prepare(CBRG_CharBase* character) const {
  character->SetManagers(m_pHost->CharacterMeshes(), m_pHost->CharacterEffects(), m_pHost->CharacterCommands());
}

// A list that fails to load is only logged and the result is still S_OK, so callers can't learn of
// a failure from it.
platform::HRESULT CBRG_Character::LoadItemLists(const char* fileName, CBRG_FileSystem* fileSystem) {
  for (uint32_t type = 0; type < CBRG_PCList::kTypeCount; ++type) {
    const char* name = m_PCTypes.Type(type).itemList;
    if (platform::Failed(m_PCItems[type].Load(name, fileSystem)))
      Log("WARNING:: Failed to load PC Itemlist (%s)!\n", name);
  }
  if (platform::Failed(m_Items.Load(fileName, fileSystem)))
    Log("WARNING:: Failed to load NPC Itemlist (%s)!\n", Text(fileName));
  return S_OK;
}

// ---- Lists -----------------------------------------------------------------------------------

bool CBRG_Character::IsLive(const CBRG_CharHandle* handle) const {
  // Looks up the pointer's value without reading through it, so a handle that has already been
  // deleted can be tested too.
  return handle != nullptr && m_LiveSet.count(handle) != 0;
}

// Compares addresses only and never reads through sceneNode, so a stale value gives null unless a
// live node now has that address.
CBRG_CharHandle* CBRG_Character::FindByNode(uintptr_t sceneNode) const {
  for (CBRG_CharHandle* handle : m_Live)
    if (reinterpret_cast<uintptr_t>(&handle->m_Node) == sceneNode) return handle;
  return nullptr;
}

// With alsoMPC the player's own character matches as well, whatever type was asked for.
CBRG_CharHandle* CBRG_Character::FindLive(int32_t type, uint32_t id, bool alsoMPC) const {
  for (CBRG_CharHandle* handle : m_Live) {
    if (handle->m_Id == id && (handle->m_Type == type || (alsoMPC && handle->m_Type == kCharHandleMPC))) return handle;
  }
  return nullptr;
}

// Compares just the low four bits of the id, so a character with another head or body still
// matches. LoadPCParts needs no more than that to share action tables.
CBRG_CharHandle* CBRG_Character::FindLiveOfPCType(uint32_t pcType) const {
  for (CBRG_CharHandle* handle : m_Live) {
    if ((handle->m_Type == kCharHandlePC || handle->m_Type == kCharHandleMPC) && PCTypeOf(handle->m_Id) == pcType)
      return handle;
  }
  return nullptr;
}

// Takes the handle out of both the index and the list, and the caller then owns it. Leaving it in
// either would let the cache hand out or delete a character that is in use.
CBRG_CharHandle* CBRG_Character::TakeCached(Cache& cache, CacheIndex& index, uint32_t id) {
  CBRG_CharHandle* handle = index.Find(id);
  if (handle == nullptr) return nullptr;
  index.Remove(handle);
  cache.remove(handle);
  return handle;
}

// m_Live and m_LiveSet must hold the same handles: the list gives the order to walk, the set the
// quick test in IsLive.
void CBRG_Character::Unlink(CBRG_CharHandle* handle) {
  m_Live.remove(handle);
  m_LiveSet.erase(handle);
}

void CBRG_Character::RemoveFromScene(CBRG_CharHandle* handle) const {
  CBRG_Scene* scene = m_pHost != nullptr ? m_pHost->CharacterScene() : nullptr;
  if (scene != nullptr && scene->m_Loaded != 0) scene->RemoveObject(&handle->m_Node);
}

// ---- Placing ---------------------------------------------------------------------------------

void CBRG_Character::Place(CBRG_CharHandle* handle, const CBRG_Matrix& matrix, int32_t addToScene, bool firstSteps,
                           bool lastSteps) {
  // Placing comes in two halves so that LoadNPC can attach the weapon between them. The first
  // makes the handle live and positions it; the second resets the state, starts the idle action
  // and adds the node to the scene.
  CBRG_CharBase* character = handle->m_pCharacter;
  if (firstSteps) {
    m_Live.push_back(handle);
    m_LiveSet.insert(handle);
    CBRG_CharNode& node = handle->m_Node;
    node.Init();
    node.m_Kind = kKindCharacter;
    node.m_Type = kNodeBox;  // rays (picking) meet the character's box; it has no collision mesh
    node.m_pOwner = character;
    node.m_pCharacter = character;
    node.m_pVisibleList = m_pHost->CharacterVisibleList();
    // Set again here because a handle from the cache does not pass through Prepare.
    character->m_pMessManager = m_pHost->CharacterCommands();
    // This small box remains when the character has no model, so that the node's sizes are never
    // zero.
    float box[6] = {0.0f, 0.0f, 0.0f, 0.1f, 0.1f, 0.1f};
    if (CBRG_AnimModel* model = character->m_pModel) {
      // The box comes from clip 1 when there are several clips, from clip 0 when there is one, and
      // from the model itself when there are none.
      const int32_t clips = character->ClipCount();
      const float* source = model->GetClipBox(clips > 1 ? 1u : 0u);
      if (clips == 0) {
        std::copy(model->m_BoxCentre, model->m_BoxCentre + 3, box);
        std::copy(model->m_BoxHalf, model->m_BoxHalf + 3, box + 3);
      } else {
        std::copy(source, source + 6, box);
      }
    }
    node.m_HalfExtents = CBRG_Vector3{box[3], box[4], box[5]};
    // For half sizes 20, 50 and 20 this gives 85, and the doubling below makes it 170. The box's
    // corner is about 57 from its centre.
    node.m_Radius = std::max({box[3], box[4], box[5]}) * 1.7f;
    node.m_World = matrix;
    CBRG_Vector3 centre;
    // The box centre is in the model's frame, so it is rotated first and moved by the matrix
    // position afterwards.
    Vec3RotateByMatrix(&centre, matrix, CBRG_Vector3{box[0], box[1], box[2]});
    node.m_Centre = centre + matrix.GetRow(3);
    // m_InvWorld must follow every change of m_World: the node's GetBoundingBox uses it to bring
    // the drawn box into the node's frame.
    matrix.Inverse(&node.m_InvWorld);
    character->SetTransform(matrix);
    node.m_Radius *= 2.0f;
  }
  if (lastSteps) {
    const float now = m_pHost->CharacterTime();
    character->ResetState();
    // Brings the character's clock to the current time before action 0 is started at that same
    // time.
    character->m_AnimTimer.Update(now);
    // The player's own character gets no mode or action here.
    if (handle->m_Type != kCharHandleMPC) {
      character->SetMode(0, -1.0f);
      character->PlayActionEx(0, now, 0, 0, 0);
    }
    CBRG_Scene* scene = m_pHost->CharacterScene();
    // Precaching passes 0, so its characters never enter the scene.
    if (addToScene != 0 && scene != nullptr) {
      handle->m_Node.m_pCollision = scene->GetCollision();  // rays through the scene meet its box
      scene->AddObject(&handle->m_Node);
    }
  }
}

// ---- Loaders ---------------------------------------------------------------------------------

CBRG_CharHandle* CBRG_Character::LoadNPC(uint32_t id, const CBRG_Matrix& matrix, int32_t addToScene) {
  if (m_pHost == nullptr) return nullptr;
  Log("Loading NPC (%u)...", id);
  // Counted before the cache is tried, so requests served from the cache count as well. The bound
  // keeps ids without a counter out.
  if (id < CBRG_UsageStats::kIds && m_pHost->CharacterNPCUsage() != nullptr) m_pHost->CharacterNPCUsage()->Count(id);
  CBRG_CharHandle* handle = TakeCached(m_NPCCache, m_NPCIndex, id);
  if (handle == nullptr) {
    // Until release() below, the unique_ptr owns the handle, so each failing return also frees the
    // half-loaded character.
    auto made = std::make_unique<CBRG_NPCHandle>();
    made->m_Id = id;
    CBRG_CharBase& character = made->m_Character;
    Prepare(&character);
    Downsample(true);
    // The common way out on failure: it logs, ends the texture reduction and returns null. A null
    // message means the error has been logged already.
    const auto fail = [&](const char* message) -> CBRG_CharHandle* {
      if (message != nullptr) Log(message, id);
      Downsample(false);
      return nullptr;
    };
    const NPCType* type = id < m_NPCTypes.Count() ? &m_NPCTypes.Type(id) : nullptr;
    // A live NPC with the same id supplies what would otherwise come from the model, animation and
    // list files. The setup is still loaded afterwards in both cases.
    if (CBRG_CharHandle* live = FindLive(kCharHandleNPC, id, false)) {
      if (character.CopyFrom(live->m_pCharacter) != S_OK) return fail("\nERROR:: Cannot Load NPC Mesh File (ID=%u)!\n");
    } else {
      if (type == nullptr) {
        Log("\nERROR:: Invalide ID!\n");
        return fail(nullptr);
      }
      Log("\tLoading Model (%s)", type->model);
      if (character.LoadModel(type->model) != S_OK) return fail("\nERROR:: Cannot Load NPC Mesh File (ID=%u)!\n");
      Log("\tLoading Anim (%s)", type->animation);
      if (character.LoadAnimation(type->animation) != S_OK)
        return fail("\nERROR:: Cannot Load NPC Animation File (ID=%u)!\n");
      Log("\tLoading Action and Anim List (%s, %s)", type->actionList, type->animList);
      if (character.LoadActionAndAnimList(type->actionList, type->animList) != S_OK)
        return fail("\nERROR:: Cannot Load NPC Anim and Action File (ID=%u)!\n");
    }
    // The copying branch does not test the type record, so it has to be tested here before its
    // setup name is read.
    if (type == nullptr) return fail("\nERROR:: Cannot Load NPC Setup File (ID=%u)!\n");
    Log("\tLoading BXD (%s)", type->setup);
    if (character.LoadSetup(type->setup) != S_OK) return fail("\nERROR:: Cannot Load NPC Setup File (ID=%u)!\n");
    character.m_pModel->SetMaterialSet(static_cast<int32_t>(type->materialSet));
    Downsample(false);
    handle = made.release();
  }
  Log("Done!\n");
  m_pHost->CharacterLoadTiming("NPC", id);
  // Only the first half, so the character is live and has its transform before the weapon is
  // attached.
  Place(handle, matrix, addToScene, true, false);
  // Weapon 0 means none, and an id without a type record counts as none too. The attachment is
  // made for cached NPCs as well, because ReleaseHandle detached everything.
  const uint32_t weapon = id < m_NPCTypes.Count() ? m_NPCTypes.Type(id).weapon : 0;
  if (weapon != 0) {
    if (weapon >= m_Items.Count()) {
      Log("\nERROR:: Cannot Load NPC Weapon (ID=%u> %u) for %u!\n", weapon, m_Items.Count(), id);
    } else if (m_Items.Type(weapon).mesh[0] == '\0') {
      Log("\nERROR:: Cannot Load NPC Weapon (ID=%u> %u) for %u as MeshName=NULL!\n", weapon, m_Items.Count(), id);
    } else {
      const NPCItem& item = m_Items.Type(weapon);
      const CBRG_Vector3 zero{0.0f, 0.0f, 0.0f};
      // The NPC's id serves as the slot number. A failure is only logged, and the NPC then appears
      // without its weapon.
      if (handle->m_pCharacter->AttachMesh(item.mesh, item.attach, static_cast<int32_t>(id), item.scale, zero, zero,
                                           nullptr) != S_OK)
        Log("\nERROR:: Failed to attach NPC Weapon (ID=%u> %u) for %u as MeshName=NULL!\n", weapon, m_Items.Count(),
            id);
    }
  }
  handle->m_pCharacter->m_DontRenderChar = 0;
  Place(handle, matrix, addToScene, false, true);
  return handle;
}

// Each part takes its set from its own field of the id. The null checks matter because LoadPCParts
// accepts a character whose head or hair failed to load.
void CBRG_Character::ApplyMaterialSets(CBRG_PCModel* pc, uint32_t id) const {
  if (pc->m_pHeadModel != nullptr) pc->m_pHeadModel->SetMaterialSet(HeadSetOf(id));
  if (pc->m_pModel != nullptr) pc->m_pModel->SetMaterialSet(BodySetOf(id));
  if (pc->m_pHairModel != nullptr) pc->m_pHairModel->SetMaterialSet(HairSetOf(id));
}

// Falls back to 0 just as LoadPCParts does, so the setup belongs to the body that was really
// loaded: body 7 of a type with five bodies gives 0 in both places.
int32_t CBRG_Character::BodyIndex(uint32_t id) const {
  const int32_t body = BodyOf(id);
  return body < m_PCTypes.Type(PCTypeOf(id)).BodyCount() ? body : 0;
}

// The body, the animation and the action lists are required, and false tells the caller to drop
// the character. Missing hair or a missing head is only logged.
bool CBRG_Character::LoadPCParts(CBRG_PCModel* pc, uint32_t id, bool mpc) {
  const uint32_t type = PCTypeOf(id);
  const PCType& record = m_PCTypes.Type(type);
  int32_t body = BodyOf(id);
  Log(mpc ? "\tLoading MPC Model (%s)" : "\tLoading PC Model (%s)", Text(m_PCTypes.GetBodyName(type, body)));
  if (body >= record.BodyCount()) {
    Log("\nERROR:: BodyCount (%d) < Index (%d) defaulting to 0\n", record.BodyCount(), body);
    body = 0;
  }
  if (pc->LoadModel(m_PCTypes.GetBodyName(type, body)) != S_OK) {
    Log(mpc ? "\nERROR:: Cannot Load MPC PC Body Mesh File (ID=%u)!\n"
            : "\nERROR:: Cannot Load PC Body Mesh File (ID=%u)!\n",
        id);
    return false;
  }
  int32_t hair = HairOf(id);
  Log("\tLoading Hair Model (%s)", Text(m_PCTypes.GetHairName(type, hair)));
  if (hair >= record.HairCount()) {
    Log("\nERROR:: HairCount (%d) < Index (%d) defaulting to 0\n", record.HairCount(), hair);
    hair = 0;
  }
  const char* hairName = m_PCTypes.GetHairName(type, hair);
  // The name NOHAIR stands for a character without hair, so not loading a model for it is no
  // error.
  if (pc->LoadHairModel(hairName) != S_OK && (hairName == nullptr || std::strcmp(hairName, "NOHAIR") != 0))
    Log(mpc ? "\nERROR:: Cannot Load MPC PC Hair File (ID=%u)!\n" : "\nERROR:: Cannot Load PC PC Hair File (ID=%u)!\n",
        id);
  int32_t head = HeadOf(id);
  Log("\tLoading Head Model (%s)", Text(m_PCTypes.GetHeadName(type, head)));
  if (head >= record.HeadCount()) {
    Log("\nERROR:: HeadCount (%d) < Index (%d) defaulting to 0\n", record.HeadCount(), head);
    head = 0;
  }
  if (pc->LoadHeadModel(m_PCTypes.GetHeadName(type, head)) != S_OK)
    Log(mpc ? "\nERROR:: Cannot Load MPC PC Head File (ID=%u)!\n" : "\nERROR:: Cannot Load PC Head File (ID=%u)!\n",
        id);
  Log("\tLoading Anim (%s)", record.animation);
  if (pc->LoadAnimation(record.animation) != S_OK) {
    Log(mpc ? "\nERROR:: Cannot Load MPC PC Animation File (ID=%u)!\n"
            : "\nERROR:: Cannot Load PC Animation File (ID=%u)!\n",
        id);
    return false;
  }
  // The action table and clip data are copied from a live character of the same type, which saves
  // reading and parsing the lists. The player's own character always reads the files.
  CBRG_CharHandle* sameType = mpc ? nullptr : FindLiveOfPCType(type);
  if (sameType != nullptr) {
    pc->CopyActionTable(sameType->m_pCharacter);
    pc->CopyAnimInfo(sameType->m_pCharacter);
  } else {
    Log("\tLoading Action And Anim (%s, %s)", record.actionList, record.animList);
    if (pc->LoadActionAndAnimList(record.actionList, record.animList) != S_OK) {
      Log(mpc ? "\nERROR:: Cannot Load MPC PC Anim and Action File (ID=%u)!\n"
              : "\nERROR:: Cannot Load PC Anim and Action File (ID=%u)!\n",
          id);
      return false;
    }
  }
  return true;
}

CBRG_CharHandle* CBRG_Character::LoadPC(uint32_t id, const CBRG_Matrix& matrix, int32_t addToScene) {
  if (m_pHost == nullptr) return nullptr;
  Log("Loading PC (%u)...", id);
  CBRG_CharHandle* handle = TakeCached(m_PCCache, m_PCIndex, id);
  // Switched on even for a handle from the cache, so both that path and a fresh load end with the
  // Downsample(false) below.
  Downsample(true);
  if (handle == nullptr) {
    auto made = std::make_unique<CBRG_PCHandle>();
    made->m_Id = id;
    CBRG_PCModel& pc = made->m_Character;
    Prepare(&pc);
    const uint32_t type = PCTypeOf(id);
    // The player's own character may be the source too. The cast below holds for both types, since
    // each contains a CBRG_PCModel.
    CBRG_CharHandle* live = FindLive(kCharHandlePC, id, true);
    bool ok = live != nullptr ? pc.CopyFromPC(static_cast<CBRG_PCModel*>(live->m_pCharacter)) == S_OK
                              : LoadPCParts(&pc, id, false);
    if (ok) {
      // BodyIndex rather than the raw field, so that an id with a body out of range still finds
      // the setup of body 0.
      const char* setup = m_PCTypes.GetSetupName(type, BodyIndex(id));
      Log("\tLoading BXD (%s)", Text(setup));
      ok = pc.LoadSetup(setup) == S_OK;
      if (!ok) Log("\nERROR:: Cannot Load PC Setup File (ID=%u)!\n", id);
    }
    if (!ok) {
      Downsample(false);
      return nullptr;
    }
    handle = made.release();
  }
  m_pHost->CharacterLoadTiming("PC", id);
  Log("Done!\n");
  // Runs for cached characters as well, so the sets shown match the id on either path.
  ApplyMaterialSets(static_cast<CBRG_PCModel*>(handle->m_pCharacter), id);
  Downsample(false);
  Place(handle, matrix, addToScene, true, true);
  return handle;
}

CBRG_CharHandle* CBRG_Character::LoadMPC(uint32_t id, const CBRG_Matrix& matrix, int32_t addToScene) {
  if (m_pHost == nullptr) return nullptr;
  auto made = std::make_unique<CBRG_MPCHandle>();
  made->m_Id = id;
  Log("Loading MPC (%u)...", id);
  const PCType& record = m_PCTypes.Type(PCTypeOf(id));
  // Stricter than LoadPC: a body or head out of range is refused instead of replaced by 0. Hair is
  // not tested and may still fall back in LoadPCParts. Returning before Downsample(true) leaves
  // nothing to undo.
  if (BodyOf(id) >= record.BodyCount() || HeadOf(id) >= record.HeadCount() || BodyOf(id) >= record.SetupCount())
    return nullptr;
  CBRG_ControlledCharacter& own = made->m_Character;
  Prepare(&own);
  Downsample(true);
  bool ok = true;
  // Uses Find and not TakeCached: the cached character is only copied from and stays in the cache.
  // The player's own handle is always a new one.
  if (CBRG_CharHandle* cached = m_PCIndex.Find(id)) {
    ok = own.CopyFromPC(static_cast<CBRG_PCModel*>(cached->m_pCharacter)) == S_OK;
  } else {
    ok = LoadPCParts(&own, id, true);
  }
  if (ok) {
    const char* setup = m_PCTypes.GetSetupName(PCTypeOf(id), BodyOf(id));
    Log("\tLoading BXD (%s)", Text(setup));
    ok = own.LoadSetup(setup) == S_OK;
    if (!ok) Log("\nERROR:: Cannot Load MPC PC Setup File (ID=%u)!\n", id);
  }
  if (!ok) {
    Downsample(false);
    return nullptr;
  }
  Log("Done!\n");
  ApplyMaterialSets(&own, id);
  CBRG_CharHandle* handle = made.release();
  Place(handle, matrix, addToScene, true, true);
  Downsample(false);
  return handle;
}

// ---- Release ---------------------------------------------------------------------------------

void CBRG_Character::ReleaseHandle(CBRG_CharHandle* handle, int32_t remove) {
  platform::CrashPlace place("CBRG_Character::ReleaseHandle", __FILE__, __LINE__);
  // A second release of the same handle ends here, since the first one took it off the live set.
  if (!IsLive(handle)) {
    // Only a handle the manager still holds (a cached one) is read; any other pointer may be
    // gone already.
    const bool cached =
        handle != nullptr && (std::find(m_PCCache.begin(), m_PCCache.end(), handle) != m_PCCache.end() ||
                              std::find(m_NPCCache.begin(), m_NPCCache.end(), handle) != m_NPCCache.end());
    Log("ERROR:: Trying to delete pCHandle not in list!\n");
    Log("ERROR:: \t Type = %u, ID = %u", cached ? static_cast<uint32_t>(handle->m_Type) : 0xFFFFFFFFu,
        cached ? handle->m_Id : 0xFFFFFFFFu);
    return;
  }
  // Precaching passes 0 because its handles were never added to the scene.
  if (remove != 0) RemoveFromScene(handle);
  CBRG_CharBase* character = handle->m_pCharacter;
  // Attachments, effects, alpha and the hidden flag are cleared so that the next load with this id
  // gets a plain character.
  character->DetachAll();
  character->RemoveEffects();
  character->m_Alpha = 1.0f;
  character->m_DontRenderChar = 0;
  Unlink(handle);
  // The pool's record goes with the release: a cached character loaded again by an engine
  // command belongs to no pool record until the pool attaches one.
  handle->m_pObjectHandle = nullptr;
  // The player's own character is never cached, so the handle is invalid for the caller after
  // this.
  if (handle->m_Type == kCharHandleMPC) {
    delete handle;
    return;
  }
  Cache& cache = handle->m_Type == kCharHandleNPC ? m_NPCCache : m_PCCache;
  CacheIndex& index = handle->m_Type == kCharHandleNPC ? m_NPCIndex : m_PCIndex;
  // The newest release goes to the front and TakeCached removes what is used again, so the back
  // holds the character released longest ago.
  cache.push_front(handle);
  index.Add(handle);
  // Each release adds one handle, so removing one is enough to return to the limit. It has to
  // leave the index before it is deleted, or Find would return a dead pointer.
  if (cache.size() > kCacheSize) {
    CBRG_CharHandle* oldest = cache.back();
    cache.pop_back();
    index.Remove(oldest);
    delete oldest;
  }
}

// Each release unlinks the front handle, which ends the loop. Unlike ClearCache it moves PCs and
// NPCs into their caches and deletes only the player's own character.
void CBRG_Character::DeleteAllHandles() {
  while (!m_Live.empty()) ReleaseHandle(m_Live.front(), 1);
}

// Live handles are deleted outright and do not pass through the caches. With everything at 0 the
// cached characters are kept.
void CBRG_Character::ClearCache(int32_t everything) {
  platform::CrashPlace place("CBRG_Character::ClearCache", __FILE__, __LINE__);
  while (!m_Live.empty()) {
    CBRG_CharHandle* handle = m_Live.front();
    RemoveFromScene(handle);
    m_Live.pop_front();
    m_LiveSet.erase(handle);
    delete handle;
  }
  if (everything == 0) return;
  // The indexes hold plain pointers to the handles deleted below, so they are emptied first.
  m_PCIndex.Clear();
  m_NPCIndex.Clear();
  Log("Clearing characters cache...");
  for (Cache* cache : {&m_PCCache, &m_NPCCache}) {
    for (CBRG_CharHandle* handle : *cache) delete handle;
    cache->clear();
  }
  Log("Done!\n");
}

// ---- Precaching ------------------------------------------------------------------------------

void CBRG_Character::PrecacheNPC() {
  Log("***Precaching NPC...\n");
  int32_t visited = 0;
  const CBRG_UsageStats* usage = m_pHost != nullptr ? m_pHost->CharacterNPCUsage() : nullptr;
  if (usage != nullptr) {
    const CBRG_Matrix identity;
    // Stops after as many entries as the cache can hold or at the first one with a count of 0.
    // visited counts attempts, including loads that failed.
    for (uint32_t i = 0; i < kCacheSize && usage->Sorted()[i].m_Count != 0; ++i, ++visited) {
      // Loading and releasing at once leaves the character in the cache, ready for the first real
      // request.
      if (CBRG_CharHandle* handle = LoadNPC(usage->Sorted()[i].m_Id, identity, 0)) ReleaseHandle(handle, 0);
    }
  }
  Log("***Finish Precaching NPC (%d)...\n", visited);
}

void CBRG_Character::PrecachePC() {
  Log("***Precaching PC...\n");
  const CBRG_Matrix identity;
  for (uint32_t type = 0; type < 2; ++type) {
    const PCType& record = m_PCTypes.Type(type);
    // The limit of 32 matches the five-bit id fields. Counting down releases the low numbers last,
    // so within a type they are the newest in the cache and the last to be dropped.
    for (int32_t head = std::min(record.HeadCount(), 32) - 1; head >= 0; --head) {
      for (int32_t body = std::min(record.BodyCount(), 32) - 1; body >= 0; --body) {
        // Type 1, head 2 and body 3 give 1 + 32 + 49152 = 49185. Hair and the material sets stay
        // 0, so only requests for exactly such ids find these entries.
        const uint32_t id = type | static_cast<uint32_t>(head) << 4 | static_cast<uint32_t>(body) << 14;
        if (CBRG_CharHandle* handle = LoadPC(id, identity, 0)) ReleaseHandle(handle, 0);
      }
    }
  }
  Log("***Finish Precaching PC...\n");
}

// ---- Appearance --------------------------------------------------------------------------------

HRESULT CBRG_Character::ChangePCAppearance(CBRG_CharHandle* handle, uint32_t appearance) {
  // NPCs are refused because the cast below needs a character that is a CBRG_PCModel.
  if (handle == nullptr || (handle->m_Type != kCharHandlePC && handle->m_Type != kCharHandleMPC)) return E_FAIL;
  const uint32_t old = handle->m_Id;
  if (appearance == old) return S_OK;
  auto* pc = static_cast<CBRG_PCModel*>(handle->m_pCharacter);
  const uint32_t newType = PCTypeOf(appearance);
  const uint32_t oldType = PCTypeOf(old);
  // Takes the list's reader as a member pointer, so the same helper serves bodies, heads, hair and
  // setups.
  const auto part = [this](const char* (CBRG_PCList::*reader)(uint32_t, int32_t) const, uint32_t type, int32_t index) {
    return (m_PCTypes.*reader)(type, index);
  };
  Downsample(true);
  // Puts the old parts back so that the handle's id describes what is shown.
  const auto rollback = [&](bool body, bool head, bool hair) {
    // The flags name the parts touched so far, including the one that just failed to load. The
    // setup and the material sets are restored in each case. It always returns E_FAIL, so callers
    // can return its result directly.
    if (body && pc->LoadModel(part(&CBRG_PCList::GetBodyName, oldType, BodyOf(old))) != S_OK)
      Log("\nERROR:: Cannot Load PC Body Mesh File (ID=%u)!\n", old);
    if (head && pc->LoadHeadModel(part(&CBRG_PCList::GetHeadName, oldType, HeadOf(old))) != S_OK)
      Log("\nERROR:: Cannot Load PC Head File (ID=%u)!\n", old);
    if (hair) pc->LoadHairModel(part(&CBRG_PCList::GetHairName, oldType, HairOf(old)));
    pc->LoadSetup(part(&CBRG_PCList::GetSetupName, oldType, BodyOf(old)));
    ApplyMaterialSets(pc, old);
    Downsample(false);
    return E_FAIL;
  };
  if (pc->LoadModel(part(&CBRG_PCList::GetBodyName, newType, BodyOf(appearance))) != S_OK) {
    Log("\nERROR:: Cannot Load PC Body Mesh File (ID=%u)!\n", appearance);
    return rollback(true, false, false);
  }
  if (pc->LoadHeadModel(part(&CBRG_PCList::GetHeadName, newType, HeadOf(appearance))) != S_OK) {
    Log("\nERROR:: Cannot Load PC Head File (ID=%u)!\n", appearance);
    return rollback(true, true, false);
  }
  const char* hair = part(&CBRG_PCList::GetHairName, newType, HairOf(appearance));
  // Hair that fails to load does not undo the change; it is logged, unless the name is NOHAIR.
  const bool hairChanged = pc->LoadHairModel(hair) == S_OK;
  if (!hairChanged && (hair == nullptr || std::strcmp(hair, "NOHAIR") != 0))
    Log("\nERROR:: Cannot Load PC Hair File (ID=%u)!\n", appearance);
  if (pc->LoadSetup(part(&CBRG_PCList::GetSetupName, newType, BodyOf(appearance))) != S_OK) {
    Log("\nERROR:: Cannot Load PC Body Mesh File (ID=%u)!\n", appearance);
    return rollback(true, true, true);
  }
  ApplyMaterialSets(pc, appearance);
  Downsample(false);
  // The id changes only after the required parts have loaded, so after a failure it still names
  // the old appearance that rollback restored.
  handle->m_Id = appearance;
  return S_OK;
}

// ---- Moves and the pool's view ---------------------------------------------------------------

void CBRG_Character::SetHandleTransform(CBRG_CharHandle* handle, const CBRG_Matrix& matrix) {
  CBRG_Scene* scene = m_pHost != nullptr ? m_pHost->CharacterScene() : nullptr;
  if (scene == nullptr || handle == nullptr) return;
  CBRG_CharBase* character = handle->m_pCharacter;
  // The three axis rows are taken over at once, however small the move. Row 3, the position, is
  // left to SetTransform below.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) character->m_Matrix.m[r][c] = matrix.m[r][c];
  CBRG_CharNode& node = handle->m_Node;
  // Measured from the node's position, not from the character's.
  const CBRG_Vector3 d = matrix.GetRow(3) - node.m_World.GetRow(3);
  // The limit is on the squared distance, so it is about 2.2 units. A move of (1, 0, 1) gives 2
  // and only turns the character; (1, 0, 2) gives 5 and takes the full path.
  if (d.x * d.x + d.y * d.y + d.z * d.z < 5.0f) {
    // Turned in place: the node turns with the body drawn, so rays meet its box where it shows.
    node.m_World = character->m_Matrix;
    node.m_World.Inverse(&node.m_InvWorld);
    return;
  }
  // The transform is set before the box is read, and the node's sizes are then taken from that
  // box.
  character->SetTransform(matrix);
  const float* box = character->GetBoundingBox();
  node.m_HalfExtents = CBRG_Vector3{box[3], box[4], box[5]};
  node.m_Radius = std::max({box[3], box[4], box[5]}) * 1.7f;
  CBRG_Vector3 centre;
  Vec3RotateByMatrix(&centre, matrix, CBRG_Vector3{box[0], box[1], box[2]});
  centre = centre + matrix.GetRow(3);
  // The scene is told the new centre while the node still holds its old one; m_Centre and m_World
  // are updated only afterwards.
  scene->MoveObject(&node, centre);
  node.m_Centre = centre;
  node.m_World = matrix;
  matrix.Inverse(&node.m_InvWorld);
}

// The pointer must be a CBRG_CharHandle passed as void*. It is checked against the live set before
// anything is written, so a released handle is ignored.
void CBRG_Character::AttachHandle(void* character, ObjectHandle* handle) {
  auto* charHandle = static_cast<CBRG_CharHandle*>(character);
  if (IsLive(charHandle)) charHandle->m_pObjectHandle = handle;
}

// The pool's entry point: it adds the liveness check that the overload taking a CBRG_CharHandle
// leaves to its caller.
void CBRG_Character::SetHandleTransform(void* character, const CBRG_Matrix& transform) {
  auto* handle = static_cast<CBRG_CharHandle*>(character);
  if (IsLive(handle)) SetHandleTransform(handle, transform);
}

// Needs no check of its own, since ReleaseHandle logs and ignores a handle that is not live.
void CBRG_Character::DeleteHandle(void* character) { ReleaseHandle(static_cast<CBRG_CharHandle*>(character), 1); }

// The player's own character is in neither live count. Any of the four pointers may be null.
void CBRG_Character::GetCounts(uint32_t* pcs, uint32_t* pcCache, uint32_t* npcs, uint32_t* npcCache) const {
  uint32_t livePC = 0;
  uint32_t liveNPC = 0;
  for (const CBRG_CharHandle* handle : m_Live) {
    livePC += handle->m_Type == kCharHandlePC;
    liveNPC += handle->m_Type == kCharHandleNPC;
  }
  if (pcs != nullptr) *pcs = livePC;
  if (pcCache != nullptr) *pcCache = static_cast<uint32_t>(m_PCCache.size());
  if (npcs != nullptr) *npcs = liveNPC;
  if (npcCache != nullptr) *npcCache = static_cast<uint32_t>(m_NPCCache.size());
}
