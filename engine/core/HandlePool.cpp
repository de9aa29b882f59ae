// Handle blocks, buckets and picking.
#include "engine/core/HandlePool.h"

#include "foundation/DebugPrintf.h"
#include "foundation/MathLib.h"

// Records for numbered objects are cut from blocks, handed out from a free list and found again
// through hash buckets. Creation loads the object through its manager, links object and record to
// each other, then files the record under its id; freeing runs the other way and returns the
// record for reuse. Blocks stay allocated until the pool is destroyed, so a record's address stays
// readable after it is freed. The managers and the pick view are borrowed and must be set before
// the calls that need them.
struct CBRG_HandlePool::Block {
  Block* next = nullptr;
  ObjectHandle handles[kBlockHandles];
};

CBRG_HandlePool::CBRG_HandlePool() : m_pBuckets(new CBRG_List[kBuckets]) {
  // The records live inside the blocks, so the bucket lists must not own them.
  for (uint32_t i = 0; i < kBuckets; ++i) m_pBuckets[i].SetOwns(false);
}

CBRG_HandlePool::~CBRG_HandlePool() {
  // Must precede deleting the blocks and buckets, since it walks both. It also calls the managers,
  // so they must still exist here or have been set to nullptr.
  FreeAll();
  while (m_pBlocks != nullptr) {
    Block* next = m_pBlocks->next;
    delete m_pBlocks;
    m_pBlocks = next;
  }
  delete[] m_pBuckets;
}

ObjectHandle* CBRG_HandlePool::TakeHandle() {
  if (m_pFreeHead == nullptr) {
    auto* block = new Block;
    for (uint32_t i = 0; i < kBlockHandles; ++i) {
      // Links each record to the one below it; record 0 ends the chain and record 199 becomes the
      // head, so a fresh block is handed out from its top down.
      block->handles[i].m_pNextFree = i > 0 ? &block->handles[i - 1] : nullptr;
    }
    m_pFreeHead = &block->handles[kBlockHandles - 1];
    block->next = m_pBlocks;
    m_pBlocks = block;
    m_FreeCount += kBlockHandles;
    m_TotalCount += kBlockHandles;
  }
  ObjectHandle* handle = m_pFreeHead;
  m_pFreeHead = handle->m_pNextFree;
  handle->m_pNextFree = nullptr;
  --m_FreeCount;
  return handle;
}

// The id is left in the record, which lets InUse look in the right bucket when a freed handle is
// passed in again.
void CBRG_HandlePool::GiveHandle(ObjectHandle* handle) {
  handle->m_pObject = nullptr;
  handle->m_pNextFree = m_pFreeHead;
  m_pFreeHead = handle;
  ++m_FreeCount;
}

// The mask works as a remainder because the bucket count is a power of two: ids 3 and 8195 both
// land in bucket 3. Appending at the back makes Find return the oldest of duplicate ids.
void CBRG_HandlePool::Insert(ObjectHandle* handle) { m_pBuckets[handle->m_Id & (kBuckets - 1)].PushBack(handle); }

ObjectHandle* CBRG_HandlePool::Find(uint32_t id) const {
  for (CBRG_ListNode* node = m_pBuckets[id & (kBuckets - 1)].First(); node != nullptr; node = node->m_pNext) {
    auto* handle = static_cast<ObjectHandle*>(node);
    if (handle->m_Id == id) return handle;
  }
  return nullptr;
}

ObjectHandle* CBRG_HandlePool::CreateCharacterHandle(uint32_t id, uint32_t type, uint32_t typeId,
                                                     const CBRG_Matrix& transform) {
  if (m_pCharacters == nullptr) return nullptr;
  ObjectHandle* handle = TakeHandle();
  handle->m_Id = id;
  handle->m_Type = type;
  handle->m_pObject = type == kHandlePlayerCharacter ? m_pCharacters->LoadPC(typeId, transform)
                                                     : m_pCharacters->LoadNPC(typeId, transform);
  if (handle->m_pObject == nullptr) {
    // The record is not in a bucket yet, so it goes straight back to the free list instead of
    // through FreeHandle, which would refuse it.
    GiveHandle(handle);
    return nullptr;
  }
  // Id and type are already filled in, as the character copies the id from the handle.
  m_pCharacters->AttachHandle(handle->m_pObject, handle);
  Insert(handle);
  return handle;
}

ObjectHandle* CBRG_HandlePool::CreatePCHandle(uint32_t id, uint32_t typeId, const CBRG_Matrix& transform) {
  return CreateCharacterHandle(id, kHandlePlayerCharacter, typeId, transform);
}

ObjectHandle* CBRG_HandlePool::CreateNPCHandle(uint32_t id, uint32_t typeId, const CBRG_Matrix& transform) {
  return CreateCharacterHandle(id, kHandleNonPlayerCharacter, typeId, transform);
}

ObjectHandle* CBRG_HandlePool::CreateGameObjectHandle(uint32_t id, uint32_t listIndex, const CBRG_Matrix& transform,
                                                      int32_t option) {
  if (m_pGameObjects == nullptr || listIndex >= m_pGameObjects->TypeCount()) return nullptr;
  GOTypeInfo type = m_pGameObjects->TypeInfo(listIndex);
  if (!type.hasModel) return nullptr;
  void* object = nullptr;
  if (type.animated) {
    // Gives one of ten phases from 0.0 to 0.9, so that objects of one type need not animate in
    // step.
    float startPhase = static_cast<float>(platform::Rand15() % 10) * 0.1f;
    object = m_pGameObjects->LoadAnimatedGO(listIndex, transform, type.extraAnimation ? 66u : 2u, startPhase, option);
  } else {
    object = m_pGameObjects->LoadGO(listIndex, transform, option);
  }
  // The object is loaded before a record is taken, so a failed load has nothing to give back.
  if (object == nullptr) return nullptr;
  m_pGameObjects->UpdateTransform(object);
  ObjectHandle* handle = TakeHandle();
  handle->m_Id = id;
  handle->m_Type = kHandleGameObject;
  handle->m_pObject = object;
  m_pGameObjects->AttachHandle(object, handle);
  Insert(handle);
  return handle;
}

