// The fake HTTP backend keeps the real client's contract: answers come from
// the loop, never inside the call that gives them or starts the exchange; a
// cancelled exchange stays silent even with its answer queued; a download's
// file is in place when its listener runs, and one that cannot start fails
// through the loop.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fake_http.hpp"
#include "engine/loop.hpp"
#include "support/temp_dir.hpp"

using namespace engine;

namespace {

// The loop and storage are declared before the client that refers to them, so they are built first
// and destroyed last. The listeners append to the shared list, in the order the loop delivers.
struct FakeHttpTest : ::testing::Test {
  testsupport::TempDir dir;
  Loop loop{std::make_shared<VirtualTime>()};
  Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  FakeHttp http{loop, storage};
  std::vector<HttpEvent> heard;
  HttpListener listener() {
    return [this](const HttpEvent& e) { heard.push_back(e); };
  }
};

}  // namespace

TEST_F(FakeHttpTest, AnswersAreDeliveredByTheLoopNeverInsideTheCall) {
  HttpRequest r;
  r.method = "POST";
  r.url = "http://game.invalid/api";
  r.body = "{}";
  // The request is only recorded, with its id as the key for answering, looking it up or
  // cancelling it later.
  HttpId id = http.request(r, listener());
  ASSERT_EQ(http.exchanges().size(), 1u);
  EXPECT_EQ(http.find(id)->request.body, "{}");
  EXPECT_EQ(http.waitingCount(), 1);
  loop.settle();
  EXPECT_TRUE(heard.empty()) << "nothing comes until it is answered";

  ASSERT_TRUE(http.reply(id, 201, "made", {{"Content-Type", "text/plain"}}));
  EXPECT_TRUE(heard.empty()) << "not inside reply()";
  // The first answer is queued but not yet delivered, and a second one is refused already at this
  // point.
  EXPECT_FALSE(http.reply(id, 200, "again")) << "an exchange is answered once";
  loop.settle();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].isError);
  EXPECT_EQ(heard[0].status, 201);
  EXPECT_EQ(heard[0].response, "made");
  // Header names are matched without regard to case, so the lookup in lower case finds
  // "Content-Type".
  EXPECT_EQ(*findHeader(heard[0].responseHeaders, "content-type"), "text/plain");

  HttpId down = http.request({}, listener());
  ASSERT_TRUE(http.fail(down, "Connection refused"));
  EXPECT_EQ(heard.size(), 1u);
  loop.settle();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_TRUE(heard[1].isError);
  EXPECT_EQ(heard[1].errorMessage, "Connection refused");
  // A failure carries no HTTP status, so the field is 0 and the message is what tells the reason.
  EXPECT_EQ(heard[1].status, 0);
}

TEST_F(FakeHttpTest, ACancelledExchangeIsNeverHeardOfEvenWithItsAnswerQueued) {
  HttpId waiting = http.request({}, listener());
  HttpId queued = http.request({}, listener());
  // This answer is waiting in the loop when the cancel comes, so refusing later replies is not
  // enough: delivery has to check for the cancel too.
  ASSERT_TRUE(http.reply(queued, 200, "late"));
  http.cancel(waiting);
  http.cancel(queued);
  http.cancel(12345);  // unknown: ignored
  EXPECT_FALSE(http.reply(waiting, 200, "too late"));
  loop.settle();
  EXPECT_TRUE(heard.empty());
  // A cancelled exchange stays on record and can still be looked up, but it no longer counts as
  // waiting.
  EXPECT_TRUE(http.find(waiting)->cancelled);
  EXPECT_EQ(http.waitingCount(), 0);
}

TEST_F(FakeHttpTest, ADownloadsFileIsInPlaceWhenItsListenerRuns) {
  bool fileThere = false;
  HttpId id = http.download({"GET", "http://img.invalid/a.png", {}, ""}, BaseDir::Temporary, "img/a.png",
                            [&](const HttpEvent& e) {
                              heard.push_back(e);
                              // The file is read inside the listener, because reading it
                              // afterwards would not show that it was written before the call.
                              fileThere = storage.read(BaseDir::Temporary, "img/a.png") == "bytes";
                            });
  EXPECT_EQ(http.find(id)->fileName, "img/a.png");
  ASSERT_TRUE(http.reply(id, 200, "bytes"));
  loop.settle();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(fileThere);
  EXPECT_TRUE(heard[0].response.empty()) << "a download's reply is its file";
  // The count is the length of the body, and "bytes" has five characters.
  EXPECT_EQ(heard[0].bytesTransferred, 5);
}

TEST_F(FakeHttpTest, ADownloadThatCannotStartFailsThroughTheLoop) {
  // Three reasons to refuse a target: the resource folder, a path that climbs out of its base, and
  // an empty name.
  for (auto [dirName, name] : std::vector<std::pair<BaseDir, std::string>>{
           {BaseDir::Resource, "a.png"}, {BaseDir::Temporary, "../outside.png"}, {BaseDir::Documents, ""}}) {
    heard.clear();
    HttpId id = http.download({}, dirName, name, listener());
    EXPECT_TRUE(heard.empty()) << "not inside download(): " << name;
    // The exchange gets an id and a record like any other, but it is already settled, so a test
    // cannot answer it by mistake.
    EXPECT_FALSE(http.find(id)->waiting()) << name;
    loop.settle();
    ASSERT_EQ(heard.size(), 1u) << name;
    EXPECT_TRUE(heard[0].isError) << name;
  }
}

TEST_F(FakeHttpTest, AnswersQueuedWhenTheClientGoesAreDropped) {
  // A client of its own instead of the fixture's, so that it can be destroyed while the loop lives
  // on.
  auto client = std::make_unique<FakeHttp>(loop, storage);
  HttpId id = client->request({}, listener());
  client->reply(id, 200, "ok");
  client.reset();
  // The queued delivery is still in the loop here, and running it must not reach into the
  // destroyed client or call the listener.
  loop.settle();
  EXPECT_TRUE(heard.empty());
}
