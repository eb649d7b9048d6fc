// The local stack's object-storage bucket: GET and PUT of objects kept as
// files in one folder, every request's SigV4 signature checked with the
// engine's own signer, the service's error codes in its XML layout, and
// fault switches per object key. Requests reach it path-style
// ("/<bucket>/<key>") or virtual-host style (Host "<bucket>.<anything>").
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "devserver/devserver.hpp"

namespace devserver {

class Bucket {
 public:
  Bucket(BucketOptions options, std::function<std::int64_t()> now);
  // Adds its handling to the server: GET and HEAD before routing, PUT, and
  // POST /admin/bucket-fault (loopback peers only).
  void install(httplib::Server& http);
  void setFault(const std::string& key, BucketFault fault);
  void clearFaults();
  void stop();

  // The XML error reply of the service for a code.
  static int statusOf(const std::string& code);
  static std::string errorXml(const std::string& code, const std::string& message, const std::string& key,
                              const std::string& extra = {});

 private:
  bool isBucketRequest(const httplib::Request& req) const;
  void serve(const httplib::Request& req, httplib::Response& res);
  void serveAdmin(const httplib::Request& req, httplib::Response& res);
  BucketFault takeFault(const std::string& key);
  void wait(int ms);

  BucketOptions options_;
  std::function<std::int64_t()> now_;
  std::mutex mutex_;
  std::map<std::string, BucketFault> faults_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> requestCount_{0};
};

// The IP-geolocation service: GET /json answers the caller's country, or a
// failure without a country when none is set; POST /admin/geo switches it.
class Geo {
 public:
  explicit Geo(std::optional<std::string> country = {}) : country_(std::move(country)) {}
  void install(httplib::Server& http);
  void setCountry(std::optional<std::string> country);

 private:
  std::mutex mutex_;
  std::optional<std::string> country_;
};

}  // namespace devserver
