/*
 * Lays flat marks on the ground out of a fixed stock of records, each bound to its own range of
 * one shared vertex buffer. AddDecal gathers ground triangles into a scratch array, takes a record
 * through AcquireDecal, then copies the finished vertices into that record's range. Render ages
 * the live records, fades them past their lifetime and hands them to Expire. A record sits in one
 * of three lists (free, live, expired), and an expired one is also chained in a bucket by type so
 * that its textures can be used again. Init has to succeed before a decal can be laid.
 */
#include "engine/world/DecalManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

#include "foundation/Collision.h"
#include "foundation/Frustum.h"
#include "foundation/Log.h"
#include "engine/world/WorldHost.h"
#include "platform/gfx/Gfx.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"

namespace gfx = platform::gfx;

CBRG_DecalManager::CBRG_DecalManager()
    : m_pScratch(std::make_unique<StandardVertex[]>(kVerticesPerRecord)),
      m_pRecords(std::make_unique<Decal[]>(kRecords)) {
  // The records live in the m_pRecords array, so the lists only link them and must not delete
  // them.
  for (CBRG_List* list : {&m_Free, &m_Live, &m_Expired}) list->SetOwns(false);
  Reset();
}

CBRG_DecalManager::~CBRG_DecalManager() {
  Release();
  // Release ends in Reset, which refills the free list, so the lists are emptied again before the
  // record array goes.
  for (CBRG_List* list : {&m_Free, &m_Live, &m_Expired}) list->Clear();
}

void CBRG_DecalManager::Init(IBRG_WorldHost* host) {
  m_pHost = host;
  m_pRenderer = host != nullptr ? host->WorldRenderer() : nullptr;
  if (m_pRenderer == nullptr) return;
  auto buffer = std::make_unique<RenderBuffer>();
  InitRenderBuffer(buffer.get());
  buffer->flags = RenderBuffer::kManaged | RenderBuffer::kBorrowedIndices;
  buffer->primitiveType = gfx::D3DPT_TRIANGLELIST;
  buffer->vertexCount = kBufferVertices;
  buffer->vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  buffer->stride = static_cast<int32_t>(sizeof(StandardVertex));
  // The buffer stays local until creation succeeds. On failure m_pBuffer remains null, and
  // AddDecal tests for that.
  if (platform::Failed(m_pRenderer->CreateBuffer(buffer.get(), 1))) return;
  m_pBuffer = std::move(buffer);
  m_pBorder = m_pRenderer->TextureManager().FindOrLoad("border.tga", 5, 1, 0, 0);
  m_pShader = m_pRenderer->UserShaderCache().Acquire("adec.ush");
}

void CBRG_DecalManager::ReleaseDecalTextures(Decal* decal) {
  if (m_pRenderer != nullptr) ReleaseMaterialTextures(m_pRenderer, &decal->object.m_Item.textures);
  // Emptied slots make a second release of the same record harmless, and they give the next load a
  // blank start.
  decal->object.m_Item.textures = TextureSlots{};
}

void CBRG_DecalManager::Reset() {
  // Only live and expired records hold textures; a free one has had none since the last Reset.
  // This walk follows the list links, so it must come before the lists are cleared.
  for (CBRG_List* list : {&m_Live, &m_Expired}) {
    for (CBRG_ListNode* node = list->First(); node != nullptr; node = node->m_pNext) {
      ReleaseDecalTextures(static_cast<Decal*>(node));
    }
  }
  for (CBRG_List* list : {&m_Free, &m_Live, &m_Expired}) list->Clear();
  std::fill(std::begin(m_ExpiredByType), std::end(m_ExpiredByType), nullptr);
  for (int32_t k = 0; k < kRecords; ++k) {
    Decal& decal = m_pRecords[k];
    decal.index = k;
    // Record 49 starts at vertex 29400 and ends at 30000, which is exactly kBufferVertices.
    decal.firstVertex = k * kVerticesPerRecord;
    decal.type = -1;
    decal.nextExpired = nullptr;
    m_Free.PushBack(&decal);
  }
}

void CBRG_DecalManager::Release() {
  if (m_pRenderer != nullptr) {
    if (m_pBuffer != nullptr) m_pRenderer->ReleaseBuffer(m_pBuffer.get());
    if (m_pShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pShader);
    if (m_pBorder != nullptr) m_pRenderer->TextureManager().Release(m_pBorder);
  }
  m_pBuffer.reset();
  m_pShader = nullptr;
  m_pBorder = nullptr;
  // Comes after the buffer is dropped: it takes every decal off the live list, so Render cannot
  // submit an item that still points at the old buffer.
  Reset();
}

