// The scene base both scene kinds derive from: the scene file's header and chunk walk, the
// environment, light and collision-box chunks, the placed objects, the per-frame visible lists,
// the light selector and the fade-out texture. Kind-specific operations (collision queries,
// filing, culling, drawing, loading) are the landscape's and the portal scene's.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Collision.h"
#include "foundation/Frustum.h"
#include "foundation/Matrix.h"
#include "engine/world/BatchCache.h"
#include "engine/world/CollisionBox.h"
#include "engine/world/SceneHelpers.h"
#include "engine/world/SceneLights.h"
#include "engine/world/SceneNode.h"
#include "engine/world/WorldHost.h"
#include "renderer/QuadBatch.h"
#include "platform/sys/Sys.h"

class CBRG_Renderer;
class CBRG_UserShader;
class ObjectHandle;
struct TextureRecord;
struct LayerRenderStates;

// Counts of the last frame the statistics overlay shows.
struct SceneFrameCounts {
  uint32_t terrain = 0;  // terrain patches or brushes drawn
  uint32_t objects = 0;
  uint32_t animated = 0;
  uint32_t billboards = 0;
  uint32_t billboardGroups = 0;
  uint32_t lights = 0;
};

// Scene file layout.
constexpr uint32_t kSceneMagic = 0x43535242u;  // "BRSC"
constexpr uint32_t kSceneHeaderSize = 104;
constexpr uint32_t kSceneMaxVersion = 15;
constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kBoxRecordSize = 152;
constexpr uint32_t kFogBoxCategory = 4;  // a box whose value is a fog type

enum SceneChunkId : int32_t {
  kChunkEnvironment = 0,
  kChunkTerrain = 1,
  kChunkLights = 2,
  kChunkBoxes = 3,
  kChunkBrushes = 4,
  kChunkCells = 5,
  kChunkModels = 6,
  kChunkPortals = 7,
  kChunkEffects = 9,
  kChunkSounds = 10,
  kChunkCollisionMesh = 11,
  kChunkBillboards = 12,
  kChunkEvents = 13,
  kChunkSkipped = 14,
  kChunkBillboardGroups = 15,
  kChunkPortalSkipped = 17,
};

// The loading display's text of a chunk id (empty for ids without one).
const char* ChunkProgressText(int32_t id);

struct SceneHeader {
  uint32_t magic = 0;
  uint32_t version = 0;
  float boundsMin[3] = {};
  float boundsMax[3] = {};
  uint32_t kind = 0;
};

// The sky of a scene: names 0 to 3 (sky textures' base, sun, moon animation, stars), the sky
// model (empty: "skybox.brm"), value 1 sky tiling, 2 star tiling, 3 fog skirt distance.
struct SceneSkyDesc {
  char names[4][64] = {};
  char mesh[64] = {};
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
};

// Placed records of the sound, event, billboard and billboard-group chunks.
// A sound object: a looping sound while within 10000 units of the camera (and inside its day
// window), or a one-shot played by chance every interval.
struct SceneSound {
  static constexpr uint32_t kLooping = 0x1;
  static constexpr uint32_t kWindow = 0x2;

  // Starts, replays or stops the sound for this frame (called for objects near the camera).
  void Update(IBRG_WorldHost* host);
  // Stops a playing instance and gives it back to the sound cache.
  void Stop(IBRG_WorldHost* host);

  SoundInstance* instance = nullptr;
  CBRG_Matrix world;
  CBRG_Vector3 position{};
  uint32_t soundId = 0;
  uint32_t flags = 0;          // the cull pass adds its marks 0x100, 0x200, 0x400
  float windowStart = 0.0f;    // day-clock seconds
  float windowEnd = 0.0f;
  float interval = 0.0f;       // seconds between one-shot plays
  float chance = 0.0f;         // percent
  float nextPlay = 0.0f;       // engine time
  uint32_t stored = 0;
};

// A spawn point that now and then places a short-lived game object or effect.
struct SceneEventObject {
  static constexpr size_t kNameSize = 256;
  // Event flags.
  static constexpr uint32_t kRandomOffset = 0x1;
  static constexpr uint32_t kRotateX = 0x2;
  static constexpr uint32_t kRotateY = 0x4;
  static constexpr uint32_t kRotateZ = 0x8;
  static constexpr uint32_t kRandomClip = 0x10;
  static constexpr uint32_t kEffect = 0x20;
  static constexpr uint32_t kDayLifetime = 0x40;
  static constexpr uint32_t kOwnLifetime = 0x80;

