// One recording double behind the input seams (GUI manager, engine view), so that a test sees
// every call in order in one log. Answers are scripted per
// operation name through CallLog::Return, or through the public fields.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/data/DataRecords.h"
#include "client/game/Game.h"
#include "client/seams/GameInput.h"
#include "client/protocol/GameProtocol.h"
#include "engine/core/HandlePool.h"
#include "gui/Panel.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "tests/gui/FakeFont.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {

class RecordingInputWorld final : public IHXO_GuiInput, public IHXO_GameView, public CallLog {
 public:
  static std::string N(int64_t v) { return std::to_string(v); }

  // ---- GUI manager
  int HandleWindowMessage(platform::HWND, platform::UINT message, platform::WPARAM, platform::LPARAM) override {
    Record("Gui.HandleWindowMessage " + N(message));
    return static_cast<int>(Answer("Gui.HandleWindowMessage"));
  }
  int OnLButtonDown(int32_t x, int32_t y) override { return Button("Gui.OnLButtonDown", x, y); }
  int OnLButtonUp(int32_t x, int32_t y) override { return Button("Gui.OnLButtonUp", x, y); }
  int OnRButtonDown(int32_t x, int32_t y) override { return Button("Gui.OnRButtonDown", x, y); }
  int OnRButtonUp(int32_t x, int32_t y) override { return Button("Gui.OnRButtonUp", x, y); }
  int OnMouseMove(int32_t x, int32_t y) override { return Button("Gui.OnMouseMove", x, y); }
  int InputChar(uint32_t code, int wide) override { return Button("Gui.InputChar", code, wide); }
  int InputControlChar(uint32_t code, int wide) override { return Button("Gui.InputControlChar", code, wide); }
  void SetFocusWidget(int32_t id) override { Record("Gui.SetFocusWidget " + N(id)); }
  void ClosePhoneticInput() override { Record("Gui.ClosePhoneticInput"); }
  void ResetPhoneticInput() override { Record("Gui.ResetPhoneticInput"); }
  void Render() override { Record("Gui.Render"); }

  // ---- Engine view
  void GetCursorPos(int32_t* x, int32_t* y) override {
    *x = cursorX;
    *y = cursorY;
  }
  void WorldButtonDown(int button) override { Record("WorldButtonDown " + N(button)); }
  ObjectHandle* PickObject() override { return picked; }
  bool GetEntityMatrix(const ObjectHandle& handle, CBRG_Matrix* out) override {
    if (handle.m_Type == 9) return false;
    const auto placed = std::find_if(placedAt.begin(), placedAt.end(), [&](const auto& p) { return p.first == &handle; });
    const CBRG_Vector3& at = placed != placedAt.end() ? placed->second : entityPosition;
    out->SetTranslation(at.x, at.y, at.z);
    return true;
  }
  bool GetEntityBounds(const ObjectHandle&, EntityBounds* out) override {
    *out = bounds;
    return true;
  }
  // Every pose has the same box here.
  bool GetEntityPoseBounds(const ObjectHandle& handle, EntityBounds* out) override { return GetEntityBounds(handle, out); }
  int SphereInView(const CBRG_Vector3& c, float r) override {
    Record("SphereInView " + N(static_cast<int64_t>(c.x)) + " " + N(static_cast<int64_t>(c.y)) + " " +
           N(static_cast<int64_t>(c.z)) + " " + N(static_cast<int64_t>(r)));
    return 1;
  }
  float CastRay(const CBRG_Vector3& origin, const CBRG_Vector3& direction, float range) override {
    Record("CastRay " + N(static_cast<int64_t>(range)));
    rayOrigin = origin;
    rayDirection = direction;
    return rayDistance;
  }
  const CBRG_Matrix& ViewMatrix() override { return view; }
  const CBRG_Matrix& ProjectionMatrix() override { return projection; }
  void GetBackBufferSize(uint32_t* width, uint32_t* height) override {
    *width = backWidth;
    *height = backHeight;
  }
  int32_t LayerCount() override { return layers; }
  void SetLayer(int32_t layer) override { Record("SetLayer " + N(layer)); }

