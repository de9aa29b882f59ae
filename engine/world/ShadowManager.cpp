/*
 * Gives characters ground shadows, either as a blob texture or as silhouettes drawn into tiles of
 * a 512 x 512 target and blurred into a second one. A frame runs BeginFrame, AddCaster for the
 * characters, RenderProjected and then RenderSimple. RenderProjected sorts the casters by
 * distance, copies the ground triangles around them into one shared scratch array and prepares a
 * receiver item for each; RenderSimple submits those items in both modes. Nothing is prepared
 * until Init has supplied a host with a renderer and the collision is set. If the targets cannot
 * be created, m_Lod drops from projected to simple.
 */
#include "engine/world/ShadowManager.h"

#include <algorithm>
#include <cmath>

#include "foundation/StableSort.h"
#include "engine/mesh/AnimModel.h"
#include "engine/world/WorldHost.h"
#include "platform/gfx/Gfx.h"
#include "renderer/Renderer.h"

namespace gfx = platform::gfx;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kBlurFormat = 0x444;  // screen position, colour, four coordinate pairs
constexpr uint16_t kReceiverStageShader = 11;
const float kBlurConstant[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// P x (diag(sx, sy, 0, 1) with translation row (tx, ty, 1)).
CBRG_Matrix ProjectedTileMatrix(float sx, float sy, float tx, float ty) {
  CBRG_Matrix p;
  MatrixPerspectiveSubRect(&p, kPi / 4.0f, 1.0f, 1.0f, 500.0f, 0.0f, 0.0f, 64.0f, 64.0f);
  CBRG_Matrix t;
  // With row vectors, (x, y, z, w) becomes (sx x + tx w, sy y + ty w, w, w). After division by w,
  // a point at x = y = 0 lands on (tx, ty), and the third coordinate is a constant 1.
  t.SetScale(sx, sy, 0.0f);
  t.m[3][0] = tx;
  t.m[3][1] = ty;
  t.m[3][2] = 1.0f;
  return MatrixMultiply(p, t);
}

// Rows (hz a, hx b), (-hx a, hz b) in the upper-left 2 x 2, identity elsewhere.
CBRG_Matrix HeadingMatrix(float hx, float hz, float a, float b) {
  CBRG_Matrix h;
  // For a heading of unit length the point (hx, hz) maps to (0, b): b scales along the caster's
  // facing and a scales across it.
  h.m[0][0] = hz * a;
  h.m[0][1] = hx * b;
  h.m[1][0] = -hx * a;
  h.m[1][1] = hz * b;
  return h;
}


}  // namespace

