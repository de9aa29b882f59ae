// Recording doubles of the front-end seams: the log-in requests, the front-end interface and
// the preview models.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "client/seams/FrontEndServices.h"
#include "client/game/Game.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "net/NetProtocol.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/StartupFiles.h"

namespace hx::test {

// Stands in for the servers, the screens and the preview models that the front end talks to,
// writing each request down as a line of text. Return values come from scripted answers or from
// public members that a test fills beforehand, such as worlds, name and failing. FrontEndTest
// joins the doubles to a real CHXO_Game: a test delivers a message or calls the game, then looks
// for lines in the logs. The game holds pointers to the doubles, so they have to outlive it.
class TestLobby final : public IHXO_Lobby, public CallLog {
 public:
  int Start() override {
    Record("Start");
    return 0;
  }
  // Host, account and form are joined straight into a string, so none of them may be null.
  int Login(const char* host, const char* account, const char* form) override {
    Record(std::string("Login ") + host + " " + account + " " + form);
    return static_cast<int>(Answer("Login"));
  }
  const WorldListEntry* WorldListOp(int op) override {
    Record("WorldListOp " + std::to_string(op));
    // Only op 2 yields entries, one per call until the list ends; other ops are logged and give
    // null without moving the cursor. A test that wants a second walk sets cursor back to 0. The
    // returned pointer refers into worlds, so adding a world can invalidate it.
    if (op != 2 || cursor >= worlds.size()) return nullptr;
    return &worlds[cursor++];
  }
  int SelectWorld(uint16_t number) override {
    Record("SelectWorld " + std::to_string(number));
    return static_cast<int>(Answer("SelectWorld"));
  }
  int EnterWorld(uint8_t slot) override {
    Record("EnterWorld " + std::to_string(slot));
    return static_cast<int>(Answer("EnterWorld"));
  }
  int Logout() override {
    Record("Logout");
    // The line is logged first, so the callback already finds "Logout" in the log. Calling an
    // empty std::function would throw, hence the check.
    if (onLogout) onLogout();
    return 0;
  }
  uint32_t GetRoundTripTime() override { return roundTrip; }
  // Called on each log-out (what the test looks at then).
  std::function<void()> onLogout;

  void AddWorld(const std::string& name, const std::string& address, uint16_t status) {
    WorldListEntry entry;
    // snprintf cuts a name that is too long for the field and still terminates it; the address is
    // treated the same way.
    std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    std::snprintf(entry.address, sizeof entry.address, "%s", address.c_str());
    entry.status = status;
    worlds.push_back(entry);
  }

  std::vector<WorldListEntry> worlds;
  size_t cursor = 0;
  uint32_t roundTrip = 0;
};

// Screens shown are passed on to the game interface double, so that the game reads them back.
class TestFrontEndUI final : public IHXO_FrontEndUI, public CallLog {
 public:
  explicit TestFrontEndUI(TestGameUI& ui) : m_Ui(ui) {}
  // The two numbers appear only when they are not zero: text 50, n1 3, n2 0 and button 1 give "Box
  // 50:3 1". Hiding logs "HideBox" and ignores the other arguments.
  void ShowMessageBox2(int32_t show, uint32_t text, uint32_t n1, uint32_t n2, int32_t button) override {
    Record(show ? "Box " + std::to_string(text) + (n1 ? ":" + std::to_string(n1) : "") + (n2 ? ":" + std::to_string(n2) : "") +
                      " " + std::to_string(button)
                : std::string("HideBox"));
  }
  void ShowMenuBox(int32_t show, uint32_t text, int32_t button) override {
    Record(show ? "MenuBox " + std::to_string(text) + " " + std::to_string(button) : std::string("HideMenuBox"));
  }
  void ShowScreen(uint32_t screen) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", screen);
    Record(std::string("Screen ") + hex);
    m_Ui.SetScreenId(screen);
  }
  void SetWidgetTextColour(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", colour);
    // A null text means clearing, logged without the colour. Otherwise the colour has eight digits
    // with leading zeros, so 0xff00 reads "0000ff00".
    Record("Text " + std::to_string(widget) + " " + (text ? Quote(text, length) + " " + hex : std::string("clear")));
  }
  void SetFocus(uint32_t widget) override { Record("Focus " + std::to_string(widget)); }
  void ShowWidget(uint32_t widget, bool shown) override {
    Record((shown ? "Show " : "Hide ") + std::to_string(widget));
  }
  void SelectCreationTab(uint32_t group) override { Record("Tab " + std::to_string(group)); }
  void SelectCreationStep(uint32_t marker) override { Record("Step " + std::to_string(marker)); }
  void SetCreationStat(int32_t stat, int32_t value) override {
    Record("Stat " + std::to_string(stat) + " " + std::to_string(value));
  }
  void SetCreationRow(int32_t row, const char16_t* text, int32_t length, int32_t marked) override {
    Record("Row " + std::to_string(row) + " " + (text ? Quote(text, length) : std::string("clear")) + (marked ? " *" : ""));
  }
  void SetCreationRow7(int32_t row, const char16_t* text, int32_t length, int32_t marked) override {
    Record("Row7 " + std::to_string(row) + " " + (text ? Quote(text, length) : std::string("clear")) + (marked ? " *" : ""));
  }
  void SetCreationText(const char16_t* text, int32_t length) override {
    Record("CreationText " + (text ? Quote(text, length) : std::string("clear")));
  }
  void SetCreationHint(const char16_t* text, int32_t length) override {
    Record("CreationHint " + (text ? Quote(text, length) : std::string("clear")));
  }
  // Copies at most capacity characters and adds no terminator; the caller has to use the returned
  // count. "Alice" with a capacity of 3 gives "Ali" and 3.
  int32_t GetCharNameInput(char16_t* buffer, int32_t capacity) override {
    int32_t n = 0;
    for (char16_t c : name)
      if (n < capacity) buffer[n++] = c;
    return n;
  }

