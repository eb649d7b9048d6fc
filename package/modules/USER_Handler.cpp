// The user session on the engine's social client. Every client operation is
// started with its own callback, so a reply reaches the step that asked for
// it and no other; a step that has ended ignores whatever comes later.
//
// Beyond the bare sign-in:
// - each sign-in (and each sign-out, update and friends reload) ends once:
//   the first outcome wins, later events are dropped;
// - the e-mail request answered with `id` alone (the e-mail permission was
//   declined) counts as done, without an e-mail;
// - a graph reply that does not decode, an error reply, or the last of the
//   three replies arriving without all three parts gathered ends the
//   sign-in as a failure instead of leaving it open;
// - a user file that does not decode, or holds no usable fbID, starts a
//   guest (the file is removed);
// - an id names a picture file only when it is a plain token; a picture is
//   kept only when the reply was a successful image.
// Log lines never carry the user's data or the session's token.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/analytics.hpp"
#include "engine/device.hpp"
#include "engine/http.hpp"
#include "engine/lifetime.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/settings.hpp"
#include "engine/social.hpp"
#include "engine/storage.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/modules/USER_Handler.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/modules/jsonManager.hpp"
#include "game/picture_file.hpp"
#include "game/script.hpp"

namespace {

using engine::BaseDir;
using engine::SocialEvent;
using game::UserCallback;
using game::UserRecord;

constexpr const char* kLegacyUserFile = "USER_INFO.txt";
constexpr const char* kUserFileSuffix = "_USER_INFO.txt";
constexpr const char* kClientMarkerFile = "Facebook_init.txt";
constexpr const char* kClientMarkerText = "Facebook_initialized";
constexpr int kProfilePicAttempts = 6;
constexpr std::int64_t kProfilePicRetryMs = 300;

// The pair of callbacks of one operation: whichever is called first runs,
// once; every later call does nothing.
struct Ending {
  UserCallback onSuccess, onFailure;
  bool ended = false;
  void success() { end(onSuccess); }
  void failure() { end(onFailure); }
  void end(UserCallback& which) {
    if (ended) return;
    ended = true;
    auto run = std::move(which);
    onSuccess = nullptr;
    onFailure = nullptr;
    if (run) run();
  }
};
using EndingPtr = std::shared_ptr<Ending>;

EndingPtr ending(UserCallback onSuccess, UserCallback onFailure) {
  auto e = std::make_shared<Ending>();
  e->onSuccess = std::move(onSuccess);
  e->onFailure = std::move(onFailure);
  return e;
}

// Runs once, whatever calls it.
UserCallback onceOnly(UserCallback callback) {
  auto e = ending(std::move(callback), nullptr);
  return [e] { e->success(); };
}

std::optional<std::string> textMember(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
  return std::nullopt;
}

std::vector<FriendInfo> friendsFrom(const nlohmann::json& data) {
  std::vector<FriendInfo> out;
  if (!data.is_array()) return out;
  for (const auto& f : data) {
    if (!f.is_object()) continue;
    out.push_back({textMember(f, "id").value_or(""), textMember(f, "name").value_or("")});
  }
  return out;
}

nlohmann::json recordToJson(const UserRecord& r) {
  nlohmann::json j = nlohmann::json::object();
  if (r.fbID) j["fbID"] = *r.fbID;
  if (r.full_name) j["full_name"] = *r.full_name;
  if (r.email) j["email"] = *r.email;
  if (r.phone) j["phone"] = *r.phone;
  j["friends"] = nlohmann::json::array();
  for (const auto& f : r.friends) j["friends"].push_back({{"id", f.id}, {"name", f.name}});
  return j;
}

// A stored record, or nothing when it holds no usable user.
std::optional<UserRecord> recordFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  UserRecord r;
  r.fbID = textMember(j, "fbID");
  if (!r.fbID || !game::isPlainId(*r.fbID)) return std::nullopt;
  r.full_name = textMember(j, "full_name");
  r.email = textMember(j, "email");
  r.phone = textMember(j, "phone");
  if (auto f = j.find("friends"); f != j.end()) r.friends = friendsFrom(*f);
  return r;
}

