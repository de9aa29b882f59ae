// The grammar the type lists share: record keywords at the top level, a parenthesised body of
// field keywords each followed by one value token, "//" comments, case-blind keywords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/ListFile.h"
#include "foundation/Tokens.h"
#include "platform/sys/Sys.h"

enum class TypeFieldKind { Name, Int, Float };

// One field keyword of a record and where its value goes inside the record.
struct TypeField {
  const char* keyword;
  TypeFieldKind kind;
  size_t offset;
  size_t size;  // bytes of a name field; its value keeps size - 1 characters
};

enum class RecordEnd { Closed, EndOfText, Failed };

// Stores one value token into the record: names are cut to the field, numbers must pass the
// numeric test (integers stop at the first character that does not fit). False on a bad number.
bool StoreTypeField(const TypeField& field, const char* value, void* record);

// Reads a record body after its keyword: skips to "(", then field keywords and values up to
// ")". Tokens that are no field keyword are skipped. Failed: a keyword without a value or a
// bad number.
RecordEnd ReadTypeRecord(CBRG_TokenReader& reader, const TypeField* fields, size_t fieldCount,
                         void* record);

// Gathers every record of `keyword` from the text (a record runs to ")" or the end of the
// text). At least one record replaces `records`; none leaves it as it was; a failing record
// fails the list and leaves it too.
template <class Record>
platform::HRESULT ParseTypeRecords(const char* text, uint32_t length, const char* keyword,
                                   const TypeField* fields, size_t fieldCount, const Record& blank,
                                   std::vector<Record>& records) {
  std::vector<Record> found;
  CBRG_TokenReader reader(text, length);
  while (reader.Next()) {
    if (!reader.Is(keyword)) continue;
    Record record = blank;
    if (ReadTypeRecord(reader, fields, fieldCount, &record) == RecordEnd::Failed) return platform::E_FAIL;
    found.push_back(record);
  }
  if (!found.empty()) records.swap(found);
  return platform::S_OK;
}

// Base of the lists whose records are numbered in file order.
template <class Record>
class CBRG_TypeRecordList {
 public:
  CBRG_TypeRecordList() = default;
  virtual ~CBRG_TypeRecordList() = default;
  CBRG_TypeRecordList(const CBRG_TypeRecordList&) = delete;
  CBRG_TypeRecordList& operator=(const CBRG_TypeRecordList&) = delete;

  // Loads the file through the file system and parses it. E_FAIL when it cannot be loaded or
  // a record fails (the old records then stay).
  platform::HRESULT Load(const char* fileName, CBRG_FileSystem* fileSystem) {
    return LoadListFile(fileSystem, fileName,
                            [this](const char* text, uint32_t length) { return LoadFromMemory(text, length); });
  }
  virtual platform::HRESULT LoadFromMemory(const char* text, uint32_t length) = 0;
  uint32_t Count() const { return static_cast<uint32_t>(m_Records.size()); }
  // Record n is type n; n must be below Count().
  const Record& Type(uint32_t index) const { return m_Records[index]; }
  void Free() { m_Records.clear(); }

 protected:
  platform::HRESULT ParseRecords(const char* text, uint32_t length, const char* keyword, const TypeField* fields,
                                 size_t fieldCount, const Record& blank) {
    return ParseTypeRecords(text, length, keyword, fields, fieldCount, blank, m_Records);
  }

  std::vector<Record> m_Records;
};