  // Forwards to the engine's instance manager: 0, or E_FAIL when the spawn failed.
  platform::HRESULT Trigger(IBRG_WorldHost* host);

  CBRG_Matrix world;
  CBRG_Vector3 position{};
  float range[3] = {};
  uint32_t flags = 0;  // the cull pass adds its mark 0x200
  float lifetime = 0.0f;
  float windowStart = 0.0f;  // day-clock seconds
  float windowEnd = 0.0f;
  float lastSpawn = 0.0f;    // engine time of the last check
  float interval = 0.0f;
  int32_t chance = 0;
  int32_t clip = 0;
  char name[kNameSize] = {};
  char animName[kNameSize] = {};
};

// One textured quad in the batch format: corners 0 and 3 sway around their rest positions.
struct BillboardQuad {
  CBRG_Vector3 rest0{};
  CBRG_Vector3 rest3{};
  QuadVertex quad[4] = {};
  float sizeFactor = 0.0f;  // sway amplitude and distance scale

  // Corners from four 44-byte brush vertices (position, normal, colour, two uv pairs): the
  // face normal of corners 0, 2, 1 on all four, size factor from the height of corners 0 and 1.
  void FromBrushCorners(const uint8_t* corners);
  // The same quad seen from behind: corners 0, 3, 2, 1 with their normals negated.
  void BackFace(QuadVertex out[4]) const;
  // Corners 0 and 3 moved by the sway of amplitude a at phase t (sine-table steps).
  void Sway(QuadVertex out[4], float a, float t) const;
};

class CBRG_BillboardNode : public CBRG_SceneNode {
 public:
  static constexpr uint32_t kTwoSided = 0x1;
  static constexpr uint32_t kSway = 0x2;
  // Adds the quad to its batch with the fade near the cut-off (squared distance d2, limit f).
  virtual void Draw(IBRG_WorldHost* host, float d2, float limit);
  float m_SizeFactor = 1.0f;
  float m_DistanceSq = 0.0f;
  BillboardQuad m_Quad;
  CBRG_QuadBatch* m_pBatch = nullptr;
};

class CBRG_BillboardGroupNode : public CBRG_SceneNode {
 public:
  // Fills its own batch once, then only sets the quad count or sways the corners. 0 when the
  // billboard detail is 0, else 1.
  void Render(IBRG_WorldHost* host, float distance) override { RenderGroup(host, distance); }
  int RenderGroup(IBRG_WorldHost* host, float distance);
  std::vector<BillboardQuad> m_Quads;
  CBRG_QuadBatch* m_pBatch = nullptr;
  int32_t m_Filled = 0;
};

class CBRG_Scene {
 public:
  static constexpr size_t kNameSize = 1024;

  CBRG_Scene();
  virtual ~CBRG_Scene();
  CBRG_Scene(const CBRG_Scene&) = delete;
  CBRG_Scene& operator=(const CBRG_Scene&) = delete;

  // Keeps the host and its renderer (either may be null).
  virtual void SetEngine(IBRG_WorldHost* host, CBRG_Renderer* renderer) {
    m_pHost = host;
    m_pRenderer = renderer;
  }
  // Magic and upper version bound; writes the kind (0 landscape, 1 portal with sky, 2 portal).
  virtual platform::HRESULT ReadSceneKind(const uint8_t* data, uint32_t size, int32_t* kind);

