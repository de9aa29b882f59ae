// A user shader's per-object effects at the queue flush: bump-environment matrix, reflection,
// refraction, bump mapping, sphere map, vertex waves and texture-coordinate animation.
#include <cmath>

#include "foundation/MathLib.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/TangentFrames.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderEffects.h"

namespace {

// Turns the values parsed from a material file into changes on one queued object. Apply refreshes
// the shader's bump matrix, runs the effect chosen by m_VfxMode, then moves the vertices and last
// builds the texture matrices of stages 0 and 1. Results reach the draw in two ways: matrices go
// into the per-frame arrays and the entry's pointers are moved to them, while vertices are
// rewritten in the geometry buffer and the item is pointed at them. The texture step multiplies
// onto the matrix the effect has set, so it must come after it.
constexpr float kTwoPi = 6.2831855f;
constexpr float kMinAmplitude = 0.00001f;

float TableSin(float angle) { return g_SinTable[SinTableIndex(angle)]; }
float TableCos(float angle) { return g_SinTable[CosTableIndex(angle)]; }
// Table sine of a product reduced modulo 2 pi first.
float WaveSin(float product) { return TableSin(std::fmod(product, kTwoPi)); }

void UpdateBumpMatrix(CBRG_UserShader& shader, float time) {
  float* m = shader.m_BumpMatrix;
  // Mode 2 is a scaled rotation whose angle grows with time. Mode 1 is a uniform scale growing
  // from 1.5: speed 0.5, scale 2 and time 3 give 4.5. Other modes get a fixed diagonal of 0.1;
  // Apply does not call this for mode 0.
  if (shader.m_EmbmMode == 2) {
    const float angle = time * shader.m_EmbmSpeed;
    const float c = std::cos(angle), s = std::sin(angle);
    m[0] = shader.m_EmbmScale * c;
    m[1] = -shader.m_EmbmScale * s;
    m[2] = shader.m_EmbmScale * s;
    m[3] = shader.m_EmbmScale * c;
  } else if (shader.m_EmbmMode == 1) {
    m[0] = m[3] = shader.m_EmbmSpeed * shader.m_EmbmScale * time + 1.5f;
    m[1] = m[2] = 0.0f;
  } else {
    m[0] = m[3] = 0.1f;
    m[1] = m[2] = 0.0f;
  }
}

// Appends the matrix to the stage's per-frame array; the entry then refers to the array's last.
void SetStageMatrix(const UserShaderFrame& frame, const UserShaderTarget& target, int stage,
                    const CBRG_Matrix& matrix) {
  // With no storage for the stage the result is null and the entry keeps the pointer it had.
  CBRG_Matrix* stored = AppendFrameMatrix(frame.textureMatrices[stage], matrix);
  if (stored && target.textureMatrices) target.textureMatrices[stage] = stored;
}

CBRG_Matrix InverseWorld(const UserShaderTarget& target) {
  CBRG_Matrix inverse;
  // Without a world matrix the default-constructed one is returned, which is how null comes to
  // count as identity.
  if (target.worldMatrix) target.worldMatrix->Inverse(&inverse);
  return inverse;
}

void Refract(const CBRG_UserShader& shader, const UserShaderFrame& frame, const UserShaderTarget& target) {
  if (!frame.inverseView) return;
  CBRG_Vector3 eye;
  // The eye is brought into object space once, so the vertices can be used as they are stored
  // instead of being transformed one by one.
  TransformPoint(&eye, InverseWorld(target), frame.inverseView->GetRow(3));
  CBRG_GeometryBuffer* object = target.object;
  if (object && object->m_TangentFlag)
    ComputeRefractionCoordinates(static_cast<TangentVertex*>(object->m_pVertices), object->m_VertexCount, eye,
                                 shader.m_VfxParameter);
}

void Bump(const UserShaderTarget& target, const platform::gfx::D3DLIGHT9& light) {
  CBRG_GeometryBuffer* object = target.object;
  if (!object || !object->m_pVertices) return;
  // The conversion to tangent vertices happens once per geometry buffer. Clearing
  // m_LightPositionSet forces the light vectors to be computed for the new vertices even if the
  // light has not moved.
  if (!object->m_TangentFlag) {
    object->BuildTangentVertices();
    object->ComputeTangents();
    object->m_LightPositionSet = 0;
  }
  // The item is a copy that belongs to the entry, so it must be switched on each call, also when
  // the buffer was converted earlier.
  if (target.item) {
    target.item->vertexData = object->m_pVertices;
    target.item->vertexFormat = static_cast<int32_t>(kTangentVertexFvf);
    target.item->stride = sizeof(TangentVertex);
  }
  CBRG_Vector3 position;
  TransformPoint(&position, InverseWorld(target), {light.Position.x, light.Position.y, light.Position.z});
  float* cached = object->m_LightPosition;
  // An unchanged light position in object space skips the work per vertex. Exact comparison is
  // enough, because the same light and world matrix give the same floats again.
  if (object->m_LightPositionSet && cached[0] == position.x && cached[1] == position.y && cached[2] == position.z)
    return;
  cached[0] = position.x;
  cached[1] = position.y;
  cached[2] = position.z;
  object->m_LightPositionSet = 1;
  LightVectorsToTangentSpace(object->m_pTangentFrames, static_cast<TangentVertex*>(object->m_pVertices),
                             object->m_VertexCount, position, 0);
}

CBRG_Matrix SphereMapMatrix() {
  CBRG_Matrix m(0);
  // Maps the range -1..1 to texture range 0..1 and flips the second axis: x of -1 gives 0 and x of
  // 1 gives 1, while y of 1 gives 0.
  m.m[0][0] = 0.5f;
  m.m[1][1] = -0.5f;
  m.m[3][0] = 0.5f;
  m.m[3][1] = 0.5f;
  m.m[3][2] = 1.0f;
  m.m[3][3] = 1.0f;
  return m;
}

// One modifier's translation for the u (row 2, column 0) or v (column 1) place.
void Translate(CBRG_Matrix* m, int column, const UvModifier& modifier, float time) {
  const float* v = modifier.values;
  // Start plus factor times speed times time: values 0.25, 0.5 and 10 at time 2 give 10.25. The
  // waveform below swings between plus and minus values[0], with values[2] as its phase.
  if (modifier.kind == UvModifier::kLinear) m->m[2][column] = v[0] + v[2] * v[1] * time;
  else if (modifier.kind == UvModifier::kWaveform) m->m[2][column] = v[0] * TableSin(v[3] * v[1] * time - v[2]);
}

}  // namespace

