// Attachment slots, oriented boxes following bones, and material binding from names.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/engine/mesh/ModelTestSupport.h"

namespace {

using hx::data::BrmSlot;
using platform::E_FAIL;
using platform::S_OK;

// Three small parts of a model are checked mostly by moving them with plain translations, so that
// each expected position is a simple sum. Slots and boxes take an array of bone matrices and its
// length, and skip a bone number past that length. Material records go from names to loaded
// textures and shaders through Bind and back through Unbind, with the renderer owning the caches
// whose counts are compared.
CBRG_Matrix Translation(float x, float y, float z) {
  CBRG_Matrix m;
  m.SetTranslation(x, y, z);
  return m;
}

BrmSlot Slot(uint32_t slot, uint32_t bone, float x) {
  BrmSlot record;
  record.slot = slot;
  record.bone = bone;
  // Element 12 of the flat 4 by 4 matrix is row 3, column 0, the x translation that the tests read
  // as m[3][0].
  record.local[12] = x;
  return record;
}

TEST(AttachSlotTableTest, ALaterRecordTakesTheSlotAndEveryRecordFollowsItsBone) {
  const std::vector<uint8_t> body = hx::data::WriteBrmSlots({Slot(4, 0, 1.0f), Slot(4, 1, 2.0f), Slot(2, 1, 3.0f)});
  AttachSlotTable table;
  ASSERT_EQ(table.Read(body.data(), body.size()), S_OK);
  ASSERT_EQ(table.m_Count, 3u);
  // Records 0 and 1 both ask for slot 4, and the later one wins.
  EXPECT_EQ(table.m_pSlots[4], &table.m_pRecords[1]);
  const CBRG_Matrix bones[2] = {Translation(10, 0, 0), Translation(20, 0, 0)};
  table.Update(bones, 2);
  // The local x is added to the bone's: 1 + 10 = 11 for record 0 and 2 + 20 = 22 for record 1.
  // Record 0 is updated although no slot points to it any more.
  EXPECT_EQ(table.m_pRecords[0].world.m[3][0], 11.0f);
  EXPECT_EQ(table.m_pRecords[1].world.m[3][0], 22.0f);
  CBRG_Matrix out = Translation(5, 5, 5);
  EXPECT_EQ(table.GetSlotMatrix(4, &out), 1);
  EXPECT_EQ(out.m[3][0], 22.0f);

  AttachSlotTable copy;
  copy.CopyFrom(table);
  // The slot pointers must lead into the copy's own records; pointers copied as they are would
  // still refer to the source table.
  EXPECT_EQ(copy.m_pSlots[4], &copy.m_pRecords[1]);
  EXPECT_EQ(copy.m_pSlots[2], &copy.m_pRecords[2]);
}

TEST(AttachSlotTableTest, AFreeSlotGivesIdentityAndASlotPastNineLeavesTheMatrix) {
  const std::vector<uint8_t> body = hx::data::WriteBrmSlots({Slot(4, 0, 1.0f)});
  AttachSlotTable table;
  ASSERT_EQ(table.Read(body.data(), body.size()), S_OK);
  // A matrix of fives shows whether the call wrote to it: a free slot resets it to identity, while
  // slot 10 leaves the fives. Both return 0.
  CBRG_Matrix out = Translation(5, 5, 5);
  EXPECT_EQ(table.GetSlotMatrix(7, &out), 0);
  EXPECT_EQ(out.m[3][0], 0.0f);
  EXPECT_EQ(out.m[0][0], 1.0f);
  out = Translation(5, 5, 5);
  EXPECT_EQ(table.GetSlotMatrix(10, &out), 0);
  EXPECT_EQ(out.m[3][0], 5.0f);
}

TEST(AttachSlotTableTest, BonesPastTheSkeletonAreSkipped) {
  // Bone 5 does not exist among the two bones passed below, so reading it would run past the
  // array.
  const std::vector<uint8_t> body = hx::data::WriteBrmSlots({Slot(1, 5, 1.0f)});
  AttachSlotTable table;
  ASSERT_EQ(table.Read(body.data(), body.size()), S_OK);
  const CBRG_Matrix bones[2] = {Translation(10, 0, 0), Translation(20, 0, 0)};
  table.Update(bones, 2);
  EXPECT_EQ(table.m_pRecords[0].world.m[3][0], 0.0f);  // still identity
}

TEST(OrientedBoxListTest, BoxesWithABoneFollowItFromTheirBindFrame) {
  OrientedBoxList boxes;
  boxes.Allocate(3);
  // A new box has bone -1, meaning it follows none.
  EXPECT_EQ(boxes.m_pBoxes[2].bone, -1);
  boxes.m_pBoxes[0].bindFrame = Translation(1, 0, 0);
  boxes.m_pBoxes[0].bone = 1;
  boxes.m_pBoxes[1].bindFrame = Translation(2, 0, 0);
  boxes.m_pBoxes[1].bone = 9;  // past the skeleton
  const CBRG_Matrix bones[2] = {Translation(10, 0, 0), Translation(0, 30, 0)};
  boxes.Update(bones, 2);
  // The bind frame's x of 1 and bone 1's y of 30 combine to (1, 30).
  EXPECT_EQ(boxes.m_pBoxes[0].frame.m[3][0], 1.0f);
  EXPECT_EQ(boxes.m_pBoxes[0].frame.m[3][1], 30.0f);
  // Its bone is past the array, so the frame is not even set from the bind frame, whose x is 2.
  EXPECT_EQ(boxes.m_pBoxes[1].frame.m[3][0], 0.0f);
  OrientedBoxList copy;
  copy.CopyFrom(boxes);
  EXPECT_EQ(copy.m_Count, 3u);
  EXPECT_EQ(copy.m_pBoxes[0].frame.m[3][1], 30.0f);
}

class MaterialBindingTest : public hx::test::ModelFixture {
 protected:
  void SetUp() override { StartWith(Start(WindowedConfig())); }
  void TearDown() override {
    // The record gives its textures and shader back while the renderer still runs, so this must
    // come before the base class's TearDown.
    record.Release(&renderer);
    hx::test::ModelFixture::TearDown();
  }
  MaterialRecord record;
};

TEST_F(MaterialBindingTest, AnEmptyMiddleNameLeavesItsSlotEmpty) {
  // The record takes over the allocated names: a successful Bind clears the pointer, and the test
  // does not delete them.
  record.names = new MaterialNames(3);
  std::strcpy(record.names->textures[0], "red.tga");
  std::strcpy(record.names->textures[2], "blue.tga");
  std::strcpy(record.names->userShader, "shiny.ush");
  ASSERT_EQ(record.Bind(&renderer), S_OK);
  EXPECT_EQ(record.names, nullptr);
  // The count includes the empty middle slot, so the third texture keeps its place at index 2.
  EXPECT_EQ(record.textureCount, 3);
  ASSERT_NE(record.textures.textures[0], nullptr);
  EXPECT_EQ(record.textures.textures[1], nullptr);
  ASSERT_NE(record.textures.textures[2], nullptr);
  EXPECT_NE(record.userShader, nullptr);
  EXPECT_EQ(record.Bind(&renderer), S_OK);  // without names nothing changes
  EXPECT_EQ(record.textureCount, 3);
}

TEST_F(MaterialBindingTest, UnbindThenBindLoadsTheSameTexturesAndShader) {
  record.names = new MaterialNames(2);
  std::strcpy(record.names->textures[0], "red.tga");
  std::strcpy(record.names->textures[1], "anim.tex");
  std::strcpy(record.names->userShader, "shiny.ush");
  ASSERT_EQ(record.Bind(&renderer), S_OK);
  // The name is copied as a string, because Unbind gives the texture up.
  const std::string first = record.textures.textures[0]->name;
  // The .tex name ends up among the animated textures, not the plain ones.
  ASSERT_NE(record.textures.animated[1], nullptr);
  const uint32_t textures = renderer.TextureManager().Count();

  ASSERT_EQ(record.Unbind(&renderer), S_OK);
  EXPECT_EQ(record.textures.textures[0], nullptr);
  EXPECT_EQ(record.userShader, nullptr);
  EXPECT_EQ(renderer.UserShaderCache().Count(), 0u);
  // Unbind writes the names back from what was loaded; without them the second Bind would have
  // nothing to load.
  ASSERT_NE(record.names, nullptr);
  EXPECT_EQ(record.names->count, 2u);

  ASSERT_EQ(record.Bind(&renderer), S_OK);
  EXPECT_EQ(record.textures.textures[0]->name, first);
  EXPECT_NE(record.textures.animated[1], nullptr);
  EXPECT_NE(record.userShader, nullptr);
  // An equal count after the round trip shows that no texture was left behind or loaded twice.
  EXPECT_EQ(renderer.TextureManager().Count(), textures);
}

TEST_F(MaterialBindingTest, ATextureThatCannotLoadLeavesItsSlotEmpty) {
  record.names = new MaterialNames(1);
  std::strcpy(record.names->textures[0], "missing.tga");
  std::strcpy(record.names->userShader, "missing.ush");
  // A missing file is no error for the material as a whole: Bind succeeds, the slot stays null and
  // the count still says 1.
  EXPECT_EQ(record.Bind(&renderer), S_OK);
  EXPECT_EQ(record.textures.textures[0], nullptr);
  EXPECT_EQ(record.userShader, nullptr);
  EXPECT_EQ(record.textureCount, 1);
}

}  // namespace
