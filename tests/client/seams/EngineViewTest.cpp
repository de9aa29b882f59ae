// The engine view's entity matrices and bounds over a started engine's handle pool: a placed
// character and a placed game object give their world matrix and their bounds (centre relative
// to the position, in world axes); a handle without an object, a freed one, one whose character
// the manager let go, one of another type and one whose object is not what its type says give
// nothing.
#include <gtest/gtest.h>

#include "client/seams/GameInput.h"
#include "engine/model/CharHandle.h"
#include "engine/world/GOManager.h"
#include "platform/gfx/RecordingDevice.h"
#include "tests/common/ModelFiles.h"
#include "tests/engine/EngineTestSupport.h"
#include "tools/writers/CharacterWriters.h"

namespace {

constexpr float kPi = 3.14159265f;

enum class Subject {
  kCharacter,          // NPC of the kit, turned a quarter
  kObject,             // a 2-unit quad object, turned half round
  kWithoutObject,      // a character handle whose object is gone
  kFreed,              // a character handle given back to the pool
  kLetGo,              // a character the manager let go while the pool's handle still names it
  kUnknownType,        // the object handle relabelled with a type the view does not know
  kObjectAsCharacter,  // the object handle labelled as a character
};

struct ViewCase {
  const char* name;
  Subject subject;
  bool found;
  CBRG_Vector3 position;  // expected translation row
  CBRG_Vector3 centre;    // expected bounds centre, relative to the position
  float radius;
  CBRG_Vector3 half;
};

const ViewCase kCases[] = {
    // The kit's idle box: 1 wide, 2 high, standing on the origin.
    {"PlacedCharacter", Subject::kCharacter, true, {10, 2, -7}, {0, 1, 0}, 1.0f, {0.5f, 1.0f, 0.1f}},
    // The quad's box centre (1, 1, 0) turned half round is (-1, 1, 0); the object's stored
    // sphere (largest half extent 1, times 1.7), no box.
    {"PlacedObject", Subject::kObject, true, {3, 0, 5}, {-1, 1, 0}, 1.7f, {0, 0, 0}},
    {"HandleWithoutObject", Subject::kWithoutObject, false, {}, {}, 0, {}},
    {"FreedHandle", Subject::kFreed, false, {}, {}, 0, {}},
    {"CharacterTheManagerLetGo", Subject::kLetGo, false, {}, {}, 0, {}},
    {"UnknownType", Subject::kUnknownType, false, {}, {}, 0, {}},
    {"ObjectLabelledCharacter", Subject::kObjectAsCharacter, false, {}, {}, 0, {}},
};

class EngineViewTest : public hx::test::EngineFixture, public ::testing::WithParamInterface<ViewCase> {
 protected:
  void TearDown() override {
    EngineFixture::TearDown();
    if (d3d != nullptr) d3d->Release();
  }
  void StartEngine() {
    d3d = new platform::gfx::RecordingDirect3D(platform::gfx::RecordingScript::Default());
    ASSERT_EQ(Start([this] {
                d3d->AddRef();
                return d3d;
              }),
              platform::S_OK)
        << EngineLog();
    for (const auto& [name, bytes] : hx::data::MakeCharacterDataSet())
      dir.Write(name, std::string(bytes.begin(), bytes.end()));
    hx::data::BrmModel quad = hx::test::QuadModel();
    quad.meshes[0] = hx::test::QuadMesh("quad", 0.0f, 0.0f, 2.0f);
    dir.Write("g.msh", hx::test::AsString(hx::data::WriteBrm(quad)));
    engine->FileSystem().AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(engine->Characters().LoadNPCList("NPCList.txt", &engine->FileSystem()), platform::S_OK);
  }
  ObjectHandle* PlaceCharacter() {
    CBRG_Matrix at;
    at.SetRotationY(kPi / 2.0f);
    at.SetRow(3, CBRG_Vector3{10, 2, -7});
    return engine->HandlePool().CreateNPCHandle(5, 0, at);
  }
  ObjectHandle* PlaceObject() {
    CBRG_Matrix at;
    at.SetRotationY(kPi);
    at.SetRow(3, CBRG_Vector3{3, 0, 5});
    return engine->HandlePool().CreateGameObjectHandle(7, 0, at, 0);
  }

  platform::gfx::RecordingDirect3D* d3d = nullptr;
};

TEST_P(EngineViewTest, MatrixAndBoundsComeFromThePlacedEntityOrNotAtAll) {
  const ViewCase& c = GetParam();
  StartEngine();
  ObjectHandle* handle = nullptr;
  ObjectHandle stale;
  switch (c.subject) {
    case Subject::kCharacter:
      handle = PlaceCharacter();
      break;
    case Subject::kObject:
      handle = PlaceObject();
      break;
    case Subject::kWithoutObject:
      stale.m_Type = kHandleNonPlayerCharacter;
      handle = &stale;
      break;
    case Subject::kFreed:
      handle = PlaceCharacter();
      ASSERT_NE(handle, nullptr) << EngineLog();
      engine->HandlePool().FreeHandle(handle);
      break;
    case Subject::kLetGo:
      handle = PlaceCharacter();
      ASSERT_NE(handle, nullptr) << EngineLog();
      engine->Characters().DeleteAllHandles();
      break;
    case Subject::kUnknownType:
      handle = PlaceObject();
      ASSERT_NE(handle, nullptr) << EngineLog();
      handle->m_Type = 1;
      break;
    case Subject::kObjectAsCharacter:
      handle = PlaceObject();
      ASSERT_NE(handle, nullptr) << EngineLog();
      handle->m_Type = kHandlePlayerCharacter;
      break;
  }
  ASSERT_NE(handle, nullptr) << EngineLog();
  CHXO_EngineView view(*engine);
  CBRG_Matrix matrix;
  EntityBounds bounds;
  ASSERT_EQ(view.GetEntityMatrix(*handle, &matrix), c.found);
  ASSERT_EQ(view.GetEntityBounds(*handle, &bounds), c.found);
  // Give the labels back so that the pool releases the object through the right manager.
  if (c.subject == Subject::kUnknownType || c.subject == Subject::kObjectAsCharacter)
    handle->m_Type = kHandleGameObject;
  if (!c.found) return;
  const CBRG_Vector3 position = matrix.GetRow(3);
  EXPECT_NEAR(position.x, c.position.x, 1e-4f);
  EXPECT_NEAR(position.y, c.position.y, 1e-4f);
  EXPECT_NEAR(position.z, c.position.z, 1e-4f);
  EXPECT_NEAR(bounds.centre.x, c.centre.x, 1e-4f);
  EXPECT_NEAR(bounds.centre.y, c.centre.y, 1e-4f);
  EXPECT_NEAR(bounds.centre.z, c.centre.z, 1e-4f);
  EXPECT_FLOAT_EQ(bounds.radius, c.radius);
  EXPECT_FLOAT_EQ(bounds.halfExtents.x, c.half.x);
  EXPECT_FLOAT_EQ(bounds.halfExtents.y, c.half.y);
  EXPECT_FLOAT_EQ(bounds.halfExtents.z, c.half.z);
}

INSTANTIATE_TEST_SUITE_P(Handles, EngineViewTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ViewCase>& info) { return info.param.name; });

}  // namespace
