// The local servers' web host.
#include "tools/hxserver/LocalServer_Web.h"

#include <cctype>

#include "tools/netpeers/LobbyPeer.h"

namespace hx::server {

using namespace platform;

namespace {

// Serves one small HTML page over HTTP/1.0 from a thread of its own, one connection at a time. The
// constructor opens the listener and starts Run, which accepts a socket and hands it to Serve.
// Serve reads the request head, lets Answer choose the reply and the record line, then writes the
// reply and closes. Answer touches no socket and no member, so it depends on its arguments alone.
// The destructor ends the thread through `m_stop` and `m_waker`.
constexpr char kFactsPrefix[] = "/ingamefacts/";
constexpr size_t kRecordedTarget = 200;

// The page; the character's number comes from the query when it is all digits.
std::string FactsPage(const std::string& characterId, uint32_t playersOnline) {
  std::string page =
      "<html><head><title>World facts</title></head>"
      "<body style=\"background:#f4ecd8;color:#201810;font-size:14px\">"
      "<h1 style=\"color:#7a2010\">World facts</h1>"
      "<div style=\"background-color:#207040;height:24px\"></div>"
      "<p>The demo world has three places: Greenhill, Amber Vale beyond the gate at the hill's foot, "
      "and the taproom of the inn on Greenhill's village square.</p>"
      "<ul><li>Players online: " + std::to_string(playersOnline) + "</li><li>Clans: 0</li><li>Time of day: noon</li></ul>";
  // The number goes into the HTML unescaped, so it must be what DigitsOf returns: digits or
  // nothing.
  if (!characterId.empty()) page += "<p>Character number " + characterId + "</p>";
  return page + "<p>Escape, /facts or the menu's entry closes this page.</p></body></html>";
}

std::string Response(int status, const char* reason, const std::string& body) {
  return "HTTP/1.0 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Each byte outside printable ASCII becomes one '?', so a line break sent by a client cannot split
// a record line. Text past `kRecordedTarget` is cut off.
std::string Printable(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size() && i < kRecordedTarget; ++i)
    out.push_back(s[i] >= 0x20 && s[i] < 0x7F ? s[i] : '?');
  return out;
}

// The value of `name` in the query, as written (no decoding): digits only, else empty.
std::string DigitsOf(const std::string& query, const std::string& name) {
  size_t at = 0;
  // The last pair ends at the query's size, which puts `at` one past it and ends the loop. In
  // "a=1&CharID=42" the pairs start at 0 and 4.
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    // Comparing with the '=' included keeps "CharIDs=5" from matching "CharID". The first match
    // decides: if its value is refused, later pairs are not tried.
    if (pair.compare(0, name.size() + 1, name + "=") == 0) {
      const std::string value = pair.substr(name.size() + 1);
      if (value.empty() || value.size() > 10) return {};
      for (char c : value)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
      return value;
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

std::string FactsWeb::Answer(const std::string& head, uint32_t playersOnline, std::string* recordLine) {
  const size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  // For "GET /ingamefacts/?CharID=42 HTTP/1.0" the spaces are at 3 and 27, so the target is the 23
  // characters between them. Without a first space, `second` is npos too and the check below
  // refuses the line.
  const size_t first = line.find(' '), second = first == std::string::npos ? first : line.find(' ', first + 1);
  if (lineEnd == std::string::npos || first == std::string::npos || second == std::string::npos ||
      line.compare(second + 1, 5, "HTTP/") != 0) {
    *recordLine = "web bad request -> 400";
    return Response(400, "Bad Request", "<html><body>Bad request</body></html>");
  }
  const std::string method = line.substr(0, first), target = line.substr(first + 1, second - first - 1);
  if (method != "GET") {
    *recordLine = "web " + Printable(method) + " refused -> 400";
    return Response(400, "Bad Request", "<html><body>Only GET</body></html>");
  }
  const size_t question = target.find('?');
  const std::string path = target.substr(0, question);
  // Only the start of the path is compared, so every path under the prefix gets the same page,
  // unless it contains "..".
  if (path.compare(0, sizeof kFactsPrefix - 1, kFactsPrefix) != 0 || path.find("..") != std::string::npos) {
    *recordLine = "web GET " + Printable(target) + " -> 404";
    return Response(404, "Not Found", "<html><body>Not found</body></html>");
  }
  // The missing '?' needs its own case: npos + 1 is 0, which would take the whole target as the
  // query.
  const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
  *recordLine = "web GET " + Printable(target) + " -> facts page, players online " + std::to_string(playersOnline);
  return Response(200, "OK", FactsPage(DigitsOf(query, "CharID"), playersOnline));
}

FactsWeb::FactsWeb(const char* address, uint16_t port, RecordFn record, CountFn playersOnline)
    : m_record(std::move(record)), m_playersOnline(std::move(playersOnline)) {
  m_listener = peers::ListenTcp(address, port, &m_port);
  // Without a listener no thread starts, and the destructor then has nothing to join or close.
  if (m_listener == INVALID_SOCKET) return;
  m_thread = std::thread([this] { Run(); });
}

FactsWeb::~FactsWeb() {
  // The flag is set before the wake, so the woken thread finds it set. The listener is closed only
  // after the join, because Run uses it until then.
  m_stop = true;
  m_waker.Wake();
  if (m_thread.joinable()) m_thread.join();
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
}

void FactsWeb::Run() {
  while (!m_stop) {
    if (WaitReadable(m_listener, &m_waker, 0xFFFFFFFFu) != 1) continue;
    SOCKET s = accept(m_listener, nullptr);
    if (s != INVALID_SOCKET) Serve(s);
  }
}

void FactsWeb::Serve(SOCKET s) {
  std::string head;
  char buffer[1024];
  bool complete = false;
  // The size is tested between reads, so the head can pass `kMaxHead` by up to one buffer. That is
  // why a complete head is measured again below.
  while (!m_stop && head.size() <= kMaxHead) {
    if (WaitReadable(s, &m_waker, kReadMs) != 1) break;
    const int got = recv(s, buffer, sizeof buffer);
    if (got <= 0) break;
    head.append(buffer, static_cast<size_t>(got));
    // The whole head is searched, since the blank line may arrive split over two reads.
    if (head.find("\r\n\r\n") != std::string::npos) {
      complete = true;
      break;
    }
  }
  std::string line;
  std::string answer;
  if (complete && head.size() <= kMaxHead) {
    answer = Answer(head, m_playersOnline ? m_playersOnline() : 0, &line);
  } else {
    line = head.size() > kMaxHead ? "web request head over " + std::to_string(kMaxHead) + " bytes -> 400"
                                  : "web request cut short -> 400";
    answer = Response(400, "Bad Request", "<html><body>Bad request</body></html>");
  }
  if (m_record) m_record(line);
  size_t at = 0;
  // One send may take only part of the answer: if 1000 of 1500 bytes go out, the next send starts
  // at 1000. A timeout or an error gives up on the rest.
  while (at < answer.size()) {
    if (WaitWritable(s, kReadMs) != 1) break;
    const int sent = send(s, answer.data() + at, static_cast<int>(answer.size() - at));
    if (sent <= 0) break;
    at += static_cast<size_t>(sent);
  }
  // What the client still sends is read away before the close, so the answer is not lost to a
  // reset.
  shutdown(s, SD_SEND);
  // Bounded, so a client that keeps sending cannot hold the thread for good: at most 64 reads,
  // with up to 200 ms of waiting before each.
  for (int reads = 0; reads < 64 && WaitReadable(s, &m_waker, 200) == 1; ++reads)
    if (recv(s, buffer, sizeof buffer) <= 0) break;
  closesocket(s);
}

}  // namespace hx::server
