// The local bucket. A request is checked in this order: its signature (the
// engine's SigV4 check, with the server's clock), the key (a key that could
// not stay inside the objects' folder is refused), then the key's fault
// switches, then the object itself. Writes go to a file beside the target
// and are renamed over it, so a reader never sees half an object.
#include "bucket.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/crypto.hpp"
#include "engine/sigv4.hpp"
#include "transport.hpp"

namespace devserver {

namespace fs = std::filesystem;
namespace sigv4 = engine::sigv4;

namespace {

// Answers object-storage requests from a folder on disk. GET and HEAD come in through the server's
// pre-routing handler and PUT through a route, and they meet in serve(), where errors leave
// through one lambda that pairs statusOf() with errorXml(). Fault switches arrive from setFault()
// or the admin route and are read by the server's threads, so faults_ is touched only under
// mutex_. The handlers given out by install() hold a plain pointer to this object, so it must
// outlive the server's use of them.
std::string xmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Keys that map onto a file inside the folder: relative, no empty, "." or
// ".." segments, no backslashes or control characters.
bool storableKey(std::string_view key) {
  if (key.empty() || key.size() > 1024) return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  // The loop runs while i <= size so that a trailing slash is caught: for "a/" the second round
  // starts at i = 2, finds an empty segment and refuses the key. A leading slash fails in the
  // first round in the same way, which keeps absolute paths out.
  std::size_t i = 0;
  while (i <= key.size()) {
    std::size_t j = key.find('/', i);
    if (j == std::string_view::npos) j = key.size();
    std::string_view seg = key.substr(i, j - i);
    if (seg.empty() || seg == "." || seg == "..") return false;
    i = j + 1;
  }
  return true;
}

std::optional<std::string> readWhole(const fs::path& p) {
  std::error_code ec;
  // A folder is not an object: when only "a/b" is stored, reading "a" gives nothing and the caller
  // answers NoSuchKey.
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  // An empty file gives an empty string, not nullopt, so a stored object of zero bytes is still
  // found.
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts the compact form at fixed positions: 20150830T123600Z becomes 2015-08-30T12:36:00Z.
std::string isoTime(std::int64_t t) {
  std::string a = sigv4::amzDate(t);  // 20150830T123600Z
  return a.substr(0, 4) + "-" + a.substr(4, 2) + "-" + a.substr(6, 2) + "T" + a.substr(9, 2) + ":" + a.substr(11, 2) +
         ":" + a.substr(13, 2) + "Z";
}

}  // namespace

// The clock is kept as a function and asked again for each request, so a clock changed behind it
// takes effect at once.
Bucket::Bucket(BucketOptions options, std::function<std::int64_t()> now)
    : options_(std::move(options)), now_(std::move(now)) {}

int Bucket::statusOf(const std::string& code) {
  static const std::map<std::string, int> statuses = {
      {"AccessDenied", 403},          {"SignatureDoesNotMatch", 403},
      {"RequestTimeTooSkewed", 403},  {"InvalidAccessKeyId", 403},
      {"NoSuchKey", 404},             {"NoSuchBucket", 404},
      {"MethodNotAllowed", 405},      {"InternalError", 500},
      {"NotImplemented", 501},        {"ServiceUnavailable", 503},
      {"SlowDown", 503},
  };
  auto it = statuses.find(code);
  // Codes missing from the table count as a bad request; InvalidURI and InvalidArgument from
  // serve() get their 400 this way.
  return it == statuses.end() ? 400 : it->second;
}

// Code, message and key are escaped here, but `extra` is inserted as it stands, so callers must
// pass finished XML elements with escaped values.
std::string Bucket::errorXml(const std::string& code, const std::string& message, const std::string& key,
                             const std::string& extra) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + xmlEscape(code) +
                    "</Code><Message>" + xmlEscape(message) + "</Message>";
  if (!key.empty()) out += "<Key>" + xmlEscape(key) + "</Key>";
  return out + extra + "<RequestId>LOCALSTACK</RequestId><HostId>devserver</HostId></Error>";
}

void Bucket::install(httplib::Server& http) {
  // This handler runs before httplib looks for a route, so bucket reads win over other GET routes
  // on the same server.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if ((req.method == "GET" || req.method == "HEAD") && isBucketRequest(req)) {
      serve(req, res);
      return httplib::Server::HandlerResponse::Handled;
    }
    // A PUT must go on to the route below: httplib has not read the request body yet at this
    // point, and serve() needs it for the hash and for the object.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The pattern matches every path, so a PUT that is not for the bucket has to be turned away here
  // with 404. Handlers are tried in the order they were added, so a PUT route added after this one
  // would not be reached.
  http.Put(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    if (!isBucketRequest(req)) {
      res.status = 404;
      return;
    }
    serve(req, res);
  });
  http.Post("/admin/bucket-fault",
            [this](const httplib::Request& req, httplib::Response& res) { serveAdmin(req, res); });
}

