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
// Registration, answer sends and friends' high scores are sent once, never
// retried. Their replies:
// - a registration succeeds on "OK" only; "new device id" asks the user
//   whether to move the account here (yes: the same registration with
//   attempt "2"; no: the failure callback); any other reply, one that does
//   not decode, and a transport error call the failure callback. Each call
//   ends in one callback at most;
// - an answer is accepted on "OK"; "new device id" shows the device alert
//   once per run (the process-wide isGuest_AlertShown), whose yes re-binds
//   the account and sends the answer once more; any other refusal is logged;
//   a transport error shows the error screen;
// - high scores hand any reply over as text, a transport error goes to the
//   failure callback.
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

#include "engine/analytics.hpp"
#include "engine/device.hpp"
#include "engine/http.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/storage.hpp"
#include "engine/ui.hpp"
#include "game/StringTable.hpp"
#include "game/globals.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/script.hpp"
#include "jsonManager_more.hpp"

namespace {

using game::HeaderValue;
using game::RequestCallback;
using game::RequestResult;
using Fields = std::vector<std::pair<std::string, HeaderValue>>;

constexpr int kMaxTries = 6;
constexpr std::int64_t kRetryDelayMs = 1000;

using ojson = nlohmann::ordered_json;

std::string envelope(ojson header, ojson body = ojson::object()) {
  ojson j;
  j["header"] = std::move(header);
  j["body"] = std::move(body);
  // Bytes that are not UTF-8 go out as U+FFFD rather than failing the request.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ojson header(const Fields& fields) {
  ojson h = ojson::object();
  for (const auto& [name, value] : fields) h[name] = value.text();
  return h;
}

std::string envelope(const Fields& fields) { return envelope(header(fields)); }

engine::HttpRequest post(std::string url, std::string body) {
  engine::HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  return request;
}

// `result` of the reply's first `body` record; nothing when the reply does
// not have one as text.
std::optional<std::string> firstResult(const std::string& text) {
  auto reply = nlohmann::json::parse(text, nullptr, false);
  if (!reply.is_object()) return std::nullopt;
  auto body = reply.find("body");
  if (body == reply.end() || !body->is_array() || body->empty() || !(*body)[0].is_object()) return std::nullopt;
  auto result = (*body)[0].find("result");
  if (result == (*body)[0].end() || !result->is_string()) return std::nullopt;
  return result->get<std::string>();
}

// The game server's reply to a user bound to another device.
constexpr const char* kNewDevice = "new device id";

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
  engine::HttpRequest request = post(r->url, r->body);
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
  engine::Device* device;          // the platform's device identifier
  engine::NativeUi* ui;            // the device alert
  engine::Analytics* analytics;
  const std::shared_ptr<game::StringTable>& strings;         // STRINGS: the alert's texts
  const std::shared_ptr<game::SceneRouterApi>& router;       // SceneRouter: the error screen
  const std::shared_ptr<game::UserHandlerApi>& user;         // USER: the record a re-binding sends
  bool& alertShown;                // isGuest_AlertShown, shared by every instance
};

// Runs a callback once at most: the first run takes it.
void once(game::DoneCallback& callback) {
  if (auto c = std::move(callback)) {
    callback = nullptr;
    c();
  }
}

// The device alert: the texts of "Already_Registered_with_Other_Device";
// `onYes` for its first button, `onNo` for its second. Closed without a
// press, nothing runs.
void deviceAlert(const JsonManagerDeps& deps, std::function<void()> onYes, std::function<void()> onNo) {
  if (!deps.ui) return;
  static const std::string key = "Already_Registered_with_Other_Device";
  static const std::string none;
  auto text = [&](const char* sub) -> const std::string& { return deps.strings ? deps.strings->text(key, sub) : none; };
  deps.ui->showAlert(text("title"), text("body"), {text("btn1"), text("btn2")},
                     [onYes = std::move(onYes), onNo = std::move(onNo)](const engine::AlertEvent& e) {
                       if (e.index == 1 && onYes) onYes();
                       if (e.index == 2 && onNo) onNo();
                     });
}

// One registration, from its first send to its one callback; a move of the
// account to this device is the same registration sent again.
struct Registration {
  JsonManagerDeps deps;
  Fields fields;  // attempt is fields[1]
  game::DoneCallback success, failure;
};
using RegistrationPtr = std::shared_ptr<Registration>;

void sendRegistration(const RegistrationPtr& r) {
  ojson body{{"result", "OK"}};
  auto request = post(r->deps.hostName + "/api.ashx?method=add_a_new_user_if_doesnt_exists_new_version",
                      envelope(header(r->fields), std::move(body)));
  r->deps.http.request(std::move(request), [r](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    if (ev.isError) {
      engine::log("userListed listener error");
      once(r->failure);
      return;
    }
    auto result = firstResult(ev.response);
    engine::log("Registration result: " + result.value_or("(none)"));
    if (result == kNewDevice) {
      r->deps.alertShown = true;
      deviceAlert(
          r->deps,
          [r] {
            r->fields[1].second = "2";
            sendRegistration(r);
          },
          [r] { once(r->failure); });
    } else if (result == "OK") {
      if (r->deps.analytics) r->deps.analytics->logEvent("FACEBOOK> Login SUCCESSFULLY");
      once(r->success);
    } else {
      engine::log("Registration refused");
      once(r->failure);
    }
  });
}

