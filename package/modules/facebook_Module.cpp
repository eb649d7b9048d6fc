// The older social sign-in over the engine's social client. The legacy
// record is the global USER_INFO; pictures are the id followed by ".jpg" in
// the temporary folder, fetched from the graph's base address (a setting).
// An id that is not a plain token (game::isPlainId) never names a file: its
// picture is skipped with a log line and counts as done. A picture answered
// with an HTTP error status is a failed download and leaves no file.
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/http.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/settings.hpp"
#include "engine/social.hpp"
#include "engine/storage.hpp"
#include "game/deploy.hpp"
#include "game/globals.hpp"
#include "game/json_text.hpp"
#include "game/modules/facebook_Module.hpp"
#include "game/modules/fileHandler.hpp"
#include "game/picture_file.hpp"
#include "game/script.hpp"

namespace {

using engine::BaseDir;
using engine::SocialEvent;
using Callback = game::FacebookModuleApi::Callback;

// Signs the user in through the social client, fills USER_INFO from the replies and downloads
// profile pictures. Replies come in through one listener: facebookListener() passes each event to
// handle() and then writes the record to disk. A finished login requests the user, the email and
// the friends; the friends reply starts downloadProfilePics(), which runs the waiting callback
// after its last picture has ended.
constexpr const char* kLegacyUserFile = "USER_INFO.txt";
// The first try plus up to five retries, so the pauses add up to at most 1.5 seconds.
constexpr int kPictureAttempts = 6;
constexpr std::int64_t kPictureRetryMs = 300;

// Must be owned by a shared_ptr, as SCRIPT_MAIN does: otherwise weak_from_this() is empty and the
// listener drops each event.
class FacebookModule final : public game::FacebookModuleApi, public std::enable_shared_from_this<FacebookModule> {
 public:
  FacebookModule(Globals& G, std::shared_ptr<game::FileHandlerApi> files)
      : G_(G), files_(std::move(files)),
        graphBase_(G.svc.settings ? G.svc.settings->getString("social.graphBase") : std::string()) {}

  void loginAndDownload() override {
    listen();
    G_.svc.social->login({"user_friends", "email"});
  }

  void logout() override {
    listen();
    G_.svc.social->logout();
  }

  void getFriendsAndDownloadPics(Callback callback) override {
    // There is one slot, so a second call before the first has finished replaces its callback.
    friendsCallback_ = std::move(callback);
    listen();
    G_.svc.social->request("me/friends");
  }

  void downloadProfilePics() override {
    std::vector<std::string> ids;
    if (!G_.USER_INFO.fbID.empty()) ids.push_back(G_.USER_INFO.fbID);
    for (const auto& f : G_.USER_INFO.friends) ids.push_back(f.id);
    // The closure is copied for each download, so the count sits behind a shared pointer for the
    // copies to share.
    auto left = std::make_shared<std::size_t>(ids.size());
    std::weak_ptr<FacebookModule> self = weak_from_this();
    auto counted = [self, left] {
      if (--*left > 0) return;
      if (auto me = self.lock()) {
        // The slot is emptied before the callback runs, so the callback can register a new one
        // without losing it.
        auto callback = std::move(me->friendsCallback_);
        me->friendsCallback_ = nullptr;
        if (callback) callback();
      }
    };
    if (ids.empty()) {
      // With no ids the count is 0, and lowering an unsigned zero would wrap. Raised to 1, it
      // reaches 0 in the one call below.
      ++*left;
      counted();
      return;
    }
    for (const auto& id : ids)
      fetch(id, [counted](bool ok) {
        if (!ok) engine::log("ERROR find me");
        counted();
      });
  }

  void checkIfFriendsPicsExistsAndDownload(Callback callback) override {
    const auto& friends = G_.USER_INFO.friends;
    if (friends.empty()) {
      if (callback) callback();
      return;
    }
    struct Count {
      std::size_t left;
      Callback callback;
    };
    // Starts at the full number of friends, so pictures already present, which count down at once,
    // cannot end the wait early. The callback is kept here, apart from friendsCallback_.
    auto count = std::make_shared<Count>(Count{friends.size(), std::move(callback)});
    auto counted = [count] {
      if (--count->left == 0 && count->callback) count->callback();
    };
    for (const auto& f : friends) {
      if (present(f.id)) {
        counted();
        continue;
      }
      fetch(f.id, [counted](bool ok) {
        if (!ok) engine::log("ERROR find me");
        counted();
      });
    }
  }

  void checkIfProfilePicExistAndDownload(Callback callback) override {
    const std::string id = G_.USER_INFO.fbID;
    if (present(id)) {
      if (callback) callback();
      return;
    }
    tryProfilePicture(id, 1, std::make_shared<Callback>(std::move(callback)));
  }

  void facebookListener(const SocialEvent& event) override {
    // Handled first, so the file gets the new state; after a logout that is the cleared record.
    handle(event);
    files_->writeTableToFile(recordJson(), kLegacyUserFile, BaseDir::Documents);
  }

 private:
  void listen() {
    // A weak pointer keeps the listener from extending the module's life; once the module is gone,
    // events are ignored.
    std::weak_ptr<FacebookModule> self = weak_from_this();
    G_.svc.social->setListener([self](const SocialEvent& event) {
      if (auto me = self.lock()) me->facebookListener(event);
    });
  }

