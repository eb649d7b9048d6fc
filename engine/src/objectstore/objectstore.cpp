// The storage client over the HTTP client. A fetch downloads into a name of
// its own beside the target and renames it only after a 2xx reply whose
// transfer ended cleanly; an error reply's body is read for the service's
// error code and removed.
#include "engine/objectstore.hpp"

#include <pugixml.hpp>

#include "engine/crypto.hpp"
#include "engine/httpdate.hpp"
#include "engine/loop.hpp"
#include "engine/sigv4.hpp"

namespace engine {

// Shared by the pending_ map and the callbacks, so the flag outlives the map entry and the store
// itself. Callbacks test cancelled before they touch the store. httpId stays 0 for a failure that
// never reached the HTTP client.
struct ObjectStore::Pending {
  HttpId httpId = 0;
  bool cancelled = false;
};

namespace {

struct Endpoint {
  std::string scheme;     // "https"
  std::string authority;  // "host[:port]"
};

std::optional<Endpoint> splitEndpoint(std::string_view url) {
  std::size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.empty()) return std::nullopt;
  return Endpoint{std::string(url.substr(0, sep)), std::string(authority)};
}

// Object keys are texts of printable characters; they name objects, never
// folders of the client's machine.
bool validKey(std::string_view key) {
  // The limit counts bytes, not characters. Bytes from 0x80 up pass the loop below, so UTF-8 keys
  // are accepted.
  if (key.empty() || key.size() > 1024) return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool success(int status) { return status >= 200 && status < 300; }

StorageReport errorReport(int status, std::optional<std::string> code) {
  StorageReport r;
  r.kind = StorageReport::Kind::Error;
  r.status = status;
  // Without a service code the text falls back to the status, such as "HTTP 503".
  r.error = code ? *code : "HTTP " + std::to_string(status);
  return r;
}

StorageReport transportError(std::string message) {
  StorageReport r;
  r.kind = StorageReport::Kind::Error;
  // The flag tells a transfer or local storing failure from a refusal by the service, which
  // errorReport() describes.
  r.transport = true;
  r.error = message.empty() ? "transfer failed" : std::move(message);
  return r;
}

}  // namespace

ObjectStoreSettings ObjectStoreSettings::fromSettings(const Settings& s) {
  ObjectStoreSettings o;
  // Passing the field itself as the fallback keeps the struct's own default when the setting is
  // absent.
  o.region = s.getString("storage.region", o.region);
  o.endpoint = s.getString("storage.endpoint");
  o.globalEndpoint = s.getString("storage.globalEndpoint", o.globalEndpoint);
  o.bucket = s.getString("storage.bucket");
  o.accessKeyId = s.getString("storage.accessKeyId");
  o.secretAccessKey = s.secret("storage.secretAccessKey");
  // Just the exact word "path" turns virtual-host addressing off; any other value leaves it on.
  o.virtualHost = s.getString("storage.addressing", "virtual") != "path";
  return o;
}

std::string ObjectStoreSettings::regionalEndpoint() const {
  return endpoint.empty() ? "https://s3." + region + ".amazonaws.com" : endpoint;
}

std::string StorageReport::text() const {
  switch (kind) {
    case Kind::Complete:
      return {};
    case Kind::Error:
      return error;
    case Kind::Progress:
      // A negative estimate means the total is unknown, so 512 bytes read as "progress 512/?".
      return "progress " + std::to_string(bytesTransferred) + "/" +
             (bytesEstimated < 0 ? std::string("?") : std::to_string(bytesEstimated));
  }
  return {};
}

std::optional<std::string> storageErrorCode(std::string_view xml) {
  pugi::xml_document doc;
  // A body that is not XML, or has no Error/Code text, yields nothing, and errorReport() then
  // names the status instead.
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
  pugi::xml_node code = doc.child("Error").child("Code");
  if (!code) return std::nullopt;
  // The text belongs to doc, so it is copied into a string before doc goes out of scope.
  std::string text = code.text().get();
  if (text.empty()) return std::nullopt;
  return text;
}

ObjectStore::ObjectStore(Loop& loop, Http& http, const Storage& storage, ObjectStoreSettings settings)
    : loop_(loop), http_(http), storage_(storage), settings_(std::move(settings)) {}

ObjectStore::~ObjectStore() {
  for (auto& [id, p] : pending_) {
    // The flag is set before the HTTP cancel, so a callback that still runs, even a task posted by
    // failLater(), returns before it uses the destroyed store.
    p->cancelled = true;
    if (p->httpId) http_.cancel(p->httpId);
  }
}

void ObjectStore::setSigningClock(Clock clock) { clock_ = std::move(clock); }

std::int64_t ObjectStore::signingTime() const { return clock_ ? clock_() : loop_.deviceEpochSeconds(); }

std::string ObjectStore::objectUrl(const std::string& key) const {
  auto e = splitEndpoint(settings_.regionalEndpoint());
  if (!e) return {};
  // The bucket goes into the host name here and into the path below. Slashes in the key stay as
  // they are, the rest is encoded: "a b/c.txt" becomes "a%20b/c.txt".
  if (settings_.virtualHost) return e->scheme + "://" + settings_.bucket + "." + e->authority + "/" + sigv4::uriEncode(key, true);
  return e->scheme + "://" + e->authority + "/" + sigv4::uriEncode(settings_.bucket + "/" + key, true);
}

std::string ObjectStore::serviceRootUrl() const {
  auto e = splitEndpoint(settings_.globalEndpoint);
  if (!e) return {};
  // The bucket is put into the host name here whatever the addressing setting says.
  return e->scheme + "://" + settings_.bucket + "." + e->authority + "/";
}

std::string ObjectStore::objectPath(const std::string& key) const {
  // The path is left unencoded because canonicalUri() encodes it when signing. It must keep the
  // same shape as objectUrl(), or the signature would cover another path than the one requested.
  return settings_.virtualHost ? "/" + key : "/" + settings_.bucket + "/" + key;
}

HttpRequest ObjectStore::signedRequest(const std::string& method, const std::string& key,
                                       const std::string& payloadHash, HttpHeaders extra) const {
  // Dereferenced below without a test: callers must first have checked that the endpoint splits,
  // as getObject() and putObject() do.
  auto e = splitEndpoint(settings_.regionalEndpoint());
  sigv4::Request r;
  r.method = method;
  r.path = objectPath(key);
  // This must equal the host in objectUrl(), since the service computes the signature over the
  // Host header it receives.
  r.headers = {{"Host", settings_.virtualHost ? settings_.bucket + "." + e->authority : e->authority}};
  r.headers.insert(r.headers.end(), extra.begin(), extra.end());
  r.payloadHash = payloadHash;
  sigv4::signHeaders(r, {settings_.accessKeyId, settings_.secretAccessKey, ""}, {settings_.region, "s3"},
                     signingTime());
  // The body is left empty; putObject() fills it in after signing with the same bytes it hashed.
  return {method, objectUrl(key), std::move(r.headers), {}};
}

// Gives early failures the same shape as real transfers: the caller gets an id it can cancel, and
// the listener runs later from the loop, never inside the call.
HttpId ObjectStore::failLater(StorageListener listener, std::string message) {
  HttpId id = nextId_++;
  auto p = std::make_shared<Pending>();
  pending_[id] = p;
  loop_.post([this, p, id, listener = std::move(listener), message = std::move(message)] {
    if (p->cancelled) return;
    pending_.erase(id);
    StorageReport r;
    r.kind = StorageReport::Kind::Error;
    r.error = message;
    if (listener) listener(r);
  });
  return id;
}

HttpId ObjectStore::getObject(const std::string& key, BaseDir dir, const std::string& fileName,
                              StorageListener listener) {
  if (!validKey(key)) return failLater(std::move(listener), "invalid object key: " + key);
  if (!splitEndpoint(settings_.regionalEndpoint()) || settings_.bucket.empty())
    return failLater(std::move(listener), "storage endpoint or bucket not configured");
  if (dir == BaseDir::Resource || fileName.empty() || !storage_.pathFor(dir, fileName))
    return failLater(std::move(listener), "cannot store an object as " + fileName);
  HttpId id = nextId_++;
  // The id keeps two fetches of the same target apart, as in "map.bin.7.incoming", and an existing
  // target stays untouched until the rename.
  std::string incoming = fileName + "." + std::to_string(id) + ".incoming";
  HttpRequest request = signedRequest("GET", key, sigv4::kEmptyPayloadHash);
  auto p = std::make_shared<Pending>();
  pending_[id] = p;
  p->httpId = http_.download(
      std::move(request), dir, incoming,
      [this, p, id, dir, fileName, incoming, listener = std::move(listener)](const HttpEvent& ev) {
        if (p->cancelled) return;
        StorageReport r;
        if (ev.phase == HttpEvent::Phase::Progress) {
          r.kind = StorageReport::Kind::Progress;
          r.bytesTransferred = ev.bytesTransferred;
          r.bytesEstimated = ev.bytesEstimated;
          if (listener) listener(r);
          // The pending entry stays after progress, so the transfer can still be cancelled.
          return;
        }
        // Removed before the listener runs, so a cancel() of this id from inside the listener
        // finds nothing and does nothing.
        pending_.erase(id);
        if (ev.isError) {
          storage_.remove(dir, incoming);
          r = transportError(ev.errorMessage);
          r.status = ev.status;
        } else if (success(ev.status)) {
          if (!storage_.rename(dir, incoming, fileName)) {
            storage_.remove(dir, incoming);
            r = transportError("cannot store " + fileName);
          }
          // Set after a failed rename too, so such a report is a transport error that carries a
          // 2xx status.
          r.status = ev.status;
          r.bytesTransferred = ev.bytesTransferred;
          r.bytesEstimated = ev.bytesEstimated;
        } else {
          // The download stored the error reply's body in the incoming file, so it has to be read
          // before it is removed.
          auto body = storage_.read(dir, incoming);
          storage_.remove(dir, incoming);
          r = errorReport(ev.status, body ? storageErrorCode(*body) : std::nullopt);
        }
        if (listener) listener(r);
      });
  return id;
}

HttpId ObjectStore::putObject(const std::string& key, BaseDir dir, const std::string& fileName,
                              StorageListener listener, const std::string& contentType) {
  if (!validKey(key)) return failLater(std::move(listener), "invalid object key: " + key);
  if (!splitEndpoint(settings_.regionalEndpoint()) || settings_.bucket.empty())
    return failLater(std::move(listener), "storage endpoint or bucket not configured");
  auto body = storage_.read(dir, fileName);
  if (!body) return failLater(std::move(listener), "cannot read " + fileName);
  // The hash is part of what gets signed, so the whole body must be in memory before the request
  // can be built. It is moved into the request only afterwards.
  std::string hash = sha256Hex(*body);
  HttpRequest request = signedRequest("PUT", key, hash, {{"Content-Type", contentType}});
  request.body = std::move(*body);
  HttpId id = nextId_++;
  auto p = std::make_shared<Pending>();
  pending_[id] = p;
  p->httpId = http_.request(std::move(request), [this, p, id, listener = std::move(listener)](const HttpEvent& ev) {
    // Upload progress is not passed on; the listener hears just the final outcome.
    if (p->cancelled || ev.phase == HttpEvent::Phase::Progress) return;
    pending_.erase(id);
    StorageReport r;
    if (ev.isError) {
      r = transportError(ev.errorMessage);
    } else if (!success(ev.status)) {
      r = errorReport(ev.status, storageErrorCode(ev.response));
    }
    // Applied to all outcomes, because transportError() does not set a status.
    r.status = ev.status;
    if (listener) listener(r);
  });
  return id;
}

HttpId ObjectStore::fetchServiceDate(DateListener listener) {
  HttpId id = nextId_++;
  auto p = std::make_shared<Pending>();
  pending_[id] = p;
  // Sent without a signature, so it needs neither credentials nor a correct device clock.
  HttpRequest request{"GET", serviceRootUrl(), {}, {}};
  p->httpId = http_.request(std::move(request), [this, p, id, listener = std::move(listener)](const HttpEvent& ev) {
    if (p->cancelled || ev.phase == HttpEvent::Phase::Progress) return;
    pending_.erase(id);
    DateReport r;
    r.isError = ev.isError;
    r.errorMessage = ev.errorMessage;
    r.status = ev.status;
    r.headers = ev.responseHeaders;
    // The date is taken from a reply of any status, so an HTTP refusal serves as well as a
    // success. A missing or unreadable header leaves it empty.
    if (!ev.isError)
      if (const std::string* date = findHeader(ev.responseHeaders, "Date")) r.date = parseHttpDate(*date);
    if (listener) listener(r);
  });
  return id;
}

void ObjectStore::cancel(HttpId id) {
  auto it = pending_.find(id);
  // Unknown and already finished ids are ignored, so cancelling twice does no harm.
  if (it == pending_.end()) return;
  it->second->cancelled = true;
  if (it->second->httpId) http_.cancel(it->second->httpId);
  pending_.erase(it);
}

}  // namespace engine
