// The advertising wrapper ("modules/Appodeal", global handle `APPODEAL`):
// keeps an interstitial loaded, shows interstitials behind the pre-ad notice
// "scenes/Pre_Ad_Overlay", shows and hides banners, and calls its caller
// back once an interstitial has closed or failed, or at once when no ad of
// the type is ready.
//
// Advertising is off while TURN_ADS_OFF is true, and nothing sets APPODEAL
// then; a caller goes through the wrapper only when advertisingOn(G), and
// otherwise takes its path without an ad:
//   if (game::advertisingOn(G)) G.APPODEAL->show("interstitial", {}, next); else next();
#pragma once

#include <functional>
#include <string>

#include "engine/ads.hpp"
#include "engine/object.hpp"
#include "game/globals.hpp"

namespace game {

inline constexpr const char* PRE_AD_OVERLAY = "scenes/Pre_Ad_Overlay";

class AppodealApi : public engine::Object {
 public:
  // True when an ad of the type ("banner", "interstitial", "rewardedVideo") is ready.
  virtual bool didLoad(const std::string& adType) = 0;
  // Shows an ad of the type when one is ready (an interstitial behind the
  // pre-ad notice), and the callback becomes the one run when the
  // interstitial has closed or failed; with none ready the callback runs at
  // once.
  virtual void show(const std::string& adType, const engine::AdParams& params = {},
                    std::function<void()> callback = {}) = 0;
  virtual void hide(const std::string& adType) = 0;
};

inline bool advertisingOn(const Globals& G) { return G.APPODEAL && !G.TURN_ADS_OFF; }

}  // namespace game
