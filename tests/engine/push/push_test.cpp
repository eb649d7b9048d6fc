// The push client stand-in: ids and notifications reach their handlers from
// the loop, never inside the call; the player id is the same for a device on
// every start; tags are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop.hpp"
#include "engine/push.hpp"

namespace {

TEST(Push, IdsAreReportedFromTheLoopOnceInitialisedAndStayTheSameForTheDevice) {
  engine::Loop loop;
  // Declared outside the block because the handlers hold it by reference, and the handler
  // registered last is still in use at the final settle.
  std::vector<std::string> ids;
  {
    engine::Push push(loop, [] { return std::string("device-1"); });
    push.idsAvailable([&](const std::string& player, const std::string&) { ids.push_back(player); });
    loop.settle();
    EXPECT_TRUE(ids.empty()) << "not before init";
    push.init("app", "sender", nullptr);
    EXPECT_TRUE(ids.empty()) << "never inside the call";
    loop.settle();
    ASSERT_EQ(ids.size(), 1u);
    push.sendTag("Region", "IL");
    EXPECT_EQ(push.tags().at("Region"), "IL");
  }
  // Set up in the opposite order to the first client, init before idsAvailable: a handler
  // registered late is still told the id.
  engine::Push again(loop, [] { return std::string("device-1"); });
  again.init("app", "sender", nullptr);
  again.idsAvailable([&](const std::string& player, const std::string&) { ids.push_back(player); });
  engine::Push other(loop, [] { return std::string("device-2"); });
  other.init("app", "sender", nullptr);
  other.idsAvailable([&](const std::string& player, const std::string&) { ids.push_back(player); });
  loop.settle();
  ASSERT_EQ(ids.size(), 3u);
  // Index 0 comes from the first client, 1 from again and 2 from other, so the check relies on ids
  // arriving in the order the handlers were registered.
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_NE(ids[2], ids[0]);
}

TEST(Push, ANotificationReachesTheHandlerFromTheLoopAndNothingAfterTheClientIsGone) {
  engine::Loop loop;
  int heard = 0;
  // Held by pointer so that the test can destroy the client while a delivery is still waiting in
  // the loop.
  auto push = std::make_unique<engine::Push>(loop, [] { return std::string("d"); });
  push->init("app", "sender", [&](const std::string& message, const nlohmann::json& data, bool active) {
    ++heard;
    EXPECT_EQ(message, "Tonight at nine");
    EXPECT_TRUE(data.is_null());
    EXPECT_TRUE(active);
  });
  push->deliver("Tonight at nine", nullptr, true);
  EXPECT_EQ(heard, 0);
  loop.settle();
  EXPECT_EQ(heard, 1);
  push->deliver("late", nullptr, false);
  // The delivery of "late" is queued but not yet run when the client goes, so the count must stay
  // at 1.
  push.reset();
  loop.settle();
  EXPECT_EQ(heard, 1);
}

}  // namespace
