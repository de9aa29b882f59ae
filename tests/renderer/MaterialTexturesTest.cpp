// Material texture slots on the recording device: images, animated and detail "brg_texture"
// files, frame timing, slot checks and the release of every texture a failed file loaded.
#include <gtest/gtest.h>

#include <string>

#include "renderer/MaterialTextures.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;

namespace {

// Builds a square image with four bytes per texel, all set to `value`, alpha included. Size 8
// gives 8 * 8 * 4 = 256 bytes.
std::string Tga(uint16_t size, uint8_t value) {
  hx::test::TgaRecord tga;
  tga.width = size;
  tga.height = size;
  tga.pixels.assign(static_cast<size_t>(size) * size * 4, value);
  return hx::test::WriteTga(tga);
}

class MaterialTexturesTest : public hx::test::RendererFixture {
 protected:
  // The baseline is read after the renderer has started, so textures it already holds by then are
  // left out of Loaded(). Writing the images does not load them.
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), S_OK);
    fileSystem.AddSearchDir(dir.Path().c_str());
    dir.Write("red.tga", Tga(8, 0x10));
    dir.Write("green.tga", Tga(8, 0x20));
    dir.Write("blue.tga", Tga(8, 0x30));
    baseline = renderer.TextureManager().Count();
  }
  // The slots go first, because releasing them needs the renderer that the base fixture takes down
  // afterwards.
  void TearDown() override {
    ReleaseMaterialTextures(&renderer, &slots);
    RendererFixture::TearDown();
  }
  HRESULT Load(const std::string& name, int32_t slot = 0) {
    return LoadMaterialTexture(&renderer, &slots, dir.File(name).c_str(), slot, 255, 0);
  }
  // The const_cast is there only to reach TextureManager() from a const method. The difference is
  // unsigned, so a count below the baseline wraps to a huge number and fails the comparison
  // instead of passing as zero.
  uint32_t Loaded() const { return const_cast<CBRG_Renderer&>(renderer).TextureManager().Count() - baseline; }

  TextureSlots slots;
  uint32_t baseline = 0;
  hx::test::RendererLogCapture log;
};

// The second load goes into the occupied slot, so red.tga must be given back: one loaded texture
// remains, not two.
TEST_F(MaterialTexturesTest, AnImageFillsTheSlotAndReplacesTheOldOne) {
  ASSERT_EQ(Load("red.tga", 2), S_OK);
  ASSERT_NE(slots.textures[2], nullptr);
  EXPECT_EQ(slots.animated[2], nullptr);
  // Both bits of the mask, 1 and 4, must be set; other flags are ignored here.
  EXPECT_EQ(slots.textures[2]->flags & 5, 5);
  EXPECT_EQ(slots.hasAnimation, 0);
  ASSERT_EQ(Load("green.tga", 2), S_OK);
  EXPECT_EQ(Loaded(), 1u);
  EXPECT_STREQ(slots.textures[2]->name, "green.tga");
}

// Valid indices run from 0 to 7, so -1 and 8 are the nearest values outside on either side. The
// refusal must come without a texture staying loaded.
TEST_F(MaterialTexturesTest, SlotIndexOutsideTheEightSlotsIsRefused) {
  for (int32_t slot : {-1, 8, 1000}) {
    EXPECT_EQ(Load("red.tga", slot), E_FAIL) << slot;
  }
  EXPECT_EQ(Loaded(), 0u);
  EXPECT_TRUE(log.Contains("ERROR::Texture slot 8 out of range"));
  // Null arguments must be tolerated. There is no result to compare, so reaching the end of the
  // test is the check.
  ReleaseMaterialTextures(nullptr, &slots);
  AdvanceAnimatedTextures(nullptr, 1.0f);
}

