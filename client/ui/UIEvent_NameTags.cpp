// CHXO_UIEvent: name tags over characters (50 slots drawn from the manager's overlay text
// cells as screen-space quads) and the adapters of IHXO_GameUI that pick the widget kind.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/ui/UIEvent.h"
#include "foundation/Matrix.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "renderer/Renderer.h"

namespace {

// The size of a tag in screen pixels, the same for each slot whatever the text length or the
// distance of the character.
constexpr float kTagWidth = 225.0f;
constexpr float kTagHeight = 18.0f;
// Moves the tag down from the upper edge of the projected box, since y grows downwards on the
// screen. The caller's offset is taken off again, so a larger offset raises the tag.
constexpr float kTagDrop = 35.0f;

}  // namespace

// ---- Name tags

void CHXO_UIEvent::LoadNameTagShaders(CBRG_Renderer* renderer) {
  // The renderer is remembered because the shaders must go back to the cache they came from.
  if (!renderer) return;
  m_pTagRenderer = renderer;
  for (NameTagSlot& tag : m_NameTags) {
    // A slot takes a shader only if it has none, so a repeated call adds no second acquire that
    // the single release would not match. Call ReleaseNameTagShaders before loading with another
    // renderer, as filled slots keep what they hold.
    if (!tag.shader) tag.shader = renderer->UserShaderCache().Acquire("Alpha.USH");
    tag.item.userShader = tag.shader;
  }
}

// Gives back one shader for each slot that holds one. It does nothing when no shaders were loaded
// or when it is called a second time, because m_pTagRenderer is null then.
void CHXO_UIEvent::ReleaseNameTagShaders() {
  if (!m_pTagRenderer) return;
  for (NameTagSlot& tag : m_NameTags) {
    if (tag.shader) m_pTagRenderer->UserShaderCache().Release(tag.shader);
    // Both pointers are cleared: the first so that a later load acquires again, the second so that
    // the draw item does not keep a shader already given back.
    tag.shader = nullptr;
    tag.item.userShader = nullptr;
  }
  m_pTagRenderer = nullptr;
}

// Hands out the lowest free slot, or -1 when all are taken. m_NameTagFree must always equal the
// number of slots with inUse at 0, so the flag and the count change together here and in
// FreeNameTag.
int32_t CHXO_UIEvent::AllocNameTag() {
  if (m_NameTagFree <= 0) return -1;
  for (int32_t i = 0; i < kNameTagSlots; ++i)
    if (!m_NameTags[i].inUse) {
      m_NameTags[i].inUse = 1;
      --m_NameTagFree;
      return i;
    }
  return -1;
}

// A slot out of range or already free is ignored; otherwise a second free would raise the count
// above the number of free slots. The text and texture stay in the slot, but clearing `shown`
// keeps them from being drawn until PlaceNameTag runs for a new owner.
void CHXO_UIEvent::FreeNameTag(int32_t slot) {
  if (slot < 0 || slot >= kNameTagSlots || !m_NameTags[slot].inUse) return;
  m_NameTags[slot].inUse = 0;
  m_NameTags[slot].shown = 0;
  ++m_NameTagFree;
}

// Writes the text into the overlay cell with the same number as the slot, then points the slot's
// quad at the part of the texture where that cell lies. It sets no position; that is the work of
// PlaceNameTag.
void CHXO_UIEvent::SetNameTag(const HXO_NameTagText& text) {
  if (text.slot < 0 || text.slot >= kNameTagSlots) return;
  CGUI_TextBox* cell = GetOverlayCell(text.slot);
  if (!cell) return;
  cell->ClearText();
  // Pictures count from 1 so that 0 can mean none: picture 5 inserts character 4. It goes in ahead
  // of the text.
  if (text.picture) cell->InsertChar(static_cast<char16_t>(text.picture - 1));
  if (text.text && text.length > 0) {
    // A colour of 0 leaves the cell's insert colour as it is. A set colour is reset right after
    // the text, so it does not carry over to what is inserted next.
    if (text.colour) cell->SetInsertColour(text.colour);
    cell->InsertText(text.text, text.length, 0);
    if (text.colour) cell->ResetInsertColour();
  }
  // The cell is redrawn before its render data is read below, so the texture and coordinates
  // belong to the new text.
  cell->Redraw(1);
  NameTagSlot& tag = m_NameTags[text.slot];
  TextureRecord* texture = nullptr;
  float uv[8];
  cell->GetRenderData(&texture, uv);
  tag.item.textures.textures[0] = texture;
  // With no texture the count is 0, so the item does not claim a null entry as usable.
  tag.item.textures.textureCount = texture ? 1 : 0;
  // uv holds top-left, top-right, bottom-right, bottom-left; the quad's corners are top-left,
  // top-right, bottom-right, bottom-left as the indices 0, 2, 3 / 0, 1, 2 draw them.
  for (int32_t c = 0; c < 4; ++c) {
    // Places 7 and 8 of a vertex hold its texture coordinates; corner 2, for example, takes uv[4]
    // and uv[5]. The position in places 0 to 2 is left alone, so text and placement can be updated
    // in either order.
    tag.vertices[c * NameTagSlot::kFloats + 7] = uv[c * 2];
    tag.vertices[c * NameTagSlot::kFloats + 8] = uv[c * 2 + 1];
  }
}

