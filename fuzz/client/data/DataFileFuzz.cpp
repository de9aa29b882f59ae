// One INI data file per run, read by its loader: the first byte picks the file (and the files
// read together with it), the rest is the file. The files are removed after the run, so no run
// reads what an earlier one wrote.
#include <cstddef>
#include <cstdint>

#include "client/data/Data.h"
#include "fuzz/client/FuzzFolder.h"

namespace {

struct DataFileCase {
  const char* files[2];
  void (*load)(CHXO_Data& d);
};

const DataFileCase kCases[] = {
    {{"HXConfig.ini", "iconmap.dat"}, [](CHXO_Data& d) { d.LoadConfig(); }},
    {{"HXOUIDef.dat", nullptr}, [](CHXO_Data& d) { d.LoadUIDefinition(); }},
    {{"HXOSceneMap.ini", nullptr},
     [](CHXO_Data& d) {
       d.LoadSceneMap();
       char name[64];
       d.GetSceneName(1, name, sizeof(name));
     }},
    {{"HXOMapData.dat", nullptr},
     [](CHXO_Data& d) {
       d.LoadMapData();
       d.LoadLandmarks(1);
     }},
    {{"HXOCharWnd.dat", nullptr}, [](CHXO_Data& d) { d.LoadCharWindow(); }},
    {{"HXOProgBar.dat", nullptr}, [](CHXO_Data& d) { d.LoadProgressBar(); }},
    {{"logo.dat", nullptr}, [](CHXO_Data& d) { d.LoadClanLogos(); }},
    {{"HXOPCGen.dat", nullptr}, [](CHXO_Data& d) { d.LoadCharCreation(); }},
    {{"bugrpt.ini", "bugrptop.ini"}, [](CHXO_Data& d) { d.LoadBugReportSettings(); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  EnterFuzzFolder();
  const DataFileCase& c = kCases[data[0] % (sizeof(kCases) / sizeof(kCases[0]))];
  for (const char* name : c.files) {
    if (name != nullptr) WriteFuzzFile(name, data + 1, size - 1);
  }
  CHXO_Data d;
  d.m_Config.movedDataFiles = 2;
  c.load(d);
  for (const char* name : c.files) {
    if (name != nullptr) platform::DeleteFileA(name);
  }
  return 0;
}
