// Base64 of RFC 2045 for mail bodies and attachments: encoding writes no line ends, decoding
// drops white space and refuses any other byte outside the alphabet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CBase64 {
 public:
  // Encodes bytes; the result holds no line ends.
  static std::string Encode(const void* data, size_t length);
  static std::string EncodeString(std::string_view text) { return Encode(text.data(), text.size()); }
  // Decodes base64 text, skipping white space (bytes 7 to 13 and 32). False for a byte outside
  // the alphabet, a fill character before the end, or a group left incomplete; out then holds
  // the bytes decoded up to the fault.
  static bool Decode(std::string_view text, std::vector<uint8_t>& out);
  static bool DecodeString(std::string_view text, std::string& out);
};