void CBRG_UserShader::Apply(const UserShaderFrame& frame, const platform::gfx::D3DLIGHT9& layerLight0,
                            const UserShaderTarget& target, float time) {
  // This stands before the early return because a shader may have a bump matrix and no other
  // effect.
  if (m_EmbmMode != 0) UpdateBumpMatrix(*this, time);
  if (m_VfxMode == 0 && !m_DeformOn && !m_UvModifiersOn) return;
  switch (m_VfxMode) {
    case 1:
      if (frame.inverseViewRotation) SetStageMatrix(frame, target, 1, *frame.inverseViewRotation);
      break;
    case 2:
      Refract(*this, frame, target);
      break;
    case 3:
      Refract(*this, frame, target);
      if (frame.inverseViewRotation) SetStageMatrix(frame, target, 0, *frame.inverseViewRotation);
      break;
    case 4:
      Bump(target, layerLight0);
      SetStageMatrix(frame, target, 1, SphereMapMatrix());
      break;
    case 5:
      SetStageMatrix(frame, target, 1, SphereMapMatrix());
      break;
    default:
      break;
  }
  if (m_DeformOn) ApplyDeform(target, time);
  if (m_UvModifiersOn) {
    ComputeUvMatrix(frame, target, 0, time);
    ComputeUvMatrix(frame, target, 1, time);
  }
}