void Bucket::setFault(const std::string& key, BucketFault fault) {
  std::lock_guard lock(mutex_);
  // Replaces all the switches of the key; nothing is merged with the earlier ones.
  faults_[key] = std::move(fault);
}

void Bucket::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void Bucket::stop() { stopping_ = true; }

// Finding the switches and using one up happen under one lock, so two requests at once cannot take
// the same use. The caller gets a copy and can sleep on it without holding the lock.
BucketFault Bucket::takeFault(const std::string& key) {
  std::lock_guard lock(mutex_);
  return takeOneUse(faults_, key);
}

// Sleeps in steps of 5 ms so that stop() ends a long delay early. The steady clock keeps the
// length right when the system time is changed.
void Bucket::wait(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stopping_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Accepts both address styles, the bucket as a host name prefix or as the first path segment. The
// character after the name is checked too: for a bucket "demo", "/demo", "/demo/a" and "/demo?x"
// match, but "/demos" does not.
bool Bucket::isBucketRequest(const httplib::Request& req) const {
  std::string host = req.get_header_value("Host");
  if (host.starts_with(options_.name + ".")) return true;
  std::string_view target = req.target;
  std::string prefix = "/" + options_.name;
  return target.starts_with(prefix) &&
         (target.size() == prefix.size() || target[prefix.size()] == '/' || target[prefix.size()] == '?');
}

void Bucket::serve(const httplib::Request& req, httplib::Response& res) {
  ++requestCount_;
  auto reply = [&](const std::string& code, const std::string& message, const std::string& key,
                   const std::string& extra = {}) {
    res.status = statusOf(code);
    res.set_content(errorXml(code, message, key, extra), "application/xml");
  };
  std::string_view target = req.target;
  std::size_t q = target.find('?');
  auto path = sigv4::uriDecode(target.substr(0, q));
  auto query = sigv4::parseQuery(q == std::string_view::npos ? std::string_view{} : target.substr(q + 1));
  if (!path || !query) return reply("InvalidURI", "Couldn't parse the specified URI.", {});

  bool virtualHost = req.get_header_value("Host").starts_with(options_.name + ".");
  // For a bucket "demo", "/demo/a.zip" loses its first 6 characters and leaves "a.zip". "/demo"
  // has only 5, and std::min keeps substr() from throwing there, so the key is empty and means the
  // bucket itself.
  std::string key = virtualHost ? path->substr(1) : path->substr(std::min(path->size(), options_.name.size() + 2));

  sigv4::Received received{req.method, *path, *query, {}, engine::sha256Hex(req.body)};
  for (const auto& [name, value] : req.headers) received.headers.push_back({name, value});
  // Read once, so the time in the error reply is the one the signature was checked against.
  std::int64_t now = now_();
  auto verdict = sigv4::verify(received, {options_.accessKeyId, options_.secretAccessKey, ""},
                               {options_.region, "s3"}, now);
  if (!verdict.ok) {
    std::string extra;
    if (verdict.code == "RequestTimeTooSkewed")
      extra = "<RequestTime>" + sigv4::amzDate(verdict.requestTime) + "</RequestTime><ServerTime>" + isoTime(now) +
              "</ServerTime><MaxAllowedSkewMilliseconds>" + std::to_string(sigv4::kMaxSkewSeconds * 1000) +
              "</MaxAllowedSkewMilliseconds>";
    return reply(verdict.code, verdict.message, key, extra);
  }
  // A signed request for the bucket itself: GET gets a listing with just the name and no objects,
  // HEAD and PUT get 405.
  if (key.empty()) {
    if (req.method != "GET") return reply("MethodNotAllowed", "The specified method is not allowed against this resource.", {});
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult><Name>" + xmlEscape(options_.name) +
                        "</Name></ListBucketResult>",
                    "application/xml");
    return;
  }
  if (!storableKey(key)) return reply("InvalidArgument", "This key cannot be stored by the local bucket.", key);

  // Taken only after the signature and key checks, so a refused request uses up no fault.
  BucketFault fault = takeFault(key);
  // The delay comes first and combines with the other switches: a request can wait and then be
  // dropped or get an error.
  if (fault.delayMs > 0) wait(fault.delayMs);
  if (fault.drop > 0 && closeConnection(req.local_port, req.remote_port)) return;
  if (!fault.errorCode.empty()) return reply(fault.errorCode, "Switched on by the local stack's fault switch.", key);

  fs::path dir(*options_.dir);
  if (req.method == "PUT") {
    fs::path file = dir / key;
    std::error_code ec;
    // The error code is not looked at here: if the folder could not be made, opening the file
    // below fails and flush() reports it.
    fs::create_directories(file.parent_path(), ec);
    // The part file lies in the target's own folder, so the rename stays within one file system.
    fs::path part = file.string() + ".put-" + std::to_string(requestCount_.load());
    {
      std::ofstream out(part, std::ios::binary);
      out.write(req.body.data(), static_cast<std::streamsize>(req.body.size()));
      if (!out.flush()) {
        fs::remove(part, ec);
        return reply("InternalError", "The object could not be stored.", key);
      }
    }
    fs::rename(part, file, ec);
    // Reached, for example, when "a/b" is stored and "a" is then written: a file cannot replace a
    // folder.
    if (ec) {
      fs::remove(part, ec);
      return reply("InternalError", "The object could not be stored.", key);
    }
    // The tag is the first 32 hex digits of the body's SHA-256, so it will not equal an MD5 sum of
    // the object.
    res.set_header("ETag", "\"" + engine::sha256Hex(req.body).substr(0, 32) + "\"");
    res.status = 200;
    return;
  }
  auto data = readWhole(dir / (fault.serveKey.empty() ? key : fault.serveKey));
  if (!data) return reply("NoSuchKey", "The specified key does not exist.", key);
  // A limit at or above the object's size has no effect: 500 on an object of 200 bytes sends it
  // whole.
  if (fault.truncateTo >= 0 && static_cast<std::size_t>(fault.truncateTo) < data->size()) {
    // The provider runs after serve() has returned, so the lambda must share ownership of the
    // bytes.
    auto body = std::make_shared<std::string>(std::move(*data));
    std::size_t keep = static_cast<std::size_t>(fault.truncateTo);
    // Announces the full size but stops early. With 1000 bytes and keep = 10, the first call
    // writes 10, the next comes with offset 10 and returns false, and httplib ends the connection.
    // With keep = 0 the first call already fails.
    res.set_content_provider(body->size(), "application/octet-stream",
                             [body, keep](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               if (offset >= keep) return false;  // the connection ends mid-object
                               sink.write(body->data() + offset, std::min(length, keep - offset));
                               return true;
                             });
    return;
  }
  res.set_content(std::move(*data), "application/octet-stream");
}

