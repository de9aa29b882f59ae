// CGUI_Widget: the screen-space quad every control derives from, with its three owning lists
// (children, parts, layers), input entry points that report events to the listener, the hit
// test, one-shot anchoring, drawing through the renderer, blinking and the tooltip step.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
class CBRG_Log;
class CGUI_Manager;
class CGUI_TextBox;
class CGUI_HitMask;
class CGUI_IconList;
struct TextureRecord;
struct RenderItem;

class CGUI_Widget {
 public:
  using WidgetList = std::vector<std::unique_ptr<CGUI_Widget>>;
  static constexpr uint32_t kDisabledColour = 0xff808080;

  explicit CGUI_Widget(int32_t kind = GUI_KIND_ROOT);
  virtual ~CGUI_Widget();
  CGUI_Widget(const CGUI_Widget&) = delete;
  CGUI_Widget& operator=(const CGUI_Widget&) = delete;

  // ---- Class hooks (empty in the base but the focus pair)
  virtual void OnControlChar(uint16_t) {}
  // A plain widget ignores typed characters.
  virtual void OnChar(uint16_t) {}
  // Nor the pointer moving over it.
  virtual void OnMouseMove(int32_t, int32_t) {}
  // Nor the left button going up.
  virtual void OnLButtonUp(int32_t, int32_t) {}
  // Nor the left button going down.
  virtual void OnLButtonDown(int32_t, int32_t) {}
  virtual void OnFocusGained() { m_Focused = 1; }
  virtual void OnFocusLost() { m_Focused = 0; }
  // Nor the right button going down.
  virtual void OnRButtonDown(int32_t, int32_t) {}
  // Nor the right button going up.
  virtual void OnRButtonUp(int32_t, int32_t) {}
  // Nor the pointer entering.
  virtual void OnMouseEnter() {}
  // Nor the pointer leaving.
  virtual void OnMouseLeave() {}

  // ---- Layout and drawing
  // Saves the quad as previous quad; unless a group: pending anchors, else the given quad
  // (absolute) or the parent's displacement (relative, quad may be null); then the children
  // follow relatively.
  virtual void UpdatePosition(const GUIQuad* quad, int absolute);
  // Quad and setup quad take the given positions (z = 0); outline from the quad.
  virtual void Setup(CBRG_Renderer* renderer, const GUIQuad& quad);
  // Submits the quad (or the render item), parts, layers, outline and children. shader may be
  // null (then the widget's own user shader).
  virtual void Draw(CBRG_UserShader* shader);
  // Enabled flag over the three lists; disabling the tooltip owner drops its tooltip.
  virtual void SetEnabled(int flag);
  virtual void SetScreenQuad(const GUIQuad& quad) { UpdatePosition(&quad, 1); }

  // ---- Input entry points (manager and composites call these)
  virtual void InputControlChar(uint16_t code);
  virtual void InputChar(uint16_t code);
  virtual void InputMouseMove(int32_t x, int32_t y);
  virtual void InputLButtonUp(int32_t x, int32_t y);
  virtual void InputLButtonDown(int32_t x, int32_t y);
  virtual void InputRButtonDown(int32_t x, int32_t y);
  virtual void InputRButtonUp(int32_t x, int32_t y);
  virtual void InputMouseEnter();
  virtual void InputMouseLeave();
  virtual void InputFocusLost();
  virtual void InputFocusGained();

  // ---- Spare extension points, called right after the matching hook
  virtual void AfterControlChar(uint16_t) {}
  // Nothing follows a typed character in a plain widget.
  virtual void AfterChar(uint16_t) {}
  // Nor a pointer move.
  virtual void AfterMouseMove(int32_t, int32_t) {}
  // Nor a left button up.
  virtual void AfterLButtonUp(int32_t, int32_t) {}
  // Nor a focus loss.
  virtual void AfterFocusLost() {}
  // Nor a focus gain.
  virtual void AfterFocusGained() {}
  // Nor a left button down.
  virtual void AfterLButtonDown(int32_t, int32_t) {}
  // Nor a right button down.
  virtual void AfterRButtonDown(int32_t, int32_t) {}
  // Nor a right button up.
  virtual void AfterRButtonUp(int32_t, int32_t) {}
  // Nor the pointer entering.
  virtual void AfterMouseEnter() {}
  // Nor the pointer leaving.
  virtual void AfterMouseLeave() {}

  // A quad of the same size with corner 0 at (x, y), placed absolutely; children follow.
  virtual void MoveTo(int32_t x, int32_t y);
  // u, v of top-left, top-right, bottom-right, bottom-left into corners 0, 1, 3, 2.
  virtual void SetTexCoords(const float uv[8]);

