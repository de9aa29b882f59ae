// Sprite, facing-sprite and trail elements.
#include <algorithm>
#include <cstring>

#include "engine/world/VFXEffect.h"
#include "engine/world/VFXElement.h"
#include "engine/world/VFXSystem.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Matrices here keep the position in row 3 and the axes in rows 0 to 2, so this is the world
// position when given m_World.
CBRG_Vector3 Translation(const CBRG_Matrix& m) { return m.GetRow(3); }

}  // namespace

// ---- Sprite

void CBRG_VFXSprite::Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart,
                            CBRG_VFXEffect* effect) {
  float t = 0.0f;
  const VFXSpriteKey* a = nullptr;
  const VFXSpriteKey* b = nullptr;
  if (m_Keys.Find(cycleTime, &t, &a, &b)) {
    m_Size = VFXLerp(a->size, b->size, t);
    m_Colour = VFXColour(VFXLerp(a->alpha, b->alpha, t), VFXLerp(a->red, b->red, t), VFXLerp(a->green, b->green, t),
                         VFXLerp(a->blue, b->blue, t));
    // Visibility is taken from key a alone and not blended, so it switches in a step while size
    // and colour glide.
    m_Hidden = a->flags & 1u;
  }
  // Must follow the key block, otherwise a visible key would show a stopping sprite again.
  if (m_Stopping != 0) m_Hidden = 1;
  UpdateTransform(effectMatrix, cycleTime, sinceStart, effect);
  if (m_Hidden != 0) return;
  // The count test guards the modulo below against division by zero. A rate near zero means a
  // still sprite on frame 0, and m_StartFrame is then not used.
  if (m_FrameRate > 0.00001f && m_FrameCount > 0) {
    const float frames = m_FrameRate * sinceStart;
    // Truncated toward zero; a time outside the 32-bit frame range counts as frame 0.
    const int64_t whole = frames > -9.0e18f && frames < 9.0e18f ? static_cast<int64_t>(frames) : 0;
    // With a rate of 10, 1.25 s since start, start frame 3 and 8 frames: 12.5 is cut to 12, plus 3
    // is 15, modulo 8 gives frame 7.
    m_Frame = static_cast<uint32_t>(static_cast<uint32_t>(whole) + m_StartFrame) % m_FrameCount;
  } else {
    m_Frame = 0;
  }
}

// Only queues the sprite in its batch; the drawing happens when the system flushes its batches.
void CBRG_VFXSprite::Render(CBRG_VFXSystem* system, uint32_t) {
  system->AddSprite(m_pBatch, Translation(m_World), m_Frame, m_Size, m_Colour);
}

// The source must itself be a sprite, since the cast is unchecked. Keys are copied, but the batch
// is shared with the source.
HRESULT CBRG_VFXSprite::CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) {
  const auto& other = static_cast<const CBRG_VFXSprite&>(source);
  (void)CopyBase(system->MeshManager(), other);
  m_Keys.CopyFrom(other.m_Keys, sizeof(VFXSpriteKey));
  m_pBatch = other.m_pBatch;
  // The copy holds its own reference, which ReleaseResources gives back through ReleaseBatch.
  if (m_pBatch != nullptr) ++m_pBatch->m_RefCount;
  m_StartFrame = other.m_StartFrame;
  m_FrameCount = other.m_FrameCount;
  m_Size = other.m_Size;
  m_FrameRate = other.m_FrameRate;
  m_Colour = other.m_Colour;
  return S_OK;
}

void CBRG_VFXSprite::ReleaseResources(CBRG_VFXSystem* system) {
  CBRG_VFXElement::ReleaseResources(system);
  if (m_pBatch != nullptr) system->ReleaseBatch(m_pBatch);
  // Cleared so that a second call cannot give back the same reference twice.
  m_pBatch = nullptr;
}

// ---- Facing sprite

void CBRG_VFXFacingSprite::Update(const CBRG_Matrix& effectMatrix, float, float, CBRG_VFXEffect*) {
  m_World = MatrixMultiply(effectMatrix, m_Local);
}

