// The local push service's notification endpoint. Replies as the real
// service does: {"id":..., "recipients":N} when taken, {"errors":[...]}
// with 400 (bad request) or 401 (wrong key) when not.
#include "push.hpp"

#include <httplib.h>
#include <openssl/crypto.h>

#include <nlohmann/json.hpp>

namespace devserver {

namespace {

// Returns nothing, which lets the handler refuse and leave in one return statement. The inner
// braces make the errors a list of one text.
void refuse(httplib::Response& res, int status, const std::string& why) {
  res.status = status;
  res.set_content(nlohmann::json{{"errors", {why}}}.dump(), "application/json");
}

// The sizes are compared first because CRYPTO_memcmp reads the same length from both sides. An
// empty expected key matches nothing, so requests are refused until a key is configured.
bool sameKey(const std::string& given, const std::string& expected) {
  return given.size() == expected.size() && !expected.empty() &&
         CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace

void Push::configure(PushOptions options) {
  std::lock_guard lock(mutex_);
  options_ = std::move(options);
}

std::vector<PushNotification> Push::notifications() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void Push::install(httplib::Server& http) {
  http.Post("/api/v1/notifications", [this](const httplib::Request& req, httplib::Response& res) {
    // Held for the whole request: it covers the options, the log and the counter, so notifications
    // are handled one at a time.
    std::lock_guard lock(mutex_);
    const std::string scheme = "Basic ";
    std::string auth = req.get_header_value("Authorization");
    bool authorised = auth.starts_with(scheme) && sameKey(auth.substr(scheme.size()), options_.restApiKey.reveal());
    // Logged before the checks, so refused requests are recorded too. The flag tells only whether
    // the key matched; a request refused with 400 below still has it true.
    log_.push_back({req.body, req.get_header_value("Content-Type"), authorised});
    if (!authorised) return refuse(res, 401, "Please include a case-sensitive header of Authorization: Basic <YOUR-REST-API-KEY-HERE>");
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    // Unparsable text gives a discarded value, which is not an object either, so both cases end
    // here.
    if (!body.is_object()) return refuse(res, 400, "Request body is not JSON");
    if (!body.contains("app_id") || body["app_id"] != options_.appId) return refuse(res, 400, "app_id not found");
    auto ids = body.find("include_player_ids");
    if (ids == body.end() || !ids->is_array() || ids->empty()) return refuse(res, 400, "include_player_ids is empty");
    for (const auto& id : *ids)
      if (!id.is_string()) return refuse(res, 400, "include_player_ids holds a non-text id");
    auto contents = body.find("contents");
    if (contents == body.end() || !contents->is_object() || !contents->contains("en"))
      return refuse(res, 400, "Message Notifications must have English language content");
    // The number rises only for accepted requests: the first gets "notification-1", the next
    // "notification-2". Recipients counts the ids as sent, duplicates included.
    res.set_content(nlohmann::json{{"id", "notification-" + std::to_string(next_++)}, {"recipients", ids->size()}}.dump(),
                    "application/json");
  });
}

}  // namespace devserver
