// Text box: rendering the visible cells into the canvas, the copy into the box's cell of its
// texture space, icons and the tick-gated drawing.
#include <algorithm>
#include <cmath>

#include "foundation/Log.h"
#include "gui/IconList.h"
#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "platform/gfx/Gfx.h"
#include "platform/text/Text.h"

using platform::gfx::D3DLOCKED_RECT;
using platform::gfx::D3DSURFACE_DESC;
using platform::gfx::Texture;

// Icons met while the text is drawn, held until CopyToSpace has written the text. Blitted earlier,
// they would be overwritten by the background. One instance serves one pass of RenderText, and
// icons beyond the array's size are not drawn.
struct PendingIcons {
  struct Entry {
    int32_t x, y;
    GUIIconRecord icon;
  };
  Entry entries[CGUI_TextBox::kMaxIconsPerRender];
  int32_t count = 0;
};

namespace {

// Side of the square space in pixels, and also the length of a canvas row, so CopyToSpace steps
// its source by it.
constexpr int32_t kSpace = CGUI_TextContext::kSpaceSize;

uint32_t Rgb(uint32_t argb) { return argb & 0xffffff; }

// Scales each 0..255 channel to 0..15, rounding down: alpha 0xff with 0xff8000 gives 0xff70, as
// 128 * 15 / 255 is 7.
uint16_t ToA4R4G4B4(uint32_t alpha, uint32_t rgb) {
  const uint32_t r = (rgb >> 16 & 0xff) * 15 / 255, g = (rgb >> 8 & 0xff) * 15 / 255, b = (rgb & 0xff) * 15 / 255;
  return static_cast<uint16_t>((alpha * 15 / 255) << 12 | r << 8 | g << 4 | b);
}

// A texture coordinate to its texel, rounded; outside 0..511 (or not finite) gives -1.
int32_t TexelOf(float coordinate) {
  // A NaN would pass both range comparisons below and reach the integer cast, so it is turned away
  // first. The initial coordinates of -1 become -511 and so give -1, which makes RenderText draw
  // nothing.
  if (!std::isfinite(coordinate)) return -1;
  const double texel = std::nearbyint(static_cast<double>(coordinate) * 511.0);
  return texel < 0.0 || texel > 511.0 ? -1 : static_cast<int32_t>(texel);
}

}  // namespace

// Draws the lines in view onto the canvas and queues their icons. Cells keep their layout
// positions; the scroll, centring and shadow offsets are added only here.
void CGUI_TextBox::DrawCells(int pass, int32_t dx, int32_t dy, PendingIcons& icons) {
  platform::text::Canvas& canvas = m_pContext->Canvas();
  const bool caretShown = m_Editable && m_Focused && m_Enabled;
  const uint32_t caretColour = Rgb(pass == 2 ? m_ShadowColour : m_CaretColour);
  if (!TopLineValid()) {
    if (caretShown && m_Cells.empty()) canvas.DrawUnit(*m_pFont, m_LeftMargin + dx, m_LineGap + dy, u'|', caretColour);
    return;
  }
  const size_t first = static_cast<size_t>(m_LineStarts[static_cast<size_t>(m_TopLine - 1)]);
  const size_t afterView = static_cast<size_t>(m_TopLine - 1) + static_cast<size_t>(m_LinesPerView);
  size_t end = afterView < m_LineStarts.size() ? static_cast<size_t>(m_LineStarts[afterView]) : m_Cells.size();
  if (GetLineCount() == 1) end = m_Cells.size();
  if (end <= first) return;
  // Taking this off each y puts the first visible line at m_LineGap, however far the text is
  // scrolled.
  const int32_t topY = m_Cells[first].y - m_LineGap;
  const GUITextCell& lastVisible = m_Cells[end - 1];
  // One shift serves the whole view, measured from the last cell's right edge: in an area of 100,
  // a last cell at 50 with width 10 gives (100 - 60) / 2 = 20.
  const int32_t cx = m_Centred ? (AreaWidth() - lastVisible.width - lastVisible.x) / 2 : 0;
  size_t count = end - first;
  // Three cells give way to the ellipsis: a fit count of 10 draws 7. At 3 or less nothing is
  // drawn, and the function returns before the ellipsis too.
  if (m_Overflow) count = std::min(count, static_cast<size_t>(std::max(0, m_FitCount - 3)));
  const GUITextCell* lastDrawn = nullptr;
  for (size_t i = first; i < first + count; ++i) {
    const GUITextCell& cell = m_Cells[i];
    if (!cell.visible) continue;
    // Set before the icon branch, so the caret also follows an icon, even one that was not queued.
    lastDrawn = &cell;
    const int32_t x = cell.x + cx + dx, y = cell.y + dy - topY;
    if (cell.icon) {
      if (icons.count >= kMaxIconsPerRender) continue;
      const GUIIconGroup* group = m_pIconList ? m_pIconList->GetGroup(cell.character) : nullptr;
      if (group && group->Count() > 0) icons.entries[icons.count++] = {x, y, group->icons[0]};
      continue;
    }
    uint32_t colour = cell.colour;
    // The shadow colour wins over the highlight, so a highlighted tag keeps a plain shadow.
    if (pass == 2)
      colour = m_ShadowColour;
    else if (m_HighlightedTag != -1 && m_HighlightedTag == cell.tag)
      colour = m_HighlightColour;
    canvas.DrawUnit(*m_pFont, x, y, cell.shown, Rgb(colour));
  }
  if (!lastDrawn) return;
  const int32_t afterX = lastDrawn->x + lastDrawn->width + dx - 1 + cx, afterY = lastDrawn->y + dy - topY;
  if (caretShown) canvas.DrawUnit(*m_pFont, afterX, afterY, u'|', caretColour);
  if (m_Overflow)
    canvas.DrawRun(*m_pFont, afterX, afterY, u"...", Rgb(pass == 2 ? m_ShadowColour : lastDrawn->colour));
}

