// Turns a text description (GRAMMAR.md) into a data file image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hx::data {

// Parses `text` and writes its file. False with a message naming the line on a bad line.
bool BuildFromDescription(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace hx::data
