// Effect runtime: tint shaders and sprite batches.
#include "engine/world/VFXSystem.h"

#include <strings.h>

#include <array>

#include "foundation/Matrix.h"
#include "foundation/Tokens.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr uint32_t kSpriteCount = CBRG_VFXSpriteBatch::kMaxSprites;
// Corner order is shared by the index table, the preset vertex corners and the u, v pairs of a
// sheet frame; changing it in one place twists or mirrors the quads.
constexpr float kCorners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};

// Built once and shared by the batches, as the pattern is the same for each. Sprite 2 gets 8, 9,
// 10 and 8, 10, 11; the highest index for 500 sprites is 1999, well inside 16 bits.
const std::array<uint16_t, kSpriteCount * 6>& IndexTable() {
  static const std::array<uint16_t, kSpriteCount * 6> table = [] {
    std::array<uint16_t, kSpriteCount * 6> t{};
    for (uint32_t q = 0; q < kSpriteCount; ++q) {
      const auto b = static_cast<uint16_t>(4 * q);
      const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
      for (int i = 0; i < 6; ++i) t[q * 6 + i] = quad[i];
    }
    return t;
  }();
  return table;
}

}  // namespace

// Corners are written here once and not touched by later code, so vertex i must stay corner i % 4.
// Size starts at 1 and is replaced only on the billboard path.
CBRG_VFXSpriteBatch::CBRG_VFXSpriteBatch()
    : m_pSprites(std::make_unique<VFXSprite[]>(kMaxSprites)),
      m_pVertices(std::make_unique<VFXSpriteVertex[]>(kMaxSprites * 4)) {
  for (uint32_t i = 0; i < kMaxSprites * 4; ++i) {
    VFXSpriteVertex& v = m_pVertices[i];
    v = VFXSpriteVertex{0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f, kCorners[i % 4][0], kCorners[i % 4][1], 1.0f};
  }
}

const uint16_t* CBRG_VFXSystem::SpriteIndices() { return IndexTable().data(); }

CBRG_VFXSystem::CBRG_VFXSystem() : m_Table(kBuckets) { (void)IndexTable(); }

// The shaders go back through the renderer, so it must still exist here or have been set to null.
// The buckets hold plain pointers and are emptied before the list destroys the batches.
CBRG_VFXSystem::~CBRG_VFXSystem() {
  ReleaseShaders();
  for (auto& bucket : m_Table) bucket.clear();
  m_Batches.Clear();
}

// A shader already held is not acquired again. If only one can be had it is kept despite E_FAIL,
// and a later call tries just the other.
HRESULT CBRG_VFXSystem::LoadShaders() {
  if (m_pRenderer == nullptr) return E_FAIL;
  CBRG_UserShaderCache& cache = m_pRenderer->UserShaderCache();
  if (m_pTintShader == nullptr) m_pTintShader = cache.Acquire("TFactor.ush");
  if (m_pTintShaderZ == nullptr) m_pTintShaderZ = cache.Acquire("TFactorZ.ush");
  return m_pTintShader != nullptr && m_pTintShaderZ != nullptr ? S_OK : E_FAIL;
}

void CBRG_VFXSystem::ReleaseShaders() {
  if (m_pRenderer != nullptr) {
    if (m_pTintShader != nullptr) m_pRenderer->UserShaderCache().Release(m_pTintShader);
    if (m_pTintShaderZ != nullptr) m_pRenderer->UserShaderCache().Release(m_pTintShaderZ);
  }
  m_pTintShader = nullptr;
  m_pTintShaderZ = nullptr;
}

