// The HTTP client's libcurl backend: one multi handle driven by the event loop
// as an I/O source. collectPollFds hands the loop curl's descriptors and its
// wait limit; dispatch lets curl do what is ready, reads finished transfers,
// ends idle ones and reports download progress. Every report is posted to the
// loop with a ticket that cancel() marks, so a cancelled request stays silent
// even when its report is already queued.
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/http.hpp"
#include "engine/loop.hpp"
#include "engine/settings.hpp"

namespace engine {

const std::string* findHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (h.name.size() == name.size() &&
        std::equal(h.name.begin(), h.name.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return &h.value;
  }
  return nullptr;
}

HttpOptions HttpOptions::fromSettings(const Settings& settings) {
  HttpOptions o;
  double t = settings.getDouble("http.timeoutSeconds", o.timeoutSeconds);
  if (t > 0) o.timeoutSeconds = t;
  return o;
}

namespace {

// The network runs in real time, whatever the loop's clock is.
std::int64_t realMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What a queued report needs; it outlives the transfer and the client.
struct Ticket {
  bool cancelled = false;
  HttpListener listener;
};

struct Transfer {
  HttpId id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::shared_ptr<Ticket> ticket;
  std::string response;
  HttpHeaders responseHeaders;
  bool isDownload = false;
  std::filesystem::path target, part;
  std::FILE* file = nullptr;
  bool writeFailed = false;
  std::int64_t lastActivityMs = 0;
  curl_off_t down = 0, up = 0, downTotal = 0;
  curl_off_t reportedDown = 0;
  int sends = 0;             // how often curl was about to send the request
  bool secureSeen = false;   // a hop of it went over https
  std::string refusal;       // why the pre-send check stopped it
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::size_t onWrite(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  t->lastActivityMs = realMs();
  if (!t->isDownload) {
    t->response.append(data, bytes);
    return bytes;
  }
  if (std::fwrite(data, 1, bytes, t->file) != bytes) {
    t->writeFailed = true;
    return 0;  // curl ends the transfer with a write error
  }
  return bytes;
}

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  t->lastActivityMs = realMs();
  if (line.starts_with("HTTP/")) {
    t->responseHeaders.clear();  // a new reply (after an interim one)
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    t->responseHeaders.push_back({trim(line.substr(0, colon)), trim(line.substr(colon + 1))});
  }
  return size * n;
}

int onProgress(void* user, curl_off_t downTotal, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  if (down != t->down || up != t->up) t->lastActivityMs = realMs();
  t->down = down;
  t->up = up;
  t->downTotal = downTotal;
  return 0;
}

// Runs each time curl is about to send the request: once per redirect hop,
// and once more when it would send it again by itself (a reused connection
// that died, a refused stream). That resend is stopped, so one request is one
// send per hop and a lost reply is an error the caller sees; so is a hop from
// https back to http.
int onPreRequest(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  long hops = 0;
  curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_COUNT, &hops);
  char* scheme = nullptr;
  curl_easy_getinfo(t->easy, CURLINFO_SCHEME, &scheme);
  const bool secure = scheme && ::strcasecmp(scheme, "https") == 0;
  if (++t->sends > hops + 1) {
    t->refusal = "the connection closed before a reply; the request is not sent again";
    return CURL_PREREQFUNC_ABORT;
  }
  if (t->secureSeen && !secure) {
    t->refusal = "a redirect from https to http is refused";
    return CURL_PREREQFUNC_ABORT;
  }
  t->secureSeen = t->secureSeen || secure;
  return CURL_PREREQFUNC_OK;
}

constexpr long kMaxRedirects = 10;

void lowerWait(int& timeoutMs, std::int64_t limitMs) {
  if (limitMs < 0) return;
  if (timeoutMs < 0 || limitMs < timeoutMs) timeoutMs = static_cast<int>(limitMs);
}

class CurlHttp final : public Http, public Source {
 public:
  CurlHttp(Loop& loop, const Storage& storage, HttpOptions options)
      : loop_(loop), storage_(storage), options_(options), multi_(curl_multi_init()) {
    loop_.addSource(this);
  }

  ~CurlHttp() override {
    loop_.removeSource(this);
    while (!transfers_.empty()) cancel(transfers_.begin()->first);
    for (auto& [id, weak] : tickets_)
      if (auto ticket = weak.lock()) ticket->cancelled = true;
    curl_multi_cleanup(multi_);
  }