void CGUI_TextBox::CopyToSpace(int pass, int32_t originX, int32_t originY, int32_t width, int32_t height) {
  auto* texture = static_cast<Texture*>(m_pPicture->texture);
  if (!texture) {
    if (m_pLog) m_pLog->PrintText("Cannot find texture\n");
    return;
  }
  const platform::RECT rect{originX, originY, originX + width, originY + height};
  D3DLOCKED_RECT locked{};
  if (texture->LockRect(0, &locked, &rect, 0) < 0 || !locked.pBits) {
    if (m_pLog) m_pLog->PrintText("LockRect Failed\n");
    return;
  }
  // A disabled box swaps only the colour of its background; the alpha still comes from m_Colour.
  const uint32_t grey = kDisabledColour;
  const uint16_t background = ToA4R4G4B4(m_Colour >> 24, Rgb(m_Enabled ? m_Colour : grey));
  const uint32_t* pixels = m_pContext->Canvas().Pixels();
  for (int32_t y = 0; y < height; ++y) {
    // Pitch counts bytes, so the row is found before the cast to 16-bit texels. The locked bits
    // begin at the rectangle's corner, hence no origin here.
    auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
    const uint32_t* source = pixels + static_cast<ptrdiff_t>(y) * kSpace;
    for (int32_t x = 0; x < width; ++x) {
      // Zero means that nothing was drawn on this pixel, so pure black text counts as empty. The
      // default shadow 0x010101 is non-zero and is written as opaque black, 0xf000.
      const uint32_t p = source[x] & 0xffffff;
      if (p != 0)
        row[x] = ToA4R4G4B4(0xff, p);
      else if (pass != 1)
        row[x] = background;
    }
  }
  if (texture->UnlockRect(0) < 0 && m_pLog) m_pLog->PrintText("UnlockRect Failed\n");
}

void CGUI_TextBox::RenderText(int pass) {
  if (!m_pPicture || !m_pContext || !m_pFont) return;
  const int32_t dx = pass == 2 ? 1 : 0, dy = dx;
  const int32_t originX = TexelOf(m_TexCoords[0]), originY = TexelOf(m_TexCoords[1]);
  // The box's rectangle inside the space and the canvas; nothing is written beyond either.
  const int32_t width = originX < 0 ? 0 : std::clamp(AreaWidth(), 0, kSpace - originX);
  const int32_t height = originY < 0 ? 0 : std::clamp(AreaHeight(), 0, kSpace - originY);
  if (width <= 0 || height <= 0) return;
  platform::text::Canvas& canvas = m_pContext->Canvas();
  canvas.SetTransparent(false);
  canvas.SetClip({0, 0, width, height});
  // The canvas must start at zero, because CopyToSpace takes every non-zero pixel for text.
  canvas.FillRect({0, 0, width, height}, 0);
  PendingIcons icons;
  DrawCells(pass, dx, dy, icons);
  canvas.ResetClip();
  CopyToSpace(pass, originX, originY, width, height);
  auto* target = static_cast<Texture*>(m_pPicture->texture);
  for (int32_t i = 0; i < icons.count && target; ++i) {
    const PendingIcons::Entry& e = icons.entries[i];
    // The square stays inside the box's rectangle.
    const int32_t x0 = std::max(0, e.x), y0 = std::max(0, e.y);
    // A square cut by the edge still receives the whole icon, squeezed: with e.x 90, font height
    // 16 and width 100 it is 10 pixels wide.
    const int32_t x1 = std::min(width, e.x + m_FontHeight), y1 = std::min(height, e.y + m_FontHeight);
    if (x1 <= x0 || y1 <= y0 || !e.icon.systemCopy) continue;
    // The source corners are inclusive, hence 31 for a 32-texel icon, while the target's right and
    // bottom are exclusive.
    BlitIcon(e.icon.systemCopy, e.icon.x, e.icon.y, e.icon.x + 31, e.icon.y + 31, target, originX + x0, originY + y0,
             originX + x1, originY + y1);
  }
}

