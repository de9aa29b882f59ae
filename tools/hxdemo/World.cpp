#include "tools/hxdemo/World.h"

#include "tools/hxdemo/Pictures.h"

#include "tools/writers/CollisionWriters.h"
#include "tools/writers/DataWriters.h"
#include "tools/writers/EffectWriter.h"
#include "tools/writers/PlacedObjectWriters.h"
#include "tools/writers/PortalWriters.h"
#include "tools/writers/TerrainWriters.h"
#include "tools/writers/WorldWriters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace hx::demo {

namespace {

std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

using Vec = std::array<float, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale(const Vec& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// Faces of a model mesh. A face from corner `o` along `u` (its right as seen from outside) and
// `v` (its up): its normal is -(u x v), the triangles wound clockwise from outside.
struct MeshBuilder {
  data::BrmMesh mesh;
  explicit MeshBuilder(const std::string& name, int32_t material) {
    mesh.name = name;
    mesh.material = material;
  }
  void Face(const Vec& o, const Vec& u, const Vec& v, float uRepeat = 1.0f, float vRepeat = 1.0f, bool apex = false) {
    Vec n = {-(u[1] * v[2] - u[2] * v[1]), -(u[2] * v[0] - u[0] * v[2]), -(u[0] * v[1] - u[1] * v[0])};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    n = Scale(n, length > 0.0f ? 1.0f / length : 0.0f);
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    // A gable: the top corners meet halfway along u.
    const Vec corners[4] = {o, Add(o, u), apex ? Add(Add(o, Scale(u, 0.5f)), v) : Add(o, v), Add(Add(o, u), v)};
    const float uv[4][2] = {{0, vRepeat}, {uRepeat, vRepeat}, {apex ? uRepeat * 0.5f : 0.0f, 0}, {uRepeat, 0}};
    for (int i = 0; i < (apex ? 3 : 4); ++i) {
      data::BrmVertex vertex;
      for (int k = 0; k < 3; ++k) {
        vertex.position[k] = corners[i][k];
        vertex.normal[k] = n[k];
      }
      vertex.uv0[0] = vertex.uv1[0] = uv[i][0];
      vertex.uv0[1] = vertex.uv1[1] = uv[i][1];
      mesh.vertices.push_back(vertex);
    }
    for (uint32_t i : apex ? std::vector<uint32_t>{0, 2, 1} : std::vector<uint32_t>{0, 2, 1, 1, 2, 3}) mesh.indices.push_back(base + i);
  }
  // The same face seen from both sides.
  void TwoSided(const Vec& o, const Vec& u, const Vec& v) {
    Face(o, u, v);
    Face(Add(o, u), Scale(u, -1.0f), v);
  }
  // The four walls and the top of a box from (x0, y0, z0) to (x1, y1, z1); a texture repeat per
  // `tile` units.
  void Box(const Vec& lo, const Vec& hi, float tile, bool top = true) {
    const float w = hi[0] - lo[0], h = hi[1] - lo[1], d = hi[2] - lo[2];
    Face({lo[0], lo[1], lo[2]}, {w, 0, 0}, {0, h, 0}, w / tile, h / tile);
    Face({hi[0], lo[1], hi[2]}, {-w, 0, 0}, {0, h, 0}, w / tile, h / tile);
    Face({lo[0], lo[1], hi[2]}, {0, 0, -d}, {0, h, 0}, d / tile, h / tile);
    Face({hi[0], lo[1], lo[2]}, {0, 0, d}, {0, h, 0}, d / tile, h / tile);
    if (top) Face({lo[0], hi[1], lo[2]}, {w, 0, 0}, {0, 0, d}, w / tile, d / tile);
  }
  data::BrmMesh Take() {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const data::BrmVertex& v : mesh.vertices)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], v.position[k]);
        hi[k] = std::max(hi[k], v.position[k]);
      }
    for (int k = 0; k < 3; ++k) {
      mesh.centre[k] = (lo[k] + hi[k]) * 0.5f;
      mesh.half[k] = std::max((hi[k] - lo[k]) * 0.5f, 1.0f);
    }
    return std::move(mesh);
  }
};

data::BrmMaterial Textured(const std::string& texture) {
  data::BrmMaterialRecord record;
  record.textures.push_back(texture);
  return data::BrmMaterial{{record}};
}

// A model file and its level-of-detail file "<name>.blm" drawn to the end of the view.
void AddModel(std::map<std::string, std::string>* files, const std::string& name, const data::BrmModel& model) {
  (*files)[name + ".brm"] = Str(data::WriteBrm(model));
  data::BlmDesc blm;
  blm.levels = {{name + ".brm", 40000.0f}};
  (*files)[name + ".blm"] = data::WriteBlm(blm);
}


// A box of the collision chunk that stops rays and moving bodies: `lo` .. `hi` about `at`.
data::BoxDesc SolidBox(const Vec& at, const Vec& lo, const Vec& hi) {
  data::BoxDesc box;
  for (int k = 0; k < 3; ++k) {
    box.half[k] = (hi[k] - lo[k]) * 0.5f;
    box.position[k] = at[k] + (hi[k] + lo[k]) * 0.5f;
  }
  box.mask = 1;
  return box;
}

// A house under a gabled roof (ridge along x), its door in the middle of the south (-z) wall.
data::BrmModel HouseModel(const HouseSize& size) {
  const float w = size.w, d = size.d, h = size.h;
  MeshBuilder walls("walls", 0), roof("roof", 1), door("door", 2);
  walls.Box({-w / 2, -40.0f, -d / 2}, {w / 2, h, d / 2}, 200.0f, false);
  const float eave = 30.0f, rise = RoofRise(size);
  // The gables close the walls' top under the roof.
  walls.Face({-w / 2, h, d / 2}, {0, 0, -d}, {0, rise, 0}, d / 200.0f, rise / 200.0f, true);
  walls.Face({w / 2, h, -d / 2}, {0, 0, d}, {0, rise, 0}, d / 200.0f, rise / 200.0f, true);
  const float x0 = -w / 2 - eave, x1 = w / 2 + eave, z0 = -d / 2 - eave, z1 = d / 2 + eave, y0 = h - eave * 0.45f;
  roof.TwoSided({x0, y0, z0}, {x1 - x0, 0, 0}, {0, h + rise - y0, -z0});
  roof.TwoSided({x1, y0, z1}, {x0 - x1, 0, 0}, {0, h + rise - y0, -z1});
  door.Face({-45.0f, -10.0f, -d / 2 - 2.0f}, {90.0f, 0, 0}, {0, 170.0f, 0});
  data::BrmModel model;
  model.meshes = {walls.Take(), roof.Take(), door.Take()};
  model.materials = {Textured("wall.tga"), Textured("roof.tga"), Textured("door.tga")};
  return model;
}

