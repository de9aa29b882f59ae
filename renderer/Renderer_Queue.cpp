// The frame sequence of the render queue: view, begin, submissions with their matrices and
// program parameters, the flush that applies user shaders to objects, the layer-by-layer draw
// with opaque buckets then back-to-front translucent items, and the layers' render states.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "renderer/Renderer.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Shader.h"
#include "renderer/UserShader.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Null when the array is empty, so callers never index item -1.
CBRG_Matrix* AppendFrameMatrixLast(FrameMatrixArray* array) {
  return array->count > 0 ? &array->items[array->count - 1] : nullptr;
}

// Cap on how many entries SortByViewDepth orders in one list.
constexpr uint32_t kSortedEntries = 10000;

bool SortsTranslucent(const CBRG_UserShader* shader) { return shader && shader->m_Sort; }

// Either shader can ask for sorting, even though Flush applies just one of them to an object.
bool SortsTranslucent(const RenderQueueEntry& entry) {
  return SortsTranslucent(entry.item.userShader) || SortsTranslucent(entry.overrideShader);
}

// A zero flag means the caller keeps its memory. Otherwise both blocks must come from malloc or
// its relatives, because std::free ends them; null pointers are fine.
void FreeItemData(uint16_t freeAfterFrame, void* vertexData, uint16_t* indexData) {
  if (!freeAfterFrame) return;
  std::free(vertexData);
  std::free(indexData);
}
}  // namespace

HRESULT CBRG_Renderer::EvictManagedResources() { return m_pDevice ? m_pDevice->EvictManagedResources() : E_FAIL; }

// Chains view, projection level 0 and viewport, in row-vector order; the result still needs a
// division by w. For an 800x600 viewport at the origin, the projected point (0, 0) lands on (400,
// 300) and (-1, 1) on (0, 0). Y is negated because screen rows grow downward.
CBRG_Matrix CBRG_Renderer::ScreenTransform() const {
  CBRG_Matrix viewport;
  const float halfWidth = static_cast<float>(m_Viewport.Width) * 0.5f;
  const float halfHeight = static_cast<float>(m_Viewport.Height) * 0.5f;
  viewport.m[0][0] = halfWidth;
  viewport.m[1][1] = -halfHeight;
  viewport.m[2][2] = m_Viewport.MaxZ - m_Viewport.MinZ;
  viewport.m[3][0] = static_cast<float>(m_Viewport.X) + halfWidth;
  viewport.m[3][1] = static_cast<float>(m_Viewport.Y) + halfHeight;
  viewport.m[3][2] = m_Viewport.MinZ;
  return MatrixMultiply(MatrixMultiply(m_View, m_StateCache.m_Projection[0]), viewport);
}

// Matrix and inverses are stored even without a device, so E_FAIL then means only that the device
// transform was not set. Flush, the shader constants and the depth sort read them at the end of
// the frame, so the last view set before EndFrame counts for everything queued.
HRESULT CBRG_Renderer::SetViewMatrix(const CBRG_Matrix& matrix) {
  m_View = matrix;
  m_View.Inverse(&m_ViewInverse);
  m_View.Inverse3x3(&m_ViewInverse3x3);
  if (!m_pDevice) return E_FAIL;
  const D3DMATRIX view = ToD3D(m_View);
  return m_pDevice->SetTransform(D3DTS_VIEW, &view);
}

// ---- Frame -------------------------------------------------------------------------------

