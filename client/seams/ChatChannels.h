// The six chat channels: the caption that names a channel (the chat window's title and the chat
// box's prompt), the chat type a line sent on it carries and the tool tip of its button in every
// chat layout. Channel n is row n.
#pragma once

#include <cstdint>

struct HXO_ChatChannel {
  uint32_t caption;   // string-table text
  uint32_t chatType;  // the channel bit sent with a line
  uint32_t tip;       // string-table text: what choosing the channel does
};

inline constexpr uint32_t kChatChannelCount = 6;
inline constexpr HXO_ChatChannel kChatChannels[kChatChannelCount] = {
    {616, 1, 1552}, {25, 16, 1554}, {152, 32, 1553}, {24, 8, 1555}, {2609, 512, 2611}, {2610, 256, 2612},
};

// The caption of channel (or tab) `channel`; any other number takes channel 0's.
constexpr uint32_t ChatChannelCaption(uint32_t channel) {
  return kChatChannels[channel < kChatChannelCount ? channel : 0].caption;
}
