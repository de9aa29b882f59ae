// Bounds-checked little-endian reader and writer.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/Sys.h"

namespace {

// The twelve bytes hold exactly the five values read, so the reader ends empty yet still Ok:
// reaching the end is no failure. 00 00 80 3F is 0x3F800000, the float 1.0.
TEST(ByteReader, ReadsLittleEndianValues) {
  const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xFF};
  platform::ByteReader r(bytes, sizeof(bytes));
  EXPECT_EQ(r.U8(), 0x01);
  EXPECT_EQ(r.U16(), 0x1234);
  EXPECT_EQ(r.U32(), 0x12345678u);
  EXPECT_EQ(r.F32(), 1.0f);
  EXPECT_EQ(r.I8(), -1);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Remaining(), 0u);
}

// A refused read returns zero and leaves the position alone, here at 4. Once failed, the reader
// also refuses Peek and Seek, so a caller can read a whole record and check Ok once at the end.
TEST(ByteReader, ReadPastTheEndReadsNothingAndFailsForGood) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  platform::ByteReader r(bytes, sizeof(bytes));
  EXPECT_EQ(r.U32(), 0x04030201u);
  EXPECT_EQ(r.U32(), 0u);  // only 2 bytes left
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.Position(), 4u);
  EXPECT_EQ(r.U8(), 0);  // sticky: even a read that would fit now fails
  EXPECT_EQ(r.U16(), 0);
  EXPECT_EQ(r.Position(), 4u);
  EXPECT_EQ(r.Peek(1), nullptr);
  EXPECT_FALSE(r.Seek(0));
}

// With three bytes available for four wanted, nothing is copied; the caller sees zeros, neither
// its old 7s nor part of the data.
TEST(ByteReader, FailedBytesLeaveTheOutputZeroed) {
  const uint8_t bytes[] = {9, 9, 9};
  platform::ByteReader r(bytes, sizeof(bytes));
  uint8_t out[4] = {7, 7, 7, 7};
  EXPECT_FALSE(r.Bytes(out, 4));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(r.F64(), 0.0);
}

TEST(ByteReader, HugeCountsDoNotWrapTheBoundsCheck) {
  const uint8_t bytes[] = {1, 2, 3, 4};
  platform::ByteReader r(bytes, sizeof(bytes));
  // Moves to position 2, where a check of position + count would wrap: 2 + SIZE_MAX is 1, which
  // looks as if it fits in 4 bytes.
  r.U16();
  EXPECT_FALSE(r.Skip(SIZE_MAX));
  EXPECT_FALSE(r.Ok());
  platform::ByteReader s(bytes, sizeof(bytes));
  // A refused Peek does not mark the reader as failed, or the Seek after it would be refused too.
  EXPECT_EQ(s.Peek(SIZE_MAX), nullptr);
  // The end itself is a valid position; one past it is not.
  EXPECT_TRUE(s.Seek(4));
  EXPECT_FALSE(s.Seek(5));
}

TEST(ByteReader, NullDataIsEmpty) {
  // The size given with a null pointer is ignored, so no read can touch it.
  platform::ByteReader r(nullptr, 100);
  EXPECT_EQ(r.Size(), 0u);
  EXPECT_EQ(r.U8(), 0);
  EXPECT_FALSE(r.Ok());
}

struct FixedRow {
  const char* name;
  std::string field;  // the bytes of the field
  // Capacity passed for the output, terminator included; at most 16, which leaves the last bytes
  // of the test's array as a guard.
  size_t outCap;
  std::string expected;
};
// Makes GoogleTest show the row's name in failures instead of its raw bytes.
void PrintTo(const FixedRow& row, std::ostream* os) { *os << row.name; }

// Fields with zeros inside need an explicit length, as a plain literal would end at the first
// zero.
const FixedRow kFixedRows[] = {
    {"Terminated", std::string("AB\0\0", 4), 16, "AB"},
    {"WithoutTerminator", "ABCD", 16, "ABCD"},
    {"CutToOutput", "ABCD", 3, "AB"},
    {"ZeroInside", std::string("A\0CD", 4), 16, "A"},
    {"EmptyField", std::string("\0\0", 2), 16, ""},
};

