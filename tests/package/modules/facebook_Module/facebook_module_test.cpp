// The older social sign-in against the local identity provider and graph
// (browserless test mode): the legacy record and its file after each event,
// the pictures, and the callbacks that must run once even when downloads
// fail.
#include "game/modules/facebook_Module.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "engine/log.hpp"
#include "support/host_fixture.hpp"
#include "support/social_stack.hpp"

using engine::BaseDir;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTestUser = "100004567890123";
// The ids have 17, 16 and 15 digits, and their order matters: the sign-in tests compare the
// record's friends with this list as a whole.
const std::vector<std::string> kFriendIds = {"10000987654321012", "1000012345678901", "100001111122222"};

// SocialStack is the first base, so it is constructed before HostFixture takes the settings that
// it provides; swapping the bases would break that order.
struct LegacyFixture : testsupport::SocialStack, testsupport::HostFixture {
  engine::LogCapture log;
  std::shared_ptr<game::FacebookModuleApi> fb;

  explicit LegacyFixture(const std::string& graphPath = "/graph/")
      : SocialStack(), HostFixture(SocialStack::settings(graphPath)) {
    // The libraries must be in the modules folder before runModule asks for one by name.
    for (const char* m : {"fileHandler", "facebook_Module"})
      install(fs::path(DEBUG_DOCS_DIR) / "modules" / (std::string(m) + ".so"), std::string("modules/") + m + ".so");
    fb = runModule<game::FacebookModuleApi>("facebook_Module");
  }
  Globals& G() { return host->globals(); }
  bool picture(const std::string& id) { return host->storage().exists(BaseDir::Temporary, id + ".jpg"); }
  // A missing file gives a null value, and text that is not JSON gives a discarded one, because
  // the parse has exceptions turned off. Looking up a key in the null value yields null, so a
  // comparison fails instead of throwing.
  nlohmann::json legacyFile() {
    auto text = host->storage().read(BaseDir::Documents, "USER_INFO.txt");
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
  // A timeout is recorded as a failure but does not end the test body. Settling the loop
  // afterwards gives a wrongly repeated callback the chance to show in the counts.
  void runUntil(const std::function<bool()>& done) {
    EXPECT_TRUE(host->loop().runUntil(done, 30'000));
    host->loop().settle();
  }
  std::size_t pictureRequests() {
    std::size_t n = 0;
    for (const auto& t : server.social().graphRequests()) n += t.find("/picture") != std::string::npos;
    return n;
  }
};

struct LegacySignIn : ::testing::Test, LegacyFixture {};

}  // namespace

TEST_F(LegacySignIn, LoginFillsTheLegacyRecordWritesItsFileAndFetchesEveryPicture) {
  int friendsDone = 0;
  fb->loginAndDownload();
  // The replies come in any order; the user's own picture is fetched with the
  // friends' only when the "me" reply came first, so it is not waited for.
  runUntil([&] {
    return G().USER_INFO.friends.size() == 3 && !G().USER_INFO.email.empty() && !G().USER_INFO.full_name.empty() &&
           picture(kFriendIds[0]) && picture(kFriendIds[1]) && picture(kFriendIds[2]);
  });
  EXPECT_EQ(G().USER_INFO.fbID, kTestUser);
  EXPECT_EQ(G().USER_INFO.email, "dana.levi@example.test");
  std::vector<std::string> ids;
  for (const auto& f : G().USER_INFO.friends) ids.push_back(f.id);
  EXPECT_EQ(ids, kFriendIds);
  auto file = legacyFile();
  EXPECT_EQ(file["fbID"], kTestUser);
  EXPECT_EQ(file["friends"].size(), 3u);
  for (const auto& id : kFriendIds) EXPECT_TRUE(picture(id)) << id;

  // The pending callback runs once the pictures, present or not, are fetched again.
  const std::size_t before = pictureRequests();
  fb->getFriendsAndDownloadPics([&] { ++friendsDone; });
  runUntil([&] { return friendsDone > 0; });
  EXPECT_EQ(friendsDone, 1);
  // The difference does not depend on whether sign-in already fetched the user's own picture: 3
  // requests growing to 7 and 4 growing to 8 both give 4.
  EXPECT_EQ(pictureRequests() - before, 4u);  // the user and three friends

  fb->logout();
  runUntil([&] { return G().USER_INFO.fbID.empty(); });
  EXPECT_TRUE(G().USER_INFO.friends.empty());
  // Logging out rewrites the file with an empty id; a deleted file would give null here, which is
  // not equal to an empty string.
  EXPECT_EQ(legacyFile()["fbID"], "");
}

TEST_F(LegacySignIn, IdsGivenAsNumbersReadAsTheirDigits) {
  auto sw = server.social().switches();
  sw.numericIds = true;
  server.social().setSwitches(sw);
  fb->loginAndDownload();
  runUntil([&] { return G().USER_INFO.friends.size() == 3 && !G().USER_INFO.fbID.empty(); });
  EXPECT_EQ(G().USER_INFO.fbID, kTestUser);
  std::vector<std::string> ids;
  for (const auto& f : G().USER_INFO.friends) ids.push_back(f.id);
  // The first id, 10000987654321012, lies above 2^53 (9007199254740992), where a double no longer
  // holds every integer, so the digits must survive without rounding or exponent form.
  EXPECT_EQ(ids, kFriendIds);
}

TEST_F(LegacySignIn, MissingPicturesOnlyAreFetchedAndANonPlainIdIsSkipped) {
  // The record is filled by hand, without a sign-in, so the only graph requests in this test are
  // those of the two checks.
  G().USER_INFO.fbID = kTestUser;
  G().USER_INFO.friends = {{kFriendIds[0], "a"}, {"../../escape", "b"}};
  host->storage().write(BaseDir::Temporary, std::string(kTestUser) + ".jpg", "cached");
  int profile = 0, friends = 0;
  fb->checkIfProfilePicExistAndDownload([&] { ++profile; });
  EXPECT_EQ(profile, 1);  // present: at once
  fb->checkIfFriendsPicsExistsAndDownload([&] { ++friends; });
  runUntil([&] { return friends > 0; });
  EXPECT_EQ(friends, 1);
  EXPECT_TRUE(picture(kFriendIds[0]));
  // Neither the cached profile picture nor the skipped friend costs a request, and the skipped
  // friend does not keep the callback from running.
  EXPECT_EQ(pictureRequests(), 1u);
  EXPECT_TRUE(log.contains("Picture skipped: the id is not a plain id"));
  EXPECT_FALSE(log.contains("escape"));
}

struct LegacyWithoutPictures : ::testing::Test, LegacyFixture {
  LegacyWithoutPictures() : LegacyFixture("/nowhere/") {}
};

TEST_F(LegacyWithoutPictures, FailedDownloadsStillEndEachStepOnce) {
  G().USER_INFO.fbID = kTestUser;
  G().USER_INFO.friends = {{kFriendIds[0], "a"}, {kFriendIds[1], "b"}};
  int friends = 0, profile = 0, told = 0;
  fb->checkIfFriendsPicsExistsAndDownload([&] { ++friends; });
  runUntil([&] { return friends > 0; });
  EXPECT_EQ(friends, 1);
  EXPECT_TRUE(log.contains("ERROR find me"));

  // The hook is set after the friends' step, so it counts only the profile step's message. The
  // profile callback depends on the continuation being called.
  G().GLOBAL_NO_INTERNET_SHOW_MESSAGE = [&](std::function<void()> then) {
    ++told;
    then();
  };
  const auto started = host->loop().deviceEpochMs();
  fb->checkIfProfilePicExistAndDownload([&] { ++profile; });
  runUntil([&] { return profile > 0; });
  EXPECT_EQ(told, 1);
  EXPECT_EQ(profile, 1);
  EXPECT_GE(host->loop().deviceEpochMs() - started, 5 * 300);  // six attempts, 300 ms apart
  EXPECT_FALSE(picture(kTestUser));
}
