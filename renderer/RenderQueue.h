// The render queue's records: queue entries, per-layer render states, program parameters, the
// per-frame arrays of matrices and parameters, and the layers with their opaque, translucent and
// object lists. The renderer fills and draws them (Renderer_Queue.cpp). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "foundation/Matrix.h"
#include "platform/gfx/Gfx.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/RendererTypes.h"
#include "renderer/UserShaderEffects.h"

class CBRG_Shader;
class CBRG_UserShader;

// A queued object: system-memory geometry holding its own draw description.
using CBRG_RenderObject = CBRG_GeometryBuffer;

// Five words pushed per frame for the programs a queued item selects. Their meaning belongs to
// the program: skinning {bone matrices, unused, bone index table (bytes), bone count, variant},
// blur {pointer to four floats, unused...}, billboard none.
struct ProgramParams {
  uintptr_t words[5];
};

// Vertex-program kinds and pixel-program kinds of a queue entry.
constexpr uint16_t kVertexProgramNone = 0;
constexpr uint16_t kVertexProgramSkinning = 1;
constexpr uint16_t kVertexProgramBillboard = 2;
constexpr uint16_t kPixelProgramNone = 0;
constexpr uint16_t kPixelProgramBlur = 1;

// A submitted draw with the submission state of its moment. Pointers refer into the per-frame
// arrays and stay valid until the next BeginFrame.
struct RenderQueueEntry {
  RenderItem item;
  uint16_t vertexProgram = 0;
  uint16_t pixelProgram = 0;
  uint32_t textureFactor = 0xFFFFFFFF;
  float viewDepth = 0.0f;
  const CBRG_Matrix* worldMatrix = nullptr;
  CBRG_Matrix* textureMatrices[4] = {};  // user shaders re-point stages 0 and 1 at the flush
  const ProgramParams* vertexParams = nullptr;  // none when nothing was pushed in the frame
  const ProgramParams* pixelParams = nullptr;
  CBRG_UserShader* overrideShader = nullptr;
  CBRG_RenderObject* object = nullptr;  // object entries only: the geometry whose item this is
};

// One layer's block of render states. A mode says what to do with its value: 0 leave the
// device state alone, 1 set it, 2 switch it off (the per-field comments say otherwise where so).
struct LayerRenderStates {
  int32_t lightingMode;
  int32_t lightModes[8];
  platform::gfx::D3DLIGHT9 lights[8];
  int32_t ambientMode;
  platform::gfx::D3DCOLOR ambient;
  int32_t fillModeMode;
  int32_t fillMode;
  int32_t shadeModeMode;
  int32_t shadeMode;
  int32_t cullModeMode;
  int32_t cullMode;
  int32_t depthMode;
  int32_t depthWriteMode;
  int32_t depthFunctionMode;
  int32_t depthFunction;
  int32_t fogMode;
  int32_t fogColourMode;
  platform::gfx::D3DCOLOR fogColour;
  int32_t fogRangeMode;
  int32_t fogVertexMode;
  float fogStart;
  float fogEnd;
  int32_t reserved;
  int32_t specularMode;
  int32_t stencilMode;
  int32_t stencilValues[7];  // FAIL, ZFAIL, PASS, FUNC, REF, MASK, WRITEMASK
  int32_t projectionLevel;
  int32_t softwareVertexProcessingMode;
  int32_t vertexBlendMode;
  int32_t vertexBlend;
  int32_t indexedVertexBlendMode;
  int32_t viewportMode;  // 1 the layer's viewport, 2 the renderer's default
  platform::gfx::D3DVIEWPORT9 viewport;
};

// A growable array of entry pointers: starts with a room, grows by 10 when full, keeps its size.
class CBRG_EntryArray {
 public:
  void Create(uint32_t room) {
    m_Items.clear();
    m_Items.reserve(room);
  }
  void Append(RenderQueueEntry* entry) {
    if (m_Items.size() == m_Items.capacity()) m_Items.reserve(m_Items.capacity() + 10);
    m_Items.push_back(entry);
  }
  void Clear() { m_Items.clear(); }
  uint32_t Count() const { return static_cast<uint32_t>(m_Items.size()); }
  uint32_t Capacity() const { return static_cast<uint32_t>(m_Items.capacity()); }
  RenderQueueEntry* operator[](uint32_t i) const { return m_Items[i]; }
  RenderQueueEntry** Data() { return m_Items.data(); }

 private:
  std::vector<RenderQueueEntry*> m_Items;
};

// Room for per-frame records, each written before it is read: the storage is left uninitialised
// (constructing every record of every renderer up front costs more than the frames use).
template <typename T>
struct FrameStorageRelease {
  void operator()(T* items) const { ::operator delete(items); }
};
template <typename T>
using FrameStorage = std::unique_ptr<T[], FrameStorageRelease<T>>;
template <typename T>
FrameStorage<T> MakeFrameStorage(uint32_t count) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "records are copied into raw storage and never destroyed");
  return FrameStorage<T>(static_cast<T*>(::operator new(sizeof(T) * count)));
}

