// The server's transport: the HTTP listener on 127.0.0.1 and its thread, the
// request log, the fault switches and the admin endpoint. The methods
// themselves are in game_api.cpp.
//
// Connections are used for one request each ("Connection: close"), so a
// dropped connection is always the request's own: an HTTP client retries a
// request by itself when a connection it reused dies, which would make one
// drop cost two.
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "engine/httpdate.hpp"
#include "bucket.hpp"
#include "game_api.hpp"
#include "pages.hpp"
#include "push.hpp"
#include "store.hpp"
#include "transport.hpp"

namespace devserver {

namespace {

std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Gives the port in host byte order, or -1 for a socket of another family, such as a Unix socket.
// No real port equals -1, so these sockets never match in the scan below.
int portOf(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
  return -1;
}

}  // namespace

// httplib gives a handler no hold on its socket. The connection's descriptor
// is the one whose own port is the server's and whose peer's port is the
// client's.
int connectionDescriptor(int localPort, int remotePort) {
  // sysconf gives -1 when the system states no limit; the loop then does not run and the caller is
  // told that nothing was found.
  int limit = static_cast<int>(::sysconf(_SC_OPEN_MAX));
  for (int fd = 0; fd < limit && fd < 65536; ++fd) {
    sockaddr_storage self{}, peer{};
    socklen_t selfLen = sizeof self, peerLen = sizeof peer;
    // Fails for numbers that are not open or are not sockets, so the scan can try each number
    // without knowing what it is.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&self), &selfLen) != 0) continue;
    // With the server on 8080 and a client on 50000, the wanted descriptor has own port 8080 and
    // peer port 50000. A client in the same process holds the mirrored pair, 50000 and 8080, and
    // is passed over here.
    if (portOf(self) != localPort) continue;
    // The listening socket also has the server's port, but it has no peer, so getpeername fails
    // and the listener is left alone.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    if (portOf(peer) == remotePort) return fd;
  }
  return -1;
}

// Shuts the connection down without closing the descriptor. httplib still owns the number and
// closes it later; closing it here could let another connection take the number first.
bool closeConnection(int localPort, int remotePort) {
  int fd = connectionDescriptor(localPort, remotePort);
  if (fd < 0) return false;
  ::shutdown(fd, SHUT_RDWR);
  return true;
}

// Compares the whole text, so other spellings and other 127.x addresses do not count. The last
// form is an IPv4 loopback peer as an IPv6 socket reports it.
bool isLoopback(const std::string& addr) {
  return addr == "127.0.0.1" || addr == "::1" || addr == "::ffff:127.0.0.1";
}

namespace {

constexpr const char* kErrorPage =
    "<!DOCTYPE html><html><head><title>Server Error</title></head>"
    "<body><h1>Server Error</h1><p>The request could not be served.</p></body></html>\n";

}  // namespace

struct DevServer::Impl {
  Options options;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  std::unique_ptr<Store> store;
  SocialProvider social;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable stopping;
  bool stopRequested = false;
  std::function<std::int64_t()> clock = systemNow;
  std::optional<std::string> showTemplate;
  std::int64_t showStart = 0;
  std::map<std::string, Fault> faults;
  std::vector<LoggedRequest> log;
  std::unique_ptr<Bucket> bucket;  // when the options name a folder
  Geo geo;
  Push push;

  // Copies the clock under the lock and calls it after the lock is released. The mutex is not
  // recursive, so a clock that itself calls a locking method of the server would otherwise
  // deadlock.
  std::int64_t now() const {
    std::function<std::int64_t()> c;
    {
      std::lock_guard lock(mutex);
      c = clock;
    }
    return c();
  }

  // Takes one use of the method's switches: the delay, whether to drop,
  // and what to do to the reply.
  Fault takeFault(const std::string& method) {
    std::lock_guard lock(mutex);
    return takeOneUse(faults, method);
  }