void CBRG_DecalManager::Unhash(Decal* decal) {
  // The bucket is the low ten bits of the type, so types 3 and 1027 share bucket 3. The walk holds
  // the address of the link, which lets the head and a middle record be unlinked alike.
  Decal** link = &m_ExpiredByType[static_cast<uint32_t>(decal->type) & (kBuckets - 1)];
  while (*link != nullptr && *link != decal) link = &(*link)->nextExpired;
  if (*link == nullptr) return;
  *link = decal->nextExpired;
  decal->nextExpired = nullptr;
}

CBRG_DecalManager::Decal* CBRG_DecalManager::AcquireDecal(int32_t type) {
  for (Decal* decal = m_ExpiredByType[static_cast<uint32_t>(type) & (kBuckets - 1)]; decal != nullptr;
       decal = decal->nextExpired) {
    // Types can share a bucket, so the type itself is compared. A match returns with its textures
    // in place and skips the loading below.
    if (decal->type != type) continue;
    Unhash(decal);
    m_Expired.Remove(decal);
    m_Live.PushBack(decal);
    return decal;
  }
  Decal* decal = static_cast<Decal*>(m_Free.First());
  if (decal != nullptr) {
    m_Free.Remove(decal);
  } else {
    // The oldest expired record stands at the tail (expiring records go to the head).
    decal = static_cast<Decal*>(m_Expired.Last());
    if (decal == nullptr) return nullptr;
    // Must run while decal->type still holds the old type, because the bucket is derived from it.
    Unhash(decal);
    m_Expired.Remove(decal);
    ReleaseDecalTextures(decal);
  }
  m_Live.PushBack(decal);
  decal->type = type;
  TextureSlots& slots = decal->object.m_Item.textures;
  LoadMaterialTexture(m_pRenderer, &slots, Type(static_cast<uint32_t>(type)).texture, 0, 0, 0);
  LoadMaterialTexture(m_pRenderer, &slots, "border.tga", 1, 1, 0);
  slots.textureCount = 2;
  // A freshly loaded animated texture begins at its first frame, timed from now.
  if (CBRG_AnimatedTexture* animated = slots.animated[0]) {
    animated->m_CurrentFrame = 0;
    animated->m_LastSwitch = m_pHost != nullptr ? m_pHost->WorldTime() : 0.0f;
  }
  return decal;
}

