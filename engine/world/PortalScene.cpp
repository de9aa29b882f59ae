// Portal scene: loading (brushes, cells, portals, collision), the cell grid, the vertex buffers,
// unloading and filing of placed objects into cells.
#include "engine/world/PortalScene.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/DebugPrintf.h"
#include "foundation/Intersect.h"
#include "foundation/Tokens.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"

using platform::ByteReader;
using platform::HRESULT;
using V3 = CBRG_Vector3;

namespace {

// One cell box in the file: three half-extent floats and a 16-float matrix, 12 + 64 bytes.
constexpr uint32_t kCellBoxSize = 76;
// One portal: 64 skipped bytes, then twice a cell index and four corners, 64 + 2 * (4 + 48). Both
// sizes are divided into the bytes left to bound a count before its records are read.
constexpr uint32_t kPortalSize = 168;
constexpr uint32_t kFadeStageShader = 14;

double Seconds() { return platform::MonotonicSeconds(); }

V3 ReadVector(ByteReader& r) {
  V3 v;
  v.x = r.F32();
  v.y = r.F32();
  v.z = r.F32();
  return v;
}

bool Finite(const V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

CBRG_PortalScene::CBRG_PortalScene() {
  m_LoadSteps = 14;
  ResetColours();
  m_Collision.m_pOwner = this;
  // The hook lets the collision object call this scene's RayTrace. It hands the node back as an
  // integer, null when RayTrace sets none, and it captures this, so it must not be called once the
  // scene is gone.
  m_Collision.SetRayTraceHook([this](const V3& origin, const V3& dir, float length, uintptr_t* value) {
    CBRG_SceneNode* node = nullptr;
    const float d = RayTrace(&node, origin, dir, length);
    *value = reinterpret_cast<uintptr_t>(node);
    return d;
  });
}

CBRG_PortalScene::~CBRG_PortalScene() {
  CBRG_PortalScene::Unload();
  m_pHost = nullptr;
  m_pRenderer = nullptr;
}

void CBRG_PortalScene::SetEngine(IBRG_WorldHost* host, CBRG_Renderer* renderer) {
  CBRG_Scene::SetEngine(host, renderer);
  m_Lightmaps.SetRenderer(renderer);
}

void CBRG_PortalScene::ResetColours() {
  for (CBRG_SmoothedVector* v : {&m_SunColour, &m_MoonColour}) {
    v->m_Current = V3{0.5f, 0.5f, 0.5f};
    v->m_Target = v->m_Current;
  }
}

void CBRG_PortalScene::Debug(const char* text) {
  if (m_DebugOutput) {
    m_DebugOutput(text);
  } else {
    DebugPrintf("%s", text);
  }
}

// ---- Load -----------------------------------------------------------------------------------

HRESULT CBRG_PortalScene::Load(const char* name, const uint8_t* data, uint32_t size) {
  // Load runs in a fixed order: the header decides whether the scene is accepted, the lightmaps
  // come in before the chunks, and bounds, object placement and device buffers follow once the
  // chunks are stored. m_Loaded is set only at the end, so an early return leaves it as it was.
  m_LoadStep = 0;
  m_LoadSteps = 14;
  if (m_pRenderer != nullptr && m_pLightmapShader == nullptr) {
    m_pLightmapShader = m_pRenderer->UserShaderCache().Acquire("lmap.ush");
  }
  if (m_pRenderer != nullptr && m_pHost != nullptr) RenderFadeOut();
  platform::StrCopy(m_Name, sizeof(m_Name), name != nullptr ? name : "");
  Log("Loading scene file...\n");

  SceneHeader header;
  if (platform::Failed(ReadHeader(data, size, &header))) return platform::E_FAIL;
  if (header.version < 5) {
    Log("ERROR::Scene Version is %d, Any scene below Version 5 is not supported!\n",
        static_cast<int32_t>(header.version));
    return platform::E_FAIL;
  }
  if (header.kind == 0) {
    Log("ERROR::Loading a landscape using portal system!\n");
    return platform::E_FAIL;
  }
  // Kind 0 has just been refused; kind 2 is an enclosed scene, where the camera search may also
  // match cell 0, and kind 1 gets a sky at the end of the load.
  m_Enclosed = header.kind == 2 ? 1 : 0;
  m_Version = header.version;
  m_Kind = static_cast<int32_t>(header.kind);
  for (int i = 0; i < 3; ++i) {
    m_Bounds[i] = header.boundsMin[i];
    m_Bounds[3 + i] = header.boundsMax[i];
  }

  char lightmapName[1024];
  platform::StrCopy(lightmapName, sizeof(lightmapName), m_Name);
  // ReadBrushChunk puts lightmaps into the brushes' texture slots, so the list must be filled
  // before WalkChunks. The result is not checked: without the file the list stays empty and
  // brushes keep their own second texture.
  if (ReplaceFileExtension(lightmapName, "LMP")) m_Lightmaps.Read(lightmapName);

  HRESULT hr = WalkChunks(data, size, header.version);
  if (platform::Failed(hr)) return hr;

  // BuildCellBounds reads the brush boxes and the world-space min and max that BuildGrid left in
  // each cell box, so it can only follow the chunks.
  BuildCellBounds();
  PlaceObjects();
  SetupRenderStates();
  RestoreDeviceObjects();
  if (m_Kind == 1) CreateSky();
  ResetColours();
  m_Loaded = 1;
  return platform::S_OK;
}

// The chunks depend on each other: cells check their brush numbers against the brushes already
// read, portals are stored in cells, and collision data is loaded against the brush records. A
// cell chunk ahead of the brush chunk fails on the first brush it names.
HRESULT CBRG_PortalScene::ReadChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version) {
  switch (id) {
    case kChunkBrushes: return ReadBrushChunk(payload, size, version);
    case kChunkCells: {
      HRESULT hr = ReadCellChunk(payload, size);
      return platform::Failed(hr) ? hr : BuildGrid();
    }
    case kChunkPortals: return ReadPortalChunk(payload, size);
    case kChunkCollisionMesh: return ReadCollisionChunk(payload, size);
    case kChunkPortalSkipped: return platform::S_OK;
    default: return ReadBaseChunk(id, payload, size, version);
  }
}

// Two passes over the same bytes. The first only measures and checks, so that the vertex, index
// and brush arrays can be allocated once at their final size; the second fills them. The single
// allocation matters because render items and brush records keep raw pointers into m_Vertices and
// m_Indices, which growth would leave dangling.
HRESULT CBRG_PortalScene::ReadBrushChunk(const uint8_t* payload, uint32_t size, uint32_t version) {
  double start = Seconds();
  ++m_LoadStep;
  Log("Reading Brush Chunk...\n");
  if (!m_Brushes.empty()) {
    Log("\tERROR::Brush Chunk already Loaded!\n");
    return platform::E_FAIL;
  }
  ByteReader reader(payload, size);
  int32_t total = reader.I32();
  int32_t objects = reader.I32();
  if (!reader.Ok() || total <= 0) {
    Log("\tERROR::Brush Chunk Empty!\n");
    return platform::E_FAIL;
  }
  Log("\tThere are %d brush(es)\n", total);
  // Every brush takes at least its fixed part, every object its 96 bytes: both counts are
  // bounded by the payload before anything is allocated.
  if (static_cast<uint64_t>(total) > reader.Remaining() / kBrushFixedSize || objects < 0 ||
      static_cast<uint64_t>(objects) > reader.Remaining() / 96) {
    Log("\tERROR::Brush Chunk holds %u bytes, too few for %d brush(es)\n", size, total);
    return platform::E_FAIL;
  }
  // First pass: the sizes, checked against the payload.
  uint64_t vertexTotal = 0, indexTotal = 0;
  int32_t seen = 0;
  const size_t first = reader.Position();
  for (int32_t o = 0; o < objects; ++o) {
    // The 68 bytes are the object's 64-byte name and 4 skipped ones; with the 4-byte brush count
    // and the 24 skipped after the brushes they make up the 96 an object takes at least.
    reader.Skip(68);
    int32_t count = reader.I32();
    if (!reader.Ok() || count < 0 || count > total - seen) {
      Log("\tERROR::Brush Chunk: object %d names %d brush(es) past the total\n", o, count);
      return platform::E_FAIL;
    }
    for (int32_t b = 0; b < count; ++b, ++seen) {
      reader.Skip(64);
      uint32_t v = reader.U32();
      bool fits = reader.Ok() && v <= reader.Remaining() / kPortalVertexStride;
      if (fits) reader.Skip(static_cast<size_t>(v) * kPortalVertexStride);
      uint32_t i = fits ? reader.U32() : 0;
      // Indices are 16 bits wide, so a brush can address 65536 vertices at most, and three of them
      // make a triangle.
      fits = fits && reader.Ok() && i <= reader.Remaining() / 2 && i % 3 == 0 && v <= 65536;
      // 2342 is the fixed tail of a brush: 2 for the stage shader, 8 * 256 for texture names, 256
      // for the user shader, 4 for the lightmap, 24 for the box, 4 for flags and 4 for the last
      // float. The second pass must read exactly these fields.
      if (fits) fits = reader.Skip(static_cast<size_t>(i) * 2 + 2342);
      if (!fits) {
        Log("\tERROR::Brush Chunk: brush %d does not fit the chunk\n", seen);
        return platform::E_FAIL;
      }
      vertexTotal += v;
      indexTotal += i;
      if (seen % 30 == 0) Progress("Loading Brushes", 50.0f * static_cast<float>(seen) / static_cast<float>(total));
    }
    reader.Skip(24);
    if (!reader.Ok()) {
      Log("\tERROR::Brush Chunk cut short in object %d\n", o);
      return platform::E_FAIL;
    }
  }
  if (seen != total) {
    Log("\tERROR::Brush Chunk: %d brush(es) found, %d announced\n", seen, total);
    return platform::E_FAIL;
  }

  m_Vertices.assign(vertexTotal * kPortalVertexStride, 0);
  m_Indices.assign(indexTotal, 0);
  m_Brushes.assign(static_cast<size_t>(total), SceneBrush{});
  m_BrushRecords.assign(static_cast<size_t>(total), BrushRecord{});
  uint32_t reduction = 0;
  if (m_pRenderer != nullptr && m_Options.downsample != 0 && m_Options.disableDownsample == 0) {
    reduction = static_cast<uint32_t>(m_Options.downsample);
    m_pRenderer->SetTextureReduction(reduction);
  }

  reader.Seek(first);
  uint32_t vertexAt = 0, indexAt = 0;
  int32_t index = 0;
  for (int32_t o = 0; o < objects; ++o) {
    char objectName[64];
    reader.FixedString(objectName, sizeof(objectName), 64);
    reader.Skip(4);
    int32_t count = reader.I32();
    for (int32_t b = 0; b < count; ++b, ++index) {
      SceneBrush& brush = m_Brushes[static_cast<size_t>(index)];
      platform::StrCopy(brush.object, sizeof(brush.object), objectName);
      reader.Skip(64);
      uint32_t v = reader.U32();
      brush.firstVertex = vertexAt;
      uint8_t* vertices = m_Vertices.data() + static_cast<size_t>(vertexAt) * kPortalVertexStride;
      if (v > 0) reader.Bytes(vertices, static_cast<size_t>(v) * kPortalVertexStride);
      uint32_t i = reader.U32();
      brush.firstIndex = indexAt;
      for (uint32_t k = 0; k < i; ++k) {
        m_Indices[indexAt + k] = reader.U16();
        // Only this pass looks at index values. They count from the brush's own first vertex, so
        // each must be below v; for v = 4 the highest valid index is 3.
        if (m_Indices[indexAt + k] >= v) {
          Log("\tERROR::Brush %d of object (%s): index %u past its %u vertices\n", index, objectName,
              m_Indices[indexAt + k], v);
          return platform::E_FAIL;
        }
      }
      RenderItem& item = brush.item;
      item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
      item.vertexData = v > 0 ? vertices : nullptr;
      item.indexData = i > 0 ? m_Indices.data() + indexAt : nullptr;
      item.vertexCount = static_cast<int32_t>(v);
      item.indexCount = static_cast<int32_t>(i);
      item.primitiveCount = static_cast<int32_t>(i / 3);
      item.vertexFormat = kPortalVertexFormat;
      item.stride = kPortalVertexStride;
      item.stageShader = reader.U16();
      for (int32_t stage = 0; stage < 8; ++stage) {
        char texture[256];
        reader.FixedString(texture, sizeof(texture), 256);
        if (texture[0] == '\0') continue;
        HRESULT loaded = platform::E_FAIL;
        if (m_TextureLoader) {
          loaded = m_TextureLoader(&item.textures, texture, stage);
        } else if (m_pRenderer != nullptr) {
          loaded = LoadMaterialTexture(m_pRenderer, &item.textures, texture, stage, 0, 0);
        }
        if (platform::Failed(loaded)) {
          Log("\tERROR:: Cannot load texture (%s) for object (%s), index %d\n", texture, objectName, index);
        } else if (item.textures.textureCount < stage + 1) {
          item.textures.textureCount = static_cast<uint16_t>(stage + 1);
        }
      }
      // Remembered before a lightmap can change the count, because ReleaseBrushes needs the
      // brush's own number of textures back.
      brush.ownTextures = item.textures.textureCount;
      char shader[256];
      reader.FixedString(shader, sizeof(shader), 256);
      if (shader[0] != '\0') {
        item.userShader = m_pRenderer != nullptr ? m_pRenderer->UserShaderCache().Acquire(shader) : nullptr;
        if (item.userShader == nullptr) {
          Log("\tERROR:: Cannot load user shader (%s) for object (%s), index %d\n", shader, objectName, index);
        }
      }
      brush.lightmap = reader.U32();
      brush.half = ReadVector(reader);
      brush.centre = ReadVector(reader);
      brush.flags = reader.U32();
      float extra = reader.F32();
      // The float is read for every version to keep the reader in step, but it counts only from
      // version 9; older scenes get 1.
      brush.extra = version >= 9 ? extra : 1.0f;
      // A bad box does not fail the load: it shrinks to a point at the origin, so no NaN reaches
      // the radius or the later overlap tests.
      if (!Finite(brush.half) || !Finite(brush.centre)) {
        Log("\tERROR::Brush %d of object (%s) has a bad bounding box\n", index, objectName);
        brush.half = V3{0.0f, 0.0f, 0.0f};
        brush.centre = V3{0.0f, 0.0f, 0.0f};
      }
      brush.radius = std::max({std::fabs(brush.half.x), std::fabs(brush.half.y), std::fabs(brush.half.z)}) * 1.7f;
      item.centre[0] = brush.centre.x;
      item.centre[1] = brush.centre.y;
      item.centre[2] = brush.centre.z;
      if (brush.lightmap != 0 && m_Lightmaps.Count() > 0) {
        // Lightmap numbers start at 1, with 0 meaning none, so number 1 is list index 0. A number
        // past the list or a lightmap without a texture gives null and leaves the brush as it was.
        TextureRecord* lightmap = m_Lightmaps.GetAt(brush.lightmap - 1);
        if (lightmap != nullptr) {
          brush.lightmapped = 1;
          // The lightmap takes over slot 1, and what was there is kept aside so that
          // ReleaseBrushes can still release it. Textures in later stages stay in their slots
          // though the count becomes 2.
          brush.displaced = item.textures.textures[1];
          brush.displacedAnimation = item.textures.animated[1];
          item.textures.animated[1] = nullptr;
          item.textures.textures[1] = lightmap;
          item.textures.textureCount = 2;
        }
      }
      BuildFadeItem(brush);

      BrushRecord& record = m_BrushRecords[static_cast<size_t>(index)];
      record.vertices = static_cast<const uint8_t*>(item.vertexData);
      record.vertexCount = v;
      record.faces = item.indexData;
      record.faceCount = i / 3;
      record.flags = brush.flags;
      record.slide = brush.extra;

      vertexAt += v;
      indexAt += i;
      if (index % 30 == 0) {
        Progress("Loading Brushes", 50.0f + 50.0f * static_cast<float>(index) / static_cast<float>(total));
      }
    }
    reader.Skip(24);
  }
  if (reduction != 0) m_pRenderer->SetTextureReduction(0);
  Log("Finish Reading Brush Chunk! (%f)\n", Seconds() - start);
  return platform::S_OK;
}

void CBRG_PortalScene::BuildFadeItem(SceneBrush& brush) {
  // The fade item begins as a full copy. A brush whose own shader blends keeps that copy
  // unchanged; any other has slot 1, the user shader, the stage shader and the texture count
  // replaced, which also drops a lightmap from the copy. It goes stale when item changes, so
  // RestoreDeviceObjects builds it again after setting the buffer.
  brush.fade = brush.item;
  const CBRG_UserShader* own = brush.item.userShader;
  if (own != nullptr && own->m_BlendOn) return;
  // The fade copy holds no reference of its own: its textures are the brush's and the scene's.
  brush.fade.textures.textures[1] = m_pFadeTexture;
  brush.fade.textures.animated[1] = nullptr;
  brush.fade.userShader = m_pFadeShader;
  brush.fade.stageShader = kFadeStageShader;
  brush.fade.textures.textureCount = 2;
}

// Everything is read into a local array that becomes m_pCells only after the last check, so a
// chunk that fails halfway leaves m_CellCount at 0 and the scene without cells.
HRESULT CBRG_PortalScene::ReadCellChunk(const uint8_t* payload, uint32_t size) {
  double start = Seconds();
  ++m_LoadStep;
  Log("Reading Cell Chunk...\n");
  if (m_CellCount > 0) {
    Log("\tERROR::Cell Chunk already Loaded!\n");
    return platform::E_FAIL;
  }
  ByteReader reader(payload, size);
  int32_t count = reader.I32();
  if (!reader.Ok() || count <= 0) {
    Log("\tERROR::Cell Chunk Empty!\n");
    return platform::E_FAIL;
  }
  // A cell takes at least 88 bytes (one box is required, but an empty cell is refused below).
  if (static_cast<uint64_t>(count) > reader.Remaining() / 88) {
    Log("\tERROR::Cell Chunk holds %u bytes, too few for %d cell(s)\n", size, count);
    return platform::E_FAIL;
  }
  Log("\tThere are %d cell(s)\n", count);
  std::unique_ptr<SceneCell[]> cells(new SceneCell[static_cast<size_t>(count)]);
  const int32_t brushCount = static_cast<int32_t>(m_Brushes.size());
  for (int32_t c = 0; c < count; ++c) {
    SceneCell& cell = cells[static_cast<size_t>(c)];
    reader.FixedString(cell.name, sizeof(cell.name), 64);
    cell.flags = reader.U32();
    reader.Skip(12);
    int32_t boxes = reader.I32();
    if (!reader.Ok()) break;
    if (boxes <= 0) {
      Log("\tERROR::No BBox for cell (%s) index %d!\n", cell.name, c);
      return platform::E_FAIL;
    }
    if (static_cast<uint64_t>(boxes) > reader.Remaining() / kCellBoxSize) {
      Log("\tERROR::Cell (%s) index %d: %d box(es) run past the chunk\n", cell.name, c, boxes);
      return platform::E_FAIL;
    }
    cell.boxes.resize(static_cast<size_t>(boxes));
    for (SceneCellBox& box : cell.boxes) {
      box.half = ReadVector(reader);
      for (auto& row : box.world.m) {
        for (float& v : row) v = reader.F32();
      }
      box.cell = c;
      bool finite = Finite(box.half);
      for (auto& row : box.world.m) {
        for (float v : row) finite = finite && std::isfinite(v);
      }
      if (!finite) {
        Log("\tERROR::Cell (%s) index %d has a box that is not finite\n", cell.name, c);
        return platform::E_FAIL;
      }
    }
    int32_t brushes = reader.I32();
    if (!reader.Ok() || brushes < 0 || static_cast<uint64_t>(brushes) > reader.Remaining() / 4) {
      Log("\tERROR::Cell (%s) index %d: brush list runs past the chunk\n", cell.name, c);
      return platform::E_FAIL;
    }
    Log("\tCell %s (%d), have %d brush(es)\n", cell.name, c, brushes);
    if (brushes == 0) Log("\tERROR::No Brush for cell (%s) index %d!\n", cell.name, c);
    cell.brushes.resize(static_cast<size_t>(brushes));
    for (int32_t& b : cell.brushes) {
      b = reader.I32();
      if (b < 0 || b >= brushCount) {
        Log("\tERROR::Cell (%s) index %d names brush %d of %d\n", cell.name, c, b, brushCount);
        return platform::E_FAIL;
      }
    }
    // Brushes with the same first texture side by side (the last of the two orders decides).
    auto texture = [this](int32_t b) { return m_Brushes[static_cast<size_t>(b)].item.textures.textures[0]; };
    auto shader = [this](int32_t b) { return m_Brushes[static_cast<size_t>(b)].item.userShader; };
    // Both sorts are stable, so the shader order survives within one texture: (A, 2), (B, 1), (A,
    // 1) as texture and shader becomes (A, 1), (A, 2), (B, 1). std::less gives unrelated pointers
    // a defined order, which a plain < does not promise.
    std::stable_sort(cell.brushes.begin(), cell.brushes.end(),
                     [&](int32_t a, int32_t b) { return std::less<const void*>()(shader(a), shader(b)); });
    std::stable_sort(cell.brushes.begin(), cell.brushes.end(),
                     [&](int32_t a, int32_t b) { return std::less<const void*>()(texture(a), texture(b)); });
  }
  if (!reader.Ok()) {
    Log("\tERROR::Cell Chunk cut short\n");
    return platform::E_FAIL;
  }
  m_pCells = std::move(cells);
  m_CellCount = count;
  m_CellsEntered.reserve(64);
  Log("Finish Reading Cell Chunk! (%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_PortalScene::BuildGrid() {
  const float width = m_Bounds[3] - m_Bounds[0];
  const float depth = m_Bounds[5] - m_Bounds[2];
  // Finite bounds of at most kMaxGridSquares squares; the file's values are not trusted.
  if (!std::isfinite(width) || !std::isfinite(depth) || width < 0.0f || depth < 0.0f ||
      width > kCellSquare * 65536.0f || depth > kCellSquare * 65536.0f) {
    Log("\tERROR::Scene bounds do not give a grid\n");
    return platform::E_FAIL;
  }
  // Both sides were limited above, so the conversion to int cannot overflow. A part square counts
  // as a whole one, and a flat scene still gets one: 2.1 squares give 3 columns, 0 gives 1.
  const int32_t columns = std::max(1, static_cast<int32_t>(std::ceil(width / kCellSquare)));
  const int32_t rows = std::max(1, static_cast<int32_t>(std::ceil(depth / kCellSquare)));
  if (static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows) > kMaxGridSquares) {
    Log("\tERROR::Scene bounds give %d x %d squares, more than %u\n", columns, rows, kMaxGridSquares);
    return platform::E_FAIL;
  }
  m_Columns = columns;
  m_Rows = rows;
  m_SquareCount = columns * rows;
  m_pSquares.reset(new CBRG_PtrList[static_cast<size_t>(m_SquareCount)]);
  m_CellMarks.assign(static_cast<size_t>(m_CellCount), 0);
  for (int32_t c = 0; c < m_CellCount; ++c) {
    for (SceneCellBox& box : m_pCells[c].boxes) {
      V3 corners[8];
      TransformBoxCorners(box.world, box.half, corners);
      box.min = box.max = corners[0];
      for (const V3& p : corners) {
        box.min = V3{std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = V3{std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
      }
    }
  }
  // A square gathers more than it covers. Its test box is centred 750 into the square and reaches
  // 1510 each way, so on x and z it runs from 760 before the low corner to 2260 past it. The
  // squares only propose boxes; CollectCells tests each one again against the object's own box.
  const V3 half{1510.0f, 1000000.0f, 1510.0f};
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < columns; ++column) {
      const V3 centre{m_Bounds[0] + kCellSquare * static_cast<float>(column) + 750.0f, 0.0f,
                      m_Bounds[2] + kCellSquare * static_cast<float>(row) + 750.0f};
      CBRG_PtrList& square = m_pSquares[row * columns + column];
      for (int32_t c = 0; c < m_CellCount; ++c) {
        for (SceneCellBox& box : m_pCells[c].boxes) {
          // The square keeps a pointer into the cell's box array, so those arrays must not be
          // resized while the grid exists. One box can land in several squares.
          if (TestBoxOverlap(centre, half, box.world, box.half)) square.PushBack(&box);
        }
      }
    }
  }
  return platform::S_OK;
}

HRESULT CBRG_PortalScene::ReadPortalChunk(const uint8_t* payload, uint32_t size) {
  double start = Seconds();
  ++m_LoadStep;
  Log("Reading Portal Chunk...\n");
  if (m_CellCount <= 0) {
    Log("\tERROR::Cell count is nil\n");
    return platform::E_FAIL;
  }
  ByteReader reader(payload, size);
  int32_t count = reader.I32();
  if (!reader.Ok() || count <= 0) {
    Log("\tPortal count is nil\n");
    return platform::S_OK;
  }
  if (static_cast<uint64_t>(count) > reader.Remaining() / kPortalSize) {
    Log("\tERROR::Portal Chunk holds %u bytes, too few for %d portal(s)\n", size, count);
    return platform::E_FAIL;
  }
  for (int32_t p = 0; p < count; ++p) {
    reader.Skip(64);
    int32_t a = reader.I32();
    V3 sideA[4];
    for (V3& v : sideA) v = ReadVector(reader);
    int32_t b = reader.I32();
    V3 sideB[4];
    for (V3& v : sideB) v = ReadVector(reader);
    if (a < 0 || b < 0) continue;  // a portal to nowhere is dropped
    if (a >= m_CellCount || b >= m_CellCount) {
      Log("\tERROR::Portal %d joins cells %d and %d of %d\n", p, a, b, m_CellCount);
      return platform::E_FAIL;
    }
    const V3 centre = (sideA[0] + sideA[2]) * 0.5f;
    // Each file portal becomes two, one in either cell, naming the other as neighbour and sharing
    // number and centre. The centre is the middle of side A's diagonal, (0, 0, 0) and (4, 2, 0)
    // giving (2, 1, 0), and serves side B as well.
    for (int side = 0; side < 2; ++side) {
      ScenePortal portal;
      const V3* corners = side == 0 ? sideA : sideB;
      for (int k = 0; k < 4; ++k) portal.corners[k] = corners[k];
      portal.centre = centre;
      // The two edges leaving corner 1 span the portal plane, so the order of the corners decides
      // which way the normal points. Corners on one line give a zero product, which is left as it
      // is instead of being normalised.
      V3 n = V3::Cross(corners[0] - corners[1], corners[2] - corners[1]);
      if (n.LengthSq() > 0.0f) n.Normalize();
      portal.normal = n;
      portal.neighbour = side == 0 ? b : a;
      portal.number = p;
      m_pCells[side == 0 ? a : b].portals.push_back(portal);
    }
  }
  m_PortalsRead = 1;
  Log("Finish Reading Portal Chunk! (%f)\n", Seconds() - start);
  return platform::S_OK;
}

HRESULT CBRG_PortalScene::ReadCollisionChunk(const uint8_t* payload, uint32_t size) {
  double start = Seconds();
  ++m_LoadStep;
  Progress("Loading Collision Data", 0.0f);
  Log("Reading collision data...\n");
  if (m_Collision.LoadChunk(payload, size, m_BrushRecords.data(), static_cast<uint32_t>(m_BrushRecords.size())) < 0) {
    Log("\tERROR::Collision chunk does not fit the scene's brushes\n");
    return platform::E_FAIL;
  }
  Progress("Loading Collision Data", 100.0f);
  Log("Finish Reading Colllision Data! (%f)\n", Seconds() - start);
  return platform::S_OK;
}

void CBRG_PortalScene::BuildCellBounds() {
  for (int32_t c = 0; c < m_CellCount; ++c) {
    SceneCell& cell = m_pCells[c];
    if (cell.boxes.empty()) continue;
    V3 mn = cell.boxes[0].min, mx = cell.boxes[0].max;
    for (const SceneCellBox& box : cell.boxes) {
      mn = V3{std::min(mn.x, box.min.x), std::min(mn.y, box.min.y), std::min(mn.z, box.min.z)};
      mx = V3{std::max(mx.x, box.max.x), std::max(mx.y, box.max.y), std::max(mx.z, box.max.z)};
    }
    cell.centre = (mn + mx) * 0.5f;
    cell.half = (mx - mn) * 0.5f;
    // The height is opened up after the centre is computed, so the cell's half-extents limit x and
    // z only.
    cell.half.y = FLT_MAX;
    cell.subBoxes.clear();
    cell.subBrushes.clear();
    // A 10000-unit square cell is split: half-extents of 5000 count.
    if (!(cell.half.x >= 5000.0f && cell.half.z >= 5000.0f)) continue;
    // The cell is cut into 6 by 6 columns: one 12000 wide has w = 2000, so the first column is
    // centred 1000 from the low edge and the last 11000.
    const float w = (mx.x - mn.x) / 6.0f;
    const float d = (mx.z - mn.z) / 6.0f;
    cell.subBoxes.resize(36);
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j < 6; ++j) {
        SceneSubBox& sub = cell.subBoxes[static_cast<size_t>(i * 6 + j)];
        sub.half = V3{w * 0.5f, FLT_MAX, d * 0.5f};
        sub.centre = V3{mn.x + static_cast<float>(j) * w + w * 0.5f, cell.centre.y,
                        mn.z + static_cast<float>(i) * d + d * 0.5f};
        // All 36 boxes share subBrushes; each owns count entries starting at first. Walking the
        // cell's list backwards files the brushes in reverse order, and a brush that reaches over
        // a border is listed in each box it touches.
        sub.first = static_cast<uint32_t>(cell.subBrushes.size());
        for (size_t k = cell.brushes.size(); k-- > 0;) {
          const SceneBrush& brush = m_Brushes[static_cast<size_t>(cell.brushes[k])];
          if (std::fabs(brush.centre.x - sub.centre.x) <= sub.half.x + brush.half.x &&
              std::fabs(brush.centre.z - sub.centre.z) <= sub.half.z + brush.half.z) {
            cell.subBrushes.push_back(cell.brushes[k]);
          }
        }
        sub.count = static_cast<uint32_t>(cell.subBrushes.size()) - sub.first;
      }
    }
  }
}

