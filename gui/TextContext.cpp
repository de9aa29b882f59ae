// Text context: fonts and the texture spaces.
#include "gui/TextContext.h"

#include <cstdio>

#include "foundation/Log.h"
#include "renderer/Renderer.h"

// The textures never enter the manager's cache, so the reference held in each space is released
// here; a space left without a texture is skipped.
CGUI_TextContext::~CGUI_TextContext() {
  for (TextureRecord& space : m_Spaces)
    if (space.texture) space.texture->Release();
}

void CGUI_TextContext::SetFonts(std::unique_ptr<platform::text::Font> main, std::unique_ptr<platform::text::Font> mini,
                                std::unique_ptr<platform::text::Font> arial) {
  // Assigning over a pointer destroys the font held before, so a raw pointer taken earlier from
  // MainFont, MiniFont or ArialFont dangles after this call.
  m_pMainFont = std::move(main);
  m_pMiniFont = std::move(mini);
  m_pArialFont = std::move(arial);
}

bool CGUI_TextContext::CreateSpaces(CBRG_Renderer* renderer, CBRG_Log* log) {
  if (m_SpacesCreated) return true;
  bool all = true;
  for (int32_t i = 0; i < kSpaceCount; ++i) {
    TextureRecord& space = m_Spaces[i];
    std::snprintf(space.name, sizeof(space.name), "texturespace_%u", static_cast<unsigned>(i));
    space.mipLevels = 1;
    space.width = kSpaceSize;
    space.height = kSpaceSize;
    space.flags = TextureRecord::k2D | TextureRecord::kManaged;
    space.format = platform::gfx::D3DFMT_A4R4G4B4;
    // Held by value, never entered into the manager's cache.
    const bool ok = renderer && renderer->TextureManager().CreateTexture(&space, 0) >= 0 && space.texture;
    // Nulling the pointer keeps the destructor from releasing whatever a failed creation left
    // behind.
    if (!ok) space.texture = nullptr;
    if (log) log->PrintText(ok ? "Creating Char Space 0 Success\n" : "Creating Char Space 0 Failed\n");
    // The loop goes on after a failure, so one missing texture does not stop the others from being
    // made.
    all = all && ok;
  }
  m_SpacesCreated = true;
  return all;
}