// A placement at (x, y, z).
data::PlacedMatrix At(float x, float y, float z) { return data::PlacedMatrix::At(x, y, z); }

// Deterministic scatter: the next of a small linear congruential sequence in [0, 1).
struct Scatter {
  uint32_t state;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

// The terrain's baked shadows: each group's 512 x 512 texels (x east, y south from the group's
// north edge) lit by a low sun from the south-west; slopes turned from it are darker. Shaded in
// blocks of 4 x 4 texels (100 units), finer than the terrain's 200-unit grid.
std::vector<uint8_t> TerrainShadows(const data::TerrainMeshDesc& mesh) {
  constexpr float kGroupSize = 24000.0f, kStep = 50.0f;
  constexpr uint32_t kBlock = 4, kBlocks = 512 / kBlock;
  const float sun[3] = {-0.55f, 0.6f, -0.58f};
  const float flat = sun[1] / std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  const float origin = data::TerrainOrigin(mesh.n);
  const uint32_t perSide = static_cast<uint32_t>(mesh.n / 12);
  std::vector<uint16_t> shades(static_cast<size_t>(perSide) * perSide * kBlocks * kBlocks);
  for (uint32_t group = 0; group < perSide * perSide; ++group)
    for (uint32_t by = 0; by < kBlocks; ++by)
      for (uint32_t bx = 0; bx < kBlocks; ++bx) {
        const float wx = origin + static_cast<float>(group % perSide) * kGroupSize +
                         (static_cast<float>(bx * kBlock) + 2.0f) * kGroupSize / 512.0f;
        const float wz = origin + static_cast<float>(perSide - group / perSide) * kGroupSize -
                         (static_cast<float>(by * kBlock) + 2.0f) * kGroupSize / 512.0f;
        const float dx = mesh.heights.At(wx + kStep, wz) - mesh.heights.At(wx - kStep, wz);
        const float dz = mesh.heights.At(wx, wz + kStep) - mesh.heights.At(wx, wz - kStep);
        const float normal[3] = {-dx, 2.0f * kStep, -dz};
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        const float lit = (normal[0] * sun[0] + normal[1] * sun[1] + normal[2] * sun[2]) / length;
        // Flat ground is fully lit; the shade deepens towards a third of the light.
        const float shade = std::clamp(0.35f + 0.65f * lit / flat, 0.35f, 1.0f);
        const auto v = static_cast<uint16_t>(std::lround(shade * 31.0f));
        shades[(static_cast<size_t>(group) * kBlocks + by) * kBlocks + bx] = static_cast<uint16_t>(0x8000u | v << 10 | v << 5 | v);
      }
  data::ShadowFileDesc shadows;
  shadows.groupsPerSide = perSide;
  shadows.texel = [&shades](uint32_t group, uint32_t x, uint32_t y) {
    return shades[(static_cast<size_t>(group) * kBlocks + y / kBlock) * kBlocks + x / kBlock];
  };
  return data::WriteShadowFile(shadows);
}

// Where the village's trodden ground lies: its square and the path to it from the start.
constexpr float kSquareRadius = 1100.0f;
constexpr float kStartX = 100.0f, kStartZ = 100.0f, kPathWidth = 160.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Greenhill's gates: the way to the vale at the hill's foot and the inn's door.
constexpr GateMark kGreenhillGates[] = {{100.0f, 1500.0f, 300.0f}, {-1500.0f, 2700.0f, 90.0f}};

// The layer weights (0-15) at a world position: grass everywhere, rock on slopes and hill tops,
// earth on the village square and its path, the gate stone on the gates.
uint16_t LayerWord(const data::TerrainHeights& heights, float x, float z) {
  constexpr float kStep = 50.0f;
  const float dx = (heights.At(x + kStep, z) - heights.At(x - kStep, z)) / (2.0f * kStep);
  const float dz = (heights.At(x, z + kStep) - heights.At(x, z - kStep)) / (2.0f * kStep);
  const float slope = std::sqrt(dx * dx + dz * dz);
  const float rock = std::max(Clamp01((slope - 0.18f) / 0.2f), Clamp01((heights.At(x, z) - 1100.0f) / 300.0f));
  const float square = Clamp01((kSquareRadius - std::hypot(x - kSquareX, z - kSquareZ)) / 300.0f);
  // Distance to the path's segment.
  const float sx = kSquareX - kStartX, sz = kSquareZ - kStartZ;
  const float t = Clamp01(((x - kStartX) * sx + (z - kStartZ) * sz) / (sx * sx + sz * sz));
  const float path = Clamp01((kPathWidth - std::hypot(x - kStartX - t * sx, z - kStartZ - t * sz)) / 80.0f);
  const auto weight = [](float w) { return static_cast<uint16_t>(std::lround(w * 15.0f)); };
  uint16_t gate = 0;
  for (const GateMark& g : kGreenhillGates) gate = std::max(gate, GateStoneWeight(g, x, z));
  return static_cast<uint16_t>(0xF | weight(rock) << 4 | weight(std::max(square, path)) << 8 | gate << 12);
}

// The placed content of the landscape: models, billboard groups, effects, sounds and the boxes of
// the music areas, each written into its chunk.
struct Placed {
  std::vector<data::ModelRecordDesc> models;
  std::vector<data::BillboardGroupDesc> groups;
  std::vector<data::EffectRecordDesc> effects;
  std::vector<data::SoundRecordDesc> sounds;
  std::vector<data::BoxDesc> boxes;
};

// The mill behind the village, its tower's footprint square.
constexpr float kMillX = kSquareX - 1900.0f, kMillZ = kSquareZ + 1300.0f, kMillSide = 320.0f;

// Sound list ids of the world's sounds (source/files/SndList.txt).
constexpr uint32_t kVillageMusic = 2, kFireSound = 3, kFountainSound = 4;

// The village around its square: houses with their doors to the south, the inn (the largest,
// north of the square), a fountain in the middle, a fire, a mill behind, and the area's music.
void Village(const data::TerrainHeights& ground, std::map<std::string, std::string>* files, Placed* placed) {
  AddModel(files, "house", HouseModel(kHouse));
  AddModel(files, "inn", HouseModel(kInn));
  // A house stands on the lowest ground under its corners (its walls reach 40 below).
  const auto stand = [&ground](float x, float z, float w, float d) {
    float y = 1e30f;
    for (float dx : {-w / 2, w / 2})
      for (float dz : {-d / 2, d / 2}) y = std::min(y, ground.At(x + dx, z + dz));
    return y;
  };
  for (const VillageHouse& h : kVillageHouses) {
    data::ModelRecordDesc record;
    record.object = h.model;
    record.model = std::string(h.model) + ".blm";
    const float y = stand(h.x, h.z, h.size->w, h.size->d);
    record.world = At(h.x, y, h.z);
    placed->models.push_back(record);
    placed->boxes.push_back(SolidBox({h.x, y, h.z}, {-h.size->w / 2, -40.0f, -h.size->d / 2},
                                     {h.size->w / 2, h.size->h + RoofRise(*h.size), h.size->d / 2}));
  }

  // The fountain: a stone basin with its spray above, and the sound of water.
  constexpr Vec kBasinLo{-110.0f, -30.0f, -110.0f}, kBasinHi{110.0f, 50.0f, 110.0f};
  constexpr Vec kPillarLo{-20.0f, 50.0f, -20.0f}, kPillarHi{20.0f, 130.0f, 20.0f};
  MeshBuilder basin("basin", 0);
  basin.Box(kBasinLo, kBasinHi, 100.0f);
  basin.Box(kPillarLo, kPillarHi, 100.0f);
  data::BrmModel basinModel;
  basinModel.meshes = {basin.Take()};
  basinModel.materials = {Textured("stone.tga")};
  AddModel(files, "fountain", basinModel);
  const float squareY = ground.At(kSquareX, kSquareZ);
  placed->boxes.push_back(SolidBox({kSquareX, squareY, kSquareZ}, kBasinLo, kBasinHi));
  placed->boxes.push_back(SolidBox({kSquareX, squareY, kSquareZ}, kPillarLo, kPillarHi));
  data::ModelRecordDesc fountain;
  fountain.object = "fountain";
  fountain.model = "fountain.blm";
  fountain.world = At(kSquareX, squareY, kSquareZ);
  placed->models.push_back(fountain);
  data::EffectRecordDesc spray;
  spray.name = "fountain spray";
  spray.file = "fountain.vfx";
  spray.world = At(kSquareX, squareY + 130.0f, kSquareZ);
  placed->effects.push_back(spray);
  data::SoundRecordDesc water;
  water.world = At(kSquareX, squareY + 100.0f, kSquareZ);
  water.soundId = kFountainSound;
  water.flags = 1;  // looping
  placed->sounds.push_back(water);

  // A fire on the square's south-east edge, by the path, and its crackle.
  const float fireX = kSquareX + 650.0f, fireZ = kSquareZ - 600.0f;
  data::EffectRecordDesc fire;
  fire.name = "fire";
  fire.file = "fire.vfx";
  fire.world = At(fireX, ground.At(fireX, fireZ), fireZ);
  placed->effects.push_back(fire);
  data::SoundRecordDesc crackle;
  crackle.world = fire.world;
  crackle.soundId = kFireSound;
  crackle.flags = 1;
  placed->sounds.push_back(crackle);

  // The village's music plays inside this box.
  data::BoxDesc area;
  area.id = 1;
  area.half[0] = 1800.0f;
  area.half[1] = 2000.0f;
  area.half[2] = 1800.0f;
  area.position[0] = kSquareX;
  area.position[1] = squareY;
  area.position[2] = kSquareZ + 300.0f;
  area.mask = 0x20;  // a music area
  area.value = kVillageMusic;
  placed->boxes.push_back(area);
}

// The mill behind the village: a stone tower under a roof and four sails turning on their hub
// (an animated object: the sails are skinned to a bone that turns a quarter round a clip).
void Mill(const data::TerrainHeights& ground, std::map<std::string, std::string>* files, Placed* placed) {
  constexpr float kTower = 700.0f, kHubY = 640.0f, kHubZ = -190.0f, kSail = 380.0f, kSailWidth = 90.0f;
  MeshBuilder tower("tower", 0), cap("cap", 1);
  constexpr Vec kTowerLo{-kMillSide / 2, -60.0f, -kMillSide / 2}, kTowerHi{kMillSide / 2, kTower + 200.0f, kMillSide / 2};
  tower.Box(kTowerLo, {kTowerHi[0], kTower, kTowerHi[2]}, kMillSide / 2, false);
  cap.TwoSided({-200.0f, kTower - 20.0f, -200.0f}, {400.0f, 0, 0}, {0, 220.0f, 200.0f});
  cap.TwoSided({200.0f, kTower - 20.0f, 200.0f}, {-400.0f, 0, 0}, {0, 220.0f, -200.0f});
  cap.Face({-160.0f, kTower, 160.0f}, {0, 0, -320.0f}, {0, 200.0f, 0}, 1.0f, 1.0f, true);
  cap.Face({160.0f, kTower, -160.0f}, {0, 0, 320.0f}, {0, 200.0f, 0}, 1.0f, 1.0f, true);
  data::BrmModel towerModel;
  towerModel.meshes = {tower.Take(), cap.Take()};
  towerModel.materials = {Textured("stone.tga"), Textured("roof.tga")};
  AddModel(files, "mill", towerModel);

  MeshBuilder sails("sails", 0);
  for (int i = 0; i < 4; ++i) {
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 2.0f, c = std::cos(a), s = std::sin(a);
    // Along the arm from the hub, the arm's width across it, in the plane z = kHubZ.
    const Vec along = {c * kSail, s * kSail, 0.0f}, across = {-s * kSailWidth, c * kSailWidth, 0.0f};
    const Vec foot = {c * 40.0f - across[0] * 0.5f, kHubY + s * 40.0f - across[1] * 0.5f, kHubZ};
    sails.TwoSided(foot, across, along);
  }
  data::BrmMesh sailMesh = sails.Take();
  sailMesh.palette = {1};
  data::BrmInfluence hub;
  hub.weights[0] = 1.0f;
  sailMesh.influences.assign(sailMesh.vertices.size(), hub);
  data::BrmModel sailModel;
  sailModel.meshes = {sailMesh};
  sailModel.materials = {Textured("sail.tga")};
  (*files)["sails.brm"] = Str(data::WriteBrm(sailModel));
  // Root and hub; the clip turns the hub a quarter round about z in 2 s.
  data::BrgaBone root, hubBone;
  root.name = "root";
  hubBone.name = "hub";
  hubBone.parent = 0;
  hubBone.position[1] = kHubY;
  hubBone.position[2] = kHubZ;
  hubBone.bind[13] = -kHubY;
  hubBone.bind[14] = -kHubZ;
  const data::BrgaClip turn{"turn", 41, 50, 0};
  data::BrgaFile skeleton = data::MakeBrga({root, hubBone}, {turn}, [](uint32_t bone, uint32_t, const data::BrgaClip& clip) {
    return bone == 0 ? data::ConstantBlock(clip, 0.0f, 0.0f, 0.0f) : data::ConstantBlock(clip, 0.0f, kHubY, kHubZ);
  });
  for (uint32_t f = 0; f < turn.frameCount; ++f) {
    const float half = static_cast<float>(f) / static_cast<float>(turn.frameCount - 1) * std::numbers::pi_v<float> / 4.0f;
    float* q = &skeleton.blocks[1][0].rotations[f * 4];
    q[0] = 0.0f;
    q[1] = 0.0f;
    q[2] = std::sin(half);
    q[3] = std::cos(half);
  }
  (*files)["sails.bra"] = Str(data::WriteBrga(skeleton));

  const float x = kMillX, z = kMillZ;
  data::ModelRecordDesc millRecord;
  millRecord.object = "mill";
  millRecord.model = "mill.blm";
  millRecord.world = At(x, ground.At(x, z), z);
  placed->models.push_back(millRecord);
  // The tower up to its cap's ridge stops the way; the sails turn free above.
  placed->boxes.push_back(SolidBox({x, ground.At(x, z), z}, kTowerLo, kTowerHi));
  data::ModelRecordDesc sailRecord;
  sailRecord.object = "mill sails";
  sailRecord.model = "sails.brm";
  sailRecord.anim = "sails.bra";
  sailRecord.flags = 0x2;  // animated
  sailRecord.world = millRecord.world;
  placed->models.push_back(sailRecord);
}

// The lake in the hollow east of the start: one level surface (a water object) whose edges lie
// under the banks.
constexpr float kLakeX = 6000.0f, kLakeZ = 1500.0f, kLakeHalf = 1900.0f;
float LakeLevel(const data::TerrainHeights& ground) { return ground.At(kLakeX, kLakeZ) + 50.0f; }

void Lake(const data::TerrainHeights& ground, std::map<std::string, std::string>* files, Placed* placed) {
  MeshBuilder surface("lake", 0);
  surface.Face({-kLakeHalf, 0.0f, -kLakeHalf}, {2 * kLakeHalf, 0, 0}, {0, 0, 2 * kLakeHalf}, 8.0f, 8.0f);
  data::BrmModel model;
  model.meshes = {surface.Take()};
  model.materials = {Textured("water.tga")};
  AddModel(files, "lake", model);
  data::ModelRecordDesc lake;
  lake.object = "lake";
  lake.model = "lake.blm";
  lake.flags = 0x10;  // water
  lake.world = At(kLakeX, LakeLevel(ground), kLakeZ);
  placed->models.push_back(lake);
}

// Trees round the lake, on the slopes and behind the village, and grass tufts along the path and
// over the meadow by the start: swaying two-sided billboards in groups.
void Vegetation(const data::TerrainHeights& ground, Placed* placed) {
  const float lake = LakeLevel(ground);
  // Trees keep off the houses round the square and the meadow before the start (the view from
  // there stays open), grass only off the square's trodden earth.
  const auto open = [&](float x, float z, float clearance) {
    if (ground.At(x, z) < lake + 15.0f) return false;  // in the lake
    if (clearance > 0.0f && std::hypot(x - kStartX, z - kStartZ) < 3500.0f) return false;
    if (std::hypot(x - kSquareX, z - kSquareZ) < kSquareRadius + clearance * 5.0f) return false;  // the village
    const float sx = kSquareX - kStartX, sz = kSquareZ - kStartZ;
    const float t = Clamp01(((x - kStartX) * sx + (z - kStartZ) * sz) / (sx * sx + sz * sz));
    return std::hypot(x - kStartX - t * sx, z - kStartZ - t * sz) > kPathWidth + clearance;  // the path
  };
  // Trees are two quads crossed, so that they show from every side.
  const auto group = [&](const std::string& name, const std::string& texture, uint32_t seed, int count, float cx, float cz,
                         float spread, float size, float sizeRange, float clearance) {
    data::BillboardGroupDesc g;
    g.name = name;
    g.texture = texture;
    g.shader = "foliage.ush";
    g.flags = 0x1 | 0x2;  // two-sided, swaying
    Scatter scatter{seed};
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0, tries = 0; i < count && tries < count * 20; ++tries) {
      const float x = cx + (scatter.Next() * 2.0f - 1.0f) * spread, z = cz + (scatter.Next() * 2.0f - 1.0f) * spread;
      const float s = size + scatter.Next() * sizeRange;
      if (!open(x, z, clearance)) continue;
      // The quad's foot sinks a little into the ground so slopes show no gap.
      const float y = ground.At(x, z) - s * 0.05f;
      g.quads.push_back(data::QuadDesc{x - s / 2, y, z, s});
      if (clearance > 0.0f) g.quads.push_back(data::QuadDesc{x, y, z - s / 2, s, 0xFFFFFFFFu, true});
      for (const Vec& p : {Vec{x - s / 2, y, z - s / 2}, Vec{x + s / 2, y + s, z + s / 2}})
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], p[k]);
          hi[k] = std::max(hi[k], p[k]);
        }
      ++i;
    }
    for (int k = 0; k < 3; ++k) {
      g.centre[k] = (lo[k] + hi[k]) * 0.5f;
      g.half[k] = std::max((hi[k] - lo[k]) * 0.5f, 50.0f);
    }
    placed->groups.push_back(g);
  };
  group("lake trees", "tree.tga", 11, 60, kLakeX, kLakeZ, 3200.0f, 420.0f, 260.0f, 200.0f);
  group("village trees", "tree.tga", 23, 50, kSquareX - 300.0f, kSquareZ + 1500.0f, 3000.0f, 450.0f, 300.0f, 200.0f);
  group("hill trees", "tree.tga", 37, 60, -2000.0f, -4000.0f, 6000.0f, 400.0f, 300.0f, 200.0f);
  group("meadow grass", "tuft.tga", 41, 400, kStartX + 800.0f, kStartZ + 900.0f, 1500.0f, 24.0f, 16.0f, 0.0f);
  group("lakeside grass", "tuft.tga", 53, 300, kLakeX - 1500.0f, kLakeZ - 200.0f, 1400.0f, 24.0f, 16.0f, 0.0f);
  group("village grass", "tuft.tga", 67, 300, kSquareX, kSquareZ, 2600.0f, 24.0f, 16.0f, 0.0f);
}