TEST_F(MaterialTexturesTest, AnimationFileGivesAnAnimatedSlot) {
  // After the kind come pairs of image name and duration, here separated by line ends as well as
  // spaces. Four tokens make two frames.
  dir.Write("anim.tex", "brg_texture animation\r\nred.tga 0.5\r\ngreen.tga 1.0\r\n");
  ASSERT_EQ(Load("anim.tex", 1), S_OK);
  CBRG_AnimatedTexture* animated = slots.animated[1];
  ASSERT_NE(animated, nullptr);
  EXPECT_EQ(slots.hasAnimation, 1);
  EXPECT_EQ(animated->m_FrameCount, 2);
  // The slot shows frame 0 straight after loading, whichever frame the object was given as its
  // current one.
  EXPECT_EQ(slots.textures[1], animated->m_pFrames[0]);
  EXPECT_STREQ(animated->m_pFrames[1]->name, "green.tga");
  EXPECT_FLOAT_EQ(animated->m_pDurations[1], 1.0f);
  EXPECT_EQ(std::string(animated->m_Path), dir.File("anim.tex"));
  // The starting frame is picked at random, so only its range can be checked.
  EXPECT_GE(animated->m_CurrentFrame, 0);
  EXPECT_LT(animated->m_CurrentFrame, 2);
  EXPECT_EQ(Loaded(), 2u);
}

TEST_F(MaterialTexturesTest, FramesShowForTheirDurationsOneStepPerCall) {
  dir.Write("anim.tex", "brg_texture animation red.tga 0.5 green.tga 1.0");
  ASSERT_EQ(Load("anim.tex"), S_OK);
  CBRG_AnimatedTexture& animated = *slots.animated[0];
  TextureRecord* red = animated.m_pFrames[0];
  TextureRecord* green = animated.m_pFrames[1];
  // Loading picks a random frame, so frame and switch time are pinned to make the times below
  // predictable. Red is due to end at 0.5; green then starts at 0.5 and lasts 1.0, so it ends at
  // 1.5.
  animated.m_CurrentFrame = 0;
  animated.m_LastSwitch = 0.0f;
  EXPECT_EQ(animated.GetFrame(0.4f), red);
  EXPECT_EQ(animated.GetFrame(0.5f), green);
  EXPECT_EQ(animated.GetFrame(1.4f), green);
  EXPECT_EQ(animated.GetFrame(1.5f), red);
  EXPECT_EQ(animated.GetFrame(10.0f), green);  // long gap: still one step
  // The switch at 10.0 is recorded as the time of the call, not as the time it was due. Green
  // therefore has a full second from 10.0 and is still shown at 10.1.
  EXPECT_EQ(animated.GetFrame(10.1f), green);
  // Time went back: the switch time follows it, the frame stays.
  EXPECT_EQ(animated.GetFrame(2.0f), green);
  EXPECT_FLOAT_EQ(animated.m_LastSwitch, 2.0f);
  // With the hold flag the frame stays, although 48 seconds have passed since the switch time of
  // 2.0.
  animated.m_Flags = CBRG_AnimatedTexture::kHoldFrame;
  EXPECT_EQ(animated.GetFrame(50.0f), green);
  animated.m_Flags = 0;
  animated.m_CurrentFrame = 7;  // out of range: back to the first
  EXPECT_EQ(animated.GetFrame(2.1f), red);
}

// With one frame the step after the last leads back to the same frame. The duration of 0.1 has run
// out at 0.2 and again at 5.0, so the wrap is exercised twice.
TEST_F(MaterialTexturesTest, OnePairAlwaysShowsItsFrame) {
  dir.Write("one.tex", "brg_texture animation blue.tga 0.1");
  ASSERT_EQ(Load("one.tex"), S_OK);
  for (float t : {0.0f, 0.2f, 5.0f}) EXPECT_STREQ(slots.animated[0]->GetFrame(t)->name, "blue.tga");
}