  HttpId request(HttpRequest request, HttpListener listener) override {
    return start(std::move(request), false, BaseDir::Temporary, {}, std::move(listener));
  }

  HttpId download(HttpRequest request, BaseDir dir, std::string fileName, HttpListener listener) override {
    return start(std::move(request), true, dir, std::move(fileName), std::move(listener));
  }

  void cancel(HttpId id) override {
    if (auto it = transfers_.find(id); it != transfers_.end()) {
      auto t = std::move(it->second);
      transfers_.erase(it);
      t->ticket->cancelled = true;
      release(*t);
      if (t->isDownload) discardPart(*t);
    }
    if (auto it = tickets_.find(id); it != tickets_.end()) {
      if (auto ticket = it->second.lock()) ticket->cancelled = true;
      tickets_.erase(it);
    }
  }

  bool busy() const override { return !transfers_.empty(); }

  void collectPollFds(std::vector<pollfd>& fds, int& timeoutMs) override {
    if (transfers_.empty()) return;
    fd_set readSet, writeSet, errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    int maxFd = -1;
    curl_multi_fdset(multi_, &readSet, &writeSet, &errorSet, &maxFd);
    for (int fd = 0; fd <= maxFd; ++fd) {
      short events = 0;
      if (FD_ISSET(fd, &readSet)) events |= POLLIN;
      if (FD_ISSET(fd, &writeSet)) events |= POLLOUT;
      if (FD_ISSET(fd, &errorSet)) events |= POLLPRI;
      if (events) fds.push_back({fd, events, 0});
    }
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    lowerWait(timeoutMs, curlWait);
    // Curl can be busy without a descriptor to show (name resolution): look again soon.
    if (maxFd == -1) lowerWait(timeoutMs, 10);
    std::int64_t now = realMs();
    for (const auto& [id, t] : transfers_)
      lowerWait(timeoutMs, std::max<std::int64_t>(0, t->lastActivityMs + idleLimitMs() - now));
  }

  void dispatch() override {
    if (transfers_.empty()) return;
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      char* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      CURLcode code = msg->data.result;
      finish(reinterpret_cast<Transfer*>(priv)->id, code);
    }
    std::int64_t now = realMs();
    std::vector<HttpId> idle;
    for (const auto& [id, t] : transfers_)
      if (now - t->lastActivityMs >= idleLimitMs()) idle.push_back(id);
    for (HttpId id : idle)
      finish(id, CURLE_OPERATION_TIMEDOUT, "timed out: no data for " + std::to_string(idleLimitMs()) + " ms");
    for (auto& [id, t] : transfers_) {
      if (!t->isDownload || t->down == t->reportedDown) continue;
      t->reportedDown = t->down;
      HttpEvent ev;
      ev.phase = HttpEvent::Phase::Progress;
      ev.bytesTransferred = t->down;
      ev.bytesEstimated = t->downTotal > 0 ? t->downTotal : -1;
      deliver(t->ticket, std::move(ev));
    }
  }

 private:
  std::int64_t idleLimitMs() const { return static_cast<std::int64_t>(options_.timeoutSeconds * 1000); }

