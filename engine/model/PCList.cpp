// Parsing of the player-character type list.
#include "engine/model/PCList.h"

#include <cstddef>
#include <cstring>

#include "engine/world/TypeListGrammar.h"

namespace {

// Reads the list text into a fixed array of records. LoadFromMemory looks for a record keyword,
// picks the target record and clears it; ReadRecord then fills it up to the closing bracket, using
// NameListField and NameField to turn a keyword into the member to write. All of them share one
// token reader, so each helper must consume exactly its own tokens.
struct RecordKeyword {
  const char* keyword;
  int32_t index;  // -1: the next TEMP record
};
constexpr RecordKeyword kRecordKeywords[] = {
    {"MALE", 0}, {"FEMALE", 1}, {"MALE2", 2}, {"FEMALE2", 3}, {"MALE3", 4}, {"FEMALE3", 5}, {"TEMP", -1},
};

// PCType gives its character arrays no initial value, so a record has to pass through here before
// it is read.
void Clear(PCType& type) {
  type.hair.clear();
  type.head.clear();
  type.body.clear();
  type.setup.clear();
  std::memset(type.animation, 0, sizeof(type.animation));
  std::memset(type.animList, 0, sizeof(type.animList));
  std::memset(type.actionList, 0, sizeof(type.actionList));
  std::memset(type.itemList, 0, sizeof(type.itemList));
}

// Names after the list keyword: tokens up to "(" skipped, then one name per token up to ")".
bool ReadNameList(CBRG_TokenReader& reader, std::vector<PCName>& names) {
  // A list keyword repeated within a record replaces the earlier names instead of adding to them.
  names.clear();
  do {
    if (!reader.Next()) return false;
  } while (!reader.Is("("));
  while (reader.Next()) {
    if (reader.Is(")")) return true;
    PCName name{};
    platform::StrCopy(name.text, sizeof(name.text), reader.Token());
    names.push_back(name);
  }
  return false;
}

// Each array returned here must hold 64 bytes, because ReadRecord copies with that fixed size.
char* NameField(PCType& type, const CBRG_TokenReader& reader) {
  if (reader.Is("ANIMATION")) return type.animation;
  if (reader.Is("ANIMLIST")) return type.animList;
  if (reader.Is("ACTIONLIST")) return type.actionList;
  if (reader.Is("ITEMLIST")) return type.itemList;
  return nullptr;
}

std::vector<PCName>* NameListField(PCType& type, const CBRG_TokenReader& reader) {
  if (reader.Is("HAIR")) return &type.hair;
  if (reader.Is("HEAD")) return &type.head;
  if (reader.Is("BODY")) return &type.body;
  if (reader.Is("SETUP")) return &type.setup;
  return nullptr;
}

// A player-character record must be closed by ")".
bool ReadRecord(CBRG_TokenReader& reader, PCType& type) {
  do {
    if (!reader.Next()) return false;
  } while (!reader.Is("("));
  // Tokens that name no field are passed over one at a time.
  while (reader.Next()) {
    if (reader.Is(")")) return true;
    if (std::vector<PCName>* list = NameListField(type, reader)) {
      if (!ReadNameList(reader, *list)) return false;
    } else if (char* field = NameField(type, reader)) {
      if (!reader.Next()) return false;
      platform::StrCopy(field, 64, reader.Token());
    }
  }
  return false;
}

}  // namespace

// Needed because the records' character arrays start out uninitialised.
CBRG_PCList::CBRG_PCList() { Free(); }

void CBRG_PCList::Free() {
  for (PCType& type : m_Types) Clear(type);
}

platform::HRESULT CBRG_PCList::Load(const char* fileName, CBRG_FileSystem* fileSystem) {
  Free();
  return LoadListFile(fileSystem, fileName,
                          [this](const char* text, uint32_t length) { return LoadFromMemory(text, length); });
}

platform::HRESULT CBRG_PCList::LoadFromMemory(const char* text, uint32_t length) {
  // Also done in Load, so that a file that cannot be read leaves the list empty too.
  Free();
  CBRG_TokenReader reader(text, length);
  uint32_t nextTemp = kFirstTemp;
  while (reader.Next()) {
    const RecordKeyword* match = nullptr;
    for (const RecordKeyword& keyword : kRecordKeywords) {
      if (reader.Is(keyword.keyword)) match = &keyword;
    }
    if (match == nullptr) continue;
    PCType scratch;
    PCType* type = &scratch;  // TEMP records past the sixteenth record are read and dropped
    if (match->index >= 0) {
      type = &m_Types[match->index];
    } else if (nextTemp < kTypeCount) {
      // The first TEMP record goes to index 6 and the tenth to 15. An eleventh goes to scratch but
      // is still parsed, so its contents are not searched for record keywords.
      type = &m_Types[nextTemp++];
    }
    // A fixed keyword that appears twice starts its record afresh, so the last one counts.
    Clear(*type);
    if (!ReadRecord(reader, *type)) return platform::E_FAIL;
  }
  return platform::S_OK;
}