// The fire: flames rising and shrinking from a bed of embers, its scorch mark a ground decal laid
// each cycle with a burst of sparks. The fountain: drops thrown up and falling back.
void Effects(std::map<std::string, std::string>* files) {
  data::BrfxElement flames;
  flames.kind = 4;
  flames.name = "flames";
  flames.texture = "fire.tga";
  flames.shader = "flame.ush";
  flames.frameCount = 1;
  flames.frameSize = 32;
  flames.params.particleCount = 30;
  flames.params.elevationSpread = 0.5f;
  flames.params.azimuthSpread = 0.5f;
  flames.params.speed = 90.0f;
  flames.params.lifeBase = 1.2f;
  flames.params.lifeRange = 0.6f;
  flames.params.sizeBase = 36.0f;
  flames.params.sizeRange = 20.0f;
  flames.params.spawnSpread = 50.0f;
  flames.params.flags = 0x4;  // recycled
  flames.params.acceleration[1] = 40.0f;
  data::BrfxFile fire;
  fire.flags = 1;  // loops: a placed effect that does not is taken out of the scene after one cycle
  fire.duration = 30.0f;
  fire.radius = 200.0f;
  fire.elements = {flames};
  // Decal type 0 (Decal.txt) where the fire stands, a second into each cycle (a key at the
  // cycle's very start fires in the first cycle only: a later cycle starts between two frames).
  data::EventKeyRecord scorch;
  scorch.id = 385;
  scorch.time = 1.0f;
  // With the mark, a burst of sparks (effect 1 of "VFXList.txt"): a timed effect of its own.
  data::EventKeyRecord burst;
  burst.id = 256;
  burst.params[0] = 1;
  burst.time = 1.0f;
  fire.events = std::vector<data::EventTrackRecord>(1, data::EventTrackRecord{scorch, burst});
  (*files)["fire.vfx"] = Str(data::WriteBrfx(fire));

  // The sparks: a dozen small bright flakes thrown up once, gone within a second and a half.
  data::BrfxElement flakes = flames;
  flakes.name = "sparks";
  flakes.params.particleCount = 12;
  flakes.params.flags = 0;  // each born once
  flakes.params.elevationSpread = 0.3f;
  flakes.params.speed = 260.0f;
  flakes.params.lifeBase = 0.8f;
  flakes.params.lifeRange = 0.4f;
  flakes.params.sizeBase = 8.0f;
  flakes.params.sizeRange = 4.0f;
  flakes.params.spawnSpread = 30.0f;
  flakes.params.acceleration[1] = -120.0f;
  data::BrfxFile sparks;
  sparks.duration = 1.5f;
  sparks.radius = 200.0f;
  sparks.elements = {flakes};
  (*files)["sparks.vfx"] = Str(data::WriteBrfx(sparks));

  data::BrfxElement drops = flames;
  drops.name = "drops";
  drops.texture = "drop.tga";
  drops.params.particleCount = 60;
  drops.params.elevationSpread = 0.35f;
  drops.params.azimuthSpread = 0.35f;
  drops.params.speed = 380.0f;
  drops.params.lifeBase = 1.1f;
  drops.params.lifeRange = 0.3f;
  drops.params.sizeBase = 24.0f;
  drops.params.sizeRange = 10.0f;
  drops.params.spawnSpread = 10.0f;
  drops.params.acceleration[1] = -650.0f;
  data::BrfxFile fountain;
  fountain.flags = 1;  // loops
  fountain.duration = 30.0f;
  fountain.radius = 300.0f;
  fountain.elements = {drops};
  (*files)["fountain.vfx"] = Str(data::WriteBrfx(fountain));
}

