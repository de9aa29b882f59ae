// A recording double of the game's model operations: each model keeps its mode, action, alpha,
// transform, points and effects; every change is also a call line ("SetMode 0x10000002 3 -1").
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <string>

#include "client/world/CharacterModels.h"
#include "engine/core/HandlePool.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

// Stands in for the model layer by keeping a plain record per handle instead of drawing anything.
// The operations look the record up by handle pointer, change it and mostly add a call line, while
// tests read or preset the same record through Of. Queries answer from these records and the
// public fields, so answers queued with CallLog's Return have no effect here. Handles come from
// NewHandle, directly or through the Create functions, except the own model, which is a member and
// exists from construction.
class TestCharacterModels final : public IHXO_CharacterModels, public CallLog {
 public:
  // The initial values are what queries report until an operation or a test changes them. An
  // action or overlay of -1 means none has been played yet.
  struct Model {
    int32_t modes = 6;
    int32_t mode = 0;
    int32_t action = -1;
    int32_t overlay = -1;  // the action played over the current one
    int32_t loop = 0;
    float alpha = 1.0f;
    float pulse = 0.0f;
    float speed = 1.0f;
    bool blur = false;
    bool jumping = false;  // cleared by the test to land
    bool drawn = true;
    bool seeThrough = false;
    CBRG_Matrix transform;
    std::map<int32_t, uint32_t> points;    // point -> part
    std::map<uint32_t, uint32_t> effects;  // key -> effect id
    uint32_t label = 0;
    uint32_t appearance = 0;
    bool outOfDate = false;
  };

  TestCharacterModels() {
    m_Own.m_Id = 0xFFFFFFFF;
    m_Own.m_Type = 1;
    m_Models[&m_Own].transform.SetIdentity();
  }

  // A model of the type (2 player character, 3 non-player character, 0 game object).
  ObjectHandle* NewHandle(uint32_t id, uint32_t type) {
    ObjectHandle& h = m_Handles.emplace_back();
    h.m_Id = id;
    h.m_Type = type;
    m_Models[&h].transform.SetIdentity();
    return &h;
  }
  // Looking up a handle that has no record makes a default one, here and in the operations that
  // index the map. The reference holds until FreeHandle erases the record.
  Model& Of(ObjectHandle* model) { return m_Models[model]; }
  ObjectHandle* Own() { return &m_Own; }
  // Affects OwnModel alone: when false the game gets null, while Own and the own record stay
  // usable by the test.
  bool ownLoaded = true;
  bool failCreate = false;  // handle creation fails
  // Stands still unless a test moves it.
  float time = 100.0f;
  uint32_t freed = 0;