  // ---- Kind operations, in table order
  // Segment test through the collision part: 1 when something lies within maxDistance.
  virtual int HitTestSegment(const CBRG_Vector3& from, const CBRG_Vector3& to, float maxDistance);
  // Value of the first box whose mask shares a bit with `mask` and holds the point, else 0.
  virtual uint32_t QueryPoint(const CBRG_Vector3& point, uint32_t mask);
  // Render layer to continue drawing with after the scene.
  virtual uint32_t GetShaderIndex() { return 0; }
  // Defaults for scene kinds with no frame preparation, view distance or device objects.
  virtual void PrepareFrame() {}
  // Kind-specific release, then the base unload.
  virtual void Unload();
  // A kind without a view distance or device objects of its own has nothing to do here.
  virtual void SetViewDistance(float /*distance*/) {}
  // Device objects: a kind holding none has nothing to release or restore.
  virtual void ReleaseDeviceObjects() {}
  // Nothing to restore in a kind without device objects.
  virtual void RestoreDeviceObjects() {}
  // Per-frame render states after the projection reset: 0, or E_NOTIMPL in a kind that has none.
  virtual platform::HRESULT SetupRenderStates() { return platform::E_NOTIMPL; }
  // The colour the frame clears to; a kind without one leaves it as it is.
  virtual void GetFogColour(uint32_t* /*colour*/) {}
  // Queues what the view sees; mode 1 marks the water reflection pass; cullPosition null: the
  // camera.
  virtual void Cull(const CBRG_Matrix& /*view*/, const CBRG_Frustum& /*frustum*/, int32_t /*mode*/,
                    const CBRG_Vector3* /*cullPosition*/) {
    // The base kind queues nothing: each scene kind culls its own contents.
  }
  // The base kind queues and draws nothing: each scene kind renders its own contents.
  virtual void Render() {}
  // Reads the whole scene; a kind without a reader refuses every file (E_NOTIMPL).
  virtual platform::HRESULT Load(const char* name, const uint8_t* data, uint32_t size);
  // Contents a kind does not keep are ignored: only the kinds that hold them override these.
  virtual void AddLight(SceneLight* /*light*/) {}
  // Objects, billboards, sounds, events and colliders: only the kinds that keep them override these.
  virtual void AddObject(CBRG_SceneNode* /*node*/) {}
  // A kind that keeps no objects has none to remove.
  virtual void RemoveObject(CBRG_SceneNode* /*node*/) {}
  // ... nor any to move between its cells.
  virtual void MoveObject(CBRG_SceneNode* /*node*/, const CBRG_Vector3& /*centre*/) {}
  // Billboards go only to the kinds that draw them.
  virtual void AddBillboard(CBRG_BillboardNode* /*billboard*/) {}
  // Sounds go only to the kinds that play them.
  virtual void AddSound(SceneSound* /*sound*/) {}
  // Event objects go only to the kinds that run them.
  virtual void AddEvent(SceneEventObject* /*event*/) {}
  // Colliders go only to the kinds with collision.
  virtual void AddCollider(SceneBox* /*box*/) {}
  // ... and only they have one to remove.
  virtual void RemoveCollider(SceneBox* /*box*/) {}

  // The scene's collision interface; null while the scene has no collision data.
  virtual CBRG_Collision* GetCollision() { return nullptr; }
  // The handle of the object owning a scene node that a ray hit, or null.
  virtual ObjectHandle* OwnerHandle(uintptr_t /*sceneNode*/) { return nullptr; }
  // Debug drawing of the collision data within `radius` of a position (collision view).
  virtual void DrawCollisionAround(const CBRG_Vector3& /*position*/, float /*radius*/) {}