// ---- Device objects -------------------------------------------------------------------------

void CBRG_PortalScene::ReleaseBuffers() {
  // Buffers go back to the renderer before the array that holds them is emptied. The items point
  // into that array, so their pointers are cleared with it; the vertex and index pointers stay.
  if (m_pRenderer != nullptr) {
    for (RenderBuffer& buffer : m_Buffers) m_pRenderer->ReleaseBuffer(&buffer);
  }
  m_Buffers.clear();
  for (SceneBrush& brush : m_Brushes) {
    brush.item.buffer = nullptr;
    brush.item.baseVertex = 0;
    brush.item.startIndex = 0;
    brush.fade.buffer = nullptr;
  }
}

void CBRG_PortalScene::ReleaseDeviceObjects() { ReleaseBuffers(); }

void CBRG_PortalScene::RestoreDeviceObjects() {
  // Old buffers go first, so the call can be repeated. The work is all or nothing: one brush above
  // the vertex limit or one failed buffer leaves every brush without a buffer.
  ReleaseBuffers();
  if (m_Brushes.empty()) return;
  // Runs of whole brushes of at most 6000 vertices each.
  struct Run {
    size_t first, last;
    uint32_t vertices, indices;
  };
  std::vector<Run> runs;
  bool fits = true;
  for (size_t b = 0; b < m_Brushes.size(); ++b) {
    const uint32_t v = static_cast<uint32_t>(m_Brushes[b].item.vertexCount);
    const uint32_t i = static_cast<uint32_t>(m_Brushes[b].item.indexCount);
    if (v > kRunVertices) {
      fits = false;
      break;
    }
    // A brush that would push the run past the limit opens a new one: 2500, 2500 and 2000 vertices
    // make a run of 5000 and a run of 2000. Brushes are never split, which is why a single one
    // above the limit ends the attempt.
    if (runs.empty() || runs.back().vertices + v > kRunVertices) runs.push_back({b, b, 0, 0});
    runs.back().last = b;
    runs.back().vertices += v;
    runs.back().indices += i;
  }
  if (!fits) {
    Log("WARNING::Failed to create VB for scene!\n");
    return;
  }
  if (m_pRenderer == nullptr) return;
  m_Buffers.resize(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    RenderBuffer& buffer = m_Buffers[r];
    InitRenderBuffer(&buffer);
    buffer.flags = RenderBuffer::kManaged | (m_Options.useVBWorkaround != 0 ? 3 : 0);
    buffer.vertexFormat = kPortalVertexFormat;
    buffer.stride = kPortalVertexStride;
    buffer.vertexCount = static_cast<int32_t>(run.vertices);
    buffer.indexCount = static_cast<int32_t>(run.indices);
    const SceneBrush& first = m_Brushes[run.first];
    buffer.vertexData =
        run.vertices > 0 ? m_Vertices.data() + static_cast<size_t>(first.firstVertex) * kPortalVertexStride : nullptr;
    buffer.indexData = run.indices > 0 ? m_Indices.data() + first.firstIndex : nullptr;
    if (run.vertices == 0 || run.indices == 0 || platform::Failed(m_pRenderer->CreateBuffer(&buffer, 1))) {
      // Entry r was not created, so it is cut off and ReleaseBuffers sees only those made before
      // it.
      m_Buffers.resize(r);
      ReleaseBuffers();
      Log("WARNING::Failed to create VB for scene!\n");
      return;
    }
  }
  for (size_t r = 0; r < runs.size(); ++r) {
    const SceneBrush& first = m_Brushes[runs[r].first];
    for (size_t b = runs[r].first; b <= runs[r].last; ++b) {
      SceneBrush& brush = m_Brushes[b];
      brush.item.buffer = &m_Buffers[r];
      // Offsets are taken from the run's start: a brush at vertex 7000 in a run starting at 5000
      // gets baseVertex 2000. Its indices count from its own first vertex and rely on that.
      brush.item.baseVertex = static_cast<int32_t>(brush.firstVertex - first.firstVertex);
      brush.item.startIndex = static_cast<int32_t>(brush.firstIndex - first.firstIndex);
      BuildFadeItem(brush);
    }
  }
}

