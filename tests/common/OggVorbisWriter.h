// Encodes interleaved 16-bit PCM to an Ogg Vorbis image in memory with libvorbisenc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testaudio {

// `serial` names the logical stream (two images with different serials concatenate into a
// chained file). Quality 0.4 unless given.
std::string EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, long rate, int serial = 1,
                            float quality = 0.4f);

}  // namespace testaudio
