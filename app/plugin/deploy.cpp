// The script runner.
#include "deploy.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "engine/log.hpp"
#include "elf.hpp"
#include "scramble.hpp"

namespace game {

Deploy::Deploy(Globals& G, engine::Storage& storage, bool isSimulator)
    : G_(G), storage_(storage), isSimulator_(isSimulator) {}

namespace {
ScriptError doesNotCompile(const std::string& path, const std::string& why) {
  return ScriptError(ScriptError::Kind::DoesNotCompile, path, "runScript: " + path + " does not compile: " + why);
}

// The app's own fingerprint, also in its file, where packaging tools find it.
[[gnu::used, gnu::section(".script_abi")]] const char kAppScriptAbi[] = SCRIPT_ABI_FINGERPRINT;
}  // namespace

std::string_view Deploy::fingerprint() { return kAppScriptAbi; }

std::string Deploy::fingerprintProblem(std::string_view bytes, std::string_view expected) {
  using S = ElfSectionLookup::Status;
  const ElfSectionLookup abi = findElfSection(bytes, kScriptAbiSection);
  switch (abi.status) {
    case S::Found: break;
    case S::NotElf: return "not a shared object";
    case S::OtherMachine:
    case S::NotSharedObject: return "not a shared object for this app (" + abi.detail + ")";
    case S::Malformed: return "damaged shared object (" + abi.detail + ")";
    case S::NoSuchSection: return "no script ABI fingerprint (no " + std::string(kScriptAbiSection) + " section)";
  }
  // The section holds the fingerprint's text and its NUL; an older or other
  // layout of the record is a fingerprint that differs.
  std::string_view theirs = abi.bytes;
  if (!theirs.empty() && theirs.back() == '\0') theirs.remove_suffix(1);
  if (theirs != expected) {
    std::string shown;
    for (char c : theirs.substr(0, 64)) shown += (c >= 32 && c < 127) ? c : '?';
    return "built for script ABI " + (shown.empty() ? std::string("(empty)") : shown) + ", this app has " +
           std::string(expected);
  }
  return {};
}

void Deploy::checkFingerprint(std::string_view bytes, const std::string& path) {
  std::string problem = fingerprintProblem(bytes, fingerprint());
  if (!problem.empty()) throw doesNotCompile(path, problem);
}

Deploy::Image Deploy::compile(const std::string& bytes, const std::string& path) {
  // Before anything of the file is loaded: loading runs its constructors.
  checkFingerprint(bytes, path);
  std::string label = "script-" + std::to_string(++memfdCount_);
  int fd = ::memfd_create(label.c_str(), MFD_CLOEXEC);
  if (fd < 0)
    throw doesNotCompile(path, std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw doesNotCompile(path, "short write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The descriptor stays open: debuggers and sanitizers resolve the image's
  // symbols through it, and the image is never unloaded anyway.
  std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  void* handle = ::dlopen(procPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = ::dlerror();
    ::close(fd);
    throw doesNotCompile(path, err ? err : "dlopen failed");
  }
  // A file that turns out not to be a script is let go again: nothing of it
  // is in use yet.
  auto reject = [&](const std::string& why) {
    ::dlclose(handle);
    ::close(fd);
    return doesNotCompile(path, why);
  };
  auto mainFn = reinterpret_cast<ScriptMainFn>(::dlsym(handle, kScriptMainSymbol));
  if (!mainFn) throw reject(std::string("no ") + kScriptMainSymbol + " entry point");
  Image image{handle, mainFn};
  images_.push_back(image);
  return image;
}

std::shared_ptr<engine::Object> Deploy::run(const Image& image, const std::string& path) {
  std::shared_ptr<engine::Object> out;
  try {
    image.main(G_, &out);
  } catch (const ScriptError&) {
    throw;  // a script it ran failed: that error is the precise one
  } catch (const std::exception& e) {
    throw ScriptError(ScriptError::Kind::Runtime, path, "runScript: " + path + ": " + e.what());
  } catch (...) {
    throw ScriptError(ScriptError::Kind::Runtime, path, "runScript: " + path + ": unknown error");
  }
  return out;
}

std::shared_ptr<engine::Object> Deploy::runScript(const std::string& path, engine::BaseDir dir,
                                                  const std::optional<std::string>& simulatorPath,
                                                  const std::optional<ScrambleKey>& key) {
  using K = ScriptError::Kind;
  const bool fromSimulator = simulatorPath && isSimulator_;
  const engine::BaseDir fileDir = fromSimulator ? engine::BaseDir::Resource : dir;
  const std::string& filePath = fromSimulator ? *simulatorPath : path;

  auto full = storage_.pathFor(fileDir, filePath);
  if (!full)
    throw ScriptError(K::CannotOpen, filePath, "runScript: cannot open " + filePath + ": path leaves its folder");
  // One stat() decides whether the loaded image still stands for the file;
  // only a new or changed file is opened and read.
  struct stat st {};
  if (::stat(full->c_str(), &st) != 0)
    throw ScriptError(K::CannotOpen, filePath,
                      "runScript: cannot open " + filePath + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    throw ScriptError(K::CannotOpen, filePath, "runScript: cannot open " + filePath + ": not a file");
  FileKey fileKey{st.st_dev, st.st_ino, st.st_size,
                  static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  const bool unscrambleIt = key && !fromSimulator;
  if (!unscrambleIt && !fromSimulator) {
    if (auto it = cache_.find(fileKey); it != cache_.end()) return run(it->second, filePath);
  }
  int fd = ::open(full->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw ScriptError(K::CannotOpen, filePath,
                      "runScript: cannot open " + filePath + ": " + std::strerror(errno));
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);

  Image image = compile(unscrambleIt ? unscramble(text, *key) : text, filePath);
  if (!unscrambleIt && !fromSimulator) cache_[fileKey] = image;
  auto result = run(image, filePath);

  if (fromSimulator && key) {
    std::random_device rd;
    std::mt19937 rng(rd());
    std::uniform_int_distribution<int> printable(32, 126);
    std::string scrambled = scramble(text, *key, [&] { return static_cast<char>(printable(rng)); });
    if (unscramble(scrambled, *key) == text)
      storage_.write(dir, path, scrambled);
    else
      engine::log("runScript: " + path + " is not written back scrambled: its text does not survive scrambling");
  }
  return result;
}

std::shared_ptr<engine::Object> Deploy::runCode(const std::string& text, const std::optional<ScrambleKey>& key) {
  Image image = compile(key ? unscramble(text, *key) : text, "(code)");
  return run(image, "(code)");
}

void Deploy::printEncryptedCode(const std::string& text, const ScrambleKey& key) {
  std::random_device rd;
  std::mt19937 rng(rd());
  std::uniform_int_distribution<int> printable(32, 126);
  engine::log(scramble(text, key, [&] { return static_cast<char>(printable(rng)); }));
}

}  // namespace game
