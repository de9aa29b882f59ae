/*
 * Downloads one page at a time on a worker thread, while the owner's thread starts, polls and
 * cancels it. Start stops the earlier transfer and launches Run, which drives libcurl and leaves
 * its outcome in mutex-guarded fields, raising m_Finished last. Poll sees that flag, joins the
 * worker and moves the outcome into the members the getters read. The state and the polled strings
 * belong to the owner's thread alone; the two sides meet through the atomics and the guarded
 * results.
 */
#include "gui/WebFetch.h"

#include <curl/curl.h>

#include "platform/sys/Sys.h"

namespace {

// Lives on Run's stack and reaches both libcurl callbacks through their user pointer, so it must
// outlast the transfer.
struct Transfer {
  std::string body;
  size_t cap = 0;
  bool tooLarge = false;
  std::atomic<bool>* cancel = nullptr;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // A body of exactly cap bytes still passes. With a cap of 1000, 900 bytes held and 101 arriving,
  // 1001 exceeds it and the block is refused whole.
  if (t->body.size() + n > t->cap) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

std::once_flag g_CurlInit;

}  // namespace

CGUI_WebFetch::CGUI_WebFetch() {
  // libcurl's global set-up is process-wide, so it runs once however many fetchers are made.
  std::call_once(g_CurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CGUI_WebFetch::~CGUI_WebFetch() { Cancel(); }

void CGUI_WebFetch::Cancel() {
  // The flag may drop only after the join; cleared sooner, a worker between two checks could miss
  // it and run on to its time-out. A finished Done or Failed state is left as it is.
  m_Cancel = true;
  if (m_Worker.joinable()) m_Worker.join();
  m_Cancel = false;
  if (m_State == State::Running) m_State = State::Idle;
}

void CGUI_WebFetch::Start(const std::string& address) {
  Cancel();
  m_Finished = false;
  m_Body.clear();
  m_Error.clear();
  m_Address = address;
  m_State = State::Running;
  std::string reason;
  // Address and limits are copied into the thread's closure, so a later SetLimits touches only the
  // next fetch.
  if (!platform::StartThread(&m_Worker, [this, address, limits = m_Limits] { Run(address, limits); }, "web fetch",
                             &reason)) {
    m_Error = "the fetch thread cannot start (" + reason + ")";
    m_State = State::Failed;
  }
}

CGUI_WebFetch::State CGUI_WebFetch::Poll() {
  if (m_State != State::Running || !m_Finished.load()) return m_State;
  // The flag is already up, so this join is short. It also leaves m_Worker free to take a new
  // thread.
  m_Worker.join();
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_State = m_Ok ? State::Done : State::Failed;
  m_Body = std::move(m_Result);
  m_Error = std::move(m_Reason);
  m_Result.clear();
  m_Reason.clear();
  return m_State;
}

void CGUI_WebFetch::Run(std::string address, Limits limits) {
  Transfer transfer;
  transfer.cap = limits.maxBytes;
  transfer.cancel = &m_Cancel;
  std::string reason;
  bool ok = false;
  if (CURL* curl = curl_easy_init()) {
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its time-outs, which do not mix with worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalMs));
    // This acts when the server announces a size; OnData enforces the same cap on the bytes that
    // really arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // Driven through a multi handle in short waits, so a cancel is seen within 20 ms even
    // while connecting.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    // If no multi handle can be made or filled, code keeps its aborted value and the fetch counts
    // as failed.
    CURLM* multi = curl_multi_init();
    if (multi && curl_multi_add_handle(multi, curl) == CURLM_OK) {
      int running = 1;
      while (running && !m_Cancel.load()) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running) curl_multi_poll(multi, nullptr, 0, 20, nullptr);
      }
      int left = 0;
      // The result is copied out before the handle is removed, because a message does not survive
      // that removal.
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE) code = msg->data.result;
      curl_multi_remove_handle(multi, curl);
    }
    if (multi) curl_multi_cleanup(multi);
    if (m_Cancel.load()) code = CURLE_ABORTED_BY_CALLBACK;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The size check comes first: a stop by OnData reaches code only as a general write error.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
      reason = "page larger than " + std::to_string(limits.maxBytes) + " bytes";
    else if (code != CURLE_OK)
      reason = error[0] ? error : curl_easy_strerror(code);
    else if (status < 200 || status >= 300)
      reason = "HTTP status " + std::to_string(status);
    else
      ok = true;
    curl_easy_cleanup(curl);
  } else {
    reason = "curl_easy_init failed";
  }
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Ok = ok;
    m_Result = ok ? std::move(transfer.body) : std::string();
    m_Reason = std::move(reason);
  }
  // Raised after the results are stored, so a Poll that sees it finds them complete.
  m_Finished = true;
}
