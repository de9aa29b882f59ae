// Token walking and record bodies of the type lists.
#include "engine/model/TypeListGrammar.h"

#include <cstdlib>
#include <cstring>

// Splits list text into tokens and fills one record from them through a table of fields.
// ReadTypeRecord moves the reader to the opening bracket, matches keywords without regard to case
// and passes the token after each to StoreTypeField. Next moves to the end of the text when
// GetToken finds nothing, so later calls keep returning false with an empty token.
bool CBRG_TypeListReader::Next() {
  if (m_Pos >= m_Length) {
    m_Token[0] = '\0';
    return false;
  }
  uint32_t step = GetToken(m_pText + m_Pos, m_Token, m_Length - m_Pos);
  if (step == 0) {
    m_Pos = m_Length;
    m_Token[0] = '\0';
    return false;
  }
  m_Pos += step;
  return true;
}

bool CBRG_TypeListReader::Is(const char* keyword) const {
  return platform::StrCompareNoCase(m_Token, keyword) == 0;
}

bool StoreTypeField(const TypeField& field, const char* value, void* record) {
  char* target = static_cast<char*>(record) + field.offset;
  switch (field.kind) {
    case TypeFieldKind::Name:
      platform::StrCopy(target, field.size, value);
      return true;
    case TypeFieldKind::Int: {
      // A token that is not a number fails the record instead of being stored as 0.
      if (!IsNumericToken(value)) return false;
      int32_t number = ParseLeadingInt(value);
      // The target is a plain byte address, so copying bytes avoids writing through a cast
      // pointer.
      std::memcpy(target, &number, sizeof(number));
      return true;
    }
    case TypeFieldKind::Float: {
      if (!IsNumericToken(value)) return false;
      float number = static_cast<float>(std::strtod(value, nullptr));
      std::memcpy(target, &number, sizeof(number));
      return true;
    }
  }
  return false;
}

RecordEnd ReadTypeRecord(CBRG_TypeListReader& reader, const TypeField* fields, size_t fieldCount,
                         void* record) {
  do {
    if (!reader.Next()) return RecordEnd::EndOfText;
  } while (!reader.Is("("));
  while (reader.Next()) {
    if (reader.Is(")")) return RecordEnd::Closed;
    const TypeField* field = nullptr;
    for (size_t i = 0; i < fieldCount && field == nullptr; ++i) {
      if (reader.Is(fields[i].keyword)) field = &fields[i];
    }
    if (field == nullptr) continue;
    // A keyword with no value after it is a failure, while text that ends between fields gives
    // EndOfText.
    if (!reader.Next()) return RecordEnd::Failed;
    if (!StoreTypeField(*field, reader.Token(), record)) return RecordEnd::Failed;
  }
  return RecordEnd::EndOfText;
}