// A bounded per-frame array of records: appends are dropped when full.
template <typename T>
class CBRG_FrameArray {
 public:
  explicit CBRG_FrameArray(uint32_t capacity) : m_Items(MakeFrameStorage<T>(capacity)), m_Capacity(capacity) {}
  // False (nothing stored) when full.
  bool Append(const T& value) {
    if (m_Count >= m_Capacity) return false;
    m_Items[m_Count++] = value;
    return true;
  }
  void Clear() { m_Count = 0; }
  // The last stored record, or none when the array is empty.
  const T* Last() const { return m_Count ? &m_Items[m_Count - 1] : nullptr; }
  uint32_t Count() const { return m_Count; }
  uint32_t Capacity() const { return m_Capacity; }
  const T& operator[](uint32_t i) const { return m_Items[i]; }

 private:
  FrameStorage<T> m_Items;
  uint32_t m_Count = 0;
  uint32_t m_Capacity;
};

// The layers of the queue and the stage shaders whose buckets they feed.
class CBRG_RenderQueue {
 public:
  static constexpr uint32_t kListRoom = 6000;

  CBRG_RenderQueue();
  ~CBRG_RenderQueue();
  CBRG_RenderQueue(const CBRG_RenderQueue&) = delete;
  CBRG_RenderQueue& operator=(const CBRG_RenderQueue&) = delete;

  // Current layer = layer, lowered to the layer count - 1 when not below it.
  void SetCurrentLayer(int32_t layer);
  int32_t CurrentLayer() const { return m_CurrentLayer; }
  int32_t LayerCount() const { return m_LayerCount; }
  // Zeroed state blocks and empty lists for `count` layers; buckets for every stage shader.
  void CreateLayers(int32_t count);
  // The state block of a layer; null for a layer out of range.
  LayerRenderStates* LayerStates(int32_t layer);

  // Stage shaders (owned); replacing them frees the old ones.
  void SetShaders(std::unique_ptr<CBRG_Shader[]> shaders, int32_t count);
  void FreeShaders();
  int32_t ShaderCount() const { return m_ShaderCount; }
  CBRG_Shader* Shaders() const { return m_pShaders.get(); }

  CBRG_EntryArray& ObjectList(int32_t layer) { return m_Layers[layer].objects; }
  CBRG_EntryArray& TranslucentList(int32_t layer) { return m_Layers[layer].translucent; }
  CBRG_EntryArray& OpaqueList(int32_t layer) { return m_Layers[layer].opaque; }

 private:
  struct Layer {
    LayerRenderStates states;
    CBRG_EntryArray objects;
    CBRG_EntryArray translucent;
    CBRG_EntryArray opaque;
  };
  int32_t m_CurrentLayer = 0;
  int32_t m_LayerCount = 0;
  int32_t m_ShaderCount = 0;
  std::unique_ptr<CBRG_Shader[]> m_pShaders;
  std::unique_ptr<Layer[]> m_Layers;
};

// The renderer's default material: diffuse 0.5 grey, ambient 1 (alpha 0), specular 0.1,
// emissive 0.05, power 0.
platform::gfx::D3DMATERIAL9 MakeDefaultMaterial();

// Draw statistics of the last frame.
struct RenderStats {
  uint32_t objects = 0;
  uint32_t items = 0;
  uint32_t primitives = 0;
  uint32_t vertices = 0;
};

// What the stage-shader draws remember between items and shaders within a frame.
struct RenderDrawMemory {
  const CBRG_Matrix* worldMatrix = nullptr;
  const CBRG_Matrix* textureMatrices[4] = {};
  const RenderBuffer* boundBuffer = nullptr;
  uint32_t textureFactor = 0;
  bool textureFactorSet = false;
  bool previousUsedProgram = false;
  bool projectionForgotten = true;  // the next layer sets its projection level in any case
  CBRG_Shader* currentShader = nullptr;
  CBRG_Matrix transposedTexture[4];  // texture matrices handed to vertex programs
};

// The per-frame storage of the queue: entries, matrices and parameter records, allocated once.
struct RenderFrameData {
  static constexpr uint32_t kItemQueueSize = 3500;
  static constexpr uint32_t kObjectQueueSize = 5000;
  static constexpr uint32_t kMatrices = 3000;
  static constexpr uint32_t kParams = 3000;

  RenderFrameData();
  FrameStorage<RenderQueueEntry> items;
  uint32_t itemCount = 0;  // raised by every submission, accepted or not
  FrameStorage<RenderQueueEntry> objects;
  uint32_t objectCount = 0;
  CBRG_FrameArray<CBRG_Matrix> world;
  FrameMatrixArray texture[4];  // texture matrices of stages 0..3
  FrameStorage<CBRG_Matrix> textureStorage[4];
  CBRG_FrameArray<ProgramParams> vertexParams;
  CBRG_FrameArray<ProgramParams> pixelParams;
  CBRG_EntryArray temporary;  // entries whose item frees its data after the frame
  RenderDrawMemory memory;
  RenderStats stats;
};