  // ---- Fields
  int32_t GetId() const { return m_Id; }
  void SetId(int32_t id) { m_Id = id; }
  int32_t GetKind() const { return m_Kind; }
  int IsVisible() const { return m_Visible; }
  int IsEnabled() const { return m_Enabled; }
  int IsGroup() const { return m_Group; }
  void SetGroup(int flag) { m_Group = flag; }
  int IsHovered() const { return m_Hovered; }
  int IsFocused() const { return m_Focused; }
  uint32_t GetColour() const { return m_Colour; }
  const GUIQuad& GetQuad() const { return m_Quad; }
  const GUIQuad& GetSetupQuad() const { return m_SetupQuad; }
  const GUIQuad& GetPreviousQuad() const { return m_PreviousQuad; }
  const GUIVertex* GetOutline() const { return m_Outline; }
  const WidgetList& GetChildList() const { return m_Children; }
  const WidgetList& GetPartList() const { return m_Parts; }
  const WidgetList& GetLayerList() const { return m_Layers; }
  CGUI_Widget* GetParent() const { return m_pParent; }
  CBRG_Renderer* GetRenderer() const { return m_pRenderer; }
  CGUI_Manager* GetListener() const { return m_pListener; }
  CBRG_UserShader* GetUserShader() const { return m_pUserShader; }
  TextureRecord* GetPicture() const { return m_pPicture; }
  CGUI_HitMask* GetHitMask() const { return m_pHitMask; }
  int32_t GetMaskState() const { return m_MaskState; }
  CGUI_IconList* GetIconList() const { return m_pIconList; }
  CBRG_Log* GetLog() const { return m_pLog; }
  uint32_t GetAnchorFlags() const { return m_AnchorFlags; }
  void SetAnchorFlags(uint32_t flags) { m_AnchorFlags = flags; }
  int IsMouseTransparent() const { return m_MouseTransparent; }
  // A pointer the listener keeps with the widget; never used by the widget.
  void SetUserData(void* data) { m_pUserData = data; }
  void* GetUserData() const { return m_pUserData; }
  void SetMouseTransparent(int flag) { m_MouseTransparent = flag; }
  // The enabled state changed since the mark was last taken (text boxes redraw on it).
  int TakeEnabledChanged();
  int32_t GetLastPartEvent() const { return m_LastPartEvent; }
  CGUI_Widget* GetHoverPart() const { return m_pHoverPart; }
  CGUI_Widget* GetFocusedPart() const { return m_pFocusedPart; }
  int32_t GetLastMouseX() const { return m_LastMouseX; }
  int32_t GetLastMouseY() const { return m_LastMouseY; }
  // Picture of a picture list (with its hit mask) or a texture space (mask null).
  void SetPicture(TextureRecord* picture, CGUI_HitMask* mask);

