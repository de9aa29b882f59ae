// Render-state cache: filtered setters, defaults and user-shader material states.
#include "renderer/StateCache.h"

#include <cstring>

#include "renderer/UserShader.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Keeps a copy of the device's render, stage, sampler, texture, light, shader and projection
// state, and drops calls that would set what is already set. Init writes defaults, reads values
// back into the copy and takes a snapshot, which becomes the base. ApplyMaterialStates then merges
// up to two user shaders over that base and sends the result through the filtered setters. The
// filter holds only while state changes go through this class, so Init calls the device directly
// where the copy may not match it.
struct DefaultState {
  DWORD state;
  DWORD value;
};
// Direct3D takes float render states as raw bits in a DWORD. F(1.0f) gives 0x3F800000, where a
// plain conversion would give the integer 1.
constexpr DWORD F(float value) { return __builtin_bit_cast(DWORD, value); }

// The states set at every initialisation, in this order.
constexpr DefaultState kDefaultStates[] = {
    {D3DRS_ZENABLE, 1},          {D3DRS_FILLMODE, 3},         {D3DRS_SHADEMODE, 2},
    {D3DRS_ZWRITEENABLE, 1},     {D3DRS_ALPHATESTENABLE, 0},  {D3DRS_LASTPIXEL, 1},
    {D3DRS_SRCBLEND, 2},         {D3DRS_DESTBLEND, 1},        {D3DRS_CULLMODE, 3},
    {D3DRS_ZFUNC, 4},            {D3DRS_ALPHAREF, 0},         {D3DRS_ALPHAFUNC, 8},
    {D3DRS_DITHERENABLE, 0},     {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_FOGENABLE, 0},
    {D3DRS_SPECULARENABLE, 0},   {D3DRS_FOGCOLOR, 0},         {D3DRS_FOGTABLEMODE, 0},
    {D3DRS_FOGSTART, F(0.0f)},   {D3DRS_FOGEND, F(1.0f)},     {D3DRS_FOGDENSITY, F(1.0f)},
    {D3DRS_DEPTHBIAS, 0},        {D3DRS_RANGEFOGENABLE, 1},   {D3DRS_STENCILENABLE, 0},
    {D3DRS_STENCILFAIL, 1},      {D3DRS_STENCILZFAIL, 1},     {D3DRS_STENCILPASS, 1},
    {D3DRS_STENCILFUNC, 8},      {D3DRS_STENCILREF, 0},       {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_WRAP0, 0}, {D3DRS_WRAP1, 0}, {D3DRS_WRAP2, 0}, {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0}, {D3DRS_WRAP5, 0}, {D3DRS_WRAP6, 0}, {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, 0},         {D3DRS_LIGHTING, 0},         {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, 0},    {D3DRS_COLORVERTEX, 1},      {D3DRS_LOCALVIEWER, 0},
    {D3DRS_NORMALIZENORMALS, 0}, {D3DRS_DIFFUSEMATERIALSOURCE, 1}, {D3DRS_SPECULARMATERIALSOURCE, 2},
    {D3DRS_AMBIENTMATERIALSOURCE, 0}, {D3DRS_EMISSIVEMATERIALSOURCE, 0}, {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0},  {D3DRS_POINTSIZE, F(1.0f)},  {D3DRS_POINTSIZE_MIN, F(1.0f)},
    {D3DRS_POINTSPRITEENABLE, 0}, {D3DRS_POINTSCALEENABLE, 0}, {D3DRS_POINTSCALE_A, F(1.0f)},
    {D3DRS_POINTSCALE_B, F(1.0f)}, {D3DRS_POINTSCALE_C, F(1.0f)}, {D3DRS_MULTISAMPLEANTIALIAS, 1},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF}, {D3DRS_PATCHEDGESTYLE, 0}, {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, F(1.0f)}, {D3DRS_INDEXEDVERTEXBLENDENABLE, 0}, {D3DRS_COLORWRITEENABLE, 15},
    {D3DRS_TWEENFACTOR, F(0.0f)}, {D3DRS_BLENDOP, 1},
};
// Adding or dropping a table row stops the build until this count is changed with it.
static_assert(sizeof(kDefaultStates) / sizeof(kDefaultStates[0]) == 69);