// The inn's interior, a portal scene with an outside: cell 0 is the open air before the inn's
// front (its ground and front wall), cell 1 the taproom behind the door, the doorway the portal
// between them. A table and a hearth with its fire stand in the room.
constexpr float kRoomHalfWidth = 400.0f, kRoomDepth = 800.0f, kRoomHeight = 320.0f, kDoorHalf = 70.0f, kDoorHeight = 210.0f;

// A quad from its corners clockwise as seen from the front, its normal and texture repeats.
data::BrushDesc Panel(const std::array<std::array<float, 3>, 4>& corners, const Vec& normal, const std::string& texture,
                      float uRepeat, float vRepeat) {
  data::BrushDesc b = data::BrushDesc::Quad(corners, texture);
  for (data::BrushVertex& v : b.vertices) {
    for (int k = 0; k < 3; ++k) v.normal[k] = normal[k];
    v.uv0[0] *= uRepeat;
    v.uv0[1] *= vRepeat;
  }
  return b;
}

// A wall across z at `z` from x0 to x1 (x0 < x1) with the doorway cut out, seen from `facing` (-1 or 1 z).
std::vector<data::BrushDesc> DoorWall(float z, float facing, const std::string& texture) {
  std::vector<data::BrushDesc> out;
  const auto piece = [&](float x0, float x1, float y0, float y1) {
    // Clockwise from the front: seen from -z the x axis runs right, from +z left.
    const float l = facing < 0 ? x0 : x1, r = facing < 0 ? x1 : x0;
    out.push_back(Panel({{{l, y1, z}, {r, y1, z}, {r, y0, z}, {l, y0, z}}}, {0, 0, facing}, texture, std::abs(x1 - x0) / 200.0f,
                        (y1 - y0) / 200.0f));
  };
  piece(-kRoomHalfWidth, -kDoorHalf, 0.0f, kRoomHeight);
  piece(kDoorHalf, kRoomHalfWidth, 0.0f, kRoomHeight);
  piece(-kDoorHalf, kDoorHalf, kDoorHeight, kRoomHeight);
  return out;
}

