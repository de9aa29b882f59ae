// The effect object: reading, copying, timing, events, drawing.
#include "engine/world/VFXEffect.h"

#include <strings.h>

#include "foundation/FileSystem.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/MeshManager.h"
#include "engine/world/VFXSystem.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

// Holds one effect: its elements, its events and the clocks that drive them. Read loads a file and
// ReadImage splits it into chunks; each element chunk goes through ReadElement to one of the
// Create methods and then to Store. CopyFrom builds the same list from another effect instead.
// After that Start sets the clocks, Update moves the elements, AdvanceEvents fires events and
// Render draws. Reading, copying and drawing need m_pOwner, which supplies the batches, shaders
// and meshes and is passed along when elements give their resources up.
CBRG_VFXEffect::CBRG_VFXEffect() = default;

CBRG_VFXEffect::~CBRG_VFXEffect() {
  m_Events.Free();
  Clear();
}

// Brings the effect back to empty, and is also the way out of a failed read or copy. m_pOwner is
// kept, so the effect can be filled again afterwards.
void CBRG_VFXEffect::Clear() {
  m_Events.Free();
  for (int32_t i = m_ElementCount; i-- > 0;) {
    // The element is taken out of its unique_ptr because its resources must be released through
    // the owner before the delete; the smart pointer alone would only delete it.
    CBRG_VFXElement* element = m_pElements[i].release();
    if (element != nullptr) DestroyElement(element);
  }
  m_pElements.reset();
  m_ElementCount = 0;
  m_pBones = nullptr;
  m_BoneCount = 0;
  m_pEventHandler = nullptr;
  m_StartTime = m_CycleStart = m_LastEventTime = m_Duration = m_Radius = 0.0f;
  m_Flags = 0;
  m_Pooled = 0;
  m_World.SetIdentity();
}

void CBRG_VFXEffect::DestroyElement(CBRG_VFXElement* element) {
  if (element == nullptr) return;
  if (m_pOwner != nullptr) element->ReleaseResources(m_pOwner);
  delete element;
}

// The effect is cleared before the file is tried, so a failed load leaves it empty and not with
// its old content. The file buffer is freed once ReadImage returns, so nothing built from it may
// point into it.
HRESULT CBRG_VFXEffect::Read(const char* name, int32_t pooled) {
  Clear();
  if (m_pOwner == nullptr || m_pOwner->Renderer() == nullptr || m_pOwner->Renderer()->FileSystem() == nullptr)
    return E_FAIL;
  CBRG_FileSystem* files = m_pOwner->Renderer()->FileSystem();
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (files->LoadFile(name, &data, &size, 0) != S_OK) return E_FAIL;
  const HRESULT result = ReadImage(data, size, pooled);
  files->FreeFile(data);
  return result;
}

// Elements take their index from the order of their chunks. m_Pooled and m_ElementCount must be
// set before the chunk loop, because ReadElement uses both.
HRESULT CBRG_VFXEffect::ReadImage(const uint8_t* data, size_t size, int32_t pooled) {
  Clear();
  if (m_pOwner == nullptr || data == nullptr) return E_FAIL;
  VFXFileHeader header;
  if (!ReadVFXHeader(data, size, &header) || header.elementCount < 1) return E_FAIL;
  m_Pooled = pooled != 0 ? 1 : 0;
  m_Duration = header.duration;
  m_Radius = header.radius;
  m_Flags = header.flags;
  // Every element needs at least a chunk header, so a count beyond that is malformed.
  if (static_cast<size_t>(header.elementCount) > (size - kVFXHeaderSize) / 8) return E_FAIL;
  m_Events.Grow(1);
  m_ElementCount = header.elementCount;
  m_pElements = std::make_unique<std::unique_ptr<CBRG_VFXElement>[]>(static_cast<size_t>(m_ElementCount));
  int32_t next = 0;
  size_t at = kVFXHeaderSize;
  bool ok = true;
  while (ok && at < size) {
    // A chunk opens with 8 bytes, its type and a size that includes those 8 bytes. A shorter rest
    // at the end fails the whole read.
    if (size - at < 8) {
      ok = false;
      break;
    }
    const uint32_t type = platform::LoadU32LE(data + at);
    const uint32_t chunkSize = platform::LoadU32LE(data + at + 4);
    // A size below 8 would make bodySize wrap round, and a size of 0 would keep the loop on the
    // same chunk for ever. Comparing with size - at avoids a sum that could overflow.
    if (chunkSize < 8 || chunkSize > size - at) {
      ok = false;
      break;
    }
    const uint8_t* body = data + at + 8;
    const size_t bodySize = chunkSize - 8;
    // The range test needs the element kinds to be numbered without gaps. A chunk that is neither
    // an element nor events is stepped over by its size and does not fail the read.
    if (type >= VFX_ELEMENT_MODEL && type <= VFX_ELEMENT_FACINGSPRITE) {
      ok = next < m_ElementCount &&
           ReadElement(static_cast<int32_t>(type), next, body, bodySize, header.version) == S_OK;
      ++next;
    } else if (type == VFX_CHUNK_EVENTS) {
      ok = m_Events.Assign(body, bodySize, 0);
    }
    at += chunkSize;
  }
  // Fewer element chunks than the header announced fail as well, so a successful read leaves no
  // slot empty.
  if (!ok || next != m_ElementCount) {
    Clear();
    return E_FAIL;
  }
  if (m_Events.Count() == 0) m_Events.Grow(1);
  // Attachments are checked only after the loop because an element may name one that comes later
  // in the file. With 3 elements, index 2 is kept and index 3 is detached. Bone indices wait for
  // BindToSkeleton, where the bone count is known.
  for (int32_t i = m_ElementCount; i-- > 0;) {
    CBRG_VFXElement* e = m_pElements[i].get();
    if (e == nullptr) continue;
    if (e->m_AttachIndex < 0) e->m_AttachMode = VFX_ATTACH_NONE;
    if (e->m_AttachMode == VFX_ATTACH_ELEMENT && e->m_AttachIndex >= m_ElementCount) {
      e->m_AttachIndex = -1;
      e->m_AttachMode = VFX_ATTACH_NONE;
    }
  }
  return S_OK;
}

