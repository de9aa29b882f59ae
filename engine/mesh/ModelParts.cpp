// Oriented boxes, attachment slots and material binding.
#include "engine/mesh/ModelParts.h"

#include <algorithm>
#include <cstring>

#include "foundation/MathLib.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderCache.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

// ---- Oriented boxes ------------------------------------------------------------------------

void OrientedBoxList::Allocate(uint32_t n) {
  // Freeing first lets Allocate run on a filled list without leaking the old array; with n = 0 the
  // list stays empty, with a null array.
  Free();
  if (n == 0) return;
  m_pBoxes = new OrientedBox[n];
  m_Count = n;
}

void OrientedBoxList::CopyFrom(const OrientedBoxList& other) {
  // Without this test a self-copy would free its own boxes in Allocate before reading them.
  if (this == &other) return;
  Allocate(other.m_Count);
  std::copy(other.m_pBoxes, other.m_pBoxes + other.m_Count, m_pBoxes);
}

void OrientedBoxList::Free() {
  delete[] m_pBoxes;
  m_pBoxes = nullptr;
  m_Count = 0;
}

void OrientedBoxList::Update(const CBRG_Matrix* boneWorld, uint32_t boneCount) {
  for (uint32_t i = 0; i < m_Count; ++i) {
    OrientedBox& box = m_pBoxes[i];
    // A box whose bone is negative or beyond the skeleton keeps its last frame; the sign test must
    // come before the cast.
    if (box.bone < 0 || static_cast<uint32_t>(box.bone) >= boneCount) continue;
    // Built from the unchanged bindFrame each time, so repeated updates do not accumulate.
    g_pfnMatrixMultiply(&box.frame, &box.bindFrame, &boneWorld[box.bone]);
  }
}

// ---- Attachment slots ----------------------------------------------------------------------

HRESULT AttachSlotTable::Read(const uint8_t* body, size_t size) {
  platform::ByteReader reader(body, body != nullptr ? size : 0);
  const uint32_t count = reader.U32();
  // Comparing by division bounds the allocation by the bytes really present and cannot overflow. A
  // refusal here comes before Free, so the previous table survives.
  if (!reader.Ok() || count == 0 || count > reader.Remaining() / kRecordSize) return E_FAIL;
  Free();
  m_pRecords = new AttachSlot[count];
  m_Count = count;
  for (uint32_t i = 0; i < count; ++i) {
    AttachSlot& record = m_pRecords[i];
    record.slot = static_cast<uint16_t>(reader.U32());
    record.bone = static_cast<uint16_t>(reader.U32());
    for (auto& row : record.local.m)
      for (float& value : row) value = reader.F32();
    // The records read so far stay owned by the table, this one included with its bad slot number,
    // until Free.
    if (record.slot >= kSlots) return E_FAIL;
    // When two records name the same slot, the later one wins. The pointer leads into m_pRecords
    // and is valid only as long as that array.
    m_pSlots[record.slot] = &record;
  }
  return S_OK;
}

void AttachSlotTable::CopyFrom(const AttachSlotTable& other) {
  if (this == &other) return;
  Free();
  if (other.m_Count == 0) return;
  m_pRecords = new AttachSlot[other.m_Count];
  m_Count = other.m_Count;
  std::copy(other.m_pRecords, other.m_pRecords + m_Count, m_pRecords);
  // The source's slot pointers lead into its own array, so they are rebuilt here rather than
  // copied.
  LinkSlots();
}

void AttachSlotTable::LinkSlots() {
  std::fill(std::begin(m_pSlots), std::end(m_pSlots), nullptr);
  for (uint32_t i = 0; i < m_Count; ++i) {
    // The range test matters because a failed Read can leave a record with a slot number past the
    // table.
    if (m_pRecords[i].slot < kSlots) m_pSlots[m_pRecords[i].slot] = &m_pRecords[i];
  }
}

void AttachSlotTable::Free() {
  delete[] m_pRecords;
  m_pRecords = nullptr;
  m_Count = 0;
  std::fill(std::begin(m_pSlots), std::end(m_pSlots), nullptr);
}