// ---- Unload ---------------------------------------------------------------------------------

void CBRG_PortalScene::ReleaseBrushes() {
  for (SceneBrush& brush : m_Brushes) {
    // A lightmap stage belongs to the lightmap list: forgotten, not released; what it displaced
    // is the brush's own and goes back to the slot to be released with the rest.
    if (brush.lightmapped != 0) {
      brush.item.textures.textures[1] = brush.displaced;
      brush.item.textures.animated[1] = brush.displacedAnimation;
      brush.item.textures.textureCount = static_cast<uint16_t>(brush.ownTextures);
    }
    if (m_pRenderer != nullptr) {
      ReleaseMaterialTextures(m_pRenderer, &brush.item.textures);
      if (brush.item.userShader != nullptr) m_pRenderer->UserShaderCache().Release(brush.item.userShader);
    }
  }
  m_Brushes.clear();
  m_BrushRecords.clear();
}

void CBRG_PortalScene::FreeCells() {
  // The squares' lists hold pointers into the cell boxes, so both go together. The zero cell count
  // is what makes the filing methods return at once afterwards.
  m_pCells.reset();
  m_CellCount = 0;
  m_pSquares.reset();
  m_SquareCount = m_Columns = m_Rows = 0;
  m_CellMarks.clear();
  m_PortalsRead = 0;
}