// Takes over the element in either case: it is destroyed when its path cannot be set, otherwise
// the slot owns it. Callers must not touch the element after E_FAIL.
HRESULT CBRG_VFXEffect::Store(int32_t index, CBRG_VFXElement* element, const VFXElementRecord& record) {
  if (record.path[0] != '\0' && element->SetPath(record.path, m_pOwner->MeshManager()) != S_OK) {
    DestroyElement(element);
    return E_FAIL;
  }
  element->TakePlacement(record);
  m_pElements[index].reset(element);
  return S_OK;
}

// Decodes the chunk into a record, lets the matching Create method make the element, sets the
// values special to that kind and passes it to Store for path and placement.
HRESULT CBRG_VFXEffect::ReadElement(int32_t kind, int32_t index, const uint8_t* data, size_t size, uint32_t version) {
  if (index < 0 || index >= m_ElementCount || m_pOwner == nullptr) return E_FAIL;
  VFXElementRecord record;
  if (!ReadVFXElementRecord(kind, data, size, version, &record)) return E_FAIL;
  const bool pooled = m_Pooled != 0;
  switch (kind) {
    case VFX_ELEMENT_MODEL: {
      CBRG_VFXModelElement* e = CreateModelElement(record.model);
      if (e == nullptr) return E_FAIL;
      e->m_Keys.Build(record.colourKeys, pooled);
      return Store(index, e, record);
    }
    case VFX_ELEMENT_ANIMMODEL: {
      CBRG_VFXAnimModelElement* e = CreateAnimModelElement(record.model, record.skeleton);
      if (e == nullptr) return E_FAIL;
      e->m_ClipTimeOffset = record.clipTimeOffset;
      e->m_Keys.Build(record.animKeys, pooled);
      return Store(index, e, record);
    }
    case VFX_ELEMENT_SPRITE: {
      CBRG_VFXSprite* e =
          CreateSprite(record.texture, record.shader, record.frameSize, record.frameCount, record.stage);
      if (e == nullptr) return E_FAIL;
      e->m_FrameRate = record.frameRate;
      e->m_Size = record.size;
      e->m_StartFrame = record.startFrame;
      e->m_Keys.Build(record.spriteKeys, pooled);
      return Store(index, e, record);
    }
    case VFX_ELEMENT_EMITTER: {
      CBRG_VFXEmitter* e =
          CreateEmitter(record.texture, record.shader, record.frameSize, record.frameCount, record.stage);
      if (e == nullptr) return E_FAIL;
      e->m_Keys.Build(record.emitterKeys, pooled);
      // After a failed Store the element is already deleted, so the return must come before
      // SetParams.
      if (Store(index, e, record) != S_OK) return E_FAIL;
      e->SetParams(record.params);
      return S_OK;
    }
    case VFX_ELEMENT_TRAIL: {
      CBRG_VFXTrail* e = CreateTrail(record.texture, record.shader, record.stage);
      if (e == nullptr) return E_FAIL;
      e->m_SampleInterval = record.sampleInterval;
      e->m_TextureHalf = record.textureHalf;
      e->m_HalfWidth = record.halfWidth;
      e->SetCapacity(record.capacity);
      e->m_Keys.Build(record.colourKeys, pooled);
      // As with the emitter, Restart may only run on an element that Store has accepted.
      if (Store(index, e, record) != S_OK) return E_FAIL;
      e->Restart();
      return S_OK;
    }
    case VFX_ELEMENT_FACINGSPRITE: {
      CBRG_VFXFacingSprite* e =
          CreateFacingSprite(record.texture, record.shader, record.frameSize, record.frameCount, record.stage);
      if (e == nullptr) return E_FAIL;
      e->m_Size = record.size;
      e->m_StartFrame = record.frameShown;
      e->m_FacingThreshold = record.facingThreshold;
      // A facing sprite is never attached, whatever the chunk says. The record is changed before
      // Store because TakePlacement works from it.
      record.attachIndex = -1;
      record.attachMode = VFX_ATTACH_NONE;
      return Store(index, e, record);
    }
    default:
      return E_FAIL;
  }
}