// Stage type numbers have gaps, so Init reads this list instead of looping over a range as it does
// for samplers.
constexpr DWORD kStageTypesRead[] = {
    D3DTSS_COLOROP,       D3DTSS_COLORARG1,     D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG1,     D3DTSS_ALPHAARG2,     D3DTSS_BUMPENVMAT00,  D3DTSS_BUMPENVMAT01,
    D3DTSS_BUMPENVMAT10,  D3DTSS_BUMPENVMAT11,  D3DTSS_TEXCOORDINDEX, D3DTSS_BUMPENVLSCALE,
    D3DTSS_BUMPENVLOFFSET, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG0, D3DTSS_ALPHAARG0,
    D3DTSS_RESULTARG,
};

// The stage types a material sets, with where each lives in a stage record and whether it is
// an argument (stored plus 1).
struct MaterialStageField {
  DWORD type;
  int32_t UserShaderStage::*field;
  // D3DTA_DIFFUSE is 0, so arguments need the shift to leave 0 free for "not set". Texture
  // operations start at 1 and need none.
  bool argument;
};
// ApplyStages writes just these types. Other stage types keep their value when the material
// changes.
constexpr MaterialStageField kMaterialStageFields[] = {
    {D3DTSS_COLOROP, &UserShaderStage::colourOp, false},  {D3DTSS_COLORARG1, &UserShaderStage::colourArg1, true},
    {D3DTSS_COLORARG2, &UserShaderStage::colourArg2, true}, {D3DTSS_ALPHAOP, &UserShaderStage::alphaOp, false},
    {D3DTSS_ALPHAARG1, &UserShaderStage::alphaArg1, true}, {D3DTSS_ALPHAARG2, &UserShaderStage::alphaArg2, true},
};

}  // namespace

CBRG_StateCache::CBRG_StateCache() {
  for (CBRG_Matrix& matrix : m_Projection) matrix = CBRG_Matrix(0);
  std::memset(m_BaseRender, 0, sizeof(m_BaseRender));
  std::memset(m_BaseStage, 0, sizeof(m_BaseStage));
  std::memset(m_Render, 0, sizeof(m_Render));
  std::memset(m_Stage, 0, sizeof(m_Stage));
  std::memset(m_Sampler, 0, sizeof(m_Sampler));
  std::memset(m_Textures, 0, sizeof(m_Textures));
  m_pMaterial = nullptr;
  std::memset(m_LightEnable, 0, sizeof(m_LightEnable));
  std::memset(m_Lights, 0, sizeof(m_Lights));
  m_pDevice = nullptr;
  m_LastPair[0] = m_LastPair[1] = nullptr;
  m_VertexProgramOrFormat = 0;
  m_pPixelShader = nullptr;
  // No valid level is -1, so the first SelectProjectionLevel call always loads a matrix, even for
  // level 0.
  m_CurrentLevel = -1;
}

// Can be called again with another device. A null device is stored and ends the call there; the
// setters then update the copy without sending anything.
void CBRG_StateCache::Init(Device* device) {
  m_pDevice = device;
  if (!device) return;
  for (const DefaultState& entry : kDefaultStates) device->SetRenderState(entry.state, entry.value);
  // Values are read back after the whole table is set, so the copy holds what the device reports,
  // not what was asked for.
  for (const DefaultState& entry : kDefaultStates) {
    // Without this test the index would run past the end of m_Render.
    if (entry.state >= kRenderStates) continue;  // DEPTHBIAS is set but not cached
    DWORD value = 0;
    device->GetRenderState(entry.state, &value);
    m_Render[entry.state] = value;
  }
  for (DWORD stage = 0; stage < kStages; ++stage) {
    for (DWORD type : kStageTypesRead) {
      DWORD value = 0;
      device->GetTextureStageState(stage, type, &value);
      m_Stage[stage][type] = value;
    }
    // Sampler types run without gaps from 1 to 13, so slot 0 of each m_Sampler row is unused.
    for (DWORD type = D3DSAMP_ADDRESSU; type <= D3DSAMP_DMAPOFFSET; ++type) {
      DWORD value = 0;
      device->GetSamplerState(stage, type, &value);
      m_Sampler[stage][type] = value;
    }
  }
  // Calls the device directly, because LightEnable would skip a light that the copy already shows
  // as off while a new device may differ.
  for (DWORD light = 0; light < kLights; ++light) {
    device->LightEnable(light, 0);
    m_LightEnable[light] = 0;
  }
  for (DWORD sampler = 0; sampler < kMaxSamplers; ++sampler) device->SetTexture(sampler, nullptr);
  std::memset(m_Textures, 0, sizeof(m_Textures));
  // Must come after the read-back, since it copies m_Render and m_Stage into the base that
  // materials fall back to.
  Snapshot();
  // Clearing these remembered values makes the next non-null material, program, format or pixel
  // shader reach the device.
  m_pMaterial = nullptr;
  m_VertexProgramOrFormat = 0;
  m_pPixelShader = nullptr;
  std::memset(m_Lights, 0, sizeof(m_Lights));
}

