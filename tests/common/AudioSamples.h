// Tones to play and measurements of rendered stereo samples (RMS, Goertzel), and a small
// RIFF wave writer for sound-file fixtures.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace testaudio {

// A 16-bit sine tone, `channels` interleaved copies, at `amplitude` of full scale.
inline std::vector<int16_t> Tone16(uint32_t rate, uint32_t frames, double hz, double amplitude, int channels = 1) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate);
    for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

// RMS of one channel of interleaved stereo floats, frames [from, from + count).
inline double Rms(const std::vector<float>& s, int channel, size_t from, size_t count) {
  double sum = 0.0;
  for (size_t i = from; i < from + count; ++i) sum += double(s[i * 2 + channel]) * s[i * 2 + channel];
  return count == 0 ? 0.0 : std::sqrt(sum / count);
}

inline double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Goertzel magnitude (amplitude of a sine at `hz`) of one channel over the frames.
inline double Goertzel(const std::vector<float>& s, int channel, size_t from, size_t count, double hz, double rate) {
  const double w = 2.0 * M_PI * hz / rate, c = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = from; i < from + count; ++i) {
    const double s0 = s[i * 2 + channel] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / count;
}

inline void Put16(std::string& b, uint32_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char((v >> 8) & 0xFF));
}
inline void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A RIFF/WAVE image: "fmt " (16 bytes, or 18 + extra for a non-PCM tag) and "data".
inline std::string WaveImage(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::string& pcm,
                             const std::string& extra = "") {
  std::string fmt;
  const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
  Put16(fmt, tag);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, rate * align);
  Put16(fmt, align);
  Put16(fmt, bits);
  if (tag != 1) {
    Put16(fmt, static_cast<uint32_t>(extra.size()));
    fmt += extra;
  }
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  if (fmt.size() % 2 != 0) body.push_back('\0');
  body += "data";
  Put32(body, static_cast<uint32_t>(pcm.size()));
  body += pcm;
  if (pcm.size() % 2 != 0) body.push_back('\0');
  std::string out = "RIFF";
  Put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

inline std::string Pcm16(const std::vector<int16_t>& samples) {
  return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

}  // namespace testaudio