void Bucket::serveAdmin(const httplib::Request& req, httplib::Response& res) {
  if (!isLoopback(req.remote_addr)) {
    res.status = 403;
    return;
  }
  // With exceptions off, broken JSON gives a discarded value, which the check below turns into the
  // 400 reply.
  auto j = nlohmann::json::parse(req.body, nullptr, false);
  BucketFault f;
  try {
    if (j.is_discarded() || !j.is_object() || !j.contains("key") || !j["key"].is_string())
      throw std::invalid_argument("key");
    // Absent fields take the "off" value, so a body with just a key switches that key's faults
    // off. A field of the wrong type, such as "drop":"3", makes value() throw and ends in the same
    // 400.
    f.drop = j.value("drop", 0);
    f.delayMs = j.value("delayMs", 0);
    f.errorCode = j.value("error", "");
    f.truncateTo = j.value("truncate", -1);
    f.serveKey = j.value("serve", "");
  } catch (const std::exception&) {
    res.status = 400;
    res.set_content("expected {\"key\":..., \"drop\":N, \"delayMs\":N, \"error\":CODE, \"truncate\":N, \"serve\":KEY}\n",
                    "text/plain");
    return;
  }
  setFault(j["key"].get<std::string>(), f);
  res.set_content("ok\n", "text/plain");
}

}  // namespace devserver
