// Fetch of a published object with its signature, and the clock fix.
#include "engine/verified_fetch.hpp"

#include <nlohmann/json.hpp>

#include "engine/log.hpp"
#include "engine/signature.hpp"

namespace engine {

// Fetches an object in two downloads, first its signature, then the object under an interim name,
// which becomes the final name only once the signature check passes. Both steps share one Run,
// held by the callbacks and tested through its over flag, so a cancelled fetch reports nothing
// more. A clock-skew error from either download leads to a request for the service's date, a new
// signing clock and a restart from the signature. The highest publication verified for a key is
// kept in a JSON file and passed to the next check.
VerifiedFetchSettings VerifiedFetchSettings::fromSettings(const Settings& settings) {
  VerifiedFetchSettings s;
  s.publicKeyHex = settings.getString("publisher.publicKey");
  s.maxClockFixes = static_cast<int>(settings.getInt("storage.maxClockFixes", s.maxClockFixes));
  return s;
}

struct VerifiedFetch::Run {
  std::string key, fileName, incoming, signatureFile;
  FetchListener listener;
  int clockFixes = 0;
  HttpId request = 0;
  // Set by cancel() and end(). A callback still holding the run then returns before it touches a
  // file or the listener.
  bool over = false;
};

VerifiedFetch::VerifiedFetch(ObjectStore& store, const Storage& storage, VerifiedFetchSettings settings)
    : store_(store), storage_(storage), settings_(std::move(settings)) {}

VerifiedFetch::~VerifiedFetch() { cancel(); }

void VerifiedFetch::cancel() {
  if (!run_) return;
  // Comes before the store is told, so a callback that arrives during the cancel already sees the
  // run as finished.
  run_->over = true;
  if (run_->request) store_.cancel(run_->request);
  storage_.remove(BaseDir::Documents, run_->incoming);
  storage_.remove(BaseDir::Temporary, run_->signatureFile);
  run_.reset();
}

void VerifiedFetch::fetch(const std::string& key, const std::string& fileName, FetchListener listener) {
  // The former run ends without a report to its listener, and its partial files go before the new
  // run takes their place.
  cancel();
  auto run = std::make_shared<Run>();
  run->key = key;
  run->fileName = fileName;
  // For "map.bin" the download lands in "map.bin.unverified", so a copy already stored as
  // "map.bin" stays as it is until the rename.
  run->incoming = fileName + ".unverified";
  run->signatureFile = fileName + ".sig";
  run->listener = std::move(listener);
  run_ = run;
  start(run);
}

void VerifiedFetch::start(const std::shared_ptr<Run>& run) {
  run->request = store_.getObject(
      signatureKeyFor(run->key), BaseDir::Temporary, run->signatureFile, [this, run](const StorageReport& r) {
        if (run->over || r.isProgress()) return;
        if (r.isError()) {
          if (r.error == "RequestTimeTooSkewed") return skewed(run);
          return end(run, {FetchReport::Kind::Failed, r.error});
        }
        auto signature = storage_.read(BaseDir::Temporary, run->signatureFile);
        // Removed before the result is tested, so the temporary file goes whether or not it could
        // be read.
        storage_.remove(BaseDir::Temporary, run->signatureFile);
        if (!signature) return end(run, {FetchReport::Kind::Failed, "the signature cannot be read"});
        fetchObject(run, *signature);
      });
}

void VerifiedFetch::fetchObject(const std::shared_ptr<Run>& run, const std::string& signature) {
  run->request = store_.getObject(run->key, BaseDir::Documents, run->incoming, [this, run,
                                                                                signature](const StorageReport& r) {
    if (run->over) return;
    if (r.isProgress()) {
      FetchReport p{FetchReport::Kind::Progress, {}};
      p.bytesTransferred = r.bytesTransferred;
      p.bytesEstimated = r.bytesEstimated;
      if (run->listener) run->listener(p);
      return;
    }
    if (r.isError()) {
      if (r.error == "RequestTimeTooSkewed") return skewed(run);
      return end(run, {FetchReport::Kind::Failed, r.error});
    }
    auto path = storage_.pathFor(BaseDir::Documents, run->incoming);
    SignatureCheck check = path ? verifyFileSignature(signature, run->key, *path, settings_.publicKeyHex,
                                                      acceptedPublication(run->key))
                                : SignatureCheck{SignatureFailure::Unreadable, "no path"};
    if (!check.ok()) {
      storage_.remove(BaseDir::Documents, run->incoming);
      return end(run, {FetchReport::Kind::Failed, std::string("verification failed (") +
                                                      signatureFailureName(check.failure) + "): " + check.message});
    }
    if (!storage_.rename(BaseDir::Documents, run->incoming, run->fileName)) {
      storage_.remove(BaseDir::Documents, run->incoming);
      return end(run, {FetchReport::Kind::Failed, "cannot store " + run->fileName});
    }
    // Recorded only after the rename has worked; otherwise the stored number could run ahead of
    // the file in place.
    record(run->key, check.publication);
    store_.setSigningClock({});
    FetchReport ok{FetchReport::Kind::Verified, {}};
    ok.publication = check.publication;
    end(run, ok);
  });
}

void VerifiedFetch::skewed(const std::shared_ptr<Run>& run) {
  // With a limit of 1 the first skew is corrected and a second ends the run; with 0 the first one
  // already fails.
  if (run->clockFixes >= settings_.maxClockFixes)
    return end(run, {FetchReport::Kind::Failed, "RequestTimeTooSkewed"});
  ++run->clockFixes;
  if (run->listener) run->listener({FetchReport::Kind::Skewed, "RequestTimeTooSkewed"});
  // The listener may have called cancel() or fetch() during the report, which ends this run.
  if (run->over) return;
  run->request = store_.fetchServiceDate([this, run](const DateReport& d) {
    if (run->over) return;
    if (d.isError) return end(run, {FetchReport::Kind::Failed, "clock fix: " + d.errorMessage});
    if (!d.date) return end(run, {FetchReport::Kind::Failed, "clock fix: the reply has no usable Date header"});
    const std::int64_t fixed = *d.date;
    log("REPLACING!!! = " + std::to_string(fixed));
    store_.setSigningClock([fixed] { return fixed; });
    start(run);
  });
}

void VerifiedFetch::end(const std::shared_ptr<Run>& run, FetchReport report) {
  run->over = true;
  run->request = 0;
  // Let go before the listener is called, so a fetch() started from inside it finds no run to
  // cancel and its new run is not cleared afterwards.
  if (run_ == run) run_.reset();
  if (run->listener) run->listener(report);
}

std::uint64_t VerifiedFetch::acceptedPublication(const std::string& key) const {
  auto text = storage_.read(BaseDir::Documents, kPublicationsFile);
  if (!text) return 0;
  // Parsing without exceptions turns malformed text into a discarded value, which is no object, so
  // a damaged file counts as publication 0.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_unsigned()) return 0;
  return j[key].get<std::uint64_t>();
}

void VerifiedFetch::record(const std::string& key, std::uint64_t publication) const {
  auto text = storage_.read(BaseDir::Documents, kPublicationsFile);
  auto j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json::object();
  if (!j.is_object()) j = nlohmann::json::object();
  // The stored number never goes down: with 7 on file, a verified 5 leaves 7 and a 9 replaces it.
  // An entry that is not an unsigned number is overwritten.
  if (!j.contains(key) || !j[key].is_number_unsigned() || j[key].get<std::uint64_t>() < publication) j[key] = publication;
  if (!storage_.write(BaseDir::Documents, kPublicationsFile, j.dump()))
    log("cannot record the publication of " + key);
}

}  // namespace engine
