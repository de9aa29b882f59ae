// Byte order of ports and addresses; kept apart from the socket headers, whose macros share
// these names.
#include "platform/net/Net.h"

namespace platform {

uint16_t htons(uint16_t v) { return __builtin_bswap16(v); }
uint16_t ntohs(uint16_t v) { return __builtin_bswap16(v); }
uint32_t htonl(uint32_t v) { return __builtin_bswap32(v); }
uint32_t ntohl(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace platform
