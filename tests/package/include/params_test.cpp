// Routing parameters: each key has one type; a value of another type is an
// error that names the key, an absent key reads as absent.
#include "game/params.hpp"

#include <gtest/gtest.h>

namespace {

// Returns the message of the error that find throws, or "" when it throws none. A value accepted
// by mistake therefore gives "", which contains none of the expected messages and fails the check.
template <class T>
std::string errorOf(const game::RouteParam<T>& param, const engine::Params& p) {
  try {
    param.find(p);
  } catch (const game::RoutingParamError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(RouteParams, EachKeyReadsItsOwnTypeAndAnyOtherTypeIsAnErrorNamingTheKey) {
  auto record = std::make_shared<game::EventRecord>();
  engine::Params p;
  game::params::event.set(p, record);
  game::params::errorCode.set(p, 3);
  game::params::url.set(p, "https://example.test/terms");
  int called = 0;
  game::params::showCallback.set(p, [&called] { ++called; });

  // find returns a pointer to the stored value, here a shared_ptr, hence the dereference; for an
  // absent key the pointer is null.
  EXPECT_EQ(*game::params::event.find(p), record);
  EXPECT_EQ(game::params::errorCode.get(p), 3);
  EXPECT_EQ(game::params::url.get(p), "https://example.test/terms");
  game::params::showCallback.get(p)();
  EXPECT_EQ(called, 1);
  EXPECT_EQ(game::params::result.find(p), nullptr);
  EXPECT_EQ(game::params::callback.find(p), nullptr);

  // Values of a near type, as a caller might put them.
  const engine::Params wrong = {{"event", record.get()},
                                {"result", game::EventRecord{}},
                                {"errorCode", 3.0},
                                {"state", std::string("2")},
                                {"url", "https://example.test"},  // a const char*, not a text
                                {"callback", 1},
                                {"showCallback", std::any{}}};
  // The wrong values are near misses: a raw pointer in place of the shared one, a record by value,
  // 3.0 for a whole number, "2" as a text. The empty std::any has its key present but holds
  // nothing, so its message says so.
  struct Case {
    std::string error;
    const char* inMessage;
  };
  for (const Case& c : {Case{errorOf(game::params::event, wrong), "\"event\" is not an event record"},
                        Case{errorOf(game::params::result, wrong), "\"result\" is not an event record"},
                        Case{errorOf(game::params::errorCode, wrong), "\"errorCode\" is not a whole number"},
                        Case{errorOf(game::params::state, wrong), "\"state\" is not a whole number"},
                        Case{errorOf(game::params::url, wrong), "\"url\" is not a text"},
                        Case{errorOf(game::params::callback, wrong), "\"callback\" is not an operation"},
                        Case{errorOf(game::params::showCallback, wrong), "\"showCallback\" is not an operation (it holds nothing)"}}) {
    SCOPED_TRACE(c.inMessage);
    // Looks for a part of the message only, so words around it do not matter.
    EXPECT_NE(c.error.find(c.inMessage), std::string::npos) << c.error;
  }
}

TEST(RouteParams, AMissingRequiredParameterIsAnErrorNamingTheKey) {
  try {
    // get requires the key, unlike find, which gives null for an absent one.
    game::params::url.get(engine::Params{});
    // Reached only if get returned without throwing.
    FAIL();
  } catch (const game::RoutingParamError& e) {
    EXPECT_STREQ(e.what(), "routing parameter \"url\" is missing");
  }
}
