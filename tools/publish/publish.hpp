// The publisher's steps, for its binary and its tests: read the build's
// manifest, build the six objects (the bootstrap, the code package, the four
// resources packages), each carrying the app's script ABI fingerprint (in
// every script it holds, and in each archive's comment), sign each with the
// publisher's private key, and store objects and signatures in the bucket.
// Every script is checked against the app's fingerprint before anything is
// written: a package of another ABI is refused whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/objectstore.hpp"
#include "engine/settings.hpp"

namespace engine {
class Loop;
}

namespace publish {

struct Manifest {
  std::filesystem::path fingerprintFile;
  std::filesystem::path bootstrap;
  std::vector<std::pair<std::string, std::filesystem::path>> code;  // package path, built file
  std::map<std::string, std::filesystem::path> resources;          // region, staging folder (holding pics/)

  static std::optional<Manifest> load(const std::filesystem::path& file, std::string* error);
};

struct Artifact {
  std::string key;  // object key in the bucket
  std::filesystem::path file;
};

// The app's fingerprint: the text of the build's fingerprint file.
std::optional<std::string> readFingerprint(const std::filesystem::path& file, std::string* error);

// Builds the objects into workDir: packages first, the bootstrap last.
// Nothing (with *error) when a script's fingerprint is not `fingerprint`,
// before any file is written.
std::optional<std::vector<Artifact>> buildArtifacts(const Manifest& manifest, const std::string& fingerprint,
                                                    const std::filesystem::path& workDir, std::string* error);

// Writes the signature object beside each artifact and returns the lot in
// upload order: each object before its signature.
std::optional<std::vector<Artifact>> signArtifacts(const std::vector<Artifact>& artifacts, std::uint64_t publication,
                                                   const engine::Secret& privateKeyHex, std::string* error);

// Stores each artifact in the bucket with a signed PUT, in order; stops at
// the first refusal.
bool upload(engine::Loop& loop, engine::ObjectStore& store, const engine::Storage& storage,
            const std::vector<Artifact>& artifacts, std::string* error);

// The publisher's key pair in a file of two lines (public, then private
// hex), made with owner-only permissions when missing.
std::optional<std::pair<std::string, engine::Secret>> loadOrMakeKey(const std::filesystem::path& file,
                                                                    std::string* error);

}  // namespace publish
