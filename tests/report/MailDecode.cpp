// Decodes a stored mail with Python's email package for the golden tests.
#include "tests/report/MailDecode.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hx::test {

// Writes the message (without dot-stuffing, as the server stores it) and lets Python's email
// package decode every part into the folder, one file per part.
std::string DecodeWithPython(const hx::test::TempDir& dir, const std::string& message) {
  std::string stored;
  for (size_t pos = 0; pos < message.size();) {
    size_t end = message.find("\r\n", pos);
    end = end == std::string::npos ? message.size() : end + 2;
    std::string line = message.substr(pos, end - pos);
    if (line.rfind("..", 0) == 0) line.erase(0, 1);
    stored += line;
    pos = end;
  }
  dir.Write("message.eml", stored);
  dir.Write("decode.py",
            "import email, sys, os\n"
            "from email import policy\n"
            "msg = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.compat32)\n"
            "i = 0\n"
            "for part in msg.walk():\n"
            "    if part.is_multipart():\n"
            "        continue\n"
            "    name = part.get_filename() or 'part%d' % i\n"
            "    i += 1\n"
            "    open(os.path.join(sys.argv[2], 'out_' + name), 'wb').write(part.get_payload(decode=True))\n"
            "print(msg['Subject'])\n");
  const std::string cmd = "/usr/bin/python3 '" + dir.File("decode.py") + "' '" + dir.File("message.eml") + "' '" +
                          dir.Path() + "' > '" + dir.File("python.txt") + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << dir.Read("python.txt");
  return dir.Read("python.txt");
}

}  // namespace hx::test