// The model is looked up before the element is allocated, so the early returns have nothing to
// free.
CBRG_VFXModelElement* CBRG_VFXEffect::CreateModelElement(const char* modelName) {
  CBRG_MeshManager* meshes = m_pOwner != nullptr ? m_pOwner->MeshManager() : nullptr;
  if (meshes == nullptr) return nullptr;
  CBRG_Model* model = meshes->GetModel(modelName);
  if (model == nullptr) return nullptr;
  model->CreateBuffers(-1);
  auto* e = new CBRG_VFXModelElement();
  e->m_Kind = VFX_ELEMENT_MODEL;
  e->m_pModel = model;
  return e;
}

CBRG_VFXAnimModelElement* CBRG_VFXEffect::CreateAnimModelElement(const char* modelName, const char* skeletonName) {
  if (m_pOwner == nullptr) return nullptr;
  auto* e = new CBRG_VFXAnimModelElement();
  e->m_Kind = VFX_ELEMENT_ANIMMODEL;
  // A failed Create is followed by a plain delete without ReleaseResources, so Create must leave
  // nothing held when it fails.
  if (e->Create(m_pOwner, modelName, skeletonName) != S_OK) {
    delete e;
    return nullptr;
  }
  return e;
}

CBRG_VFXSprite* CBRG_VFXEffect::CreateSprite(const char* textureName, const char* shaderName, uint32_t frameSize,
                                             uint32_t frameCount, uint32_t stageIndex) {
  if (m_pOwner == nullptr) return nullptr;
  CBRG_VFXSpriteBatch* batch = m_pOwner->AcquireBatch(textureName, shaderName, frameSize, frameCount, stageIndex);
  if (batch == nullptr) return nullptr;
  auto* e = new CBRG_VFXSprite();
  e->m_Kind = VFX_ELEMENT_SPRITE;
  e->m_pBatch = batch;
  // A count of 0 is stored as 1, while the batch was asked for with the count as given.
  e->m_FrameCount = frameCount != 0 ? frameCount : 1;
  return e;
}

// Works like CreateSprite, but the element keeps the frame count as given, 0 included.
CBRG_VFXFacingSprite* CBRG_VFXEffect::CreateFacingSprite(const char* textureName, const char* shaderName,
                                                         uint32_t frameSize, uint32_t frameCount,
                                                         uint32_t stageIndex) {
  if (m_pOwner == nullptr) return nullptr;
  CBRG_VFXSpriteBatch* batch = m_pOwner->AcquireBatch(textureName, shaderName, frameSize, frameCount, stageIndex);
  if (batch == nullptr) return nullptr;
  auto* e = new CBRG_VFXFacingSprite();
  e->m_Kind = VFX_ELEMENT_FACINGSPRITE;
  e->m_pBatch = batch;
  e->m_FrameCount = frameCount;
  return e;
}

// Frame size and count go only into the batch request; the emitter itself gets just the batch.
CBRG_VFXEmitter* CBRG_VFXEffect::CreateEmitter(const char* textureName, const char* shaderName, uint32_t frameSize,
                                               uint32_t frameCount, uint32_t stageIndex) {
  if (m_pOwner == nullptr) return nullptr;
  CBRG_VFXSpriteBatch* batch = m_pOwner->AcquireBatch(textureName, shaderName, frameSize, frameCount, stageIndex);
  if (batch == nullptr) return nullptr;
  auto* e = new CBRG_VFXEmitter();
  e->m_Kind = VFX_ELEMENT_EMITTER;
  e->m_pBatch = batch;
  return e;
}