  // Sleeps for the delay, or until stop() sets stopRequested. The mutex is released while
  // sleeping, so other requests go on, and the predicate sends a spurious wake-up back to sleep.
  void wait(int ms) {
    std::unique_lock lock(mutex);
    stopping.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopRequested; });
  }

  void serveApi(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    std::string body;
    // The body arrives in pieces; returning true asks for the next one.
    reader([&](const char* data, std::size_t n) {
      body.append(data, n);
      return true;
    });
    answerApi(req, res, body);
  }

  // Shared by POST and GET, which passes an empty body. The order is log, delay, drop, reply,
  // truncate, so one fault can combine several effects.
  void answerApi(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    std::string method = req.get_param_value("method");
    LoggedRequest entry{req.method, req.path, method, body, {}};
    for (const auto& [k, v] : req.headers) entry.headers.emplace_back(k, v);
    {
      std::lock_guard lock(mutex);
      // Logged before any fault is applied, so a dropped or failed request still shows in
      // requests().
      log.push_back(std::move(entry));
    }
    Fault fault = takeFault(method);
    if (fault.delayMs > 0) wait(fault.delayMs);
    // After a drop no reply is filled in. If the descriptor is not found, the request goes on and
    // is answered as usual.
    if (fault.drop > 0 && closeConnection(req.local_port, req.remote_port)) return;
    ApiReply reply;
    // A forced status replaces the call to handleGameApi, so such a request stores nothing.
    if (fault.status > 0) {
      reply = {fault.status, "text/html", kErrorPage};
    } else {
      // The time is read once, so the whole request is answered for a single moment. The programme
      // is rendered only if the method asks for it.
      GameApiContext ctx{*store, now(), [this] { return programme(); }};
      reply = handleGameApi(method, body, ctx);
    }
    // Runs after the method has done its work, so a stored answer stays stored though its reply is
    // cut. With truncateTo 10 a 40-byte body becomes 10 bytes, 0 empties it, and 50 or -1 leaves
    // it whole.
    if (fault.truncateTo >= 0 && static_cast<std::size_t>(fault.truncateTo) < reply.body.size())
      reply.body.resize(static_cast<std::size_t>(fault.truncateTo));
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType.c_str());
  }

  // Renders anew for each call, so a new show or start time counts from the next request. The
  // mutex is held throughout, which works because renderShow is static and takes no lock.
  std::optional<std::string> programme() const {
    std::lock_guard lock(mutex);
    if (!showTemplate) return std::nullopt;
    return DevServer::renderShow(*showTemplate, showStart, "http://127.0.0.1:" + std::to_string(port));
  }

  void serveAdminFault(const httplib::Request& req, httplib::Response& res) {
    if (!isLoopback(req.remote_addr)) {
      res.status = 403;
      return;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // turns into a 400.
    auto j = nlohmann::json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("method") || !j["method"].is_string()) {
      res.status = 400;
      res.set_content("expected {\"method\":..., \"drop\":N, \"delayMs\":N, \"status\":N, \"truncate\":N}\n",
                      "text/plain");
      return;
    }
    Fault f;
    try {
      // A missing key takes the default, while a value of the wrong type, such as a string, throws
      // and ends in the 400 below.
      f.drop = j.value("drop", 0);
      f.delayMs = j.value("delayMs", 0);
      f.status = j.value("status", 0);
      // The default is -1 because 0 is a real setting that empties the reply.
      f.truncateTo = j.value("truncate", -1);
    } catch (const nlohmann::json::exception&) {
      res.status = 400;
      res.set_content("drop, delayMs, status and truncate are whole numbers\n", "text/plain");
      return;
    }
    std::lock_guard lock(mutex);
    // Replaces the method's whole entry: posting only a drop also removes a delay set earlier.
    faults[j["method"].get<std::string>()] = f;
    res.set_content("ok\n", "text/plain");
  }
};

DevServer::DevServer(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->geo.setCountry(impl_->options.geoCountry);
}

// The thread must be joined before Impl goes: its handlers use Impl through a plain pointer, and
// destroying a joinable std::thread ends the process.
DevServer::~DevServer() { stop(); }