HRESULT CBRG_Renderer::BeginFrame(D3DCOLOR clearColour, DWORD clearFlags) {
  // Must run before the frame's pushes and submissions, since it throws away what was queued. This
  // bookkeeping is reset even without a device; only the calls below need one.
  RenderFrameData& frame = *m_pFrame;
  frame.vertexParams.Clear();
  frame.pixelParams.Clear();
  const CBRG_Matrix identity;
  frame.world.Clear();
  // Seeds one identity, so an item submitted before any push still finds a last matrix. The
  // texture stages get the same.
  frame.world.Append(identity);
  for (FrameMatrixArray& array : frame.texture) {
    array.count = 0;
    AppendFrameMatrix(&array, identity);
  }
  RenderDrawMemory& memory = frame.memory;
  // Makes the first ApplyLayerStates of the frame load its projection even if the level number has
  // not changed.
  memory.projectionForgotten = true;
  // The matrix arrays are refilled each frame, so an address remembered from the last one no
  // longer tells which matrix it stands for.
  memory.worldMatrix = nullptr;
  std::fill(std::begin(memory.textureMatrices), std::end(memory.textureMatrices), nullptr);
  memory.boundBuffer = nullptr;
  m_VertexProgramKind = 0;
  m_PixelProgramKind = 0;
  frame.itemCount = 0;
  frame.objectCount = 0;
  if (!m_pDevice) return E_FAIL;
  m_pDevice->SetStreamSource(0, nullptr, 0, 0);
  m_pDevice->SetIndices(nullptr);
  // Zero flags mean no clear at all, and the frame still begins successfully.
  if (clearFlags != 0) return m_pDevice->Clear(0, nullptr, clearFlags, clearColour, 1.0f, 0);
  return S_OK;
}

// Takes a snapshot of the current state: program kinds, texture factor, override shader and the
// latest pushed matrices and parameters. Pushes must therefore come before the submission they are
// meant for; later ones leave this entry alone. The item is copied, the matrices and parameters
// are held by pointer.
void CBRG_Renderer::FillEntry(RenderQueueEntry* entry, const RenderItem& item) {
  RenderFrameData& frame = *m_pFrame;
  entry->item = item;
  entry->vertexProgram = m_VertexProgramKind;
  entry->pixelProgram = m_PixelProgramKind;
  entry->textureFactor = m_TextureFactor;
  entry->overrideShader = m_pOverrideShader;
  entry->viewDepth = 0.0f;
  entry->worldMatrix = frame.world.Last();
  for (int k = 0; k < 4; ++k) entry->textureMatrices[k] = AppendFrameMatrixLast(&frame.texture[k]);
  // None when nothing was pushed this frame; the draw then binds a zeroed record.
  entry->vertexParams = frame.vertexParams.Last();
  entry->pixelParams = frame.pixelParams.Last();
  entry->object = nullptr;
}

// Fails only for a layer out of range, and then before any list is touched. Objects wait in their
// own list whatever their shader, because Flush applies user shaders to them before choosing
// opaque or translucent.
bool CBRG_Renderer::LinkEntry(RenderQueueEntry* entry, bool isObject) {
  const int32_t layer = m_Queue.CurrentLayer();
  if (layer < 0 || layer >= m_Queue.LayerCount()) return false;
  if (entry->item.freeAfterFrame) m_pFrame->temporary.Append(entry);
  if (isObject) {
    m_Queue.ObjectList(layer).Append(entry);
  } else if (SortsTranslucent(*entry)) {
    m_Queue.TranslucentList(layer).Append(entry);
  } else {
    m_Queue.OpaqueList(layer).Append(entry);
  }
  return true;
}

void CBRG_Renderer::Submit(const RenderItem& item) {
  RenderFrameData& frame = *m_pFrame;
  // Refused submissions still count (the frame statistics report every one); never wraps.
  if (frame.itemCount < UINT32_MAX) ++frame.itemCount;
  // The count is already raised here, so submission n uses slot n - 1 and the one that reaches the
  // limit is refused. With a size of 4, three items are stored and the fourth is turned away.
  if (frame.itemCount >= RenderFrameData::kItemQueueSize) {
    FreeItemData(item.freeAfterFrame, item.vertexData, item.indexData);
    return;
  }
  RenderQueueEntry* entry = &frame.items[frame.itemCount - 1];
  FillEntry(entry, item);
  // FillBuckets uses stageShader as an index without a check, so a bad one must be stopped here.
  // It is tested first, so such an entry is never linked.
  if (item.stageShader >= m_Queue.ShaderCount() || !LinkEntry(entry, false)) {
    // Never drawn: data handed over for freeing would otherwise be lost.
    FreeItemData(item.freeAfterFrame, entry->item.vertexData, entry->item.indexData);
    // The entry stays in the frame's array, so it must not keep pointers to freed memory.
    entry->item.vertexData = nullptr;
    entry->item.indexData = nullptr;
  }
}

