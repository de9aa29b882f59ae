// GPU program holders: creation from files, release, and binding with the constant registers
// of each program kind.
#include "renderer/GpuPrograms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/FileSystem.h"
#include "renderer/Renderer.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Creates GPU programs from files and binds them together with the constants they read. The
// holders create their programs through CreateFromFile, set them through the renderer's state
// cache and send constants straight to the device. Skinning is the involved case: Bind lets
// ChooseProgram pick one of nine programs from the lighting state and fill the light registers,
// then adds bone matrices, bone counts and texture matrices. Load must have succeeded before Bind
// has a program to set, and Release gives the programs back.
constexpr uint32_t kBoneCountRegister = 26;
constexpr uint32_t kFirstBoneRegister = 27;
constexpr uint32_t kVertexRegisters = 256;

// The whole file, or false.
bool LoadProgramFile(CBRG_Renderer* renderer, const char* name, uint8_t** data, uint32_t* size) {
  // The device is checked before the file is read, so after a true result the caller can use
  // GetDevice without a test of its own. The caller also has to free the data.
  CBRG_FileSystem* fileSystem = renderer ? renderer->FileSystem() : nullptr;
  return fileSystem && renderer->GetDevice() && Succeeded(fileSystem->LoadFile(name, data, size, 1));
}

// Unpacks a colour with alpha in the top byte into red, green, blue, alpha order: 0xFF804000 gives
// about 0.502, 0.251, 0 and 1.
void ColourToFloats(DWORD colour, float* out) {
  out[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[3] = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
}

struct PointCandidate {
  const D3DLIGHT9* light;
  float distanceSquared;
};

// The light's diffuse colour times the material's, as the fixed-function pipeline lights.
D3DCOLORVALUE LitDiffuse(const D3DLIGHT9& light, const D3DMATERIAL9& material) {
  return {light.Diffuse.r * material.Diffuse.r, light.Diffuse.g * material.Diffuse.g,
          light.Diffuse.b * material.Diffuse.b, light.Diffuse.a * material.Diffuse.a};
}

// Position, colour and attenuation registers of one point light; the range in the last word.
void PointLightRegisters(const D3DLIGHT9& light, const D3DMATERIAL9& material, float out[12]) {
  const D3DCOLORVALUE diffuse = LitDiffuse(light, material);
  const float values[12] = {light.Position.x, light.Position.y, light.Position.z, light.Direction.x,
                            diffuse.r,        diffuse.g,        diffuse.b,        diffuse.a,
                            light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Range};
  std::copy(values, values + 12, out);
}

// A slot without a light: zeros, with 1 in each fourth component. A directional slot takes the
// first two registers, a point slot all three.
constexpr float kEmptyLightSlot[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};

// Nearest first; a plain ordering, so equal distances keep any order but the sort stays sound.
void SortCandidates(PointCandidate* candidates, int count) {
  // Candidates arrive in light index order and the sort is stable, so of two lights at equal
  // distance the lower index comes first. The comparison must stay a strict less-than, as the
  // standard sorts require.
  std::stable_sort(candidates, candidates + count, [](const PointCandidate& a, const PointCandidate& b) {
    return a.distanceSquared < b.distanceSquared;
  });
}
}  // namespace

// ---- Bases ------------------------------------------------------------------------------------

PixelShader* CBRG_PixelShader::CreateFromFile(const char* name) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!LoadProgramFile(m_pRenderer, name, &data, &size)) return nullptr;
  PixelShader* program = nullptr;
  if (Failed(m_pRenderer->GetDevice()->CreatePixelShader(data, size, &program))) program = nullptr;
  // Freed whether or not the creation succeeded; the program does not need the file data
  // afterwards.
  m_pRenderer->FileSystem()->FreeFile(data);
  return program;
}

VertexShader* CBRG_VertexShader::CreateFromFile(const char* name) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!LoadProgramFile(m_pRenderer, name, &data, &size)) return nullptr;
  VertexShader* program = nullptr;
  if (Failed(m_pRenderer->GetDevice()->CreateVertexShader(data, size, &program))) program = nullptr;
  m_pRenderer->FileSystem()->FreeFile(data);
  return program;
}

// The count is in registers of four floats, so data must hold 4 * count values. Without a device
// nothing is sent.
void CBRG_VertexShader::SetConstants(uint32_t first, const float* data, uint32_t count) {
  if (Device* device = m_pRenderer->GetDevice()) device->SetVertexShaderConstantF(first, data, count);
}

// ---- Blur ---------------------------------------------------------------------------------------

HRESULT CBRG_BlurPixelShader::Load(CBRG_Renderer* renderer) {
  m_pRenderer = renderer;
  m_pProgram = CreateFromFile("Blur.pso");
  return m_pProgram ? S_OK : E_FAIL;
}

void CBRG_BlurPixelShader::Release() {
  if (m_pProgram && m_pRenderer) m_pProgram->Release();
  m_pProgram = nullptr;
}

