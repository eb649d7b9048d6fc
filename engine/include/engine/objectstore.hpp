// The storage client: objects of one bucket fetched into files and stored
// from files, each request signed with AWS Signature Version 4, over the
// engine's HTTP client, so every report comes from the loop, never inside
// the call that started the request.
//
// Reports of a fetch: progress while bytes arrive, then one end. An empty
// report (`Complete`) means the whole object is in the file. Anything else
// is an error: the service's error code from its XML error reply
// ("NoSuchKey", "RequestTimeTooSkewed", ...), or the text of a transport
// failure (no connection, a cut reply, a time-out), which always comes as an
// error. The object is written beside the file and moved over it only when
// it has arrived whole, so a failed fetch leaves the file as it was.
//
// The signer's clock is the caller's: by default the device clock of the
// loop (which tests set fast or slow), replaceable by any clock, such as the
// fixed time a clock fix reads from the service's `Date` header.
//
// Settings ("storage.*"): endpoint (scheme and host of the regional service,
// "https://s3.<region>.amazonaws.com" when unset), globalEndpoint (the
// service's global address for the clock fix, "https://s3.amazonaws.com"
// when unset), bucket, region ("eu-west-2" by default), accessKeyId,
// secretAccessKey (a secret), addressing ("virtual": the bucket is the
// host's first label, the default; "path": the path's first segment).
//
// Layer: core I/O, above the HTTP client. Knows nothing of display, scenes
// or the game.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/http.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"

namespace engine {

class Loop;

struct ObjectStoreSettings {
  std::string endpoint;
  std::string globalEndpoint = "https://s3.amazonaws.com";
  std::string bucket;
  std::string region = "eu-west-2";
  std::string accessKeyId;
  Secret secretAccessKey;
  bool virtualHost = true;

  static ObjectStoreSettings fromSettings(const Settings& settings);
  std::string regionalEndpoint() const;
};

struct StorageReport {
  enum class Kind { Complete, Progress, Error };
  Kind kind = Kind::Complete;
  std::string error;       // the service's error code, or the transport failure's text
  bool transport = false;  // the error is a transport failure (no reply came)
  int status = 0;          // the reply's HTTP status; 0 when none came
  std::int64_t bytesTransferred = 0;
  std::int64_t bytesEstimated = -1;

  bool empty() const { return kind == Kind::Complete; }
  bool isError() const { return kind == Kind::Error; }
  bool isProgress() const { return kind == Kind::Progress; }
  // What a log line shows: "" for a complete file, the error, or "progress N/M".
  std::string text() const;
};
using StorageListener = std::function<void(const StorageReport&)>;

// The reply of the clock fix's plain GET.
struct DateReport {
  bool isError = false;      // no reply came
  std::string errorMessage;  // when isError
  int status = 0;
  HttpHeaders headers;
  std::optional<std::int64_t> date;  // epoch seconds of a well-formed `Date` header
};
using DateListener = std::function<void(const DateReport&)>;

// The error code of the service's XML error reply ("<Error><Code>...</Code>");
// nothing when the text is not one.
std::optional<std::string> storageErrorCode(std::string_view xml);

class ObjectStore {
 public:
  using Clock = std::function<std::int64_t()>;  // epoch seconds

  // The loop, the HTTP client and the storage must outlive it.
  ObjectStore(Loop& loop, Http& http, const Storage& storage, ObjectStoreSettings settings);
  ~ObjectStore();
  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;

  const ObjectStoreSettings& settings() const { return settings_; }

  // The signer's clock; an empty function puts the device clock back.
  void setSigningClock(Clock clock);
  std::int64_t signingTime() const;

  // GET of the object into fileName of dir.
  HttpId getObject(const std::string& key, BaseDir dir, const std::string& fileName, StorageListener listener);
  // PUT of the file's bytes as the object.
  HttpId putObject(const std::string& key, BaseDir dir, const std::string& fileName, StorageListener listener,
                   const std::string& contentType = "application/octet-stream");
  // Plain unsigned GET of the bucket's root on the global endpoint, the
  // bucket being the host's first label; any reply will do.
  HttpId fetchServiceDate(DateListener listener);
  // Its listener is not called again.
  void cancel(HttpId id);

  std::string objectUrl(const std::string& key) const;
  std::string serviceRootUrl() const;

 private:
  struct Pending;
  std::string objectPath(const std::string& key) const;  // decoded, as signed
  HttpRequest signedRequest(const std::string& method, const std::string& key, const std::string& payloadHash,
                            HttpHeaders extra = {}) const;
  HttpId failLater(StorageListener listener, std::string message);

  Loop& loop_;
  Http& http_;
  const Storage& storage_;
  ObjectStoreSettings settings_;
  Clock clock_;
  HttpId nextId_ = 1;
  std::map<HttpId, std::shared_ptr<Pending>> pending_;
};

}  // namespace engine
