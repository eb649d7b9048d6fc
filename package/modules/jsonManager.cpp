// The game-server client: every operation is one HTTP POST of a JSON envelope
// {"header":{...},"body":{...}} to hostName + "/api.ashx?method=" + method.
// The envelope is written compactly, members in the order given, every
// header value a JSON string.
//
// The read operations (server time, programme, poll results) retry transport
// errors: each call has its own count, a failed try is sent again 1000 ms
// later on the loop's timers, and the sixth failure ends the call with
// `result` false. A request keeps its whole state in a shared record that its
// callbacks hold, so the module instance may go while it runs.
//
// Beyond the bare protocol:
// - a programme or server-time reply with an HTTP error status (400 or
//   more) is a failed try: an error page is neither a programme nor a time;
// - the programme is downloaded under a temporary name and moved over
//   EVENTS_FILE_NAME only when a try succeeds, so the last good programme
//   survives a failed request;
// - a server-time reply without ten digits at characters 38 to 47, or a poll
//   reply that is not a `body` array of records with `answer` and
//   `percentage`, gives `result` false.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/device.hpp"
#include "engine/http.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/storage.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/script.hpp"

namespace {

using game::HeaderValue;
using game::RequestCallback;
using game::RequestResult;
using Fields = std::vector<std::pair<std::string, HeaderValue>>;

constexpr int kMaxTries = 6;
constexpr std::int64_t kRetryDelayMs = 1000;

// The registration's body is not empty: it holds {"result":"OK"}.
std::string envelope(const Fields& fields, bool okBody = false) {
  nlohmann::ordered_json j;
  j["header"] = nlohmann::ordered_json::object();
  for (const auto& [name, value] : fields) j["header"][name] = value.text();
  j["body"] = nlohmann::ordered_json::object();
  if (okBody) j["body"]["result"] = "OK";
  // Bytes that are not UTF-8 go out as U+FFFD rather than failing the request.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

enum class ReplyForm { ServerTime, Programme, Poll };

// One call of a read operation, from its first try to its callback.
struct ReadRequest {
  ReplyForm form;
  engine::Loop* loop = nullptr;
  engine::Http* http = nullptr;
  engine::Storage* storage = nullptr;
  std::string url;
  std::string body;
  std::string eventsFile;    // programme: the stored name
  std::string downloadFile;  // programme: where a try lands first
  int transportErrors = 0;
  RequestCallback callback;
};
using RequestPtr = std::shared_ptr<ReadRequest>;

void finish(const RequestPtr& r, const RequestResult& res) {
  auto callback = std::move(r->callback);
  if (callback) callback(res);
}

void send(const RequestPtr& r);

void failedTry(const RequestPtr& r) {
  if (++r->transportErrors >= kMaxTries) {
    finish(r, RequestResult{});
    return;
  }
  r->loop->after(kRetryDelayMs, [r] { send(r); });
}

RequestResult readServerTime(const RequestPtr& r, const std::string& text) {
  RequestResult res;
  if (text.size() < 47) return res;
  std::string digits = text.substr(37, 10);
  for (char c : digits)
    if (c < '0' || c > '9') return res;
  res.result = true;
  res.serverDelay = r->loop->deviceEpochSeconds() - std::stoll(digits);
  res.serverTime = std::move(digits);
  return res;
}

RequestResult readPoll(const std::string& text) {
  RequestResult res;
  auto reply = nlohmann::json::parse(text, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return res;
  auto body = reply.find("body");
  if (body == reply.end() || !body->is_array()) return res;
  std::vector<game::VoteRecord> votes;
  for (const auto& record : *body) {
    if (!record.is_object()) return res;
    auto answer = record.find("answer");
    auto percentage = record.find("percentage");
    if (answer == record.end() || percentage == record.end() || !percentage->is_number()) return res;
    if (!answer->is_string() && !answer->is_number()) return res;
    votes.push_back({answer->is_string() ? answer->get<std::string>() : answer->dump(),
                     percentage->get<double>()});
  }
  res.result = true;
  res.votes = std::move(votes);
  return res;
}

bool canOpen(const engine::Storage& storage, const std::string& name) {
  auto path = storage.pathFor(engine::BaseDir::Documents, name);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return false;
  std::ifstream in(*path, std::ios::binary);
  return in.is_open();
}

void onProgrammeTry(const RequestPtr& r, const engine::HttpEvent& ev) {
  if (ev.phase != engine::HttpEvent::Phase::Ended) return;
  auto& storage = *r->storage;
  if (ev.isError || ev.status >= 400) {
    storage.remove(engine::BaseDir::Documents, r->downloadFile);
    failedTry(r);
    return;
  }
  bool stored = storage.rename(engine::BaseDir::Documents, r->downloadFile, r->eventsFile);
  if (!stored) storage.remove(engine::BaseDir::Documents, r->downloadFile);
  RequestResult res;
  res.result = stored && canOpen(storage, r->eventsFile);
  if (!res.result) engine::log("File does not exist!");
  finish(r, res);
}

void send(const RequestPtr& r) {
  engine::HttpRequest request;
  request.method = "POST";
  request.url = r->url;
  request.body = r->body;
  if (r->form == ReplyForm::Programme) {
    r->http->download(std::move(request), engine::BaseDir::Documents, r->downloadFile,
                      [r](const engine::HttpEvent& ev) { onProgrammeTry(r, ev); });
    return;
  }
  r->http->request(std::move(request), [r](const engine::HttpEvent& ev) {
    if (ev.isError || (r->form == ReplyForm::ServerTime && ev.status >= 400)) {
      failedTry(r);
    } else if (r->form == ReplyForm::ServerTime) {
      finish(r, readServerTime(r, ev.response));
    } else {
      finish(r, readPoll(ev.response));
    }
  });
}

// What the client works with; the entry point below fills it from the
// globals. The base address and the programme's name are read at each call.
struct JsonManagerDeps {
  engine::Loop& loop;              // retry timers and the device clock
  engine::Http& http;
  engine::Storage& storage;        // the programme goes into its documents folder
  const std::string& hostName;     // `hostName`
  const std::string& eventsFile;   // EVENTS_FILE_NAME
  engine::Device* device;          // the platform's device id
  engine::NativeUi* ui;            // the device alert
  const std::shared_ptr<game::StringTable>& strings;  // STRINGS
  bool& alertShown;                // isGuest_AlertShown
};

// One registration, kept by its replies (and its alert) while it runs.
struct Registration {
  Fields fields;
  std::function<void()> onSuccess, onFailure;
};

class JsonManager final : public game::JsonManagerApi {
 public:
  explicit JsonManager(JsonManagerDeps deps) : deps_(deps) {}

  void getServerTime(RequestCallback callback) override {
    start(ReplyForm::ServerTime, "get_server_time", {}, std::move(callback));
  }

  void getXMLVerison(RequestCallback callback, const HeaderValue& gameID, const HeaderValue& xmlVersion) override {
    // The server knows one programme; what the caller holds is not sent.
    start(ReplyForm::Programme, "compare_xml_version", {{"game_id", "1"}, {"xml_version", "1"}},
          std::move(callback));
  }

  void getPollResults(const HeaderValue& gameID, const HeaderValue& pollId, RequestCallback callback) override {
    start(ReplyForm::Poll, "get_poll_results", {{"game_id", gameID}, {"poll_event_id", pollId}},
          std::move(callback));
  }

  void addFacebookUser(const HeaderValue& facebook_id, const HeaderValue& attempt, const HeaderValue& device_id,
                       const HeaderValue& full_name, const std::optional<HeaderValue>& email,
                       const std::optional<HeaderValue>& address, const std::optional<HeaderValue>& phone,
                       const std::optional<HeaderValue>& onesignal_id, std::function<void()> onSuccess,
                       std::function<void()> onFailure) override {
    auto r = std::make_shared<Registration>();
    r->fields = {{"facebook_id", facebook_id},
                 {"attempt", attempt},
                 {"device_id", deps_.device ? deps_.device->deviceId() : std::string()},
                 {"full_name", full_name},
                 {"email", email.value_or("Unknown")},
                 {"address", address.value_or("Unknown")},
                 {"phone", phone.value_or("1")},
                 {"onesignal_id", onesignal_id.value_or("NoPush")}};
    r->onSuccess = std::move(onSuccess);
    r->onFailure = std::move(onFailure);
    sendRegistration(r);
  }

  void updateUserScore(const HeaderValue&, const HeaderValue&, const HeaderValue&, const HeaderValue&,
                       const HeaderValue&, std::int64_t) override {}

  void getFacebookScore(int, const std::vector<std::string>&, game::ReplyTextCallback,
                        game::DoneCallback failure) override {
    if (failure) deps_.loop.post(std::move(failure));
  }

 private:
  void start(ReplyForm form, const std::string& method, const Fields& fields, RequestCallback callback) {
    auto r = std::make_shared<ReadRequest>();
    r->form = form;
    r->loop = &deps_.loop;
    r->http = &deps_.http;
    r->storage = &deps_.storage;
    r->url = deps_.hostName + "/api.ashx?method=" + method;
    r->body = envelope(fields);
    r->eventsFile = deps_.eventsFile;
    // Unique among the requests alive at once.
    std::ostringstream name;
    name << deps_.eventsFile << "." << static_cast<const void*>(r.get()) << ".download";
    r->downloadFile = name.str();
    r->callback = std::move(callback);
    send(r);
  }

  void sendRegistration(const std::shared_ptr<Registration>& r) {
    engine::HttpRequest request;
    request.method = "POST";
    request.url = deps_.hostName + "/api.ashx?method=add_a_new_user_if_doesnt_exists_new_version";
    request.body = envelope(r->fields, true);
    // What the reply needs outlives this instance: the services and globals.
    JsonManagerDeps deps = deps_;
    deps_.http.request(std::move(request), [deps, r](const engine::HttpEvent& ev) {
      if (ev.isError) {
        engine::log("userListed listener error");
        if (r->onFailure) r->onFailure();
        return;
      }
      std::string result;
      auto reply = nlohmann::json::parse(ev.response, nullptr, false);
      if (reply.is_object() && reply.contains("body") && reply["body"].is_array() && !reply["body"].empty() &&
          reply["body"][0].is_object() && reply["body"][0].contains("result") && reply["body"][0]["result"].is_string())
        result = reply["body"][0]["result"].get<std::string>();
      engine::log("result = " + result);
      if (result == "OK") {
        if (r->onSuccess) r->onSuccess();
        return;
      }
      if (result != "new device id") {
        if (r->onFailure) r->onFailure();
        return;
      }
      deps.alertShown = true;
      const auto& t = *deps.strings;
      const std::string key = "Already_Registered_with_Other_Device";
      if (!deps.ui) return;
      deps.ui->showAlert(t.text(key, "title"), t.text(key, "body"), {t.text(key, "btn1"), t.text(key, "btn2")},
                         [deps, r](const engine::AlertEvent& a) {
                           if (a.index == 1) {
                             r->fields[1].second = "2";
                             JsonManager again(deps);
                             again.sendRegistration(r);
                           } else if (a.index == 2 && r->onFailure) {
                             r->onFailure();
                           }
                         });
    });
  }

  JsonManagerDeps deps_;
};

}  // namespace

SCRIPT_MAIN(G) {
  return std::make_shared<JsonManager>(JsonManagerDeps{
      .loop = *G.svc.loop,
      .http = *G.svc.http,
      .storage = *G.svc.storage,
      .hostName = G.hostName,
      .eventsFile = G.EVENTS_FILE_NAME,
      .device = G.svc.device,
      .ui = G.svc.ui,
      .strings = G.STRINGS,
      .alertShown = G.isGuest_AlertShown,
  });
}
