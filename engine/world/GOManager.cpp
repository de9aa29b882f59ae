// Game objects: loading, placing, moving and releasing, the animation controller and the two
// object nodes.
#include "engine/world/GOManager.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "foundation/Collision.h"
#include "foundation/DebugPrintf.h"
#include "foundation/Log.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/MeshManager.h"
#include "engine/mesh/Model.h"
#include "engine/mesh/Skeleton.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/Scene.h"
#include "engine/world/WorldHost.h"
#include "renderer/Renderer.h"

namespace {
// A rough bounding radius from the longest half side: (1, 2, 3) gives 5.1. The factor is close to
// the square root of 3, which a cube's corner would need.
float LargestHalf(const CBRG_Vector3& half) { return std::max(half.x, std::max(half.y, half.z)) * 1.7f; }
CBRG_Vector3 Vec(const float* v) { return {v[0], v[1], v[2]}; }
}  // namespace

// ---- Animation controller ---------------------------------------------------------------------

void CBRG_AnimController::Attach(CBRG_AnimModel* model) {
  m_pModel = model;
  m_pClips = model != nullptr ? model->Skeleton() : nullptr;
  if (m_pClips != nullptr) {
    // The last clip becomes the default and is left out of the random range: with 5 clips the
    // default is 4 and random picks are 0 to 3.
    m_Default = std::max(0, static_cast<int32_t>(m_pClips->ClipCount()) - 1);
    m_RandomRange = m_Default;
  }
}

void CBRG_AnimController::UseAllClipsForRandom() {
  // Brings the last clip into the random picks. It also switches off the replay of the default
  // clip in Update, which needs a range below the clip count.
  if (m_pClips != nullptr) m_RandomRange = static_cast<int32_t>(m_pClips->ClipCount());
}

float CBRG_AnimController::ClipDuration(int32_t clip) const {
  return m_pClips != nullptr && clip >= 0 ? m_pClips->ClipDuration(static_cast<uint32_t>(clip)) : 0.0f;
}

int32_t CBRG_AnimController::RandomClip() const {
  // A range of 0 or 1 gives clip 0, which also avoids a remainder by zero.
  return m_RandomRange >= 2 ? static_cast<int32_t>(platform::Rand15()) % m_RandomRange : 0;
}

void CBRG_AnimController::Play(int32_t clip, float time) {
  if (m_pModel == nullptr || m_pClips == nullptr) return;
  const auto count = static_cast<int32_t>(m_pClips->ClipCount());
  // A bad index is logged and falls back to clip 0 rather than being ignored.
  if (clip < 0 || clip >= count) {
    DebugPrintf("ERROR:: Requested Animation idx %i is more than %i\n", clip, count);
    clip = 0;
  }
  if (m_Current >= 0 && m_Current < count) {
    // m_Current keeps naming the old clip during the blend; Update moves m_Pending into it once
    // the blend time has passed.
    m_Blending = 1;
    m_Pending = clip;
    const float duration = ClipDuration(m_Current);
    float position = m_pModel->GetAnimTime(time);
    // Finds where the old clip stands. With a duration of 2 and a position of 5, a looping clip is
    // at 1 and one that does not loop is held at its end, 2.
    if (position > duration) {
      // A zero-length clip has phase 0.
      position = m_pModel->PlayState().loop == 0 || duration <= 0.0f ? duration : std::fmod(position, duration);
    }
    // Capped by both clip lengths, so the blend does not outlast either clip.
    m_BlendTime = std::min(kMaxBlend, std::min(ClipDuration(clip), duration));
    m_pModel->BlendAnimations(m_Current, clip, time, m_BlendTime, position, 0.0f, 0);
  } else {
    m_Current = clip;
    m_pModel->PlayAnimation(clip, time, 0);
  }
}

void CBRG_AnimController::PlayIfDifferent(int32_t clip, float time) {
  // During a blend the clip on its way in is the one compared, so asking for it every frame does
  // not restart the blend.
  if (clip == (m_Blending != 0 ? m_Pending : m_Current)) return;
  Play(clip, time);
}

void CBRG_AnimController::PlayRandom(float time) {
  // A current clip that is already below the random range plays on. With the range set by Attach,
  // it is the default clip that gets replaced.
  if (m_Current < m_RandomRange) return;
  Play(RandomClip(), time);
}

