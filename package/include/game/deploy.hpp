// The script runner's interface, as scripts reach it through G.deploy.
// runScript runs a script file afresh on every call and hands back what it
// returns (nullptr for nothing); errors are raised as ScriptError.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/object.hpp"
#include "engine/storage.hpp"

namespace game {

// Where scripts run from in debug mode: this folder of the app's resources.
inline constexpr const char* DEBUG_DOCS_PATH = "DebugDocs/";

// Four shifts and the count P of random characters that scrambling appends.
struct ScrambleKey {
  std::array<int, 4> shifts{};
  int P = 0;
};

class ScriptError : public std::runtime_error {
 public:
  enum class Kind { CannotOpen, DoesNotCompile, Runtime };
  ScriptError(Kind kind, std::string path, const std::string& message)
      : std::runtime_error(message), kind_(kind), path_(std::move(path)) {}
  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }

 private:
  Kind kind_;
  std::string path_;
};

class DeployApi : public engine::Object {
 public:
  virtual std::shared_ptr<engine::Object> runScript(const std::string& path, engine::BaseDir dir,
                                                    const std::optional<std::string>& simulatorPath = {},
                                                    const std::optional<ScrambleKey>& key = {}) = 0;
  virtual std::shared_ptr<engine::Object> runCode(const std::string& text,
                                                  const std::optional<ScrambleKey>& key = {}) = 0;
  virtual void printEncryptedCode(const std::string& text, const ScrambleKey& key) = 0;
};

}  // namespace game