void CBRG_VFXFacingSprite::Render(CBRG_VFXSystem* system, uint32_t) {
  if (system->Renderer() == nullptr) return;
  const CBRG_Matrix& camera = system->Renderer()->ViewInverse();
  const CBRG_Vector3 z = m_World.GetRow(2);
  // Negated dot product of the element's z axis and the camera's z axis. For unit axes it is 1
  // when they point in opposite directions and -1 when they agree; a threshold of 0.5 shows the
  // sprite within 60 degrees of opposed.
  const float facing = -(z.x * camera.m[2][0] + z.y * camera.m[2][1] + z.z * camera.m[2][2]);
  if (facing >= m_FacingThreshold) system->AddSprite(m_pBatch, Translation(m_World), m_StartFrame, m_Size, m_Colour);
}

HRESULT CBRG_VFXFacingSprite::CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) {
  m_FacingThreshold = static_cast<const CBRG_VFXFacingSprite&>(source).m_FacingThreshold;
  return CBRG_VFXSprite::CopyFrom(system, source);
}

// ---- Trail

CBRG_VFXTrail::CBRG_VFXTrail() {
  m_Item.primitiveType = 5;
  m_Item.vertexFormat = CBRG_Renderer::kStandardFvf;
  m_Item.stride = CBRG_Renderer::kStandardStride;
  m_Item.textures.textureCount = 1;
}

// Each sample is a pair of vertices, top at k * 2 and bottom at k * 2 + 1, hence twice the
// capacity. Calling this empties the trail and resets the vertices even when the buffer is kept.
void CBRG_VFXTrail::SetCapacity(uint32_t capacity) {
  // Update writes samples 0 to 2 while the trail is still short, so three pairs must exist.
  if (capacity < 3) capacity = 3;
  if (!m_pSamples || capacity != m_Capacity) m_pSamples = std::make_unique<VFXTrailVertex[]>(capacity * 2);
  m_SampleCount = 0;
  m_Capacity = capacity;
  // Picks the half of the texture across the ribbon: v runs from 0.5 to 1.0 when m_TextureHalf is
  // set, else from 0 to 0.5.
  const float x = m_TextureHalf != 0 ? 1.0f : 0.5f;
  for (uint32_t k = 0; k < capacity; ++k) {
    for (uint32_t e = 0; e < 2; ++e) {
      VFXTrailVertex& v = m_pSamples[k * 2 + e];
      v = VFXTrailVertex{};
      v.nx = v.ny = v.nz = 1.0f;
      v.colour = 0xFFFFFFFF;
      v.v = e == 0 ? x - 0.5f : x;
    }
  }
  m_Item.vertexData = m_pSamples.get();
  m_Item.vertexFormat = CBRG_Renderer::kStandardFvf;
  m_Item.stride = CBRG_Renderer::kStandardStride;
  m_Item.primitiveType = 5;
  m_Item.vertexCount = 0;
  m_Item.primitiveCount = 0;
}

void CBRG_VFXTrail::Restart() {
  CBRG_VFXElement::Restart();
  m_StartTime = 0.0f;
  m_StepAverage = 0.0f;
  m_SampleCount = 0;
}