void CBRG_AnimController::PlayDefault(float time) {
  if (m_Current != m_Default) Play(m_Default, time);
}

void CBRG_AnimController::Update(float time, const CBRG_Matrix& world) {
  if (m_pModel == nullptr || m_pClips == nullptr) return;
  AnimPlayState& state = m_pModel->PlayState();
  // A start time ahead of the clock, as when the clock was set back, would give a negative
  // position, so the current clip restarts at the present time.
  if (state.startTime > time) m_pModel->PlayAnimation(m_Current, time, m_AutoRandom != 0 ? 0 : 1);
  if (m_Blending != 0 && (time - state.startTime) - m_BlendTime >= 0.0f) {
    m_Blending = 0;
    // The pending clip has been running since the blend began, so its start is set back by the
    // blend time. Starting it at the present time would make it jump back.
    m_pModel->PlayAnimation(m_Pending, time - m_BlendTime, 0);
    m_Current = m_Pending;
  }
  // Only a non-zero result goes on to choose the next clip. The default clip is then replayed if
  // it lies outside the random range; otherwise a random one follows when m_AutoRandom is set.
  if (m_pModel->EvaluatePose(time, world, 1, -1) == 0) return;
  if (m_Current == m_Default && m_RandomRange < static_cast<int32_t>(m_pClips->ClipCount())) {
    m_pModel->PlayAnimation(m_Default, time, 0);
  } else if (m_AutoRandom != 0) {
    Play(RandomClip(), time);
  }
}

void CBRG_AnimController::UpdateTime(float time) {
  if (m_pModel != nullptr && m_pClips != nullptr) m_pModel->UpdateTime(time);
}

// ---- Object nodes ------------------------------------------------------------------------------

const ModelCollisionMesh* GORayBoxes::Of(const GORecord* record) {
  const OrientedBoxList* list = record != nullptr ? record->boxes : nullptr;
  if (list == nullptr || list->m_Count == 0) return nullptr;
  // The result points into this object's own storage, so it is valid only until the next call to
  // Of.
  boxes.resize(list->m_Count);
  for (uint32_t i = 0; i < list->m_Count; ++i) {
    const OrientedBox& box = list->m_pBoxes[i];
    ModelCollisionBox& out = boxes[i];
    out.centre = box.frame.GetRow(3);
    float half[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
      // Encloses the turned box in an upright one by summing the absolute share of each axis. A
      // box of half size 1 turned 45 degrees about y gets about 1.41 in x and z and stays 1 in y.
      for (int j = 0; j < 3; ++j) half[j] += std::fabs(box.frame.m[axis][j]) * box.halfExtents[axis];
    }
    out.half = CBRG_Vector3{half[0], half[1], half[2]};
  }
  mesh.count = list->m_Count;
  mesh.boxes = boxes.data();
  return &mesh;
}

void CBRG_GONode::Render(IBRG_WorldHost*, float distance) {
  if (m_pLODManager != nullptr) m_pLODManager->Draw(m_World, m_pLOD, distance);
}

void CBRG_GONode::GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const {
  // The box comes from level 0 whichever level is drawn. Without a level both results are zero.
  const CBRG_Model* first = m_pLOD != nullptr && m_pLOD->levelCount > 0 ? m_pLOD->levels[0] : nullptr;
  *centre = first != nullptr ? Vec(first->m_BoxCentre) : CBRG_Vector3{};
  *halfExtents = first != nullptr ? Vec(first->m_BoxHalf) : CBRG_Vector3{};
}

const CBRG_Model* CBRG_GONode::RayModel() const {
  return m_pLOD != nullptr && m_pLOD->levelCount > 0 ? m_pLOD->levels[0] : nullptr;
}

void CBRG_GONode::DrawAllParts() {
  if (m_pLOD != nullptr && m_pLOD->levelCount > 0 && m_pLOD->levels[0] != nullptr) m_pLOD->levels[0]->Submit();
}

void CBRG_AnimGONode::Update(float time) { m_Controller.UpdateTime(time); }

