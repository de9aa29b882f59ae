// Fuzz target: window commands as the zone server's 8-byte payloads carry them (byte 0 the
// command, bytes 2-3 the window: group low, kind high, bytes 4-7 the parameter), run through
// the interface on the full in-game widget tree against the recording game. No widget outside
// the command table may ever blink or be asked to flash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "fuzz/renderer/MaterialFuzzSupport.h"
#include "fuzz/renderer/RecordingRendererSupport.h"
#include "gui/Project.h"
#include "tests/client/ui/UIWindowsTestSupport.h"

namespace {

// Every widget the command table names.
std::set<uint32_t> TableWidgets() {
  std::set<uint32_t> ids = {50,   51,   52,   53,   34,   6,    71,   1036, 1055, 79,   1044, 1063, 72,  1043,
                            1062, 73,   1042, 1061, 74,   1041, 1060, 66,   0,    249,  264,  281,  282, 283,
                            284,  285,  286,  329,  331,  334,  475,  504,  428,  457,  381,  410,  618, 522,
                            643,  632,  654,  746,  695,  176,  42,   56,   57,   339,  361,  362,  363, 364};
  auto range = [&ids](uint32_t a, uint32_t b) {
    for (uint32_t id = a; id <= b; ++id) ids.insert(id);
  };
  range(24, 33);
  range(292, 307);
  range(311, 326);
  for (uint32_t id : {480, 481, 482, 488, 485, 486, 493, 490, 491, 498, 495, 496, 503, 500, 501, 509, 510, 511, 514,
                      515, 516, 483, 487, 492, 497, 502, 512, 517})
    ids.insert(id);
  for (uint32_t k = 0; k < 5; ++k) range(431 + 5 * k, 433 + 5 * k), range(386 + 5 * k, 388 + 5 * k);
  for (uint32_t k = 0; k < 5; ++k) range(342 + 4 * k, 344 + 4 * k);
  range(462, 464), range(467, 470), range(415, 417), range(420, 423);
  for (uint32_t id : {434, 439, 444, 449, 454, 465, 389, 394, 399, 404, 409, 418}) ids.insert(id);
  range(181, 186);
  return ids;
}

// Each id's first widget in FindById's order (a group is never found by its id), in one walk.
void FirstById(CGUI_Widget* widget, std::vector<CGUI_Widget*>& first) {
  for (const std::unique_ptr<CGUI_Widget>& child : widget->GetChildList()) {
    const int32_t id = child->GetId();
    if (!child->IsGroup() && id >= 0 && static_cast<size_t>(id) < first.size() && first[id] == nullptr)
      first[id] = child.get();
    FirstById(child.get(), first);
  }
}

struct Harness {
  Harness() {
    StartRecordingRenderer(renderer, &files,
                           (std::filesystem::temp_directory_path() / "fuzz_ui_command_BRGLog.txt").string());
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(hx::test::WindowsProject());
    if (project.LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0) != 1) std::abort();
    ui.SetGame(&game);
    ui.SetKeyStateSource(&hx::test::HeldKeys::State);
    ui.AttachProject(&project);
    allowed = TableWidgets();
  }
  MemoryFileSystem files;
  CBRG_Renderer renderer;
  CGUI_Project project;
  hx::test::RecordingUIGame game;
  hx::test::FlashRecordingUI ui;
  std::set<uint32_t> allowed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness();  // lives for the whole run
  Harness& h = *harness;
  h.ui.ResetGameUI();
  h.game.ClearCalls();
  h.ui.flashedIds.clear();
  h.ui.flashes.clear();
  for (size_t at = 0; at + 8 <= size && at < 8 * 64; at += 8) {
    uint16_t window = 0;
    uint32_t parameter = 0;
    std::memcpy(&window, data + at + 2, 2);
    std::memcpy(&parameter, data + at + 4, 4);
    h.ui.ExecuteUICommand(window & 0xFFu, window >> 8, data[at], parameter);
  }
  for (uint32_t id : h.ui.flashedIds)
    if (!h.allowed.count(id)) std::abort();
  std::vector<CGUI_Widget*> first(1300, nullptr);
  if (h.project.GetRoot()) FirstById(h.project.GetRoot(), first);
  for (size_t id = 0; id < first.size(); ++id) {
    if (first[id] && first[id]->IsBlinking() && !h.allowed.count(static_cast<uint32_t>(id))) std::abort();
  }
  ClearRecordedCalls(h.renderer);
  // Emptied here too, so a run ends with its allocations freed (else libFuzzer reruns it under
  // a leak scan).
  h.game.ClearCalls();
  h.ui.flashedIds.clear();
  h.ui.flashes.clear();
  return 0;
}