void CBRG_Renderer::SubmitObject(CBRG_RenderObject* object) {
  RenderFrameData& frame = *m_pFrame;
  if (!object) return;
  if (frame.objectCount < UINT32_MAX) ++frame.objectCount;
  if (frame.objectCount >= RenderFrameData::kObjectQueueSize) return;
  RenderQueueEntry* entry = &frame.objects[frame.objectCount - 1];
  FillEntry(entry, object->m_Item);
  // Has to follow FillEntry, which sets this field to null.
  entry->object = object;
  if (object->m_Item.stageShader >= m_Queue.ShaderCount()) return;
  LinkEntry(entry, true);
}

HRESULT CBRG_Renderer::PushWorldMatrix(const CBRG_Matrix& matrix) {
  m_pFrame->world.Append(matrix);
  return S_OK;
}

// Returns the stored copy, or null for a stage outside 0 to 3.
CBRG_Matrix* CBRG_Renderer::PushTextureMatrix(int stage, const CBRG_Matrix& matrix) {
  if (stage < 0 || stage > 3) return nullptr;
  return AppendFrameMatrix(&m_pFrame->texture[stage], matrix);
}

// The words are pointer-sized so that a parameter can carry an address as well as a number, as
// QueuePixelShaderConstant does.
void CBRG_Renderer::PushVertexProgramParams(uintptr_t w0, uintptr_t w1, uintptr_t w2, uintptr_t w3, uintptr_t w4) {
  m_pFrame->vertexParams.Append(ProgramParams{{w0, w1, w2, w3, w4}});
}

void CBRG_Renderer::PushPixelProgramParams(uintptr_t w0, uintptr_t w1, uintptr_t w2, uintptr_t w3, uintptr_t w4) {
  m_pFrame->pixelParams.Append(ProgramParams{{w0, w1, w2, w3, w4}});
}

void CBRG_Renderer::QueuePixelShaderConstant(const float* data, int32_t a, int32_t b, int32_t c, int32_t d) {
  // Only the address of the floats is queued, not their values. The casts through uint32_t stop
  // sign extension: -1 becomes 0xFFFFFFFF, not a 64-bit word of all ones.
  PushPixelProgramParams(reinterpret_cast<uintptr_t>(data), static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                         static_cast<uint32_t>(c), static_cast<uint32_t>(d));
}

HRESULT CBRG_Renderer::EndFrame(float time) {
  RenderFrameData& frame = *m_pFrame;
  // Taken before Flush; the two totals below start from zero for this frame's drawing.
  frame.stats.objects = frame.objectCount;
  frame.stats.items = frame.itemCount;
  frame.stats.primitives = 0;
  frame.stats.vertices = 0;
  Flush(time);
  // The streams are unbound below, so the remembered buffer would no longer match the device.
  frame.memory.boundBuffer = nullptr;
  if (!m_pDevice) return E_FAIL;
  m_pDevice->SetStreamSource(0, nullptr, 0, 0);
  return m_pDevice->SetIndices(nullptr);
}

// ---- Flush and scene ---------------------------------------------------------------------