struct UserHandlerDeps {
  engine::Social& social;
  engine::Loop& loop;                  // the picture retry delay
  engine::Http& http;                  // pictures
  engine::Storage& storage;            // a downloaded picture is checked before it is kept
  engine::Analytics* analytics;        // may be absent
  std::shared_ptr<game::FileHandlerApi> files;
  std::shared_ptr<game::JsonManagerApi> json;
  std::string graphBase;               // ends in "/"
  bool revokeAtSignOut;                // Android withdraws the permissions at sign-out
  const std::string& REGION;
  const std::string& DEFAULT_REGION;
  const std::vector<std::vector<std::string>>& Regions;
};

// One sign-in's gathering of the three graph replies.
struct Gathering {
  bool me = false, email = false, friends = false;
  int replies = 0;
  bool registering = false;
};

class UserHandler final : public game::UserHandlerApi {
 public:
  explicit UserHandler(UserHandlerDeps deps) : deps_(std::move(deps)) {}

  void Init(UserCallback callback) override {
    FIX_LEGACY_MODULE();
    if (files().DoesFileExist(kClientMarkerFile, BaseDir::Documents)) didFacebookInitialized = true;
    if (files().DoesFileExist(userFile_, BaseDir::Documents))
      START_USER_as_NOT_Guest(std::move(callback));
    else
      START_USER_as_Guest(std::move(callback));
  }

  void LOGIN(UserCallback onSuccess, UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    LOGOUT_FROM_OTHER_REGIONS_BEFORE_LOGIN(e);
  }

  void LOG_OUT(UserCallback onSuccess, UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    auto self = guard();
    // Only the sign-out's own event completes it; the revocation's reply is
    // not waited for.
    if (deps_.revokeAtSignOut) deps_.social.request("me/permissions", "DELETE", {}, [](const SocialEvent&) {});
    deps_.social.logout([self, e](const SocialEvent& ev) {
      if (ev.isError) return e->failure();
      auto* me = self.get();
      if (!me) return;
      me->START_USER_as_Guest([e] { e->success(); });
    });
  }

  void UPDATE_USER_INFO(const UserRecord& record, UserCallback onSuccess, UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    auto self = guard();
    CALL_SERVER_TO_ADD_USER(
        record,
        [self, record, e] {
          auto* me = self.get();
          if (!me) return;
          me->isGuest = false;
          me->USER_INFO = record;
          me->storeUser();
          e->success();
        },
        [e] { e->failure(); });
  }

  void Refresh_Friends(UserCallback onSuccess, UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    auto self = guard();
    deps_.social.request("me/friends", "GET", {}, [self, e](const SocialEvent& ev) {
      auto* me = self.get();
      if (!me) return;
      auto reply = nlohmann::json::parse(ev.response, nullptr, false);
      if (ev.isError || !reply.is_object() || !reply.contains("data") || !reply["data"].is_array()) {
        engine::log("ERROR: friends could not be reloaded (" + replyFields(ev) + ")");
        return e->failure();
      }
      me->USER_INFO.friends = friendsFrom(reply["data"]);
      e->success();
    });
  }

  void DOWNLOAD_PROFILE_PIC(UserCallback callback) override {
    auto done = onceOnly(std::move(callback));
    const std::string id = USER_INFO.fbID.value_or("");
    if (!game::isPlainId(id)) {
      engine::log("Profile picture skipped: the user's id cannot name a file");
      return done();
    }
    if (files().DoesFileExist(id + ".jpg", BaseDir::Temporary)) return done();
    downloadProfilePic(id, 1, done);
  }

