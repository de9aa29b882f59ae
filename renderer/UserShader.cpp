// The user-shader record's defaults and clean-up.
#include "renderer/UserShader.h"

#include <cstring>

// Sets a material record to its defaults and deletes the modifier and scale objects it owns. Reset
// overwrites those pointers without deleting, so a record in use needs Free first.
void CBRG_UserShader::Reset() {
  std::memset(m_Name, 0, sizeof(m_Name));
  m_RefCount = 0;
  m_Hash = 0;
  std::memset(m_Stages, 0, sizeof(m_Stages));
  m_VfxMode = 0;
  m_VfxParameter = 0.0f;
  m_Sort = 0;
  m_BlendOn = 0;
  m_SrcBlend = 0;
  m_DestBlend = 0;
  m_Cull = 0;
  m_AlphaFunc = 0;
  m_AlphaRef = 0;
  m_ZEnable = 1;
  m_ZWriteEnable = 1;
  m_ZBias = -1;
  m_DeformOn = 0;
  std::memset(m_Deform, 0, sizeof(m_Deform));
  m_UvModifiersOn = 0;
  for (auto& stage : m_UvModifiers) stage[0] = stage[1] = nullptr;
  m_UvScales[0] = m_UvScales[1] = nullptr;
  m_EmbmStage = 0;
  m_EmbmScale = 0.0f;
  m_EmbmSpeed = 0.0f;
  m_EmbmMode = 0;
  std::memset(m_BumpMatrix, 0, sizeof(m_BumpMatrix));
}

// Empty slots are null, which delete accepts, and clearing the pointers afterwards lets the
// destructor run Free again without a double delete.
void CBRG_UserShader::Free() {
  for (int stage = 0; stage < 2; ++stage) {
    delete m_UvModifiers[stage][0];
    delete m_UvModifiers[stage][1];
    delete m_UvScales[stage];
    m_UvModifiers[stage][0] = m_UvModifiers[stage][1] = nullptr;
    m_UvScales[stage] = nullptr;
  }
}