int32_t AttachSlotTable::GetSlotMatrix(uint32_t slot, CBRG_Matrix* out) const {
  if (slot >= kSlots || out == nullptr) return 0;
  // An empty slot yields identity and 0, whereas a bad slot number or null out returns 0 with
  // nothing written.
  if (m_pSlots[slot] == nullptr) {
    out->SetIdentity();
    return 0;
  }
  *out = m_pSlots[slot]->world;
  return 1;
}

void AttachSlotTable::Update(const CBRG_Matrix* boneWorld, uint32_t boneCount) {
  // Counts down without the unsigned index passing below zero: a count of 3 visits 2, 1, 0, and a
  // count of 0 visits nothing.
  for (uint32_t i = m_Count; i-- > 0;) {
    AttachSlot& record = m_pRecords[i];
    if (record.bone >= boneCount) continue;
    g_pfnMatrixMultiply(&record.world, &record.local, &boneWorld[record.bone]);
  }
}

// ---- Material binding ----------------------------------------------------------------------

MaterialNames::MaterialNames(uint32_t n) : count(n) {
  // The trailing parentheses zero the block, so names nobody fills in read as empty strings.
  if (n > 0) textures = new char[n][kNameSize]();
}

MaterialNames* MaterialNames::Clone() const {
  auto* copy = new MaterialNames(count);
  std::memcpy(copy->userShader, userShader, kNameSize);
  if (count > 0) std::memcpy(copy->textures, textures, count * kNameSize);
  return copy;
}

HRESULT MaterialRecord::Bind(CBRG_Renderer* renderer) {
  // Names exist only while binding is pending; a second Bind finds none and changes nothing.
  if (names == nullptr) return S_OK;
  const uint32_t n = std::min<uint32_t>(names->count, 8);
  for (uint32_t i = 0; i < n; ++i) {
    names->textures[i][MaterialNames::kNameSize - 1] = '\0';
    // An empty name loads nothing but still keeps its stage: "a", "", "b" gives a textureCount of
    // 3 with stage 1 skipped.
    if (names->textures[i][0] != '\0')
      LoadMaterialTexture(renderer, &textures, names->textures[i], static_cast<int32_t>(i), 255, 0);
  }
  textureCount = static_cast<uint16_t>(n);
  textures.textureCount = static_cast<uint16_t>(n);
  names->userShader[MaterialNames::kNameSize - 1] = '\0';
  userShader = names->userShader[0] != '\0' && renderer != nullptr
                   ? renderer->UserShaderCache().Acquire(names->userShader)
                   : nullptr;
  delete names;
  names = nullptr;
  return S_OK;
}

void MaterialRecord::SaveNames() {
  auto* saved = new MaterialNames(textureCount);
  for (uint32_t i = 0; i < textureCount && i < 8; ++i) {
    const char* name = "";
    // An animated texture takes precedence over a plain one in the same stage; a stage with
    // neither saves an empty name, so the later ones keep their positions.
    if (textures.animated[i] != nullptr)
      name = textures.animated[i]->m_Path;
    else if (textures.textures[i] != nullptr)
      name = textures.textures[i]->name;
    platform::StrCopy(saved->textures[i], MaterialNames::kNameSize, name);
  }
  if (userShader != nullptr) platform::StrCopy(saved->userShader, MaterialNames::kNameSize, userShader->m_Name);
  delete names;
  names = saved;
}

HRESULT MaterialRecord::Unbind(CBRG_Renderer* renderer) {
  // Must run before the releases below, since the names are read from the loaded textures and
  // shader. A later Bind can then load them again.
  SaveNames();
  ReleaseMaterialTextures(renderer, &textures);
  if (userShader != nullptr) {
    if (renderer != nullptr) renderer->UserShaderCache().Release(userShader);
    userShader = nullptr;
  }
  return S_OK;
}

void MaterialRecord::Release(CBRG_Renderer* renderer) {
  // Unlike Unbind, this discards the names too, so a following Bind has nothing to load.
  delete names;
  names = nullptr;
  ReleaseMaterialTextures(renderer, &textures);
  if (userShader != nullptr && renderer != nullptr) renderer->UserShaderCache().Release(userShader);
  userShader = nullptr;
}
