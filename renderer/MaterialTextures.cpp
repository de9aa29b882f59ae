// Material texture slots and animated or detail textures from "brg_texture" files.
#include "renderer/MaterialTextures.h"

#include <strings.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "platform/sys/Sys.h"
#include "foundation/Tokens.h"
#include "renderer/ImageFiles.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"
#include "renderer/TokenCursor.h"

namespace {

// Fills the eight texture slots of a material from image files or from "brg_texture" texts.
// LoadMaterialTexture empties the slot, tries the path as an image and otherwise lets
// CBRG_AnimatedTexture parse the file into frames and durations. In an image slot the slot itself
// holds the reference to the texture record; in an animated slot the animated object holds the
// references and the slot's texture pointer only borrows one of its frames.
// AdvanceAnimatedTextures later replaces that borrowed pointer with the frame for the current
// time.
constexpr int32_t kSlots = 8;
constexpr int32_t kManaged2D = TextureRecord::k2D | TextureRecord::kManaged;  // flags 5
constexpr uint32_t kAnimationMips = 3000;
constexpr uint32_t kSignatureLength = 11;  // "brg_texture"
constexpr size_t kResolvedPathSize = 512;

// Deleting the animated texture releases its frames through Destroy. The slot's texture pointer is
// one of those frames, so releasing it as well would give the same reference back twice; hence the
// "else".
void ClearSlot(CBRG_Renderer* renderer, TextureSlots* slots, int32_t index) {
  if (slots->animated[index]) delete slots->animated[index];
  else if (slots->textures[index]) renderer->TextureManager().Release(slots->textures[index]);
  slots->animated[index] = nullptr;
  slots->textures[index] = nullptr;
}

uint16_t AnyAnimation(const TextureSlots& slots) {
  for (const CBRG_AnimatedTexture* animated : slots.animated)
    if (animated) return 1;
  return 0;
}

bool HasTexExtension(const char* path) {
  char extension[16] = {};
  GetFileExtension(path, extension);
  return strcasecmp(extension, "tex") == 0;
}

// "detail" NAME [N]: one frame whose mip levels fade towards white.
platform::HRESULT ParseDetail(CBRG_AnimatedTexture& animated, TokenCursor* cursor) {
  char name[kMaxTokenLength + 1];
  if (!cursor->Next()) return platform::E_FAIL;
  // The cursor moves on before the name is used, so the name is kept in a copy.
  platform::StrCopy(name, sizeof(name), cursor->Token());
  if (!cursor->Next()) return platform::E_FAIL;
  uint32_t mips = CBRG_AnimatedTexture::kDetailDefaultMips;
  if (cursor->IsNumber()) {
    // A negative count asks for more levels than any image has: the whole chain, as a word does.
    const int32_t value = cursor->TokenInt();
    if (value >= 0) mips = static_cast<uint32_t>(value);
  }
  CBRG_TextureManager& manager = animated.m_pRenderer->TextureManager();
  TextureRecord* record = manager.FindOrLoad(name, kManaged2D, mips, 0, 0);
  if (!record) return platform::E_FAIL;
  // The flag is tested before the cast: only a 2D record may be treated as a Texture. If the fade
  // fails, the reference just obtained is given back here, because the record is not yet in
  // m_pFrames and Destroy would not find it.
  if (!(record->flags & TextureRecord::k2D) || !record->texture ||
      FadeMipLevels(static_cast<platform::gfx::Texture*>(record->texture), record->width, record->height,
                    record->mipLevels, 0xFFFFFFFFu) != platform::S_OK) {
    manager.Release(record);
    return platform::E_FAIL;
  }
  animated.m_pFrames = new TextureRecord*[1]{record};
  // This duration is never waited for, as GetFrame returns the frame of a one-frame texture before
  // it looks at durations.
  animated.m_pDurations = new float[1]{0.0f};
  animated.m_FrameCount = 1;
  return platform::S_OK;
}

// "animation" NAME DURATION ...: `remaining` tokens follow the keyword.
platform::HRESULT ParseAnimation(CBRG_AnimatedTexture& animated, TokenCursor* cursor, uint32_t remaining) {
  // Names and durations come in pairs, so an odd count means one is missing and is refused before
  // anything is allocated or loaded.
  if (remaining == 0 || remaining % 2 != 0) return platform::E_FAIL;
  const uint32_t pairs = remaining / 2;
  animated.m_pFrames = new TextureRecord*[pairs]();
  animated.m_pDurations = new float[pairs]();
  CBRG_TextureManager& manager = animated.m_pRenderer->TextureManager();
  for (uint32_t i = 0; i < pairs; ++i) {
    if (!cursor->Next()) return platform::E_FAIL;
    TextureRecord* record = manager.FindOrLoad(cursor->Token(), kManaged2D, kAnimationMips, 0, 0);
    if (!record) return platform::E_FAIL;
    animated.m_pFrames[i] = record;
    animated.m_FrameCount = static_cast<int32_t>(i + 1);  // what Destroy gives back on a failure
    if (!cursor->Next() || !cursor->IsNumber()) return platform::E_FAIL;
    animated.m_pDurations[i] = std::strtof(cursor->Token(), nullptr);
  }
  // The count is at least 1 here, since zero pairs were refused above, so the remainder is
  // defined. Textures parsed from the same file can start on different frames.
  animated.m_CurrentFrame = platform::Rand15() % animated.m_FrameCount;
  return platform::S_OK;
}

}  // namespace

