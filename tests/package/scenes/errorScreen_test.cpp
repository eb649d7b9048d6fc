// The error screen: the same picture and back button for every error, and
// the back button's way to the main menu.
#include "game_screens.hpp"

namespace {

constexpr const char* kError = "scenes/errorScreen";

struct ErrorScreen : screentest::GameScreens {};

}  // namespace

TEST_F(ErrorScreen, LooksTheSameForEveryErrorAndWithoutParameters) {
  std::vector<engine::Params> routes = {{}};
  for (int code = 1; code <= 7; ++code) {
    engine::Params p;
    game::params::errorCode.set(p, code);
    game::params::state.set(p, 4);
    routes.push_back(p);
  }
  for (const auto& params : routes) {
    route(kError, params, "fromBottom", 400);
    EXPECT_EQ(current(), kError);
    auto& view = viewOf(kError);
    auto bg = images(view, "ErrorScreen/error.png");
    ASSERT_EQ(bg.size(), 1u);
    EXPECT_GE(bg[0]->contentWidth(), G()._Actual_W - 0.5);
    EXPECT_TRUE(backButton(view));
    EXPECT_EQ(view.numChildren(), 2u) << "the picture and the back button, nothing more";
    route("scenes/pleaseWaitScreen");
  }
}
