// Character creation: the creation data the world server sends (what may be chosen), the
// creation record (what was chosen), the name check and the new-character request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/seams/FrontEndServices.h"

constexpr size_t kNewCharDataSize = 660;
constexpr size_t kTemplateDataSize = 20;
constexpr size_t kCreateCharSize = 64;
constexpr size_t kCharGenAnswerSize = 2;

// The creation data as read (every list counted to its first zero name id).
struct NewCharData {
  uint32_t listA[2][5];        // name, description text ids
  uint8_t points;
  uint8_t attributes[5][3];    // value, minimum, maximum
  uint32_t templates[2][10];
  uint32_t classes[2][10];
  uint32_t classPose[10];
  uint32_t classWeapons[10];
  uint32_t options[2][20];
  uint32_t listB[2][20];
  uint8_t optionCodes[20];

  // Reads the 660-byte payload; false for any other length.
  bool Read(const uint8_t* payload, size_t length);
};

// Lists of the creation pages.
enum CreationList : int32_t { kListB = 0, kListClasses = 1, kListOptions = 2, kListTemplates = 3, kListA = 4 };

struct CharCreationRecord {
  static constexpr int32_t kCarousel = 16;
  static constexpr int32_t kOptionPlaces = 6;
  static constexpr int32_t kChosenOptions = 3;
  static constexpr int32_t kNameUnits = 20;

  uint32_t appearance = 0;
  uint8_t listB = 0, klass = 0, listA = 0, templ = 0;  // 1-based entry numbers, 0 none
  uint8_t options[kOptionPlaces] = {};
  int32_t lengths[5] = {};  // by CreationList
  uint8_t initialPoints = 0;
  uint8_t initialAttributes[5] = {};
  uint8_t points = 0;
  uint8_t attributes[5] = {};
  uint32_t pose = 0;
  uint32_t weapons = 0;
  uint32_t hint = 0;
  uint32_t hint2 = 0;
  uint32_t hint2Arg = 0;
  std::unique_ptr<IHXO_PreviewModel> preview;
  int32_t previewShown = 0;
  std::unique_ptr<IHXO_PreviewModel> carousel[kCarousel];
  int32_t carouselSelection = -1;
  int32_t carouselFirst = 0;
  char16_t name[kNameUnits] = {};
  int32_t nameLength = 0;

  // Counts the lists and keeps the initial values of the data.
  void Start(const NewCharData& data);
  int32_t OptionCount() const;
};

// The appearance word: type, head, head material, body, body material, hair material, hair.
struct Appearance {
  uint32_t type, head, headMaterial, body, bodyMaterial, hairMaterial, hair;
};
Appearance UnpackAppearance(uint32_t word);
uint32_t PackAppearance(const Appearance& a);

// Result of the name check: 0 accepted, else the text of the refusal box (argument 3 for 1356).
uint32_t CheckCharacterName(const char16_t* name, int32_t length);

// The 64-byte MSG_CREATE_CHAR payload of a record for the given slot.
void BuildCreateCharacter(const CharCreationRecord& record, const NewCharData& data, int32_t slot,
                          uint8_t out[kCreateCharSize]);

// Steps of the carousel: the next (or previous) entry with a look, modulo 16 from -1 (empty
// entries are passed over, unless no entry has a look), and the first shown index that keeps the
// selection among the six shown.
void StepCarousel(int32_t& selection, int32_t& first, bool next, const bool filled[CharCreationRecord::kCarousel]);

class CHXO_Data;
// The appearance word of carousel entry k's ready-made look: the type from the entry's model id,
// head, body, hair and their materials from the defaults of character type k + 1.
uint32_t PresetAppearance(const CHXO_Data& data, int32_t k);