// The way out before the inn: its gate's circle of stone, a little above the ground.
constexpr GateMark kInnExit = {0.0f, -1000.0f, 300.0f};

// A flat disc facing up over the gate's circle: a fan of triangles wound clockwise from above,
// the texture repeated every 75 units.
data::BrushDesc GateDisc(const GateMark& gate, float y) {
  constexpr int kSides = 24;
  constexpr float kRepeat = 75.0f;
  data::BrushDesc b;
  const auto vertex = [&](float x, float z) {
    data::BrushVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[1] = 1.0f;
    v.uv0[0] = v.uv1[0] = (x - gate.x) / kRepeat;
    v.uv0[1] = v.uv1[1] = (gate.z - z) / kRepeat;
    b.vertices.push_back(v);
  };
  vertex(gate.x, gate.z);
  for (int k = 0; k < kSides; ++k) {
    const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / kSides;
    vertex(gate.x + gate.radius * std::cos(a), gate.z + gate.radius * std::sin(a));
  }
  for (int k = 0; k < kSides; ++k)
    for (int i : {0, 1 + (k + 1) % kSides, 1 + k}) b.indices.push_back(static_cast<uint16_t>(i));
  b.textures[0] = kGateStone;
  return b;
}

void BuildInterior(const data::EnvironmentDesc& env, std::map<std::string, std::string>* files) {
  const float w = kRoomHalfWidth, d = kRoomDepth, h = kRoomHeight;
  std::vector<data::BrushDesc> outside, room;
  // Outside: the ground before the inn, the way out's stone and the inn's front wall. The stone
  // stays out of the collision: the ground under it carries the character.
  outside.push_back(Panel({{{-2000, 0, 0}, {2000, 0, 0}, {2000, 0, -2000}, {-2000, 0, -2000}}}, {0, 1, 0}, "layergrass.tga", 20, 10));
  outside.push_back(GateDisc(kInnExit, 2.0f));
  const size_t exitStone = outside.size() - 1;
  for (data::BrushDesc& b : DoorWall(-2.0f, -1.0f, "wall.tga")) outside.push_back(b);
  // The roof over the front wall and the room, facing up, its eaves past the walls: the weather's
  // fall, which meets only faces turned towards it, stops on it rather than passing the ceiling
  // into the room (or slipping past a roof edge that ends on a wall's line).
  constexpr float kEaves = 30.0f;
  const float e = w + kEaves;
  outside.push_back(Panel({{{-e, h, d + kEaves}, {e, h, d + kEaves}, {e, h, -kEaves}, {-e, h, -kEaves}}}, {0, 1, 0}, "roof.tga",
                          4, 4));
  // The taproom: floor, ceiling, the three walls and the inner face of the front.
  room.push_back(Panel({{{-w, 0, d}, {w, 0, d}, {w, 0, 0}, {-w, 0, 0}}}, {0, 1, 0}, "floor.tga", 4, 4));
  room.push_back(Panel({{{-w, h, 0}, {w, h, 0}, {w, h, d}, {-w, h, d}}}, {0, -1, 0}, "floor.tga", 4, 4));
  room.push_back(Panel({{{-w, h, d}, {w, h, d}, {w, 0, d}, {-w, 0, d}}}, {0, 0, -1}, "plaster.tga", 4, 1.6f));
  room.push_back(Panel({{{-w, h, 0}, {-w, h, d}, {-w, 0, d}, {-w, 0, 0}}}, {1, 0, 0}, "plaster.tga", 4, 1.6f));
  room.push_back(Panel({{{w, h, d}, {w, h, 0}, {w, 0, 0}, {w, 0, d}}}, {-1, 0, 0}, "plaster.tga", 4, 1.6f));
  for (data::BrushDesc& b : DoorWall(0.0f, 1.0f, "plaster.tga")) room.push_back(b);
  const float table[3] = {-180.0f, 40.0f, 420.0f}, tableHalf[3] = {120.0f, 40.0f, 70.0f};
  room.push_back(data::BrushDesc::Box(table, tableHalf, "door.tga"));
  const float hearth[3] = {w - 60.0f, 60.0f, 560.0f}, hearthHalf[3] = {60.0f, 60.0f, 140.0f};
  room.push_back(data::BrushDesc::Box(hearth, hearthHalf, "stone.tga"));

  data::BrushObjectDesc object;
  object.name = "inn";
  object.brushes = outside;
  object.brushes.insert(object.brushes.end(), room.begin(), room.end());
  data::CellDesc air, taproom;
  air.name = "outside";
  air.boxes = {data::CellBoxDesc{{0.0f, 1000.0f, -1000.0f}, {2000.0f, 1000.0f, 1000.0f}, 0.0f}};
  taproom.name = "taproom";
  taproom.boxes = {data::CellBoxDesc{{0.0f, h / 2, d / 2}, {w, h / 2, d / 2}, 0.0f}};
  for (int32_t i = 0; i < static_cast<int32_t>(object.brushes.size()); ++i)
    (i < static_cast<int32_t>(outside.size()) ? air : taproom).brushes.push_back(i);

  // Collision: every cell of the grid holds the faces of the ground, the floor and the walls.
  data::CollisionChunkDesc collision;
  collision.cellSize = 500.0f;
  collision.columns = 8;
  collision.rows = 6;
  collision.originX = -2000.0f;
  collision.originZ = -2000.0f;
  std::vector<data::CollisionChunkDesc::Ref> refs;
  for (size_t b = 0; b < object.brushes.size(); ++b)
    for (size_t f = 0; b != exitStone && f < object.brushes[b].indices.size() / 3; ++f)
      refs.push_back({static_cast<uint16_t>(b), static_cast<uint16_t>(f)});
  collision.cells.assign(static_cast<size_t>(collision.columns * collision.rows), refs);

  // The hearth's fire.
  data::EffectRecordDesc fire;
  fire.name = "hearth fire";
  fire.file = "fire.vfx";
  fire.world = At(hearth[0] - 20.0f, 2.0f * hearthHalf[1], hearth[2]);

  // The taproom's lights (no baked lighting): the hearth's glow and a lamp over the room, each
  // filed into the cells its range reaches and chosen by the light selector.
  data::LightDesc glow, lamp;
  const float glowAt[3] = {hearth[0] - 60.0f, 150.0f, hearth[2]}, lampAt[3] = {0.0f, h - 30.0f, d * 0.45f};
  const float glowColour[3] = {0.45f, 0.3f, 0.18f}, lampColour[3] = {0.45f, 0.45f, 0.45f};
  for (int k = 0; k < 3; ++k) {
    glow.position[k] = glowAt[k];
    glow.diffuse[k] = glow.specular[k] = glowColour[k];
    glow.ambient[k] = glowColour[k] * 0.3f;
    lamp.position[k] = lampAt[k];
    lamp.diffuse[k] = lamp.specular[k] = lampColour[k];
    lamp.ambient[k] = lampColour[k] * 0.3f;
  }
  glow.range = 400.0f;
  lamp.range = 900.0f;
  for (data::LightDesc* light : {&glow, &lamp}) {
    light->flags = 1;  // the attenuation below
    light->attenuation[0] = 1.0f;
    light->attenuation[1] = 0.001f;
    light->attenuation[2] = 0.0f;
  }

  data::SceneFileDesc scene;
  scene.kind = 1;
  for (int k = 0; k < 3; ++k) {
    scene.boundsMin[k] = -2000.0f;
    scene.boundsMax[k] = 2000.0f;
  }
  scene.chunks = {{0, data::WriteEnvironmentChunk(env, 15)},
                  {2, data::WriteLightChunk({glow, lamp}, scene.version)},
                  {4, data::WriteBrushChunk({object})},
                  {5, data::WriteCellChunk({air, taproom})},
                  {7, data::WritePortalChunk({data::PortalDesc::AcrossZ(0, 1, 0.0f, -kDoorHalf, kDoorHalf, 0.0f, kDoorHeight)})},
                  {9, data::WriteEffectChunk({fire})},
                  {11, collision.Write()}};
  (*files)[kInteriorSceneFile] = Str(data::WriteSceneFile(scene));
  // No baked lighting: the brushes show their textures as they are.
  data::LightmapFileDesc lightmaps;
  (*files)[std::string(kInteriorSceneFile).substr(0, std::string(kInteriorSceneFile).rfind('.')) + ".LMP"] =
      data::WriteLightmapFile(lightmaps);
}

}  // namespace