void CBRG_Renderer::Flush(float time) {
  // The order matters: objects are shaded and moved to the draw lists, the scene is drawn,
  // handed-over memory is freed, then the lists are emptied. Items from Submit are already in the
  // draw lists and get no Apply here.
  UserShaderFrame shaderFrame;
  shaderFrame.inverseView = &m_ViewInverse;
  shaderFrame.inverseViewRotation = &m_ViewInverse3x3;
  for (int k = 0; k < 4; ++k) shaderFrame.textureMatrices[k] = &m_pFrame->texture[k];
  for (int32_t layer = 0; layer < m_Queue.LayerCount(); ++layer) {
    CBRG_EntryArray& objects = m_Queue.ObjectList(layer);
    const LayerRenderStates& states = *m_Queue.LayerStates(layer);
    for (uint32_t i = 0; i < objects.Count(); ++i) {
      RenderQueueEntry* entry = objects[i];
      CBRG_UserShader* own = entry->item.userShader;
      // An object's own shader takes precedence; the override is only a fallback.
      CBRG_UserShader* shader = own ? own : entry->overrideShader;
      if (shader) {
        UserShaderTarget target;
        target.object = entry->object;
        target.item = &entry->item;
        target.worldMatrix = entry->worldMatrix;
        target.textureMatrices = entry->textureMatrices;
        shader->Apply(shaderFrame, states.lights[0], target, time);
      }
      (SortsTranslucent(*entry) ? m_Queue.TranslucentList(layer) : m_Queue.OpaqueList(layer)).Append(entry);
    }
    // The entries have moved to the draw lists; keeping them here would queue them again next
    // frame.
    objects.Clear();
  }
  DrawScene(time);
  // Freed only after DrawScene, because the entries point at this memory while drawing. The flag
  // is read again, so an item whose flag was cleared in the meantime keeps its data.
  CBRG_EntryArray& temporary = m_pFrame->temporary;
  for (uint32_t i = 0; i < temporary.Count(); ++i) {
    RenderItem& item = temporary[i]->item;
    if (!item.freeAfterFrame) continue;
    FreeItemData(item.freeAfterFrame, item.vertexData, item.indexData);
    item.vertexData = nullptr;
    item.indexData = nullptr;
  }
  temporary.Clear();
  // Runs even when DrawScene gave up early, so a frame that could not be drawn does not spill into
  // the next.
  for (int32_t layer = 0; layer < m_Queue.LayerCount(); ++layer) {
    m_Queue.OpaqueList(layer).Clear();
    m_Queue.TranslucentList(layer).Clear();
  }
}

// Regroups a list by stage shader and keeps the list's order within each bucket. After a depth
// sort, entries are thus back to front within one shader, while across shaders the shader index
// decides. Animated textures are advanced here, once per entry.
void CBRG_Renderer::FillBuckets(int32_t layer, const CBRG_EntryArray& list, float time) {
  CBRG_Shader* shaders = m_Queue.Shaders();
  for (uint32_t i = 0; i < list.Count(); ++i) {
    RenderQueueEntry* entry = list[i];
    shaders[entry->item.stageShader].Bucket(layer).Append(entry);
    if (entry->item.textures.hasAnimation) AdvanceAnimatedTextures(&entry->item.textures, time);
  }
}

void CBRG_Renderer::DrawScene(float time) {
  CBRG_Shader* shaders = m_Queue.Shaders();
  const int32_t shaderCount = m_Queue.ShaderCount();
  const int32_t layers = m_Queue.LayerCount();
  m_pFrame->memory.currentShader = nullptr;
  // Starts from empty buckets, since the early return below can leave entries in them from a frame
  // that was not drawn.
  for (int32_t s = 0; s < shaderCount; ++s)
    for (int32_t layer = 0; layer < shaders[s].LayerCount(); ++layer) shaders[s].Bucket(layer).Clear();
  // Done before the device check, so opaque animations advance even when nothing can be drawn.
  // Translucent entries join the buckets only after their layer's opaque draw.
  for (int32_t layer = 0; layer < layers; ++layer) FillBuckets(layer, m_Queue.OpaqueList(layer), time);
  if (!m_pDevice || Failed(m_pDevice->BeginScene())) return;
  if (!(m_Flags & kFlagNoVertexPrograms)) {
    // Transposing puts each matrix column into one constant register, so a shader can transform
    // with dot products. The projection takes registers 1 to 4. The view takes 5 to 7 only, as the
    // fourth column of an affine view is always 0, 0, 0, 1.
    CBRG_Matrix projection(0), view(0);
    m_StateCache.m_Projection[0].Transpose(&projection);
    m_View.Transpose(&view);
    m_pDevice->SetVertexShaderConstantF(1, &projection.m[0][0], 4);
    m_pDevice->SetVertexShaderConstantF(5, &view.m[0][0], 3);
  }
  for (int32_t layer = 0; layer < layers; ++layer) {
    const LayerRenderStates& states = *m_Queue.LayerStates(layer);
    ApplyLayerStates(states);
    for (int32_t s = 0; s < shaderCount; ++s) {
      if (shaders[s].Draw(layer)) m_pFrame->memory.currentShader = &shaders[s];
    }
    CBRG_EntryArray& translucent = m_Queue.TranslucentList(layer);
    if (translucent.Count() == 0) continue;
    // Shader draws have run since the first call, so the layer's states are set again for the
    // translucent pass.
    ApplyLayerStates(states);
    SortByViewDepth(translucent);
    FillBuckets(layer, translucent, time);
    for (int32_t s = 0; s < shaderCount; ++s) {
      if (shaders[s].Draw(layer)) m_pFrame->memory.currentShader = &shaders[s];
    }
  }
  m_pDevice->EndScene();
}