void CHXO_UIEvent::SetNameTag(int32_t slot, const char16_t* text, int32_t length, uint32_t colour) {
  SetNameTag(HXO_NameTagText{slot, text, length, colour, 0});
}

// Projects the eight corners of the character's box to the screen, takes the rectangle around them
// and centres the tag at its upper edge. The result stays in the slot until the next call, so it
// must be called again whenever the character or the camera moves.
void CHXO_UIEvent::PlaceNameTag(int32_t slot, int shown, const float halfExtents[3], const CBRG_Matrix& object,
                                float offset) {
  if (slot < 0 || slot >= kNameTagSlots) return;
  NameTagSlot& tag = m_NameTags[slot];
  tag.shown = shown ? 1 : 0;
  // A hidden tag keeps its old position, which does no harm because DrawNameTags skips it.
  if (!shown || !m_pTagRenderer) return;
  const CBRG_Matrix screen = MatrixMultiply(object, m_pTagRenderer->ScreenTransform());
  // The limits start inverted, so the first corner replaces them all.
  float lo[3] = {1e30f, 1e30f, 1e30f};
  float hi[3] = {-1e30f, -1e30f, -1e30f};
  // The three bits of the number choose the signs: corner 5 has bits 0 and 2 set and gives +x, -y
  // and -z. The z sign runs the other way round, which does not matter for the limits since all
  // eight corners are visited.
  for (int32_t corner = 0; corner < 8; ++corner) {
    const float p[3] = {(corner & 1) ? halfExtents[0] : -halfExtents[0], (corner & 2) ? halfExtents[1] : -halfExtents[1],
                        (corner & 4) ? -halfExtents[2] : halfExtents[2]};
    float out[4];
    for (int32_t k = 0; k < 4; ++k)
      out[k] = p[0] * screen.m[0][k] + p[1] * screen.m[1][k] + p[2] * screen.m[2][k] + screen.m[3][k];
    // Written as a negated test so that a value that is not a number is turned away too. It must
    // come before the division by out[3] below.
    if (!(out[3] > 0.0f)) {
      // A corner at or behind the eye: no tag this frame.
      tag.shown = 0;
      return;
    }
    for (int32_t k = 0; k < 3; ++k) {
      const float v = out[k] / out[3];
      lo[k] = std::min(lo[k], v);
      hi[k] = std::max(hi[k], v);
    }
  }
  // With corners between x 300 and 500 the centre is 400 and the tag reaches from 287.5 to 512.5.
  const float centre = (lo[0] + hi[0]) * 0.5f;
  // For an upper edge at 200 and an offset of 10 the tag begins at 200 + 35 - 10 = 225 and ends at
  // 243.
  const float top = lo[1] + kTagDrop - offset;
  const float depth = (lo[2] + hi[2]) * 0.5f;
  const float xs[4] = {centre - kTagWidth / 2, centre + kTagWidth / 2, centre + kTagWidth / 2, centre - kTagWidth / 2};
  const float ys[4] = {top, top, top + kTagHeight, top + kTagHeight};
  for (int32_t c = 0; c < 4; ++c) {
    float* v = &tag.vertices[c * NameTagSlot::kFloats];
    v[0] = xs[c];
    v[1] = ys[c];
    v[2] = depth;
  }
  // This point is the middle of the tag's top edge, not the middle of the quad.
  tag.item.centre[0] = centre;
  tag.item.centre[1] = top;
  tag.item.centre[2] = depth;
}

void CHXO_UIEvent::DrawNameTags(CBRG_Renderer* renderer, const CBRG_Matrix& view) {
  if (!renderer) return;
  // The quads hold screen pixels and depth (PlaceNameTag's screen transform). They are drawn
  // from view space with the inverse of the view as world matrix, so each corner is first
  // taken back through the viewport and the projection; drawn as placed, the pixels would go
  // through the projection once more and land off the screen.
  CBRG_Matrix toView;
  // ScreenTransform starts from world space, as its use in PlaceNameTag shows. Putting the inverse
  // view in front cancels its view part, and the inverse of what is left leads from pixels back to
  // view space.
  MatrixMultiply(renderer->ViewInverse(), renderer->ScreenTransform()).Inverse(&toView);
  for (NameTagSlot& tag : m_NameTags) {
    if (!tag.inUse || !tag.shown) continue;
    // The whole vertex is copied so that the texture coordinates come along; only the position is
    // then replaced. The pixel positions in `vertices` stay untouched, so a tag can be drawn again
    // without being placed again.
    std::memcpy(tag.drawn, tag.vertices, sizeof tag.drawn);
    for (int32_t c = 0; c < 4; ++c) {
      const float* p = &tag.vertices[c * NameTagSlot::kFloats];
      float out[4];
      for (int32_t k = 0; k < 4; ++k)
        out[k] = p[0] * toView.m[0][k] + p[1] * toView.m[1][k] + p[2] * toView.m[2][k] + toView.m[3][k];
      // A divisor that is almost zero, or not a number, is replaced by 1 to keep infinite values
      // out of the vertices.
      if (!(std::fabs(out[3]) > 1e-12f)) out[3] = 1.0f;
      float* v = &tag.drawn[c * NameTagSlot::kFloats];
      for (int32_t k = 0; k < 3; ++k) v[k] = out[k] / out[3];
    }
  }
  CBRG_Matrix inverse;
  view.Inverse(&inverse);
  renderer->PushWorldMatrix(inverse);
  // The condition must be the same as in the loop above, as only those tags had their drawn
  // positions worked out for this view.
  for (const NameTagSlot& tag : m_NameTags)
    if (tag.inUse && tag.shown) renderer->Submit(tag.item);
  // A default matrix replaces the inverse view, so that later draws do not inherit it.
  renderer->PushWorldMatrix(CBRG_Matrix());
}