CBRG_ShadowManager::CBRG_ShadowManager()
    : m_pScratch(std::make_unique<StandardVertex[]>(kScratchVertices)),
      m_pCasters(std::make_unique<ShadowCaster[]>(kCasterCapacity)) {
  // Two triangles over the 512 x 512 target; sets 1 to 3 one texel over in u and v, v, u.
  const float corners[6][2] = {{0, 0}, {512, 0}, {0, 512}, {0, 512}, {512, 0}, {512, 512}};
  const float texel = 1.0f / 512.0f, last = 511.0f / 512.0f;
  const float shift[4][2] = {{0, 0}, {texel, texel}, {0, texel}, {texel, 0}};
  for (int v = 0; v < 6; ++v) {
    BlurVertex& out = m_BlurQuad[v];
    out.x = corners[v][0];
    out.y = corners[v][1];
    out.z = 1.0f;
    out.rhw = 1.0f;
    out.colour = 0x7FFFFFFF;
    for (int set = 0; set < 4; ++set) {
      // The far edge is 511/512, so a set shifted by one texel ends at exactly 1.0 and does not
      // run past the texture.
      out.uv[set][0] = (corners[v][0] > 0.0f ? last : 0.0f) + shift[set][0];
      out.uv[set][1] = (corners[v][1] > 0.0f ? last : 0.0f) + shift[set][1];
    }
  }
  for (int32_t k = 0; k < kTiles; ++k) {
    ShadowTile& tile = m_Tiles[k];
    const int32_t row = k / 4, column = k % 4;
    tile.x0 = column * 128;
    tile.y0 = row * 128;
    tile.x1 = tile.x0 + 128;
    tile.y1 = tile.y0 + 128;
    // The viewport leaves the first column and row of each tile undrawn, which keeps a gap between
    // neighbouring silhouettes. Tile 5 is row 1, column 1: its viewport starts at (129, 129) and
    // its texture centre is (0.375, 0.375).
    tile.viewportX = static_cast<uint16_t>(column * 128 + 1);
    tile.viewportY = static_cast<uint16_t>(row * 128 + 1);
    tile.viewportWidth = tile.viewportHeight = 127;
    tile.left = static_cast<float>(column) * 0.25f;
    tile.top = static_cast<float>(row) * 0.25f;
    tile.right = tile.left + 0.25f;
    tile.bottom = tile.top + 0.25f;
    tile.centreU = tile.left + 0.125f;
    tile.centreV = tile.top + 0.125f;
    tile.matrix = ProjectedTileMatrix(-2.15f, -2.15f, tile.centreU, tile.centreV);
  }
  // Spans a whole texture instead of one tile. It places the border texture of projected receivers
  // and also the blobs in RenderSimple.
  m_BorderMatrix = ProjectedTileMatrix(-8.0f, -8.0f, 0.5f, 0.51f);
  m_Light.m_Current = {0.0f, -1.0f, 0.0f};
  m_Light.m_Target = {0.0f, -1.0f, 0.1f};
  m_Light.m_Rate = 0.8f;
}

CBRG_ShadowManager::~CBRG_ShadowManager() { ReleaseAll(); }

void CBRG_ShadowManager::Init(IBRG_WorldHost* host) {
  // Shaders, textures and targets must go back to the renderer they came from, so this runs before
  // m_pRenderer is replaced.
  ReleaseAll();
  m_pHost = host;
  m_pRenderer = host != nullptr ? host->WorldRenderer() : nullptr;
  for (int32_t v = 0; v < kScratchVertices; ++v) {
    StandardVertex& out = m_pScratch[v];
    out = StandardVertex{};
    out.normal[0] = out.normal[1] = out.normal[2] = 1.0f;
    out.colour = 0xFFFFFFFF;
  }
  if (m_pRenderer == nullptr) return;
  CBRG_UserShaderCache& shaders = m_pRenderer->UserShaderCache();
  m_pBlobShader = shaders.Acquire("mod.USH");
  m_pReceiverShader = shaders.Acquire("shdmod.USH");
  m_pMapShader = shaders.Acquire("ShdMap.USH");
  m_pBlurShader = shaders.Acquire("shdmy.USH");
  CBRG_TextureManager& textures = m_pRenderer->TextureManager();
  m_pBlobTexture = textures.FindOrLoad("shadow.tga", 5, 1, 0, 0);
  m_pBorderTexture = textures.FindOrLoad("border.tga", 5, 1, 0, 0);
  // The items copy the blob shader and texture pointers, so both are acquired first. Creating the
  // targets comes after, because InitItems resets the blur item whose texture slots CreateTargets
  // fills.
  InitItems();
  if (m_Lod == kProjected && platform::Failed(CreateTargets())) m_Lod = kSimple;
}