// A trail has its own render item and no shared batch, so shader and texture are acquired here. An
// empty or null shader name leaves the user shader unset.
CBRG_VFXTrail* CBRG_VFXEffect::CreateTrail(const char* textureName, const char* shaderName, uint32_t stageIndex) {
  CBRG_Renderer* renderer = m_pOwner != nullptr ? m_pOwner->Renderer() : nullptr;
  if (renderer == nullptr) return nullptr;
  auto* e = new CBRG_VFXTrail();
  e->m_Kind = VFX_ELEMENT_TRAIL;
  if (shaderName != nullptr && shaderName[0] != '\0') {
    e->m_Item.userShader = renderer->UserShaderCache().Acquire(shaderName);
    if (e->m_Item.userShader == nullptr) {
      delete e;
      return nullptr;
    }
  }
  if (LoadMaterialTexture(renderer, &e->m_Item.textures, textureName, 0, 255, 0) != S_OK) {
    // The shader is already held at this point and must be released by hand before the element is
    // deleted.
    if (e->m_Item.userShader != nullptr) renderer->UserShaderCache().Release(e->m_Item.userShader);
    delete e;
    return nullptr;
  }
  e->m_Item.stageShader = static_cast<uint16_t>(stageIndex);
  e->m_Item.textures.textureCount = 1;
  return e;
}

// Makes new elements of the same kinds and lets each copy itself using this effect's owner. The
// source must be a different object, because Clear runs before anything is read from it. One
// failed element empties the whole copy.
HRESULT CBRG_VFXEffect::CopyFrom(const CBRG_VFXEffect& source) {
  Clear();
  if (m_pOwner == nullptr) return E_FAIL;
  m_Events.CopyFrom(source.m_Events);
  m_ElementCount = source.m_ElementCount;
  m_pElements = std::make_unique<std::unique_ptr<CBRG_VFXElement>[]>(static_cast<size_t>(m_ElementCount));
  for (int32_t i = 0; i < m_ElementCount; ++i) {
    const CBRG_VFXElement* from = source.m_pElements[i].get();
    if (from == nullptr) continue;
    CBRG_VFXElement* e = nullptr;
    switch (from->m_Kind) {
      case VFX_ELEMENT_MODEL: e = new CBRG_VFXModelElement(); break;
      case VFX_ELEMENT_ANIMMODEL: e = new CBRG_VFXAnimModelElement(); break;
      case VFX_ELEMENT_SPRITE: e = new CBRG_VFXSprite(); break;
      case VFX_ELEMENT_EMITTER: e = new CBRG_VFXEmitter(); break;
      case VFX_ELEMENT_TRAIL: e = new CBRG_VFXTrail(); break;
      case VFX_ELEMENT_FACINGSPRITE: e = new CBRG_VFXFacingSprite(); break;
      // This continues the for loop, so an element of unknown kind leaves its slot null. The other
      // methods test for null slots for that reason.
      default: continue;
    }
    const HRESULT copied = e->CopyFrom(m_pOwner, *from);
    m_pElements[i].reset(e);  // a failed copy is released by the clear below
    if (copied != S_OK) {
      Clear();
      return E_FAIL;
    }
  }
  m_pEventHandler = source.m_pEventHandler;
  m_StartTime = source.m_StartTime;
  m_CycleStart = source.m_CycleStart;
  m_LastEventTime = source.m_LastEventTime;
  m_Duration = source.m_Duration;
  m_Radius = source.m_Radius;
  m_Flags = source.m_Flags;
  // The bone binding is not copied; the copy needs its own BindToSkeleton call.
  m_pBones = nullptr;
  m_BoneCount = 0;
  m_World = source.m_World;
  return S_OK;
}

// Puts all three clocks on the same moment. Clearing m_Stopping lets an effect that was stopped
// run again.
void CBRG_VFXEffect::Start(float time) {
  m_StartTime = m_CycleStart = m_LastEventTime = time;
  for (int32_t i = m_ElementCount; i-- > 0;) {
    CBRG_VFXElement* e = m_pElements[i].get();
    if (e == nullptr) continue;
    e->m_StartTime = time;
    e->Restart();
    e->m_Stopping = 0;
  }
}