  bool Has(const std::string& line) const {
    for (const std::string& call : Calls())
      if (call == line) return true;
    return false;
  }

  int32_t cursorX = 0;
  int32_t cursorY = 0;
  ObjectHandle* picked = nullptr;
  CBRG_Vector3 entityPosition;
  // Where single handles are drawn; any other is drawn at entityPosition.
  std::vector<std::pair<const ObjectHandle*, CBRG_Vector3>> placedAt;
  EntityBounds bounds;
  float rayDistance = -1.0f;
  CBRG_Vector3 rayOrigin, rayDirection;
  CBRG_Matrix view;
  CBRG_Matrix projection;
  uint32_t backWidth = 640;
  uint32_t backHeight = 480;
  int32_t layers = 10;

 private:
  int Button(const char* op, int64_t x, int64_t y) {
    Record(std::string(op) + " " + N(x) + " " + N(y));
    return static_cast<int>(Answer(op));
  }
};

// Bare windows of the game's own interface by id (with the chat input box 946 when asked), so
// that its open flags and text focus follow what the player does.
class WindowTree {
 public:
  WindowTree(CHXO_Game& game, std::initializer_list<int32_t> ids, bool chatInput = false) : m_Game(game) {
    m_Root.SetGroup(1);
    for (int32_t id : ids) {
      auto window = std::make_unique<CGUI_Panel>();
      window->Setup(nullptr, MakeQuad(0, 0, 9, 9));
      window->SetId(id);
      window->SetVisible(0);
      m_Root.AddChild(std::move(window));
    }
    if (chatInput) {
      auto box = std::make_unique<CGUI_TextBox>();
      box->Setup(nullptr, MakeQuad(0, 0, 199, 19));
      box->SetFont(&m_Font);
      box->SetMaxLines(1);
      box->SetId(946);
      m_Root.AddChild(std::move(box));
    }
    game.UIEvent().SetRoot(&m_Root);
  }
  ~WindowTree() { m_Game.UIEvent().SetRoot(nullptr); }
  // A text area over the square (0, 0)-(99, 99), attached with the others.
  void AddTextArea(int32_t id) {
    auto area = std::make_unique<CGUI_TextArea>();
    area->Setup(nullptr, MakeQuad(0, 0, 99, 99));
    area->SetId(id);
    m_Root.AddChild(std::move(area));
    m_Game.UIEvent().SetRoot(&m_Root);
  }
  WindowTree(const WindowTree&) = delete;
  WindowTree& operator=(const WindowTree&) = delete;

 private:
  CHXO_Game& m_Game;
  FakeFont m_Font;
  CGUI_Widget m_Root;
};

// The server's camera command 1 (an orbit of 90 degrees a frame): the follow camera is locked
// while it plays.
inline void StartServerCameraOrbit(CHXO_Game& game) {
  DispatchWithGameProtocol(game, 0x6020, {1, 0, 0, 0, 0x00, 0x00, 0xB4, 0x42});
}

// A game on the harness with its protocol over the harness's network and the recording double
// behind its input seams.
class GameSeamTest : public ::testing::Test {
 protected:
  // `width`: the screen width of the engine's settings, written before the game reads them (0:
  // none, the engine's 640 by 480).
  explicit GameSeamTest(int width = 0)
      : services(width ? WriteSettings(h, width) : h.Services()), game(&services, &steps) {
    game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net, *game.Services().clock, game));
    game.SetInputSeams(&w, &w);
  }
  // Ids of the messages put on the wire.
  std::vector<uint16_t> SentIds() {
    std::vector<uint16_t> ids;
    for (const SentMessage& m : h.Net().Sent()) ids.push_back(m.id);
    return ids;
  }
  bool WasSent(uint16_t id) {
    const std::vector<uint16_t> ids = SentIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  // A message of the zone server dispatched by the game's protocol.
  int ReceiveMessage(uint16_t id, const std::vector<uint8_t>& payload = {}) { return DeliverGameMsg(game, id, payload); }

  GameHarness h;
  RecordingSteps steps;
  RecordingInputWorld w;
  GameServices services;
  CHXO_Game game;
};

}  // namespace hx::test
