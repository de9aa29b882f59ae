// Shared helpers of the material tests: ".ush" files written to a temporary folder and parsed
// through the file system, and a field-by-field comparison of user-shader records.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "foundation/FileSystem.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderCache.h"
#include "tests/common/TempDir.h"
#include "tests/renderer/RendererTestSupport.h"

namespace hx::test {

// A folder of material files with a file system and a user-shader cache over it.
class MaterialFiles {
 public:
  // The cache is built on the address of fileSystem. Members are constructed in the order they are
  // declared, so fileSystem must stay above cache; it then exists first and is destroyed after it.
  MaterialFiles() : cache(&fileSystem) {}
  std::string Write(const std::string& name, const std::string& text) const { return dir.Write(name, text); }
  // A fresh record parsed from `text` (written as `name`); null when the parse fails.
  std::unique_ptr<CBRG_UserShader> Parse(const std::string& text, const std::string& name = "test.ush") {
    // A repeated name overwrites the earlier file. The parse does not go through `cache`, so each
    // call yields a separate record owned by the caller, even for equal text.
    const std::string path = Write(name, text);
    auto shader = std::make_unique<CBRG_UserShader>();
    if (shader->Parse(&fileSystem, path.c_str()) != platform::S_OK) return nullptr;
    return shader;
  }

  TempDir dir;
  CBRG_FileSystem fileSystem;
  CBRG_UserShaderCache cache;
};

// Two absent modifiers are equal, while an absent one never matches a present one. Kinds must
// match exactly; values may differ by up to 1e-6, so 0.25 and 0.2500005 count as the same.
inline bool SameModifier(const UvModifier* a, const UvModifier* b) {
  if (!a || !b) return a == b;
  if (a->kind != b->kind) return false;
  for (int i = 0; i < 4; ++i)
    if (std::abs(a->values[i] - b->values[i]) > 1e-6f) return false;
  return true;
}

// Null is handled as in SameModifier, but the numbers are compared without tolerance. An expected
// scale must therefore be written so that it gives exactly the parsed float.
inline bool SameScale(const UvScale* a, const UvScale* b) {
  if (!a || !b) return a == b;
  return a->uAmplitude == b->uAmplitude && a->vAmplitude == b->vAmplitude && a->uFrequency == b->uFrequency &&
         a->vFrequency == b->vFrequency;
}

// Every parsed field of two records (name, count and hash left out).
inline void ExpectSameMaterial(const CBRG_UserShader& actual, const CBRG_UserShader& expected) {
  // These checks are EXPECTs, so one run reports every field that differs instead of stopping at
  // the first.
  for (int s = 0; s < CBRG_UserShader::kStages; ++s) {
    const UserShaderStage& a = actual.m_Stages[s];
    const UserShaderStage& e = expected.m_Stages[s];
    EXPECT_EQ(a.colourOp, e.colourOp) << "stage " << s;
    EXPECT_EQ(a.alphaOp, e.alphaOp) << "stage " << s;
    EXPECT_EQ(a.colourArg1, e.colourArg1) << "stage " << s;
    EXPECT_EQ(a.colourArg2, e.colourArg2) << "stage " << s;
    EXPECT_EQ(a.alphaArg1, e.alphaArg1) << "stage " << s;
    EXPECT_EQ(a.alphaArg2, e.alphaArg2) << "stage " << s;
  }
  EXPECT_EQ(actual.m_VfxMode, expected.m_VfxMode);
  EXPECT_FLOAT_EQ(actual.m_VfxParameter, expected.m_VfxParameter);
  EXPECT_EQ(actual.m_Sort, expected.m_Sort);
  EXPECT_EQ(actual.m_BlendOn, expected.m_BlendOn);
  EXPECT_EQ(actual.m_SrcBlend, expected.m_SrcBlend);
  EXPECT_EQ(actual.m_DestBlend, expected.m_DestBlend);
  EXPECT_EQ(actual.m_Cull, expected.m_Cull);
  EXPECT_EQ(actual.m_AlphaFunc, expected.m_AlphaFunc);
  EXPECT_EQ(actual.m_AlphaRef, expected.m_AlphaRef);
  EXPECT_EQ(actual.m_ZEnable, expected.m_ZEnable);
  EXPECT_EQ(actual.m_ZWriteEnable, expected.m_ZWriteEnable);
  EXPECT_EQ(actual.m_ZBias, expected.m_ZBias);
  EXPECT_EQ(actual.m_DeformOn, expected.m_DeformOn);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(actual.m_Deform[i], expected.m_Deform[i]) << "deform " << i;
  EXPECT_EQ(actual.m_UvModifiersOn, expected.m_UvModifiersOn);
  // The modifiers and scales are held by pointer, so their contents are compared, not their
  // addresses. Position counts: the same two modifiers in swapped places are a mismatch.
  for (int s = 0; s < 2; ++s) {
    EXPECT_TRUE(SameModifier(actual.m_UvModifiers[s][0], expected.m_UvModifiers[s][0])) << "stage " << s;
    EXPECT_TRUE(SameModifier(actual.m_UvModifiers[s][1], expected.m_UvModifiers[s][1])) << "stage " << s;
    EXPECT_TRUE(SameScale(actual.m_UvScales[s], expected.m_UvScales[s])) << "stage " << s;
  }
  EXPECT_EQ(actual.m_EmbmStage, expected.m_EmbmStage);
  EXPECT_FLOAT_EQ(actual.m_EmbmScale, expected.m_EmbmScale);
  EXPECT_FLOAT_EQ(actual.m_EmbmSpeed, expected.m_EmbmSpeed);
  EXPECT_EQ(actual.m_EmbmMode, expected.m_EmbmMode);
}

// Returns a heap object that the receiver of the pointer has to delete. The last two values
// default to zero and still take part in SameModifier, so a parsed modifier must hold zeros there
// too.
inline UvModifier* NewModifier(int32_t kind, float a, float b, float c = 0.0f, float d = 0.0f) {
  auto* modifier = new UvModifier();
  modifier->kind = kind;
  modifier->values[0] = a;
  modifier->values[1] = b;
  modifier->values[2] = c;
  modifier->values[3] = d;
  return modifier;
}

}  // namespace hx::test
