// Parts of a model that also serve animation: oriented boxes that follow bones, the ten
// attachment slots, and material records bound from the names the model file stores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Matrix.h"
#include "platform/gfx/Gfx.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;

// One box of the model file (frame, half extents, carried bytes, bone) and its bind frame.
struct OrientedBox {
  static constexpr size_t kRecordSize = 160;
  static constexpr size_t kShortRecordSize = 148;
  CBRG_Matrix frame{0};  // the current frame
  float halfExtents[3] = {};
  uint8_t carried[72] = {};
  int32_t bone = -1;
  uint8_t carriedTail[8] = {};
  CBRG_Matrix bindFrame{0};
};

class OrientedBoxList {
 public:
  OrientedBoxList() = default;
  ~OrientedBoxList() { Free(); }
  OrientedBoxList(const OrientedBoxList&) = delete;
  OrientedBoxList& operator=(const OrientedBoxList&) = delete;

  // Frees any array, then n zeroed boxes with bone -1 (none for 0).
  void Allocate(uint32_t n);
  void CopyFrom(const OrientedBoxList& other);
  void Free();
  // Every box with a bone that `fits` (checked against the skeleton beforehand):
  // frame = bind frame x the bone's world matrix.
  void Update(const CBRG_Matrix* boneWorld, uint32_t boneCount);

  OrientedBox* m_pBoxes = nullptr;
  uint32_t m_Count = 0;
};

struct AttachSlot {
  CBRG_Matrix local{0};
  CBRG_Matrix world;  // identity until updated
  uint16_t bone = 0;
  uint16_t slot = 0;
};

class AttachSlotTable {
 public:
  static constexpr uint32_t kSlots = 10;
  static constexpr size_t kRecordSize = 72;

  AttachSlotTable() = default;
  ~AttachSlotTable() { Free(); }
  AttachSlotTable(const AttachSlotTable&) = delete;
  AttachSlotTable& operator=(const AttachSlotTable&) = delete;

  // Reads a slot chunk body. E_FAIL for no records, records running past the body or a slot
  // number above 9; the records read until then stay.
  platform::HRESULT Read(const uint8_t* body, size_t size);
  void CopyFrom(const AttachSlotTable& other);
  void Free();
  // 1 and the slot's world matrix for a slot in use; a free slot 0..9 gives identity and 0;
  // any other number gives 0 and leaves out untouched.
  int32_t GetSlotMatrix(uint32_t slot, CBRG_Matrix* out) const;
  // From the last record to the first: world = local x the bone's world matrix. Records whose
  // bone is not below boneCount keep their world matrix.
  void Update(const CBRG_Matrix* boneWorld, uint32_t boneCount);

  AttachSlot* m_pRecords = nullptr;
  AttachSlot* m_pSlots[kSlots] = {};
  uint32_t m_Count = 0;

 private:
  void LinkSlots();
};

// The names of an unbound material record.
struct MaterialNames {
  static constexpr size_t kNameSize = 256;
  char userShader[kNameSize] = {};
  char (*textures)[kNameSize] = nullptr;
  uint32_t count = 0;

  explicit MaterialNames(uint32_t n);
  ~MaterialNames() { delete[] textures; }
  MaterialNames(const MaterialNames&) = delete;
  MaterialNames& operator=(const MaterialNames&) = delete;
  MaterialNames* Clone() const;
};

struct MaterialRecord {
  uint32_t stageShader = 0;
  int32_t untextured = 0;
  platform::gfx::D3DMATERIAL9 colour{};
  TextureSlots textures;
  uint16_t textureCount = 0;
  CBRG_UserShader* userShader = nullptr;
  MaterialNames* names = nullptr;

  // Loads the named textures and user shader and frees the names; without names nothing
  // changes. Always 0.
  platform::HRESULT Bind(CBRG_Renderer* renderer);
  // Names from the bound record (animated texture, else texture, else empty; the shader's).
  void SaveNames();
  // SaveNames, then the textures and the user shader go back. Always 0.
  platform::HRESULT Unbind(CBRG_Renderer* renderer);
  // Names, textures and shader released; the record stays as it is otherwise.
  void Release(CBRG_Renderer* renderer);
};
