// The renderer log helpers and the name tables of its reports.
#include <gtest/gtest.h>

#include "renderer/Log.h"
#include "tests/common/TempDir.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform::gfx;

namespace {

// The argument itself holds "%s" and "%n". If the formatted text were passed on as a format string
// again, those would ask for arguments that do not exist, so the expected line repeats them
// literally.
TEST(RendererLogTest, PercentSignsInArgumentsAreWrittenUnchanged) {
  hx::test::RendererLogCapture log;
  LogPrintLevel(&g_RendererLog, 2, "ERROR:: Cannot find texture '%s' \n", "100%s%n.tga");
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "ERROR:: Cannot find texture '100%s%n.tga' \n");
}

// The 5000 characters come back as a single line of 1023, the length a 1024-byte buffer holds
// beside its terminator. The rest is dropped, not continued on a second line.
TEST(RendererLogTest, LongMessagesAreCut) {
  hx::test::RendererLogCapture log;
  const std::string longText(5000, 'x');
  LogPrint(&g_RendererLog, "%s", longText.c_str());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].size(), 1023u);
}

struct FormatNameRow {
  D3DFORMAT format;
  const char* name;
};
// D3DFMT_A2R10G10B10 is a real format, yet it is expected to give the same fallback as the made-up
// 12345.
const FormatNameRow kFormatNames[] = {
    {D3DFMT_D16, "D3DFMT_D16"},       {D3DFMT_D32, "D3DFMT_D32"},
    {D3DFMT_DXT5, "D3DFMT_DXT5"},     {D3DFMT_R5G6B5, "D3DFMT_R5G6B5"},
    {D3DFMT_A2R10G10B10, "D3DFMT_UNKNOWN"}, {12345, "D3DFMT_UNKNOWN"},
    {D3DFMT_FORCE_DWORD, "D3DFMT_FORCE_DWORD"},
};
class FormatNameTest : public ::testing::TestWithParam<FormatNameRow> {};
TEST_P(FormatNameTest, NamesTheFormat) { EXPECT_STREQ(GetD3DFormatName(GetParam().format), GetParam().name); }
INSTANTIATE_TEST_SUITE_P(Rows, FormatNameTest, ::testing::ValuesIn(kFormatNames),
                         [](const ::testing::TestParamInfo<FormatNameRow>& info) {
                           // The index keeps the generated names unique, which gtest requires:
                           // rows 4 and 5 share a name and become "4_D3DFMT_UNKNOWN" and
                           // "5_D3DFMT_UNKNOWN".
                           return std::to_string(info.index) + "_" + info.param.name;
                         });

TEST(RendererLogTest, ErrorNames) {
  EXPECT_STREQ(GetD3DErrorName(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL");
  EXPECT_STREQ(GetD3DErrorName(D3DERR_DEVICELOST), "D3DERR_DEVICELOST");
  EXPECT_STREQ(GetD3DErrorName(0x12345), "Unknown");
}

}  // namespace
