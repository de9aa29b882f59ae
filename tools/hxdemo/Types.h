// The demo's player-character types: the engine keeps 16 of them (six fixed keywords and ten
// "TEMP" records) and loads an item list for each, so the generated type list is filled up to all
// 16 with copies of its first type, each naming that type's item list.
#pragma once

#include <map>
#include <string>

namespace hx::demo {

// Appends the missing records to "PCList.txt" in `files`; false with a reason when the list has
// no first record to copy.
bool CompletePlayerTypes(std::map<std::string, std::string>* files, std::string* error);

}  // namespace hx::demo