// Finds a matching batch and adds a reference, or makes one that starts with a count of 1. Either
// way the caller owes one ReleaseBatch.
CBRG_VFXSpriteBatch* CBRG_VFXSystem::AcquireBatch(const char* textureName, const char* shaderName,
                                                 uint32_t frameSize, uint32_t frameCount, uint32_t stageIndex) {
  if (textureName == nullptr) return nullptr;
  const uint32_t h1 = HashStringNoCaseOrNull(textureName);
  const uint32_t h2 = shaderName != nullptr ? HashStringNoCaseOrNull(shaderName) : 0;
  // Different pairs can share a key: hashes 10 and 3 give 43, and so do 9 and 7. That is why the
  // lookup also compares both hashes and the names.
  const uint32_t key = h2 + 4 * h1;
  for (CBRG_VFXSpriteBatch* batch : m_Table[key % kBuckets]) {
    if (batch->m_Key != key || batch->m_StageIndex != stageIndex || batch->m_Sheet.FrameSize() != frameSize ||
        batch->m_Sheet.FrameCount() != frameCount || batch->m_TextureHash != h1 || batch->m_ShaderHash != h2 ||
        strcasecmp(batch->m_Sheet.TextureName(), textureName) != 0)
      continue;
    CBRG_UserShader* shader = batch->m_Sheet.UserShader();
    const bool matches = shader != nullptr
                             ? shaderName == nullptr || strcasecmp(shader->m_Name, shaderName) == 0
                             : shaderName == nullptr;
    if (!matches) continue;
    ++batch->m_RefCount;
    return batch;
  }
  auto* batch = new CBRG_VFXSpriteBatch();
  // The batch enters the list and table only after Init succeeds, so a failure leaves nothing to
  // undo there.
  if (batch->m_Sheet.Init(m_pRenderer, textureName, shaderName, frameSize, frameCount) != S_OK) {
    delete batch;
    return nullptr;
  }
  batch->m_StageIndex = stageIndex;
  batch->m_TextureHash = h1;
  batch->m_ShaderHash = h2;
  batch->m_Key = key;
  // Filled once for the life of the batch; a flush changes only the counts and the centre. The
  // vertex pointer stays valid because the array is never reallocated.
  RenderItem& item = batch->m_Item;
  item.primitiveType = 4;
  item.vertexData = batch->m_pVertices.get();
  // The item takes a non-const pointer, but this table is shared between batches and must not be
  // written through it.
  item.indexData = const_cast<uint16_t*>(IndexTable().data());
  item.vertexFormat = CBRG_VFXSpriteBatch::kVertexFormat;
  item.stride = CBRG_VFXSpriteBatch::kStride;
  item.textures.textures[0] = batch->m_Sheet.Texture();
  item.textures.textureCount = 1;
  item.stageShader = static_cast<uint16_t>(stageIndex);
  item.userShader = batch->m_Sheet.UserShader();
  m_Batches.PushBack(batch);
  m_Table[key % kBuckets].push_back(batch);
  return batch;
}

void CBRG_VFXSystem::ReleaseBatch(CBRG_VFXSpriteBatch* batch) {
  if (batch == nullptr) return;
  // Other holders remain, so only the count drops. The last reference falls through and destroys
  // the batch.
  if (batch->m_RefCount >= 2) {
    --batch->m_RefCount;
    return;
  }
  // The bucket entry must go before the list frees the batch, or a later AcquireBatch would read a
  // dangling pointer.
  auto& bucket = m_Table[batch->m_Key % kBuckets];
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i] == batch) {
      bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  m_Batches.Remove(batch);  // the list owns its batches
}

// Position, size and frame wait in m_pSprites until the flush, while the colour goes straight into
// the four vertices. Slot n therefore has to mean the same sprite in both arrays.
void CBRG_VFXSystem::AddSprite(CBRG_VFXSpriteBatch* batch, const CBRG_Vector3& position, uint32_t frame, float size,
                               uint32_t colour) {
  if (batch == nullptr || batch->m_SpriteCount >= CBRG_VFXSpriteBatch::kMaxSprites) return;
  const uint32_t n = batch->m_SpriteCount++;
  batch->m_pSprites[n] = VFXSprite{position.x, position.y, position.z, size, frame};
  for (uint32_t k = 0; k < 4; ++k) batch->m_pVertices[n * 4 + k].colour = colour;
}

