// The local stack's binary for the demo: serves on 127.0.0.1 until SIGINT or
// SIGTERM.
//   devserver [--port N] [--db FILE] [--show FILE] [--lead-seconds N] [--start-epoch N] [--images DIR]
//             [--bucket-dir DIR] [--settings FILE] [--geo-country CC]
//             [--social-users FILE] [--social-approval auto|page]
// The bucket's name, region and keys are the settings file's "storage.*"
// values, the same file the app reads; the push service's REST key and app
// id its "push.restApiKey" and "regions.IL.pushAppId" (without them the push
// endpoint takes nothing).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "devserver/devserver.hpp"
#include "engine/settings.hpp"

namespace {

int usage(const char* why) {
  std::cerr << "devserver: " << why << "\n"
            << "usage: devserver [--port N] [--db FILE] [--show FILE] [--lead-seconds N] [--start-epoch N] [--images DIR]\n"
            << "                 [--bucket-dir DIR] [--settings FILE] [--geo-country CC]\n"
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
    } else if (arg == "--bucket-dir") {
      o.bucket.dir = value;
    } else if (arg == "--settings") {
      std::string why;
      auto settings = engine::Settings::load(value, &why);
      if (!settings) return usage(("cannot read settings " + std::string(value) + ": " + why).c_str());
      o.bucket.name = settings->getString("storage.bucket");
      o.bucket.region = settings->getString("storage.region", o.bucket.region);
      o.bucket.accessKeyId = settings->getString("storage.accessKeyId");
      o.bucket.secretAccessKey = settings->secret("storage.secretAccessKey");
      o.push.appId = settings->getString("regions.IL.pushAppId");
      o.push.restApiKey = settings->secret("push.restApiKey");
    } else if (arg == "--geo-country") {
      o.geoCountry = value;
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

  if (o.bucket.dir && (o.bucket.name.empty() || o.bucket.accessKeyId.empty() || o.bucket.secretAccessKey.empty()))
    return usage("--bucket-dir needs --settings with storage.bucket, storage.accessKeyId and storage.secretAccessKey");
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
