// The lists the engine start loads, in their order, with the log texts of each and whether a
// failure stops the start. The engine binds each list to the loader of the member that owns it.
#pragma once

#include <cstddef>
#include <functional>

#include "foundation/Log.h"
#include "platform/sys/Sys.h"

enum StartList : size_t {
  kStartSoundList,    // "SndList.txt", the audio manager's names
  kStartVFXList,      // "VFXList.txt", the effect manager's names
  kStartPCList,       // "PCList.txt"
  kStartNPCList,      // "NPCList.txt"
  kStartItemLists,    // "NPCItemL.txt" and the player characters' item lists
  kStartGameObjList,  // "GameObjL.txt"
  kStartDecalList,    // "Decal.txt"
  kStartFogList,      // "FogList.txt"
  kStartListCount,
};

struct StartListStep {
  const char* fileName;
  const char* failureText;
  bool failureNamesFile;  // the failure line ends with " (file name)"
  const char* successText;
  bool fatal;
};
extern const StartListStep kStartListSteps[kStartListCount];

// Loads one list by file name: 0 or a failure.
using StartListLoader = std::function<platform::HRESULT(const char* fileName)>;

// Loads the lists in order through their loaders, logging each result to the engine log. A
// list without a loader counts as not loaded. E_FAIL at the first fatal failure (later lists
// are not loaded), else 0.
platform::HRESULT LoadStartLists(CBRG_Log& log, const StartListLoader (&loaders)[kStartListCount]);