void CBRG_AnimGONode::Render(IBRG_WorldHost* host, float distance) {
  if (host == nullptr || m_pModel == nullptr) return;
  // Counted before the distance tests, so it includes objects that are then too far away to be
  // drawn.
  if (CBRG_Scene* scene = host->WorldScene()) ++scene->m_Counts.animated;
  // The node's matrix already goes into the pose through the controller, so the draw itself uses
  // the identity.
  if (CBRG_Renderer* renderer = host->WorldRenderer()) renderer->PushWorldMatrix(CBRG_Matrix());
  if ((m_Flags & kGONodeAnimate) != 0) {
    const uint32_t frame = host->WorldFrameNumber();
    // When the frame counter has gone back, the stored frame follows it down; otherwise the
    // animation would stand still until the counter caught up.
    if (m_LastFrame > frame) m_LastFrame = frame;
    // Animation stops nearer than drawing does. With a radius of 2.7 the pose is updated below a
    // distance of 100, and the model is still drawn, in its last pose, up to about 142. The frame
    // test limits the update to once a frame, however often the node is rendered.
    if (distance * 0.027f < m_Radius && m_LastFrame < frame) {
      // Set before the pose is evaluated. A distance of 400 rounds to level 0 and 1000 to level 1.
      m_pModel->SetLOD(static_cast<int32_t>(std::lround(distance * 0.0011667f)));
      m_Controller.Update(host->WorldTime(), m_World);
      m_LastFrame = frame;
    }
  }
  if (distance * 0.019f < m_Radius) m_pModel->Submit();
}

void CBRG_AnimGONode::GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const {
  *centre = m_pModel != nullptr ? Vec(m_pModel->m_BoxCentre) : CBRG_Vector3{};
  *halfExtents = m_pModel != nullptr ? Vec(m_pModel->m_BoxHalf) : CBRG_Vector3{};
}

const CBRG_Model* CBRG_AnimGONode::RayModel() const { return m_pModel; }

CBRG_Matrix CBRG_AnimGONode::RayWorld() const {
  // When the pose already sits in the model's own vertices, the node's matrix must not be applied
  // a second time.
  return m_pModel != nullptr && m_pModel->PoseInOwnVertices() ? CBRG_Matrix() : m_World;
}

void CBRG_AnimGONode::DrawAllParts() {
  if (m_pModel != nullptr) m_pModel->Submit();
}

// ---- Manager ----------------------------------------------------------------------------------

CBRG_GOManager::~CBRG_GOManager() {
  // With these pointers dropped, ReleaseAll leaves the scene, the colliders and the log alone. The
  // mesh and LOD managers are still used by ReleaseModel, so they must outlive this object.
  m_pScene = nullptr;
  m_pCollision = nullptr;
  m_pLog = nullptr;
  ReleaseAll();
  m_Types.Free();
}

void CBRG_GOManager::Log(const char* format, ...) {
  if (m_pLog == nullptr) return;
  va_list args;
  va_start(args, format);
  m_pLog->PrintV(format, args);
  va_end(args);
}

GOTypeInfo CBRG_GOManager::TypeInfo(uint32_t index) const {
  GOTypeInfo info{false, false, false};
  if (index >= m_Types.Count()) return info;
  const GOType& type = m_Types.Type(index);
  info.hasModel = type.mesh[0] != '\0';
  info.animated = type.anim[0] != '\0';
  info.extraAnimation = type.flag != 0;
  return info;
}

void* CBRG_GOManager::LoadGO(uint32_t index, const CBRG_Matrix& transform, int32_t option) {
  if (index >= m_Types.Count()) return nullptr;
  // The option goes in as the script id, so a non-zero one puts the object in the scripted list.
  return LoadGO(m_Types.Type(index).mesh, transform, option);
}

void* CBRG_GOManager::LoadAnimatedGO(uint32_t index, const CBRG_Matrix& transform, uint32_t flags, float startPhase,
                                     int32_t option) {
  if (index >= m_Types.Count()) return nullptr;
  const GOType& type = m_Types.Type(index);
  // Starts with clip 0 unless the flags ask for random clips; the option again serves as the
  // script id.
  return LoadAnimatedGO(type.mesh, type.anim, transform, flags, 0, startPhase, option);
}

void CBRG_GOManager::Reduce(uint32_t level) {
  if (level != 0 && m_pRenderer != nullptr) m_pRenderer->SetTextureReduction(level);
}

void CBRG_GOManager::EndReduction(uint32_t level) {
  // Sets the reduction to 0, not to what it was before, so a pair of these calls must not be
  // nested in another. Level 0 leaves the renderer alone in both.
  if (level != 0 && m_pRenderer != nullptr) m_pRenderer->SetTextureReduction(0);
}

