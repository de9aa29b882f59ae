// The six chat channels: the caption that names a channel (the chat window's title and the chat
// box's prompt) and the chat type a line sent on it carries. Channel n is row n.
#pragma once

#include <cstdint>

struct HXO_ChatChannel {
  uint32_t caption;   // string-table text
  uint32_t chatType;  // the channel bit sent with a line
};

inline constexpr uint32_t kChatChannelCount = 6;
inline constexpr HXO_ChatChannel kChatChannels[kChatChannelCount] = {
    {616, 1}, {25, 16}, {152, 32}, {24, 8}, {2609, 512}, {2610, 256},
};

// The caption of channel (or tab) `channel`; any other number takes channel 0's.
constexpr uint32_t ChatChannelCaption(uint32_t channel) {
  return kChatChannels[channel < kChatChannelCount ? channel : 0].caption;
}
