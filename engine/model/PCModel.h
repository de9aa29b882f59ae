// A player character: the base character's body plus head and hair models skinned from the
// body's skeleton, each with its own motion-blur trail.
#pragma once

#include <vector>

#include "engine/model/CharBase.h"

class CBRG_PCModel : public CBRG_CharBase {
 public:
  CBRG_PCModel() = default;
  ~CBRG_PCModel() override;

  void DrawBuffers() override;
  void InvalidateBuffers() override;
  void Unload() override;
  void SetMotionBlur(int32_t on) override;
  void SetDetailLevel(int32_t level) override;
  int32_t Update(float time, int32_t lod) override;
  void Render(int32_t plain) override;
  virtual platform::HRESULT CopyFromPC(CBRG_PCModel* source);

  platform::HRESULT LoadHeadModel(const char* name);
  platform::HRESULT LoadHairModel(const char* name);
  // The skeleton, then head and hair bound to it.
  platform::HRESULT LoadAnimation(const char* name);

  CBRG_AnimModel* m_pHairModel = nullptr;
  CBRG_AnimModel* m_pHeadModel = nullptr;
  CBRG_MotionBlur* m_pHairTrail = nullptr;
  CBRG_MotionBlur* m_pHeadTrail = nullptr;

 private:
  platform::HRESULT LoadPart(const char* name, CBRG_AnimModel** model, CBRG_MotionBlur** trail);
  void BindPart(CBRG_AnimModel* model);
  void PoseFromBody(CBRG_AnimModel* model);

  // The body's skin and world matrices, kept between frames.
  std::vector<CBRG_Matrix> m_SkinScratch;
  std::vector<CBRG_Matrix> m_WorldScratch;
};