// The order follows who points at what: buffers and collision go before the brush data they refer
// to, and the vertex and index arrays go after the brushes. The lightmaps may go before the
// brushes, since ReleaseBrushes overwrites their slots without using them.
void CBRG_PortalScene::Unload() {
  ReleaseBuffers();
  m_Lightmaps.Clear();
  m_Collision.Clear();
  if (m_pLightmapShader != nullptr && m_pRenderer != nullptr) m_pRenderer->UserShaderCache().Release(m_pLightmapShader);
  m_pLightmapShader = nullptr;
  ReleaseBrushes();
  m_Vertices.clear();
  m_Indices.clear();
  FreeCells();
  m_VisibleOpaque.m_Count = 0;
  m_VisibleBlended.m_Count = 0;
  m_ExaminedPortals.m_Count = 0;
  m_Enclosed = 0;
  m_Loaded = 0;
  ResetColours();
  CBRG_Scene::Unload();
}

// ---- Filing ---------------------------------------------------------------------------------

void CBRG_PortalScene::GridSquareOf(const V3& point, int32_t* column, int32_t* row) const {
  // Turns a distance into a square number and clamps it to the grid, so points outside use the
  // nearest edge. With 10 columns, -0.5 squares gives 0, 2.4 gives 2 and 12.7 gives 9. The negated
  // test also sends a NaN to 0 before it could be converted to an int.
  auto clamp = [](float v, int32_t limit) {
    const float f = std::floor(v / kCellSquare);
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(limit - 1)) return std::max(0, limit - 1);
    return static_cast<int32_t>(f);
  };
  *column = clamp(point.x - m_Bounds[0], m_Columns);
  *row = clamp(point.z - m_Bounds[2], m_Rows);
}

