// The game-server client's further operations. They share the protocol of
// the others: POST (the riddles: GET) to hostName + "/api.ashx?method=" +
// method with a compact {"header":{...},"body":{}} envelope, every header
// value a JSON string; only the reply's `body` is read.
//
// Beyond the bare protocol:
// - transport errors of the challenge requests are logged and end in the
//   callback (with no challenges), so that a caller never waits for ever;
// - a push notification is sent only with the push host, REST key and app
//   id set; the key goes out in the Authorization header only, never into a
//   log line;
// - a picture whose file name is not a plain token (game::isPlainId, with
//   one extension) is skipped with a log line: outside data never names a
//   path;
// - a picture download answered with an HTTP error status leaves no file,
//   so an error page never passes for a picture that is present;
// - a versus programme with an HTTP error status is a failed try, and the
//   last good programme stays until a try succeeds, as for the programme.
#include "jsonManager_more.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/http.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/scene.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"
#include "engine/ui.hpp"
#include "engine/xml.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/json_text.hpp"
#include "game/modules/SceneRouter.hpp"
#include "game/modules/fileHandler.hpp"

namespace {

using game::DoneCallback;
using game::HeaderValue;
using ojson = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, ojson>>;

// The count includes the first try, so a call that keeps failing makes six tries with five waits
// between them: at least 5000 ms pass before it gives up, plus the time the tries themselves take.
constexpr int kMaxTries = 6;
constexpr std::int64_t kRetryDelayMs = 1000;
constexpr const char* kLegacyUserFile = "USER_INFO.txt";
constexpr const char* kGenericVersusFile = "generic_versus_xml.xml";

// Field values are JSON values here, not HeaderValue, so that one field can be an array, as
// list_player_2 is. A single field challenge_id of "7" gives
// {"header":{"challenge_id":"7"},"body":{}}. A name given twice keeps its first place and takes
// the later value.
std::string envelope(const Fields& fields) {
  ojson j;
  j["header"] = ojson::object();
  for (const auto& [name, value] : fields) j["header"][name] = value;
  // Set explicitly, because a member left at its default would be written as null and not as {}.
  j["body"] = ojson::object();
  // With the default error handler, dump throws on text that is not UTF-8; this one writes U+FFFD
  // in place of the bad bytes, so a broken name cannot stop a request.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Turns the value into text first, so that a number goes out in quotes.
ojson str(const HeaderValue& v) { return v.text(); }

std::string apiUrl(const Globals& G, const std::string& method) { return G.hostName + "/api.ashx?method=" + method; }

engine::HttpRequest post(const Globals& G, const std::string& method, const Fields& fields) {
  engine::HttpRequest request;
  request.method = "POST";
  request.url = apiUrl(G, method);
  request.body = envelope(fields);
  return request;
}

// The reply's `body` array, or nothing.
std::optional<nlohmann::json> replyBody(const std::string& text) {
  // The `false` turns parse exceptions off: malformed text gives a discarded value, which is not
  // an object and so leaves by the next test.
  auto reply = nlohmann::json::parse(text, nullptr, false);
  if (!reply.is_object()) return std::nullopt;
  auto body = reply.find("body");
  if (body == reply.end() || !body->is_array()) return std::nullopt;
  // Returns a copy, since `reply` ends with this function.
  return *body;
}

// Callers compare the returned optional directly with a text. An empty one equals no text, so an
// unreadable reply fails every `==` test and passes every `!=` test.
std::optional<std::string> firstResult(const std::string& text) {
  auto body = replyBody(text);
  if (!body || body->empty() || !(*body)[0].is_object() || !(*body)[0].contains("result")) return std::nullopt;
  return game::memberText((*body)[0], "result");
}

// An empty effect leaves both effect and time at the defaults of SceneOptions; any other effect
// runs for 400. Without a router the call does nothing.
void showErrorScreen(Globals& G, const std::string& effect) {
  if (!G.SceneRouter) return;
  engine::SceneOptions options;
  options.effect = effect;
  if (!effect.empty()) options.time = 400;
  G.SceneRouter->gotoScene("scenes/errorScreen", options);
}

// Without a native UI nothing is shown and the listener never runs, so no step that must happen
// may depend on it. Listeners see the first button as index 1 and the second as index 2.
void alert(Globals& G, const std::string& title, const std::string& text, std::vector<std::string> buttons,
           engine::AlertListener listener = {}) {
  if (G.svc.ui) G.svc.ui->showAlert(title, text, std::move(buttons), std::move(listener));
}

// The two device alerts, each at most once per run (isGuest_AlertShown).
void unregisteredDeviceAlert(Globals& G) {
  // The flag is common to both alerts here and to the device alert of the other operations: once
  // one of them has set it, neither of these two appears again. It is set before the alert opens,
  // so a second refusal that arrives while the first alert is still open adds no other.
  if (G.isGuest_AlertShown) return;
  G.isGuest_AlertShown = true;
  alert(G, "מכשיר לא רשום", "נראה שישנו מכשיר אחר שרשום עם אותו פרופיל פייסבוק. האם תרצה לרשום מכשיר זה במקום?",
        {"הרשם", "לא כרגע"}, [&G](const engine::AlertEvent& a) {
          if (a.index == 1 && G.SceneRouter) G.SceneRouter->gotoScene("scenes/loginScreen");
          // Closing the alert without a press gives neither index, and then the user's state stays
          // as it was.
          if (a.index != 2) return;
          engine::log("TURNING USER TO GUEST");
          G.isGuest = true;
          // The record in memory is reset first and the stored file is deleted after it; with only
          // one of the two done, the details of the former user would remain in the other place.
          G.USER_INFO = LegacyUserInfo{};
          // The cast gives null when the script returns nothing or an object of another type. The
          // user is then still a guest, and only the file stays.
          auto files = std::dynamic_pointer_cast<game::FileHandlerApi>(
              G.deploy->runScript(G.ROOT_PATH + "modules/fileHandler" + SCRIPT_EXT, G.ROOT_DIR));
          if (files) files->deleteFile(kLegacyUserFile, engine::BaseDir::Documents);
        });
}

void otherDeviceAlert(Globals& G) {
  if (G.isGuest_AlertShown) return;
  G.isGuest_AlertShown = true;
  alert(G, "מכשיר שונה", "המערכת זיהתה שאת/ה רשומ/ה עם מכשיר אחר. האם תרצה/י להירשם או להמשיך כאורח?",
        {"הירשם", "המשך כאורח"}, [&G](const engine::AlertEvent& a) {
          if (a.index == 1 && G.SceneRouter) G.SceneRouter->gotoScene("scenes/loginScreen");
        });
}

// A read with the retry rule: each try that ends in a transport error is
// sent again 1000 ms later, and the sixth ends the call.
struct Retrying {
  // The record belongs to the callbacks and timers that hold it, so a call needs no owner. The
  // loop is a plain pointer and must outlive every pending retry.
  engine::Loop* loop = nullptr;
  int transportErrors = 0;
  // Receives the record as an argument instead of capturing it. A capture would make the record
  // own itself through this member, and it would not be freed until the member is cleared.
  std::function<void(const std::shared_ptr<Retrying>&)> send;  // one try
  std::function<void()> giveUp;

  // Makes the first try before it returns. From then on `send` has to do one of two things when a
  // try ends: call failed(), or clear r->send and deliver the result.
  static void start(engine::Loop& loop, std::function<void(const std::shared_ptr<Retrying>&)> send,
                    std::function<void()> giveUp) {
    auto r = std::make_shared<Retrying>();
    r->loop = &loop;
    r->send = std::move(send);
    r->giveUp = std::move(giveUp);
    r->send(r);
  }
  // Failures one to five bring the count to 1 to 5 and set a timer each; the sixth makes 6 >= 6
  // true and ends the call. Callers decide what counts as a failure, and may pass HTTP error
  // statuses here too.
  static void failed(const std::shared_ptr<Retrying>& r) {
    if (++r->transportErrors >= kMaxTries) {
      // Taking giveUp out and clearing send lets the record drop what the two closures hold before
      // the caller's code runs.
      auto giveUp = std::move(r->giveUp);
      r->send = nullptr;
      if (giveUp) giveUp();
      return;
    }
    // Between two tries the timer's copy of `r` is what keeps the record alive. An empty `send`
    // means the call has ended, so a late timer does nothing.
    r->loop->after(kRetryDelayMs, [r] {
      if (r->send) r->send(r);
    });
  }
};

// A riddle request by GET, no body, with the retry rule.
void getRiddles(Globals& G, const std::string& method, std::function<void(const std::string& reply)> onReply,
                std::function<void()> giveUp) {
  // Address and client are read once, so a later change of hostName does not reach the retries of
  // a call already under way.
  std::string url = apiUrl(G, method);
  engine::Http* http = G.svc.http;
  Retrying::start(
      *G.svc.loop,
      [url, http, onReply](const std::shared_ptr<Retrying>& r) {
        engine::HttpRequest request;
        request.url = url;
        http->request(std::move(request), [r, onReply](const engine::HttpEvent& ev) {
          // Events before the end are passed over; otherwise a single try could be taken for
          // finished more than once.
          if (ev.phase != engine::HttpEvent::Phase::Ended) return;
          if (ev.isError) {
            Retrying::failed(r);
            return;
          }
          // Only transport errors are tried again here. A reply with an HTTP error status also
          // ends the call and goes to onReply, which has to cope with text that is not the
          // expected JSON.
          r->send = nullptr;
          onReply(ev.response);
        });
      },
      std::move(giveUp));
}

// A riddle record; nothing without a `riddleTime` of the ASP.NET date form
// ("/Date(" + milliseconds + ")/").
std::optional<::QuestionInfo> riddle(const nlohmann::json& record) {
  if (!record.is_object() || !record.contains("riddleTime")) return std::nullopt;
  std::string time = game::memberText(record, "riddleTime");
  ::QuestionInfo q;
  // Cuts the 6 characters of "/Date(" in front and 5 at the end: the ")/" and the last three
  // digits, which turns milliseconds into whole seconds. "/Date(1400000000000)/" has 21
  // characters, so 10 are taken from position 6: "1400000000". A text of 11 characters or fewer
  // gives an empty time.
  q.questionTime = time.size() > 11 ? time.substr(6, time.size() - 11) : std::string();
  q.id = game::memberText(record, "id");
  q.rightAnswer = game::memberText(record, "rightAnswer");
  q.duration = game::memberText(record, "duration");
  return q;
}

// --- push notifications ---

struct PushAccount {
  std::string host, appId;
  engine::Secret restApiKey;
  // All three parts are needed. A default account has none of them, which is how pushAccount
  // reports that there are no settings.
  bool usable() const { return !host.empty() && !appId.empty() && !restApiKey.empty(); }
};

// The host and key serve every region; the app id is Israel's or, for the
// other regions, the Latin-American one.
PushAccount pushAccount(const Globals& G) {
  PushAccount a;
  if (!G.svc.settings) return a;
  const auto& s = *G.svc.settings;
  a.host = s.getString("push.host");
  a.restApiKey = s.secret("push.restApiKey");
  // The || binds tighter than the ?:, so an empty region counts as "IL" and any other value
  // becomes "AR". The key read next is then "regions.IL.pushAppId" or "regions.AR.pushAppId".
  const std::string region = G.REGION.empty() || G.REGION == "IL" ? "IL" : "AR";
  a.appId = s.getString("regions." + region + ".pushAppId");
  return a;
}

std::string challengeText(const Globals& G) {
  if (!G.EXTERNAL_XML) return {};
  return G.EXTERNAL_XML->root().child("YouBeenChallenged_Push").text();
}

// Posts one notification; `done` gets whether the service accepted it and
// its reply (null when none came or it was not JSON).
void postPush(Globals& G, const std::vector<std::string>& playerIds,
              std::function<void(bool ok, const nlohmann::json& reply)> done) {
  PushAccount account = pushAccount(G);
  if (!account.usable()) {
    engine::log("Push notification not sent: the push host, REST key or app id is not set");
    // Goes through the loop instead of calling `done` here, so that it does not run inside the
    // caller's own call to postPush.
    G.svc.loop->post([done] { done(false, nullptr); });
    return;
  }
  ojson body;
  body["app_id"] = account.appId;
  body["include_player_ids"] = playerIds;
  // A braced list of name and value pairs becomes a JSON object, so this is {"Test":"Test data"}
  // and `contents` below is {"en":"..."}.
  body["data"] = {{"Test", "Test data"}};
  body["contents"] = {{"en", challengeText(G)}};
  engine::HttpRequest request;
  request.method = "POST";
  request.url = account.host + "/api/v1/notifications";
  request.headers = {{"Content-Type", "application/json; charset=utf-8"},
                     {"Authorization", "Basic " + account.restApiKey.reveal()}};
  request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  G.svc.http->request(std::move(request), [done](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    auto reply = ev.isError ? nlohmann::json() : nlohmann::json::parse(ev.response, nullptr, false);
    // Callers test the reply or write it to the log, so text that is not JSON is handed over as
    // null, the same as no reply.
    if (reply.is_discarded()) reply = nullptr;
    // A status below 400 is not enough: a reply with an `errors` member counts as refused, and so
    // does one that is not an object.
    const bool ok = !ev.isError && ev.status < 400 && reply.is_object() && !reply.contains("errors");
    done(ok, reply);
  });
}

// --- picture downloads ---

// A file name from outside data: a plain token with at most one extension.
bool plainFileName(const std::string& name) {
  // Splits at the last dot: "logo.png" is tested as "logo" and "png". For "a.b.png" the first part
  // is "a.b", so the limit of one extension rests on isPlainId refusing a dot.
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return game::isPlainId(name);
  return game::isPlainId(std::string_view(name).substr(0, dot)) && game::isPlainId(std::string_view(name).substr(dot + 1));
}

struct Picture {
  std::string url, fileName;
  // Last and with a default, so that entries built from only an address and a name, as in
  // addEntries, are fetched only when absent.
  bool always = false;  // downloaded even when present
};

// Starts every download at once; the callback runs when all have ended, or
// at once when none is needed.
void downloadPictures(Globals& G, const std::vector<Picture>& pictures, DoneCallback callback) {
  struct Count {
    std::size_t started = 0, ended = 0;
    DoneCallback callback;
  };
  auto count = std::make_shared<Count>();
  count->callback = std::move(callback);
  // Points into the caller's vector, which is enough because the pointers are used only before
  // this function returns. The download callbacks run later and carry their own copy of the file
  // name.
  std::vector<const Picture*> needed;
  for (const auto& p : pictures) {
    if (!plainFileName(p.fileName)) {
      engine::log("Picture skipped: its file name is not a plain name");
      continue;
    }
    if (!p.always) {
      auto path = G.svc.storage->pathFor(engine::BaseDir::Temporary, p.fileName);
      std::error_code ec;
      // A file counts as present when it is a regular file that opens; its content is not looked
      // at. A name without a usable path falls through to the download.
      if (path && std::filesystem::is_regular_file(*path, ec) && std::ifstream(*path).is_open()) continue;
      engine::log("The file " + p.fileName + " does NOT exists");
    }
    needed.push_back(&p);
  }
  // Fixed before the first download starts. If it were counted up inside the loop, an early end
  // could make both counts equal, 1 and 1, while other pictures were still to be started.
  count->started = needed.size();
  // With no download there is no event to reach the count below, so the callback has to run here,
  // before this function returns.
  if (needed.empty()) {
    if (count->callback) count->callback();
    return;
  }
  for (const Picture* p : needed) {
    engine::HttpRequest request;
    request.url = p->url;
    engine::Storage* storage = G.svc.storage;
    G.svc.http->download(std::move(request), engine::BaseDir::Temporary, p->fileName,
                         [count, storage, file = p->fileName](const engine::HttpEvent& ev) {
                           if (ev.phase != engine::HttpEvent::Phase::Ended) return;
                           // An error page is no picture: it must not pass for one later.
                           if (!ev.isError && ev.status >= 400) storage->remove(engine::BaseDir::Temporary, file);
                           // Failed downloads count as ended too: the callback means that nothing
                           // is pending any more, not that every picture is there.
                           if (++count->ended == count->started && count->callback) count->callback();
                         });
  }
}

// A node's pictures as child elements imgUrl and fileName.
void addEntries(std::vector<Picture>& out, const engine::XmlNodes& nodes) {
  for (auto n : nodes) out.push_back({n.child("imgUrl").text(), n.child("fileName").text()});
}

// The first two Artist elements: their Element pictures, then, for the
// versus document, the two profile pictures of each.
std::vector<Picture> artistPictures(engine::XmlNode parent, bool withProfiles) {
  std::vector<Picture> out;
  int taken = 0;
  for (auto artist : parent.children("Artist")) {
    // The test uses the count before this element: the first two see 0 and 1, the third sees 2 and
    // ends the loop.
    if (taken++ == 2) break;
    for (auto e : artist.children("Element"))
      out.push_back({e.attribute("ImageUrl").value_or(""), e.attribute("ImageId").value_or("") + ".png"});
    if (withProfiles && artist.attribute("ArtistName")) {
      const std::string id = artist.attribute("Id").value_or("");
      // The id is tested by itself because downloadPictures sees only the joined name, such as
      // "7profile1.png" for id 7. A refused id drops both profile pictures; the Element pictures
      // already added stay.
      if (!game::isPlainId(id)) {
        engine::log("Picture skipped: its file name is not a plain name");
        continue;
      }
      out.push_back({artist.attribute("ImgeUrl").value_or(""), id + "profile1.png", true});
      out.push_back({artist.attribute("ProfileImgeUrl").value_or(""), id + "profile2.png", true});
    }
  }
  return out;
}

}  // namespace

void JsonManagerFurther::getQuestion(game::QuestionCallback callback) {
  // Both closures below need the one callback, and the reply closure is copied into each try, so
  // they share it through a pointer. Only one of the two runs for a call.
  auto cb = std::make_shared<game::QuestionCallback>(std::move(callback));
  getRiddles(
      G_, "GetCurrentRiddle",
      [cb](const std::string& reply) {
        game::QuestionResult res;
        // True says that a reply came, not that there is a riddle: with no `body` array, an empty
        // one or a first record without a time, `question` stays empty.
        res.result = true;
        auto body = replyBody(reply);
        if (body && !body->empty()) res.question = riddle((*body)[0]);
        if (*cb) (*cb)(res);
      },
      [cb] {
        if (*cb) (*cb)(game::QuestionResult{});
      });
}

void JsonManagerFurther::getQuestions(game::RequestCallback callback) {
  auto cb = std::make_shared<game::RequestCallback>(std::move(callback));
  Globals* G = &G_;
  getRiddles(
      G_, "GetAllRiddles",
      [cb, G](const std::string& reply) {
        auto body = replyBody(reply);
        // The first record decides. When it is no riddle, G->questions keeps its former list, and
        // the caller still gets `result` true.
        if (body && !body->empty() && riddle((*body)[0])) {
          std::vector<::QuestionInfo> questions;
          std::optional<std::string> appID;
          for (const auto& record : *body) {
            std::string id = game::memberText(record, "appID");
            // Takes only the leading run of records with one appID: with 5, 5, 7, 5 the first two
            // are kept and the last is not reached. Inside the run, a record without a riddleTime
            // is left out.
            if (appID && id != *appID) break;
            appID = id;
            engine::log("appID = " + id);
            auto q = riddle(record);
            if (q) questions.push_back(std::move(*q));
          }
          G->questions = std::move(questions);
        }
        game::RequestResult res;
        res.result = true;
        if (*cb) (*cb)(res);
      },
      [cb] {
        if (*cb) (*cb)(game::RequestResult{});
      });
}

void JsonManagerFurther::inputDeatailes(const HeaderValue& facebookID, const HeaderValue& fullName,
                                        const HeaderValue& phone, const HeaderValue& age) {
  // The [&G] below refers to the Globals object itself, not to this local name, so the callback
  // may run after the function has returned. The Globals must live until then; the same holds for
  // the other requests here.
  Globals& G = G_;
  auto request = post(G, "insert_user_answer",
                      {{"userFbId", str(facebookID)},
                       {"username", "username"},
                       {"usernameLogin", "false"},
                       {"fullName", str(fullName)},
                       {"phone", str(phone)},
                       {"age", str(age)}});
  G.svc.http->request(std::move(request), [&G](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    if (ev.isError) {
      showErrorScreen(G, "fromBottom");
      return;
    }
    alert(G, "פרטים", "הפרטים נוספו בהצלחה", {"OK"});
  });
}

void JsonManagerFurther::insert_user_answer_and_vote(const HeaderValue& game_id, const HeaderValue& facebook_id,
                                                     const HeaderValue& DeviceID, const HeaderValue& score,
                                                     const HeaderValue& user_type, const HeaderValue& vote_for,
                                                     DoneCallback callback) {
  Globals& G = G_;
  // Worked out before the request, because it decides what the reply does. For vote "3" the
  // callback runs on an "ok" reply and also on a transport error; for other votes it does not run,
  // and a transport error opens the error screen.
  const bool vote3 = vote_for.text() == "3";
  auto request = post(G, "insert_user_answer_and_vote",
                      {{"game_id", str(game_id)},
                       {"facebook_id", str(facebook_id)},
                       {"device_id", str(DeviceID)},
                       {"vote_for", str(vote_for)},
                       {"user_type", str(user_type)},
                       {"score", str(score)}});
  G.svc.http->request(std::move(request), [&G, vote3, callback](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    if (ev.isError) {
      if (vote3) {
        engine::log("WRITE AN UPDATE FILE IN ORDER TO UPDATE");
        if (callback) callback();
      } else {
        showErrorScreen(G, "");
      }
      return;
    }
    auto result = firstResult(ev.response);
    if (!vote3) engine::log("LIVE VOTE AND SCORE SENT...");
    if (result == "wrong_device") unregisteredDeviceAlert(G);
    // The word is lower-case "ok" here, while other operations look for "OK"; the comparison is
    // case-sensitive.
    if (vote3 && result == "ok" && callback) callback();
  });
}

void JsonManagerFurther::sendUserInfo(const std::optional<std::string>& newPhone,
                                      const std::optional<std::string>& newEmail, DoneCallback callback) {
  const auto& u = G_.USER_INFO;
  engine::log("SENDING TO SERVER:");
  engine::log("fbID = " + u.fbID);
  engine::log("full_name = " + u.full_name);
  // Personal data stays out of log lines: only whether each value is there.
  auto given = [](const std::string& v) { return v.empty() ? std::string("(none)") : std::string("(given)"); };
  engine::log("email = " + given(newEmail.value_or(u.email)));
  engine::log("phone = " + given(newPhone.value_or(u.phone)));
  if (callback) callback();
}

void JsonManagerFurther::getXML_versus_Verison(game::RequestCallback callback, const HeaderValue& gameID,
                                               const HeaderValue& xmlVersion) {
  Globals* G = &G_;
  // Copied, so that all tries and the final rename use the name that was set when the call began.
  const std::string eventsFile = G->EVENTS_FILE_NAME;
  auto cb = std::make_shared<game::RequestCallback>(std::move(callback));
  // Shared for two reasons: each try sends a copy of it, and its address stays taken while the
  // call lives, which makes the temporary name below unique among calls under way.
  auto request = std::make_shared<engine::HttpRequest>(
      post(*G, "compare_xml_vs_version", {{"game_id", str(gameID)}, {"xml_version", str(xmlVersion)}}));
  std::ostringstream name;
  name << eventsFile << "." << static_cast<const void*>(request.get()) << ".versus.download";
  const std::string downloadFile = name.str();
  Retrying::start(
      *G->svc.loop,
      [G, cb, request, eventsFile, downloadFile](const std::shared_ptr<Retrying>& r) {
        auto& storage = *G->svc.storage;
        G->svc.http->download(
            *request, engine::BaseDir::Documents, downloadFile,
            [G, r, cb, eventsFile, downloadFile, &storage](const engine::HttpEvent& ev) {
              if (ev.phase != engine::HttpEvent::Phase::Ended) return;
              if (ev.isError || ev.status >= 400) {
                // Clears what the failed try left under the temporary name before the next try
                // writes to the same name.
                storage.remove(engine::BaseDir::Documents, downloadFile);
                Retrying::failed(r);
                return;
              }
              r->send = nullptr;
              // The target is the file that the ordinary programme uses as well, so a versus
              // programme takes its place. A failed rename is not tried again; it ends the call
              // with `result` false.
              bool stored = storage.rename(engine::BaseDir::Documents, downloadFile, eventsFile);
              if (!stored) storage.remove(engine::BaseDir::Documents, downloadFile);
              auto path = storage.pathFor(engine::BaseDir::Documents, eventsFile);
              game::RequestResult res;
              res.result = stored && path && std::ifstream(*path).is_open();
              if (!res.result) engine::log("File does not exist!");
              if (*cb) (*cb)(res);
            });
      },
      [cb] {
        if (*cb) (*cb)(game::RequestResult{});
      });
}

void JsonManagerFurther::addOrRemoveFromOpponent(const HeaderValue& gameID, const HeaderValue& addOrRemove,
                                                 const HeaderValue& percentage, const HeaderValue& artist_number,
                                                 const HeaderValue& facebook_id) {
  Globals& G = G_;
  auto request = post(G, "add_subtract_to_opponent",
                      {{"game_id", str(gameID)},
                       {"type", str(addOrRemove)},
                       {"percentage", str(percentage)},
                       {"artist_number", str(artist_number)},
                       {"facebook_id", str(facebook_id)}});
  G.svc.http->request(std::move(request), [&G](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    if (ev.isError) {
      showErrorScreen(G, "fromBottom");
      return;
    }
    // Everything other than "OK" leads to the alert, a reply without a readable result included.
    if (firstResult(ev.response) != "OK") otherDeviceAlert(G);
  });
}

void JsonManagerFurther::sendOnesignalPushTouser(const std::string& _onesignalID) {
  Globals& G = G_;
  // When the push account is incomplete this still runs, with false and null: the log line reads
  // "null" and the alert says the post was not OK.
  postPush(G, {_onesignalID}, [&G](bool ok, const nlohmann::json& reply) {
    engine::log(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    alert(G, "DEBUG", ok ? "POST OK!!!" : "POST NOT OK!!!", {"OK"});
  });
}

void JsonManagerFurther::challenge_fb_friends(const HeaderValue& challenger_id,
                                              const std::vector<std::string>& challengee_list,
                                              const HeaderValue& challenge_id, const HeaderValue& score,
                                              DoneCallback callback) {
  // Two requests in sequence: the game server stores the challenge and answers with the push ids
  // of the challenged players, then one notification goes to all of them. The callback runs once
  // on each path: after a transport error, when there are no ids, or after the push, whatever came
  // of it.
  Globals& G = G_;
  auto request = post(G, "add_new_challenge",
                      {{"player_1", str(challenger_id)},
                       {"list_player_2", challengee_list},
                       {"score", str(score)},
                       {"interaction_id", str(challenge_id)}});
  G.svc.http->request(std::move(request), [&G, callback](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    if (ev.isError) {
      engine::log("Challenge not sent: the game server cannot be reached");
      if (callback) callback();
      return;
    }
    std::vector<std::string> ids;
    if (auto body = replyBody(ev.response))
      for (const auto& record : *body)
        if (auto id = game::memberText(record, "onesignal_id"); !id.empty()) ids.push_back(id);
    if (ids.empty()) {
      engine::log("Challenge sent; none of the challenged players has a push id");
      if (callback) callback();
      return;
    }
    postPush(G, ids, [callback](bool, const nlohmann::json& reply) {
      if (reply.is_object())
        for (const auto& [name, value] : reply.items())
          engine::log(name + " = " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      else
        engine::log("Push notification: no reply");
      if (callback) callback();
    });
  });
}

void JsonManagerFurther::getAllChallenges(game::ChallengesCallback callback) {
  Globals& G = G_;
  auto request = post(G, "get_all_challenges", {{"facebook_id", G.USER_INFO.fbID}});
  G.svc.http->request(std::move(request), [callback](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    // Records are filled by position, so the order of the memberText calls must follow the members
    // of ChallengeRecord. The list stays empty after a transport error and after a reply without a
    // `body` array, and the callback cannot tell these from having no challenges.
    std::vector<game::ChallengeRecord> challenges;
    if (ev.isError) engine::log("Challenges not read: the game server cannot be reached");
    if (auto body = ev.isError ? std::nullopt : replyBody(ev.response))
      for (const auto& r : *body)
        challenges.push_back({game::memberText(r, "id"), game::memberText(r, "update_time"), game::memberText(r, "player_1_id"),
                              game::memberText(r, "full_name_1"), game::memberText(r, "score_1"), game::memberText(r, "player_2_id"),
                              game::memberText(r, "full_name_2"), game::memberText(r, "score_2"), game::memberText(r, "interaction_id"),
                              game::memberText(r, "onesignal_id")});
    if (callback) callback(challenges);
  });
}

void JsonManagerFurther::deleteChallenge(const HeaderValue& id, DoneCallback callback) {
  Globals& G = G_;
  auto request = post(G, "delete_challenge", {{"challenge_id", str(id)}, {"facebook_id", G.USER_INFO.fbID}});
  G.svc.http->request(std::move(request), [callback](const engine::HttpEvent& ev) {
    if (ev.phase != engine::HttpEvent::Phase::Ended) return;
    engine::log(ev.isError ? "Challenge not deleted: the game server cannot be reached" : ev.response);
    // Runs after a transport error as well as after any reply, with nothing to tell the caller
    // which it was.
    if (callback) callback();
  });
}

void JsonManagerFurther::downloadResManager(DoneCallback callback) {
  if (!G_.EXTERNAL_XML) {
    alert(G_, "ERROR", "Something went wrong. jsonManager (line 14)", {"OK"});
    return;
  }
  engine::XmlNode root = G_.EXTERNAL_XML->root();
  std::vector<Picture> pictures;
  // These elements are pictures themselves, as are RunningBanner and VorelloEndGameImage; the
  // other names are lists whose child elements are the pictures. All go into one vector, so that
  // the callback runs once, after the last of them.
  addEntries(pictures, root.children("splashScreen"));
  for (const char* list : {"mainMenuButtons", "zqvMenuButtons", "versusMenuButtons"})
    for (auto n : root.children(list)) addEntries(pictures, n.children("button"));
  for (auto n : root.children("BannersList")) addEntries(pictures, n.children("banner"));
  for (const char* list : {"whatsNewImages", "instructionsForVorello"})
    for (auto n : root.children(list)) addEntries(pictures, n.children("Image"));
  addEntries(pictures, root.children("RunningBanner"));
  addEntries(pictures, root.children("VorelloEndGameImage"));
  downloadPictures(G_, pictures, std::move(callback));
}

void JsonManagerFurther::download_VERSUS_ResManager(DoneCallback callback) {
  // No document means no pictures to wait for, so the caller goes on at once.
  if (!G_.VERSUS_XML) {
    if (callback) callback();
    return;
  }
  downloadPictures(G_, artistPictures(G_.VERSUS_XML->root(), true), std::move(callback));
}

void JsonManagerFurther::download_generic_VERSUS_ResManager(DoneCallback callback) {
  auto doc = engine::XmlDocument::load(*G_.svc.storage, engine::BaseDir::Documents, kGenericVersusFile);
  // A missing or unreadable file and a document without a Game element both end as an empty node,
  // so one test covers them. The node belongs to `doc`, which lives until this function returns;
  // artistPictures copies the texts out, so the downloads do not need the document.
  engine::XmlNode game = doc ? doc->root().child("Game") : engine::XmlNode();
  if (!game) {
    engine::log(std::string("No versus game in ") + kGenericVersusFile);
    if (callback) callback();
    return;
  }
  downloadPictures(G_, artistPictures(game, false), std::move(callback));
}