class FixedStringTable : public ::testing::TestWithParam<FixedRow> {};
TEST_P(FixedStringTable, ReadsUpToTheFirstZeroWithinTheField) {
  const FixedRow& row = GetParam();
  // The Z after the field shows where reading stopped: it must come next even if the text ended
  // early or was cut.
  std::string bytes = row.field + "Z";
  platform::ByteReader r(bytes.data(), bytes.size());
  char out[20];
  std::memset(out, '#', sizeof(out));
  ASSERT_TRUE(r.FixedString(out, row.outCap, row.field.size()));
  EXPECT_EQ(std::string(out), row.expected);
  for (size_t i = row.outCap; i < sizeof(out); ++i) ASSERT_EQ(out[i], '#') << i;
  EXPECT_EQ(r.U8(), 'Z');  // the whole field was consumed
}
INSTANTIATE_TEST_SUITE_P(Bytes, FixedStringTable, ::testing::ValuesIn(kFixedRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The field is one byte longer than the data; the old text must not survive in the output.
TEST(ByteReader, FixedStringPastTheEndFailsWithEmptyOutput) {
  platform::ByteReader r("abc", 3);
  char out[8] = "xxxxxxx";
  EXPECT_FALSE(r.FixedString(out, sizeof(out), 4));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(r.Ok());
}

TEST(ByteWriter, GrowingWriterLaysOutLittleEndianRecords) {
  platform::ByteWriter w;
  w.U8(0xAB);
  w.U16(0x1234);
  w.U32(0xDEADBEEF);
  w.F32(1.0f);
  w.FixedString("name", 6);
  w.FixedString("toolong", 4);
  w.Zeros(2);
  // Offset 3 is where the U32 begins, after one byte and a U16. The patch replaces 0xDEADBEEF
  // without moving the end.
  EXPECT_TRUE(w.PatchU32(3, 0x01020304));
  // Size is 23, so this patch would cover bytes 20 to 23, one too many. It is refused, but unlike
  // a failed write it leaves the writer Ok.
  EXPECT_FALSE(w.PatchU32(w.Size() - 3, 0));
  EXPECT_TRUE(w.Ok());
  std::vector<uint8_t> bytes = w.TakeVector();
  const uint8_t expected[] = {0xAB, 0x34, 0x12, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F,
                              'n',  'a',  'm',  'e',  0,    0,    't',  'o',  'o',  0,    0, 0};
  EXPECT_EQ(bytes, std::vector<uint8_t>(expected, expected + sizeof(expected)));
}

TEST(ByteWriter, FixedBufferWriteThatDoesNotFitWritesNothingAndFailsForGood) {
  uint8_t buffer[8];
  std::memset(buffer, 0xEE, sizeof(buffer));
  // Only 6 of the 8 bytes are offered, so the last two guard against writing past the capacity.
  platform::ByteWriter w(buffer, 6);
  w.U32(0x11111111);
  w.U32(0x22222222);  // 2 bytes left: refused whole
  EXPECT_FALSE(w.Ok());
  EXPECT_EQ(w.Size(), 4u);
  w.U8(0x33);  // would fit, but the failure is sticky
  EXPECT_EQ(w.Size(), 4u);
  // Byte 4 is within the capacity, so it would show a partly written second value.
  EXPECT_EQ(buffer[4], 0xEE);
  EXPECT_EQ(buffer[6], 0xEE);
  EXPECT_EQ(w.Data(), buffer);
}

TEST(ByteWriter, FixedStringFillsTheFieldExactly) {
  uint8_t buffer[5];
  platform::ByteWriter w(buffer, sizeof(buffer));
  // The terminator counts toward the field: four characters and a zero. The buffer is then exactly
  // full, which is still Ok; one more byte is not.
  w.FixedString("abcdefgh", 5);
  EXPECT_TRUE(w.Ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), std::string("abcd\0", 5));
  w.FixedString("x", 1);
  EXPECT_FALSE(w.Ok());
}

TEST(ByteWriter, RoundTripsThroughTheReader) {
  platform::ByteWriter w;
  w.U64(0x0102030405060708ull);
  w.I32(-2);
  std::vector<uint8_t> bytes = w.TakeVector();
  platform::ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.U64(), 0x0102030405060708ull);
  EXPECT_EQ(r.I32(), -2);
  EXPECT_TRUE(r.Ok());
}

}  // namespace