  // ---- Operations
  void SetVisible(int flag);
  // A window also colours the members of its layer list that are not text boxes.
  void SetColour(uint32_t argb);
  void SetBlinkColour(uint32_t argb);
  void StartBlink();
  void StopBlink();
  int IsBlinking() const { return m_Blinking; }
  void ShowOutline() { m_OutlineOn = 1; }
  void HideOutline() { m_OutlineOn = 0; }
  void SetOutlineColour(uint32_t argb);
  void SetTexture(TextureRecord* texture) { m_pTextureOverride = texture; }
  void SetUserShader(CBRG_UserShader* shader);
  void SetRenderItem(RenderItem* item) { m_pRenderItem = item; }
  // Copies `length` UTF-16 units (negative counts as 0); the shown tooltip is rebuilt.
  void SetTooltip(const char16_t* text, int32_t length);
  // 8-bit (code page 1252) text, widened.
  void SetTooltip(const char* text, int32_t length);
  void ClearTooltip();
  const std::u16string& GetTooltip() const { return m_Tooltip; }
  // Seconds of hovering before the tooltip shows; over the child list.
  void SetTooltipDelay(float seconds);
  uint32_t GetTooltipDelayMs() const { return m_TooltipDelayMs; }
  void SetTooltipColour(uint32_t argb) { m_TooltipColour = argb; }
  uint32_t GetTooltipColour() const { return m_TooltipColour; }
  // x, y, z of the four corners, no layout.
  void SetQuad(const GUIQuad& quad);
  // x, y of corner 0, width, height.
  void GetRect(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
  void SetPartsPicture(TextureRecord* texture);
  // Depth-first pre-order over the child list; groups are never returned.
  CGUI_Widget* FindById(int32_t id);
  // The topmost enabled widget under the point (children later in the list lie on top).
  CGUI_Widget* HitTest(int32_t x, int32_t y);
  // Plain rectangle test, edges included.
  bool Contains(int32_t x, int32_t y) const;

  // ---- Attaching (listener and tooltip slots over the child list, log and icon list over
  // all three lists)
  void SetListener(CGUI_Manager* listener);
  // The manager's tooltip-owner and tooltip-hide fields and its shared tooltip box; nulls
  // detach.
  void SetTooltipSlots(CGUI_Widget** owner, int32_t* hideMark, CGUI_TextBox* tooltipBox);
  void SetLog(CBRG_Log* log);
  void SetIconList(CGUI_IconList* iconList);

  // ---- Lists (the widget owns what is added)
  CGUI_Widget* AddChild(std::unique_ptr<CGUI_Widget> child);
  CGUI_Widget* AddPart(std::unique_ptr<CGUI_Widget> part);
  CGUI_Widget* AddLayer(std::unique_ptr<CGUI_Widget> layer);
  // At a place in the list (past the end: appended).
  CGUI_Widget* InsertPart(std::unique_ptr<CGUI_Widget> part, size_t index);
  CGUI_Widget* InsertLayer(std::unique_ptr<CGUI_Widget> layer, size_t index);
  // Removes and destroys a layer; false when it is not in the layer list.
  bool RemoveLayer(CGUI_Widget* layer);
  // Moves a member of the child list to its end; false when it is not a child.
  bool MoveChildToEnd(CGUI_Widget* child);
  // Moves a member of the child list to its start (drawn first); false when it is not a child.
  bool MoveChildToStart(CGUI_Widget* child);

  // Hover tracking shared with the manager: moves, enter and leave for the widget found under
  // the point given the last button event; `hover` is updated.
  static void TrackHover(int32_t lastButtonEvent, int32_t x, int32_t y, CGUI_Widget* found, CGUI_Widget*& hover);

 protected:
  // Called by SetVisible when the flag changes.
  virtual void OnVisibilityChanged(int) {}
  using MouseHook = void (CGUI_Widget::*)(int32_t, int32_t);
  // Reports an event to the listener.
  void Notify(int32_t code, void* data);
  // Enabled test, hover cleared on presses, hook, after hook, event with the point. False
  // when disabled.
  bool ReportMouse(int32_t code, int32_t x, int32_t y, MouseHook hook, MouseHook after);
  // The focused part gets the release; the hover part is dropped.
  void ReleaseFocusedPart(MouseHook input, int32_t x, int32_t y);
  // Copies positions from a quad (z = 0) into the quad.
  void CopyPositions(const GUIQuad& quad);
  void SetOutlineFromQuad();
  CGUI_Widget* PartAt(int32_t x, int32_t y) const;
  // Clears the manager's tooltip fields when this widget owns the tooltip.
  void DropTooltipIfOwner();
  bool IsTooltipOwner() const;
  void SubmitQuad(CBRG_UserShader* shader);
  void SubmitOutline(CBRG_UserShader* shader);
  void TooltipStep();
  uint32_t CurrentColour() const;

  int32_t m_Focused = 0;
  int32_t m_Hovered = 0;
  GUIVertex m_Outline[8];
  int32_t m_OutlineOn = 0;
  int32_t m_Blinking = 0;
  uint32_t m_BlinkColour = 0xffff0000;
  int32_t m_LastPartEvent = GUI_BUTTON_LUP;
  int32_t m_MaskState = -1;
  CGUI_Widget* m_pHoverPart = nullptr;
  CGUI_Widget* m_pFocusedPart = nullptr;
  CGUI_Widget** m_ppTooltipOwner = nullptr;
  int32_t* m_pTooltipHideMark = nullptr;
  GUIQuad m_PreviousQuad;
  TextureRecord* m_pPicture = nullptr;
  TextureRecord* m_pTextureOverride = nullptr;
  uint32_t m_DisabledColour = kDisabledColour;
  int32_t m_Visible = 1;
  int32_t m_Enabled = 1;
  int32_t m_EnabledChanged = 0;
  int32_t m_Group = 0;
  int32_t m_Kind;
  int32_t m_Id = 0;
  CGUI_Widget* m_pParent = nullptr;
  GUIQuad m_Quad;
  GUIQuad m_SetupQuad;
  uint32_t m_Colour = 0xffffffff;
  uint32_t m_AnchorFlags = 0;
  CBRG_Renderer* m_pRenderer = nullptr;
  CGUI_Manager* m_pListener = nullptr;
  WidgetList m_Children;
  WidgetList m_Parts;
  WidgetList m_Layers;
  int32_t m_LastMouseX = -1;
  int32_t m_LastMouseY = -1;
  CBRG_UserShader* m_pUserShader = nullptr;
  std::u16string m_Tooltip;
  uint32_t m_HoverStartMs = 0;  // tick at mouse-enter; compared wrap-safely
  uint32_t m_TooltipDelayMs = 1000;
  CGUI_TextBox* m_pTooltipBox = nullptr;
  CGUI_HitMask* m_pHitMask = nullptr;
  RenderItem* m_pRenderItem = nullptr;
  CBRG_Log* m_pLog = nullptr;
  uint32_t m_TooltipColour = 0xff111111;
  CGUI_IconList* m_pIconList = nullptr;
  int32_t m_MouseTransparent = 0;
  void* m_pUserData = nullptr;

 private:
  CGUI_Widget* InsertInto(WidgetList& list, std::unique_ptr<CGUI_Widget> member, size_t index);
  void ApplyAnchors();
  template <class Fn>
  void ForAllLists(Fn fn);
};
