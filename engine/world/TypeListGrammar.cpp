// Token walking and record bodies of the type lists.
#include "engine/world/TypeListGrammar.h"

#include <cstdlib>
#include <cstring>

// Fills records from list text with the help of a field table. ReadTypeRecord walks the tokens of
// one body, looks each up among the field keywords and hands the token after a match to
// StoreTypeField, which converts it by kind and writes it at the field's byte offset.
bool StoreTypeField(const TypeField& field, const char* value, void* record) {
  char* target = static_cast<char*>(record) + field.offset;
  switch (field.kind) {
    case TypeFieldKind::Name:
      platform::StrCopy(target, field.size, value);
      return true;
    case TypeFieldKind::Int: {
      if (!IsNumericToken(value)) return false;
      int32_t number = ParseLeadingInt(value);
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

RecordEnd ReadTypeRecord(CBRG_TokenReader& reader, const TypeField* fields, size_t fieldCount,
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
    // Only the unknown token itself is passed over; a value behind it is then looked up as a
    // keyword in its turn.
    if (field == nullptr) continue;
    if (!reader.Next()) return RecordEnd::Failed;
    if (!StoreTypeField(*field, reader.Token(), record)) return RecordEnd::Failed;
  }
  return RecordEnd::EndOfText;
}