void CBRG_UserShader::ApplyDeform(const UserShaderTarget& target, float time) {
  CBRG_GeometryBuffer* object = target.object;
  if (!object || !object->m_pVertices || object->m_VertexCount <= 0) return;
  // Rest positions are saved before the first wave touches the vertices. Each call starts again
  // from them, so offsets do not add up from frame to frame.
  if (!object->m_pRestPositions) object->SaveRestPositions();
  const bool tangent = object->m_TangentFlag != 0;
  if (RenderItem* item = target.item) {
    // The item must leave its buffer and read the object's own vertex array, since only that array
    // receives the moved positions.
    item->buffer = nullptr;
    item->vertexData = object->m_pVertices;
    item->indexData = object->m_pIndices;
    item->stride = tangent ? sizeof(TangentVertex) : sizeof(StandardVertex);
    item->vertexFormat = static_cast<int32_t>(tangent ? kTangentVertexFvf : kStandardVertexFvf);
  }
  const float* a = m_Deform;
  for (int32_t i = 0; i < object->m_VertexCount; ++i) {
    const float* rest = object->m_pRestPositions + static_cast<size_t>(i) * 3;
    const float x0 = rest[0], y0 = rest[1], z0 = rest[2];
    float* p = tangent ? static_cast<TangentVertex*>(object->m_pVertices)[i].position
                       : static_cast<StandardVertex*>(object->m_pVertices)[i].position;
    p[0] = x0;
    p[1] = y0;
    p[2] = z0;
    if (!tangent) {
      // Each axis adds two waves driven by the rest coordinates of the other two axes. One
      // amplitude above the threshold is enough to have both computed.
      if (a[0] > kMinAmplitude || a[2] > kMinAmplitude)
        p[0] += a[0] * WaveSin(a[1] * (time + y0)) + a[2] * WaveSin(a[3] * (time + z0));
      if (a[4] > kMinAmplitude || a[6] > kMinAmplitude)
        p[1] += a[4] * WaveSin(a[5] * (time + x0)) + a[6] * WaveSin(a[7] * (time + z0));
      if (a[8] > kMinAmplitude || a[10] > kMinAmplitude)
        p[2] += a[8] * WaveSin(a[9] * (time + x0)) + a[10] * WaveSin(a[11] * (time + y0));
    } else {
      // Tangent vertices use only the first six values: one amplitude and one frequency per axis,
      // shared by both of its waves.
      if (a[0] > kMinAmplitude) p[0] += a[0] * (WaveSin(a[1] * (time + y0)) + WaveSin(a[1] * (time + z0)));
      if (a[2] > kMinAmplitude) p[1] += a[2] * (WaveSin(a[3] * (time + z0)) + WaveSin(a[3] * (time + x0)));
      if (a[4] > kMinAmplitude) p[2] += a[4] * (WaveSin(a[5] * (time + y0)) + WaveSin(a[5] * (time + x0)));
    }
  }
}

void CBRG_UserShader::ComputeUvMatrix(const UserShaderFrame& frame, const UserShaderTarget& target, int stage,
                                      float time) {
  if (stage < 0 || stage > 1) return;
  const UvScale* scale = m_UvScales[stage];
  const UvModifier* first = m_UvModifiers[stage][0];
  const UvModifier* second = m_UvModifiers[stage][1];
  if (!scale && !first && !second) return;
  CBRG_Matrix m;
  if (scale) {
    // With frequency 0 the angle stays 0 and the cosine stays at 1, so the amplitude acts as a
    // constant scale.
    m.m[0][0] = scale->uAmplitude * TableCos(time * scale->uFrequency);
    m.m[1][1] = scale->vAmplitude * TableCos(time * scale->vFrequency);
  }
  bool rotated = false;
  if (first && first->kind == UvModifier::kRotate) {
    // The angle is reduced before the table lookup. A positive values[0] holds the rotation back
    // by that many radians.
    const float angle = std::fmod(time * first->values[1] - first->values[0], kTwoPi);
    const float c = TableCos(angle), s = TableSin(angle);
    const float a = m.m[0][0], b = m.m[1][1];
    m.m[0][0] = c * a;
    m.m[0][1] = s * a;
    m.m[1][0] = -s * b;
    m.m[1][1] = c * b;
    m.m[2][0] = -0.5f * (c * a + s * b);
    m.m[2][1] = 0.5f * (c * b - s * a);
    rotated = true;
  } else if (first) {
    Translate(&m, 0, *first, time);
  }
  // A rotation has already filled both offsets of row 2, and a translation here would overwrite
  // the one for v.
  if (second && !rotated) Translate(&m, 1, *second, time);
  // An effect may have set this stage just before, as the sphere map does for stage 1, so its
  // matrix is combined with the animation rather than replaced. The product is appended as a new
  // matrix, which leaves the earlier one intact for other entries that point to it.
  const CBRG_Matrix* current = target.textureMatrices ? target.textureMatrices[stage] : nullptr;
  SetStageMatrix(frame, target, stage, current ? MatrixMultiply(*current, m) : m);
}
