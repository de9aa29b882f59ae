/*
 * Checks the wave and Ogg decoders against sound files built byte by byte in memory. Chunk, Fmt
 * and Riff nest to form a RIFF image, which a test passes to OpenFromImage or writes to a
 * temporary folder and opens by path. Tables of damaged or unusual images state whether opening
 * must succeed and how much data may then be reported. A wave image is read from its start at each
 * Read, while a wave file on disk reads on until ResetFile.
 */
#include "engine/audio/SoundFile.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstring>

#include "tests/common/AudioSamples.h"
#include "tests/common/OggVorbisWriter.h"
#include "tests/common/TempDir.h"

using namespace platform;
using testaudio::Put16;
using testaudio::Put32;

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string Tone(uint32_t frames, int channels = 1, uint32_t rate = 22050) {
  return testaudio::Pcm16(testaudio::Tone16(rate, frames, 440.0, 0.5, channels));
}

std::string Chunk(const char* id, const std::string& body, bool pad = true) {
  std::string c(id, 4);
  // The size field leaves out the pad byte: "odd" stores 3 but takes 8 + 3 + 1 = 12 bytes in the
  // image.
  Put32(c, static_cast<uint32_t>(body.size()));
  c += body;
  if (pad && body.size() % 2 != 0) c.push_back('\0');
  return c;
}

// Gives the 16 bytes of a plain PCM format. Block align is passed in, not derived from channels
// and bits, so that a case can contradict them.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align) {
  std::string f;
  Put16(f, tag);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

std::string Riff(const std::string& chunks, const char* form = "WAVE") {
  std::string out = "RIFF";
  Put32(out, static_cast<uint32_t>(chunks.size() + 4));
  return out + form + chunks;
}

// Asks for 1000 bytes twice without ResetFile in between; both passes must give the whole 600,
// where a file opened by path would have nothing left.
TEST(WaveFile, DecodedImageReadsFromItsStartEachTime) {
  CBRG_WaveFile file;
  const std::string pcm(600, '\x11');
  const std::string image = Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16, 2)) + Chunk("data", pcm));
  ASSERT_EQ(file.OpenFromImage(Bytes(image), image.size(), 0), S_OK);
  EXPECT_EQ(file.m_DataSize, 600u);
  EXPECT_EQ(file.m_DecodedSize, 600u);
  EXPECT_EQ(file.Format()->nBlockAlign, 2);
  std::vector<uint8_t> out(1000, 0);
  uint32_t got = 0;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(file.Read(out.data(), 1000, &got), S_OK);
    EXPECT_EQ(got, 600u);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[599], 0x11);
  }
}

