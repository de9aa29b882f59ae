// hxserver: the local log-in, world and zone servers, until SIGINT or SIGTERM.
//   hxserver [--address A] [--login-port N] [--world-port N] [--zone-port N] [--account NAME]
//            [--record FILE] [--web-port N] [--scene FILE] [--layouts FILE] [--zones FILE]
// With a web port, the facts page is served over HTTP there.
// The test account's password comes from HXSERVER_PASSWORD (default "hxdemo"); it is never
// printed, logged or recorded.
#include "tools/hxserver/LocalServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool ParsePort(const char* text, uint16_t* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || v < 0 || v > 65535) return false;
  *out = static_cast<uint16_t>(v);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: hxserver [--address A] [--login-port N] [--world-port N] [--zone-port N] [--account NAME] "
               "[--record FILE] [--web-port N] [--scene FILE] [--layouts FILE] [--zones FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  hx::server::ServerOptions options;
  // The demo world's weather turns every two minutes: clear, rain, clear, snow.
  options.weatherMs = 120000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    if (arg == "--address") options.address = value;
    else if (arg == "--account") options.account = value;
    else if (arg == "--record") options.recordPath = value;
    else if (arg == "--scene") options.scenePath = value;
    else if (arg == "--layouts") options.layoutPath = value;
    else if (arg == "--zones") options.zonesPath = value;
    else if (arg == "--login-port") { if (!ParsePort(value, &options.loginPort)) return Usage(); }
    else if (arg == "--world-port") { if (!ParsePort(value, &options.worldPort)) return Usage(); }
    else if (arg == "--zone-port") { if (!ParsePort(value, &options.zonePort)) return Usage(); }
    else if (arg == "--web-port") {
      if (!ParsePort(value, &options.webPort)) return Usage();
      options.web = true;
    }
    else return Usage();
  }
  const char* password = std::getenv("HXSERVER_PASSWORD");
  options.passwordForm = hx::server::PasswordForm(password != nullptr ? password : "hxdemo");

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts

  hx::server::CLocalServer server(options);
  if (!server.Start()) return 1;
  std::printf("hxserver: test account \"%s\"; ready\n", options.account.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  std::printf("hxserver: stopping\n");
  server.Stop();
  return 0;
}