  ObjectHandle* OwnModel() override { return ownLoaded ? &m_Own : nullptr; }
  float EngineTime() override { return time; }
  int32_t ModeCount(ObjectHandle* m) override { return m_Models[m].modes; }
  int32_t CurrentMode(ObjectHandle* m) override { return m_Models[m].mode; }
  int32_t CurrentAction(ObjectHandle* m) override { return m_Models[m].action; }
  void SetMode(ObjectHandle* m, int32_t mode, float t) override {
    m_Models[m].mode = mode;
    // The line tells only whether the time was negative: a t of 2.5 is logged as the letter t, not
    // as its value.
    Log(m, "SetMode " + std::to_string(mode) + (t < 0 ? " -1" : " t"));
  }
  void PlayAction(ObjectHandle* m, int32_t action, float t, int32_t, int32_t loop) override {
    m_Models[m].action = action;
    m_Models[m].loop = loop;
    char line[64];
    std::snprintf(line, sizeof line, "PlayAction %d %g%s", action, static_cast<double>(t), loop ? " loop" : "");
    Log(m, line);
  }
  void SetAction(ObjectHandle* m, int32_t action, float t) override {
    m_Models[m].overlay = action;
    char line[64];
    std::snprintf(line, sizeof line, "SetAction %d %g", action, static_cast<double>(t));
    Log(m, line);
  }
  void ClearMotionFlags(ObjectHandle* m) override { Log(m, "ClearMotionFlags"); }
  void StopMotion(ObjectHandle* m) override { Log(m, "StopMotion"); }
  void SetAnimationSpeed(ObjectHandle* m, float speed) override {
    m_Models[m].speed = speed;
    Log(m, "SetAnimationSpeed " + Num(speed));
  }
  void SetAlpha(ObjectHandle* m, float alpha, float pulse) override {
    m_Models[m].alpha = alpha;
    m_Models[m].pulse = pulse;
    Log(m, "SetAlpha " + Num(alpha) + " " + Num(pulse));
  }
  void StopLoopingEffects(ObjectHandle* m) override { Log(m, "StopLoopingEffects"); }
  void EmptyPoint(ObjectHandle* m, int32_t point) override {
    m_Models[m].points.erase(point);
    Log(m, "EmptyPoint " + std::to_string(point));
  }
  bool AttachPart(ObjectHandle* m, int32_t point, uint32_t part, bool npc, bool effect) override {
    m_Models[m].points[point] = part;
    Log(m, "AttachPart " + std::to_string(point) + " " + std::to_string(part) + (npc ? " npc" : "") +
               (effect ? " effect" : ""));
    return true;
  }
  // Keys start at 1 and are shared by all models, so two effects with the same id still get
  // different keys. failEffects has no influence here.
  uint32_t CreateEffect(ObjectHandle* m, uint32_t effectId) override {
    const uint32_t key = m_NextKey++;
    m_Models[m].effects[key] = effectId;
    Log(m, "CreateEffect " + std::to_string(effectId));
    return key;
  }
  void RemoveEffect(ObjectHandle* m, uint32_t key) override {
    auto& effects = m_Models[m].effects;
    auto it = effects.find(key);
    // Logs the effect id rather than the key, so the line must be built before the erase. If
    // effect 7 was created under key 1, removing key 1 logs "RemoveEffect 7" and removing it again
    // logs "RemoveEffect ?".
    Log(m, "RemoveEffect " + (it == effects.end() ? std::string("?") : std::to_string(it->second)));
    if (it != effects.end()) effects.erase(it);
  }
  bool GetTransform(ObjectHandle* m, CBRG_Matrix* out) override {
    *out = m_Models[m].transform;
    return true;
  }
  void SetTransform(ObjectHandle* m, const CBRG_Matrix& t) override {
    m_Models[m].transform = t;
    Log(m, "SetTransform");
  }
  void SetMotionBlur(ObjectHandle* m, bool on) override {
    m_Models[m].blur = on;
    Log(m, std::string("SetMotionBlur ") + (on ? "1" : "0"));
  }
  void StartJump(ObjectHandle* m, uint32_t flags, float) override {
    m_Models[m].jumping = true;
    Log(m, "StartJump " + std::to_string(flags));
  }
  bool UpdateJump(ObjectHandle* m, float) override {
    Log(m, "UpdateJump");
    // True means the model is on the ground. After StartJump this stays false, whatever time is
    // passed, until the test clears the record's jumping flag.
    return !m_Models[m].jumping;
  }
  float VerticalExtent(ObjectHandle*) override { return extent; }
  // One line naming the model's id, so a file shows whose dump it holds.
  void DumpDebugInfo(ObjectHandle* m, std::FILE* file) override {
    if (file) std::fprintf(file, "dump of model %u\r\n", m ? m->m_Id : 0u);
  }
  void SetDrawn(ObjectHandle* m, bool drawn) override {
    m_Models[m].drawn = drawn;
    Log(m, std::string("SetDrawn ") + (drawn ? "1" : "0"));
  }
  bool Drawn(ObjectHandle* m) { return m_Models[m].drawn; }
  // Stored, not logged: the camera's pass sets it on every move.
  void SetSeeThrough(ObjectHandle* m, bool through) override { m_Models[m].seeThrough = through; }
  bool SeeThrough(ObjectHandle* m) { return m_Models[m].seeThrough; }
  float extent = 20.0f;
  ObjectHandle* CreatePCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& t) override {
    return Create("CreatePCHandle", id, type, 2, t);
  }
  ObjectHandle* CreateNPCHandle(uint32_t id, uint32_t type, const CBRG_Matrix& t) override {
    return Create("CreateNPCHandle", id, type, 3, t);
  }
  ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t type, const CBRG_Matrix& t, uint32_t label) override {
    ObjectHandle* h = Create("CreateGameObjectHandle", id, type, 0, t);
    if (h) m_Models[h].label = label;
    return h;
  }
  // Drops only the record; the handle itself stays in the deque, so its pointer can still be
  // compared and its id read. A second call for the same handle counts in freed again.
  void FreeHandle(ObjectHandle* m) override {
    ++freed;
    Log(m, "FreeHandle");
    m_Models.erase(m);
  }

  // ---- Effects, appearance and game objects of the world messages
  bool failEffects = false;   // the effect manager makes none
  bool failAppearance = false;
  // One-off effects at placements: "CreateEffectAt 7 (x, y, z)".
  bool CreateEffectAt(uint32_t effectId, const CBRG_Matrix& placement) override {
    // Row 3 of the matrix holds the position. No model is involved, so the line goes straight to
    // Record, and it is written even when failEffects makes the call return false.
    const CBRG_Vector3 at = placement.GetRow(3);
    Record("CreateEffectAt " + std::to_string(effectId) + " (" + Num(at.x) + ", " + Num(at.y) + ", " + Num(at.z) +
           ")");
    return !failEffects;
  }
  bool PlayEffect(ObjectHandle* m, uint32_t effectId) override {
    Log(m, "PlayEffect " + std::to_string(effectId));
    return !failEffects;
  }
  bool ChangeAppearance(ObjectHandle* m, uint32_t appearance) override {
    Log(m, "ChangeAppearance " + std::to_string(appearance));
    if (failAppearance) {
      // A failed change keeps the old appearance and marks the model. A later successful change
      // does not remove the mark; only ModelOutOfDate with clear set does.
      m_Models[m].outOfDate = true;
      return false;
    }
    m_Models[m].appearance = appearance;
    return true;
  }
  bool ModelOutOfDate(ObjectHandle* m, bool clear) override {
    Model& model = m_Models[m];
    const bool marked = model.outOfDate;
    if (clear) model.outOfDate = false;
    return marked;
  }
  void PlaceObject(ObjectHandle* m, const CBRG_Matrix& placement) override {
    m_Models[m].transform = placement;
    Log(m, "PlaceObject");
  }

 private:
  static std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  // Puts the model last in the line: "SetDrawn 1 own" for the own model, "SetDrawn 1 0x10" for one
  // with id 16. The id is read through the pointer, so logged operations need a non-null handle.
  void Log(ObjectHandle* m, const std::string& what) {
    char id[16];
    std::snprintf(id, sizeof id, "%s", m == &m_Own ? "own" : "");
    if (m != &m_Own) std::snprintf(id, sizeof id, "%#x", m->m_Id);
    Record(what + " " + id);
  }
  // Records the attempt before failCreate is checked, so failed creations show up too. The
  // caller's type appears only in the line, with the id in decimal; the handle's own type is
  // handleType, fixed by each Create function.
  ObjectHandle* Create(const char* what, uint32_t id, uint32_t type, uint32_t handleType, const CBRG_Matrix& t) {
    Record(std::string(what) + " " + std::to_string(id) + " " + std::to_string(type));
    if (failCreate) return nullptr;
    ObjectHandle* h = NewHandle(id, handleType);
    m_Models[h].transform = t;
    return h;
  }
  ObjectHandle m_Own;
  std::deque<ObjectHandle> m_Handles;
  std::map<ObjectHandle*, Model> m_Models;
  uint32_t m_NextKey = 1;
};

}  // namespace hx::test
