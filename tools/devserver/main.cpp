// The local stack's binary for the demo: serves on 127.0.0.1 until SIGINT or
// SIGTERM.
//   devserver [--port N] [--db FILE] [--show FILE] [--lead-seconds N] [--start-epoch N] [--images DIR]
//             [--social-users FILE] [--social-approval auto|page]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "devserver/devserver.hpp"

namespace {

int usage(const char* why) {
  std::cerr << "devserver: " << why << "\n"
            << "usage: devserver [--port N] [--db FILE] [--show FILE] [--lead-seconds N] [--start-epoch N] [--images DIR]\n"
            << "                 [--social-users FILE] [--social-approval auto|page]\n";
  return 2;
}

bool number(const char* text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text, &end, 10);
  return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
  devserver::Options o;
  o.port = 8080;
  bool socialPage = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return usage(("missing value for " + arg).c_str());
    const char* value = argv[++i];
    long long n = 0;
    if (arg == "--port" && number(value, n) && n >= 0 && n < 65536) {
      o.port = static_cast<int>(n);
    } else if (arg == "--db") {
      o.dbPath = value;
    } else if (arg == "--show") {
      o.showFile = value;
    } else if (arg == "--lead-seconds" && number(value, n)) {
      o.leadSeconds = n;
    } else if (arg == "--images") {
      o.imagesDir = value;
    } else if (arg == "--social-users") {
      o.socialUsersFile = value;
    } else if (arg == "--social-approval" && (std::string(value) == "auto" || std::string(value) == "page")) {
      socialPage = std::string(value) == "page";
    } else if (arg == "--start-epoch" && number(value, n)) {
      o.startEpoch = n;
    } else {
      return usage(("bad option " + arg + " " + value).c_str());
    }
  }
  // Wait for the stop signals here rather than in a handler; the server's
  // threads inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  devserver::DevServer server(o);
  if (socialPage) {
    auto sw = server.social().switches();
    sw.testMode = false;
    server.social().setSwitches(sw);
  }
  std::string error;
  if (!server.start(&error)) {
    std::cerr << "devserver: " << error << "\n";
    return 1;
  }
  std::cout << "devserver listening on " << server.baseUrl();
  if (o.showFile) std::cout << ", show starts at " << server.showStart();
  std::cout << std::endl;
  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.stop();
  return 0;
}