uint16_t GateStoneWeight(const GateMark& gate, float x, float z) {
  constexpr float kRim = 60.0f;
  const float inside = (gate.radius + kRim - std::hypot(x - gate.x, z - gate.z)) / (2.0f * kRim);
  return static_cast<uint16_t>(std::lround(Clamp01(inside) * 15.0f));
}

// The mesh of the game-object list's only type: a wooden crate, 60 units a side, standing on its
// origin, that the zone places where an object lies in the world.
void GameObjectModel(std::map<std::string, std::string>* files) {
  MeshBuilder crate("crate", 0);
  crate.Box({-30.0f, 0.0f, -30.0f}, {30.0f, 60.0f, 30.0f}, 60.0f);
  data::BrmModel model;
  model.meshes = {crate.Take()};
  model.materials = {Textured("door.tga")};
  (*files)["g.msh"] = Str(data::WriteBrm(model));
}

// A number of a scene's section of the map data ("[Scene<n>]", "<key>=<value>" lines); false when
// the section or the key is missing or the value is no number.
bool MapDataValue(const std::string& maps, uint32_t scene, const std::string& key, std::string* value) {
  const size_t section = maps.find("[Scene" + std::to_string(scene) + "]");
  if (section == std::string::npos) return false;
  const size_t next = maps.find("\n[", section);
  const size_t at = maps.find("\n" + key + "=", section);
  if (at == std::string::npos || at > next) return false;
  const size_t from = at + key.size() + 2;
  *value = maps.substr(from, maps.find_first_of("\r\n", from) - from);
  return !value->empty();
}