// One answer as sent, kept for the re-binding's second send.
struct Answer {
  HeaderValue gameID, facebookID, deviceID, questionID, answer, score;
};

void sendAnswer(const JsonManagerDeps& deps, const Answer& a);

// Moves the player's account to this device, then sends the answer again.
void rebind(const JsonManagerDeps& deps, const Answer& a) {
  game::UserRecord none;
  game::UserRecord& record = deps.user ? deps.user->USER_INFO : none;
  if (!record.full_name) record.full_name = "";
  std::string pushId = "No Push";
  if (deps.user) {
    if (deps.user->oneSignalID.empty()) deps.user->oneSignalID = pushId;
    pushId = deps.user->oneSignalID;
  }
  auto opt = [](const std::optional<std::string>& v) {
    return v ? std::optional<HeaderValue>(*v) : std::nullopt;
  };
  auto r = std::make_shared<Registration>(Registration{
      deps,
      {{"facebook_id", a.facebookID},
       {"attempt", "2"},
       {"device_id", deps.device ? deps.device->deviceId() : std::string()},
       {"full_name", *record.full_name},
       {"email", opt(record.email).value_or("Unknown")},
       {"address", opt(record.email).value_or("Unknown")},
       {"phone", opt(record.phone).value_or("1")},
       {"onesignal_id", pushId}},
      [deps, a] { sendAnswer(deps, a); },
      [] { engine::log("ERROR: Cannot register user with new device. Do nothing."); }});
  sendRegistration(r);
}

void sendAnswer(const JsonManagerDeps& deps, const Answer& a) {
  Fields fields{{"game_id", a.gameID},     {"question_id", a.questionID}, {"facebook_id", a.facebookID},
                {"device_id", a.deviceID}, {"user_type", "1"},           {"answer", a.answer},
                {"score", a.score}};
  auto request = post(deps.hostName + "/api.ashx?method=insert_user_answer", envelope(fields));
  deps.http.request(std::move(request), [deps, a](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    if (ev.isError) {
      engine::log("Answer not sent: the game server cannot be reached");
      if (deps.router) {
        engine::SceneOptions options;
        options.effect = "fromBottom";
        options.time = 400;
        deps.router->gotoScene("scenes/errorScreen", options);
      }
      return;
    }
    auto result = firstResult(ev.response);
    if (result == "OK") return;
    if (result != kNewDevice) {
      engine::log("Answer refused: " + result.value_or("(no result)"));
      return;
    }
    if (deps.alertShown) return;
    deps.alertShown = true;
    deviceAlert(deps, [deps, a] { rebind(deps, a); }, {});
  });
}

class JsonManager final : public JsonManagerFurther {
 public:
  JsonManager(Globals& G, JsonManagerDeps deps) : JsonManagerFurther(G), deps_(deps) {}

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
                       const std::optional<HeaderValue>& onesignal_id, game::DoneCallback success,
                       game::DoneCallback failure) override {
    // The server binds the account to the device it is played on, whatever
    // the caller holds.
    auto r = std::make_shared<Registration>(Registration{
        deps_,
        {{"facebook_id", facebook_id},
         {"attempt", attempt},
         {"device_id", deps_.device ? deps_.device->deviceId() : std::string()},
         {"full_name", full_name},
         {"email", email.value_or("Unknown")},
         {"address", address.value_or("Unknown")},
         {"phone", phone.value_or("1")},
         {"onesignal_id", onesignal_id.value_or("NoPush")}},
        std::move(success),
        std::move(failure)});
    sendRegistration(r);
  }

  void updateUserScore(const HeaderValue& gameID, const HeaderValue& facebookID, const HeaderValue& deviceID,
                       const HeaderValue& questionID, const HeaderValue& answer, const HeaderValue& score) override {
    sendAnswer(deps_, Answer{gameID, facebookID, deviceID, questionID, answer, score});
  }

  void getFacebookScore(int scoreType, const std::vector<std::string>& facebookFriends,
                        game::ReplyTextCallback success, game::DoneCallback failure) override {
    ojson h = ojson::object();
    h["friends_list_type"] = HeaderValue(scoreType).text();
    h["friends_list"] = ojson::array();
    for (const auto& id : facebookFriends) h["friends_list"].push_back(id);
    auto request = post(deps_.hostName + "/api.ashx?method=get_facebook_friends_highscores", envelope(std::move(h)));
    deps_.http.request(std::move(request), [success = std::move(success), failure = std::move(failure)](
                                               const engine::HttpEvent& ev) mutable {
      if (ev.phase != engine::HttpEvent::Phase::Ended) return;
      if (ev.isError) {
        once(failure);
      } else if (auto s = std::move(success)) {
        success = nullptr;
        s(ev.response);
      }
    });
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

  JsonManagerDeps deps_;
};

}  // namespace

SCRIPT_MAIN(G) {
  return std::make_shared<JsonManager>(G, JsonManagerDeps{
      .loop = *G.svc.loop,
      .http = *G.svc.http,
      .storage = *G.svc.storage,
      .hostName = G.hostName,
      .eventsFile = G.EVENTS_FILE_NAME,
      .device = G.svc.device,
      .ui = G.svc.ui,
      .analytics = G.svc.analytics,
      .strings = G.STRINGS,
      .router = G.SceneRouter,
      .user = G.USER,
      .alertShown = G.isGuest_AlertShown,
  });
}
