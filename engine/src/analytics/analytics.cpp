/*
 * Writes analytics events as JSON, either one record per line in a local file or as log lines. The
 * options are read from the settings; each event is then cleaned of non-finite numbers, counted
 * and sent to the chosen sink. The first failure of the file turns the object over to log lines
 * for good.
 */
#include "engine/analytics.hpp"

#include <cmath>

#include "engine/log.hpp"

namespace engine {

namespace {

// A copy in which every number that is not finite is null.
nlohmann::json finite(const nlohmann::json& v) {
  if (v.is_number_float() && !std::isfinite(v.get<double>())) return nullptr;
  if (v.is_object() || v.is_array()) {
    nlohmann::json out = v.is_object() ? nlohmann::json::object() : nlohmann::json::array();
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (v.is_object())
        out[it.key()] = finite(*it);
      else
        out.push_back(finite(*it));
    }
    return out;
  }
  return v;
}

// An empty object or array counts as none, but a scalar such as 0 or false counts as parameters.
bool hasParams(const nlohmann::json& params) { return !params.is_null() && !params.empty(); }

// Written without indentation, so a record stays on one line. Invalid UTF-8 is replaced, where the
// default handler would throw.
std::string text(const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

}  // namespace

AnalyticsOptions AnalyticsOptions::fromSettings(const Settings& settings) {
  AnalyticsOptions o;
  const std::string sink = settings.getString("analytics.sink", "log");
  if (sink == "file") {
    o.sink = Sink::File;
    o.file = settings.getString("analytics.file");
    if (o.file.empty()) {
      log("analytics: \"analytics.file\" is not set; events go to log lines");
      o.sink = Sink::Log;
    }
  } else if (sink != "log") {
    log("analytics: unknown sink \"" + sink + "\" in analytics.sink; events go to log lines");
  }
  return o;
}

Analytics::Analytics(AnalyticsOptions options) : options_(std::move(options)) {}

Analytics::~Analytics() = default;

void Analytics::init(const Secret& key) {
  initialised_ = true;
  log("analytics: started, key " + key.redacted());
}

void Analytics::toLog(std::string_view name, const nlohmann::json& params) {
  std::string line = "analytics: ";
  line += name;
  if (hasParams(params)) line += " " + text(params);
  log(line);
}

void Analytics::logEvent(std::string_view name, const nlohmann::json& params) {
  const nlohmann::json clean = finite(params);
  ++written_;
  if (options_.sink == AnalyticsOptions::Sink::File && !fileFailed_) {
    if (!out_.is_open()) out_.open(options_.file, std::ios::app | std::ios::binary);
    if (out_.is_open()) {
      nlohmann::json record = {{"event", name}, {"params", hasParams(clean) ? clean : nlohmann::json::object()}};
      out_ << text(record) << '\n';
      out_.flush();
      // The flush above makes a write error show here, so an event that could not be written falls
      // through to the log.
      if (out_) return;
    }
    fileFailed_ = true;
    log("analytics: cannot write " + options_.file.string() + "; events go to log lines");
  }
  toLog(name, clean);
}

}  // namespace engine
