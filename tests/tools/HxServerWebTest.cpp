// The local servers' web host: the facts page for a GET under "/ingamefacts/", 404 for other
// paths, 400 for anything else; over a real connection, a cut-short or overlong head is refused
// and recorded and the host keeps serving.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/Net.h"
#include "tools/hxserver/LocalServer_Web.h"

namespace hx::server {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One request head with what FactsWeb::Answer must make of it: `status` is compared only with the
// start of the status line, `record` with the whole recorded line.
struct AnswerCase {
  const char* name;
  std::string head;
  const char* status;
  const char* record;
};

class FactsWebAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(FactsWebAnswerTest, StatusAndRecordLineFollowMethodAndPath) {
  std::string line;
  const std::string answer = FactsWeb::Answer(GetParam().head, 2, &line);
  // rfind with position 0 can match only at index 0, so this is a starts-with test; the reason
  // text after the status code is left open.
  EXPECT_EQ(answer.rfind(std::string("HTTP/1.0 ") + GetParam().status, 0), 0u) << answer;
  EXPECT_EQ(line, GetParam().record);
  // The body starts 4 bytes past the start of the blank line's "\r\n\r\n": in a 200-byte answer
  // with that mark at index 80, the length must read 200 - 80 - 4 = 116.
  EXPECT_TRUE(Has(answer, "Content-Length: " + std::to_string(answer.size() - answer.find("\r\n\r\n") - 4))) << answer;
}

// NoVersion has its line end but no version, NoLineEnd the reverse, so each half of the request
// line's form is tried alone. In ControlCharacters the two bytes 0x01 and 0x7F are each recorded
// as "?", while the page is still served.
INSTANTIATE_TEST_SUITE_P(
    Requests, FactsWebAnswerTest,
    ::testing::ValuesIn(std::vector<AnswerCase>{
        {"Facts", "GET /ingamefacts/index.php?Username=demo&CharID=1001 HTTP/1.1\r\nHost: x\r\n\r\n", "200",
         "web GET /ingamefacts/index.php?Username=demo&CharID=1001 -> facts page, players online 2"},
        {"OtherPath", "GET /admin HTTP/1.1\r\n\r\n", "404", "web GET /admin -> 404"},
        {"WayOut", "GET /ingamefacts/../secret HTTP/1.1\r\n\r\n", "404", "web GET /ingamefacts/../secret -> 404"},
        {"Post", "POST /ingamefacts/index.php HTTP/1.1\r\n\r\n", "400", "web POST refused -> 400"},
        {"NoVersion", "GET /ingamefacts/index.php\r\n\r\n", "400", "web bad request -> 400"},
        {"NoLineEnd", "GET /ingamefacts/ HTTP/1.1", "400", "web bad request -> 400"},
        {"Empty", "", "400", "web bad request -> 400"},
        {"ControlCharacters", "GET /ingamefacts/\x01\x7f HTTP/1.1\r\n\r\n", "200", "web GET /ingamefacts/?? -> facts page, players online 2"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FactsWebPage, ShowsTheCharacterNumberOnlyWhenItIsDigits) {
  std::string line;
  const std::string page = FactsWeb::Answer("GET /ingamefacts/index.php?CharID=1001&Lang=ENG HTTP/1.1\r\n\r\n", 2, &line);
  EXPECT_TRUE(Has(page, "Character number 1001"));
  EXPECT_TRUE(Has(page, "Escape, /facts or the menu's entry closes this page."));  // it has no close button
  const std::string injected = FactsWeb::Answer("GET /ingamefacts/index.php?CharID=<b>1</b> HTTP/1.1\r\n\r\n", 2, &line);
  // The heading shows that a page was still served, so the two absences below can't pass merely
  // because the answer was empty.
  EXPECT_TRUE(Has(injected, "World facts"));
  EXPECT_FALSE(Has(injected, "<b>"));
  EXPECT_FALSE(Has(injected, "Character number"));
}

// One request over a connection to the host: the whole answer.
std::string Exchange(uint16_t port, const std::string& request, bool closeAfterSend) {
  platform::SOCKET s = platform::socket(platform::SOCK_STREAM);
  if (s == platform::INVALID_SOCKET) return "no socket";
  if (platform::connect(s, platform::MakeSockAddr(platform::inet_addr("127.0.0.1"), port)) != 0) {
    platform::closesocket(s);
    return "no connection";
  }
  // send may take only part of the bytes, so the loop goes on from `at`. A failed send ends only
  // the sending: a host that refuses early may already have answered, and that answer is still
  // read below.
  size_t at = 0;
  while (at < request.size()) {
    const int sent = platform::send(s, request.data() + at, static_cast<int>(request.size() - at));
    if (sent <= 0) break;
    at += static_cast<size_t>(sent);
  }
  // Only the sending side is closed: the host sees the end of the request, yet its answer can
  // still come back.
  if (closeAfterSend) platform::shutdown(s, platform::SD_SEND);
  std::string answer;
  char buffer[1024];
  // The answer ends when the host closes the connection (recv gives 0); Content-Length isn't
  // consulted. The time limit holds for each wait, not for the whole answer.
  while (platform::WaitReadable(s, nullptr, 5000) == 1) {
    const int got = platform::recv(s, buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  platform::closesocket(s);
  return answer;
}

TEST(FactsWebHost, BadHeadsAreRefusedAndRecordedAndTheHostServesTheNextRequest) {
  // The callbacks hold these by reference, so they are declared before `web` and outlive it.
  std::mutex mutex;
  std::vector<std::string> lines;
  std::atomic<uint32_t> online{1};
  // Port 0 lets the system pick a free port, which is why the requests ask web.Port().
  FactsWeb web(
      "127.0.0.1", 0,
      [&](const std::string& l) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(l);
      },
      [&] { return online.load(); });
  ASSERT_TRUE(web.Listening());
  const std::string cut = Exchange(web.Port(), "GET /ingamefacts/ HTTP/1.1\r\nHost:", true);
  EXPECT_EQ(cut.rfind("HTTP/1.0 400", 0), 0u) << cut;
  // With "GET /" this makes kMaxHead + 15 bytes, with no line end and the sending side left open,
  // so the refusal has to come from the size and not from the end of the stream.
  const std::string overlong = Exchange(web.Port(), "GET /" + std::string(FactsWeb::kMaxHead + 10, 'a'), false);
  EXPECT_EQ(overlong.rfind("HTTP/1.0 400", 0), 0u) << overlong;
  const std::string page = Exchange(web.Port(), "GET /ingamefacts/index.php?CharID=7 HTTP/1.1\r\n\r\n", false);
  EXPECT_EQ(page.rfind("HTTP/1.0 200", 0), 0u) << page;
  EXPECT_TRUE(Has(page, "Character number 7"));
  EXPECT_TRUE(Has(page, "Players online: 1")) << page;
  online = 2;  // the count the host is given when it answers
  EXPECT_TRUE(Has(Exchange(web.Port(), "GET /ingamefacts/ HTTP/1.1\r\n\r\n", false), "Players online: 2"));
  // Taken only after the last exchange: the record callback locks the same mutex, so holding it
  // earlier would block the host.
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(lines, (std::vector<std::string>{"web request cut short -> 400",
                                             "web request head over " + std::to_string(FactsWeb::kMaxHead) + " bytes -> 400",
                                             "web GET /ingamefacts/index.php?CharID=7 -> facts page, players online 1",
                                             "web GET /ingamefacts/ -> facts page, players online 2"}));
}

}  // namespace
}  // namespace hx::server