  void DOWNLOAD_FRIENDS_PICS(UserCallback callback) override {
    auto done = onceOnly(std::move(callback));
    const auto friends = USER_INFO.friends;
    if (friends.empty()) return done();
    auto count = std::make_shared<std::size_t>(0);
    const std::size_t total = friends.size();
    auto oneDone = [count, total, done] {
      if (++*count == total) done();
    };
    for (const auto& f : friends) {
      if (!game::isPlainId(f.id)) {
        engine::log("Friend's picture skipped: the friend's id cannot name a file");
        oneDone();
      } else if (files().DoesFileExist(f.id + ".jpg", BaseDir::Temporary)) {
        oneDone();
      } else {
        downloadPicture(f.id, [oneDone, done](bool ok) { ok ? oneDone() : done(); });
      }
    }
  }

  void CALL_SERVER_TO_ADD_USER(const std::optional<UserRecord>& record, UserCallback onSuccess,
                               UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    const UserRecord& r = record ? *record : USER_INFO;
    auto opt = [](const std::optional<std::string>& v) -> std::optional<game::HeaderValue> {
      if (!v) return std::nullopt;
      return game::HeaderValue(*v);
    };
    // The client sends the platform's device id itself; the argument is a
    // placeholder.
    deps_.json->addFacebookUser(r.fbID.value_or(""), 1, "device", r.full_name.value_or(""), opt(r.email),
                                opt(r.email), opt(r.phone),
                                oneSignalID.empty() ? std::nullopt : std::optional<game::HeaderValue>(oneSignalID),
                                [e] { e->success(); }, [e] { e->failure(); });
  }

  void SET_USER(UserCallback callback) override {
    isGuest = false;
    USER_INFO = std::move(USER_INFO_temp_);
    USER_INFO_temp_ = UserRecord{};
    storeUser();
    if (callback) callback();
  }

  void FACEBOOK_LOGIN(UserCallback onSuccess, UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    auto self = guard();
    deps_.social.login({"user_friends", "email"}, [self, e](const SocialEvent& ev) {
      auto* me = self.get();
      if (!me) return;
      if (ev.type == SocialEvent::Type::Login && ev.phase == SocialEvent::Phase::Done) return e->success();
      me->LOGIN_ERROR([e] { e->failure(); });
    });
  }

  void SET_listener_and_RUN_Request(UserCallback onSuccess, UserCallback onFailure) override {
    auto e = ending(std::move(onSuccess), std::move(onFailure));
    auto gathering = std::make_shared<Gathering>();
    USER_INFO_temp_ = UserRecord{};
    graphRequest("me", {}, gathering, e, false);
    graphRequest("me", {{"fields", "email"}}, gathering, e, true);
    graphRequest("me/friends", {}, gathering, e, false);
  }

  void LOGIN_ERROR(UserCallback callback) override {
    engine::log("ERROR: LOGIN FAILED!!");
    if (callback) callback();
  }

  void START_USER_as_NOT_Guest(UserCallback callback) override {
    auto stored = files().Read_Table_From_File(userFile_, BaseDir::Documents);
    auto record = stored ? recordFromJson(*stored) : std::nullopt;
    if (!record) {
      engine::log("USER: " + userFile_ + " holds no usable user record; starting as a guest");
      return START_USER_as_Guest(std::move(callback));
    }
    isGuest = false;
    USER_INFO = std::move(*record);
    if (callback) callback();
  }

  void START_USER_as_Guest(UserCallback callback) override {
    isGuest = true;
    USER_INFO = UserRecord{};
    if (files().DoesFileExist(userFile_, BaseDir::Documents)) files().deleteFile(userFile_, BaseDir::Documents);
    if (callback) callback();
  }

 private:
  game::FileHandlerApi& files() { return *deps_.files; }
  engine::Guarded<UserHandler> guard() { return {this, life_.token()}; }

  // The older module's "USER_INFO.txt" becomes the region's user file in
  // the default region and is dropped in the others.
  void FIX_LEGACY_MODULE() {
    const std::string regionFile = deps_.REGION + "_" + kLegacyUserFile;
    if (files().DoesFileExist(kLegacyUserFile, BaseDir::Documents)) {
      if (deps_.REGION == deps_.DEFAULT_REGION)
        files().RenameFile(kLegacyUserFile, regionFile, BaseDir::Documents);
      else
        files().deleteFile(kLegacyUserFile, BaseDir::Documents);
    }
    userFile_ = regionFile;
  }

