// Decals: the decal type list "Decal.txt" (the manager is the list) and the marks placed on the
// ground. Each decal takes the ground triangles around its point from the scene's collision,
// projects its texture onto them from above into its own fixed range of one shared vertex
// buffer, lives its DURATION (15 s when 1 or less) and fades over 2 s. A faded decal keeps its
// texture for the next decal of its type. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/List.h"
#include "foundation/Matrix.h"
#include "engine/world/GOList.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
class IBRG_WorldHost;

class CBRG_DecalManager : public CBRG_DecalList {
 public:
  static constexpr int32_t kRecords = 50;
  static constexpr int32_t kVerticesPerRecord = 600;
  static constexpr int32_t kBufferVertices = 30000;
  static constexpr int32_t kBuckets = 1024;
  static constexpr uint16_t kStageShader = 15;
  static constexpr float kDefaultLifetime = 15.0f;

  struct Decal : CBRG_ListNode {
    CBRG_GeometryBuffer object;  // its item describes the decal's triangles
    float centre[3] = {};
    float halfExtents[3] = {};
    int32_t type = -1;
    int32_t firstVertex = 0;
    float created = 0.0f;
    float size = 0.0f;
    float fade = 1.0f;
    float lifetime = 0.0f;
    int32_t index = 0;
    Decal* nextExpired = nullptr;  // the next newer expired record of its bucket
  };

  CBRG_DecalManager();
  ~CBRG_DecalManager() override;

  // At engine start: the shared vertex buffer (decals stay off without it), "border.tga" and
  // "adec.ush".
  void Init(IBRG_WorldHost* host);
  // A decal of the type at the matrix's translation, oriented by its axes. Nothing without a
  // loaded scene, triangles under the point or a record to take.
  void AddDecal(const CBRG_Matrix& transform, uint32_t decalType);
  // An expired record of the type (texture kept), else a free one, else the oldest expired
  // one (texture released); null when all are live.
  Decal* AcquireDecal(int32_t type);
  void Render(float time);
  // Every record back to the free list, textures released.
  void Reset();
  void Release();

  uint32_t LiveCount() const { return m_Live.Count(); }
  uint32_t FreeCount() const { return m_Free.Count(); }
  uint32_t ExpiredCount() const { return m_Expired.Count(); }
  const Decal& DecalRecord(int32_t i) const { return m_pRecords[i]; }
  const Decal* FirstLive() const { return static_cast<const Decal*>(m_Live.First()); }
  bool HasBuffer() const { return m_pBuffer != nullptr; }
  const RenderBuffer* Buffer() const { return m_pBuffer.get(); }

 private:
  void ReleaseDecalTextures(Decal* decal);
  void Expire(Decal* decal);
  void Unhash(Decal* decal);

  std::unique_ptr<StandardVertex[]> m_pScratch;
  std::unique_ptr<RenderBuffer> m_pBuffer;
  IBRG_WorldHost* m_pHost = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  CBRG_UserShader* m_pShader = nullptr;
  TextureRecord* m_pBorder = nullptr;
  std::unique_ptr<Decal[]> m_pRecords;
  // Each bucket's expired records chained through the records, oldest first: expiring takes no
  // memory.
  Decal* m_ExpiredByType[kBuckets] = {};
  CBRG_List m_Free;
  CBRG_List m_Live;
  CBRG_List m_Expired;  // newest at the head
};