// LIST (3 bytes), junk (1) and data (5) have odd sizes. A reader that skipped only the stated size
// would look for the next chunk id one byte early. The reported data size must still be 5, without
// the pad.
TEST(WaveFile, OddChunksArePaddedAndANonPcmFormatKeepsItsExtraBytes) {
  CBRG_WaveFile file;
  std::string fmt = Fmt(2, 1, 22050, 4, 256);
  Put16(fmt, 2);
  fmt += "\x01\x02";
  const std::string image =
      Riff(Chunk("LIST", "odd") + Chunk("fmt ", fmt) + Chunk("junk", "x") + Chunk("data", std::string(5, '\x7f')));
  ASSERT_EQ(file.OpenFromImage(Bytes(image), image.size(), 0), S_OK);
  EXPECT_EQ(file.Format()->wFormatTag, 2);
  EXPECT_EQ(file.Format()->cbSize, 2);
  EXPECT_EQ(file.FormatExtra(), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(file.m_DataSize, 5u);
}

struct WaveCase {
  const char* name;
  std::string image;
  HRESULT result;
  uint32_t dataSize;
};

std::vector<WaveCase> WaveCases() {
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 22050, 16, 2));
  std::string pastEnd = Riff(fmt + Chunk("data", std::string(100, '\0')));
  pastEnd.resize(pastEnd.size() - 40);  // the data chunk claims 100 bytes, 60 are there
  std::string hugeRiff = Riff(fmt + Chunk("data", std::string(10, '\0')));
  StoreU32LE(&hugeRiff[4], 0xFFFFFFFFu);
  std::string hugeChunk = Riff(Chunk("LIST", "ab") + fmt + Chunk("data", std::string(10, '\0')));
  // Offset 16 is the size of LIST, after the 8-byte RIFF header, the form type and the chunk id.
  // Added in 32 bits to the body's offset 20 it would wrap to 4 and seem to lie inside the file.
  StoreU32LE(&hugeChunk[16], 0xFFFFFFF0u);  // the first chunk's size runs past everything
  std::string badExtra = Fmt(2, 1, 22050, 4, 256);
  Put16(badExtra, 40);
  // The zero-channel row has block align 0, which agrees with 0 x 2, so the channel count itself
  // must be refused. In the block-align row 2 channels x 2 bytes need 4, not 2. The short-header
  // literal ends at its first zero when it becomes a std::string, so five bytes reach the decoder.
  return {
      {"not RIFF", "RIFX" + Riff(fmt).substr(4), E_FAIL, 0},
      {"not WAVE", Riff(fmt + Chunk("data", "ab"), "AVI "), E_FAIL, 0},
      {"shorter than a header", "RIFF\x04\0\0\0WA", E_FAIL, 0},
      {"14-byte fmt", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16, 2).substr(0, 14)) + Chunk("data", "ab")), E_FAIL, 0},
      {"no fmt", Riff(Chunk("data", "abcd")), E_FAIL, 0},
      {"no data", Riff(fmt), E_FAIL, 0},
      {"zero rate", Riff(Chunk("fmt ", Fmt(1, 1, 0, 16, 2)) + Chunk("data", "ab")), E_FAIL, 0},
      {"zero channels", Riff(Chunk("fmt ", Fmt(1, 0, 22050, 16, 0)) + Chunk("data", "ab")), E_FAIL, 0},
      {"block align not channels x bytes", Riff(Chunk("fmt ", Fmt(1, 2, 22050, 16, 2)) + Chunk("data", "ab")), E_FAIL, 0},
      {"extra bytes past the chunk", Riff(Chunk("fmt ", badExtra) + Chunk("data", "ab")), E_FAIL, 0},
      {"first chunk's size past the file", hugeChunk, E_FAIL, 0},
      {"data past the end is clamped", pastEnd, S_OK, 60},
      {"RIFF size past the end is clamped", hugeRiff, S_OK, 10},
      {"empty data", Riff(fmt + Chunk("data", "")), S_OK, 0},
      {"24-bit opens (the buffer refuses it)", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 24, 3)) + Chunk("data", "abc")), S_OK, 3},
      {"3 channels opens (the buffer refuses it)", Riff(Chunk("fmt ", Fmt(1, 3, 22050, 16, 6)) + Chunk("data", "abcdef")), S_OK, 6},
  };
}

