// The effect runtime the effects use: mesh manager, renderer, the two tint shaders, the system
// event handler and the sprite batches (texture sheets with a queue of camera-facing sprites,
// flushed once per frame). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/List.h"
#include "foundation/Vector3.h"
#include "engine/world/VFXFrameSheet.h"
#include "renderer/RendererTypes.h"

class CBRG_MeshManager;
class CBRG_Renderer;
class CBRG_UserShader;
class IBRG_CommandReceiver;

// 36 bytes: position, colour, u, v, then corner x, corner y and 1.0 or the sprite size.
struct VFXSpriteVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
  float cornerX, cornerY, size;
};
static_assert(sizeof(VFXSpriteVertex) == 36);

struct VFXSprite {
  float x, y, z;
  float size;
  uint32_t frame;
};

class CBRG_VFXSpriteBatch : public CBRG_ListNode {
 public:
  static constexpr uint32_t kMaxSprites = 500;
  static constexpr int32_t kVertexFormat = 0x40242;
  static constexpr int32_t kStride = 36;

  CBRG_VFXSpriteBatch();

  CBRG_VFXFrameSheet m_Sheet;
  std::unique_ptr<VFXSprite[]> m_pSprites;
  std::unique_ptr<VFXSpriteVertex[]> m_pVertices;
  int32_t m_RefCount = 1;
  uint32_t m_SpriteCount = 0;
  uint32_t m_StageIndex = 0;
  uint32_t m_TextureHash = 0;
  uint32_t m_ShaderHash = 0;
  uint32_t m_Key = 0;
  RenderItem m_Item;
};

class CBRG_VFXSystem {
 public:
  static constexpr uint32_t kBuckets = 1024;

  CBRG_VFXSystem();
  virtual ~CBRG_VFXSystem();
  CBRG_VFXSystem(const CBRG_VFXSystem&) = delete;
  CBRG_VFXSystem& operator=(const CBRG_VFXSystem&) = delete;

  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  void SetMeshManager(CBRG_MeshManager* meshes) { m_pMeshManager = meshes; }
  void SetSystemEventHandler(IBRG_CommandReceiver* handler) { m_pSystemEventHandler = handler; }
  CBRG_Renderer* Renderer() const { return m_pRenderer; }
  CBRG_MeshManager* MeshManager() const { return m_pMeshManager; }
  IBRG_CommandReceiver* SystemEventHandler() const { return m_pSystemEventHandler; }
  CBRG_UserShader* TintShader() const { return m_pTintShader; }
  CBRG_UserShader* TintShaderZ() const { return m_pTintShaderZ; }

  // "TFactor.ush" and "TFactorZ.ush", each only when not held. E_FAIL without a renderer or
  // when one of them cannot be had.
  platform::HRESULT LoadShaders();
  void ReleaseShaders();

  // A batch of that sheet (shared by key, stage, frame layout, texture and shader), or null
  // when the texture or shader cannot be had.
  CBRG_VFXSpriteBatch* AcquireBatch(const char* textureName, const char* shaderName, uint32_t frameSize,
                                    uint32_t frameCount, uint32_t stageIndex);
  void ReleaseBatch(CBRG_VFXSpriteBatch* batch);
  // Dropped when the batch already holds 500 sprites this frame.
  void AddSprite(CBRG_VFXSpriteBatch* batch, const CBRG_Vector3& position, uint32_t frame, float size,
                 uint32_t colour);
  void ResetBatches();
  // Submits every batch with sprites: expanded here in view space when vertex programs are not
  // used, else by the billboard program.
  void FlushBatches();

  uint32_t BatchCount() const { return m_Batches.Count(); }
  int32_t SpritesDrawn() const { return m_SpritesDrawn; }
  static const uint16_t* SpriteIndices();

 private:
  CBRG_Renderer* m_pRenderer = nullptr;
  CBRG_List m_Batches;
  std::vector<std::vector<CBRG_VFXSpriteBatch*>> m_Table;
  int32_t m_SpritesDrawn = 0;
  IBRG_CommandReceiver* m_pSystemEventHandler = nullptr;
  CBRG_MeshManager* m_pMeshManager = nullptr;
  CBRG_UserShader* m_pTintShader = nullptr;
  CBRG_UserShader* m_pTintShaderZ = nullptr;
};
