// The HTTP client: requests with a method, headers and a body, and downloads
// whose reply is written into a named file of a base folder. Nothing blocks
// the loop: transfers run inside the loop as one of its I/O sources, and every
// completion is delivered by the loop later, never inside the call that
// started it, even when the request fails at once (a malformed address).
//
// An exchange the client completes is a reply, whatever its status; no
// connection, a broken connection, a time-out and the like are errors
// (`isError`). The time-out (setting "http.timeoutSeconds", 30 s by default)
// ends a transfer on which no byte has moved for that long, measured on the
// real clock: the network runs in real time even when the loop's clock is
// virtual. TLS peers are always verified. A cancelled request's listener is
// never called again.
//
// One request is one send: the client never sends a request again by itself
// (a reused connection that dies before the reply is an error, not a hidden
// second try), and a request other than GET or HEAD always goes on a fresh
// connection that is not kept. Redirects are followed, at most 10 hops, never
// from https to http; the reply is the last hop's. The client adds no header
// of its own beyond what HTTP needs (no Content-Type the caller did not give).
//
// Layer: core I/O. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage.hpp"

namespace engine {

class Loop;
class Settings;

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header of that name (names compare without case),
// or nullptr.
const std::string* findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::string body;
};

struct HttpEvent {
  // Downloads report Progress while bytes arrive, then Ended once;
  // plain requests report Ended only.
  enum class Phase { Progress, Ended };
  Phase phase = Phase::Ended;
  bool isError = false;
  std::string errorMessage;     // set when isError
  int status = 0;               // the reply's HTTP status; 0 when none came
  std::string response;         // the reply text (empty for a download)
  HttpHeaders responseHeaders;  // of the final reply
  std::int64_t bytesTransferred = 0;
  std::int64_t bytesEstimated = -1;  // -1 when the size is not known
};

using HttpId = std::uint64_t;
using HttpListener = std::function<void(const HttpEvent&)>;

class Http {
 public:
  virtual ~Http() = default;
  virtual HttpId request(HttpRequest request, HttpListener listener) = 0;
  // The reply goes into fileName of dir (missing folders are made). It is
  // written beside the file and moved over it when the exchange completes,
  // so a transfer that fails leaves the file as it was.
  virtual HttpId download(HttpRequest request, BaseDir dir, std::string fileName,
                          HttpListener listener) = 0;
  // Stops a transfer; its listener is not called again. Unknown ids are ignored.
  virtual void cancel(HttpId id) = 0;
};

struct HttpOptions {
  double timeoutSeconds = 30;
  // A PEM file of the certificates to trust instead of the system's (a local
  // TLS peer of tests); empty: the system's.
  std::string trustFile;
  // Reads "http.timeoutSeconds".
  static HttpOptions fromSettings(const Settings& settings);
};

// The libcurl backend, registered with the loop as an I/O source. The loop
// and the storage must outlive it.
std::unique_ptr<Http> makeCurlHttp(Loop& loop, const Storage& storage, HttpOptions options = {});

// The backends a host can run with: libcurl, or the fake of
// engine/fake_http.hpp (no network; its owner answers every exchange).
enum class HttpBackend { Curl, Fake };

}  // namespace engine
