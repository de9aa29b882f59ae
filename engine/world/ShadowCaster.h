// What the shadow manager reads of a character that casts a projected or blob shadow.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"

class CBRG_AnimModel;

class IBRG_ShadowCaster {
 public:
  virtual const CBRG_Matrix& CasterMatrix() const = 0;
  // Where the model's root stood after its last pose (the blob lies under it).
  virtual CBRG_Vector3 CasterRoot() const = 0;
  // The caster's model (null while it has none) and its idle-pose box: centre then half-size.
  virtual CBRG_AnimModel* CasterModel() const = 0;
  virtual const float* CasterBox() = 0;
  // False while the character is hidden or casts no shadow.
  virtual bool CastsShadow() const = 0;
  virtual int32_t CasterDetailLevel() const = 0;
  // The projected pass draws a caster at level 0 at level 1 and puts it back afterwards.
  virtual void SetCasterDetailLevel(int32_t level) = 0;
  // Draws the bare model (no fade, trail or effects) with the override the manager set.
  virtual void RenderPlain() = 0;

 protected:
  ~IBRG_ShadowCaster() = default;
};
