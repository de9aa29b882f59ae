// The input as each INI data file in turn, read by its loader.
#include <cstddef>
#include <cstdint>

#include "client/core/Data.h"
#include "fuzz/client/core/FuzzFolder.h"

// Writes the same bytes under eleven data-file names, then runs the loaders in turn on one
// CHXO_Data, so later loaders work on the state that earlier ones left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  static const char* const kFiles[] = {"HXConfig.ini", "HXOUIDef.dat", "HXOSceneMap.ini", "HXOMapData.dat",
                                       "HXOCharWnd.dat", "HXOProgBar.dat", "logo.dat", "HXOPCGen.dat",
                                       "bugrpt.ini", "bugrptop.ini", "iconmap.dat"};
  // Every file is replaced before the first load, so no loader here reads an earlier input's copy.
  for (const char* name : kFiles) WriteFuzzFile(name, data, size);
  CHXO_Data d;
  d.m_Config.movedDataFiles = 2;
  d.LoadConfig();
  d.LoadUIDefinition();
  d.LoadSceneMap();
  d.LoadMapData();
  d.LoadCharWindow();
  d.LoadProgressBar();
  d.LoadClanLogos();
  d.LoadCharCreation();
  d.LoadBugReportSettings();
  d.LoadLandmarks(1);
  char name[64];
  d.GetSceneName(1, name, sizeof(name));
  return 0;
}