TEST_F(MaterialTexturesTest, AdvanceTakesFramesForSlotsBelowTheCount) {
  dir.Write("anim.tex", "brg_texture animation red.tga 1 green.tga 1");
  ASSERT_EQ(Load("anim.tex", 0), S_OK);
  ASSERT_EQ(Load("anim.tex", 1), S_OK);
  // Both objects are put in the same state, so a difference between the slots afterwards can come
  // only from the slot count.
  for (CBRG_AnimatedTexture* animated : {slots.animated[0], slots.animated[1]}) {
    animated->m_CurrentFrame = 0;
    animated->m_LastSwitch = 0.0f;
  }
  // Only slot 0 lies below the count. At 1.0 both animations are due to step, but slot 1 must keep
  // its first frame.
  slots.textureCount = 1;
  AdvanceAnimatedTextures(&slots, 1.0f);
  EXPECT_EQ(slots.textures[0], slots.animated[0]->m_pFrames[1]);
  EXPECT_EQ(slots.textures[1], slots.animated[1]->m_pFrames[0]);
  // Slot 0 would be due again at 2.0. With the shared animation flag cleared the whole call does
  // nothing, so it stays on its second frame.
  slots.hasAnimation = 0;
  AdvanceAnimatedTextures(&slots, 2.0f);
  EXPECT_EQ(slots.textures[0], slots.animated[0]->m_pFrames[1]);
}

// Bad "brg_texture" files: the slot stays empty, the message names the resolved path, and
// every texture the file loaded before it failed is given back.
struct BadTextureRow {
  const char* name;
  const char* text;
  // Whether the log must name the file in a parse error. When false, the load still fails but that
  // message must be absent.
  bool parseMessage;
};

// gtest finds this function by its name and prints the row's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const BadTextureRow& row, std::ostream* out) { *out << row.name; }

// The rows fail at different depths. "MissingSecondFrame" has a good first pair, so red.tga may
// already be loaded when nothere.tga fails; "NoPairs" and "NoKind" end before any image is named.
const BadTextureRow kBadTextureRows[] = {
    {"OddTokenCount", "brg_texture animation red.tga 0.5 green.tga", true},
    {"NoPairs", "brg_texture animation", true},
    {"DurationNotANumber", "brg_texture animation red.tga 0.5 green.tga long", true},
    {"MissingSecondFrame", "brg_texture animation red.tga 0.5 nothere.tga 1 green.tga 1", true},
    {"NoKind", "brg_texture", true},
    {"DetailWithoutTokenAfterName", "brg_texture detail red.tga", true},
    {"DetailMissingImage", "brg_texture detail nothere.tga 2", true},
    {"UnknownKindHasNoFrames", "brg_texture flipbook red.tga 1", false},
    {"NotATextureFile", "just some text", false},
};

// MaterialTexturesTest is a plain fixture; adding WithParamInterface lets TEST_P reuse its setup
// and helpers with a row as parameter.
class BadTextureFiles : public MaterialTexturesTest, public ::testing::WithParamInterface<BadTextureRow> {};

TEST_P(BadTextureFiles, LeaveTheSlotEmptyAndReleaseWhatTheyLoaded) {
  const BadTextureRow& row = GetParam();
  dir.Write("bad.tex", row.text);
  // The slot starts out filled, so the failing load must also give up the old texture. Loaded()
  // can be zero below only if both this red.tga and anything taken by the bad file are gone.
  ASSERT_EQ(Load("red.tga", 3), S_OK);
  // Lines from the good load are dropped, so the search below sees only what the bad file caused.
  log.lines.clear();
  EXPECT_EQ(Load("bad.tex", 3), E_FAIL);
  EXPECT_EQ(slots.textures[3], nullptr);
  EXPECT_EQ(slots.animated[3], nullptr);
  EXPECT_EQ(slots.hasAnimation, 0);
  EXPECT_EQ(Loaded(), 0u);
  // Comparing two booleans checks both directions: the message must appear for some rows and must
  // not appear for the others.
  EXPECT_EQ(log.Contains("ERROR::Failed to parse animated texture file " + dir.File("bad.tex") + "!"),
            row.parseMessage);
}

