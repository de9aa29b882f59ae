// GUI test helpers.
#include "tests/gui/GuiTestSupport.h"

#include <unistd.h>

#include <memory>

#include "gui/TextBox.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"

namespace hx::test {

// Sets the scene for widget tests with a tooltip box, stage shader files, a temporary working
// folder and a one-colour texture. Shaders and textures are written into a temporary folder and
// then reached by path or through the file system's search folders. A WorkingFolder must outlive
// the reads that depend on it, because its destructor changes back to the folder it found.
void RecordingListener::MakeTooltipBox(CBRG_Renderer* renderer, const GUIQuad& quad) {
  m_pTooltipBox = std::make_unique<CGUI_TextBox>();
  m_pTooltipBox->Setup(renderer, quad);
  m_pTooltipBox->SetId(-1);
}

std::string WriteStageShaders(const TempDir& dir, const std::string& stage7) {
  std::string list;
  for (int i = 0; i < 8; ++i) {
    const std::string stage = i == 7 ? stage7 : "colorop SELECTARG1 colorarg1 DIFFUSE";
    list += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\nstage ( " + stage + " )\n") + "\n";
  }
  return dir.Write("shader.shd", list);
}

WorkingFolder::WorkingFolder(const std::string& path) : m_Old(platform::GetWorkingDirectory()) {
  EXPECT_EQ(::chdir(path.c_str()), 0);
  // Cleared after the change so that relative names are looked up afresh in the new folder.
  platform::ClearPathCache();
}

WorkingFolder::~WorkingFolder() {
  EXPECT_EQ(::chdir(m_Old.c_str()), 0);
  platform::ClearPathCache();
}

TextureRecord* GuiFixture::SolidTexture(const std::string& name, uint32_t argb) {
  dir.Write(name, SolidTga(2, argb));
  fileSystem.AddSearchDir(dir.Path().c_str());
  return renderer.TextureManager().FindOrLoad(name.c_str(), 5, 1, 0, 0);
}

}  // namespace hx::test