GORecord* CBRG_GOManager::TakeRecord(CBRG_SceneObject* node, const char* name) {
  GORecord* record = m_Records.Take();
  record->node = node;
  // Init runs before the name is copied, and the loaders fill in the other node fields only after
  // this call.
  node->Init();
  platform::StrCopy(node->m_Name, sizeof(node->m_Name), name != nullptr ? name : "");
  return record;
}

void CBRG_GOManager::List(GORecord* record) {
  (record->scriptId != 0 ? m_ScriptedObjects : m_MeshObjects).push_back(record);
}

void CBRG_GOManager::Unlist(GORecord* record) {
  // Picks the list by the same test as List, so scriptId must not change while the record is
  // listed.
  std::vector<GORecord*>& list = record->scriptId != 0 ? m_ScriptedObjects : m_MeshObjects;
  list.erase(std::remove(list.begin(), list.end(), record), list.end());
}

GORecord* CBRG_GOManager::LoadGO(const char* name, const CBRG_Matrix& world, int32_t scriptId) {
  if (name == nullptr || m_pLOD == nullptr) return nullptr;
  // The model first: a failed load takes nothing from the pools.
  Reduce(m_ObjectReduction);
  LODModel* lod = m_pLOD->Acquire(name);
  // Ends the reduction before the result is tested, so a failed load does not leave it on for
  // later textures.
  EndReduction(m_ObjectReduction);
  if (lod == nullptr) {
    Log("ERROR:: Failed to load GO %s\n", name);
    return nullptr;
  }
  CBRG_GONode* node = m_StaticNodes.Take();
  GORecord* record = TakeRecord(node, name);
  node->m_pLOD = lod;
  node->m_pLODManager = m_pLOD;
  node->m_pRecord = record;
  node->m_Kind = 0;
  node->m_Type = kNodeLodMesh;
  node->m_pCollision = nullptr;
  node->m_World = world;
  // The centre is still in model space here; UpdateTransform turns it into a world position. The
  // object is in neither the scene nor the collision until then.
  node->GetBoundingBox(&node->m_Centre, &node->m_HalfExtents);
  for (int32_t k = 0; k < lod->levelCount; ++k) lod->levels[k]->CreateBuffers(-1);
  node->m_Radius = LargestHalf(node->m_HalfExtents);
  record->kind = 0;
  record->scriptId = scriptId;
  record->boxes = lod->levelCount > 0 ? &lod->levels[0]->m_Boxes : nullptr;
  // One slot per box, sized once. The collision is later given the address of each slot, so the
  // vector must not grow while colliders are registered.
  if (record->boxes != nullptr && record->boxes->m_Count > 0) record->slots.assign(record->boxes->m_Count, SceneBox{});
  List(record);
  return record;
}