int CBRG_PortalScene::CellContains(int32_t cell, const V3& centre, const V3& half) const {
  for (const SceneCellBox& box : m_pCells[cell].boxes) {
    if (TestBoxOverlap(centre, half, box.world, box.half)) return 1;
  }
  return 0;
}

int32_t CBRG_PortalScene::FindCameraCell(const V3& point) const {
  const V3 half{0.01f, 0.01f, 0.01f};
  // Unless the scene is enclosed, cell 0 is left out of the search and serves as the answer when
  // no other cell contains the point. In an enclosed scene 0 can mean either a match or no match.
  for (int32_t c = m_Enclosed ? 0 : 1; c < m_CellCount; ++c) {
    if (CellContains(c, point, half)) return c;
  }
  return 0;
}

int32_t CBRG_PortalScene::FindNextCameraCell(const V3& point, int32_t after) const {
  const V3 half{0.01f, 0.01f, 0.01f};
  // With after at -1 the search begins at cell 0, and passing each result back in walks through
  // the cells that hold the point. Here -1 means there are no more.
  for (int32_t c = std::max(after + 1, 0); c < m_CellCount; ++c) {
    if (CellContains(c, point, half)) return c;
  }
  return -1;
}

// Finds the cells whose boxes meet the given box, through the grid squares under it. The marks
// keep a cell from being listed twice when several of its boxes or squares match. It stops at
// kMaxCells, and a cell is marked exactly when it is listed, which MoveObject relies on
// afterwards.
int32_t CBRG_PortalScene::CollectCells(const V3& centre, const V3& half, int32_t* cells) {
  std::fill(m_CellMarks.begin(), m_CellMarks.end(), 0);
  int32_t found = 0;
  int32_t c0, r0, c1, r1;
  GridSquareOf(centre - half, &c0, &r0);
  GridSquareOf(centre + half, &c1, &r1);
  for (int32_t row = r0; row <= r1 && found < CBRG_SceneNode::kMaxCells; ++row) {
    for (int32_t column = c0; column <= c1 && found < CBRG_SceneNode::kMaxCells; ++column) {
      for (PoolNode* n = m_pSquares[row * m_Columns + column].First(); n != nullptr; n = n->next) {
        const auto* box = static_cast<const SceneCellBox*>(n->data);
        if (m_CellMarks[static_cast<size_t>(box->cell)] != 0) continue;
        if (found >= CBRG_SceneNode::kMaxCells) break;
        if (!TestBoxOverlap(centre, half, box->world, box->half)) continue;
        m_CellMarks[static_cast<size_t>(box->cell)] = 1;
        cells[found++] = box->cell;
      }
    }
  }
  return found;
}