void CBRG_BlurPixelShader::Bind(const ProgramParams* params) {
  m_pRenderer->StateCache().SetPixelShader(m_pProgram);
  // The first word carries the address of four floats as an integer. When it is zero, or there are
  // no params, c1 keeps what it held before.
  const auto* floats = params ? reinterpret_cast<const float*>(params->words[0]) : nullptr;
  Device* device = m_pRenderer->GetDevice();
  if (floats && device) device->SetPixelShaderConstantF(1, floats, 1);
}

// ---- Billboard --------------------------------------------------------------------------------

HRESULT CBRG_BillboardShader::Load(CBRG_Renderer* renderer) {
  m_pRenderer = renderer;
  m_pProgram = CreateFromFile("bboard.vso");
  return m_pProgram ? S_OK : E_FAIL;
}

// Without a device the pointer is just dropped, with no call on the program.
void CBRG_BillboardShader::Release() {
  if (m_pProgram && m_pRenderer && m_pRenderer->GetDevice()) m_pProgram->Release();
  m_pProgram = nullptr;
}

void CBRG_BillboardShader::Bind(const CBRG_Matrix*, const float*, const ProgramParams*) {
  m_pRenderer->StateCache().SetVertexProgramOrFormat(reinterpret_cast<uintptr_t>(m_pProgram), 1);
  SetConstants(0, kProgramConstant0, 1);
}

// ---- Skinning ---------------------------------------------------------------------------------

HRESULT CBRG_SkinningShader::Load(CBRG_Renderer* renderer) {
  m_pRenderer = renderer;
  char name[32];
  for (int n = 0; n < kVariants; ++n) {
    std::snprintf(name, sizeof(name), "%s%u.vso", "skinn", static_cast<unsigned>(n));
    if (!(m_pDirectional[n] = CreateFromFile(name))) return E_FAIL;
  }
  for (int n = 0; n < kVariants; ++n) {
    std::snprintf(name, sizeof(name), "%s%u.vso", "skinnp", static_cast<unsigned>(n));
    if (!(m_pPoint[n] = CreateFromFile(name))) return E_FAIL;
  }
  m_pNoLight = CreateFromFile("skinnnl.vso");
  return m_pNoLight ? S_OK : E_FAIL;
}

void CBRG_SkinningShader::Release() {
  const bool device = m_pRenderer && m_pRenderer->GetDevice();
  for (int n = 0; n < kVariants; ++n) {
    if (device && m_pDirectional[n]) m_pDirectional[n]->Release();
    if (device && m_pPoint[n]) m_pPoint[n]->Release();
    m_pDirectional[n] = m_pPoint[n] = nullptr;
  }
  if (device && m_pNoLight) m_pNoLight->Release();
  m_pNoLight = nullptr;
}

const D3DMATERIAL9& CBRG_SkinningShader::CurrentMaterial() const {
  const D3DMATERIAL9* material = m_pRenderer->StateCache().Material();
  return material ? *material : m_pRenderer->DefaultMaterial();
}

// c14 as the fixed-function pipeline colours a lit vertex before its lights: the material's
// emissive plus the ambient colour times the material's ambient, alpha the material's diffuse.
void CBRG_SkinningShader::SetLitBase() {
  float ambient[4];
  ColourToFloats(m_pRenderer->StateCache().GetRenderState(D3DRS_AMBIENT), ambient);
  const D3DMATERIAL9& material = CurrentMaterial();
  // With an ambient colour of 0xFF333333 (0.2 per channel), a material ambient of 0.5 and an
  // emissive of 0.1, each colour channel becomes 0.1 + 0.2 * 0.5 = 0.2.
  const float base[4] = {material.Emissive.r + ambient[0] * material.Ambient.r,
                         material.Emissive.g + ambient[1] * material.Ambient.g,
                         material.Emissive.b + ambient[2] * material.Ambient.b, material.Diffuse.a};
  SetConstants(14, base, 1);
}

