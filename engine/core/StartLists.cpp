// The engine start's list steps.
#include "engine/core/StartLists.h"

// A row's position is its StartList value, and LoadStartLists uses one index for both this table
// and the loaders. Moving a row without its enum value would hand a file to another list's loader.
const StartListStep kStartListSteps[kStartListCount] = {
    {"SndList.txt", "ERROR:: Cannot load Sound list!", true, "Sound list loaded!\n", false},
    {"VFXList.txt", "ERROR:: Cannot load VFX list!", true, "VFX list loaded!\n", true},
    {"PCList.txt", "ERROR:: Cannot load PC type list!", true, "PC type list loaded!\n", true},
    {"NPCList.txt", "ERROR:: Cannot load NPC type list!", true, "NPC type list loaded!\n", true},
    {"NPCItemL.txt", "ERROR:: Cannot load item list!", false, "Item type lists loaded!\n", false},
    {"GameObjL.txt", "ERROR:: Cannot load Game Obj type list!", true, "Game Obj type list loaded!\n", true},
    {"Decal.txt", "ERROR:: Failed to read decal list!", false, "Decal type list loaded!\n", false},
    {"FogList.txt", "WARNING:: Failed to read fog list!", false, "Fog type list loaded!\n", false},
};

platform::HRESULT LoadStartLists(CBRG_Log& log, const StartListLoader (&loaders)[kStartListCount]) {
  for (size_t i = 0; i < kStartListCount; ++i) {
    const StartListStep& step = kStartListSteps[i];
    // An empty std::function throws when called, so it is tested first and takes the failure path
    // instead.
    bool loaded = loaders[i] && platform::Succeeded(loaders[i](step.fileName));
    if (loaded) {
      log.PrintText(step.successText);
      continue;
    }
    if (step.failureNamesFile) {
      log.Print("%s (%s)\n", step.failureText, step.fileName);
    } else {
      log.Print("%s\n", step.failureText);
    }
    // The failure is logged before this return. A failed VFXList.txt stops here with the PC list
    // untried; a failed Decal.txt goes on to FogList.txt.
    if (step.fatal) return platform::E_FAIL;
  }
  return platform::S_OK;
}