INSTANTIATE_TEST_SUITE_P(Faults, BadTextureFiles, ::testing::ValuesIn(kBadTextureRows),
                         [](const ::testing::TestParamInfo<BadTextureRow>& info) { return std::string(info.param.name); });

// A missing image and a missing texture file give the same message, each with the path the caller
// passed.
TEST_F(MaterialTexturesTest, MissingFileIsLoggedWithTheGivenPath) {
  EXPECT_EQ(Load("nothing.tex"), E_FAIL);
  EXPECT_TRUE(log.Contains("ERROR::Failed to load file " + dir.File("nothing.tex") + "!"));
  EXPECT_EQ(Load("nothing.tga"), E_FAIL);
  EXPECT_TRUE(log.Contains("ERROR::Failed to load file " + dir.File("nothing.tga") + "!"));
}

// hasAnimation is one flag for all slots. The failure in slot 1 must not clear it while slot 0 is
// still animated, or AdvanceAnimatedTextures would stop stepping slot 0.
TEST_F(MaterialTexturesTest, AFailedSlotKeepsTheAnimationOfAnother) {
  dir.Write("anim.tex", "brg_texture animation red.tga 1 green.tga 1");
  dir.Write("bad.tex", "brg_texture animation red.tga");
  ASSERT_EQ(Load("anim.tex", 0), S_OK);
  EXPECT_EQ(Load("bad.tex", 1), E_FAIL);
  EXPECT_EQ(slots.hasAnimation, 1);
}

// The second load names the same three images as the object it replaces. A reference count of 1
// shows that the old object gave back its references; a leaked object would leave 2. Replacing the
// animation with red.tga must then free green and blue, leaving one texture.
TEST_F(MaterialTexturesTest, ReloadingAnAnimatedSlotDestroysTheOldObject) {
  dir.Write("anim.tex", "brg_texture animation red.tga 1 green.tga 1 blue.tga 1");
  SeedRand15(7);
  ASSERT_EQ(Load("anim.tex"), S_OK);
  ASSERT_EQ(Load("anim.tex"), S_OK);
  EXPECT_EQ(Loaded(), 3u);
  EXPECT_EQ(slots.textures[0]->refCount, 1);
  ASSERT_EQ(Load("red.tga"), S_OK);
  EXPECT_EQ(slots.animated[0], nullptr);
  EXPECT_EQ(Loaded(), 1u);
}

TEST_F(MaterialTexturesTest, AnimationStartsAtARandomFrame) {
  dir.Write("anim.tex", "brg_texture animation red.tga 1 green.tga 1 blue.tga 1");
  // The fixed seed makes the 30 picks the same in each run, so the test cannot fail by chance now
  // and then.
  SeedRand15(11);
  bool seen[3] = {};
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(Load("anim.tex"), S_OK);
    seen[slots.animated[0]->m_CurrentFrame] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// The count of 2 gives levels 0 and 1. The image is filled with 0x30, so a first byte of 0xFF in
// level 1 shows that the fade has reached full white there and was not merely a scaled copy.
TEST_F(MaterialTexturesTest, DetailTextureFadesItsLevelsTowardsWhite) {
  dir.Write("detail.tex", "brg_texture detail blue.tga 2");
  ASSERT_EQ(Load("detail.tex"), S_OK);
  ASSERT_NE(slots.animated[0], nullptr);
  EXPECT_EQ(slots.animated[0]->m_FrameCount, 1);
  EXPECT_EQ(slots.textures[0]->mipLevels, 2);
  auto* texture = static_cast<platform::gfx::Texture*>(slots.textures[0]->texture);
  platform::gfx::D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(1, &locked, nullptr, platform::gfx::D3DLOCK_READONLY), platform::gfx::D3D_OK);
  const auto* texel = static_cast<const uint8_t*>(locked.pBits);
  EXPECT_EQ(texel[0], 0xFF);  // the last level is white
  texture->UnlockRect(1);
}

