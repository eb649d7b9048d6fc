// Settings: every account, host, key and credential the app uses comes from a
// settings file (JSON), never from the code. Keys are dotted paths
// ("storage.bucket", "regions.IL.hostName"). Secrets are read through
// secret(), which hands back a Secret: it has no text form for logs, and only
// reveal() gives the value to the code that must use it (a signer).
//
// Layer: core.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string value) : value_(std::move(value)) {}
  const std::string& reveal() const { return value_; }
  bool empty() const { return value_.empty(); }
  // What may appear in a log line.
  std::string redacted() const { return value_.empty() ? "(unset)" : "(set, hidden)"; }

 private:
  std::string value_;
};

class Settings {
 public:
  Settings() = default;
  explicit Settings(nlohmann::json data) : data_(std::move(data)) {}
  // Reads a JSON settings file; nothing when it is missing or does not parse.
  static std::optional<Settings> load(const std::filesystem::path& file, std::string* error = nullptr);

  bool has(std::string_view key) const;
  std::string getString(std::string_view key, std::string_view fallback = "") const;
  std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const;
  double getDouble(std::string_view key, double fallback = 0) const;
  bool getBool(std::string_view key, bool fallback = false) const;
  Secret secret(std::string_view key) const;
  // The sub-tree at key (null when missing).
  nlohmann::json raw(std::string_view key) const;

  // Sets a value (tests and command-line overrides).
  void set(std::string_view key, nlohmann::json value);

 private:
  const nlohmann::json* find(std::string_view key) const;
  nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace engine