GORecord* CBRG_GOManager::LoadAnimatedGO(const char* name, const char* clipSet, const CBRG_Matrix& world,
                                         uint32_t flags, int32_t clip, float phase, int32_t scriptId) {
  if (name == nullptr || clipSet == nullptr || m_pMeshes == nullptr) return nullptr;
  // The model and clips first: a failed load takes nothing from the pools.
  auto fail = [&](CBRG_AnimModel* model, CBRG_Skeleton* skeleton) -> GORecord* {
    if (skeleton != nullptr) m_pMeshes->ReleaseSkeleton(skeleton);
    if (model != nullptr) m_pMeshes->ReleaseAnimModel(model);
    return nullptr;
  };
  Reduce(m_CharacterReduction);
  CBRG_AnimModel* model = m_pMeshes->CreateAnimModel(name);
  CBRG_Skeleton* skeleton = model != nullptr ? m_pMeshes->GetSkeleton(clipSet) : nullptr;
  EndReduction(m_CharacterReduction);
  if (model == nullptr) {
    Log("ERROR:: Failed to load GO %s\n", name);
    return fail(nullptr, nullptr);
  }
  if (skeleton == nullptr) {
    Log("ERROR:: Failed to load GO %s animation %s\n", name, clipSet);
    return fail(model, nullptr);
  }
  model->SetSkeleton(skeleton, m_pLog);
  if (skeleton->ClipCount() == 0) {
    Log("ERROR:: Failed to load GO %s animation %s, animation count = 0\n", name, clipSet);
    // The model lets go of the skeleton before fail releases both.
    model->SetSkeleton(nullptr);
    return fail(model, skeleton);
  }
  CBRG_AnimGONode* node = m_AnimNodes.Take();
  GORecord* record = TakeRecord(node, name);
  node->m_pModel = model;
  node->m_pRecord = record;
  CBRG_AnimController& controller = node->m_Controller;
  controller.Attach(model);
  // A negative clip asks for random play over all clips, the last one included.
  if (clip < 0) {
    controller.UseAllClipsForRandom();
    clip = 0;
    flags |= kGONodeRandomClips;
  }
  // With 3 clips, a request for 9 plays clip 2. The count is above zero by now.
  clip = std::min(clip, static_cast<int32_t>(skeleton->ClipCount()) - 1);
  node->m_Clip = clip;
  const float duration = skeleton->ClipDuration(static_cast<uint32_t>(clip));
  // A zero-length clip has phase 0 (its remainder would be NaN).
  phase = duration > 0.0f ? std::fmod(phase, duration) : 0.0f;
  node->m_Phase = phase;
  if ((flags & kGONodeRandomClips) != 0) {
    controller.m_AutoRandom = 1;
    // A start at -phase means the clip is already phase seconds in at time 0, so objects with
    // different phases do not move in step.
    model->PlayAnimation(0, -phase, 0);
    controller.PlayRandom(-phase);
  } else {
    controller.PlayIfDifferent(clip, -phase);
    model->PlayAnimation(clip, -phase, 1);
  }
  model->SetEventTarget(m_pMessages);
  node->m_World = world;
  node->m_Kind = 1;
  node->m_Type = kNodeOwnMesh;
  node->m_pCollision = nullptr;
  node->m_Centre = Vec(model->m_BoxCentre);
  node->m_HalfExtents = Vec(model->m_BoxHalf);
  node->m_Radius = LargestHalf(node->m_HalfExtents);
  node->m_Flags = flags;
  // Gives the model a first pose before it is rendered. An animated object is posed at time 0,
  // which is phase seconds into its clip; a still one is posed at the clip's own start.
  model->EvaluatePose((flags & kGONodeAnimate) != 0 ? 0.0f : -phase, world, 1, -1);
  record->kind = 1;
  record->scriptId = scriptId;
  record->boxes = &model->m_Boxes;
  if (record->boxes->m_Count > 0) record->slots.assign(record->boxes->m_Count, SceneBox{});
  List(record);
  return record;
}

void CBRG_GOManager::UpdateTransform(GORecord* record) {
  if (record == nullptr || record->node == nullptr) return;
  CBRG_SceneObject* node = record->node;
  if ((node->m_Flags & kGONodeUnplaced) != 0) return;
  CBRG_Vector3 centre;
  CBRG_Vector3 half;
  // Read afresh from the model each time, because m_Centre is overwritten with the world position
  // below and would otherwise be transformed twice.
  node->GetBoundingBox(&centre, &half);
  CBRG_Vector3 rotated;
  // The centre is rotated first and the translation added afterwards.
  Vec3RotateByMatrix(&rotated, node->m_World, centre);
  node->m_Centre = rotated + node->m_World.GetRow(3);
  node->m_World.Inverse(&node->m_InvWorld);
  // A portal scene's ray trace (picking) tests only nodes with collision data; it meets the
  // object by its model's triangles.
  node->m_pCollision = m_pCollision;
  if (m_pScene != nullptr) {
    m_pScene->AddObject(node);
    // RemoveFromScene relies on this mark to take out only what was added.
    record->placed = true;
  }
  if (record->boxes == nullptr || record->slots.empty()) return;
  for (size_t i = 0; i < record->slots.size() && i < record->boxes->m_Count; ++i) {
    SceneBox& slot = record->slots[i];
    const OrientedBox& box = record->boxes->m_pBoxes[i];
    slot.mask |= 1u;
    // The box frame is relative to the model, so it is combined with the node's matrix to reach
    // world space.
    slot.world = MatrixMultiply(box.frame, node->m_World);
    slot.half = {box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]};
    // A ray that hits the collider gets the node's address back, which RecordOfNode turns into the
    // record.
    slot.rayValue = reinterpret_cast<uintptr_t>(node);
    if (m_pCollision != nullptr) m_pCollision->AddCollider(&slot);
  }
}