  // ---- Shared work of both kinds
  // Header checks for a kind accepting versions minVersion..15: 0 and the header, or E_FAIL
  // with the error logged.
  platform::HRESULT ReadHeader(const uint8_t* data, uint32_t size, SceneHeader* header);
  // Walks the chunks after the header, handing each to ReadChunk. A size of 0 ends the walk; a
  // size of 1 to 7 or one past the file fails it, as does any failing reader.
  platform::HRESULT WalkChunks(const uint8_t* data, uint32_t size, uint32_t version);
  // The chunks both kinds read: environment, lights and boxes (0, 2, 3), the placed models,
  // effects, sounds, billboards, events and billboard groups (6, 9, 10, 12, 13, 15); 14 is
  // passed over. 1 when the id is not the base's, else the reader's result.
  platform::HRESULT ReadBaseChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version);
  platform::HRESULT ReadEnvironmentChunk(const uint8_t* payload, uint32_t size, uint32_t version);
  platform::HRESULT ReadLightChunk(const uint8_t* payload, uint32_t size, uint32_t version);
  platform::HRESULT ReadBoxChunk(const uint8_t* payload, uint32_t size);
  // The placed-object chunks: every count and record is checked against the payload.
  platform::HRESULT ReadModelChunk(const uint8_t* payload, uint32_t size, uint32_t version);
  platform::HRESULT ReadVFXChunk(const uint8_t* payload, uint32_t size);
  platform::HRESULT ReadSoundChunk(const uint8_t* payload, uint32_t size);
  platform::HRESULT ReadEventChunk(const uint8_t* payload, uint32_t size, uint32_t version);
  platform::HRESULT ReadBillboardChunk(const uint8_t* payload, uint32_t size);
  platform::HRESULT ReadBillboardGroupChunk(const uint8_t* payload, uint32_t size);
  // The first shared batch of the texture's file-name part and the shader, or null.
  CBRG_QuadBatch* FindBatch(const char* texture, const char* shader) { return m_Batches.Find(texture, shader); }
  CBRG_QuadBatch* FindOrCreateBatch(CBRG_Renderer* renderer, const char* texture, const char* shader, bool exclusive,
                                    int32_t quads) {
    return m_Batches.FindOrCreate(renderer, texture, shader, exclusive, quads);
  }
  // Start of a visibility pass: the scene's and the level-of-detail billboard batches are
  // emptied. After the objects are drawn: both are submitted.
  void ClearBillboardBatches();
  void SubmitBillboardBatches();
  // A visibility pass's sounds and events: each sound in view is updated once (mark 0x100),
  // each event in view triggered once (mark 0x200); at the end the sounds that were in view
  // in the last pass and are no longer are stopped.
  void BeginPlacedPass();
  void OfferSound(SceneSound* sound);
  void OfferEvent(SceneEventObject* event);
  void EndPlacedPass();
  void PlaceObjects();
  // Draws the visible objects nearest first, then the visible billboards within their cut-off.
  void RenderVisibleObjects();
  float GetTimeOfDay();
  // Linear fog of a level block from the fog manager: a fog box under the camera (mask 4)
  // names the fog, else the weather's colour (unsheltered, weather on) or the scene's fog id;
  // the fog distance follows its target with the engine clock.
  void SetupFog(LayerRenderStates* level, int32_t sheltered);
  // Hands the sky description to the host's sky: its result, E_FAIL without a sky.
  platform::HRESULT CreateSky();
  // Creates the fade-out texture and acquires "fadeout.ush".
  platform::HRESULT RenderFadeOut();
  // Flare tests with a sky light record's height h and depth offset z: visible when h > 0,
  // 0.8 < dot(u, forward) < 1 for u towards camera + (0, h, z), and the segment test finds
  // nothing from the start (camera + 7u for the sun, the camera for the moon) to that point.
  int TestSunFlare(const CBRG_Vector3& camera, const CBRG_Vector3& forward, float h, float z);
  int TestMoonFlare(const CBRG_Vector3& camera, const CBRG_Vector3& forward, float h, float z);

  // Fields the engine and the kinds read or set.
  int32_t m_Kind = 0;        // from the header
  float m_FogEnd = 0.0f;     // sky value 3: the kind-1 view-distance floor
  uint32_t m_LoadStep = 0;   // loading steps done
  uint32_t m_LoadSteps = 0;  // loading steps in all: 11 landscape, 14 portal
  int32_t m_Mode = 0;        // set to 2 by the engine's start
  SceneFrameCounts m_Counts;
  char m_Name[kNameSize] = {};
  std::vector<CBRG_BillboardGroupNode> m_Groups;
  std::vector<CBRG_BillboardNode> m_Billboards;
  std::vector<SceneSound> m_Sounds;
  std::vector<SceneEventObject> m_Events;
  std::vector<SceneBox> m_Boxes;
  std::vector<SceneLight> m_Lights;
  CBRG_QuadBatchCache m_Batches;  // the billboards' and groups' quads
  CBRG_GrowArray m_VisibleObjects{6000};
  CBRG_GrowArray m_VisibleBillboards{6000};
  std::vector<CBRG_SceneNode*> m_ObjectSortScratch;
  std::vector<CBRG_BillboardNode*> m_BillboardSortScratch;
  CBRG_GrowArray m_SeenSounds{1000};
  CBRG_GrowArray m_FiredEvents{1000};
  std::vector<SceneSound*> m_LastSounds;  // in view in the last pass
  CBRG_SceneLights m_LightSelector;
  TextureRecord* m_pFadeTexture = nullptr;
  CBRG_UserShader* m_pFadeShader = nullptr;
  float m_FogDistance = 10000.0f;
  float m_FogTarget = 10000.0f;
  float m_FogRate = 2000.0f;  // fog distance change per second
  float m_FogTime = -1.0f;
  CBRG_Matrix m_CameraMatrix;
  CBRG_Vector3 m_CameraPosition{};
  CBRG_Vector3 m_CullPosition{};
  int32_t m_BaseLevel = 0;
  int32_t m_Loaded = 0;
  uint32_t m_Version = 0;
  SceneSkyDesc m_Sky;
  uint32_t m_OldFog[4] = {};
  uint32_t m_FogId = 0;

 protected:
  // A kind's chunk reader: the base chunks by default. 1 for an id it does not read.
  virtual platform::HRESULT ReadChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version) {
    return ReadBaseChunk(id, payload, size, version);
  }
  platform::HRESULT CreateFadeTexture();
  int TestFlare(const CBRG_Vector3& camera, const CBRG_Vector3& forward, float h, float z, float startOffset);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Progress(const char* text, float percent);

  IBRG_WorldHost* m_pHost = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
};
