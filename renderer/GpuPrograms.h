// Holders of the renderer's GPU programs: the blur pixel program ("Blur.pso"), the billboard
// vertex program ("bboard.vso") and the nine skinning vertex programs ("skinn0..3.vso",
// "skinnp0..3.vso", "skinnnl.vso"), loaded through the renderer's file system and bound with
// the constant registers their code reads.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "platform/gfx/Gfx.h"
#include "renderer/RenderQueue.h"

class CBRG_Renderer;

// Vertex of a skinned item (FVF 0x352, 52 bytes): the colour holds the weights of the first bones
// as bytes (red, green, blue; the variant's last bone takes the rest), `slots` the bone slots in
// pairs (slot0 + 256 * slot1, slot2 + 256 * slot3), `uv1` stage 1's own coordinates.
struct SkinnedVertex {
  float position[3];
  float normal[3];
  uint32_t weights;
  float uv0[2];
  float uv1[2];
  float slots[2];
};
static_assert(sizeof(SkinnedVertex) == 52);
constexpr uint32_t kSkinnedVertexFvf = 0x352;

// c0 of the vertex programs.
constexpr float kProgramConstant0[4] = {1.0f, 0.5f, 0.0f, 765.01f};

class CBRG_PixelShader {
 public:
  explicit CBRG_PixelShader(CBRG_Renderer* renderer) : m_pRenderer(renderer) {}
  virtual ~CBRG_PixelShader() = default;
  virtual void Release() = 0;
  virtual platform::HRESULT Load(CBRG_Renderer* renderer) = 0;
  virtual void Bind(const ProgramParams* params) = 0;

 protected:
  // The program made from the file's code, or none when the file or the creation fails.
  platform::gfx::PixelShader* CreateFromFile(const char* name);
  CBRG_Renderer* m_pRenderer;
};

class CBRG_BlurPixelShader : public CBRG_PixelShader {
 public:
  using CBRG_PixelShader::CBRG_PixelShader;
  ~CBRG_BlurPixelShader() override { Release(); }
  void Release() override;
  platform::HRESULT Load(CBRG_Renderer* renderer) override;
  // The program through the state cache; c1 = the four floats the first word points to.
  void Bind(const ProgramParams* params) override;
  platform::gfx::PixelShader* Program() const { return m_pProgram; }

 private:
  platform::gfx::PixelShader* m_pProgram = nullptr;
};

class CBRG_VertexShader {
 public:
  explicit CBRG_VertexShader(CBRG_Renderer* renderer) : m_pRenderer(renderer) {}
  virtual ~CBRG_VertexShader() = default;
  virtual void Release() = 0;
  virtual platform::HRESULT Load(CBRG_Renderer* renderer) = 0;
  virtual void Bind(const CBRG_Matrix* world, const float* centre, const ProgramParams* params) = 0;

 protected:
  platform::gfx::VertexShader* CreateFromFile(const char* name);
  void SetConstants(uint32_t first, const float* data, uint32_t count);
  CBRG_Renderer* m_pRenderer;
};

class CBRG_BillboardShader : public CBRG_VertexShader {
 public:
  using CBRG_VertexShader::CBRG_VertexShader;
  ~CBRG_BillboardShader() override { Release(); }
  void Release() override;
  platform::HRESULT Load(CBRG_Renderer* renderer) override;
  // The program through the state cache, c0.
  void Bind(const CBRG_Matrix* world, const float* centre, const ProgramParams* params) override;
  platform::gfx::VertexShader* Program() const { return m_pProgram; }
  bool Loaded() const { return m_pProgram != nullptr; }

 private:
  platform::gfx::VertexShader* m_pProgram = nullptr;
};

class CBRG_SkinningShader : public CBRG_VertexShader {
 public:
  static constexpr int kVariants = 4;
  using CBRG_VertexShader::CBRG_VertexShader;
  ~CBRG_SkinningShader() override { Release(); }
  void Release() override;
  // "skinn0..3", then "skinnp0..3", then "skinnnl"; the first that fails ends with E_FAIL.
  platform::HRESULT Load(CBRG_Renderer* renderer) override;
  // Chooses the program by the lights of the state cache and fills the constants.
  void Bind(const CBRG_Matrix* world, const float* centre, const ProgramParams* params) override;
  platform::gfx::VertexShader* Directional(int variant) const { return m_pDirectional[variant]; }
  platform::gfx::VertexShader* Point(int variant) const { return m_pPoint[variant]; }
  platform::gfx::VertexShader* NoLight() const { return m_pNoLight; }
  // Every program was made (the load stops at the first that fails).
  bool Loaded() const { return m_pNoLight != nullptr; }

 private:
  platform::gfx::VertexShader* ChooseProgram(const float* centre, int variant);
  const platform::gfx::D3DMATERIAL9& CurrentMaterial() const;
  void SetLitBase();
  platform::gfx::VertexShader* m_pPoint[kVariants] = {};
  platform::gfx::VertexShader* m_pDirectional[kVariants] = {};
  platform::gfx::VertexShader* m_pNoLight = nullptr;
};
