// The publisher: packs and signs what the build made and stores it in the
// bucket that the settings name ("storage.*"), the same settings the app
// reads to fetch it.
//   publish --settings FILE --key FILE [--publication N] [--work DIR] [--manifest FILE]
//   publish --key FILE --print-public-key
// The key file holds the publisher's key pair; it is made when missing and
// belongs outside the repository (the demo keeps it in its temporary
// folder). The public key it prints is the app's "publisher.publicKey".
// The publication number is the time of publishing in seconds unless given;
// devices refuse a publication older than one they have accepted.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/http.hpp"
#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "publish.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  fs::path settingsFile, keyFile, work, manifestFile = PUBLISH_MANIFEST;
  std::uint64_t publication = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  bool printKey = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "publish: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--settings") settingsFile = value();
    else if (a == "--key") keyFile = value();
    else if (a == "--work") work = value();
    else if (a == "--manifest") manifestFile = value();
    else if (a == "--print-public-key") printKey = true;
    else if (a == "--publication") {
      std::string v = value();
      try {
        publication = std::stoull(v);
      } catch (...) {
        std::cerr << "publish: --publication needs a whole number, not \"" << v << "\"\n";
        return 2;
      }
    } else {
      std::cerr << "usage: publish --settings FILE --key FILE [--publication N] [--work DIR] [--manifest FILE]\n"
                   "       publish --key FILE --print-public-key\n";
      return 2;
    }
  }
  std::string error;
  if (keyFile.empty()) {
    std::cerr << "publish: --key FILE is needed\n";
    return 2;
  }
  auto key = publish::loadOrMakeKey(keyFile, &error);
  if (!key) {
    std::cerr << "publish: " << error << "\n";
    return 1;
  }
  if (printKey) {
    std::cout << key->first << "\n";
    return 0;
  }
  if (settingsFile.empty()) {
    std::cerr << "publish: --settings FILE is needed\n";
    return 2;
  }
  auto settings = engine::Settings::load(settingsFile, &error);
  auto manifest = publish::Manifest::load(manifestFile, &error);
  if (!settings || !manifest) {
    std::cerr << "publish: " << error << "\n";
    return 1;
  }
  auto fingerprint = publish::readFingerprint(manifest->fingerprintFile, &error);
  if (!fingerprint) {
    std::cerr << "publish: " << error << "\n";
    return 1;
  }
  if (work.empty()) work = fs::temp_directory_path() / ("showgame-publish-" + std::to_string(publication));
  auto built = publish::buildArtifacts(*manifest, *fingerprint, work, &error);
  auto signedSet = built ? publish::signArtifacts(*built, publication, key->second, &error) : std::nullopt;
  if (!signedSet) {
    std::cerr << "publish: " << error << "\n";
    return 1;
  }
  engine::Loop loop;
  engine::Storage storage({work, work / "docs", work / "tmp"});
  auto http = engine::makeCurlHttp(loop, storage, engine::HttpOptions::fromSettings(*settings));
  engine::ObjectStore store(loop, *http, storage, engine::ObjectStoreSettings::fromSettings(*settings));
  if (!publish::upload(loop, store, storage, *signedSet, &error)) {
    std::cerr << "publish: " << error << "\n";
    return 1;
  }
  for (const auto& a : *signedSet) std::cout << "publish: stored " << a.key << "\n";
  std::cout << "publish: publication " << publication << " in bucket " << store.settings().bucket << "\n";
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}