  void handle(const SocialEvent& event) {
    auto& social = *G_.svc.social;
    switch (event.type) {
      case SocialEvent::Type::Login:
        if (event.phase != SocialEvent::Phase::Done) return;
        // The three replies are told apart below by the members they contain, not by the request
        // that caused them.
        social.request("me");
        social.request("me", "GET", {{"fields", "email"}});
        social.request("me/friends");
        return;
      case SocialEvent::Type::Logout:
        G_.USER_INFO = LegacyUserInfo{};
        return;
      case SocialEvent::Type::Request:
        break;
      case SocialEvent::Type::Init:
        return;
    }
    // With exceptions turned off, invalid JSON gives a discarded value, which fails the object
    // check below.
    auto reply = nlohmann::json::parse(event.response, nullptr, false);
    if (!reply.is_object()) {
      engine::log("Possible error");
      return;
    }
    auto text = [&reply](const char* name) { return game::memberText(reply, name); };
    auto& u = G_.USER_INFO;
    if (reply.contains("name")) {
      u.full_name = text("name");
      u.fbID = text("id");
    } else if (reply.contains("email")) {
      u.fbID = text("id");
      u.email = text("email");
    } else if (reply.contains("data") && reply["data"].is_array()) {
      std::vector<FriendInfo> friends;
      for (const auto& f : reply["data"])
        if (f.is_object())
          friends.push_back({game::memberText(f, "id"), game::memberText(f, "name")});
      // Stored before the downloads start, because downloadProfilePics() reads the ids from
      // USER_INFO.
      u.friends = std::move(friends);
      downloadProfilePics();
    }
  }

  nlohmann::json recordJson() const {
    const auto& u = G_.USER_INFO;
    nlohmann::json friends = nlohmann::json::array();
    for (const auto& f : u.friends) friends.push_back({{"id", f.id}, {"name", f.name}});
    nlohmann::json j = {{"fbID", u.fbID}, {"full_name", u.full_name}, {"email", u.email}, {"friends", friends}};
    if (!u.phone.empty()) j["phone"] = u.phone;
    return j;
  }

  bool present(const std::string& id) {
    return game::isPlainId(id) && files_->checkIfFileExists(id + ".jpg", BaseDir::Temporary);
  }

  // One download of a large picture; `done` gets whether it came.
  void fetch(const std::string& id, std::function<void(bool ok)> done) {
    if (!game::isPlainId(id)) {
      engine::log("Picture skipped: the id is not a plain id");
      // Posted rather than called directly, so `done` does not run inside fetch() and the caller's
      // loop can go on first.
      G_.svc.loop->post([done] { done(false); });
      return;
    }
    engine::HttpRequest request;
    request.url = graphBase_ + id + "/picture?type=large";
    engine::Storage* storage = G_.svc.storage;
    const std::string file = id + ".jpg";
    G_.svc.http->download(std::move(request), BaseDir::Temporary, game::pictureDownloadName(file),
                          [done, storage, file](const engine::HttpEvent& ev) {
                            if (ev.phase != engine::HttpEvent::Phase::Ended) return;
                            done(game::keepDownloadedPicture(*storage, BaseDir::Temporary, file, ev));
                          });
  }

  void tryProfilePicture(const std::string& id, int attempt, std::shared_ptr<Callback> callback) {
    std::weak_ptr<FacebookModule> self = weak_from_this();
    // Captured apart from `self`, so the final branch can still report when the module is gone.
    Globals* G = &G_;
    fetch(id, [self, G, id, attempt, callback](bool ok) {
      if (ok) {
        if (*callback) (*callback)();
        return;
      }
      if (attempt >= kPictureAttempts) {
        // Reached after the sixth failure. Without a handler for the message the callback runs
        // directly, so the caller is not left waiting.
        if (G->GLOBAL_NO_INTERNET_SHOW_MESSAGE)
          G->GLOBAL_NO_INTERNET_SHOW_MESSAGE(*callback);
        else if (*callback)
          (*callback)();
        return;
      }
      // Attempts count from 1, so 1 to 5 get here. The retry is dropped if the module is gone by
      // then.
      G->svc.loop->after(kPictureRetryMs, [self, id, attempt, callback] {
        if (auto me = self.lock()) me->tryProfilePicture(id, attempt + 1, callback);
      });
    });
  }

  Globals& G_;
  std::shared_ptr<game::FileHandlerApi> files_;
  std::string graphBase_;
  Callback friendsCallback_;
};

}  // namespace

SCRIPT_MAIN(G) {
  auto files = std::dynamic_pointer_cast<game::FileHandlerApi>(
      G.deploy->runScript(G.ROOT_PATH + "modules/fileHandler" + SCRIPT_EXT, G.ROOT_DIR));
  // A script result of another type casts to null and counts as missing. The methods use both
  // objects unchecked, so loading stops here without them.
  if (!files || !G.svc.social) throw std::runtime_error("facebook_Module: the file helpers or the social client are missing");
  return std::make_shared<FacebookModule>(G, std::move(files));
}