void CBRG_PortalScene::AddObject(CBRG_SceneNode* node) {
  if (node == nullptr || m_CellCount <= 0) return;
  if (m_CellCount == 1) {
    m_pCells[0].lists[kCellNodes].PushFront(node);
    return;
  }
  if (m_pSquares == nullptr) return;
  int32_t cells[CBRG_SceneNode::kMaxCells];
  const int32_t found = CollectCells(node->m_Centre, node->m_HalfExtents, cells);
  for (int32_t i = 0; i < found; ++i) {
    m_pCells[cells[i]].lists[kCellNodes].PushFront(node);
    node->m_Cells[i] = cells[i];
  }
  // -1 ends the list for RemoveObject and MoveObject; a full list has no room for it and ends at
  // kMaxCells.
  if (found < CBRG_SceneNode::kMaxCells) node->m_Cells[found] = -1;
  node->m_CellCount = found;
}

void CBRG_PortalScene::RemoveObject(CBRG_SceneNode* node) {
  if (node == nullptr || m_CellCount <= 0) return;
  if (m_CellCount == 1) {
    UnlinkEntry(m_pCells[0].lists[kCellNodes], node);
    return;
  }
  for (int32_t i = 0; i < CBRG_SceneNode::kMaxCells; ++i) {
    const int32_t c = node->m_Cells[i];
    if (c < 0 || c >= m_CellCount) break;
    UnlinkEntry(m_pCells[c].lists[kCellNodes], node);
  }
}

