/*
 * Builds the preview models of the character screens, places them and finds the one under a ray.
 * BuildPreviewModel turns an appearance word into list indices, looks the part names up in the
 * type's lists and loads them into a new model; AttachPreviewItem then adds item meshes to such a
 * model. PickCarouselModel calls CarouselPosition for the place of each box it tests, so a change
 * of the placement moves the boxes with it. Nothing is kept between calls: tables, models and
 * slots all come in as arguments.
 */
#include "client/frontend/Preview.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "client/frontend/CharCreate.h"
#include "client/data/DataRecords.h"

namespace {

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Segment from `origin` along `delta` (t in 0..1) against an axis-aligned box; the entry t.
bool SegmentHitsBox(const float origin[3], const float delta[3], const float low[3], const float high[3], float* at) {
  // The span of t inside the box, narrowed axis by axis; it starts as the whole segment, so an
  // origin inside the box gives 0. On one axis, origin 0, delta 10 and a box from 2 to 4 leave 0.2
  // to 0.4.
  float enter = 0.0f, leave = 1.0f;
  for (int a = 0; a < 3; ++a) {
    // Almost no movement on this axis: dividing by it would blow up, so the origin must already
    // lie between the two faces.
    if (std::fabs(delta[a]) < 1e-12f) {
      if (origin[a] < low[a] || origin[a] > high[a]) return false;
      continue;
    }
    float t0 = (low[a] - origin[a]) / delta[a];
    float t1 = (high[a] - origin[a]) / delta[a];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0;
    if (t1 < leave) leave = t1;
    if (enter > leave) return false;
  }
  *at = enter;
  return true;
}

}  // namespace

void PreviewLookAt(const float eye[3], const float target[3], const float up[3], float out[16]) {
  float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  float length = Length(z);
  // Eye and target at the same point (or a NaN) give no direction; looking along +z avoids
  // dividing by zero.
  if (!(length > 0.0f)) z[0] = 0, z[1] = 0, z[2] = 1, length = 1.0f;
  for (float& v : z) v /= length;
  float x[3];
  Cross(up, z, x);
  length = Length(x);
  if (!(length > 0.0f)) {
    // Up along the line of sight: the axis least along it stands in.
    const float zAxis[3] = {0.0f, 0.0f, 1.0f}, xAxis[3] = {1.0f, 0.0f, 0.0f};
    // z has unit length here, so the 0.9 test picks an axis that is not parallel to it and the
    // product cannot vanish. Looking along +y, z[2] is 0, the z axis is taken and x becomes (-1,
    // 0, 0).
    Cross(std::fabs(z[2]) < 0.9f ? zAxis : xAxis, z, x);
    length = Length(x);
  }
  for (float& v : x) v /= length;
  float y[3];
  Cross(z, x, y);
  auto dot = [&](const float a[3]) { return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]; };
  // Row-vector layout: the axes stand in the columns and the last row moves the eye to the origin.
  const float m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot(x), -dot(y), -dot(z), 1};
  std::memcpy(out, m, sizeof m);
}

void AttachPreviewItem(IHXO_PreviewModels& models, IHXO_PreviewModel& model, uint32_t type, uint32_t item,
                       uint32_t slot) {
  if (item == 0) return;
  const NPCItem* record = models.ItemOf(type, item);
  if (!record) return;
  uint32_t scaleBits;
  // AttachMesh takes the scale as a 32-bit pattern, so the four bytes are copied instead of
  // converted by value.
  std::memcpy(&scaleBits, &record->scale, 4);
  model.AttachMesh(record->mesh, static_cast<uint32_t>(record->attach), slot, scaleBits, record->position);
}

std::unique_ptr<IHXO_PreviewModel> BuildPreviewModel(IHXO_PreviewModels& models, uint32_t word) {
  const Appearance a = UnpackAppearance(word);
  const PCType* type = models.TypeOf(a.type);
  if (!type) return nullptr;
  std::unique_ptr<IHXO_PreviewModel> model = models.Create();
  if (!model) return nullptr;
  // An index past its list gives null, which fails the build for body, head and setup but only
  // leaves out the hair.
  auto name = [](const std::vector<PCName>& list, uint32_t index) {
    return index < list.size() ? list[index].text : nullptr;
  };
  const char* body = name(type->body, a.body);
  const char* head = name(type->head, a.head);
  const char* hair = name(type->hair, a.hair);
  // The setup is chosen by the body index, so the type's setup list has to run parallel to its
  // body list.
  const char* setup = name(type->setup, a.body);
  // Each early return also destroys the partly loaded model, which the unique_ptr still owns.
  if (!body || !model->LoadModel(body)) return nullptr;
  if (!head || !model->LoadHeadModel(head)) return nullptr;
  if (hair && model->LoadHairModel(hair)) model->SetMaterialSet(2, a.hairMaterial);
  if (!model->LoadAnimation(type->animation)) return nullptr;
  if (!setup || !model->LoadSetup(setup)) return nullptr;
  if (!model->LoadActionAndAnimList(type->actionList, type->animList)) return nullptr;
  model->SetMaterialSet(1, a.headMaterial);
  model->SetMaterialSet(0, a.bodyMaterial);
  static const float kIdentity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  model->SetTransform(kIdentity, 1.0f);
  return model;
}

void CarouselPosition(const CharCreationData& table, const CharModelSlot* slots, int32_t i, int32_t k,
                      const float centre[3], const float half[3], float out[3]) {
  // Place 0 stands at maxX and place 5 at minX, in five equal steps: with -100 to 100, place 1 is
  // at 60.
  out[0] = table.maxX - (table.maxX - table.minX) * static_cast<float>(i) / 5.0f;
  // Puts the underside of the box at height 0: centre 30 and half height 40 give 10, so the box
  // reaches from 0 to 80.
  out[1] = half[1] - centre[1];
  out[2] = table.position[2] - (slots && k >= 0 && k < 16 ? slots[k].distance : 250.0f);
}

int32_t PickCarouselModel(IHXO_PreviewModel* const* carousel, int32_t first, int32_t selection,
                          const CharCreationData& table, const CharModelSlot* slots, const float eye[3],
                          const float through[3]) {
  if (!carousel) return -1;
  float direction[3] = {through[0] - eye[0], through[1] - eye[1], through[2] - eye[2]};
  const float length = Length(direction);
  if (!(length > 0.0f) || !std::isfinite(length)) return -1;
  for (float& v : direction) v = v / length * 10000.0f;
  // The remainder of a negative number is negative in C++, so 16 is added before the second one:
  // -3 becomes 13.
  first = ((first % 16) + 16) % 16;
  for (int32_t i = 0; i < 6; ++i) {
    const int32_t k = (first + i) % 16;
    IHXO_PreviewModel* model = carousel[k];
    if (!model || k == selection) continue;
    float centre[3], half[3], position[3];
    model->GetBounds(centre, half);
    CarouselPosition(table, slots, i, k, centre, half, position);
    float low[3], high[3];
    for (int a = 0; a < 3; ++a) {
      low[a] = centre[a] + position[a] - std::fabs(half[a]);
      high[a] = centre[a] + position[a] + std::fabs(half[a]);
    }
    float at;
    if (SegmentHitsBox(eye, direction, low, high, &at)) return k;
  }
  return -1;
}