  HttpId start(HttpRequest request, bool isDownload, BaseDir dir, std::string fileName,
               HttpListener listener) {
    HttpId id = nextId_++;
    auto ticket = std::make_shared<Ticket>();
    ticket->listener = std::move(listener);
    std::erase_if(tickets_, [](const auto& entry) { return entry.second.expired(); });
    tickets_[id] = ticket;

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->ticket = ticket;
    t->isDownload = isDownload;
    if (isDownload) {
      if (dir == BaseDir::Resource) return failAtOnce(*t, "the resources folder is read-only: " + fileName);
      auto path = storage_.pathFor(dir, fileName);
      if (!path || fileName.empty()) return failAtOnce(*t, "download file name leaves its folder: " + fileName);
      std::error_code ec;
      std::filesystem::create_directories(path->parent_path(), ec);
      t->target = *path;
      t->part = path->string() + "." + std::to_string(id) + ".part";
      t->file = std::fopen(t->part.c_str(), "wb");
      if (!t->file) return failAtOnce(*t, "cannot write " + t->part.string());
    }
    t->easy = curl_easy_init();
    if (!t->easy) return failAtOnce(*t, "cannot start a transfer");
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char*>(t.get()));
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onPreRequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t.get());
    // Redirects are followed as a phone's client does, a bounded number of
    // times; a POST answered 301, 302 or 303 goes on as a GET.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!options_.trustFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.trustFile.c_str());
    const std::string& method = request.method;
    // A request that changes something goes on a connection of its own and
    // leaves none behind: it can never meet a pooled connection that died.
    if (method != "GET" && method != "HEAD") {
      curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
      curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    if (method == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && request.body.empty()) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
      if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
      } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
      }
      if (method == "POST" || !request.body.empty()) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
      }
    }
    for (const auto& h : request.headers)
      t->headers = curl_slist_append(t->headers, (h.name + ": " + h.value).c_str());
    // No "Expect: 100-continue" round trip before larger bodies, and no
    // Content-Type that the caller did not give (curl adds a form type to
    // every body by itself).
    t->headers = curl_slist_append(t->headers, "Expect:");
    if (!findHeader(request.headers, "Content-Type")) t->headers = curl_slist_append(t->headers, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    t->lastActivityMs = realMs();
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) return failAtOnce(*t, "cannot start a transfer");
    transfers_[id] = std::move(t);
    return id;
  }

  // A request that cannot start still reports through the loop.
  HttpId failAtOnce(Transfer& t, std::string message) {
    release(t);
    if (t.isDownload) discardPart(t);
    HttpEvent ev;
    ev.isError = true;
    ev.errorMessage = std::move(message);
    deliver(t.ticket, std::move(ev));
    return t.id;
  }

  void finish(HttpId id, CURLcode code, std::string message = {}) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    auto t = std::move(it->second);
    transfers_.erase(it);
    HttpEvent ev;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    ev.status = static_cast<int>(status);
    ev.bytesTransferred = t->isDownload ? t->down : static_cast<std::int64_t>(t->response.size());
    ev.bytesEstimated = t->downTotal > 0 ? t->downTotal : -1;
    if (code != CURLE_OK || t->writeFailed) {
      ev.isError = true;
      if (!message.empty()) {
        ev.errorMessage = std::move(message);
      } else if (code == CURLE_ABORTED_BY_CALLBACK && !t->refusal.empty()) {
        ev.errorMessage = t->refusal;
      } else {
        ev.errorMessage = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
      }
    }
    bool closed = release(*t);
    if (t->isDownload) {
      if (!ev.isError && !closed) {
        ev.isError = true;
        ev.errorMessage = "cannot write " + t->part.string();
      }
      if (!ev.isError) {
        std::error_code ec;
        std::filesystem::rename(t->part, t->target, ec);
        if (ec) {
          ev.isError = true;
          ev.errorMessage = "cannot store " + t->target.string() + ": " + ec.message();
        }
      }
      if (ev.isError) discardPart(*t);
    }
    ev.response = std::move(t->response);
    ev.responseHeaders = std::move(t->responseHeaders);
    deliver(t->ticket, std::move(ev));
  }

  // Frees curl's side of a transfer; false when its file did not close cleanly.
  bool release(Transfer& t) {
    if (t.easy) {
      curl_multi_remove_handle(multi_, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    if (t.headers) {
      curl_slist_free_all(t.headers);
      t.headers = nullptr;
    }
    bool ok = true;
    if (t.file) {
      ok = std::fclose(t.file) == 0;
      t.file = nullptr;
    }
    return ok;
  }

  static void discardPart(const Transfer& t) {
    std::error_code ec;
    if (!t.part.empty()) std::filesystem::remove(t.part, ec);
  }

  void deliver(const std::shared_ptr<Ticket>& ticket, HttpEvent ev) {
    loop_.post([ticket, ev = std::move(ev)] {
      if (!ticket->cancelled && ticket->listener) ticket->listener(ev);
    });
  }

  Loop& loop_;
  const Storage& storage_;
  HttpOptions options_;
  CURLM* multi_;
  HttpId nextId_ = 1;
  std::map<HttpId, std::unique_ptr<Transfer>> transfers_;
  std::map<HttpId, std::weak_ptr<Ticket>> tickets_;  // until their last report has run
};

}  // namespace

std::unique_ptr<Http> makeCurlHttp(Loop& loop, const Storage& storage, HttpOptions options) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return std::make_unique<CurlHttp>(loop, storage, options);
}

}  // namespace engine