// Compares addresses, not ids, so another live handle with the same id does not make a freed one
// pass.
bool CBRG_HandlePool::InUse(const ObjectHandle* handle) const {
  for (CBRG_ListNode* node = m_pBuckets[handle->m_Id & (kBuckets - 1)].First(); node != nullptr; node = node->m_pNext)
    if (node == handle) return true;
  return false;
}

void CBRG_HandlePool::FreeHandle(ObjectHandle* handle) {
  if (handle == nullptr) return;
  // A handle freed before (or one that is not this pool's) is not in its bucket: unlinking it
  // would break the bucket and put the record on the free list twice.
  if (!InUse(handle)) {
    DebugPrintf("FreeHandle: handle %p (id %u) is not in use\n", static_cast<void*>(handle), handle->m_Id);
    return;
  }
  if (handle->m_pObject != nullptr) {
    if (handle->m_Type == kHandleGameObject) {
      if (m_pGameObjects != nullptr) m_pGameObjects->ReleaseObject(handle->m_pObject);
    } else if (m_pCharacters != nullptr) {
      m_pCharacters->DeleteHandle(handle->m_pObject);
    }
  }
  m_pBuckets[handle->m_Id & (kBuckets - 1)].Remove(handle);
  GiveHandle(handle);
}

platform::HRESULT CBRG_HandlePool::Delete(uint32_t id) {
  ObjectHandle* handle = Find(id);
  if (handle == nullptr) return platform::E_FAIL;
  FreeHandle(handle);
  return platform::S_OK;
}

void CBRG_HandlePool::FreeAll() {
  for (uint32_t i = 0; i < kBuckets; ++i) {
    while (CBRG_ListNode* node = m_pBuckets[i].First()) FreeHandle(static_cast<ObjectHandle*>(node));
  }
  // The free list is rebuilt from nothing, because the records freed above are already on it and
  // would otherwise be linked twice. GiveHandle counts them again, so two blocks give 400.
  m_pFreeHead = nullptr;
  m_FreeCount = 0;
  for (Block* block = m_pBlocks; block != nullptr; block = block->next) {
    for (ObjectHandle& handle : block->handles) GiveHandle(&handle);
  }
  m_TotalCount = m_FreeCount;
}

void CBRG_HandlePool::SetCharacterTransform(ObjectHandle* handle, const CBRG_Matrix& transform) {
  if (handle == nullptr || handle->m_pObject == nullptr || m_pCharacters == nullptr) return;
  // The object pointer of a game object belongs to the other manager and must not reach the
  // character manager.
  if (handle->m_Type == kHandleGameObject) return;
  m_pCharacters->SetHandleTransform(handle->m_pObject, transform);
}

void CBRG_HandlePool::PickObject(ObjectHandle** out) {
  *out = nullptr;
  if (m_pPickView == nullptr) return;
  CBRG_Collision* collision = m_pPickView->Collision();
  if (collision == nullptr) return;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  if (!m_pPickView->GetCursor(&x, &y)) return;
  m_pPickView->GetViewport(&width, &height);
  if (width == 0 || height == 0) return;
  const CBRG_Matrix& p = m_pPickView->Projection();
  const CBRG_Matrix& view = m_pPickView->InverseView();
  // Maps the cursor to -1..1 and divides by the projection scale to get a view-space slope: x 480
  // in a width of 640 gives 0.5 before the division.
  float sx = (2.0f * static_cast<float>(x) / static_cast<float>(width) - 1.0f) / p.m[0][0];
  float sy = (2.0f * static_cast<float>(y) / static_cast<float>(height) - 1.0f) / p.m[1][1];
  // The up term is subtracted because client y grows downward while the camera's up row points up.
  CBRG_Vector3 direction = view.GetRow(0) * sx - view.GetRow(1) * sy + view.GetRow(2);
  if (direction.LengthSq() <= 0.0f) return;
  direction.Normalize();
  uintptr_t node = 0;
  // Mask 0: every box that stops rays, and in a portal scene the trace through its cells that
  // meets characters and placed objects.
  collision->RayCastNearest(&node, view.GetRow(3), direction, kPickRange, 0);
  // The node stays 0 when the ray hits nothing, and the caller then keeps the nullptr set at the
  // start.
  if (node == 0) return;
  *out = m_pPickView->OwnerHandle(node);
  if (m_pPickView->StatisticsLevel() > 0) LogPickedModel(node);
}

void CBRG_HandlePool::LogPickedModel(uintptr_t sceneNode) {
  IBRG_PickView::PickedModel model{};
  CBRG_Log* log = m_pPickView->EngineLog();
  if (log == nullptr || !m_pPickView->DescribeModel(sceneNode, &model)) return;
  log->Print("Model Name = '%s', mesh file = '%s'\n", model.modelName != nullptr ? model.modelName : "",
             model.meshFile != nullptr ? model.meshFile : "");
  log->Print("   mesh count=%u, material count=%u\n", model.meshCount, model.materialCount);
  log->Print("   face count = %u, vertex count = %u\n", model.faceCount, model.vertexCount);
}