// Elements get the time within the cycle and the time since Start. The cycle start moves only
// after they are updated: with start 0, duration 2 and the loop flag, a call at 2.5 still passes
// 2.5, and one at 3 passes 1. The result is 1 at the end of a cycle for looping effects too, so it
// does not by itself mean the effect is over. Each call adds at most one duration.
int32_t CBRG_VFXEffect::Update(float time) {
  for (int32_t i = 0; i < m_ElementCount; ++i) {
    CBRG_VFXElement* e = m_pElements[i].get();
    if (e != nullptr) e->Update(m_World, time - m_CycleStart, time - m_StartTime, this);
  }
  if (time > m_CycleStart + m_Duration) {
    if ((m_Flags & VFX_EFFECT_LOOP) != 0) m_CycleStart += m_Duration;
    return 1;
  }
  return 0;
}

// Fires the events between the last call and now, both counted from the current cycle start. Once
// Update has moved that start to 2, a last time of 1.9 and a time of 2.1 give the window -0.1 to
// 0.1.
void CBRG_VFXEffect::AdvanceEvents(float time) {
  CBRG_EventTrack* track = m_Events.Track(0);
  if (track != nullptr) track->Fire(this, m_LastEventTime - m_CycleStart, time - m_CycleStart);
  m_LastEventTime = time;
}

void CBRG_VFXEffect::ExecuteCommand(EventKey* key, float lateness, const EventSource&) {
  OnEvent(key, lateness, kEventSourceEffect);
}

// The effect's own handler has priority, and the system handler is used only when there is none.
// Without a key or a handler the event is dropped.
void CBRG_VFXEffect::OnEvent(EventKey* key, float lateness, uint32_t) {
  IBRG_CommandReceiver* system = m_pOwner != nullptr ? m_pOwner->SystemEventHandler() : nullptr;
  if (key == nullptr || (m_pEventHandler == nullptr && system == nullptr)) return;
  const uint32_t id = key->command.id;
  EventSource source;
  // These ids receive the effect's world transform as target, written into the key itself, so that
  // pointer is good only while this effect exists. They are marked as coming from the effect even
  // when the system handler takes them; other ids reach it marked as plain.
  if (id == 128 || id == 256 || id == 384 || id == 385) {
    key->command.target = &m_World;
    source.kind = kEventSourceEffect;
    (m_pEventHandler != nullptr ? m_pEventHandler : system)->ExecuteCommand(key, lateness, source);
    return;
  }
  if (m_pEventHandler != nullptr) {
    source.kind = kEventSourceEffect;
    m_pEventHandler->ExecuteCommand(key, lateness, source);
  } else {
    source.kind = kEventSourcePlain;
    system->ExecuteCommand(key, lateness, source);
  }
}

// Only marks the elements; nothing is freed and the clocks are left alone. Render skips facing
// sprites from then on, until Start clears the mark.
void CBRG_VFXEffect::Stop() {
  for (int32_t i = 0; i < m_ElementCount; ++i)
    if (m_pElements[i]) m_pElements[i]->m_Stopping = 1;
}

// Turns the bone names of bone-attached elements into indices. The bone array is borrowed from the
// skeleton, so it must stay alive while the effect is bound to it.
void CBRG_VFXEffect::BindToSkeleton(CBRG_AnimModel* model) {
  if (model == nullptr || model->Skeleton() == nullptr) return;
  CBRG_Skeleton* skeleton = model->Skeleton();
  m_pBones = skeleton->Bones();
  m_BoneCount = skeleton->BoneCount();
  for (int32_t i = m_ElementCount; i-- > 0;) {
    CBRG_VFXElement* e = m_pElements[i].get();
    if (e == nullptr || e->m_AttachMode != VFX_ATTACH_BONE) continue;
    // An index outside the skeleton first falls back to 0, for example 25 with 20 bones. The first
    // bone whose name matches then replaces it; without a match the index stays as it is here.
    if (e->m_AttachIndex < 0 || static_cast<uint32_t>(e->m_AttachIndex) >= m_BoneCount) e->m_AttachIndex = 0;
    for (uint32_t b = 0; b < m_BoneCount; ++b) {
      if (strcasecmp(m_pBones[b].name, e->m_BoneName) == 0) {
        e->m_AttachIndex = static_cast<int32_t>(b);
        break;
      }
    }
  }
}

// Draws in slot order, which is the chunk order for an effect read from a file.
void CBRG_VFXEffect::Render(uint32_t lod) {
  if (m_pOwner == nullptr) return;
  for (int32_t i = 0; i < m_ElementCount; ++i) {
    CBRG_VFXElement* e = m_pElements[i].get();
    if (e == nullptr) continue;
    // Facing sprites are left out by stopping, the other kinds by their hidden flag.
    const uint32_t skip = e->m_Kind == VFX_ELEMENT_FACINGSPRITE ? e->m_Stopping : e->m_Hidden;
    if (skip == 0) e->Render(m_pOwner, lod);
  }
}