class WaveBadInput : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveBadInput, OpensOrFailsCleanlyWithTheExpectedDataSize) {
  const WaveCase& c = GetParam();
  CBRG_WaveFile file;
  EXPECT_EQ(file.OpenFromImage(Bytes(c.image), c.image.size(), 0), c.result);
  if (c.result == S_OK) {
    EXPECT_EQ(file.m_DataSize, c.dataSize);
  } else {
    EXPECT_EQ(file.Format(), nullptr);
  }
  // The same bytes from disk behave alike.
  hx::test::TempDir dir;
  CBRG_WaveFile disk;
  EXPECT_EQ(disk.Open(dir.Write("f.wav", c.image).c_str(), 0), c.result);
  if (c.result == S_OK) {
    EXPECT_EQ(disk.m_DataSize, c.dataSize);
    // With 16 bytes more than the data, Read must stop at the data's end by itself, and the empty
    // case still passes a real buffer.
    std::vector<uint8_t> out(c.dataSize + 16);
    uint32_t got = 0;
    EXPECT_EQ(disk.Read(out.data(), static_cast<uint32_t>(out.size()), &got), S_OK);
    EXPECT_EQ(got, c.dataSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveBadInput, ::testing::ValuesIn(WaveCases()),
                         [](const auto& info) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores: "no fmt"
                           // becomes no_fmt. Case names that differ only in punctuation would
                           // clash. The cast keeps negative char values away from isalnum.
                           for (const char* p = info.param.name; *p != '\0'; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
                           return n;
                         });

TEST(WaveFile, OpenByPathReadsOnAndResetsToTheFirstDataByte) {
  hx::test::TempDir dir;
  const std::string pcm = Tone(1000);
  const std::string path = dir.Write("t.wav", testaudio::WaveImage(1, 1, 22050, 16, pcm));
  CBRG_WaveFile file;
  EXPECT_EQ(file.Open(dir.File("missing.wav").c_str(), 0), E_FAIL);
  EXPECT_EQ(file.Open(nullptr, 0), E_INVALIDARG);
  ASSERT_EQ(file.Open(path.c_str(), 0), S_OK);
  std::vector<uint8_t> out(1500);
  uint32_t got = 0;
  ASSERT_EQ(file.Read(out.data(), 1500, &got), S_OK);
  EXPECT_EQ(got, 1500u);
  ASSERT_EQ(file.Read(out.data() + 0, 1500, &got), S_OK);
  EXPECT_EQ(got, 500u);
  EXPECT_EQ(std::memcmp(out.data(), pcm.data() + 1500, 500), 0);
  ASSERT_EQ(file.ResetFile(), S_OK);
  ASSERT_EQ(file.Read(out.data(), 4, &got), S_OK);
  EXPECT_EQ(std::memcmp(out.data(), pcm.data(), 4), 0);
}

// ---- Ogg ----

TEST(OggFile, ImageDecodesToItsSamplesWithTwoBytesPerChannel) {
  const auto pcm = testaudio::Tone16(22050, 22050, 440.0, 0.5, 2);
  const std::string image = testaudio::EncodeOggVorbis(pcm, 2, 22050);
  CBRG_OggFile file;
  ASSERT_EQ(file.OpenFromImage(Bytes(image), image.size(), 0), S_OK);
  EXPECT_EQ(file.m_DataSize, 22050u * 4);
  EXPECT_EQ(file.Format()->nChannels, 2);
  EXPECT_EQ(file.Format()->wBitsPerSample, 16);
  EXPECT_EQ(file.Format()->nAvgBytesPerSec, 22050u * 4);
  std::vector<int16_t> out(22050 * 2);
  uint32_t got = 0;
  // One call must deliver all 22050 x 4 = 88200 bytes, although Vorbis decodes in much smaller
  // packets.
  ASSERT_EQ(file.Read(reinterpret_cast<uint8_t*>(out.data()), 22050 * 4, &got), S_OK);
  EXPECT_EQ(got, 22050u * 4);
  double err = 0, ref = 0;
  // Vorbis is lossy, so the error's energy is weighed against the signal's, away from both ends.
  // The bound is still tight on position: a 440 Hz sine shifted by one frame turns 0.125 radians
  // and gives about 0.016.
  for (size_t i = 4000; i < 18000; ++i) {
    err += double(out[i] - pcm[i]) * (out[i] - pcm[i]);
    ref += double(pcm[i]) * pcm[i];
  }
  EXPECT_LT(err / ref, 0.01);
  EXPECT_EQ(file.OpenFromMemory(nullptr, 0, nullptr, 0), E_FAIL);
}

// A target outside 0 to 10 gives -1 and leaves the position alone. The end itself (10) is legal,
// 11 is not, and 10 + INT64_MAX would overflow if added before the check. From 7, a read of 8
// gives the 3 bytes left, then 0.
TEST(OggFile, SeekCallbackChecksBeforeItMoves) {
  const uint8_t bytes[10] = {};
  CBRG_OggFile::MemoryImage m{bytes, 4, 10};
  EXPECT_EQ(CBRG_OggFile::OggImageSeek(&m, 0, SEEK_END), 0);
  EXPECT_EQ(m.position, 10u);
  EXPECT_EQ(CBRG_OggFile::OggImageSeek(&m, 11, SEEK_SET), -1);
  EXPECT_EQ(m.position, 10u);
  EXPECT_EQ(CBRG_OggFile::OggImageSeek(&m, -11, SEEK_CUR), -1);
  EXPECT_EQ(CBRG_OggFile::OggImageSeek(&m, INT64_MAX, SEEK_CUR), -1);
  EXPECT_EQ(m.position, 10u);
  EXPECT_EQ(CBRG_OggFile::OggImageSeek(&m, -3, SEEK_CUR), 0);
  EXPECT_EQ(CBRG_OggFile::OggImageTell(&m), 7);
  uint8_t out[8];
  EXPECT_EQ(CBRG_OggFile::OggImageRead(out, 1, 8, &m), 3u);
  EXPECT_EQ(CBRG_OggFile::OggImageRead(out, 1, 8, &m), 0u);
}

// Sets the granule position of the last page (and its checksum).
std::string ForgeLastGranule(std::string image, int64_t granule) {
  const size_t at = image.rfind("OggS");
  ogg_page page;
  auto* p = reinterpret_cast<unsigned char*>(&image[at]);
  page.header = p;
  // An Ogg page header is 27 fixed bytes, the last of them counting the one-byte lacing values
  // that follow.
  page.header_len = 27 + p[26];
  page.body = p + page.header_len;
  page.body_len = static_cast<long>(image.size() - at - page.header_len);
  for (int i = 0; i < 8; ++i) p[6 + i] = static_cast<unsigned char>(uint64_t(granule) >> (8 * i));
  // libogg drops a page whose checksum does not match, so without this the stream would look
  // damaged instead of wrong about its length.
  ogg_page_checksum_set(&page);
  return image;
}

struct OggCase {
  const char* name;
  std::string image;
  HRESULT result;
  uint32_t maxDataSize;
};

std::vector<OggCase> OggCases() {
  const auto tone = testaudio::Tone16(22050, 11025, 440.0, 0.5);
  const std::string good = testaudio::EncodeOggVorbis(tone, 1, 22050);
  const std::string second = testaudio::EncodeOggVorbis(testaudio::Tone16(22050, 22050, 660.0, 0.5), 1, 22050, 7);
  // Finds the third page. The first two are taken to hold the three Vorbis headers, so cutting
  // here leaves headers without audio.
  const size_t audioStart = good.find("OggS", good.find("OggS", 1) + 1);
  std::string corrupt = good;
  for (size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = char(corrupt[i] ^ 0x5A);
  // Limits are in bytes of 16-bit mono: 11025 frames give 22050, and the second chained link would
  // add 44100. The long forgery claims 2^40 frames; its limit of 24000 leaves room for padding in
  // the last block that the true granule position would trim. The short one allows 1000 frames, so
  // 2000 bytes.
  return {
      {"not Ogg", std::string(4000, 'x'), E_FAIL, 0},
      {"headers only", good.substr(0, audioStart), E_FAIL, 0},
      {"truncated", good.substr(0, good.size() * 2 / 3), S_OK, 22050},
      {"corrupt page", corrupt, S_OK, 22050},
      {"chained: first link only", good + second, S_OK, 22050},
      {"six channels", testaudio::EncodeOggVorbis(testaudio::Tone16(22050, 4000, 440.0, 0.5, 6), 6, 22050), E_FAIL, 0},
      {"forged length: no more than decodes", ForgeLastGranule(good, int64_t(1) << 40), S_OK, 24000},
      {"forged short length", ForgeLastGranule(good, 1000), S_OK, 2000},
  };
}

class OggBadInput : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggBadInput, OpensOrFailsCleanly) {
  const OggCase& c = GetParam();
  CBRG_OggFile file;
  const HRESULT hr = file.OpenFromImage(Bytes(c.image), c.image.size(), 0);
  // A truncated or corrupt stream may also be refused; it never yields more than it holds.
  if (c.result == E_FAIL) {
    EXPECT_EQ(hr, E_FAIL);
    return;
  }
  // The case names double as switches: rows containing "chained" or "short" must open, the other
  // S_OK rows may also be refused. Renaming a row can silently loosen its check.
  if (std::string(c.name).find("chained") != std::string::npos || std::string(c.name).find("short") != std::string::npos) {
    ASSERT_EQ(hr, S_OK);
  }
  if (hr == S_OK) {
    EXPECT_GT(file.m_DataSize, 0u);
    EXPECT_LE(file.m_DataSize, c.maxDataSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OggBadInput, ::testing::ValuesIn(OggCases()),
                         [](const auto& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p != '\0'; ++p) n += std::isalnum(uint8_t(*p)) ? *p : '_';
                           return n;
                         });

TEST(OggFile, ChainedFileByPathReadsTheFirstLinkAndStops) {
  hx::test::TempDir dir;
  const std::string a = testaudio::EncodeOggVorbis(testaudio::Tone16(22050, 11025, 440.0, 0.5), 1, 22050, 1);
  const std::string b = testaudio::EncodeOggVorbis(testaudio::Tone16(22050, 22050, 660.0, 0.5), 1, 22050, 2);
  CBRG_OggFile file;
  ASSERT_EQ(file.Open(dir.Write("c.ogg", a + b).c_str(), 0), S_OK);
  EXPECT_EQ(file.m_DataSize, 11025u * 2);
  std::vector<uint8_t> out(100000);
  uint32_t total = 0, got = 0;
  // The 22050 bytes come as five reads of 4096 and one of 1570, then 0. Running on into the second
  // link would make 66150; the bound on total ends the loop if a 0 never comes.
  do {
    ASSERT_EQ(file.Read(out.data(), 4096, &got), S_OK);
    total += got;
  } while (got > 0 && total < out.size());
  EXPECT_EQ(total, 11025u * 2);
  ASSERT_EQ(file.ResetFile(), S_OK);
  ASSERT_EQ(file.Read(out.data(), 4096, &got), S_OK);
  EXPECT_EQ(got, 4096u);
  CBRG_OggFile missing;
  EXPECT_EQ(missing.Open(dir.File("none.ogg").c_str(), 0), E_FAIL);
}

// No files with these names exist here, so the name alone must decide. Case does not matter, and a
// name without an extension gets the wave decoder.
TEST(SoundFile, ExtensionChoosesTheDecoder) {
  EXPECT_NE(dynamic_cast<CBRG_OggFile*>(MakeSoundFile("music\\Theme.OGG").get()), nullptr);
  EXPECT_NE(dynamic_cast<CBRG_WaveFile*>(MakeSoundFile("click.wav").get()), nullptr);
  EXPECT_NE(dynamic_cast<CBRG_WaveFile*>(MakeSoundFile("noext").get()), nullptr);
}

}  // namespace