// Flushing leaves the counts alone, so without this call between frames old sprites are drawn
// again and the batches fill up.
void CBRG_VFXSystem::ResetBatches() {
  for (CBRG_ListNode* node = m_Batches.First(); node != nullptr; node = node->m_pNext)
    static_cast<CBRG_VFXSpriteBatch*>(node)->m_SpriteCount = 0;
}

// Turns the queued sprites into quads and submits one item per batch that has sprites. The path is
// chosen once for the whole flush.
void CBRG_VFXSystem::FlushBatches() {
  m_SpritesDrawn = 0;
  if (m_pRenderer == nullptr) return;
  const CBRG_Matrix view = m_pRenderer->ViewMatrix();
  const bool software = (m_pRenderer->Flags() & CBRG_Renderer::kFlagNoVertexPrograms) != 0;
  if (software) {
    CBRG_Matrix inverse;
    // The quads are expanded in view space, where the x and y axes are the camera's own; the
    // inverse view as world matrix brings them back to the world.
    view.Inverse(&inverse);
    m_pRenderer->PushWorldMatrix(inverse);
  } else {
    m_pRenderer->PushWorldMatrix(CBRG_Matrix());
    m_pRenderer->PushVertexProgramParams(0, 0, 0, 0, 0);
    m_pRenderer->SetVertexProgramKind(kVertexProgramBillboard);
  }
  for (CBRG_ListNode* node = m_Batches.First(); node != nullptr; node = node->m_pNext) {
    auto* batch = static_cast<CBRG_VFXSpriteBatch*>(node);
    const uint32_t n = batch->m_SpriteCount;
    if (n == 0) continue;
    const uint32_t frames = batch->m_Sheet.FrameCount();
    for (uint32_t i = n; i-- > 0;) {
      VFXSprite& sprite = batch->m_pSprites[i];
      // Facing sprites queue their start frame without a modulo, so the range is enforced here:
      // with 8 frames, frame 9 becomes 0.
      if (sprite.frame >= frames) sprite.frame = 0;
      const float* uv = batch->m_Sheet.Frame(sprite.frame);
      VFXSpriteVertex* v = &batch->m_pVertices[i * 4];
      if (software) {
        CBRG_Vector3 c;
        TransformPoint(&c, view, CBRG_Vector3{sprite.x, sprite.y, sprite.z});
        const float s = sprite.size;
        for (int k = 0; k < 4; ++k) {
          // Size is half the width: a size of 2 reaches from c.x - 2 to c.x + 2.
          v[k].x = c.x + kCorners[k][0] * s;
          v[k].y = c.y + kCorners[k][1] * s;
          v[k].z = c.z;
        }
      } else {
        // All four vertices get the sprite's centre; the billboard program has the preset corners
        // and the size to spread them.
        for (int k = 0; k < 4; ++k) {
          v[k].x = sprite.x;
          v[k].y = sprite.y;
          v[k].z = sprite.z;
          v[k].size = sprite.size;
        }
      }
      for (int k = 0; k < 4; ++k) {
        v[k].u = uv[k * 2];
        v[k].v = uv[k * 2 + 1];
      }
    }
    RenderItem& item = batch->m_Item;
    // Three sprites give 12 vertices, 18 indices and 6 triangles.
    item.vertexCount = static_cast<int32_t>(4 * n);
    item.indexCount = static_cast<int32_t>(6 * n);
    item.primitiveCount = static_cast<int32_t>(2 * n);
    // Taken from the first sprite only. On the software path this is a corner in view space,
    // otherwise the sprite's centre in world space.
    item.centre[0] = batch->m_pVertices[0].x;
    item.centre[1] = batch->m_pVertices[0].y;
    item.centre[2] = batch->m_pVertices[0].z;
    m_SpritesDrawn += static_cast<int32_t>(n);
    m_pRenderer->Submit(item);
  }
  // Takes back the program kind set before the loop, so that later items are not drawn as
  // billboards; the software path never set it.
  if (!software) {
    m_pRenderer->SetVertexProgramKind(0);
    m_pRenderer->PushTextureMatrix(0, CBRG_Matrix());
    m_pRenderer->PushTextureMatrix(1, CBRG_Matrix());
  }
}