void CBRG_PortalScene::MoveObject(CBRG_SceneNode* node, const V3& centre) {
  if (node == nullptr || m_CellCount < 2 || m_pSquares == nullptr) return;
  // The old cells are copied because m_Cells is overwritten below. For old cells 2 and 5 and new
  // cells 5 and 7, the node is added to 7, stays in 5 untouched and is unlinked from 2. The centre
  // is used for the search only and is not written to the node.
  int32_t old[CBRG_SceneNode::kMaxCells];
  int32_t oldCount = 0;
  for (int32_t i = 0; i < CBRG_SceneNode::kMaxCells; ++i) {
    const int32_t c = node->m_Cells[i];
    if (c < 0 || c >= m_CellCount) break;
    old[oldCount++] = c;
  }
  int32_t cells[CBRG_SceneNode::kMaxCells];
  const int32_t found = CollectCells(centre, node->m_HalfExtents, cells);
  for (int32_t i = 0; i < found; ++i) {
    if (std::find(old, old + oldCount, cells[i]) == old + oldCount) {
      m_pCells[cells[i]].lists[kCellNodes].PushFront(node);
    }
    node->m_Cells[i] = cells[i];
  }
  if (found < CBRG_SceneNode::kMaxCells) node->m_Cells[found] = -1;
  node->m_CellCount = found;
  for (int32_t i = 0; i < oldCount; ++i) {
    // The marks still describe the CollectCells call above, so no other call to it may come in
    // between.
    if (m_CellMarks[static_cast<size_t>(old[i])] == 0) UnlinkEntry(m_pCells[old[i]].lists[kCellNodes], node);
  }
}