  std::u16string name;

 private:
  TestGameUI& m_Ui;
};

// Preview models that record their calls into one shared log; loads of names listed in
// `failing` fail; every model reports `materialSets` sets per part.
class TestPreviewModels final : public IHXO_PreviewModels, public CallLog {
 public:
  // Keeps a reference to its owner and logs through it even in the destructor, so every model must
  // be gone before the TestPreviewModels object is.
  class Model final : public IHXO_PreviewModel {
   public:
    Model(TestPreviewModels& owner, int id) : m_Owner(owner), m_Id(id) {}
    bool LoadModel(const char* n) override { return Load("LoadModel", n); }
    bool LoadHeadModel(const char* n) override { return Load("LoadHeadModel", n); }
    bool LoadHairModel(const char* n) override { return Load("LoadHairModel", n); }
    bool LoadAnimation(const char* n) override { return Load("LoadAnimation", n); }
    bool LoadSetup(const char* n) override { return Load("LoadSetup", n); }
    bool LoadActionAndAnimList(const char* a, const char* b) override {
      // Both names form one string, so an entry in failing must be "a b", with a blank between, to
      // make this load fail.
      return Load("LoadActionAndAnimList", std::string(a) + " " + b);
    }
    void SetMaterialSet(int32_t part, uint32_t set) override {
      Log("SetMaterialSet " + std::to_string(part) + " " + std::to_string(set));
    }
    uint32_t MaterialSetCount(int32_t) override { return m_Owner.materialSets; }
    void SetMode(uint32_t mode, float) override { Log("SetMode " + std::to_string(mode)); }
    void EmptySlot(uint32_t slot) override { Log("EmptySlot " + std::to_string(slot)); }
    void AttachMesh(const char* mesh, uint32_t value, uint32_t slot, uint32_t, const float*) override {
      Log(std::string("AttachMesh ") + mesh + " " + std::to_string(value) + " " + std::to_string(slot));
    }
    void PlayAction(uint32_t action, float) override { Log("PlayAction " + std::to_string(action)); }
    uint32_t ActionState() override { return 0; }
    void Update(float) override {}
    void Draw(uint32_t layer) override { Log("Draw " + std::to_string(layer)); }
    // Only the scale is logged, with six decimals (1 gives "1.000000"); the matrix is left out.
    void SetTransform(const float[4][3], float scale) override { Log("SetTransform " + std::to_string(scale)); }
    void GetBounds(float centre[3], float half[3]) override {
      for (int i = 0; i < 3; ++i) centre[i] = 0, half[i] = 1;
    }
    ~Model() override { Log("Release"); }

   private:
    bool Load(const std::string& op, const std::string& name) {
      // Logged before the outcome is known, so failed loads appear in the log too. A name fails
      // only on an exact match.
      Log(op + " " + name);
      for (const std::string& f : m_Owner.failing)
        if (f == name) return false;
      return true;
    }
    void Log(const std::string& line) { m_Owner.Add("#" + std::to_string(m_Id) + " " + line); }
    TestPreviewModels& m_Owner;
    int m_Id;
  };

  std::unique_ptr<IHXO_PreviewModel> Create() override {
    Record("Create");
    // Ids count up from 1 in order of creation, which tells the models apart in the shared log:
    // "#2 Draw 0" comes from the second one made.
    return std::make_unique<Model>(*this, ++m_Made);
  }
  const PCType* TypeOf(uint32_t type) override { return type < 16 ? &types[type] : nullptr; }
  // The first argument is ignored, so all types share one item list. An index past the end gives
  // null.
  const NPCItem* ItemOf(uint32_t, uint32_t item) override { return item < items.size() ? &items[item] : nullptr; }
  void Add(const std::string& line) { Record(line); }

  PCType types[16];
  std::vector<NPCItem> items;
  std::vector<std::string> failing;
  uint32_t materialSets = 2;

 private:
  int m_Made = 0;
};

// The game on the harness with the front-end doubles; texts come back as "T<id>[:args]".
class FrontEndTest : public ::testing::Test {
 protected:
  FrontEndTest() : services(WriteSettings(h, 800)), frontUi(h.Ui()), game(&services, &steps) {
    game.SetFrontEndServices(&lobby, &frontUi, &previews);
    game.SetHostLists({Name("login1"), Name("login2"), Name("login3")}, {Name("web1"), Name("web2")});
  }

  static ServerName Name(const char* text) {
    ServerName name{};
    std::snprintf(name.data(), name.size(), "%s", text);
    return name;
  }
  static bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }
  static size_t Count(const std::vector<std::string>& calls, const std::string& line) {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), line));
  }
  void Deliver(uint16_t id, std::vector<uint8_t> payload = {}) {
    // The header points into the by-value payload, which lives until this call returns. The length
    // field has 16 bits, so a payload must stay below 65536 bytes.
    MsgHeader m;
    m.id = id;
    m.length = static_cast<uint16_t>(payload.size());
    m.payload = payload.data();
    game.OnMenuMessageNow(m);
  }

  // Members are built in this order and destroyed in reverse. The harness must come first, since
  // services and frontUi are made from it, and the game last, so that it goes away before the
  // doubles it uses.
  GameHarness h;
  RecordingSteps steps;
  GameServices services;
  TestLobby lobby;
  TestFrontEndUI frontUi;
  TestPreviewModels previews;
  CHXO_Game game;
};

}  // namespace hx::test
