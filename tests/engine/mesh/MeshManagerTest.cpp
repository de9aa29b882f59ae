// The mesh manager: shared models by case-blind name, idle models and their eviction,
// animated models over one shared model, skeletons, paths by file-name part, long names.
#include <gtest/gtest.h>

#include <string>

#include "engine/mesh/MeshManager.h"
#include "tests/engine/mesh/ModelTestSupport.h"

namespace {

using hx::data::BrgpFile;
using hx::data::BrgpTrack;

// A mesh manager is run against small files written to a temporary directory, and its reference
// counts, names and object counts are checked after each get and release. The fixture starts the
// renderer, hands it to the manager and writes one quad model, which most tests share. A model
// whose last reference goes becomes idle and can be taken up again, until enough later releases
// push it out.
class MeshManagerTest : public hx::test::ModelFixture {
 protected:
  void SetUp() override {
    StartWith(Start(WindowedConfig()));
    manager.SetRenderer(&renderer);
    dir.Write("quad.brm", hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
  }
  // The index picks one of five counts: 0 models in use, 1 animated models, 2 idle models, 3
  // skeletons, 4 paths. It must stay within 0 to 4, as nothing checks it.
  uint32_t Count(int which) const {
    uint32_t c[5] = {};
    manager.GetCounts(&c[0], &c[1], &c[2], &c[3], &c[4]);
    return c[which];
  }
  CBRG_MeshManager manager;
};

TEST_F(MeshManagerTest, AnotherLetterCaseGivesTheSameModelAndDoubleReleaseIsHarmless) {
  CBRG_Model* model = manager.GetModel("quad.brm");
  ASSERT_NE(model, nullptr);
  // The lookup ignores case but still adds a reference, so two releases are needed below before
  // the model goes idle.
  EXPECT_EQ(manager.GetModel("QUAD.BRM"), model);
  EXPECT_EQ(manager.ModelRefCount(model), 2);
  EXPECT_STREQ(manager.GetModelName(model), "quad.brm");
  manager.ReleaseModel(model);
  manager.ReleaseModel(model);
  EXPECT_EQ(Count(0), 0u);
  EXPECT_EQ(Count(2), 1u);  // idle
  manager.ReleaseModel(model);  // no longer in use: ignored
  EXPECT_EQ(Count(2), 1u);
  // An idle model has no name to give, although it is still held and can be revived.
  EXPECT_EQ(manager.GetModelName(model), nullptr);
  EXPECT_EQ(manager.GetModel("quad.brm"), model);  // revived without a load
  EXPECT_EQ(manager.ModelRefCount(model), 1);
  EXPECT_EQ(manager.GetModel("missing.brm"), nullptr);
  EXPECT_EQ(manager.GetModel(nullptr), nullptr);
  int unknown = 0;
  // The pointer leads to an int, so the manager may compare it with the ones it holds but must not
  // read through it.
  manager.ReleaseModel(reinterpret_cast<CBRG_Model*>(&unknown));
}

TEST_F(MeshManagerTest, The38thIdleModelEvictsTheFirstReleased) {
  std::vector<CBRG_Model*> models;
  for (int i = 0; i < 38; ++i) {
    const std::string name = "m" + std::to_string(i) + ".brm";
    // The files have equal content but different names, and the name alone decides sharing, so 38
    // separate models result.
    dir.Write(name, hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
    models.push_back(manager.GetModel(name.c_str()));
    ASSERT_NE(models.back(), nullptr);
  }
  // The order matters: m0 is released first and is therefore the oldest idle model when the 38th
  // arrives and only 37 may stay.
  for (CBRG_Model* model : models) manager.ReleaseModel(model);
  EXPECT_EQ(Count(2), 37u);
  // The pointer is dangling here and serves just as a key. The answer is -1 for a model the
  // manager does not hold and 0 for an idle one.
  EXPECT_EQ(manager.ModelRefCount(models[0]), -1);  // destroyed
  EXPECT_EQ(manager.ModelRefCount(models[1]), 0);
  // This is a fresh load. The new address may happen to equal the old one, so the test does not
  // compare them.
  CBRG_Model* again = manager.GetModel("m0.brm");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(manager.ModelRefCount(again), 1);
}

TEST_F(MeshManagerTest, TwoAnimatedModelsShareOneModel) {
  CBRG_AnimModel* first = manager.CreateAnimModel("quad.brm");
  CBRG_AnimModel* second = manager.CreateAnimModel("Quad.brm");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(Count(0), 1u);
  EXPECT_EQ(Count(1), 2u);
  CBRG_Model* shared = manager.GetModel("quad.brm");
  // Each animated model holds one reference and the GetModel above adds the third.
  EXPECT_EQ(manager.ModelRefCount(shared), 3);
  manager.ReleaseModel(shared);
  EXPECT_EQ(manager.ModelRefCount(shared), 2);
  EXPECT_NE(first->m_pRenderBuffer, nullptr);
  // The animated model keeps the spelling it was asked for, even though the shared model was
  // loaded as "quad.brm".
  EXPECT_STREQ(manager.GetAnimModelName(second), "Quad.brm");
  manager.ReleaseAnimModel(first);
  manager.ReleaseAnimModel(first);  // unknown now: ignored
  EXPECT_EQ(manager.ModelRefCount(shared), 1);
  manager.ReleaseAnimModel(second);
  EXPECT_EQ(Count(1), 0u);
  EXPECT_EQ(Count(2), 1u);
  // A failed creation must leave no half-made entry behind, which the count after it confirms.
  EXPECT_EQ(manager.CreateAnimModel("missing.brm"), nullptr);
  EXPECT_EQ(Count(1), 0u);
}

TEST_F(MeshManagerTest, SkeletonsAndPathsAreSharedAndPathsKeyedByTheFileNamePart) {
  hx::data::BrgaBone root;
  hx::data::BrgaFile skeletonFile = hx::data::MakeBrga(
      {root}, {{"a", 2, 33, 0}}, [](uint32_t, uint32_t, const hx::data::BrgaClip& c) {
        return hx::data::ConstantBlock(c, 0, 0, 0);
      });
  dir.Write("body.bra", hx::test::AsString(hx::data::WriteBrga(skeletonFile)));
  CBRG_Skeleton* skeleton = manager.GetSkeleton("body.bra");
  ASSERT_NE(skeleton, nullptr);
  EXPECT_TRUE(skeleton->Consolidated());
  EXPECT_EQ(manager.GetSkeleton("BODY.bra"), skeleton);
  EXPECT_STREQ(manager.GetSkeletonName(skeleton), "body.bra");
  EXPECT_EQ(manager.GetSkeleton("none.bra"), nullptr);
  // Two gets were made, so the first release leaves the skeleton counted and the second removes
  // it.
  manager.ReleaseSkeleton(skeleton);
  EXPECT_EQ(Count(3), 1u);
  manager.ReleaseSkeleton(skeleton);
  EXPECT_EQ(Count(3), 0u);

  BrgpTrack track;
  track.positions = {1, 2, 3};
  track.rotations = {0, 0, 0, 1};
  dir.Write("fly.bpt", hx::test::AsString(hx::data::WriteBrgp(BrgpFile{100, std::nullopt, {track}})));
  // The file was written without any directory, yet the longer path finds it, and the bare name
  // then gives the same object.
  CBRG_AnimPath* path = manager.GetPath("effects/paths/fly.bpt");
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(manager.GetPath("fly.bpt"), path);
  EXPECT_EQ(Count(4), 1u);
  manager.ReleasePath(path);
  manager.ReleasePath(path);
  EXPECT_EQ(Count(4), 0u);
}

TEST_F(MeshManagerTest, ANameOf300CharactersIsStoredCutTo255) {
  const std::string name(300, 'q');
  // The file exists only under the cut name, so the load succeeds only if the name is shortened
  // before the file is opened.
  dir.Write(name.substr(0, 255), hx::test::AsString(hx::data::WriteBrm(hx::test::QuadModel())));
  CBRG_Model* model = manager.GetModel(name.c_str());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(std::string(manager.GetModelName(model)).size(), 255u);
  EXPECT_EQ(manager.GetModel(name.substr(0, 255).c_str()), model);
}

}  // namespace