  void LOGOUT_FROM_OTHER_REGIONS_BEFORE_LOGIN(const EndingPtr& e) {
    std::vector<std::string> codes;
    for (const auto& list : deps_.Regions)
      if (!list.empty()) codes.push_back(list.front());
    if (std::find(codes.begin(), codes.end(), deps_.REGION) == codes.end()) codes.push_back(deps_.REGION);
    bool removed = false;
    for (const auto& code : codes) {
      const std::string name = code + kUserFileSuffix;
      if (files().DoesFileExist(name, BaseDir::Documents)) {
        files().deleteFile(name, BaseDir::Documents);
        removed = true;
      }
    }
    auto self = guard();
    auto goOn = [self, e] {
      if (auto* me = self.get()) me->Login_NOW(e);
    };
    if (removed)
      LOG_OUT(goOn, [e] { e->failure(); });
    else
      goOn();
  }

  void Login_NOW(const EndingPtr& e) {
    if (deps_.analytics) deps_.analytics->logEvent("FACEBOOK> Attempted Login");
    auto self = guard();
    auto signIn = [self, e] {
      auto* me = self.get();
      if (!me) return;
      me->FACEBOOK_LOGIN(
          [self, e] {
            if (auto* me = self.get()) me->SET_listener_and_RUN_Request([e] { e->success(); }, [e] { e->failure(); });
          },
          [e] { e->failure(); });
    };
    if (didFacebookInitialized) return signIn();
    deps_.social.init([self, e, signIn](const SocialEvent& ev) {
      auto* me = self.get();
      if (!me) return;
      if (ev.type != SocialEvent::Type::Init || ev.phase != SocialEvent::Phase::Done)
        return me->LOGIN_ERROR([e] { e->failure(); });
      me->didFacebookInitialized = true;
      me->files().writeStringToFile(kClientMarkerText, kClientMarkerFile, BaseDir::Documents);
      signIn();
    });
  }

  void graphRequest(const std::string& path, engine::SocialParams params, const std::shared_ptr<Gathering>& g,
                    const EndingPtr& e, bool isEmailRequest) {
    auto self = guard();
    deps_.social.request(path, "GET", std::move(params), [self, g, e, isEmailRequest](const SocialEvent& ev) {
      auto* me = self.get();
      if (!me || e->ended) return;
      ++g->replies;
      if (!me->takeReply(ev, *g, isEmailRequest)) {
        engine::log("ERROR: Unknown Facebook Response to Request");
        engine::log(replyFields(ev));
        return me->LOGIN_ERROR([e] { e->failure(); });
      }
      if (g->me && g->email && g->friends) {
        if (g->registering) return;
        g->registering = true;
        return me->registerGathered(e);
      }
      if (g->replies == 3) {
        engine::log("ERROR: the sign-in's replies did not bring the user, the e-mail and the friends");
        me->LOGIN_ERROR([e] { e->failure(); });
      }
    });
  }

  // Fills the gathered record from one reply; false for a reply of no
  // known shape.
  bool takeReply(const SocialEvent& ev, Gathering& g, bool isEmailRequest) {
    if (ev.isError) return false;
    auto reply = nlohmann::json::parse(ev.response, nullptr, false);
    if (!reply.is_object()) return false;
    if (reply.contains("name")) {
      auto id = textMember(reply, "id");
      if (!id || !game::isPlainId(*id)) return false;
      USER_INFO_temp_.full_name = textMember(reply, "name").value_or("");
      USER_INFO_temp_.fbID = *id;
      g.me = true;
    } else if (reply.contains("email")) {
      USER_INFO_temp_.email = textMember(reply, "email");
      g.email = true;
    } else if (reply.contains("data")) {
      USER_INFO_temp_.friends = friendsFrom(reply["data"]);
      g.friends = true;
    } else if (reply.contains("id")) {
      // The e-mail permission declined: done, without an e-mail.
      if (isEmailRequest) g.email = true;
    } else {
      return false;
    }
    return true;
  }

