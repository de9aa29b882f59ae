// Character shadows on the ground. Mode 0 draws each of the nearest casters as a flattened
// black silhouette into a tile of a 512 x 512 target, blurs it and projects the tiles onto the
// ground triangles around the casters; mode 1 projects a soft blob there instead; mode 2 is
// off. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Collision.h"
#include "foundation/Matrix.h"
#include "engine/world/SceneHelpers.h"
#include "engine/world/ShadowCaster.h"
#include "engine/world/TargetTextures.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/RendererTypes.h"
#include "platform/sys/Sys.h"

class CBRG_Renderer;
class CBRG_UserShader;
class IBRG_WorldHost;

class CBRG_ShadowManager {
 public:
  enum Mode : uint32_t { kProjected = 0, kSimple = 1, kOff = 2 };
  static constexpr int32_t kCasterCapacity = 100;
  static constexpr int32_t kReceivers = 32;
  static constexpr int32_t kTiles = 16;
  static constexpr int32_t kScratchVertices = 3000;
  static constexpr int32_t kTargetSize = 512;
  static constexpr float kMaxDistance = 2500.0f;
  static constexpr float kMaxHalfExtent = 120.0f;
  static constexpr float kStraightDownHalfExtent = 80.0f;
  static constexpr float kReceiverHalfSize = 200.0f;

  struct ShadowCaster {
    IBRG_ShadowCaster* character = nullptr;
    float distance = 0.0f;
    CBRG_Matrix receiverMatrix;
    CBRG_Matrix borderMatrix;
  };
  struct ShadowTile {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint16_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float centreU = 0.0f, centreV = 0.0f;
    CBRG_Matrix matrix;
  };
  struct Blob {
    float headingX = 0.0f, headingZ = 0.0f, scaleA = 0.0f, scaleB = 0.0f;
  };
  struct BlurVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float uv[4][2];
  };
  static_assert(sizeof(BlurVertex) == 52);

  CBRG_ShadowManager();
  ~CBRG_ShadowManager();
  CBRG_ShadowManager(const CBRG_ShadowManager&) = delete;
  CBRG_ShadowManager& operator=(const CBRG_ShadowManager&) = delete;

  // At engine start: shaders, textures and items; mode 0 falls back to 1 without targets.
  void Init(IBRG_WorldHost* host);
  void BeginFrame();
  // From a visible character's scene node: listed unless the mode, distance, size or the
  // character's flags rule it out.
  void AddCaster(IBRG_ShadowCaster* character, float distance);
  void RenderProjected();
  void RenderSimple();
  platform::HRESULT CreateTargets();
  void ReleaseTargets();
  void RestoreTargets();
  void ReleaseAll();
  // Ground triangles under caster i with the tile's projection (mode 0).
  void SetupReceiver(int32_t i);
  // Ground triangles under the matrix's translation with a blob of extents a and b (mode 1).
  void AddBlob(const CBRG_Matrix& matrix, float a, float b, float distance);
  // The blob's texture scale for a stretched caster size x.
  static float BlobScale(float x);

  void SetCollision(CBRG_Collision* collision) { m_pCollision = collision; }
  CBRG_Collision* Collision() const { return m_pCollision; }
  // The direction the scene's render states ask for; the light follows it at 0.8 per second.
  void SetLightTarget(const CBRG_Vector3& direction) { m_Light.m_Target = direction; }
  const CBRG_Vector3& LightDirection() const { return m_Light.m_Current; }

  int32_t CasterCount() const { return m_CasterCount; }
  const ShadowCaster& Caster(int32_t i) const { return m_pCasters[i]; }
  int32_t ReceiverCount() const { return m_ReceiverCount; }
  int32_t VerticesUsed() const { return m_VerticesUsed; }
  const RenderItem& Receiver(int32_t i) const { return m_Receivers[i]; }
  const Blob& BlobData(int32_t i) const { return m_Blobs[i]; }
  const ShadowTile& Tile(int32_t i) const { return m_Tiles[i]; }
  const CBRG_Matrix& BorderMatrix() const { return m_BorderMatrix; }
  const BlurVertex* BlurQuad() const { return m_BlurQuad; }
  const RenderItem& BlurItem() const { return m_BlurItem; }
  bool HasTargets() const { return m_Targets.Exist(); }
  const StandardVertex* Scratch() const { return m_pScratch.get(); }

  uint32_t m_Lod = kSimple;  // the mode (console and the game's shadow detail)

 private:
  int32_t CollectGround(const CBRG_Vector3& centre);
  void FillReceiverItem(int32_t item, int32_t triangles, const CBRG_Vector3& centre);
  void DrawCasterTiles(int32_t n, bool fourTaps);
  void LookDown(CBRG_Matrix* out, const CBRG_Vector3& p) const;
  void InitItems();

  std::unique_ptr<StandardVertex[]> m_pScratch;
  BlurVertex m_BlurQuad[6] = {};
  std::unique_ptr<ShadowCaster[]> m_pCasters;
  std::vector<ShadowCaster> m_SortScratch;
  int32_t m_CasterCapacity = kCasterCapacity;
  int32_t m_CasterCount = 0;
  CBRG_Collision* m_pCollision = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  IBRG_WorldHost* m_pHost = nullptr;
  RenderItem m_Receivers[kReceivers];
  RenderItem m_BlurItem;
  CBRG_UserShader* m_pBlobShader = nullptr;    // "mod.USH"
  CBRG_UserShader* m_pReceiverShader = nullptr;  // "shdmod.USH"
  CBRG_UserShader* m_pMapShader = nullptr;     // "ShdMap.USH"
  CBRG_UserShader* m_pBlurShader = nullptr;    // "shdmy.USH"
  TextureRecord* m_pBlobTexture = nullptr;     // "shadow.tga"
  TextureRecord* m_pBorderTexture = nullptr;   // "border.tga"
  CBRG_TargetTextures m_Targets;  // "$BRG$ShadowRen" and "$BRG$ShadowRenTemp"
  Blob m_Blobs[kReceivers];
  ShadowTile m_Tiles[kTiles];
  int32_t m_VerticesUsed = 0;
  int32_t m_ReceiverCount = 0;
  CBRG_Matrix m_BorderMatrix;
  CBRG_SmoothedVector m_Light;
};