// The copy is updated even without a device, so GetRenderState returns the last value asked for.
// The other filtered setters follow the same pattern.
void CBRG_StateCache::SetRenderState(DWORD state, DWORD value) {
  if (state >= kRenderStates || m_Render[state] == value) return;
  m_Render[state] = value;
  if (m_pDevice) m_pDevice->SetRenderState(state, value);
}

DWORD CBRG_StateCache::GetRenderState(DWORD state) const { return state < kRenderStates ? m_Render[state] : 0; }

void CBRG_StateCache::SetTextureStageState(DWORD stage, DWORD type, DWORD value) {
  if (stage >= kStages || type >= kStageTypes || m_Stage[stage][type] == value) return;
  m_Stage[stage][type] = value;
  if (m_pDevice) m_pDevice->SetTextureStageState(stage, type, value);
}

DWORD CBRG_StateCache::GetTextureStageState(DWORD stage, DWORD type) const {
  return stage < kStages && type < kStageTypes ? m_Stage[stage][type] : 0;
}

void CBRG_StateCache::SetSamplerState(DWORD sampler, DWORD type, DWORD value) {
  if (sampler >= kStages || type >= kSamplerTypes || m_Sampler[sampler][type] == value) return;
  m_Sampler[sampler][type] = value;
  if (m_pDevice) m_pDevice->SetSamplerState(sampler, type, value);
}

// Compares and keeps the bare pointer; no reference to the texture is taken here.
void CBRG_StateCache::SetTexture(DWORD stage, BaseTexture* texture) {
  if (stage >= kStages || m_Textures[stage] == texture) return;
  m_Textures[stage] = texture;
  if (m_pDevice) m_pDevice->SetTexture(stage, texture);
}

// Null is remembered but not sent. Passing null and then the same material again therefore sends
// it once more, which is the way to push contents changed in place.
void CBRG_StateCache::SetMaterial(const D3DMATERIAL9* material) {
  if (m_pMaterial == material) return;
  m_pMaterial = material;
  if (m_pDevice && material) m_pDevice->SetMaterial(material);
}

void CBRG_StateCache::LightEnable(DWORD index, BOOL enable) {
  if (index >= kLights || m_LightEnable[index] == enable) return;
  m_LightEnable[index] = enable;
  if (m_pDevice) m_pDevice->LightEnable(index, enable);
}

// The comparison is bytewise, so 0.0 and -0.0 count as different. Slots start zeroed, so an
// all-zero light for an unused slot is not sent.
void CBRG_StateCache::SetLight(DWORD index, const D3DLIGHT9& light) {
  if (index >= kLights || std::memcmp(&m_Lights[index], &light, sizeof(light)) == 0) return;
  m_Lights[index] = light;
  if (m_pDevice) m_pDevice->SetLight(index, &light);
}

// One field remembers either a program pointer or an FVF code. When the value matches the stored
// one, the call returns before isProgram is looked at.
void CBRG_StateCache::SetVertexProgramOrFormat(uintptr_t value, int isProgram) {
  if (m_VertexProgramOrFormat == value) return;
  m_VertexProgramOrFormat = value;
  if (!m_pDevice) return;
  if (isProgram) {
    m_pDevice->SetVertexShader(reinterpret_cast<VertexShader*>(value));
    // With a vertex program, each stage must read its own coordinate set without a fixed-function
    // transform, so stage 3 gets index 3 and flags 0.
    for (DWORD stage = 0; stage < kStages; ++stage) {
      SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
      SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
    }
    return;
  }
  m_pDevice->SetFVF(static_cast<DWORD>(value));
  // Fixed-function vertex processing needs the program unbound. The loops below then bring back
  // the base coordinate settings that the program branch replaced.
  m_pDevice->SetVertexShader(nullptr);
  for (DWORD stage = 0; stage < kStages; ++stage)
    SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, m_BaseStage[stage][D3DTSS_TEXTURETRANSFORMFLAGS]);
  // The test runs before the decrement, so the unsigned counter visits 7 down to 0 and stops
  // without wrapping.
  for (DWORD stage = kStages; stage-- > 0;)
    SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, m_BaseStage[stage][D3DTSS_TEXCOORDINDEX]);
}