// Greenhill's map picture (the map window's and the radar's), drawn from the layout itself: grass
// lighter with height, rock, the earth of the square and the path to it, the lake's water, the
// roofs of the houses and the mill, and each gate's amber mark with a dark rim; north (+z) up,
// spanning the scene's MinX..MaxX and MinY..MaxY of the map data, written under its MapName.
bool MapPicture(const data::TerrainHeights& ground, uint32_t scene, std::map<std::string, std::string>* files,
                std::string* error) {
  const std::string& maps = (*files)["HXOMapData.dat"];
  std::string name, text[4];
  const char* keys[4] = {"MinX", "MaxX", "MinY", "MaxY"};
  float bound[4];
  if (!MapDataValue(maps, scene, "MapName", &name)) return *error = "HXOMapData.dat: scene " + std::to_string(scene) + " has no MapName", false;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    if (!MapDataValue(maps, scene, keys[i], &text[i]) || (bound[i] = std::strtof(text[i].c_str(), &end), *end != '\0'))
      return *error = "HXOMapData.dat: scene " + std::to_string(scene) + " has no number " + keys[i], false;
  }
  if (!(bound[1] > bound[0]) || !(bound[3] > bound[2])) return *error = "HXOMapData.dat: scene " + std::to_string(scene) + " has empty bounds", false;
  constexpr int32_t kSize = 256;
  const float spanX = bound[1] - bound[0], spanZ = bound[3] - bound[2];
  const auto mix = [](uint32_t a, uint32_t b, float t) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
      out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * Clamp01(t))) << shift;
    }
    return out;
  };
  const float lake = LakeLevel(ground);
  Picture picture(kSize, kSize);
  for (int32_t v = 0; v < kSize; ++v)
    for (int32_t u = 0; u < kSize; ++u) {
      const float x = bound[0] + (static_cast<float>(u) + 0.5f) * spanX / kSize;
      const float z = bound[3] - (static_cast<float>(v) + 0.5f) * spanZ / kSize;
      const float height = ground.At(x, z);
      const uint16_t word = LayerWord(ground, x, z);
      uint32_t c = mix(0xFF2E5A32, 0xFF4A7A3A, height / 1000.0f);
      c = mix(c, 0xFF8A8678, static_cast<float>(word >> 4 & 0xF) / 15.0f);   // rock
      c = mix(c, 0xFFA88452, static_cast<float>(word >> 8 & 0xF) / 15.0f);   // earth
      c = mix(c, 0xFFB8B0A0, static_cast<float>(word >> 12 & 0xF) / 15.0f);  // gate stone
      if (std::fabs(x - kLakeX) < kLakeHalf && std::fabs(z - kLakeZ) < kLakeHalf && height < lake) c = 0xFF3A6EB4;
      for (const VillageHouse& h : kVillageHouses)
        if (std::fabs(x - h.x) < h.size->w / 2 && std::fabs(z - h.z) < h.size->d / 2) c = 0xFFB04A36;
      if (std::fabs(x - kMillX) < kMillSide / 2 && std::fabs(z - kMillZ) < kMillSide / 2) c = 0xFF7A6A5A;
      picture.Fill(u, v, u + 1, v + 1, c);
    }
  for (const GateMark& g : kGreenhillGates) {
    const auto u = static_cast<int32_t>((g.x - bound[0]) / spanX * kSize), v = static_cast<int32_t>((bound[3] - g.z) / spanZ * kSize);
    picture.Fill(u - 2, v - 2, u + 3, v + 3, 0xFFF0B030);
    picture.Frame(u - 2, v - 2, u + 3, v + 3, 0xFF3A2008);
  }
  picture.Frame(0, 0, kSize, kSize, 0xFF8CA0C8, 2);
  (*files)[name] = picture.FileImage(name);
  return true;
}

