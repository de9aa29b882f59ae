// Records that cross the renderer's boundary: the device request, buffer, texture and render
// target records, the adapter enumeration and the draw description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/Gfx.h"

class CBRG_UserShader;
class CBRG_AnimatedTexture;

// The device request the engine hands to CBRG_Renderer::Init (defaults of its own initialiser).
struct RendererConfig {
  int32_t adapter = 0;
  int32_t deviceType = 1;  // D3DDEVTYPE
  int32_t windowed = 1;
  int32_t width = 300;
  int32_t height = 300;
  int32_t backBufferFormat = 25;  // full screen only
  int32_t backBufferCount = 0;    // logged only
  int32_t dynamicVertexCapacity = 4096;
  int32_t dynamicIndexCapacity = 36000;
  float viewportMinZ = 0.1f;
  float viewportMaxZ = 1.0f;
  int32_t renderStages = 10;
  int32_t tnlOff = 0;
  int32_t stencil = 0;  // non-zero: D24S8 instead of D24X8
  int32_t vsyncOff = 0;
  int32_t gdiCompatible = 0;
  int32_t multisample = 0;
  int32_t swapEffect = 0;  // 0 = D3DSWAPEFFECT_DISCARD
  platform::gfx::WindowHandle window = nullptr;
};

// One usable display mode of a device type.
struct DisplayModeEntry {
  int32_t width;
  int32_t height;
  platform::gfx::D3DFORMAT format;
  int32_t vertexProcessing;  // D3DCREATE_HARDWARE_ / SOFTWARE_VERTEXPROCESSING
};

struct DeviceRecord {
  static constexpr int32_t kMaxModes = 150;
  int32_t deviceType;
  platform::gfx::D3DCAPS9 caps;
  const char* name;  // "HAL" or "REF"
  int32_t words[4];
  int32_t defaultMode;
  int32_t modeCount;
  DisplayModeEntry modes[kMaxModes];
};

struct AdapterRecord {
  static constexpr int32_t kMaxDevices = 5;
  platform::gfx::D3DADAPTER_IDENTIFIER9 identifier;
  std::string identityError;  // why the driver cannot identify it; empty when it did
  int32_t currentDevice;
  int32_t deviceCount;
  DeviceRecord devices[kMaxDevices];
};

// Render-target record: filled by its owner, surfaces created by the renderer.
struct RenderTargetRecord {
  static constexpr int32_t kCreateColour = 1;
  static constexpr int32_t kLockable = 2;
  static constexpr int32_t kCreateDepth = 4;
  platform::gfx::Surface* colourSurface = nullptr;
  platform::gfx::Surface* depthSurface = nullptr;
  int32_t multisample = 0;
  int32_t width = 0;
  int32_t height = 0;
  platform::gfx::D3DFORMAT colourFormat = 0;
  platform::gfx::D3DFORMAT depthFormat = 0;
  int32_t flags = 0;
};

// Static vertex and index buffers. Owned by the caller; the renderer lists those it created.
struct RenderBuffer {
  static constexpr int32_t kDynamicVertices = 0x1;
  static constexpr int32_t kDynamicIndices = 0x2;
  static constexpr int32_t kBorrowedIndices = 0x4;
  static constexpr int32_t kBorrowedVertices = 0x8;
  static constexpr int32_t kSystemMemory = 0x10;
  static constexpr int32_t kManaged = 0x20;
  static constexpr int32_t kSoftwareProcessing = 0x40;
  platform::gfx::VertexBuffer* vertexBuffer;
  platform::gfx::IndexBuffer* indexBuffer;
  int32_t defaultPool;
  int32_t flags;
  int32_t primitiveType;
  int32_t ownerWords[2];
  int32_t vertexCount;
  int32_t indexCount;  // 16-bit indices
  const void* vertexData;
  const uint16_t* indexData;
  int32_t vertexFormat;
  int32_t stride;
  int32_t vertexBytes;
};

// An empty buffer record: no buffers, flags 0, triangle list, counts and pointers 0.
void InitRenderBuffer(RenderBuffer* buffer);

// A texture shared by file name with a reference count.
struct TextureRecord {
  static constexpr int32_t k2D = 0x1;
  static constexpr int32_t kCube = 0x2;
  static constexpr int32_t kManaged = 0x4;
  static constexpr int32_t kSystemCopy = 0x8;
  static constexpr int32_t kSystemMemory = 0x10;
  static constexpr size_t kNameSize = 256;
  uint32_t hash = 0;
  char name[kNameSize] = {};
  platform::gfx::BaseTexture* texture = nullptr;
  platform::gfx::BaseTexture* systemCopy = nullptr;
  uint16_t refCount = 0;
  uint16_t mipLevels = 0;
  uint16_t height = 0;
  uint16_t width = 0;
  int32_t depth = 0;
  int32_t flags = 0;
  platform::gfx::D3DFORMAT format = 0;
  uint32_t usage = 0;
};

// The eight texture slots of a draw.
struct TextureSlots {
  TextureRecord* textures[8] = {};
  CBRG_AnimatedTexture* animated[8] = {};
  uint16_t textureCount = 0;
  uint16_t hasAnimation = 0;
};

// The draw description callers fill and submit.
struct RenderItem {
  platform::gfx::D3DMATERIAL9* material = nullptr;
  RenderBuffer* buffer = nullptr;
  int32_t primitiveType = 0;
  void* vertexData = nullptr;
  uint16_t* indexData = nullptr;
  uint16_t freeAfterFrame = 0;
  uint16_t stageShader = 0;
  int32_t baseVertex = 0;
  int32_t startIndex = 0;
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
  int32_t primitiveCount = 0;
  int32_t vertexFormat = 0;
  int32_t stride = 0;
  float centre[3] = {};
  TextureSlots textures;
  CBRG_UserShader* userShader = nullptr;
};