void CGUI_TextBox::BlitIcon(Texture* source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, Texture* target,
                            int32_t tx0, int32_t ty0, int32_t tx1, int32_t ty1) {
  if (!source || !target || tx1 <= tx0 || ty1 <= ty0) return;
  D3DSURFACE_DESC sourceDesc{}, targetDesc{};
  if (source->GetLevelDesc(0, &sourceDesc) < 0 || target->GetLevelDesc(0, &targetDesc) < 0) return;
  // Texels are copied as raw 16-bit values without conversion, so both textures must have this
  // format.
  if (sourceDesc.Format != platform::gfx::D3DFMT_A4R4G4B4 || targetDesc.Format != platform::gfx::D3DFMT_A4R4G4B4) return;
  const int32_t sw = static_cast<int32_t>(sourceDesc.Width), sh = static_cast<int32_t>(sourceDesc.Height);
  const int32_t tw = static_cast<int32_t>(targetDesc.Width), th = static_cast<int32_t>(targetDesc.Height);
  D3DLOCKED_RECT in{}, out{};
  if (source->LockRect(0, &in, nullptr, platform::gfx::D3DLOCK_READONLY) < 0) return;
  if (target->LockRect(0, &out, nullptr, 0) < 0) {
    source->UnlockRect(0);
    return;
  }
  const int32_t width = tx1 - tx0, height = ty1 - ty0;
  // The last column and row take sx1 and sy1 directly, the others round up. For 31 over 16 pixels
  // the step is 1.9375: column 1 reads offset 2, column 15 reads 31.
  const double stepX = static_cast<double>(sx1 - sx0) / width, stepY = static_cast<double>(sy1 - sy0) / height;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t ty = ty0 + j;
    int32_t sy = j == height - 1 ? sy1 : static_cast<int32_t>(std::ceil(sy0 + j * stepY));
    if (ty < 0 || ty >= th || sy < 0 || sy >= sh) continue;
    const auto* sourceRow = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(in.pBits) + static_cast<ptrdiff_t>(sy) * in.Pitch);
    auto* targetRow = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(out.pBits) + static_cast<ptrdiff_t>(ty) * out.Pitch);
    for (int32_t i = 0; i < width; ++i) {
      const int32_t tx = tx0 + i;
      const int32_t sx = i == width - 1 ? sx1 : static_cast<int32_t>(std::ceil(sx0 + i * stepX));
      if (tx < 0 || tx >= tw || sx < 0 || sx >= sw) continue;
      const uint16_t texel = sourceRow[sx];
      // There is no blending: any non-zero alpha replaces the target texel completely.
      if (texel >> 12) targetRow[tx] = texel;
    }
  }
  target->UnlockRect(0);
  source->UnlockRect(0);
}

void CGUI_TextBox::Redraw(int force) {
  if (!m_Visible && !force) return;
  if (m_Shadow) {
    // The shadow goes first, since its pass also lays the background; the text pass then adds only
    // its own pixels.
    RenderText(2);
    RenderText(1);
  } else {
    RenderText(0);
  }
}

void CGUI_TextBox::OnVisibilityChanged(int flag) {
  // Redraw skips a hidden box unless forced, so its picture may be out of date when it is shown;
  // the next Draw then renders without waiting for the clock.
  if (flag) m_RenderOnShow = true;
}

void CGUI_TextBox::Draw(CBRG_UserShader* shader) {
  if (m_Visible && m_pContext) {
    // Called before the test, so that a set m_RenderOnShow cannot skip it. The enabled state
    // affects both background and caret.
    const bool enabledChanged = TakeEnabledChanged() != 0;
    if (m_RenderOnShow || enabledChanged) {
      Redraw(0);
      // m_Dirty stays as it is, so a dirty box renders once more when the clock is raised.
      m_RenderOnShow = false;
    } else if (m_Dirty && m_pContext->Clock().IsRaised()) {
      // Changes made between two raised ticks share this one render.
      Redraw(0);
      m_Dirty = 0;
    }
  }
  CGUI_Widget::Draw(shader);
}