// No frames until one is loaded.
CBRG_AnimatedTexture::CBRG_AnimatedTexture()
    : m_Path{},
      m_pFrames(nullptr),
      m_pDurations(nullptr),
      m_CurrentFrame(0),
      m_FrameCount(0),
      m_LastSwitch(0.0f),
      m_Flags(0),
      m_pRenderer(nullptr) {}

// Frames are released first, while the renderer pointer and the count are still valid. Everything
// is null or zero afterwards, so a second call, such as the destructor's after a failed Parse,
// does nothing.
void CBRG_AnimatedTexture::Destroy() {
  if (m_pRenderer && m_pFrames) {
    for (int32_t i = 0; i < m_FrameCount; ++i)
      if (m_pFrames[i]) m_pRenderer->TextureManager().Release(m_pFrames[i]);
  }
  delete[] m_pFrames;
  delete[] m_pDurations;
  std::memset(m_Path, 0, sizeof(m_Path));
  m_pFrames = nullptr;
  m_pDurations = nullptr;
  m_CurrentFrame = m_FrameCount = m_Flags = 0;
  m_LastSwitch = 0.0f;
  m_pRenderer = nullptr;
}

// Can be called again on a filled object, whose old frames are released first. A keyword other
// than "detail" or "animation" is not an error: the result is S_OK with no frames, which is why
// the caller also checks m_FrameCount.
platform::HRESULT CBRG_AnimatedTexture::Parse(CBRG_Renderer* renderer, const char* resolvedPath, const char* text,
                                              uint32_t size) {
  Destroy();
  if (!renderer || !text) return platform::E_FAIL;
  m_pRenderer = renderer;
  platform::StrCopy(m_Path, sizeof(m_Path), resolvedPath ? resolvedPath : "");
  TokenCursor cursor(text, 0, size);
  if (!cursor.Next() || !cursor.Is("brg_texture") || !cursor.Next()) return platform::E_FAIL;
  platform::HRESULT result = platform::S_OK;
  if (cursor.Is("detail")) {
    result = ParseDetail(*this, &cursor);
  } else if (cursor.Is("animation")) {
    // For "brg_texture animation a.tga 0.1 b.tga 0.2" this is 6 - 2 = 4 tokens, which
    // ParseAnimation halves into 2 frames.
    const uint32_t pairs = CountTokens(text, size) - 2;  // tokens behind "brg_texture animation"
    result = ParseAnimation(*this, &cursor, pairs);
  }
  if (result != platform::S_OK) Destroy();  // gives back every frame loaded before the failure
  return result;
}

TextureRecord* CBRG_AnimatedTexture::GetFrame(float time) {
  if (!m_pFrames || m_FrameCount <= 0) return nullptr;
  if (m_FrameCount == 1) return m_pFrames[0];
  // When the clock runs backwards, the switch time follows it; otherwise the frame would stand
  // still until the old time was reached again.
  if (m_LastSwitch > time) m_LastSwitch = time;
  if (m_CurrentFrame < 0 || m_CurrentFrame >= m_FrameCount) m_CurrentFrame = 0;
  // The switch time becomes `time`, not the moment the frame was due, so late calls skip no
  // frames. With a duration of 0.1 and a last switch at 2.0, a call at 2.5 moves on by one frame,
  // and the next switch is due at 2.6.
  if (!(m_Flags & kHoldFrame) && time - m_LastSwitch >= m_pDurations[m_CurrentFrame]) {
    m_CurrentFrame = (m_CurrentFrame + 1) % m_FrameCount;
    m_LastSwitch = time;
  }
  return m_pFrames[m_CurrentFrame];
}

