// The game with its own interface on the demo's in-game project (the build's demo data set),
// entered into the world; clicks on the project's widgets with modifier keys held.
#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/ui/UIEventTestSupport.h"
#include "tests/client/ui/UIWindowsTestSupport.h"
#include "tools/writers/EntityTableWriter.h"

namespace hx::test {

// The payload of the last request of `id` sent, its size in `size`; null when none was sent.
inline const uint8_t* PayloadOf(const std::vector<SentMessage>& sent, uint16_t id, size_t* size) {
  for (auto it = sent.rbegin(); it != sent.rend(); ++it)
    if (it->id == id) {
      *size = it->payload.size();
      return it->payload.data();
    }
  return nullptr;
}

constexpr uint32_t kOwnId = 1001;
constexpr uint32_t kPowerKey = 2;

// The game with its own interface on the demo's in-game project (the build's demo data set).
class DemoSlotsTest : public UIEventFixture {
 public:
  void SetUp() override {
    UIEventFixture::SetUp();
    std::ifstream in(std::string(HX_DEMO_DIR) + "/uigame800.prj", std::ios::binary);
    ASSERT_TRUE(in) << "the build's demo data set lacks uigame800.prj (target demo_data)";
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    services = harness.Services();
    services.ui = nullptr;  // the game's own interface
    g = std::make_unique<CHXO_Game>(&services, RealSteps() ? nullptr : &steps);
    demoProject = std::make_unique<CGUI_Project>();
    ASSERT_EQ(demoProject->LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &renderer,
                                          nullptr, 0),
              1);
    g->UIEvent().AttachProject(demoProject.get());
    LoadData();
    g->UIEvent().ResetGameUI();
    g->UIEvent().SetKeyStateSource(&HeldKeys::State);
    g->SetProtocol(std::make_unique<CHXO_GameProtocol>(g->Data(), *g->Services().net, *g->Services().clock, *g));
    EnterWorld(*g, kOwnId);
  }
  void TearDown() override {
    HeldKeys::shift = HeldKeys::alt = 0;
    g.reset();
    demoProject.reset();
    UIEventFixture::TearDown();
  }
  // The game's own steps carry out what the interface posted.
  virtual bool RealSteps() const { return false; }
  // Tables the game reads before its interface is reset (none by default).
  virtual void LoadData() {}
  CHXO_UIEvent& Ui() { return g->UIEvent(); }
  CGUI_Widget* Widget(uint32_t id) { return Ui().GetRoot() ? Ui().GetRoot()->FindById(static_cast<int32_t>(id)) : nullptr; }
  void Deliver(uint16_t id, const std::vector<uint8_t>& payload) { DeliverGameMsg(*g, id, payload); }
  void SetItem(uint32_t item, uint32_t slot) { Deliver(zone::kSetItem, zone::SetItem(item, 1, static_cast<uint8_t>(slot))); }
  // A button released over a widget of the demo's project, with the keys held.
  void Release(uint32_t widget, int32_t code, int32_t shift = 0, int32_t alt = 0) {
    CGUI_Widget* w = Widget(widget);
    ASSERT_NE(w, nullptr) << "the demo lacks widget " << widget;
    HeldKeys::shift = shift;
    HeldKeys::alt = alt;
    Ui().OnEvent(static_cast<int32_t>(widget), code, nullptr, w);
    HeldKeys::shift = HeldKeys::alt = 0;
  }
  // Items (key 0) and powers (key 2), each named by its id.
  void LoadTable(const std::vector<uint32_t>& items, const std::vector<uint32_t>& powers) {
    std::vector<hx::data::ItemTableEntry> entries;
    for (uint32_t id : items) entries.push_back({id, 0, 21, 1, 0, {{Name(id), u"d"}}, ""});
    for (uint32_t id : powers) entries.push_back({id, kPowerKey, 22, 0, 0, {{Name(id), u"d"}}, ""});
    LoadEntries(entries);
  }
  // Entries of any key (stances 1, powers 2, skills 3), each named by its id.
  void LoadKeyed(uint32_t key, const std::vector<uint32_t>& ids) {
    std::vector<hx::data::ItemTableEntry> entries;
    for (uint32_t id : ids) entries.push_back({id, key, 22, 0, 0, {{Name(id), u"d"}}, ""});
    LoadEntries(entries);
  }
  void LoadEntries(const std::vector<hx::data::ItemTableEntry>& entries) {
    harness.Folder().Write("items.bin", hx::data::ItemTableBytes(1, {0}, entries).Str());
    g->EntityTables().SetFileSystem(&files);
    g->EntityTables().LoadMap("items.bin", 0);
  }
  static std::u16string Name(uint32_t id) {
    const std::string s = "N" + std::to_string(id);
    return std::u16string(s.begin(), s.end());
  }
  // Whether the widget's tool tip is the description of `id`.
  bool Draws(uint32_t widget, uint32_t id) {
    CGUI_Widget* w = Widget(widget);
    return w && w->GetTooltip().rfind(Name(id) + u"\\n", 0) == 0;
  }
  std::u16string TextOf(uint32_t widget) {
    CGUI_Widget* w = Widget(widget);
    if (!w) return u"<missing>";
    if (w->GetKind() == GUI_KIND_TEXTAREA) return static_cast<CGUI_TextArea*>(w)->GetText();
    if (w->GetKind() == GUI_KIND_TEXTBOX) return static_cast<CGUI_TextBox*>(w)->GetText();
    return u"<not text>";
  }
  std::vector<SentMessage> Sent() { return harness.Net().Sent(); }
  void ClearSent() { harness.Net().ClearSent(); }

  GameHarness harness{false};
  RecordingSteps steps;
  GameServices services;
  std::unique_ptr<CHXO_Game> g;
  std::unique_ptr<CGUI_Project> demoProject;
  CBRG_FileSystem files;
};

}  // namespace hx::test
