// The input as "macro.dat": a load for character 1, a slot set and a save of the same image.
#include <cstddef>
#include <cstdint>

#include "client/ui/MacroList.h"
#include "fuzz/client/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  WriteFuzzFile("macro.dat", data, size);
  CHXO_MacroList macros;
  if (macros.LoadMacroFile(1)) macros.SetSlot(0, u"say hi", 6);
  macros.SaveMacroFile(1);
  return 0;
}
