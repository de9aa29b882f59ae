// Recording device: fixed-function states, textures, streams, draws and programs.
#include <algorithm>
#include <cstring>

#include "platform/gfx/RecordingPrivate.h"

namespace platform::gfx {

using rec::Find;
using rec::Flt;
using rec::Hex;
using rec::RunCall;

namespace {

// Keeps the Direct3D 9 drawing state in memory and turns accepted draws into DrawRecords that hold
// copies of the vertices they read. Setters check their arguments and store into the shared
// RecordingState, getters read it back, and most bodies run inside RunCall with the call's name
// and argument text. A draw passes CheckDraw, gets a DrawSource from stream 0 or from the caller's
// pointers, has its vertices copied by Gather, and ends in Emit, which stores the record and calls
// the observer. A draw therefore needs an open scene, and either a vertex shader or an FVF that
// matches the stride, set beforehand.
std::string ColorText(const D3DCOLORVALUE& c) {
  return "(" + Flt(c.r) + " " + Flt(c.g) + " " + Flt(c.b) + " " + Flt(c.a) + ")";
}

// At most 64 values are written out; longer lists end in "...".
std::string FloatList(const float* data, size_t count) {
  // Setters build their log text before they check their arguments, so a null pointer has to be
  // printable here.
  if (!data) return "null";
  std::string text = "[";
  // The separator goes in front of every value except the first, so the list has no trailing
  // space.
  for (size_t i = 0; i < count && i < 64; ++i) text += (i ? " " : "") + Flt(data[i]);
  // Exactly 64 values still close with a plain bracket; the 65th is what brings in the dots.
  return text + (count > 64 ? " ...]" : "]");
}

// A state value as text: floats as floats, others as numbers.
std::string StateValue(DWORD value, bool isFloat) { return isFloat ? Flt(DwordToFloat(value)) + "f" : Hex(value); }

}  // namespace

// ---- Fixed-function state ----------------------------------------------------------------------------

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  // The argument text is built before the body runs, so a refused call is described with the same
  // detail as an accepted one. Both checks come before the store, so a refused call leaves the old
  // matrix in place.
  return RunCall(*this, "SetTransform", Hex(state) + ", " + rec::Matrix(matrix), [&] {
    if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
    m_state->transforms[state] = *matrix;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  // Uses find rather than operator[], so reading a transform that was not set yields the identity
  // matrix without adding an entry to the map.
  return RunCall(*this, "GetTransform", Hex(state), [&] {
    if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
    auto it = m_state->transforms.find(state);
    *matrix = it == m_state->transforms.end() ? Identity() : it->second;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL9* material) {
  // The letters in the text stand for diffuse, ambient, specular, emissive and power. A null
  // material is logged as "null" and then refused in the body.
  std::string args = material ? "{d" + ColorText(material->Diffuse) + " a" + ColorText(material->Ambient) + " s" +
                                    ColorText(material->Specular) + " e" + ColorText(material->Emissive) + " p" +
                                    Flt(material->Power) + "}"
                              : std::string("null");
  return RunCall(*this, "SetMaterial", std::move(args), [&] {
    if (!material) return D3DERR_INVALIDCALL;
    m_state->material = *material;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL9* material) {
  return RunCall(*this, "GetMaterial", "", [&] {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_state->material;
    return D3D_OK;
  });
}

// Any index is accepted because lights live in a map keyed by index, not in a fixed array. A null
// light logs the index alone.
HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  std::string args = Hex(index);
  if (light) {
    args += Format(", {type %u d", light->Type) + ColorText(light->Diffuse) +
            Format(" pos(%s %s %s) dir(%s %s %s) range %s}", Flt(light->Position.x).c_str(),
                   Flt(light->Position.y).c_str(), Flt(light->Position.z).c_str(), Flt(light->Direction.x).c_str(),
                   Flt(light->Direction.y).c_str(), Flt(light->Direction.z).c_str(), Flt(light->Range).c_str());
  }
  return RunCall(*this, "SetLight", std::move(args), [&] {
    // The type must lie between point and directional, the range of Direct3D's light types, so a
    // zeroed D3DLIGHT9 is refused.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    rec::LightSlot& slot = m_state->lights[index];
    slot.light = *light;
    // The enabled flag is left alone, so replacing the data of a light that is already on keeps it
    // on.
    slot.set = true;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  return RunCall(*this, "GetLight", Hex(index), [&] {
    auto it = m_state->lights.find(index);
    // The iterator is compared with end() before it is followed; an index without a stored light
    // fails instead of reporting a default.
    if (!light || it == m_state->lights.end() || !it->second.set) return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
  });
}

// Switches a light on or off and creates it with default values when the index is new. This
// happens even when a new index is being disabled, so GetLight and GetLightEnable succeed for it
// afterwards.
HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
  RecordingState& s = *m_state;
  return RunCall(*this, "LightEnable", Hex(index) + ", " + Hex(static_cast<DWORD>(enable)), [&] {
    auto it = s.lights.find(index);
    const bool wasEnabled = it != s.lights.end() && it->second.enabled;
    // Only a change from off to on is held against the limit. With MaxActiveLights at 8 and eight
    // lights on, a ninth is refused, while enabling one of the eight again succeeds.
    if (enable && !wasEnabled) {
      const auto active = std::count_if(s.lights.begin(), s.lights.end(), [](const auto& l) { return l.second.enabled; });
      // Returning before s.lights[index] is touched matters: operator[] would insert a slot, and a
      // refused call would leave a light behind.
      if (static_cast<DWORD>(active) >= s.caps.MaxActiveLights) return D3DERR_INVALIDCALL;
    }
    rec::LightSlot& slot = s.lights[index];
    if (!slot.set) {
      // Direct3D's default light: white, directional, along +z.
      slot.light = D3DLIGHT9{};
      slot.light.Type = D3DLIGHT_DIRECTIONAL;
      slot.light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
      slot.light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
      slot.set = true;
    }
    slot.enabled = enable != 0;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetLightEnable(DWORD index, BOOL* enable) {
  return RunCall(*this, "GetLightEnable", Hex(index), [&] {
    auto it = m_state->lights.find(index);
    // A light that exists but is off reports 0 with D3D_OK; an index that was not set or enabled
    // before is an error.
    if (!enable || it == m_state->lights.end()) return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? 1 : 0;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetClipPlane(DWORD index, const float* plane) {
  return RunCall(*this, "SetClipPlane", Hex(index) + ", " + FloatList(plane, 4), [&] {
    // The smaller of the two limits applies: the caps value is what the device claims to support,
    // and kMaxClipPlanes keeps the index inside the stored array.
    if (!plane || index >= std::min<DWORD>(m_state->caps.MaxUserClipPlanes, kMaxClipPlanes)) return D3DERR_INVALIDCALL;
    // Copies exactly four floats, the plane's coefficients, so the caller's array must hold at
    // least that many.
    std::memcpy(m_state->clipPlanes[index], plane, sizeof(float) * 4);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetClipPlane(DWORD index, float* plane) {
  return RunCall(*this, "GetClipPlane", Hex(index), [&] {
    if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
    std::memcpy(plane, m_state->clipPlanes[index], sizeof(float) * 4);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // The value arrives as a DWORD even for float states, so the log text picks its form by state.
  // The check inside the body guards the array index on the store.
  return RunCall(*this, "SetRenderState", Hex(state) + ", " + StateValue(value, IsRenderStateFloat(state)), [&] {
    if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
    m_state->renderStates[state] = value;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  return RunCall(*this, "GetRenderState", Hex(state), [&] {
    if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = m_state->renderStates[state];
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  // Stage states share one DWORD parameter as well, so the float ones are logged by their float
  // value, not by their bit pattern.
  std::string args = Hex(stage) + ", " + Hex(type) + ", " + StateValue(value, IsTextureStageStateFloat(type));
  return RunCall(*this, "SetTextureStageState", std::move(args), [&] {
    // Both values index the two-dimensional stageStates array, so both must pass before the store.
    if (stage >= kMaxTextureStages || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
    m_state->stageStates[stage][type] = value;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  return RunCall(*this, "GetTextureStageState", Hex(stage) + ", " + Hex(type), [&] {
    if (!value || stage >= kMaxTextureStages || !IsTextureStageState(type)) return D3DERR_INVALIDCALL;
    *value = m_state->stageStates[stage][type];
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  // The mipmap LOD bias is the one sampler state treated as a float here. A bias of 1.0 arrives as
  // the bits 0x3F800000 and is logged as a float.
  const bool isFloat = type == D3DSAMP_MIPMAPLODBIAS;
  return RunCall(*this, "SetSamplerState", Hex(sampler) + ", " + Hex(type) + ", " + StateValue(value, isFloat), [&] {
    if (sampler >= kMaxSamplers || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    m_state->samplerStates[sampler][type] = value;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  return RunCall(*this, "GetSamplerState", Hex(sampler) + ", " + Hex(type), [&] {
    if (!value || sampler >= kMaxSamplers || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    *value = m_state->samplerStates[sampler][type];
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetTexture(DWORD sampler, BaseTexture* texture) {
  RecordingState& s = *m_state;
  return RunCall(*this, "SetTexture", Hex(sampler) + ", " + NameOf(texture), [&] {
    if (sampler >= kMaxSamplers) return D3DERR_INVALIDCALL;
    // A null texture skips the checks and clears the sampler.
    if (texture) {
      // The object is looked up in this device's state before its pool is read, so a pointer that
      // Find cannot match is refused. Textures in the system memory and scratch pools are refused
      // too, since Direct3D 9 cannot sample from them.
      rec::RecObject* object = Find<rec::RecObject>(s, texture);
      if (!object || !rec::TextureData(texture) || object->Pool() == D3DPOOL_SYSTEMMEM ||
          object->Pool() == D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    }
    s.textures[sampler].Set(texture);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetTexture(DWORD sampler, BaseTexture** texture) {
  return RunCall(*this, "GetTexture", Hex(sampler), [&] {
    if (!texture || sampler >= kMaxSamplers) return D3DERR_INVALIDCALL;
    *texture = m_state->textures[sampler].Get();
    // The caller receives a reference of its own and must release it. An empty sampler gives null
    // with D3D_OK, hence the test before AddRef.
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
  });
}

// Checks whether the current texture stage setup could be drawn and reports one pass when it
// could. On failure the caller's pass count is not written.
HRESULT RecordingDevice::ValidateDevice(DWORD* passes) {
  RecordingState& s = *m_state;
  return RunCall(*this, "ValidateDevice", "", [&] {
    if (!passes) return D3DERR_INVALIDCALL;
    // The texture stages describe fixed-function blending, which a pixel shader replaces, so their
    // settings are not examined while one is bound.
    if (!s.pixelShader.Get()) {
      StageSetup stages[kMaxTextureStages];
      for (DWORD i = 0; i < kMaxTextureStages; ++i) {
        const DWORD* t = s.stageStates[i];
        // The order of the values has to match the fields of StageSetup, because this is
        // positional initialisation. The last one tells whether a texture is bound to the sampler
        // with the same number.
        stages[i] = StageSetup{t[D3DTSS_COLOROP],  t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2],
                               t[D3DTSS_ALPHAOP],  t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2],
                               t[D3DTSS_RESULTARG], s.textures[i].Get() != nullptr};
      }
      if (HRESULT hr = ValidateStageSetup(stages, kMaxTextureStages, s.caps); Failed(hr)) return hr;
    }
    *passes = 1;
    return D3D_OK;
  });
}

// ---- Geometry ------------------------------------------------------------------------------------------

HRESULT RecordingDevice::SetFVF(DWORD fvf) {
  return RunCall(*this, "SetFVF", Hex(fvf), [&] {
    // Zero is accepted and clears the format. Any other code must describe a vertex with a size,
    // because CheckDraw later compares that size with the stride.
    if (fvf != 0 && FvfStride(fvf) == 0) return D3DERR_INVALIDCALL;
    m_state->fvf = fvf;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetFVF(DWORD* fvf) {
  return RunCall(*this, "GetFVF", "", [&] {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = m_state->fvf;
    return D3D_OK;
  });
}

// Binds a vertex buffer to a stream, or clears the stream when the buffer is null. The offset is
// not compared with the buffer size here; StreamSource does that when a draw reads stream 0.
HRESULT RecordingDevice::SetStreamSource(UINT stream, VertexBuffer* buffer, UINT offsetBytes, UINT stride) {
  RecordingState& s = *m_state;
  std::string args = Hex(stream) + ", " + NameOf(buffer) + ", " + Hex(offsetBytes) + ", " + Hex(stride);
  return RunCall(*this, "SetStreamSource", std::move(args), [&] {
    // All conditions are tested before the first write, so a refused call cannot leave a new
    // buffer paired with an old offset or stride. The Find test also backs the static_cast in
    // StreamSource.
    if (stream >= s.streams.size() || (buffer && !Find<rec::RecVertexBuffer>(s, buffer)) ||
        stride > s.caps.MaxStreamStride)
      return D3DERR_INVALIDCALL;
    s.streams[stream].buffer.Set(buffer);
    s.streams[stream].offset = offsetBytes;
    s.streams[stream].stride = stride;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetStreamSource(UINT stream, VertexBuffer** buffer, UINT* offsetBytes, UINT* stride) {
  RecordingState& s = *m_state;
  return RunCall(*this, "GetStreamSource", Hex(stream), [&] {
    // All three output pointers are required; a caller interested in the buffer alone still has to
    // pass the other two.
    if (!buffer || !offsetBytes || !stride || stream >= s.streams.size()) return D3DERR_INVALIDCALL;
    *buffer = s.streams[stream].buffer.Get();
    if (*buffer) (*buffer)->AddRef();
    *offsetBytes = s.streams[stream].offset;
    *stride = s.streams[stream].stride;
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetIndices(IndexBuffer* buffer) {
  RecordingState& s = *m_state;
  return RunCall(*this, "SetIndices", NameOf(buffer), [&] {
    // Letting only a RecIndexBuffer through is what allows DrawIndexedPrimitive to use a plain
    // static_cast on the bound buffer.
    if (buffer && !Find<rec::RecIndexBuffer>(s, buffer)) return D3DERR_INVALIDCALL;
    s.indices.Set(buffer);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetIndices(IndexBuffer** buffer) {
  return RunCall(*this, "GetIndices", "", [&] {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = m_state->indices.Get();
    // As in the other getters, the caller owns this added reference and has to release it.
    if (*buffer) (*buffer)->AddRef();
    return D3D_OK;
  });
}

namespace {

// Where a draw reads its vertices and indices from, checked and resolved.
struct DrawSource {
  const uint8_t* vertices = nullptr;  // vertex 0 (the base vertex applied later)
  size_t vertexBytes = 0;             // readable bytes from `vertices`
  // Serves both as the distance between vertices and as the number of bytes Gather copies for
  // each.
  UINT stride = 0;
  // Stays null for a non-indexed draw. No length is kept beside it, so whoever fills it in must
  // make sure that enough indices follow.
  const uint8_t* indices = nullptr;
  UINT indexBytes = 0;                // 2 or 4; 0 for a non-indexed draw
};

// The checks every draw shares: scene, type, count and the vertex format against the stride.
HRESULT CheckDraw(const RecordingState& s, D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride) {
  // A vertex count of zero covers a draw without primitives. A zero stride is what stream 0 holds
  // after one of the UP draws, so a buffer must be bound again before the next buffered draw.
  if (!s.inScene || PrimitiveVertexCount(type, primitiveCount) == 0 || stride == 0) return D3DERR_INVALIDCALL;
  if (primitiveCount > s.caps.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
  // Without a vertex shader the FVF describes the vertex, so its size must equal the stride.
  // Position plus diffuse colour takes 12 + 4 = 16 bytes, and a stride of 20 is refused. With a
  // vertex shader the FVF is not consulted.
  if (!s.vertexShader.Get() && (s.fvf == 0 || FvfStride(s.fvf) != stride)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Reads entry i and widens it to UINT. It copies the bytes because the pointer may not be aligned
// for the index type; with 2-byte indices, entry 3 comes from bytes 6 and 7.
UINT ReadIndex(const uint8_t* indices, UINT indexBytes, size_t i) {
  if (indexBytes == 2) {
    uint16_t v;
    std::memcpy(&v, indices + i * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, indices + i * 4, 4);
  return v;
}

// Resolves the vertices a draw reads into `record`, or fails when any lies outside its range.
HRESULT Gather(const DrawSource& src, D3DPRIMITIVETYPE type, UINT primitiveCount, INT baseVertex, UINT first,
               UINT minIndex, UINT numVertices, DrawRecord& record) {
  const UINT count = PrimitiveVertexCount(type, primitiveCount);
  // The record is a flat list with indices already resolved, so a shared vertex is stored once per
  // use. Two listed triangles over four 16-byte vertices take 6 * 16 = 96 bytes.
  record.vertices.resize(static_cast<size_t>(count) * src.stride);
  for (UINT i = 0; i < count; ++i) {
    int64_t vertex;
    // The meaning of `first` depends on this choice: the first entry in the index list for an
    // indexed draw, the first vertex otherwise. minIndex, numVertices and baseVertex play no part
    // in the second case.
    if (src.indexBytes) {
      const UINT index = ReadIndex(src.indices, src.indexBytes, first + static_cast<size_t>(i));
      // The index is tested against the declared range before the base vertex is added. With
      // minIndex 4 and numVertices 3, indices 4 to 6 pass; a base of -4 then turns them into
      // vertices 0 to 2. The 64-bit sum cannot wrap.
      if (index < minIndex || index >= static_cast<uint64_t>(minIndex) + numVertices) return D3DERR_INVALIDCALL;
      vertex = static_cast<int64_t>(baseVertex) + index;
    } else {
      vertex = static_cast<int64_t>(first) + i;
    }
    // The end of the vertex must fit, not just its start. With stride 16 and 48 readable bytes,
    // vertex 2 ends at 48 and passes, while vertex 3 would end at 64 and fails. A negative base
    // can push the number below zero, hence the signed type.
    if (vertex < 0 || static_cast<uint64_t>(vertex + 1) * src.stride > src.vertexBytes) return D3DERR_INVALIDCALL;
    std::memcpy(record.vertices.data() + static_cast<size_t>(i) * src.stride,
                src.vertices + static_cast<size_t>(vertex) * src.stride, src.stride);
  }
  return D3D_OK;
}

// Stream 0 as a draw source; null buffer, locked buffer or offset past the end fail.
HRESULT StreamSource(const RecordingState& s, DrawSource& src) {
  // Draws take their vertices from stream 0 alone; buffers bound to other streams do not reach the
  // record.
  const rec::StreamSlot& stream = s.streams[0];
  auto* vb = static_cast<rec::RecVertexBuffer*>(stream.buffer.Get());
  if (!vb || vb->Data().locked || stream.offset > vb->Data().bytes.size()) return D3DERR_INVALIDCALL;
  src.vertices = vb->Data().bytes.data() + stream.offset;
  // An offset equal to the buffer size passes the check above and leaves zero readable bytes, so
  // Gather then refuses the first vertex.
  src.vertexBytes = vb->Data().bytes.size() - stream.offset;
  src.stride = stream.stride;
  return D3D_OK;
}

}  // namespace

// Records a checked draw and tells the observer.
static void Emit(RecordingState& s, DrawRecord record, const char* call, D3DPRIMITIVETYPE type, UINT primitiveCount,
                 UINT stride, const RecordingDevice& device) {
  record.call = call;
  record.type = type;
  record.primitiveCount = primitiveCount;
  record.fvf = s.fvf;
  record.stride = stride;
  record.vertexProgram = s.vertexShader.Get() != nullptr;
  record.pixelProgram = s.pixelShader.Get() != nullptr;
  // Textures are stored by name, so the record itself keeps no pointer to a texture that may be
  // released later.
  for (DWORD i = 0; i < 8; ++i) record.textures[i] = device.NameOf(s.textures[i].Get());
  s.draws.push_back(std::move(record));
  // The observer runs after the record has been stored and sees that stored record, with all its
  // fields filled in.
  if (s.drawObserver) s.drawObserver(s.draws.back());
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  RecordingState& s = *m_state;
  return RunCall(*this, "DrawPrimitive", Hex(type) + ", " + Hex(startVertex) + ", " + Hex(primitiveCount), [&] {
    DrawSource src;
    if (HRESULT hr = CheckDraw(s, type, primitiveCount, s.streams[0].stride); Failed(hr)) return hr;
    if (HRESULT hr = StreamSource(s, src); Failed(hr)) return hr;
    // A lost device accepts the draw and records nothing. The test comes after the argument
    // checks, so a bad draw still fails while lost, but before Gather, so vertices outside the
    // buffer go unreported.
    if (s.lost != LostState::None) return D3D_OK;
    DrawRecord record;
    // The zeros for base vertex and index range are not used, because indexBytes is 0 in this
    // source.
    if (HRESULT hr = Gather(src, type, primitiveCount, 0, startVertex, 0, 0, record); Failed(hr)) return hr;
    Emit(s, std::move(record), "DrawPrimitive", type, primitiveCount, src.stride, *this);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                              UINT numVertices, UINT startIndex, UINT primitiveCount) {
  RecordingState& s = *m_state;
  // baseVertex is printed with %d because it may be negative.
  std::string args = Format("%s, %d, %u, %u, %u, %u", Hex(type).c_str(), baseVertex, minIndex, numVertices,
                            startIndex, primitiveCount);
  return RunCall(*this, "DrawIndexedPrimitive", std::move(args), [&] {
    DrawSource src;
    if (HRESULT hr = CheckDraw(s, type, primitiveCount, s.streams[0].stride); Failed(hr)) return hr;
    if (HRESULT hr = StreamSource(s, src); Failed(hr)) return hr;
    auto* ib = static_cast<rec::RecIndexBuffer*>(s.indices.Get());
    if (!ib || ib->Data().locked) return D3DERR_INVALIDCALL;
    src.indexBytes = ib->Format() == D3DFMT_INDEX32 ? 4 : 2;
    src.indices = ib->Data().bytes.data();
    // The index range is checked here because Gather does not know the size of the index buffer. A
    // start of 6 and two listed triangles need (6 + 6) * 2 = 24 bytes with 16-bit indices. The
    // 64-bit sum keeps a large start from wrapping.
    const uint64_t needed = (static_cast<uint64_t>(startIndex) + PrimitiveVertexCount(type, primitiveCount)) * src.indexBytes;
    if (needed > ib->Data().bytes.size()) return D3DERR_INVALIDCALL;
    if (s.lost != LostState::None) return D3D_OK;
    DrawRecord record;
    // startIndex takes the place of `first`, so it moves the position in the index list, while
    // baseVertex moves the vertices that the indices refer to.
    if (HRESULT hr = Gather(src, type, primitiveCount, baseVertex, startIndex, minIndex, numVertices, record); Failed(hr))
      return hr;
    Emit(s, std::move(record), "DrawIndexedPrimitive", type, primitiveCount, src.stride, *this);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                         UINT stride) {
  RecordingState& s = *m_state;
  return RunCall(*this, "DrawPrimitiveUP", Hex(type) + ", " + Hex(primitiveCount) + ", " + Hex(stride), [&] {
    if (!vertices) return D3DERR_INVALIDCALL;
    if (HRESULT hr = CheckDraw(s, type, primitiveCount, stride); Failed(hr)) return hr;
    // Direct3D leaves stream 0 empty after a draw from user memory. This follows the checks, so a
    // refused call keeps the binding, and precedes the lost test, so a lost device clears it as
    // well.
    s.streams[0].buffer.Set(nullptr);
    s.streams[0].offset = s.streams[0].stride = 0;
    if (s.lost != LostState::None) return D3D_OK;
    DrawSource src;
    src.vertices = static_cast<const uint8_t*>(vertices);
    src.stride = stride;
    src.vertexBytes = static_cast<size_t>(PrimitiveVertexCount(type, primitiveCount)) * stride;
    DrawRecord record;
    (void)Gather(src, type, primitiveCount, 0, 0, 0, 0, record);  // reads exactly the given vertices
    Emit(s, std::move(record), "DrawPrimitiveUP", type, primitiveCount, stride, *this);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                                UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                const void* vertices, UINT stride) {
  RecordingState& s = *m_state;
  std::string args = Format("%s, %u, %u, %u, %s, %u", Hex(type).c_str(), minIndex, numVertices, primitiveCount,
                            Hex(indexFormat).c_str(), stride);
  return RunCall(*this, "DrawIndexedPrimitiveUP", std::move(args), [&] {
    // The index format is restricted to the two known ones, so the choice between 4 and 2 bytes
    // further down has no third case.
    if (!vertices || !indices || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
      return D3DERR_INVALIDCALL;
    if (HRESULT hr = CheckDraw(s, type, primitiveCount, stride); Failed(hr)) return hr;
    s.streams[0].buffer.Set(nullptr);
    s.streams[0].offset = s.streams[0].stride = 0;
    // The index buffer is unbound along with stream 0. This happens before Gather, so a draw
    // refused for an index out of range has already cleared both bindings.
    s.indices.Set(nullptr);
    if (s.lost != LostState::None) return D3D_OK;
    DrawSource src;
    src.vertices = static_cast<const uint8_t*>(vertices);
    src.stride = stride;
    // The pointer addresses vertex 0, not vertex minIndex, so the skipped vertices count towards
    // the size. With minIndex 4, numVertices 3 and stride 16 the range is 7 * 16 = 112 bytes.
    src.vertexBytes = (static_cast<size_t>(minIndex) + numVertices) * stride;  // the caller's promised range
    src.indices = static_cast<const uint8_t*>(indices);
    src.indexBytes = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    DrawRecord record;
    if (HRESULT hr = Gather(src, type, primitiveCount, 0, 0, minIndex, numVertices, record); Failed(hr)) return hr;
    Emit(s, std::move(record), "DrawIndexedPrimitiveUP", type, primitiveCount, stride, *this);
    return D3D_OK;
  });
}

// ---- Programs ------------------------------------------------------------------------------------------

HRESULT RecordingDevice::CreateVertexShader(const void* code, size_t bytes, VertexShader** shader) {
  RecordingState& s = *m_state;
  const std::string args = Format("%zu bytes", bytes);
  // Does not go through RunCall: on success the log text also carries the name of the new object,
  // which exists only after creation.
  if (HRESULT hr = Scripted("CreateVertexShader")) return Record("CreateVertexShader", args, hr);
  const DWORD version = CheckShaderCode(code, bytes, true);
  // Software vertex processing runs any version up to 3.0.
  const DWORD limit = (s.behavior & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING))
                          ? std::max(s.caps.VertexShaderVersion, D3DVS_VERSION(3, 0))
                          : s.caps.VertexShaderVersion;
  // Every refusal comes before the allocation, so a failed call creates nothing and leaves the
  // caller's pointer unwritten. Version 0 marks code that CheckShaderCode turned down.
  if (!shader || version == 0 || version > limit) return Record("CreateVertexShader", args, D3DERR_INVALIDCALL);
  // The new object goes to the caller without an extra AddRef, unlike the objects returned by the
  // getters.
  auto* created = new rec::RecVertexShader(s.tracker, "vs", code, bytes);
  *shader = created;
  return Record("CreateVertexShader", args + " -> " + created->Name(), D3D_OK);
}

HRESULT RecordingDevice::SetVertexShader(VertexShader* shader) {
  RecordingState& s = *m_state;
  // A null shader returns to fixed-function vertices, and CheckDraw then insists on a matching FVF
  // again.
  return RunCall(*this, "SetVertexShader", NameOf(shader), [&] {
    if (shader && !Find<rec::RecVertexShader>(s, shader)) return D3DERR_INVALIDCALL;
    s.vertexShader.Set(shader);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetVertexShader(VertexShader** shader) {
  return RunCall(*this, "GetVertexShader", "", [&] {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = m_state->vertexShader.Get();
    if (*shader) (*shader)->AddRef();
    return D3D_OK;
  });
}

namespace {

// Copies whole registers of four floats each. With 1024 floats, or 256 registers, a start of 254
// and a count of 2 fit, while a count of 3 is refused. The sum is 64-bit so that a huge start
// cannot wrap, and a refused call changes no register.
HRESULT SetConstants(std::vector<float>& registers, UINT start, const float* data, UINT count) {
  if (!data || static_cast<uint64_t>(start) + count > registers.size() / 4) return D3DERR_INVALIDCALL;
  std::memcpy(registers.data() + static_cast<size_t>(start) * 4, data, static_cast<size_t>(count) * 4 * sizeof(float));
  return D3D_OK;
}

// Mirrors SetConstants with the same limits; a refused read leaves the caller's array as it was.
HRESULT GetConstants(const std::vector<float>& registers, UINT start, float* data, UINT count) {
  if (!data || static_cast<uint64_t>(start) + count > registers.size() / 4) return D3DERR_INVALIDCALL;
  std::memcpy(data, registers.data() + static_cast<size_t>(start) * 4, static_cast<size_t>(count) * 4 * sizeof(float));
  return D3D_OK;
}

}  // namespace

HRESULT RecordingDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  // Each register contributes four values to the log, so 16 registers appear in full and a 17th
  // makes the list end in dots. The count is widened before it is multiplied, and follows the list
  // so that the full size stays visible.
  std::string args = Hex(startRegister) + ", " + FloatList(data, static_cast<size_t>(vector4fCount) * 4) + ", " +
                     Hex(vector4fCount);
  return RunCall(*this, "SetVertexShaderConstantF", std::move(args),
                 [&] { return SetConstants(m_state->vertexConstants, startRegister, data, vector4fCount); });
}

HRESULT RecordingDevice::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  return RunCall(*this, "GetVertexShaderConstantF", Hex(startRegister) + ", " + Hex(vector4fCount),
                 [&] { return GetConstants(m_state->vertexConstants, startRegister, data, vector4fCount); });
}

HRESULT RecordingDevice::CreatePixelShader(const void* code, size_t bytes, PixelShader** shader) {
  RecordingState& s = *m_state;
  const std::string args = Format("%zu bytes", bytes);
  if (HRESULT hr = Scripted("CreatePixelShader")) return Record("CreatePixelShader", args, hr);
  const DWORD version = CheckShaderCode(code, bytes, false);
  // Pixel shaders get no allowance for software processing: the version in the caps is the limit
  // whatever the behavior flags say.
  if (!shader || version == 0 || version > s.caps.PixelShaderVersion)
    return Record("CreatePixelShader", args, D3DERR_INVALIDCALL);
  auto* created = new rec::RecPixelShader(s.tracker, "ps", code, bytes);
  *shader = created;
  return Record("CreatePixelShader", args + " -> " + created->Name(), D3D_OK);
}

HRESULT RecordingDevice::SetPixelShader(PixelShader* shader) {
  RecordingState& s = *m_state;
  // A null shader makes ValidateDevice examine the texture stages again.
  return RunCall(*this, "SetPixelShader", NameOf(shader), [&] {
    if (shader && !Find<rec::RecPixelShader>(s, shader)) return D3DERR_INVALIDCALL;
    s.pixelShader.Set(shader);
    return D3D_OK;
  });
}

HRESULT RecordingDevice::GetPixelShader(PixelShader** shader) {
  return RunCall(*this, "GetPixelShader", "", [&] {
    if (!shader) return D3DERR_INVALIDCALL;
    *shader = m_state->pixelShader.Get();
    if (*shader) (*shader)->AddRef();
    return D3D_OK;
  });
}

HRESULT RecordingDevice::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  // The text is made before SetConstants checks the range, so the data must be readable even for a
  // call that ends up refused.
  std::string args = Hex(startRegister) + ", " + FloatList(data, static_cast<size_t>(vector4fCount) * 4) + ", " +
                     Hex(vector4fCount);
  return RunCall(*this, "SetPixelShaderConstantF", std::move(args),
                 [&] { return SetConstants(m_state->pixelConstants, startRegister, data, vector4fCount); });
}

HRESULT RecordingDevice::GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  return RunCall(*this, "GetPixelShaderConstantF", Hex(startRegister) + ", " + Hex(vector4fCount),
                 [&] { return GetConstants(m_state->pixelConstants, startRegister, data, vector4fCount); });
}

}  // namespace platform::gfx