bool BuildWorld(std::map<std::string, std::string>* files, std::string* error) {
  GameObjectModel(files);
  data::TerrainMeshDesc mesh;
  mesh.n = 24;
  mesh.heights.shape = data::TerrainHeights::kHill;
  mesh.heights.base = 0.0f;
  // A hill ahead of the start (100, 100): the ground there stays at the foot, where the
  // character stands.
  mesh.heights.peak = 1500.0f;
  mesh.heights.cx = 0.0f;
  mesh.heights.cz = 6000.0f;
  mesh.heights.radius = 2500.0f;
  // Hills on either side and behind, a saddle between two of them and a hollow on the right: the
  // ground around the start stays level.
  mesh.heights.bumps = {{-9000.0f, 4000.0f, 3000.0f, 900.0f},   {9500.0f, 5500.0f, 3200.0f, 1200.0f},
                        {-7000.0f, -8000.0f, 3500.0f, 800.0f},  {7500.0f, -9000.0f, 3000.0f, 1000.0f},
                        {-14000.0f, 13000.0f, 4000.0f, 1800.0f}, {15000.0f, 14000.0f, 4500.0f, 2000.0f},
                        {6000.0f, 1500.0f, 1800.0f, -220.0f}};
  // Layered: grass under everything, rock, earth and the gates' stone blended over it by the layer
  // file beside the mesh, each listed on the patches where it weighs.
  mesh.version = 101;
  mesh.layerRecords = {{"layergrass.tga", 4.0f}, {"rock.tga", 3.0f}, {"dirt.tga", 4.0f}, {kGateStone, 8.0f}};
  const std::vector<uint8_t> layerFile = data::WriteLayerFileOver(mesh, [&mesh](float x, float z) { return LayerWord(mesh.heights, x, z); });
  data::ListWeightedLayers(&mesh, layerFile);
  (*files)["demo.ter"] = Str(data::WriteTerrainMesh(mesh));
  (*files)["demo.TLA"] = Str(layerFile);
  (*files)[std::string(kDemoSceneFile).substr(0, std::string(kDemoSceneFile).rfind('.')) + ".SHA"] = Str(TerrainShadows(mesh));
  (*files)["demotiles.txt"] = data::WriteTileSetList({{"grass.tga", {1, 2, 3, 4}}, {"meadow.tga", {5, 6, 7, 8}}});

  data::EnvironmentDesc env;
  env.skyNames[0] = "sky.tga";
  env.skyNames[1] = "sun.tga";
  env.skyNames[2] = "moon.tga";
  env.skyNames[3] = "star.tga";
  env.mesh = "";
  // No fog type of the list: the distance fog takes the day's fog colour (track 6), the colour the
  // sky's skirt fades into at the horizon.
  env.fogId = 0;
  // The day (keys in seconds of the day): the daytime colours hold from 9 to 15 o'clock; dawn (6) and dusk (18) redden the
  // sky and the light; the night (21 to 3) is dark blue under a pale moon.
  struct Phase {
    float dawn[3], day[3], dusk[3], night[3];
  };
  const auto track = [](const Phase& p) {
    const auto key = [](float h, const float c[3]) { return data::DayKeyDesc{h * 3600.0f, c[0], c[1], c[2]}; };
    return std::vector<data::DayKeyDesc>{key(0.0f, p.night), key(3.0f, p.night), key(6.0f, p.dawn), key(9.0f, p.day),
                                         key(15.0f, p.day),  key(18.0f, p.dusk), key(21.0f, p.night), key(24.0f, p.night)};
  };
  env.tracks[7] = track({{0.5f, 0.4f, 0.4f}, {0.55f, 0.55f, 0.6f}, {0.5f, 0.4f, 0.38f}, {0.12f, 0.14f, 0.24f}});  // ambient
  env.tracks[0] = track({{0.9f, 0.6f, 0.4f}, {0.8f, 0.8f, 0.75f}, {0.9f, 0.5f, 0.3f}, {0.05f, 0.05f, 0.1f}});    // sun
  env.tracks[1] = track({{0.2f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.3f}, {0.35f, 0.38f, 0.5f}});     // moon
  // Sky: zenith, the three rings down to the horizon, and the fog at the horizon.
  env.tracks[2] = track({{0.3f, 0.32f, 0.55f}, {0.25f, 0.44f, 0.75f}, {0.22f, 0.2f, 0.45f}, {0.02f, 0.03f, 0.1f}});
  env.tracks[3] = track({{0.5f, 0.42f, 0.55f}, {0.35f, 0.55f, 0.85f}, {0.45f, 0.3f, 0.45f}, {0.03f, 0.05f, 0.14f}});
  env.tracks[4] = track({{0.75f, 0.55f, 0.5f}, {0.5f, 0.68f, 0.9f}, {0.7f, 0.42f, 0.35f}, {0.04f, 0.07f, 0.18f}});
  env.tracks[5] = track({{0.95f, 0.65f, 0.4f}, {0.63f, 0.78f, 0.94f}, {0.9f, 0.5f, 0.28f}, {0.05f, 0.08f, 0.2f}});
  env.tracks[6] = track({{0.8f, 0.6f, 0.5f}, {0.7f, 0.8f, 0.9f}, {0.7f, 0.45f, 0.35f}, {0.05f, 0.07f, 0.15f}});
  env.tracks[8] = track({{0.8f, 0.7f, 0.6f}, {0.88f, 0.88f, 0.88f}, {0.8f, 0.6f, 0.5f}, {0.15f, 0.15f, 0.25f}});
  Placed placed;
  Village(mesh.heights, files, &placed);
  Mill(mesh.heights, files, &placed);
  Lake(mesh.heights, files, &placed);
  if (!MapPicture(mesh.heights, 1, files, error)) return false;
  Vegetation(mesh.heights, &placed);
  Effects(files);
  data::SceneFileDesc scene;
  scene.chunks = {{0, data::WriteEnvironmentChunk(env, 15)},
                  {1, data::WriteTerrainChunk("demo.ter", "demotiles.txt")},
                  {3, data::WriteBoxChunk(placed.boxes)},
                  {6, data::WriteModelChunk(placed.models, 15)},
                  {9, data::WriteEffectChunk(placed.effects)},
                  {10, data::WriteSoundChunk(placed.sounds)},
                  {15, data::WriteBillboardGroupChunk(placed.groups)}};
  (*files)[kDemoSceneFile] = Str(data::WriteSceneFile(scene));
  BuildInterior(env, files);
  return true;
}

}  // namespace hx::demo