void CBRG_ShadowManager::InitItems() {
  for (RenderItem& item : m_Receivers) {
    item = RenderItem{};
    item.material = const_cast<gfx::D3DMATERIAL9*>(&m_pRenderer->DefaultMaterial());
    item.primitiveType = gfx::D3DPT_TRIANGLELIST;
    item.vertexFormat = static_cast<int32_t>(CBRG_Renderer::kStandardFvf);
    item.stride = CBRG_Renderer::kStandardStride;
    item.textures.textures[0] = m_pBlobTexture;
    item.textures.textureCount = 1;
    item.userShader = m_pBlobShader;
    item.stageShader = kReceiverStageShader;
  }
  m_BlurItem = RenderItem{};
  m_BlurItem.primitiveType = gfx::D3DPT_TRIANGLELIST;
  m_BlurItem.vertexData = m_BlurQuad;
  m_BlurItem.vertexCount = 6;
  m_BlurItem.primitiveCount = 2;
  m_BlurItem.vertexFormat = static_cast<int32_t>(kBlurFormat);
  m_BlurItem.stride = static_cast<int32_t>(sizeof(BlurVertex));
  for (int slot = 0; slot < 4; ++slot) m_BlurItem.textures.textures[slot] = m_Targets.Texture(CBRG_TargetTextures::kTemp);
  m_BlurItem.textures.textureCount = 2;
}

// Clearing the counters hands the caster array, scratch vertices and receiver items back for
// reuse; their old contents stay until overwritten.
void CBRG_ShadowManager::BeginFrame() { m_CasterCount = m_VerticesUsed = m_ReceiverCount = 0; }

void CBRG_ShadowManager::AddCaster(IBRG_ShadowCaster* character, float distance) {
  // Written as a negated comparison so that a NaN distance is refused too.
  if (character == nullptr || m_Lod >= kOff || !(distance <= kMaxDistance) || m_pCollision == nullptr) return;
  if (m_pHost != nullptr && distance > m_pHost->WorldCharacterCutOff()) return;
  // A full array turns away later casters whatever their distance, since sorting happens only in
  // RenderProjected.
  if (m_CasterCount >= m_CasterCapacity || character->CasterModel() == nullptr || !character->CastsShadow()) return;
  const float* box = character->CasterBox();
  // Entries 3 and 5 are the half extents in x and z: a caster too wide for the limit gets no
  // shadow, while its height is not tested.
  if (box == nullptr || box[3] > kMaxHalfExtent || box[5] > kMaxHalfExtent) return;
  ShadowCaster& entry = m_pCasters[m_CasterCount++];
  entry.character = character;
  entry.distance = distance;
}

void CBRG_ShadowManager::RenderProjected() {
  if (m_pHost == nullptr) return;
  // A long pause moves the light onto its target, never past it.
  const float now = m_pHost->WorldTime();
  // Update moves by dt times the rate. At 0.8 a pause of 3 s would give a factor of 2.4; putting
  // the last time 1.25 s back makes it 1.
  if (m_Light.m_LastTime >= 0.0f && (now - m_Light.m_LastTime) * m_Light.m_Rate > 1.0f) {
    m_Light.m_LastTime = now - 1.0f / m_Light.m_Rate;
  }
  // Comes before the early returns, so the light keeps following its target in frames that draw no
  // shadows.
  m_Light.Update(now);
  if (m_pCollision == nullptr || m_pRenderer == nullptr) return;
  if (m_Lod != kProjected && m_Targets.Exist()) ReleaseTargets();
  if (m_Lod == kProjected && !m_Targets.Exist() && platform::Failed(CreateTargets())) m_Lod = kSimple;
  if (m_Lod >= kOff || m_CasterCount == 0) return;
  // A strict order on the distance; equal distances keep the order they came in.
  StableSort(m_pCasters.get(), m_pCasters.get() + m_CasterCount,
             [](const ShadowCaster& a, const ShadowCaster& b) { return a.distance < b.distance; }, m_SortScratch);
  int32_t n = std::min(m_CasterCount, kReceivers);
  if (m_Lod == kSimple) {
    for (int32_t i = 0; i < n; ++i) {
      IBRG_ShadowCaster* caster = m_pCasters[i].character;
      CBRG_AnimModel* model = caster->CasterModel();
      if (model == nullptr || m_ReceiverCount >= kReceivers) continue;
      // The blob lies under the root as posed (a clip may carry the body away from the
      // character's place), sized by the model's record 1.
      const float* box = model->GetClipBox(1);
      CBRG_Matrix matrix = caster->CasterMatrix();
      const CBRG_Vector3 root = caster->CasterRoot();
      matrix.m[3][0] = root.x;
      matrix.m[3][2] = root.z;
      RenderItem& item = m_Receivers[m_ReceiverCount];
      // Both modes fill the same items, so texture, count and shader are set again in case the
      // projected mode used the item before.
      item.textures.textures[0] = m_pBlobTexture;
      item.textures.textureCount = 1;
      item.userShader = m_pBlobShader;
      AddBlob(matrix, box[3], box[5], m_pCasters[i].distance);
    }
    return;
  }
  // Each caster needs a tile of its own, so in this mode only the nearest kTiles casters get a
  // shadow.
  n = std::min(n, kTiles);
  const bool fourTaps =
      m_pRenderer->PixelShaderVersion() >= 1.1f && (m_pRenderer->Flags() & CBRG_Renderer::kFlagNoPixelPrograms) == 0;
  m_BlurItem.textures.textureCount = fourTaps ? 4 : 2;
  DrawCasterTiles(n, fourTaps);
  // Caster, tile and receiver share the index i. RenderSimple takes the matrices of caster i for
  // receiver i, so the caster array must keep its order until then.
  for (int32_t i = 0; i < n; ++i) {
    RenderItem& item = m_Receivers[i];
    item.textures.textures[0] = m_Targets.Texture(CBRG_TargetTextures::kMain);
    item.textures.textures[1] = m_pBorderTexture;
    item.textures.textureCount = 2;
    item.userShader = m_pReceiverShader;
    SetupReceiver(i);
  }
}

