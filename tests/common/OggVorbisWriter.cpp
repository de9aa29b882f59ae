/*
 * Turns interleaved 16-bit samples into a complete Ogg Vorbis stream held in a string. The three
 * Vorbis header packets go out first, then the samples pass in blocks through analysis and bitrate
 * management into packets, and the Ogg stream state gathers those into pages that are appended to
 * the result. The libvorbis and libogg states build on one another, so they are set up in
 * dependency order and cleared in reverse. Settings the encoder refuses give an empty string.
 */
#include "tests/common/OggVorbisWriter.h"

#include <vorbis/vorbisenc.h>

namespace testaudio {

namespace {
void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), page.header_len);
  out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}
}  // namespace

std::string EncodeOggVorbis(const std::vector<int16_t>& pcm, int channels, long rate, int serial, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  std::string out;
  // Flushing forces the headers out even if they don't fill a page, so that audio data begins on a
  // fresh page, as Vorbis in Ogg requires.
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

  // A frame is one sample per channel; leftover samples that don't make up a whole frame are
  // dropped.
  const size_t frames = pcm.size() / channels;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, frames - done);
    if (n == 0) {
      // Writing zero frames tells the encoder that the input has ended, which makes it release its
      // last blocks and mark the final packet. Empty input comes straight here.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        // Splits the channels and scales to [-1, 1): -32768 becomes -1.0 and 16384 becomes 0.5.
        for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[(done + i) * channels + c] / 32768.0f;
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page) != 0) eos = true;
        }
      }
    }
    // Once the end has been signalled, pages still held back are flushed and the loop ends whether
    // or not an end-of-stream page was seen.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &page) != 0) {
        Append(out, page);
        if (ogg_page_eos(&page) != 0) eos = true;
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace testaudio