TEST_F(MaterialTexturesTest, DetailWithAWordOrANegativeCountUsesTheWholeChain) {
  // A word, a small negative number and the lowest 32-bit value, which has no positive
  // counterpart, must all give the same chain.
  for (const char* count : {"full", "-1", "-2147483648"}) {
    SCOPED_TRACE(count);
    dir.Write("detail.tex", std::string("brg_texture detail green.tga ") + count);
    ASSERT_EQ(Load("detail.tex"), S_OK);
    EXPECT_EQ(slots.textures[0]->mipLevels, 3);  // the chain the texture manager allows an 8x8 TGA
    ReleaseMaterialTextures(&renderer, &slots);
  }
}

TEST_F(MaterialTexturesTest, ReleaseEmptiesEverySlot) {
  dir.Write("anim.tex", "brg_texture animation red.tga 1 green.tga 1");
  ASSERT_EQ(Load("anim.tex", 0), S_OK);
  ASSERT_EQ(Load("blue.tga", 5), S_OK);
  // Slots 1 to 4 are empty but lie below the count, so the release has to pass over gaps between
  // an animated slot and a plain one.
  slots.textureCount = 6;
  ReleaseMaterialTextures(&renderer, &slots);
  EXPECT_EQ(Loaded(), 0u);
  EXPECT_EQ(slots.textureCount, 0);
  EXPECT_EQ(slots.hasAnimation, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(slots.textures[i], nullptr);
    EXPECT_EQ(slots.animated[i], nullptr);
  }
}

// A copy shares the frame textures by taking references but has its own array of durations, so
// either object can go away without harming the other.
TEST_F(MaterialTexturesTest, CopyTakesOneMoreReferenceOnEachFrame) {
  dir.Write("anim.tex", "brg_texture animation red.tga 0.5 green.tga 1.0");
  ASSERT_EQ(Load("anim.tex"), S_OK);
  CBRG_AnimatedTexture& original = *slots.animated[0];
  // The original gets a switch time and a flag that differ from the defaults, so the zeros
  // expected in the copy show that these two are not carried over.
  original.m_LastSwitch = 3.0f;
  original.m_Flags = CBRG_AnimatedTexture::kHoldFrame;
  {
    CBRG_AnimatedTexture copy;
    copy.CopyFrom(original);
    EXPECT_EQ(copy.m_FrameCount, 2);
    EXPECT_EQ(copy.m_CurrentFrame, original.m_CurrentFrame);
    EXPECT_EQ(copy.m_pFrames[1], original.m_pFrames[1]);
    EXPECT_NE(copy.m_pDurations, original.m_pDurations);
    EXPECT_FLOAT_EQ(copy.m_pDurations[0], 0.5f);
    EXPECT_FLOAT_EQ(copy.m_LastSwitch, 0.0f);
    EXPECT_EQ(copy.m_Flags, 0);
    EXPECT_STREQ(copy.m_Path, original.m_Path);
    EXPECT_EQ(original.m_pFrames[0]->refCount, 2);
    // Copying an object onto itself must leave it intact: the counts neither rise nor drop, so the
    // frames stay valid.
    copy.CopyFrom(copy);
    EXPECT_EQ(original.m_pFrames[0]->refCount, 2);
  }
  // The copy has left its scope, and its destructor gave back one reference on the frame while the
  // original keeps its own.
  EXPECT_EQ(original.m_pFrames[0]->refCount, 1);
  EXPECT_EQ(Loaded(), 2u);
}

TEST_F(MaterialTexturesTest, EmptyObjectGivesNoFrame) {
  CBRG_AnimatedTexture empty;
  EXPECT_EQ(empty.GetFrame(1.0f), nullptr);
  // A text without a kind fails, and so does a valid text without a renderer. The 31 in the next
  // call is the number of characters in its text.
  EXPECT_EQ(empty.Parse(&renderer, "x", "brg_texture", 0), E_FAIL);
  EXPECT_EQ(empty.Parse(nullptr, "x", "brg_texture animation red.tga 1", 31), E_FAIL);
}

}  // namespace