void CBRG_StateCache::SetPixelShader(PixelShader* program) {
  if (m_pPixelShader == program) return;
  m_pPixelShader = program;
  if (m_pDevice) m_pDevice->SetPixelShader(program);
}

// Clamps before comparing, so a request for 12 while level 9 is current counts as no change.
HRESULT CBRG_StateCache::SelectProjectionLevel(int level) {
  if (level < 0) level = 0;
  if (level > static_cast<int>(kProjectionLevels) - 1) level = kProjectionLevels - 1;
  if (level == m_CurrentLevel) return S_OK;
  return LoadProjectionLevel(level);
}

// Clamps again because it can be called directly. The level is recorded before the device check,
// so without a device it becomes current but no matrix is sent.
HRESULT CBRG_StateCache::LoadProjectionLevel(int level) {
  if (level < 0) level = 0;
  if (level > static_cast<int>(kProjectionLevels) - 1) level = kProjectionLevels - 1;
  m_CurrentLevel = level;
  if (!m_pDevice) return S_OK;
  const D3DMATRIX matrix = ToD3D(m_Projection[level]);
  return m_pDevice->SetTransform(D3DTS_PROJECTION, &matrix);
}

// The last pair is cleared because the same shaders can give other results over a new base. A call
// with two null shaders right after this matches the cleared pair and leaves the states as they
// are.
void CBRG_StateCache::Snapshot() {
  std::memcpy(m_BaseRender, m_Render, sizeof(m_BaseRender));
  std::memcpy(m_BaseStage, m_Stage, sizeof(m_BaseStage));
  m_LastPair[0] = m_LastPair[1] = nullptr;
}

// ---- Material states ---------------------------------------------------------------------

void CBRG_StateCache::BlendWith(const CBRG_UserShader& shader) {
  SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  SetRenderState(D3DRS_SRCBLEND, static_cast<DWORD>(shader.m_SrcBlend));
  SetRenderState(D3DRS_DESTBLEND, static_cast<DWORD>(shader.m_DestBlend));
}

// Callers check that m_AlphaFunc is not 0 first; Direct3D comparison functions start at 1, so 0
// stands for no alpha test.
void CBRG_StateCache::AlphaTestWith(const CBRG_UserShader& shader) {
  SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  SetRenderState(D3DRS_ALPHAFUNC, static_cast<DWORD>(shader.m_AlphaFunc));
  SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(shader.m_AlphaRef));
}

// Resolves each field on its own: second, then first, then the base. One stage can thus take its
// colour operation from one shader and its alpha operation from the other. Stages 5 to 7 are not
// touched.
void CBRG_StateCache::ApplyStages(const CBRG_UserShader* first, const CBRG_UserShader* second) {
  for (DWORD stage = 0; stage < kMaterialStages; ++stage) {
    for (const MaterialStageField& field : kMaterialStageFields) {
      int32_t stored = second ? second->m_Stages[stage].*field.field : 0;
      if (stored == 0 && first) stored = first->m_Stages[stage].*field.field;
      // A stored argument of 3 becomes 2 (D3DTA_TEXTURE) and a stored 1 becomes 0 (D3DTA_DIFFUSE).
      // A 0 from both shaders picks the base value.
      const DWORD value = stored == 0 ? m_BaseStage[stage][field.type]
                                      : static_cast<DWORD>(field.argument ? stored - 1 : stored);
      SetTextureStageState(stage, field.type, value);
    }
  }
}

// Callers check m_EmbmStage against kStages before the call. ApplyStages does not reset these four
// values, so they stay until another bump material writes them.
void CBRG_StateCache::ApplyBumpMatrix(const CBRG_UserShader& shader) {
  const DWORD stage = static_cast<DWORD>(shader.m_EmbmStage);
  SetTextureStageState(stage, D3DTSS_BUMPENVMAT00, FloatToDword(shader.m_BumpMatrix[0]));
  SetTextureStageState(stage, D3DTSS_BUMPENVMAT01, FloatToDword(shader.m_BumpMatrix[1]));
  SetTextureStageState(stage, D3DTSS_BUMPENVMAT10, FloatToDword(shader.m_BumpMatrix[2]));
  SetTextureStageState(stage, D3DTSS_BUMPENVMAT11, FloatToDword(shader.m_BumpMatrix[3]));
}

