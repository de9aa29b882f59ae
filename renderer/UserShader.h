// The user-shader material record (a ".ush" file's states). Its parser, the per-draw animation
// and the cache that shares records by file name belong to the drawing code.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"
#include "platform/sys/Sys.h"

class CBRG_FileSystem;
struct UserShaderFrame;
struct UserShaderTarget;

// One texture stage of a material: ops hold texture-operation values (0 = not given); arguments
// hold the texture-argument value plus 1 (0 = not given).
struct UserShaderStage {
  int32_t colourOp;
  int32_t alphaOp;
  int32_t colourArg1;
  int32_t colourArg2;
  int32_t alphaArg1;
  int32_t alphaArg2;
};

// A texture-coordinate modifier: linear {offset, rate, factor}, waveform {amplitude, frequency,
// phase, factor} or rotate {start angle in radians, speed}.
struct UvModifier {
  static constexpr int32_t kLinear = 0;
  static constexpr int32_t kWaveform = 1;
  static constexpr int32_t kRotate = 2;
  int32_t kind = kLinear;
  float values[4] = {};
};

struct UvScale {
  float uAmplitude = 1.0f;
  float vAmplitude = 1.0f;
  float uFrequency = 0.0f;
  float vFrequency = 0.0f;
};

class CBRG_UserShader {
 public:
  static constexpr int kStages = 5;
  static constexpr int kNameSize = 32;

  CBRG_UserShader() { Reset(); }
  ~CBRG_UserShader() { Free(); }
  CBRG_UserShader(const CBRG_UserShader&) = delete;
  CBRG_UserShader& operator=(const CBRG_UserShader&) = delete;

  // The defaults: everything 0 except z enable 1, z write enable 1 and z bias -1.
  void Reset();
  // Deletes the modifier and scale objects of both stages.
  void Free();

  // Reads the ".ush" file through the file system. E_FAIL, logged, when the file is missing or
  // a blend or comparison name is unknown. A statement whose stage index cannot be stored is
  // skipped with a "WARNING::" line naming the file and the keyword; the rest still loads.
  platform::HRESULT Parse(CBRG_FileSystem* fileSystem, const char* path);
  // Reads one parenthesised modifier list for texture stage 0 or 1 from text[*position, end)
  // and moves *position on. Returns 0.
  int ParseUvMod(int stage, const char* text, uint32_t* position, uint32_t end);

  // Flush step for one queued object (see UserShaderEffects.h): the bump matrix, then
  // reflection, refraction, bump or sphere map, deformation and the texture-coordinate
  // matrices of stages 0 and 1. layerLight0 is the first light of the entry's layer.
  void Apply(const UserShaderFrame& frame, const platform::gfx::D3DLIGHT9& layerLight0,
             const UserShaderTarget& target, float time);
  // Called by Apply only.
  void ApplyDeform(const UserShaderTarget& target, float time);
  void ComputeUvMatrix(const UserShaderFrame& frame, const UserShaderTarget& target, int stage, float time);

  char m_Name[kNameSize];
  int32_t m_RefCount;
  uint32_t m_Hash;
  UserShaderStage m_Stages[kStages];
  int32_t m_VfxMode;  // 0 none, 1 reflect, 2 refract, 3 reflectandrefract, 4 bump, 5 spheremap
  float m_VfxParameter;
  int32_t m_Sort;
  int32_t m_BlendOn;
  int32_t m_SrcBlend;
  int32_t m_DestBlend;
  int32_t m_Cull;           // 0 = the renderer's default
  int32_t m_AlphaFunc;      // 0 = alpha test off
  int32_t m_AlphaRef;
  int32_t m_ZEnable;
  int32_t m_ZWriteEnable;
  int32_t m_ZBias;          // projection level 0..16, -1 none
  int32_t m_DeformOn;
  float m_Deform[12];
  int32_t m_UvModifiersOn;
  UvModifier* m_UvModifiers[2][2];
  UvScale* m_UvScales[2];
  int32_t m_EmbmStage;
  float m_EmbmScale;
  float m_EmbmSpeed;
  int32_t m_EmbmMode;
  float m_BumpMatrix[4];  // 00, 01, 10, 11
};
