// The render-state cache between the renderer and the device: every setter calls the device
// only when the value differs from the one it gave last. It also keeps a snapshot of the render
// and stage states a layer left (the base) that user-shader materials are applied against.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/Matrix.h"
#include "platform/gfx/Gfx.h"

class CBRG_UserShader;

// The renderer's matrix as the device takes it (the same row-major layout).
inline platform::gfx::D3DMATRIX ToD3D(const CBRG_Matrix& matrix) {
  static_assert(sizeof(matrix.m) == sizeof(platform::gfx::D3DMATRIX::m));
  platform::gfx::D3DMATRIX out;
  std::memcpy(out.m, matrix.m, sizeof(out.m));
  return out;
}

class CBRG_StateCache {
 public:
  static constexpr uint32_t kRenderStates = 175;
  static constexpr uint32_t kStages = 8;
  static constexpr uint32_t kStageTypes = 33;
  static constexpr uint32_t kSamplerTypes = 14;
  static constexpr uint32_t kLights = 256;
  static constexpr uint32_t kProjectionLevels = 10;
  static constexpr uint32_t kMaterialStages = 5;

  CBRG_StateCache();

  // (Re)initialises on a new or reset device: sets the default render states, reads the states
  // back, disables every light, unbinds every texture and takes a snapshot.
  void Init(platform::gfx::Device* device);
  platform::gfx::Device* GetDevice() const { return m_pDevice; }

  // States, stages and samplers are unsigned: anything past the cached range (a negative index
  // included) is ignored.
  void SetRenderState(platform::DWORD state, platform::DWORD value);
  platform::DWORD GetRenderState(platform::DWORD state) const;
  void SetTextureStageState(platform::DWORD stage, platform::DWORD type, platform::DWORD value);
  platform::DWORD GetTextureStageState(platform::DWORD stage, platform::DWORD type) const;
  void SetSamplerState(platform::DWORD sampler, platform::DWORD type, platform::DWORD value);
  void SetTexture(platform::DWORD stage, platform::gfx::BaseTexture* texture);
  // Compares the pointer, not the contents.
  void SetMaterial(const platform::gfx::D3DMATERIAL9* material);
  // The material last set, or none.
  const platform::gfx::D3DMATERIAL9* Material() const { return m_pMaterial; }
  void LightEnable(platform::DWORD index, platform::BOOL enable);
  // Compares every field of the light.
  void SetLight(platform::DWORD index, const platform::gfx::D3DLIGHT9& light);
  platform::BOOL IsLightEnabled(platform::DWORD index) const { return index < kLights ? m_LightEnable[index] : 0; }
  // The light last set at that index (zero when never set); index below kLights.
  const platform::gfx::D3DLIGHT9& Light(platform::DWORD index) const { return m_Lights[index]; }
  // A vertex program (isProgram 1, value the program) or a vertex format (value the FVF code).
  void SetVertexProgramOrFormat(uintptr_t value, int isProgram);
  void SetPixelShader(platform::gfx::PixelShader* program);
  // Levels above 9 act as 9, below 0 as 0. 0 or the SetTransform result.
  platform::HRESULT SelectProjectionLevel(int level);
  int CurrentProjectionLevel() const { return m_CurrentLevel; }
  // Makes the level current and sets its matrix even when it was current already (after the
  // matrices changed). 0 or the SetTransform result.
  platform::HRESULT LoadProjectionLevel(int level);

  // Copies render and stage states into the base and forgets the last material pair.
  void Snapshot();
  // Applies the material states of one draw: `first` is the item's own user shader (or the
  // override when it has none), `second` the override when the item has its own.
  void ApplyMaterialStates(const CBRG_UserShader* first, const CBRG_UserShader* second);

  CBRG_Matrix m_Projection[kProjectionLevels];

 private:
  void BlendWith(const CBRG_UserShader& shader);
  void AlphaTestWith(const CBRG_UserShader& shader);
  void ApplyStages(const CBRG_UserShader* first, const CBRG_UserShader* second);
  void ApplyBumpMatrix(const CBRG_UserShader& shader);

  platform::DWORD m_BaseRender[kRenderStates];
  platform::DWORD m_BaseStage[kStages][kStageTypes];
  platform::DWORD m_Render[kRenderStates];
  platform::DWORD m_Stage[kStages][kStageTypes];
  platform::DWORD m_Sampler[kStages][kSamplerTypes];
  platform::gfx::BaseTexture* m_Textures[kStages];
  const platform::gfx::D3DMATERIAL9* m_pMaterial;
  platform::BOOL m_LightEnable[kLights];
  platform::gfx::D3DLIGHT9 m_Lights[kLights];
  platform::gfx::Device* m_pDevice;
  const CBRG_UserShader* m_LastPair[2];
  uintptr_t m_VertexProgramOrFormat;
  platform::gfx::PixelShader* m_pPixelShader;
  int m_CurrentLevel;
};
