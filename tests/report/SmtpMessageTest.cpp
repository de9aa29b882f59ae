// MIME composition and encodings: the choice of encoding, wrapping, quoted-printable, base64,
// dot-stuffing, dates, and whole messages decoded again by Python's email package.
#include "report/Base64.h"
#include "report/MailText.h"
#include "report/SmtpMessage.h"
#include "tests/common/TempDir.h"
#include "tests/report/MailDecode.h"

#include <gtest/gtest.h>


namespace {

// The data is a std::string and not a char pointer, so that a row can hold zero bytes and still
// know its length.
struct EncodingRow {
  const char* name;
  std::string data;
  int32_t expected;
};

// GoogleTest finds this overload by its argument type and prints the row's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const EncodingRow& r, std::ostream* os) { *os << r.name; }

class ChooseEncodingTest : public ::testing::TestWithParam<EncodingRow> {};

TEST_P(ChooseEncodingTest, PicksTheEncodingThatKeepsTheDataIntact) {
  const EncodingRow& r = GetParam();
  EXPECT_EQ(ChooseEncoding(r.data.data(), r.data.size()), r.expected);
}

// Rows with a zero or many binary bytes may need an explicit length: "text\0more" is 4 + 1 + 4 = 9
// bytes and would end after "text" without it. A line of 100 characters needs quoted-printable
// whether or not a line end follows it. A lone LF or CR needs base64, since mail text has CR LF as
// its line end and the file would come back changed.
const EncodingRow kEncodingRows[] = {
    {"Empty", "", kEncode7Bit},
    {"PlainAscii", "Hello there\r\nSecond line\r\n", kEncode7Bit},
    {"HighByte", "caf\xE9 au lait\r\n", kEncode8Bit},
    {"LongLine", std::string(100, 'a') + "\r\nshort\r\n", kEncodeQP},
    {"LongLastLine", "short\r\n" + std::string(100, 'a'), kEncodeQP},
    {"MostlyBinary", std::string("\x01\x02\x03\x04\xFF\xD8\xFF\xE0", 8), kEncodeBase64},
    {"ZeroByte", std::string("text\0more", 9), kEncodeBase64},
    {"BareLf", "line one\nline two\n", kEncodeBase64},
    {"BareCr", "line one\rline two", kEncodeBase64},
};
// The generator puts the row's name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ChooseEncodingTest, ::testing::ValuesIn(kEncodingRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The same out is used for every call, so WrapLines must replace its content and not append. With
// width 10, "abc defghijkl" breaks after the blank, which stays on the first line.
// "abcdefghijklmno abc" has no blank among its first ten characters and is cut there, leaving
// "klmno abc", which fits. The 25 letters give lines of 10, 10 and 5.
TEST(MimeText, WrapLinesBreaksAfterABreakCharacterOrCutsAtTheWidth) {
  std::string out;
  WrapLines(out, "abc defghijkl", 10);
  EXPECT_EQ(out, "abc \r\ndefghijkl");
  WrapLines(out, "abcdefghijklmno abc", 10);
  EXPECT_EQ(out, "abcdefghij\r\nklmno abc");
  WrapLines(out, "no wrap\r\nneeded\r\n", 10);
  EXPECT_EQ(out, "no wrap\r\nneeded\r\n");
  WrapLines(out, "abcdefghijklmnopqrstuvwxy", 10);
  EXPECT_EQ(out, "abcdefghij\r\nklmnopqrst\r\nuvwxy");
}

TEST(MimeText, QuotedPrintableEscapesSplitsAndProtectsTrailingBlanks) {
  std::string out;
  // A blank before a line end could be lost on the way, so it becomes =20; the equals sign is the
  // escape character and becomes =3D.
  EncodeQuotedPrintable(out, "ends in a space \r\nx=y\xE9\r\n");
  EXPECT_EQ(out, "ends in a space=20\r\nx=3Dy=E9\r\n");
  // 75 characters and the "=" of the soft line break make 76, the longest line that
  // quoted-printable allows; the other five follow.
  EncodeQuotedPrintable(out, std::string(80, 'a'));
  EXPECT_EQ(out, std::string(75, 'a') + "=\r\n" + std::string(5, 'a'));
  // An escape that would straddle the cut moves to the next line whole.
  const std::string tricky = std::string(74, 'a') + "\xFF" + std::string(10, 'b');
  // After 74 characters the three of "=FF" would reach column 77, so the line is cut before the
  // escape, one character earlier than in the case above.
  EncodeQuotedPrintable(out, tricky);
  EXPECT_EQ(out, std::string(74, 'a') + "=\r\n=FF" + std::string(10, 'b'));
  // Measures each line without its CR LF; the last one has no line end and is measured up to the
  // end of the text.
  for (size_t pos = 0; pos < out.size();) {
    const size_t end = out.find("\r\n", pos);
    EXPECT_LE((end == std::string::npos ? out.size() : end) - pos, 76u);
    if (end == std::string::npos) break;
    pos = end + 2;
  }
}

TEST(MimeText, DotStuffingDoublesLeadingPointsAndLineEndsBecomeCrLf) {
  // The points of the first line and of the line with nothing else are doubled; the one that ends
  // "last." isn't at a line start and stays single.
  std::string t = ".first\r\nmiddle\r\n.\r\nlast.";
  DotStuff(t);
  EXPECT_EQ(t, "..first\r\nmiddle\r\n..\r\nlast.");
  // A lone LF and a lone CR each become CR LF, while an existing pair stays one line end and isn't
  // doubled.
  EXPECT_EQ(ToCrLf("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
  std::string name, text = ".dot first\n.\n";
  CSmtpMessage::Encode(kEncodeAuto, text, name);  // a bare LF: base64, nothing starts with '.'
  EXPECT_EQ(name, "base64");
}

TEST(Base64, RoundTripsAndRefusesBadInput) {
  // 3 + 11 + 1 = 15 bytes, with a zero in front, so the length is given. As 15 divides by three,
  // this case has no padding; "ab" below covers the padded one.
  const std::string bytes("\x00\x01\xFEhello world\xFF", 15);
  const std::string encoded = CBase64::EncodeString(bytes);
  EXPECT_EQ(CBase64::EncodeString("Username:"), "VXNlcm5hbWU6");
  EXPECT_EQ(CBase64::EncodeString("ab"), "YWI=");
  std::string decoded;
  ASSERT_TRUE(CBase64::DecodeString(encoded, decoded));
  EXPECT_EQ(decoded, bytes);
  // Blanks and line ends are skipped wherever they stand, even within a group of four, because
  // mail wraps base64 into lines.
  ASSERT_TRUE(CBase64::DecodeString(" VXNl\r\ncm5h bWU6 ", decoded));
  EXPECT_EQ(decoded, "Username:");
  // In order: a group of three characters, a character outside the alphabet, a single character
  // that can't make up a byte, padding in the middle of a group, and data after the padding.
  const char* bad[] = {"VXN", "VX!l", "V===", "YW=I", "YWI=YWI="};
  for (const char* b : bad) EXPECT_FALSE(CBase64::DecodeString(b, decoded)) << b;
}

TEST(MailAddress, AcceptsPlainAddressesAndRefusesTheRest) {
  EXPECT_TRUE(IsValidMailAddress("player.one@example.org"));
  EXPECT_TRUE(IsValidMailAddress("a+b@c.d"));
  const char* bad[] = {"", "plain", "a@b", "a.b@c", "a@b@c.d", "a b@c.d", "<a@b.c>", "a@b.c;", "a,b@c.d", "a@b.c\r\n",
                       "@b.c"};
  for (const char* b : bad) EXPECT_FALSE(IsValidMailAddress(b)) << b;
  // "@b.c" adds four characters, so this address has 255 and is refused, while the next has 254
  // and is accepted: the limit lies between them.
  EXPECT_FALSE(IsValidMailAddress(std::string(251, 'a') + "@b.c"));
  EXPECT_TRUE(IsValidMailAddress(std::string(250, 'a') + "@b.c"));
  // The control characters are dropped and not replaced, so the rest stays on one header line and
  // "Bcc:" can't start a header of its own.
  EXPECT_EQ(CleanHeaderValue("Sub\r\nBcc: x@y.z\t"), "SubBcc: x@y.z");
}

// The bias is what must be added to local time to get UTC, in minutes, so its sign is opposite to
// that of the zone. The zone is written as hours times 100 plus minutes: -330 is 5 h 30 min east
// and gives 530, not 550.
TEST(MimeDate, ZoneFromBiasAndDateHeader) {
  EXPECT_EQ(CSmtpMessage::ZoneFromBias(-120), 200);
  EXPECT_EQ(CSmtpMessage::ZoneFromBias(300), -500);
  EXPECT_EQ(CSmtpMessage::ZoneFromBias(-330), 530);
  CSmtpMessage m;
  // The third field of SYSTEMTIME is the day of the week, ahead of the day: 1 is Monday and 14 the
  // day of the month.
  const platform::SYSTEMTIME t{2026, 12, 1, 14, 9, 5, 3, 0};
  m.SetDate(t, 200);
  // Headers are built again after each SetDate, and the lookup must then find the new date and not
  // the one before.
  m.BuildHeaders();
  EXPECT_EQ(*m.FindHeader("Date"), "Mon, 14 Dec 2026 09:05:03 +0200");
  m.SetDate(t, -500);
  m.BuildHeaders();
  EXPECT_EQ(*m.FindHeader("Date"), "Mon, 14 Dec 2026 09:05:03 -0500");
  m.SetDate(t, 0);
  m.BuildHeaders();
  EXPECT_EQ(*m.FindHeader("Date"), "Mon, 14 Dec 2026 09:05:03 +0000");
}

// The date is fixed so that whole messages can be compared as text. The quotes in the sender's
// name and the line break in the subject are there on purpose: the tests expect both to be gone
// from the built headers.
CSmtpMessage BaseMessage() {
  CSmtpMessage m;
  m.SetDate(platform::SYSTEMTIME{2026, 12, 1, 14, 9, 5, 3, 0}, 0);
  m.m_Sender = {"HXO \"Client\"", "me@example.org"};
  m.m_Recipient = {"", "you@example.org"};
  m.m_Subject = "Bug Report\r\nBcc: evil@example.org";
  return m;
}

TEST(MimeMessage, OnePartWithoutAttachmentIsNotMultipart) {
  CSmtpMessage m = BaseMessage();
  m.m_Parts.push_back(CSmtpPart{"text/plain", "iso-8859-1", "", 0, "Hello\r\n"});
  std::string out;
  m.BuildBody(out);
  // A single part writes its Content-Type into the text itself, so the message's own header list
  // has none, although the output below contains one.
  EXPECT_EQ(m.FindHeader("Content-Type"), nullptr);
  EXPECT_EQ(out,
            "From: \"HXO Client\" <me@example.org>\r\n"
            "To: <you@example.org>\r\n"
            "Subject: Bug ReportBcc: evil@example.org\r\n"
            "Date: Mon, 14 Dec 2026 09:05:03 +0000\r\n"
            "Importance: Normal\r\n"
            "X-Mailer: HXOnline Client\r\n"
            "X-MSMail-Priority: Normal\r\n"
            "X-Priority: 3 (Normal)\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n\r\n"
            "Hello\r\n");
}

TEST(MimeMessage, PartAndAttachmentMakeOneMixedMessage) {
  hx::test::TempDir dir;
  CSmtpMessage m = BaseMessage();
  m.m_Parts.push_back(CSmtpPart{"text/plain", "iso-8859-1", "", 0, ".starts with a point\r\n"});
  CSmtpAttachment a;
  a.path = dir.Write("notes.txt", "plain notes\r\n");
  m.m_Attachments.push_back(a);
  // This file is never written. BuildBody must leave the attachment out and still build the rest
  // of the message.
  CSmtpAttachment missing;
  missing.path = dir.File("missing.txt");
  m.m_Attachments.push_back(missing);
  std::string out;
  m.BuildBody(out);
  const std::string* type = m.FindHeader("Content-Type");
  ASSERT_NE(type, nullptr);
  // Only the front of the boundary is compared, because its last digits depend on the tick count.
  EXPECT_EQ(type->rfind("multipart/mixed;\r\n\tboundary=\"CSmtpMsgPart123X456_000_", 0), 0u);
  EXPECT_NE(out.find("\r\nThis is a multipart message in MIME format\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n\r\n..starts with a point\r\n"), std::string::npos);
  EXPECT_NE(out.find("Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\";\r\n\tname=\"notes.txt\"\r\n"), std::string::npos);
  EXPECT_NE(out.find("Content-Disposition: attachment;\r\n\tfilename=\"notes.txt\""), std::string::npos);
  EXPECT_EQ(out.find("missing.txt"), std::string::npos);
  EXPECT_EQ(ContentTypeForName("bugscr.jpg"), "image/jpeg");
  EXPECT_EQ(ContentTypeForName("HXOnline.rpt"), "application/octet-stream");
}

TEST(MimeMessage, PythonDecodesEveryAttachmentAndPartIntact) {
  hx::test::TempDir dir;
  // 17 bytes with zeros and a complete end mark of SMTP data, which would cut the mail short if it
  // were sent unencoded.
  const std::string binary("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\r\n.\r\n", 17);
  const std::string lfOnly = "line one\n.line two starts with a point\nthird\n";
  const std::string nul("text with a zero\0 and more text\r\n", 33);
  // An overlong line, a blank before the line end, equals signs and a high byte, all of which
  // quoted-printable has to carry.
  std::string longLines = std::string(120, 'q') + " \r\n=equals= and caf\xE9\r\n";
  const std::string crlfText = ".leading point\r\nsecond line\r\n";
  CSmtpMessage m = BaseMessage();
  m.m_Parts.push_back(CSmtpPart{"text/plain", "iso-8859-1", "", 0, "Body line one\nBody line two\n.\n"});
  const std::pair<const char*, const std::string*> files[] = {
      {"bugscr.jpg", &binary}, {"lfonly.txt", &lfOnly}, {"nul.txt", &nul}, {"long.txt", &longLines}, {"crlf.txt", &crlfText}};
  for (const auto& f : files) {
    CSmtpAttachment a;
    a.path = dir.Write(f.first, *f.second);
    m.m_Attachments.push_back(a);
  }
  std::string out;
  m.BuildBody(out);
  EXPECT_EQ(out.find("\n.\n"), std::string::npos);
  EXPECT_NE(out.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
  // Python prints the subject and adds the "\n"; the line break within the subject is already
  // gone.
  const std::string subject = hx::test::DecodeWithPython(dir, out);
  EXPECT_EQ(subject, "Bug ReportBcc: evil@example.org\n");
  // Attachments must come back byte for byte. The body is text, so its bare LF line ends come back
  // as CR LF. It has no file name and is the first part Python meets, hence "part0".
  for (const auto& f : files) EXPECT_EQ(dir.Read(std::string("out_") + f.first), *f.second) << f.first;
  EXPECT_EQ(dir.Read("out_part0"), "Body line one\r\nBody line two\r\n.\r\n");
}

TEST(MimeMessage, BoundaryNeverAppearsInTheContent) {
  hx::test::TempDir dir;
  // With the tick held at 0x1234 the first boundary would end in 00001234, which the part's text
  // already contains. A decoder would split the part there, so the builder is expected to move on
  // to 00001235.
  platform::SetTickSourceForTest([] { return 0x1234u; });
  CSmtpMessage m = BaseMessage();
  m.m_Parts.push_back(CSmtpPart{"text/plain", "iso-8859-1", "", 0, "--CSmtpMsgPart123X456_000_00001234\r\n"});
  CSmtpAttachment a;
  a.path = dir.Write("a.txt", "x\r\n");
  m.m_Attachments.push_back(a);
  std::string out;
  m.BuildBody(out);
  // Lifted as soon as the message is built, so that the fixed tick doesn't carry over into other
  // tests.
  platform::SetTickSourceForTest(nullptr);
  EXPECT_NE(m.FindHeader("Content-Type")->find("CSmtpMsgPart123X456_000_00001235"), std::string::npos);
  hx::test::DecodeWithPython(dir, out);
  EXPECT_EQ(dir.Read("out_part0"), "--CSmtpMsgPart123X456_000_00001234\r\n");
}

}  // namespace