void CBRG_Renderer::SortByViewDepth(CBRG_EntryArray& list) {
  // Entries past the cap get no depth and stay behind the sorted ones in submission order.
  const uint32_t count = std::min(list.Count(), kSortedEntries);
  RenderQueueEntry** entries = list.Data();
  const CBRG_Matrix identity;
  for (uint32_t i = 0; i < count; ++i) {
    RenderQueueEntry* entry = entries[i];
    const CBRG_Matrix m = MatrixMultiply(entry->worldMatrix ? *entry->worldMatrix : identity, m_View);
    const float* c = entry->item.centre;
    // Only the z of the transformed centre is needed, so just that column is multiplied out. A
    // centre at the origin with a combined z translation of 12 gives depth 12.
    const float depth = c[0] * m.m[0][2] + c[1] * m.m[1][2] + c[2] * m.m[2][2] + m.m[3][2];
    // A NaN depth would break the ordering; such items are drawn last.
    entry->viewDepth = std::isnan(depth) ? -INFINITY : depth;
  }
  // Larger depths first; a strict ordering, so near-equal depths stay sortable.
  std::sort(entries, entries + count,
            [](const RenderQueueEntry* a, const RenderQueueEntry* b) { return a->viewDepth > b->viewDepth; });
}

// ---- Layer states ------------------------------------------------------------------------

namespace {
// As in the other layer helpers, mode 1 sets, mode 2 turns off, and other values leave the state
// as it was. Turning lighting off returns early, so the single lights keep their settings; an
// untouched lighting mode still lets them change.
void ApplyLights(CBRG_StateCache& cache, const LayerRenderStates& s) {
  if (s.lightingMode == 1) cache.SetRenderState(D3DRS_LIGHTING, 1);
  if (s.lightingMode == 2) {
    cache.SetRenderState(D3DRS_LIGHTING, 0);
    return;
  }
  for (DWORD i = 0; i < 8; ++i) {
    if (s.lightModes[i] == 1) {
      cache.SetLight(i, s.lights[i]);
      cache.LightEnable(i, 1);
    } else if (s.lightModes[i] == 2) {
      cache.LightEnable(i, 0);
    }
  }
}

void SetWhenOne(CBRG_StateCache& cache, int32_t mode, DWORD state, DWORD value) {
  if (mode == 1) cache.SetRenderState(state, value);
}

// With any other mode, the value set by an earlier layer carries over.
void SetOnOff(CBRG_StateCache& cache, int32_t mode, DWORD state) {
  if (mode == 1) cache.SetRenderState(state, 1);
  else if (mode == 2) cache.SetRenderState(state, 0);
}

void ApplyDepthAndFog(CBRG_StateCache& cache, const LayerRenderStates& s) {
  // Write and compare settings count only when this layer turns depth testing on itself; with the
  // mode left unset they are ignored.
  if (s.depthMode == 1) {
    cache.SetRenderState(D3DRS_ZENABLE, 1);
    SetOnOff(cache, s.depthWriteMode, D3DRS_ZWRITEENABLE);
    SetWhenOne(cache, s.depthFunctionMode, D3DRS_ZFUNC, static_cast<DWORD>(s.depthFunction));
  } else if (s.depthMode == 2) {
    cache.SetRenderState(D3DRS_ZENABLE, 0);
  }
  if (s.fogMode == 1) {
    cache.SetRenderState(D3DRS_FOGENABLE, 1);
    SetWhenOne(cache, s.fogColourMode, D3DRS_FOGCOLOR, s.fogColour);
    if (s.fogRangeMode == 1) {
      cache.SetRenderState(D3DRS_FOGVERTEXMODE, static_cast<DWORD>(s.fogVertexMode));
      // Direct3D takes these floats as raw bits in a DWORD, so 1.0 is passed as 0x3F800000; a
      // plain cast would pass 1.
      cache.SetRenderState(D3DRS_FOGSTART, FloatToDword(s.fogStart));
      cache.SetRenderState(D3DRS_FOGEND, FloatToDword(s.fogEnd));
      cache.SetRenderState(D3DRS_RANGEFOGENABLE, 1);
    }
  } else if (s.fogMode == 2) {
    cache.SetRenderState(D3DRS_FOGENABLE, 0);
  }
}

void ApplyStencil(CBRG_StateCache& cache, const LayerRenderStates& s) {
  // The order is tied to stencilValues: entry i there is the value for state i here, so both must
  // change together.
  static const DWORD kStencilStates[7] = {D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS,
                                          D3DRS_STENCILFUNC, D3DRS_STENCILREF,   D3DRS_STENCILMASK,
                                          D3DRS_STENCILWRITEMASK};
  if (s.stencilMode == 1) {
    cache.SetRenderState(D3DRS_STENCILENABLE, 1);
    for (int i = 0; i < 7; ++i) cache.SetRenderState(kStencilStates[i], static_cast<DWORD>(s.stencilValues[i]));
  } else if (s.stencilMode == 2) {
    cache.SetRenderState(D3DRS_STENCILENABLE, 0);
  }
}

bool SameViewport(const D3DVIEWPORT9& a, const D3DVIEWPORT9& b) {
  return a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height && a.MinZ == b.MinZ &&
         a.MaxZ == b.MaxZ;
}
}  // namespace