void CBRG_AnimatedTexture::CopyFrom(const CBRG_AnimatedTexture& other) {
  // Without this test, Destroy would release the very frames that are about to be copied.
  if (&other == this) return;
  Destroy();
  std::memcpy(m_Path, other.m_Path, sizeof(m_Path));
  m_pRenderer = other.m_pRenderer;
  m_CurrentFrame = other.m_CurrentFrame;
  m_FrameCount = other.m_FrameCount;
  if (other.m_pFrames && other.m_FrameCount > 0) {
    const size_t count = static_cast<size_t>(other.m_FrameCount);
    m_pFrames = new TextureRecord*[count];
    m_pDurations = new float[count];
    for (size_t i = 0; i < count; ++i) {
      m_pFrames[i] = other.m_pFrames[i];
      m_pDurations[i] = other.m_pDurations ? other.m_pDurations[i] : 0.0f;
      // Each copy owns a reference of its own, so original and copy can be destroyed in either
      // order.
      if (m_pFrames[i]) ++m_pFrames[i]->refCount;
    }
  } else {
    m_FrameCount = 0;
  }
}

platform::HRESULT LoadMaterialTexture(CBRG_Renderer* renderer, TextureSlots* slots, const char* path,
                                      int32_t slotIndex, uint32_t mipLevels, uint32_t skipLevels) {
  if (!renderer || !slots || !path) return platform::E_FAIL;
  if (slotIndex < 0 || slotIndex >= kSlots) {
    LogPrint(&g_RendererLog, "ERROR::Texture slot %d out of range for %s!\n", slotIndex, path);
    return platform::E_FAIL;
  }
  // Runs before any loading, so each failure below leaves the slot empty instead of showing the
  // old texture. The texture count is not touched here: the caller has to set it for
  // AdvanceAnimatedTextures to reach the slot.
  ClearSlot(renderer, slots, slotIndex);
  // A "tex" file goes straight to the text parser. Any other path that does not load as an image
  // falls through and is tried as a text too.
  if (!HasTexExtension(path)) {
    if (TextureRecord* record = renderer->TextureManager().FindOrLoad(path, kManaged2D, mipLevels, skipLevels, 0)) {
      slots->textures[slotIndex] = record;
      return platform::S_OK;
    }
  }
  CBRG_FileSystem* fileSystem = renderer->FileSystem();
  char resolved[kResolvedPathSize] = {};
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!fileSystem || fileSystem->LoadFileWithPath(path, resolved, sizeof(resolved), &data, &size, 0) != platform::S_OK) {
    LogPrint(&g_RendererLog, "ERROR::Failed to load file %s!\n", path);
    return platform::E_FAIL;
  }
  const char* text = reinterpret_cast<const char*>(data);
  // The size is tested first so that the comparison stays inside a file shorter than the
  // signature.
  if (size >= kSignatureLength && strncasecmp(text, "brg_texture", kSignatureLength) == 0) {
    auto* animated = new CBRG_AnimatedTexture();
    if (animated->Parse(renderer, resolved, text, size) != platform::S_OK) {
      delete animated;
      // The slot emptied above may have held the only animation, so the flag is worked out again
      // from all slots.
      slots->hasAnimation = AnyAnimation(*slots);
      fileSystem->FreeFile(data);
      LogPrint(&g_RendererLog, "ERROR::Failed to parse animated texture file %s!\n", resolved);
      return platform::E_FAIL;
    }
    if (animated->m_FrameCount > 0) {
      // Borrowed without a new reference. The slot shows frame 0 until the first advance, even
      // when the animation starts on another frame.
      slots->textures[slotIndex] = animated->m_pFrames[0];
      slots->animated[slotIndex] = animated;
      slots->hasAnimation = 1;
    } else {
      delete animated;  // a kind without frames leaves the slot empty
    }
  }
  fileSystem->FreeFile(data);
  return slots->textures[slotIndex] ? platform::S_OK : platform::E_FAIL;
}

void ReleaseMaterialTextures(CBRG_Renderer* renderer, TextureSlots* slots) {
  if (!renderer || !slots) return;
  for (int32_t i = 0; i < kSlots; ++i) ClearSlot(renderer, slots, i);
  slots->textureCount = 0;
  slots->hasAnimation = 0;
}

void AdvanceAnimatedTextures(TextureSlots* slots, float time) {
  if (!slots || !slots->hasAnimation) return;
  const int32_t count = slots->textureCount < kSlots ? slots->textureCount : kSlots;
  // The has-animation flag is only a quick way out; slots with a plain image are passed over here
  // and keep their texture.
  for (int32_t i = 0; i < count; ++i)
    if (slots->animated[i]) slots->textures[i] = slots->animated[i]->GetFrame(time);
}