void CBRG_StateCache::ApplyMaterialStates(const CBRG_UserShader* first, const CBRG_UserShader* second) {
  // Moving a lone second shader into first makes (null, X) and (X, null) the same pair, for the
  // check below as well as for the branches.
  if (!first && second) {
    first = second;
    second = nullptr;
  }
  // Compares pointers only. A shader edited in place takes effect after a different pair or a
  // Snapshot.
  if (first == m_LastPair[0] && second == m_LastPair[1]) return;
  if (first && second) {
    // A first shader that blends ONE/ONE keeps its additive blend over the second. With other
    // factors, the second wins if it blends. For example, SRCALPHA/ONE in first gives way to a
    // blending second.
    const bool firstAdditive = first->m_SrcBlend == static_cast<int32_t>(D3DBLEND_ONE) &&
                               first->m_DestBlend == static_cast<int32_t>(D3DBLEND_ONE);
    if (first->m_BlendOn && firstAdditive) BlendWith(*first);
    else if (second->m_BlendOn) BlendWith(*second);
    else if (first->m_BlendOn) BlendWith(*first);
    else SetRenderState(D3DRS_ALPHABLENDENABLE, 0);

    if (second->m_AlphaFunc != 0) AlphaTestWith(*second);
    else if (first->m_AlphaFunc != 0) AlphaTestWith(*first);
    else SetRenderState(D3DRS_ALPHATESTENABLE, 0);

    // Cull modes start at 1, so 0 means not set and falls through from second to first to the
    // base.
    const int32_t cull = second->m_Cull ? second->m_Cull : first->m_Cull;
    SetRenderState(D3DRS_CULLMODE, cull ? static_cast<DWORD>(cull) : m_BaseRender[D3DRS_CULLMODE]);
    // The second shader can switch depth testing or writing off but not on: a 0 in either shader
    // gives 0, otherwise the value of first is used.
    SetRenderState(D3DRS_ZENABLE, second->m_ZEnable ? static_cast<DWORD>(first->m_ZEnable) : 0);
    SetRenderState(D3DRS_ZWRITEENABLE, second->m_ZWriteEnable ? static_cast<DWORD>(first->m_ZWriteEnable) : 0);

    // The bias picks a projection matrix, not a depth-bias state. With second at 0 and first at 3,
    // level 3 is selected.
    if (second->m_ZBias > 0) SelectProjectionLevel(second->m_ZBias);
    else if (first->m_ZBias > 0) SelectProjectionLevel(first->m_ZBias);
    else SelectProjectionLevel(0);

    ApplyStages(first, second);
    // Only the bump settings of first count here. The unsigned cast turns a stage of -1 into a
    // huge number, so one comparison rejects both ends.
    if (first->m_EmbmMode != 0 && static_cast<uint32_t>(first->m_EmbmStage) < kStages) ApplyBumpMatrix(*first);
  } else if (first) {
    if (first->m_BlendOn) BlendWith(*first);
    else SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    if (first->m_AlphaFunc != 0) AlphaTestWith(*first);
    else SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    SetRenderState(D3DRS_CULLMODE, first->m_Cull ? static_cast<DWORD>(first->m_Cull) : m_BaseRender[D3DRS_CULLMODE]);
    SetRenderState(D3DRS_ZENABLE, static_cast<DWORD>(first->m_ZEnable));
    SetRenderState(D3DRS_ZWRITEENABLE, static_cast<DWORD>(first->m_ZWriteEnable));
    SelectProjectionLevel(first->m_ZBias >= 0 ? first->m_ZBias : 0);
    ApplyStages(first, nullptr);
    if (first->m_EmbmMode != 0 && static_cast<uint32_t>(first->m_EmbmStage) < kStages) {
      ApplyBumpMatrix(*first);
      const DWORD stage = static_cast<DWORD>(first->m_EmbmStage);
      SetTextureStageState(stage, D3DTSS_BUMPENVLSCALE, FloatToDword(8.0f));
      SetTextureStageState(stage, D3DTSS_BUMPENVLOFFSET, FloatToDword(0.0f));
    }
  } else {
    // Without shaders, blending and alpha test are forced off, while culling, depth and stage
    // states return to the base.
    SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    SetRenderState(D3DRS_CULLMODE, m_BaseRender[D3DRS_CULLMODE]);
    SetRenderState(D3DRS_ZENABLE, m_BaseRender[D3DRS_ZENABLE]);
    SetRenderState(D3DRS_ZWRITEENABLE, m_BaseRender[D3DRS_ZWRITEENABLE]);
    SelectProjectionLevel(0);
    ApplyStages(nullptr, nullptr);
  }
  // Stores the pair after the swap above, in the form the next comparison uses.
  m_LastPair[0] = first;
  m_LastPair[1] = second;
}