  void registerGathered(const EndingPtr& e) {
    auto self = guard();
    CALL_SERVER_TO_ADD_USER(
        USER_INFO_temp_,
        [self, e] {
          auto* me = self.get();
          if (!me) return;
          me->SET_USER([self, e] {
            auto* me = self.get();
            if (!me) return;
            auto left = std::make_shared<int>(2);
            auto oneReported = [left, e] {
              if (--*left == 0) e->success();
            };
            me->DOWNLOAD_PROFILE_PIC(oneReported);
            me->DOWNLOAD_FRIENDS_PICS(oneReported);
          });
        },
        [e] { e->failure(); });
  }

  void downloadProfilePic(const std::string& id, int attempt, const UserCallback& done) {
    auto self = guard();
    downloadPicture(id, [self, id, attempt, done](bool ok) {
      auto* me = self.get();
      if (ok || !me || attempt >= kProfilePicAttempts) return done();
      me->deps_.loop.after(kProfilePicRetryMs, [self, id, attempt, done] {
        if (auto* me = self.get()) me->downloadProfilePic(id, attempt + 1, done);
      });
    });
  }

  // The large picture of a plain id into <id>.jpg of the temporary folder,
  // kept only when a successful image came.
  void downloadPicture(const std::string& id, std::function<void(bool ok)> done) {
    const std::string file = id + ".jpg";
    engine::HttpRequest request;
    request.url = deps_.graphBase + id + "/picture?type=large";
    auto self = guard();
    deps_.http.download(std::move(request), BaseDir::Temporary, game::pictureDownloadName(file),
                        [self, file, done](const engine::HttpEvent& ev) {
                          if (ev.phase != engine::HttpEvent::Phase::Ended) return;
                          auto* me = self.get();
                          if (!me) return;
                          const bool ok = game::keepDownloadedPicture(me->deps_.storage, BaseDir::Temporary, file, ev);
                          if (!ok) engine::log("Picture " + file + " not kept (status " + std::to_string(ev.status) + ")");
                          done(ok);
                        });
  }

  void storeUser() { files().writeTableToFile(recordToJson(USER_INFO), userFile_, BaseDir::Documents); }

  // What a log line may tell of a reply: never its text.
  static std::string replyFields(const SocialEvent& ev) {
    return "path = " + ev.path + ", status = " + std::to_string(ev.status) +
           ", isError = " + (ev.isError ? "true" : "false") +
           (ev.errorMessage.empty() ? "" : ", error = " + ev.errorMessage);
  }

  UserHandlerDeps deps_;
  std::string userFile_ = kLegacyUserFile;
  UserRecord USER_INFO_temp_;
  engine::Lifetime life_;  // last: ends before the rest goes
};

}  // namespace

SCRIPT_MAIN(G) {
  auto load = [&G](const std::string& name) {
    return G.deploy->runScript(G.ROOT_PATH + "modules/" + name + SCRIPT_EXT, G.ROOT_DIR);
  };
  auto files = std::dynamic_pointer_cast<game::FileHandlerApi>(load("fileHandler"));
  auto json = std::dynamic_pointer_cast<game::JsonManagerApi>(load("jsonManager"));
  if (!files || !json || !G.svc.social) throw std::runtime_error("USER_Handler: its modules or the social client are missing");
  const bool android = G.svc.device && G.svc.device->platformName() == "Android";
  return std::make_shared<UserHandler>(UserHandlerDeps{
      .social = *G.svc.social,
      .loop = *G.svc.loop,
      .http = *G.svc.http,
      .storage = *G.svc.storage,
      .analytics = G.svc.analytics,
      .files = std::move(files),
      .json = std::move(json),
      .graphBase = G.svc.settings ? G.svc.settings->getString("social.graphBase") : std::string(),
      .revokeAtSignOut = android,
      .REGION = G.REGION,
      .DEFAULT_REGION = G.DEFAULT_REGION,
      .Regions = G.Regions,
  });
}
