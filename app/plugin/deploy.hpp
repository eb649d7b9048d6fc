// The script runner `deploy`: loads a script file from a base folder, runs
// its entry point and hands back the result. Scripts are native modules; a
// file is loaded from a private in-memory copy, so a changed file at the same
// path always brings its new code, while an unchanged file (same device,
// inode, size and modification time) reuses the image already loaded. No
// image is ever unloaded: objects made by it may still be alive. Since two
// runs of an unchanged file share its image, a script keeps no mutable state
// at file scope (see game/script.hpp).
//
// Before a file is loaded its script ABI fingerprint is read from the file
// (the section ".script_abi") and compared with the app's: a script built
// against other headers or by another compiler set-up is refused before any
// of its code, static constructors included, runs.
//
// In the simulator a script read from its simulator path may be written back
// scrambled to its own path; a native module rarely survives scrambling, so
// nothing is written (and the reason is logged) unless the scrambled text
// unscrambles to the very bytes that were read.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/script.hpp"

namespace game {

class Deploy final : public DeployApi {
 public:
  Deploy(Globals& G, engine::Storage& storage, bool isSimulator);

  std::shared_ptr<engine::Object> runScript(const std::string& path, engine::BaseDir dir,
                                            const std::optional<std::string>& simulatorPath = {},
                                            const std::optional<ScrambleKey>& key = {}) override;
  std::shared_ptr<engine::Object> runCode(const std::string& text,
                                          const std::optional<ScrambleKey>& key = {}) override;
  void printEncryptedCode(const std::string& text, const ScrambleKey& key) override;

  std::size_t loadedImageCount() const { return images_.size(); }
  // The script ABI fingerprint of this app: a script must carry the same.
  static std::string_view fingerprint();
  // What keeps the shared object held in `bytes` from running with the
  // fingerprint `expected` ("" when nothing does).
  static std::string fingerprintProblem(std::string_view bytes, std::string_view expected);

 private:
  struct Image {
    void* handle = nullptr;
    ScriptMainFn main = nullptr;
  };
  using FileKey = std::tuple<dev_t, ino_t, off_t, std::int64_t>;

  // Refuses a file that is not a shared object for this machine or whose
  // script ABI fingerprint is not this app's, reading only its bytes.
  static void checkFingerprint(std::string_view bytes, const std::string& path);
  Image compile(const std::string& bytes, const std::string& path);
  std::shared_ptr<engine::Object> run(const Image& image, const std::string& path);

  Globals& G_;
  engine::Storage& storage_;
  bool isSimulator_;
  std::map<FileKey, Image> cache_;
  std::vector<Image> images_;
  int memfdCount_ = 0;
};

}  // namespace game