// Layers build on each other: what one leaves unset stays as the previous layer or draw had it, so
// reordering layers can change the picture.
void CBRG_Renderer::ApplyLayerStates(const LayerRenderStates& s) {
  CBRG_StateCache& cache = m_StateCache;
  ApplyLights(cache, s);
  SetWhenOne(cache, s.ambientMode, D3DRS_AMBIENT, s.ambient);
  SetWhenOne(cache, s.fillModeMode, D3DRS_FILLMODE, static_cast<DWORD>(s.fillMode));
  SetWhenOne(cache, s.shadeModeMode, D3DRS_SHADEMODE, static_cast<DWORD>(s.shadeMode));
  SetWhenOne(cache, s.cullModeMode, D3DRS_CULLMODE, static_cast<DWORD>(s.cullMode));
  ApplyDepthAndFog(cache, s);
  SetOnOff(cache, s.specularMode, D3DRS_SPECULARENABLE);
  ApplyStencil(cache, s);
  // Goes straight to the device instead of through the state cache, hence the separate device
  // checks.
  if (m_pDevice && s.softwareVertexProcessingMode == 1) m_pDevice->SetSoftwareVertexProcessing(1);
  if (m_pDevice && s.softwareVertexProcessingMode == 2) m_pDevice->SetSoftwareVertexProcessing(0);
  if (s.vertexBlendMode == 1) cache.SetRenderState(D3DRS_VERTEXBLEND, static_cast<DWORD>(s.vertexBlend));
  if (s.vertexBlendMode == 2) cache.SetRenderState(D3DRS_VERTEXBLEND, 0);
  SetOnOff(cache, s.indexedVertexBlendMode, D3DRS_INDEXEDVERTEXBLENDENABLE);
  // Left alone while a render target is current. Otherwise mode 1 uses the layer's viewport and
  // mode 2 goes back to the renderer's own.
  if (m_pDevice && !m_pCurrentTarget && (s.viewportMode == 1 || s.viewportMode == 2)) {
    const D3DVIEWPORT9& wanted = s.viewportMode == 1 ? s.viewport : m_Viewport;
    D3DVIEWPORT9 current{};
    m_pDevice->GetViewport(&current);
    if (!SameViewport(current, wanted)) m_pDevice->SetViewport(&wanted);
  }
  int level = s.projectionLevel;
  // Levels run from 0 to 9 and anything outside becomes 9, so both 12 and -1 select level 9.
  if (level > 9 || level < 0) level = 9;
  RenderDrawMemory& memory = m_pFrame->memory;
  // Reloads only when the level changes or BeginFrame has asked for it, so layers sharing a level
  // load it once.
  if (memory.projectionForgotten || level != cache.CurrentProjectionLevel()) {
    cache.LoadProjectionLevel(level);
    memory.projectionForgotten = false;
  }
  // Comes last, after all of the layer's states and its projection have been set.
  cache.Snapshot();
}