void CBRG_DecalManager::AddDecal(const CBRG_Matrix& transform, uint32_t decalType) {
  if (decalType >= Count() || m_pBuffer == nullptr || m_pHost == nullptr || m_pRenderer == nullptr) return;
  CBRG_Collision* collision = m_pHost->WorldCollision();
  if (collision == nullptr || m_pHost->WorldBillboardDetail() == 0) return;
  const DecalType& kind = Type(decalType);
  // The negated test also turns away NaN. The size divides the texture coordinates below, so zero
  // and infinity are refused too.
  if (!(kind.size > 0.0f) || !std::isfinite(kind.size)) return;
  const CBRG_Vector3 centre = transform.GetRow(3);
  const float half = kind.size * 0.5f;
  int triangles = 0;
  // Collected before a record is taken, so a decal with no ground under it does not push out an
  // expired one.
  collision->CollectTriangles(centre, half, m_pScratch.get(), kVerticesPerRecord, &triangles);
  // The record's range holds 600 vertices, whatever the collision reports.
  triangles = std::clamp(triangles, 0, kVerticesPerRecord / 3);
  if (triangles == 0) {
    if (CBRG_Log* log = m_pHost->WorldLog())
      log->Print("Decal %u not laid: no ground within %.1f of (%.1f, %.1f, %.1f)\n", decalType, half, centre.x, centre.y,
                 centre.z);
    return;
  }
  Decal* decal = AcquireDecal(static_cast<int32_t>(decalType));
  if (decal == nullptr) return;
  decal->created = m_pHost->WorldTime();
  CBRG_Matrix inverse;
  transform.Inverse(&inverse);
  // The box starts inside out, so the first vertex sets both corners.
  CBRG_Vector3 low{FLT_MAX, FLT_MAX, FLT_MAX}, high{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  const int32_t vertices = 3 * triangles;
  CBRG_Vector3 normal{0.0f, 1.0f, 0.0f};
  for (int32_t i = 0; i < vertices; ++i) {
    StandardVertex& v = m_pScratch[i];
    auto at = [&](int32_t k) { return CBRG_Vector3{m_pScratch[k].position[0], m_pScratch[k].position[1], m_pScratch[k].position[2]}; };
    const CBRG_Vector3 p = at(i);
    // Worked out at the first vertex of each triangle and kept for the other two, so the triangle
    // is flat shaded. Since vertices is a multiple of three, i + 2 stays in range.
    if (i % 3 == 0) TriangleNormal(at(i), at(i + 2), at(i + 1), &normal);  // (v0 - v2) x (v1 - v2)
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    v.normal[0] = normal.x;
    v.normal[1] = normal.y;
    v.normal[2] = normal.z;
    v.colour = 0xFFFFFFFF;
    CBRG_Vector3 local;
    TransformPoint(&local, inverse, p);
    // Maps -half..half in the decal's own axes to 0..1. With size 4, local x of -2, 0 and 2 gives
    // 0, 0.5 and 1; triangle corners beyond the square fall outside that range.
    v.uv0[0] = v.uv1[0] = (local.x + half) / kind.size;
    v.uv0[1] = v.uv1[1] = (local.z + half) / kind.size;
  }
  const CBRG_Vector3 extents = (high - low) * 0.5f;
  const CBRG_Vector3 boxCentre = low + extents;
  decal->centre[0] = boxCentre.x;
  decal->centre[1] = boxCentre.y;
  decal->centre[2] = boxCentre.z;
  decal->halfExtents[0] = extents.x;
  decal->halfExtents[1] = extents.y;
  decal->halfExtents[2] = extents.z;
  // The byte offset is that of the record's own range, so the vertices of other live decals stay
  // untouched.
  m_pRenderer->FillVertexBuffer(m_pBuffer->vertexBuffer, m_pScratch.get(),
                                static_cast<uint32_t>(decal->firstVertex) * sizeof(StandardVertex),
                                static_cast<uint32_t>(vertices) * sizeof(StandardVertex), 0);
  RenderItem& item = decal->object.m_Item;
  item.buffer = m_pBuffer.get();
  item.primitiveType = gfx::D3DPT_TRIANGLELIST;
  item.baseVertex = decal->firstVertex;
  item.vertexCount = vertices;
  item.primitiveCount = triangles;
  item.indexCount = 0;
  item.indexData = nullptr;
  item.vertexData = nullptr;
  item.vertexFormat = static_cast<int32_t>(kStandardVertexFvf);
  item.stride = static_cast<int32_t>(sizeof(StandardVertex));
  item.stageShader = kStageShader;
  item.material = const_cast<gfx::D3DMATERIAL9*>(&m_pRenderer->DefaultMaterial());
  std::copy(decal->centre, decal->centre + 3, item.centre);
  item.userShader = m_pShader;
  // A reused record comes back with its fade run down to about zero, so it is set to full again.
  decal->fade = 1.0f;
  decal->size = kind.size;
  decal->lifetime = kind.duration > 1.0f ? kind.duration : kDefaultLifetime;
}

void CBRG_DecalManager::Expire(Decal* decal) {
  m_Live.Remove(decal);
  m_Expired.PushFront(decal);
  // Appended at the end of the chain, so AcquireDecal meets the longest expired record of a type
  // first. The textures are left loaded for it.
  Decal** link = &m_ExpiredByType[static_cast<uint32_t>(decal->type) & (kBuckets - 1)];
  while (*link != nullptr) link = &(*link)->nextExpired;
  decal->nextExpired = nullptr;
  *link = decal;
}

void CBRG_DecalManager::Render(float time) {
  if (m_pRenderer == nullptr) return;
  CBRG_Renderer& renderer = *m_pRenderer;
  const CBRG_Matrix identity;
  // The vertices were stored in world space, so no further transform may apply.
  renderer.PushWorldMatrix(identity);
  for (int stage = 0; stage < 4; ++stage) renderer.PushTextureMatrix(stage, identity);
  const float step = m_pHost != nullptr ? m_pHost->WorldFrameStep() : 0.0f;
  const CBRG_Frustum* frustum = m_pHost != nullptr ? m_pHost->WorldFrustum() : nullptr;
  for (CBRG_ListNode* node = m_Live.First(); node != nullptr;) {
    auto* decal = static_cast<Decal*>(node);
    // Read before Expire can move the record to another list and change its links.
    node = node->m_pNext;
    uint32_t colour = 0xFFFFFFFF;
    if (time - decal->created > decal->lifetime) {
      // Ageing comes before the frustum test, so decals out of view expire as well. With a step of
      // 0.1 the fade loses 0.05 a frame and is gone after about 20 frames.
      decal->fade -= step * 0.5f;
      if (decal->fade < 0.00001f) {
        Expire(decal);
        continue;
      }
      // The fade goes into the top byte: 0.5 gives 128, hence 0x80FFFFFF.
      colour = static_cast<uint32_t>(std::lround(decal->fade * 255.0f)) << 24 | 0x00FFFFFF;
    }
    const CBRG_Vector3 centre{decal->centre[0], decal->centre[1], decal->centre[2]};
    const CBRG_Vector3 half{decal->halfExtents[0], decal->halfExtents[1], decal->halfExtents[2]};
    if (frustum != nullptr && frustum->TestBox(centre, half) == 0) continue;
    renderer.SetTextureFactor(colour);
    renderer.SubmitObject(&decal->object);
  }
  // Back to opaque white, so the last decal's fade does not carry over to later draws.
  renderer.SetTextureFactor(0xFFFFFFFF);
}