// Opens the store and loads the files, registers the handlers, binds the port and only then starts
// the thread. Binding on the caller's thread lets a busy port be reported through error, and
// port() is set once this returns true.
bool DevServer::start(std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  // stop() joins the thread, so a joinable one means the server was started and not yet stopped.
  if (impl_->thread.joinable()) return fail("already started");
  // A client that hangs up must not end the process.
  struct sigaction current {};
  // Changes the signal only when it still has its default action, so a handler installed by the
  // host program is kept. The setting holds for the whole process.
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  try {
    impl_->store = std::make_unique<Store>(impl_->options.dbPath);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (impl_->options.socialUsersFile) {
    std::string why;
    if (!impl_->social.loadUsers(*impl_->options.socialUsersFile, &why)) return fail(why);
  }
  if (impl_->options.showFile) {
    std::string why;
    // Without a start epoch the show's start is worked out here from the current clock, so a test
    // clock has to be set before start() to count.
    if (!loadShowFile(*impl_->options.showFile, impl_->options.startEpoch, &why)) return fail(why);
  }
  auto& http = impl_->http;
  http.set_keep_alive_max_count(1);
  Impl* impl = impl_.get();
  http.Post(R"(/api\.ashx)", [impl](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) { impl->serveApi(req, res, reader); });
  // The riddle methods are read by GET.
  http.Get(R"(/api\.ashx)", [impl](const httplib::Request& req, httplib::Response& res) { impl->answerApi(req, res, ""); });
  http.Post("/admin/fault",
            [impl](const httplib::Request& req, httplib::Response& res) { impl->serveAdminFault(req, res); });
  impl_->social.install(http);
  if (impl_->options.imagesDir) {
    // Only plain file names: a request can never reach outside the folder.
    std::string dir = *impl_->options.imagesDir;
    // The name cannot begin with a dot or hold a slash: "logo.png" matches, while "..", ".hidden"
    // and "a/b" do not match this route.
    http.Get(R"(/images/([A-Za-z0-9_][A-Za-z0-9_.-]*))", [dir](const httplib::Request& req, httplib::Response& res) {
      std::ifstream in(dir + "/" + req.matches[1].str(), std::ios::binary);
      if (!in) {
        res.status = 404;
        return;
      }
      std::string data((std::istreambuf_iterator<char>(in)), {});
      res.set_content(data, "application/octet-stream");
    });
  }
  if (impl_->options.bucket.dir) {
    // The bucket gets the server's own clock, so setClock() moves its time as well.
    impl_->bucket = std::make_unique<Bucket>(impl_->options.bucket, [impl] { return impl->now(); });
    impl_->bucket->install(http);
  }
  impl_->geo.install(http);
  installPages(http);
  impl_->push.configure(impl_->options.push);
  impl_->push.install(http);
  // Runs after the handlers, so the Date header follows the server's clock and agrees with a
  // changed test time.
  http.set_post_routing_handler([impl](const httplib::Request&, httplib::Response& res) {
    res.set_header("Date", engine::formatHttpDate(impl->now()));
  });
  int port = impl_->options.port;
  if (port == 0) {
    port = http.bind_to_any_port("127.0.0.1");
    if (port < 0) return fail("cannot bind 127.0.0.1");
  } else if (!http.bind_to_port("127.0.0.1", port)) {
    return fail("cannot bind 127.0.0.1:" + std::to_string(port));
  }
  // Stored before the thread starts, so the handlers already see the real port when they build the
  // programme's host.
  impl_->port = port;
  {
    std::lock_guard lock(impl_->mutex);
    // Clears the flag left by an earlier stop(); otherwise each delay would end at once.
    impl_->stopRequested = false;
  }
  impl_->thread = std::thread([impl] { impl->http.listen_after_bind(); });
  return true;
}

// Wakes the delayed requests first, then stops the listener and joins it. In another order the
// join could have to sit out a long fault delay. Does nothing when the server is not running, so
// the destructor may follow an explicit stop().
void DevServer::stop() {
  if (!impl_->thread.joinable()) return;
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the mutex, so a waiting request cannot test the flag, miss the notification and
    // then sleep on.
    impl_->stopRequested = true;
  }
  impl_->stopping.notify_all();
  if (impl_->bucket) impl_->bucket->stop();
  impl_->http.stop();
  impl_->thread.join();
}

int DevServer::port() const { return impl_->port; }
std::string DevServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

// An empty function brings back the system clock. The given one is called from request threads,
// possibly several at once.
void DevServer::setClock(std::function<std::int64_t()> nowEpochSeconds) {
  std::lock_guard lock(impl_->mutex);
  impl_->clock = nowEpochSeconds ? std::move(nowEpochSeconds) : systemNow;
}
std::int64_t DevServer::now() const { return impl_->now(); }

void DevServer::setShow(std::string showTemplate, std::optional<std::int64_t> startEpoch) {
  // Worked out before locking, because now() takes the same mutex. At time 1000 with a lead of 60
  // seconds the show starts at 1060.
  std::int64_t start = startEpoch ? *startEpoch : now() + impl_->options.leadSeconds;
  std::lock_guard lock(impl_->mutex);
  impl_->showTemplate = std::move(showTemplate);
  impl_->showStart = start;
}

// A file that cannot be opened leaves the present show in place; error may be null.
bool DevServer::loadShowFile(const std::string& path, std::optional<std::int64_t> startEpoch, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read show file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  setShow(text.str(), startEpoch);
  return true;
}

std::int64_t DevServer::showStart() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->showStart;
}

void DevServer::setFault(const std::string& method, Fault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults[method] = fault;
}

void DevServer::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

// The bucket is created in start(), and only when the options name a folder; until then the fault
// is dropped silently.
void DevServer::setBucketFault(const std::string& key, BucketFault fault) {
  if (impl_->bucket) impl_->bucket->setFault(key, std::move(fault));
}

void DevServer::clearBucketFaults() {
  if (impl_->bucket) impl_->bucket->clearFaults();
}

void DevServer::setGeoCountry(std::optional<std::string> country) { impl_->geo.setCountry(std::move(country)); }

SocialProvider& DevServer::social() { return impl_->social; }

std::vector<PushNotification> DevServer::pushNotifications() const { return impl_->push.notifications(); }

void DevServer::addRiddle(const std::string& id, const std::string& appId, std::int64_t timeMs,
                          const std::string& rightAnswer, const std::string& duration) {
  // The store is opened in start(), so a riddle added earlier is ignored.
  if (impl_->store) impl_->store->addRiddle({id, appId, timeMs, rightAnswer, duration});
}

// Returns a copy, so the caller can go through it while new requests are being logged.
std::vector<LoggedRequest> DevServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

// Matches the API method from the query, not the HTTP verb, and keeps the order of arrival.
std::vector<LoggedRequest> DevServer::requests(const std::string& method) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<LoggedRequest> out;
  for (const auto& r : impl_->log)
    if (r.method == method) out.push_back(r);
  return out;
}

void DevServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

}  // namespace devserver
