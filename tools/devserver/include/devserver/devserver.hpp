// The local stack's server: plays the app's outside services on loopback, so
// that the whole app runs on one machine and tests have a real peer. This
// part is the game server: POST /api.ashx?method=<name> with a JSON envelope,
// users, answers and scores kept in SQLite, and the show's programme served
// with its times relative to the show's start.
//
// Tests start it in-process on 127.0.0.1 with an ephemeral port; it serves
// from its own threads. Every request is logged (tests read the bodies byte
// for byte), and each method can be told to fail: drop the connection N
// times, answer late, answer with an HTTP error status, or send a cut reply.
// The same switches are reachable for the demo through POST /admin/fault,
// which answers loopback peers only.
//
// It also plays the object-storage bucket (bucket.cpp) and the
// IP-geolocation service (geo.cpp). Every reply carries a `Date` header of
// the server's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/settings.hpp"
#include "devserver/social.hpp"

namespace devserver {

struct Fault {
  int drop = 0;         // close the next N connections without a reply
  int delayMs = 0;      // wait this long before answering
  int status = 0;       // answer with this HTTP status and an error page; 0 = off
  int truncateTo = -1;  // send only the first N bytes of the reply; -1 = off
};

// The object-storage bucket. Its credentials come from the caller (the
// binary reads them from a settings file), never from the code.
struct BucketOptions {
  std::optional<std::string> dir;  // the objects' folder; no bucket when unset
  std::string name;
  std::string region = "eu-west-2";
  std::string accessKeyId;
  engine::Secret secretAccessKey;
};

// Switches of one object key; each served request takes one use of drop.
struct BucketFault {
  int drop = 0;            // close the next N connections without a reply
  int delayMs = 0;         // wait this long before answering
  std::string errorCode;   // answer with this service error ("InternalError", ...); "" = off
  int truncateTo = -1;     // announce the whole object but send only N bytes, then close
  std::string serveKey;    // serve this other object's bytes instead; "" = off
};

struct LoggedRequest {
  std::string httpMethod;  // "POST"
  std::string path;        // "/api.ashx"
  std::string method;      // the `method` query parameter
  std::string body;        // exactly as received
  std::vector<std::pair<std::string, std::string>> headers;
};

// The push service's account the stand-in accepts.
struct PushOptions {
  std::string appId;
  engine::Secret restApiKey;
};

// A notification request as received; the Authorization header's value is
// never kept, only whether it carried the right key.
struct PushNotification {
  std::string body;
  std::string contentType;
  bool authorised = false;
};

struct Options {
  int port = 0;                          // 0: any free port
  std::string dbPath = ":memory:";       // SQLite database file
  std::optional<std::string> showFile;   // programme template, loaded at start()
  std::int64_t leadSeconds = 60;         // show start = now + lead ...
  std::optional<std::int64_t> startEpoch;  // ... unless fixed here
  std::optional<std::string> imagesDir;  // files served as GET /images/<name>
  BucketOptions bucket;
  std::optional<std::string> geoCountry = "IL";  // GET /json's country; none: a reply without one
  std::optional<std::string> socialUsersFile;  // users of the identity provider (social.hpp)
  PushOptions push;  // POST /api/v1/notifications
};

class DevServer {
 public:
  explicit DevServer(Options options = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Opens the database, loads the show file, binds 127.0.0.1 and serves from
  // its own thread. False (with the reason in *error) when any step fails.
  bool start(std::string* error = nullptr);
  void stop();
  int port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:<port>"

  // The server's clock, epoch seconds (the system clock by default).
  void setClock(std::function<std::int64_t()> nowEpochSeconds);
  std::int64_t now() const;

  // The programme: a document in which every time is written {{T+N}} or
  // {{T-N}}, N whole seconds from the show's start.
  void setShow(std::string showTemplate, std::optional<std::int64_t> startEpoch = {});
  bool loadShowFile(const std::string& path, std::optional<std::int64_t> startEpoch = {},
                    std::string* error = nullptr);
  std::int64_t showStart() const;
  // {{HOST}} in the template becomes `host` (the server's own base URL).
  static std::string renderShow(std::string_view showTemplate, std::int64_t startEpoch,
                                std::string_view host = {});

  // Switches per method name ("get_server_time" ...).
  void setFault(const std::string& method, Fault fault);
  void clearFaults();

  // Switches of the bucket per object key.
  void setBucketFault(const std::string& key, BucketFault fault);
  void clearBucketFaults();
  // The country of the IP-geolocation reply; nothing: a reply without one.
  void setGeoCountry(std::optional<std::string> country);
  // The identity provider and graph (users, switches).
  SocialProvider& social();

  // The push service's notification requests, in order.
  std::vector<PushNotification> pushNotifications() const;
  // A riddle of the older riddle methods (after start()); its time in epoch
  // milliseconds.
  void addRiddle(const std::string& id, const std::string& appId, std::int64_t timeMs,
                 const std::string& rightAnswer, const std::string& duration);

  std::vector<LoggedRequest> requests() const;
  std::vector<LoggedRequest> requests(const std::string& method) const;
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
