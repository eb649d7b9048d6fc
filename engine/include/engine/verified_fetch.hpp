// Fetch of a published object with its detached signature (signature.hpp),
// over the storage client, with the clock fix of a skewed device clock.
//
// One fetch: the signature object (key + ".sig") into the temporary folder,
// then the object into the documents folder under a name of its own; the
// object is checked against the signature with the publisher's public key
// and the newest publication of that key this device has accepted (kept in
// the documents folder), and only a verified file is moved over `fileName`.
// A file that fails is removed and reported as a failed fetch, so an earlier
// copy under `fileName` is never mistaken for a new one, and nothing
// unverified is left under that name.
//
// "RequestTimeTooSkewed" from the service: the fetch reports Skewed, reads
// the service's time from the `Date` header of a plain GET of the bucket's
// root, logs "REPLACING!!! = " and the time, fixes the signer's clock there
// and fetches again, up to a bound of clock fixes per fetch; past the bound,
// or when the plain GET brings no usable `Date`, the fetch fails. The fixed
// clock stays in force until a fetch is verified, which puts the device
// clock back.
//
// Settings: "publisher.publicKey" (hex), "storage.maxClockFixes" (3).
//
// Layer: core I/O, above the storage client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/objectstore.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"

namespace engine {

struct VerifiedFetchSettings {
  std::string publicKeyHex;
  int maxClockFixes = 3;
  static VerifiedFetchSettings fromSettings(const Settings& settings);
};

struct FetchReport {
  enum class Kind {
    Progress,  // bytes of the object arrived; the fetch goes on
    Skewed,    // the service refused the device's time; a clock fix follows
    Failed,    // the fetch has ended without a verified file
    Verified,  // the verified file is in place under its name
  };
  Kind kind = Kind::Failed;
  std::string error;  // when Failed: the service's code, the transport failure or the check that failed
  std::uint64_t publication = 0;  // when Verified
  std::int64_t bytesTransferred = 0, bytesEstimated = -1;
};
using FetchListener = std::function<void(const FetchReport&)>;

// The newest publication accepted per object key, in the documents folder.
inline constexpr const char* kPublicationsFile = "PUBLICATIONS.json";

class VerifiedFetch {
 public:
  // The store and the storage must outlive it.
  VerifiedFetch(ObjectStore& store, const Storage& storage, VerifiedFetchSettings settings);
  ~VerifiedFetch();
  VerifiedFetch(const VerifiedFetch&) = delete;
  VerifiedFetch& operator=(const VerifiedFetch&) = delete;

  // One fetch at a time; a new one cancels the one in progress. Reports
  // always come later, from the loop.
  void fetch(const std::string& key, const std::string& fileName, FetchListener listener);
  void cancel();

  // The newest accepted publication of a key (0 when none).
  std::uint64_t acceptedPublication(const std::string& key) const;

 private:
  struct Run;
  void start(const std::shared_ptr<Run>& run);
  void fetchObject(const std::shared_ptr<Run>& run, const std::string& signature);
  void skewed(const std::shared_ptr<Run>& run);
  void end(const std::shared_ptr<Run>& run, FetchReport report);
  void record(const std::string& key, std::uint64_t publication) const;

  ObjectStore& store_;
  const Storage& storage_;
  VerifiedFetchSettings settings_;
  std::shared_ptr<Run> run_;
};

}  // namespace engine
