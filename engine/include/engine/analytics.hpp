// The analytics client: named events, some with parameters, as the screens
// and modules report them ("MAIN MENU> Pressed Play", "VORELLO GAME>
// Finished Game" with its score). On this machine no analytics service is
// reached; the setting "analytics.sink" chooses where the events go:
//   "log"  (default) one log line per event: "analytics: NAME" or
//          "analytics: NAME {params as JSON}";
//   "file" one JSON object per line, {"event":NAME,"params":{...}}, appended
//          to the file that "analytics.file" names (a path; relative paths
//          are taken from the working folder).
// Nothing is kept in memory: each event is written when it is logged. A file
// that cannot be written is reported once and the events go to log lines.
// Parameters that are not finite numbers are written as null.
//
// Layer: core.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/object.hpp"
#include "engine/settings.hpp"

namespace engine {

struct AnalyticsOptions {
  enum class Sink { Log, File };
  Sink sink = Sink::Log;
  std::filesystem::path file;  // Sink::File
  // "analytics.sink" and "analytics.file"; an unknown sink is logged and
  // taken as "log".
  static AnalyticsOptions fromSettings(const Settings& settings);
};

class Analytics : public Object {
 public:
  explicit Analytics(AnalyticsOptions options = {});
  ~Analytics() override;
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Starts the client for an account. The key is never written anywhere.
  void init(const Secret& key);
  bool initialised() const { return initialised_; }

  // Logs one event; `params` is an object of named values (or null / empty
  // for none).
  void logEvent(std::string_view name, const nlohmann::json& params = nullptr);

  // Events written since the start.
  std::uint64_t eventsWritten() const { return written_; }

 private:
  void toLog(std::string_view name, const nlohmann::json& params);

  AnalyticsOptions options_;
  std::ofstream out_;
  bool fileFailed_ = false;
  bool initialised_ = false;
  std::uint64_t written_ = 0;
};

}  // namespace engine