// Unlike objects, these entries are tested against the cells directly without the grid, have no
// limit on the number of cells and get no record of them. Cell 0 is filed last. An entry that
// touches no cell is not filed, unless the scene has just one cell, which takes everything.
void CBRG_PortalScene::FileEntry(int list, void* entry, const V3& centre, const V3& half) {
  if (m_CellCount <= 0) return;
  if (m_CellCount == 1) {
    m_pCells[0].lists[list].PushBack(entry);
    return;
  }
  const int inZero = CellContains(0, centre, half);
  for (int32_t c = 1; c < m_CellCount; ++c) {
    if (CellContains(c, centre, half)) m_pCells[c].lists[list].PushBack(entry);
  }
  if (inZero) m_pCells[0].lists[list].PushBack(entry);
}

void CBRG_PortalScene::AddLight(SceneLight* light) {
  if (light == nullptr) return;
  // A light is filed by a cube around it: a range of 500 reaches 500 along each axis, while the
  // flag fixes the reach at 10 whatever the range.
  const float r = (light->m_Flags & kLightSmallBox) != 0 ? 10.0f : light->m_Range;
  FileEntry(kCellLights, light, light->m_Position, V3{r, r, r});
}

void CBRG_PortalScene::AddBillboard(CBRG_BillboardNode* billboard) {
  if (billboard == nullptr) return;
  FileEntry(kCellBillboards, billboard, billboard->m_Centre, billboard->m_HalfExtents);
}

void CBRG_PortalScene::AddSound(SceneSound* sound) {
  if (sound == nullptr) return;
  FileEntry(kCellSounds, sound, sound->position, V3{0.1f, 0.1f, 0.1f});
}

void CBRG_PortalScene::AddEvent(SceneEventObject* event) {
  if (event == nullptr) return;
  FileEntry(kCellEvents, event, event->position, V3{0.1f, 0.1f, 0.1f});
}
