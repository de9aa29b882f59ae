// Parsing of id lists: numeric tokens start a pair, the next token is the name.
#include "engine/world/NameList.h"

#include <cstdlib>
#include <vector>

#include "foundation/DebugPrintf.h"
#include "foundation/ListFile.h"
#include "foundation/Tokens.h"

platform::HRESULT CBRG_NameList::Load(CBRG_FileSystem* fileSystem, const char* fileName) {
  Free();
  return LoadListFile(fileSystem, fileName,
                      [this](const char* text, uint32_t length) { return LoadFromMemory(text, length); });
}

// Pairs are gathered first and the table is built after the last token, so a failure midway leaves
// the table empty from the opening Free. The token after an id is taken as the name whatever it
// looks like: "5 12" stores "12" under 5.
platform::HRESULT CBRG_NameList::LoadFromMemory(const char* text, uint32_t length) {
  struct Pair {
    int32_t id;
    NameListEntry entry;
  };
  Free();
  std::vector<Pair> pairs;
  int32_t maxId = -1;
  CBRG_TokenReader reader(text, length);
  while (reader.Next()) {
    if (!IsNumericToken(reader.Token())) continue;
    long long id = std::strtoll(reader.Token(), nullptr, 10);
    if (!reader.Next()) {
      DebugPrintf("CBRG_NameList::Load: id %lld has no name\n", id);
      return platform::E_FAIL;
    }
    if (id < 0) continue;
    if (id > kMaxId) {
      DebugPrintf("CBRG_NameList::Load: id %lld is beyond %d, skipped\n", id, kMaxId);
      continue;
    }
    Pair pair{static_cast<int32_t>(id), {}};
    platform::StrCopy(pair.entry.name, sizeof(pair.entry.name), reader.Token());
    pairs.push_back(pair);
    if (pair.id > maxId) maxId = pair.id;
  }
  if (maxId >= 0) {
    // The highest id sizes the table: ids 3 and 7 give a count of 8, and the slots between keep
    // empty names. Pairs are copied in file order, so the last line for a repeated id wins.
    m_Count = static_cast<uint32_t>(maxId) + 1;
    m_pTable = std::make_unique<NameListEntry[]>(m_Count);  // zeroed
    for (const Pair& pair : pairs) m_pTable[pair.id] = pair.entry;
  }
  return platform::S_OK;
}

void CBRG_NameList::Free() {
  m_pTable.reset();
  m_Count = 0;
}