// Sample 0 is the head and follows the element on each update that gets that far; older samples
// lie behind it in world space. The trail grows by at most one sample per update and shrinks when
// the head moves little, then the strip's u, colours and counts are written for Render.
void CBRG_VFXTrail::Update(const CBRG_Matrix& effectMatrix, float cycleTime, float sinceStart,
                           CBRG_VFXEffect* effect) {
  UpdateTransform(effectMatrix, cycleTime, sinceStart, effect);
  if (!m_pSamples) return;
  float step = sinceStart - m_StartTime;
  // Time since start can run backwards after a restart; a fixed step stands in for the negative
  // one.
  if (step < 0.0f) step = 0.1f;
  float t = 0.0f;
  const VFXColourKey* a = nullptr;
  const VFXColourKey* b = nullptr;
  if (m_Keys.Find(cycleTime, &t, &a, &b)) {
    m_Colour = VFXColour(VFXLerp(a->alpha, b->alpha, t), VFXLerp(a->red, b->red, t), VFXLerp(a->green, b->green, t),
                         VFXLerp(a->blue, b->blue, t));
    m_StripHidden = a->flags & 1u;
    if ((a->flags & 2u) != 0) {
      // Cut: the trail empties at once, its last ribbon included.
      m_SampleCount = 0;
      m_Item.vertexCount = 0;
      m_Item.primitiveCount = 0;
      return;
    }
  }
  if (m_Stopping != 0) m_StripHidden = 1;
  const CBRG_Vector3 origin = Translation(m_World);
  const CBRG_Vector3 axis = m_World.GetRow(1);
  const CBRG_Vector3 p1 = origin + axis * m_HalfWidth;
  const CBRG_Vector3 p2 = origin - axis * m_HalfWidth;
  auto top = [this](int32_t k) -> VFXTrailVertex& { return m_pSamples[k * 2]; };
  auto bottom = [this](int32_t k) -> VFXTrailVertex& { return m_pSamples[k * 2 + 1]; };
  auto point = [](const VFXTrailVertex& v) { return CBRG_Vector3{v.x, v.y, v.z}; };
  auto put = [](VFXTrailVertex& v, const CBRG_Vector3& p) {
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
  };
  // Squared distance from the new top edge to sample 1, measured before any shift. With fewer than
  // two samples there is nothing to compare, and 1000 is large enough to keep both shrink tests
  // below from firing.
  const float d = m_SampleCount > 1 ? (p1 - point(top(1))).LengthSq() : 1000.0f;
  if (step > m_SampleInterval) {
    m_SampleCount = std::min<int32_t>(m_SampleCount + 1, static_cast<int32_t>(m_Capacity));
    if (m_SampleCount > 3) {
      // Runs from the tail to the head so that each sample is copied on before it is overwritten.
      for (int32_t k = m_SampleCount - 2; k >= 0; --k) {
        put(top(k + 1), point(top(k)));
        put(bottom(k + 1), point(bottom(k)));
      }
      // Set only in this branch: while the trail has three samples or fewer the interval does not
      // start anew, so successive updates can each add a sample.
      m_StartTime = sinceStart;
      put(top(0), p1);
      put(bottom(0), p2);
      // The four front samples are copied first, because samples 1 and 2 are replaced by points of
      // the curve and the second evaluation still needs the old sample 1.
      CBRG_Vector3 controlTop[4];
      CBRG_Vector3 controlBottom[4];
      for (int32_t k = 0; k < 4; ++k) {
        controlTop[k] = point(top(k));
        controlBottom[k] = point(bottom(k));
      }
      CBRG_Vector3 q;
      BezierPoint(&q, controlTop, 0.25f);
      put(top(1), q);
      BezierPoint(&q, controlBottom, 0.25f);
      put(bottom(1), q);
      BezierPoint(&q, controlTop, 0.5f);
      put(top(2), q);
      BezierPoint(&q, controlBottom, 0.5f);
      put(bottom(2), q);
    } else {
      put(top(2), point(top(1)));
      put(bottom(2), point(bottom(1)));
      put(top(1), point(top(0)));
      put(bottom(1), point(bottom(0)));
    }
  }
  put(top(0), p1);
  put(bottom(0), p2);
  // Running mean that halves the weight of the past: an average of 6 and a new d of 2 give 4.
  m_StepAverage = (d + m_StepAverage) * 0.5f;
  // A head that hardly moves eats the trail from its tail, quickly while it is long: 10 samples
  // become 2, and 9 become 8. Slow movement by the average removes two, or one below four samples.
  if (d < 0.3f) {
    m_SampleCount -= m_SampleCount >= 10 ? 8 : 1;
  } else if (m_StepAverage < 2.5f) {
    m_SampleCount -= m_SampleCount >= 4 ? 2 : 1;
  }
  if (m_SampleCount <= 0) {
    m_SampleCount = 0;
    m_Item.vertexCount = 0;
    return;
  }
  // Tested after the sampling, so a hidden strip goes on tracking the element and has current
  // positions when it is shown again.
  if (m_StripHidden != 0) {
    m_Item.vertexCount = 0;
    m_Item.primitiveCount = 0;
    return;
  }
  const int32_t c = m_SampleCount;
  if (c > 1) {
    for (int32_t k = 0; k < c - 1; ++k) {
      // u runs from the head to the tail. The last pair is set to 0.95 after the loop instead of
      // 1, so five samples get 0, 0.25, 0.5, 0.75 and 0.95.
      const float u = static_cast<float>(k) / static_cast<float>(c - 1);
      top(k).u = bottom(k).u = u;
      top(k).colour = bottom(k).colour = m_Colour;
    }
    top(c - 1).u = bottom(c - 1).u = 0.95f;
    top(c - 1).colour = bottom(c - 1).colour = m_Colour;
  }
  m_Item.centre[0] = top(0).x;
  m_Item.centre[1] = top(0).y;
  m_Item.centre[2] = top(0).z;
  // A strip of 2 * c vertices holds 2 * c - 2 triangles: four samples make 8 vertices and 6
  // triangles. A single sample leaves 2 vertices, which Render turns away.
  m_Item.primitiveCount = 2 * c - 2;
  m_Item.vertexCount = 2 * c;
}