// ---- IHXO_GameUI by widget kind

int CHXO_UIEvent::IsTextAreaId(uint32_t id) {
  // An unknown id answers 0, so the calls below then take the path for a widget that is not a text
  // area.
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  return w && w->GetKind() == GUI_KIND_TEXTAREA;
}

void CHXO_UIEvent::SetWidgetText(uint32_t widget, const char16_t* text, int32_t length) {
  SetWidgetText(widget, IsTextAreaId(widget), text, length, -1, 1, 0, 1);
}

// The narrow text comes without a length, so a fixed 256 is passed in its place.
void CHXO_UIEvent::SetWidgetTextA(uint32_t widget, const char* text) {
  SetWidgetTextA(widget, IsTextAreaId(widget), text, 256, -1, 1, 0, 1);
}

int32_t CHXO_UIEvent::GetTextW(uint32_t widget, char16_t* buffer, int32_t capacity) {
  return GetTextW(widget, IsTextAreaId(widget), buffer, capacity);
}

int32_t CHXO_UIEvent::GetTextA(uint32_t widget, char* buffer, int32_t capacity) {
  return GetTextA(widget, IsTextAreaId(widget), buffer, capacity);
}

void CHXO_UIEvent::AddTextAreaLine(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) {
  AddTextAreaLine(widget, text, length, -1, colour, 0, 1);
}

void CHXO_UIEvent::SetScrollValue(uint32_t widget, int32_t value) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(widget));
  // The flag tells the longer overload whether the bar is vertical. A missing widget is left out
  // here because its kind cannot be read.
  if (w) SetScrollValue(widget, w->GetKind() == GUI_KIND_VSCROLLBAR, value);
}

void CHXO_UIEvent::SetProgressValue(uint32_t widget, int32_t percent) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(widget));
  if (w) SetProgressValue(widget, w->GetKind() == GUI_KIND_VPROGRESSBAR, percent);
}

// Returns -1 when the widget does not exist, which no percentage can be confused with.
int32_t CHXO_UIEvent::GetProgressValue(uint32_t widget) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(widget));
  return w ? GetProgressValue(widget, w->GetKind() == GUI_KIND_VPROGRESSBAR) : -1;
}

// With tool tips switched off nothing is touched, not even an old text. Otherwise the old text is
// cleared first, so null or empty text removes the tool tip.
void CHXO_UIEvent::SetToolTip(uint32_t widget, const char16_t* text, int32_t length) {
  if (!m_ToolTipsOn) return;
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(widget));
  if (!w) return;
  w->ClearTooltip();
  if (text && length > 0) w->SetTooltip(text, length);
}

void CHXO_UIEvent::SetColouredToolTip(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) {
  if (!m_ToolTipsOn) return;
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(widget));
  if (!w) return;
  w->ClearTooltip();
  if (!text || length <= 0) return;
  // The colour is set before the text, and only when there is text to show.
  w->SetTooltipColour(colour);
  w->SetTooltip(text, length);
}

void CHXO_UIEvent::ShowSystemMsgWindow(int32_t on) { ShowSystemMsgWindow(on, 1, 0); }

// The longer overload takes the answer before the colour, the reverse of the order here.
void CHXO_UIEvent::AddInfoText(const char16_t* text, int32_t length, uint32_t colour, int32_t answer,
                               int32_t clearFirst, int32_t lineEnd) {
  // Only a line with an answer (or a list's key) is tagged: a plain line takes no click.
  AddInfoText(text, length, answer != 0 ? answer : -1, colour, clearFirst, lineEnd);
}

void CHXO_UIEvent::ShowMessageBox(uint32_t textId, int32_t buttonFlag) {
  ShowMessageBox(1, textId, 0, nullptr, buttonFlag);
}

void CHXO_UIEvent::ShowConfirmBox(uint32_t textId) { ShowConfirmBox(1, textId, 0, nullptr); }