void CBRG_ShadowManager::DrawCasterTiles(int32_t n, bool fourTaps) {
  CBRG_Renderer& renderer = *m_pRenderer;
  gfx::Device* device = renderer.GetDevice();
  const float time = m_pHost->WorldTime();
  if (device == nullptr || platform::Failed(renderer.SetRenderTarget(m_Targets.Target(CBRG_TargetTextures::kTemp)))) return;
  // View and projections are replaced for the tiles and put back at the end; SetupReceiver reads
  // the view inverse straight afterwards and needs the scene's own.
  const CBRG_Matrix savedView = renderer.ViewMatrix();
  CBRG_Matrix savedProjection[CBRG_StateCache::kProjectionLevels];
  std::copy(std::begin(renderer.StateCache().m_Projection), std::end(renderer.StateCache().m_Projection),
            savedProjection);
  renderer.SetProjectionAspect(kPi / 2.0f, 1.0f, 5.0f, 2000.0f);
  renderer.BeginFrame(0xFFFFFFFF, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER);
  auto layerZero = [&renderer] {
    if (renderer.Queue().LayerCount() > 0) renderer.Queue().SetCurrentLayer(0);
  };
  const float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  CBRG_Matrix look;
  MatrixLookAt(&look, CBRG_Vector3{0.0f, -200.0f, 0.0f}, CBRG_Vector3{0.0f, 0.0f, 0.0f}, CBRG_Vector3{0.0f, 1.0f, 0.0f});
  for (int32_t i = 0; i < n; ++i) {
    IBRG_ShadowCaster* caster = m_pCasters[i].character;
    CBRG_Matrix inverse;
    caster->CasterMatrix().Inverse(&inverse);
    const int32_t level = caster->CasterDetailLevel();
    if (level == 0) caster->SetCasterDetailLevel(1);
    const float* box = caster->CasterBox();
    // A wide caster keeps this light straight overhead. A narrower one uses the sky direction,
    // with the height fixed at 500: (0, -1, 0.1) becomes (0, 500, -50). It is then turned into the
    // caster's frame, where the shadow plane lies.
    float light[4] = {0.0f, 500.0f, 0.0f, 1.0f};
    if (box[3] <= kStraightDownHalfExtent && box[5] <= kStraightDownHalfExtent) {
      const CBRG_Vector3 l = LightDirection();
      CBRG_Vector3 local;
      Vec3RotateByMatrix(&local, inverse, CBRG_Vector3{-500.0f * l.x, 500.0f, -500.0f * l.z});
      light[0] = local.x;
      light[1] = local.y;
      light[2] = local.z;
    }
    CBRG_Matrix shadow;
    MatrixShadow(&shadow, plane, light);
    // The model goes back into its own frame, is flattened onto y = 0 and is seen from one fixed
    // eye, so a silhouette does not depend on where the caster stands.
    renderer.SetViewMatrix(MatrixMultiply(MatrixMultiply(inverse, shadow), look));
    // No clear flags here: the target was cleared once before the loop, and another clear could
    // wipe the tiles already drawn.
    renderer.BeginFrame(0, 0);
    layerZero();
    renderer.SetOverrideShader(m_pMapShader);
    renderer.SetTextureFactor(0);
    caster->RenderPlain();
    const ShadowTile& tile = m_Tiles[i];
    // Confines caster i to tile i; tile 5 covers pixels 129 to 255 in both directions.
    gfx::D3DVIEWPORT9 viewport{tile.viewportX, tile.viewportY, tile.viewportWidth, tile.viewportHeight, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    renderer.EndFrame(time);
    if (level == 0) caster->SetCasterDetailLevel(0);
  }
  // The blur: the silhouettes, sampled with one-texel offsets, into the second target.
  if (platform::Succeeded(renderer.SetRenderTarget(m_Targets.Target(CBRG_TargetTextures::kMain)))) {
    // The two targets share one depth surface: the silhouettes' depths would hide the blur
    // quad where they lie.
    renderer.BeginFrame(0, gfx::D3DCLEAR_ZBUFFER);
    layerZero();
    if (fourTaps) {
      renderer.SetPixelProgramKind(kPixelProgramBlur);
      renderer.QueuePixelShaderConstant(kBlurConstant, 0, 0, 0, 0);
    }
    renderer.SetOverrideShader(m_pBlurShader);
    renderer.SetTextureFactor(0xFF505050);
    renderer.Submit(m_BlurItem);
    gfx::D3DVIEWPORT9 whole{0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
    device->SetViewport(&whole);
    renderer.EndFrame(time);
    if (fourTaps) renderer.SetPixelProgramKind(0);
  }
  std::copy(std::begin(savedProjection), std::end(savedProjection), renderer.StateCache().m_Projection);
  renderer.SetProjectionMatrix(savedProjection[0], 0);
  renderer.SetViewMatrix(savedView);
  renderer.RestoreRenderTarget();
  device->SetViewport(&renderer.Viewport());
  renderer.SetOverrideShader(nullptr);
  renderer.SetTextureFactor(0xFFFFFFFF);
}

void CBRG_ShadowManager::LookDown(CBRG_Matrix* out, const CBRG_Vector3& p) const {
  MatrixLookAt(out, CBRG_Vector3{p.x, p.y + 1000.0f, p.z}, CBRG_Vector3{p.x, p.y + 990.0f, p.z},
               CBRG_Vector3{0.0f, 1.0f, 0.0f});
}

int32_t CBRG_ShadowManager::CollectGround(const CBRG_Vector3& centre) {
  // Triangles are appended after those already used this frame. The caller must advance
  // m_VerticesUsed once it has coloured them, or the next caster would overwrite them.
  const int32_t capacity = kScratchVertices - m_VerticesUsed;
  if (m_pCollision == nullptr || capacity < 3) return 0;
  int triangles = 0;
  m_pCollision->CollectTriangles(centre, kReceiverHalfSize, m_pScratch.get() + m_VerticesUsed, capacity, &triangles);
  // Holds the count to whole triangles that fit: room for 100 vertices allows 33.
  return std::clamp(triangles, 0, capacity / 3);
}

void CBRG_ShadowManager::FillReceiverItem(int32_t index, int32_t triangles, const CBRG_Vector3& centre) {
  RenderItem& item = m_Receivers[index];
  // Points at the current end of the used vertices, so this has to run before m_VerticesUsed is
  // advanced.
  item.vertexData = m_pScratch.get() + m_VerticesUsed;
  item.vertexCount = 3 * triangles;
  item.primitiveCount = triangles;
  item.centre[0] = centre.x;
  item.centre[1] = centre.y;
  item.centre[2] = centre.z;
}

void CBRG_ShadowManager::SetupReceiver(int32_t i) {
  if (i < 0 || i >= m_CasterCount || i >= kReceivers || m_pRenderer == nullptr) return;
  ShadowCaster& caster = m_pCasters[i];
  const CBRG_Matrix& world = caster.character->CasterMatrix();
  const CBRG_Vector3 p = world.GetRow(3);
  const float hx = world.m[2][0], hz = world.m[2][2];
  const int32_t triangles = CollectGround(p);
  CBRG_Matrix view;
  LookDown(&view, p);
  // The view inverse takes camera-space positions back to the world before the look from above and
  // the turn to the caster's heading. The matrices therefore hold only while the camera stays as
  // it is now.
  const CBRG_Matrix base =
      MatrixMultiply(MatrixMultiply(m_pRenderer->ViewInverse(), view), HeadingMatrix(hx, hz, 0.12f, 0.12f));
  caster.receiverMatrix = MatrixMultiply(base, m_Tiles[i % kTiles].matrix);
  caster.borderMatrix = MatrixMultiply(base, m_BorderMatrix);
  FillReceiverItem(i, triangles, p);
  // Full shadow at the caster's feet; ground 50 or more above them gets none.
  StandardVertex* v = m_pScratch.get() + m_VerticesUsed;
  for (int32_t k = 0; k < 3 * triangles; ++k) {
    const float above = v[k].position[1] - p.y;
    uint32_t colour = 0xFF000000;
    if (above > 20.0f) {
      // Grey rises from 0 at 20 above the caster's origin to 255 at 70 above; 40 above gives 0.4 *
      // 255 = 102.
      const uint32_t grey = static_cast<uint32_t>(std::min(255.0f, std::nearbyint((above - 20.0f) * 0.02f * 255.0f)));
      colour = 0xFF000000 | grey << 16 | grey << 8 | grey;
    }
    v[k].colour = colour;
  }
  m_VerticesUsed += 3 * triangles;
  // Counted even with no triangles, so the indices stay in step with the casters; RenderSimple
  // skips empty items.
  ++m_ReceiverCount;
}

float CBRG_ShadowManager::BlobScale(float x) { return x < 25.0f ? 3.0f - 0.12f * x : 1.0f - (x - 25.0f) * 0.01064f; }

void CBRG_ShadowManager::AddBlob(const CBRG_Matrix& matrix, float a, float b, float distance) {
  if (m_ReceiverCount >= kReceivers || !(distance <= kMaxDistance)) return;
  const CBRG_Vector3 p = matrix.GetRow(3);
  const int32_t triangles = CollectGround(p);
  Blob& blob = m_Blobs[m_ReceiverCount];
  blob.headingX = matrix.m[2][0];
  blob.headingZ = matrix.m[2][2];
  // The result multiplies texture coordinates, so a smaller factor means a larger blob. The cap of
  // 100 gives about 0.2; past about 119 the factor would turn negative and mirror the blob.
  blob.scaleA = BlobScale(std::min(a * 0.8f, 100.0f));
  blob.scaleB = BlobScale(std::min(b * 1.1f, 100.0f));
  FillReceiverItem(m_ReceiverCount, triangles, p);
  // Alpha falls in a straight line from 255 at distance 0 to 0 at 2500, and the clamp keeps the
  // cast in range beyond that.
  const auto alpha = static_cast<uint32_t>(std::clamp((1.0f - distance * 0.0004f) * 255.0f, 0.0f, 255.0f));
  StandardVertex* v = m_pScratch.get() + m_VerticesUsed;
  for (int32_t k = 0; k < 3 * triangles; ++k) v[k].colour = alpha << 24 | 0x00FFFFFF;
  m_VerticesUsed += 3 * triangles;
  ++m_ReceiverCount;
}

void CBRG_ShadowManager::RenderSimple() {
  if (m_Lod >= kOff || m_pRenderer == nullptr) return;
  CBRG_Renderer& renderer = *m_pRenderer;
  const CBRG_Matrix identity;
  // The collected ground vertices are already in world coordinates.
  renderer.PushWorldMatrix(identity);
  for (int32_t i = 0; i < m_ReceiverCount; ++i) {
    const RenderItem& item = m_Receivers[i];
    if (item.primitiveCount == 0) continue;
    if (m_Lod == kSimple) {
      CBRG_Matrix view;
      LookDown(&view, CBRG_Vector3{item.centre[0], item.centre[1], item.centre[2]});
      const Blob& blob = m_Blobs[i];
      const CBRG_Matrix scale = HeadingMatrix(blob.headingX, blob.headingZ, blob.scaleA, blob.scaleB);
      renderer.PushTextureMatrix(
          0, MatrixMultiply(MatrixMultiply(MatrixMultiply(renderer.ViewInverse(), view), scale), m_BorderMatrix));
    } else {
      renderer.PushTextureMatrix(0, m_pCasters[i].receiverMatrix);
      renderer.PushTextureMatrix(1, m_pCasters[i].borderMatrix);
    }
    renderer.Submit(item);
  }
  // Puts both texture stages back to identity so that later items do not inherit a shadow
  // projection.
  renderer.PushTextureMatrix(0, identity);
  renderer.PushTextureMatrix(1, identity);
}

HRESULT CBRG_ShadowManager::CreateTargets() {
  if (m_pRenderer == nullptr) return E_FAIL;
  if ((m_pRenderer->Caps().DevCaps & gfx::D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0) {
    if (m_Lod == kProjected) m_Lod = kSimple;
    return E_FAIL;
  }
  ReleaseTargets();
  // Clears managed resources out of video memory to leave room for the render targets.
  m_pRenderer->EvictManagedResources();
  if (platform::Failed(m_Targets.Create(m_pRenderer, "$BRG$ShadowRen", "$BRG$ShadowRenTemp", kTargetSize, 0xFFFFFFFF))) {
    return E_FAIL;
  }
  // All four slots hold the same silhouette texture; the blur comes from the quad's four shifted
  // coordinate sets.
  for (int slot = 0; slot < 4; ++slot) m_BlurItem.textures.textures[slot] = m_Targets.Texture(CBRG_TargetTextures::kTemp);
  return S_OK;
}

void CBRG_ShadowManager::ReleaseTargets() {
  m_Targets.Release(m_pRenderer);
  // The blur item must not keep pointing at a released texture.
  for (int slot = 0; slot < 4; ++slot) m_BlurItem.textures.textures[slot] = nullptr;
}

void CBRG_ShadowManager::RestoreTargets() {
  if (m_Lod != kProjected || !m_Targets.Exist()) return;
  // The mode check above guarantees projected mode here, so a failed rebuild falls back to blobs.
  ReleaseTargets();
  if (platform::Failed(CreateTargets())) m_Lod = kSimple;
}

void CBRG_ShadowManager::ReleaseAll() {
  if (m_pRenderer == nullptr) return;
  for (CBRG_UserShader** shader : {&m_pBlobShader, &m_pReceiverShader, &m_pMapShader, &m_pBlurShader}) {
    // Each pointer is nulled after its release, so a second call, as from the destructor after
    // Init, does not release it twice.
    if (*shader != nullptr) m_pRenderer->UserShaderCache().Release(*shader);
    *shader = nullptr;
  }
  for (TextureRecord** texture : {&m_pBlobTexture, &m_pBorderTexture}) {
    if (*texture != nullptr) m_pRenderer->TextureManager().Release(*texture);
    *texture = nullptr;
  }
  ReleaseTargets();
  // The receiver items hold copies of the texture pointers just released, so their slots are
  // emptied too.
  for (RenderItem& item : m_Receivers) item.textures = TextureSlots{};
}