void CBRG_VFXTrail::Render(CBRG_VFXSystem* system, uint32_t) {
  CBRG_Renderer* renderer = system->Renderer();
  if (renderer == nullptr || m_Item.vertexCount <= 2) return;
  // The samples were built from m_World and are already in world space, so the element's matrix
  // must not be applied again.
  renderer->PushWorldMatrix(CBRG_Matrix());
  renderer->Submit(m_Item);
}

HRESULT CBRG_VFXTrail::CopyFrom(CBRG_VFXSystem* system, const CBRG_VFXElement& source) {
  const auto& other = static_cast<const CBRG_VFXTrail&>(source);
  Restart();
  (void)CopyBase(system->MeshManager(), other);
  m_Keys.CopyFrom(other.m_Keys, sizeof(VFXColourKey));
  // Copies the source's pointers too. The shader and textures are cleared at once and obtained
  // anew below, and SetCapacity later replaces vertexData with this trail's own buffer.
  m_Item = other.m_Item;
  m_Item.userShader = nullptr;
  m_Item.textures = TextureSlots{};
  CBRG_Renderer* renderer = system->Renderer();
  if (renderer != nullptr) {
    if (other.m_Item.userShader != nullptr)
      m_Item.userShader = renderer->UserShaderCache().Acquire(other.m_Item.userShader->m_Name);
    CBRG_AnimatedTexture* animated = other.m_Item.textures.animated[0];
    if (animated != nullptr) {
      auto* copy = new CBRG_AnimatedTexture();
      copy->CopyFrom(*animated);
      m_Item.textures.animated[0] = copy;
      m_Item.textures.textures[0] = other.m_Item.textures.textures[0];
      m_Item.textures.hasAnimation = 1;
    } else if (other.m_Item.textures.textures[0] != nullptr) {
      m_Item.textures.textures[0] = other.m_Item.textures.textures[0];
      ++m_Item.textures.textures[0]->refCount;
    }
    m_Item.textures.textureCount = 1;
  }
  m_HalfWidth = other.m_HalfWidth;
  m_TextureHalf = other.m_TextureHalf;
  m_SampleInterval = other.m_SampleInterval;
  m_Colour = 0xFFFFFFFF;
  m_StripHidden = 0;
  // Has to come after m_Item and m_TextureHalf are copied: it overwrites the source's vertex
  // pointer and derives v from the texture half.
  SetCapacity(other.m_Capacity);
  return S_OK;
}

// Shader and textures go back through the renderer. With the samples gone, Update only moves the
// transform until SetCapacity makes a new buffer.
void CBRG_VFXTrail::ReleaseResources(CBRG_VFXSystem* system) {
  CBRG_VFXElement::ReleaseResources(system);
  CBRG_Renderer* renderer = system->Renderer();
  if (renderer != nullptr) {
    if (m_Item.userShader != nullptr) renderer->UserShaderCache().Release(m_Item.userShader);
    ReleaseMaterialTextures(renderer, &m_Item.textures);
  }
  m_Item.userShader = nullptr;
  m_pSamples.reset();
  m_Item.vertexData = nullptr;
}