void CBRG_GOManager::RemoveFromScene(GORecord* record) {
  // Only a node the scene holds: one never placed (or a water surface) is in no list of it.
  if (m_pScene != nullptr && record->placed && (record->node->m_Flags & kGONodeUnplaced) == 0)
    m_pScene->RemoveObject(record->node);
  record->placed = false;
}

void CBRG_GOManager::RemoveColliders(GORecord* record) {
  if (m_pCollision == nullptr) return;
  for (SceneBox& slot : record->slots) m_pCollision->RemoveCollider(&slot);
}

void CBRG_GOManager::MoveTo(GORecord* record, const CBRG_Matrix& world) {
  if (record == nullptr || record->node == nullptr) return;
  record->node->m_World = world;
  // The old placement and colliders go before UpdateTransform adds new ones; otherwise the object
  // would be registered twice.
  RemoveFromScene(record);
  RemoveColliders(record);
  UpdateTransform(record);
}

void CBRG_GOManager::ReleaseModel(GORecord* record) {
  if (CBRG_AnimGONode* anim = record->AnimNode()) {
    if (m_pMeshes != nullptr && anim->m_pModel != nullptr) {
      CBRG_Skeleton* skeleton = anim->m_pModel->Skeleton();
      // Detached first, so the model holds no pointer to a skeleton that is about to be released.
      anim->m_pModel->SetSkeleton(nullptr);
      if (skeleton != nullptr) m_pMeshes->ReleaseSkeleton(skeleton);
      m_pMeshes->ReleaseAnimModel(anim->m_pModel);
    }
    // Nodes are reused from the pool, so the pointer is cleared before the node goes back.
    anim->m_pModel = nullptr;
    m_AnimNodes.Give(anim);
  } else if (CBRG_GONode* node = record->StaticNode()) {
    if (m_pLOD != nullptr) m_pLOD->Release(node->m_pLOD);
    node->m_pLOD = nullptr;
    m_StaticNodes.Give(node);
  }
  record->node = nullptr;
}

void CBRG_GOManager::ReleaseObject(GORecord* record) {
  if (record == nullptr || record->node == nullptr) return;
  // The order matters: colliders are removed while their slots exist, the scene needs the node
  // that ReleaseModel clears, and Unlist reads the script id before the record returns to its
  // pool.
  RemoveColliders(record);
  record->slots.clear();
  RemoveFromScene(record);
  ReleaseModel(record);
  Unlist(record);
  m_Records.Give(record);
}

void CBRG_GOManager::ReleaseAll() {
  for (std::vector<GORecord*>* list : {&m_MeshObjects, &m_ScriptedObjects}) {
    for (GORecord* record : *list) {
      // The lists are cleared as a whole after the loop, because calling ReleaseObject here would
      // erase from the vector being walked.
      if (record->node == nullptr) continue;
      RemoveFromScene(record);
      RemoveColliders(record);
      record->slots.clear();
      ReleaseModel(record);
    }
    list->clear();
  }
  // Resets the pools as a whole, so record and node pointers kept elsewhere must not be used
  // afterwards.
  m_Records.Reset();
  m_StaticNodes.Reset();
  m_AnimNodes.Reset();
}

void CBRG_GOManager::UpdateAllTransforms() {
  for (GORecord* record : m_MeshObjects) {
    // Nodes marked unplaced are passed over here; for scripted objects UpdateTransform makes the
    // same test itself.
    if ((record->node->m_Flags & kGONodeUnplaced) == 0) UpdateTransform(record);
  }
  for (GORecord* record : m_ScriptedObjects) UpdateTransform(record);
}

void CBRG_GOManager::GetCounts(uint32_t* objects, uint32_t* scripted) const {
  if (objects != nullptr) *objects = static_cast<uint32_t>(m_MeshObjects.size());
  if (scripted != nullptr) *scripted = static_cast<uint32_t>(m_ScriptedObjects.size());
}

GORecord* CBRG_GOManager::RecordOfNode(uintptr_t node) const {
  for (const std::vector<GORecord*>* list : {&m_MeshObjects, &m_ScriptedObjects}) {
    for (GORecord* record : *list) {
      // Compares addresses only and does not read through the value given, so one that matches no
      // listed object simply yields null. The search runs through both lists.
      if (reinterpret_cast<uintptr_t>(record->node) == node) return record;
    }
  }
  return nullptr;
}