// With lighting off the no-light program gets white in c14; with lighting on but no usable light
// it gets the lit base colour instead. One or two directional lights select the directional set,
// which also takes up to two point lights; point lights alone select the point set, which takes up
// to four. The choice writes c14 and the light registers as it goes, so the returned program
// belongs to the same draw as those constants.
VertexShader* CBRG_SkinningShader::ChooseProgram(const float* centre, int variant) {
  CBRG_StateCache& cache = m_pRenderer->StateCache();
  static const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (!cache.GetRenderState(D3DRS_LIGHTING)) {
    SetConstants(14, kOnes, 1);
    return m_pNoLight;
  }
  const D3DMATERIAL9& material = CurrentMaterial();
  int directional = 0;
  // Eight entries are enough, since each of the eight lights adds at most one.
  PointCandidate candidates[8];
  int candidateCount = 0;
  for (DWORD i = 0; i < 8; ++i) {
    if (!cache.IsLightEnabled(i)) continue;
    const D3DLIGHT9& light = cache.Light(i);
    // Two directional lights fit; a further one matches neither branch and is left out.
    if (light.Type == D3DLIGHT_DIRECTIONAL && directional < 2) {
      const float dx = light.Direction.x, dy = light.Direction.y, dz = light.Direction.z;
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Normalises and reverses the direction, so it points towards the light: (0, -2, 0) has
      // length 2 and scale -0.5 and becomes (0, 1, 0). A zero direction stays zero instead of
      // dividing by zero.
      const float scale = length > 0.0f ? -1.0f / length : 0.0f;
      const D3DCOLORVALUE diffuse = LitDiffuse(light, material);
      const float registers[8] = {dx * scale, dy * scale, dz * scale, light.Diffuse.r,
                                  diffuse.r,  diffuse.g,  diffuse.b,  diffuse.a};
      SetConstants(15 + 2 * static_cast<uint32_t>(directional), registers, 2);
      ++directional;
    } else if (light.Type == D3DLIGHT_POINT) {
      const float x = light.Position.x - centre[0], y = light.Position.y - centre[1], z = light.Position.z - centre[2];
      const float distanceSquared = x * x + y * y + z * z;
      // Lights too far from the item's centre are dropped. A range of 100 gives a reach of 600,
      // compared as squares to spare a square root.
      const float reach = light.Range + 500.0f;
      if (distanceSquared < reach * reach) candidates[candidateCount++] = {&light, distanceSquared};
    }
  }
  if (directional == 0 && candidateCount == 0) {
    // The colour of a vertex lit by no light.
    SetLitBase();
    return m_pNoLight;
  }
  float registers[12];
  if (directional > 0) {
    // Slots this item does not use are cleared: an earlier draw's lights are gone.
    if (directional == 1) SetConstants(17, kEmptyLightSlot, 2);
    // Sorting matters just when there are more lights than slots, so that the nearest are kept;
    // otherwise all of them are sent in index order.
    if (candidateCount > 2) SortCandidates(candidates, candidateCount);
    for (int k = 0; k < 2; ++k) {
      if (k < candidateCount) PointLightRegisters(*candidates[k].light, material, registers);
      SetConstants(19 + 3 * static_cast<uint32_t>(k), k < candidateCount ? registers : kEmptyLightSlot, 3);
    }
    SetLitBase();
    return m_pDirectional[variant];
  }
  if (candidateCount > 4) SortCandidates(candidates, candidateCount);
  for (int k = 0; k < 4; ++k) {
    if (k < candidateCount) PointLightRegisters(*candidates[k].light, material, registers);
    // Without directional lights the point slots start at c15 instead of c19, so the two program
    // sets expect different register contents.
    SetConstants(15 + 3 * static_cast<uint32_t>(k), k < candidateCount ? registers : kEmptyLightSlot, 3);
  }
  SetLitBase();
  return m_pPoint[variant];
}

void CBRG_SkinningShader::Bind(const CBRG_Matrix*, const float* centre, const ProgramParams* params) {
  static const float kNoCentre[3] = {0.0f, 0.0f, 0.0f};
  const ProgramParams zero{};
  // Missing params act as all-zero words: variant 0 and no bones sent.
  if (!params) params = &zero;
  // The word holds the bones per vertex minus one; larger values fall back to the four-bone
  // variant.
  const int variant = params->words[4] > 3 ? 3 : static_cast<int>(params->words[4]);
  VertexShader* program = ChooseProgram(centre ? centre : kNoCentre, variant);
  const auto* bones = reinterpret_cast<const CBRG_Matrix*>(params->words[0]);
  const auto* table = reinterpret_cast<const uint8_t*>(params->words[2]);
  // Bones whose registers would pass the last constant register are not sent.
  const uint64_t room = (kVertexRegisters - kFirstBoneRegister) / 3;
  // The room is (256 - 27) / 3 = 76 bones, so a request for 80 sends 76 and the last one ends at
  // c254. A null matrix or table pointer sends none.
  const uint64_t count = bones && table ? std::min<uint64_t>(params->words[3], room) : 0;
  // The table maps a bone slot of the program to a matrix: with table[2] = 5, bones[5] goes to c33
  // to c35. Three registers take the first twelve floats of the matrix; the last four are not
  // sent.
  for (uint64_t k = 0; k < count; ++k)
    SetConstants(kFirstBoneRegister + 3 * static_cast<uint32_t>(k), &bones[table[k]].m[0][0], 3);
  // Bones sent (the programs clamp a vertex's bone slots below it) and bones per vertex.
  const float boneCounts[4] = {static_cast<float>(count), static_cast<float>(variant + 1), 0.0f, 0.0f};
  SetConstants(kBoneCountRegister, boneCounts, 1);
  SetConstants(0, kProgramConstant0, 1);
  const RenderDrawMemory& memory = m_pRenderer->Frame().memory;
  // The two texture matrices fill c8 to c10 and c11 to c13. They come from the current frame's
  // memory, so they must be up to date before Bind.
  SetConstants(8, &memory.transposedTexture[0].m[0][0], 3);
  SetConstants(11, &memory.transposedTexture[1].m[0][0], 3);
  m_pRenderer->StateCache().SetVertexProgramOrFormat(reinterpret_cast<uintptr_t>(program), 1);
}
