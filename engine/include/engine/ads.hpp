// The advertising client: initialised with an application key and a
// listener; tells whether an ad of a type ("banner", "interstitial",
// "rewardedVideo") is loaded; loads an ad of a type on request; shows an ad
// of a type with parameters; hides an ad type. What happens reaches the
// listener as events, each with a phase ("init", "loaded", "closed",
// "failed") and an ad type, on the loop and never inside the call that
// caused it.
//
// No ad network is reachable from here: StandInAds is the client. By
// default no ad ever loads (a load request stays unanswered, as with a
// network that has nothing to serve), so callers always take their path
// without an ad. Its owner (a test) can switch on the fill, after which
// requested ads load, and can close or fail the ad on screen as the player
// or the network would.
//
// Layer: core services on the loop. Knows nothing of display, scenes or the
// game.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/lifetime.hpp"
#include "engine/settings.hpp"

namespace engine {

class Loop;

inline constexpr const char* kAdBanner = "banner";
inline constexpr const char* kAdInterstitial = "interstitial";
inline constexpr const char* kAdRewardedVideo = "rewardedVideo";

struct AdEvent {
  std::string phase;  // "init", "loaded", "closed", "failed"
  std::string type;   // the ad type; empty for "init"
  bool isError = false;
  // The fields by name, for a log line.
  std::vector<std::pair<std::string, std::string>> fields() const;
};

using AdListener = std::function<void(const AdEvent&)>;
using AdParams = std::map<std::string, std::string>;

struct AdInitOptions {
  bool testMode = false;
  bool bannerAnimation = true;
};

class Ads {
 public:
  virtual ~Ads() = default;
  // Calling it again replaces the listener and starts again.
  virtual void init(const Secret& appKey, AdListener listener, AdInitOptions options = {}) = 0;
  virtual bool isLoaded(const std::string& adType) const = 0;
  // Asks for an ad of the type; a type already asked for or loaded is left as it is.
  virtual void load(const std::string& adType) = 0;
  // Shows a loaded ad of the type; without one, nothing happens.
  virtual void show(const std::string& adType, const AdParams& params = {}) = 0;
  virtual void hide(const std::string& adType) = 0;
};

class StandInAds final : public Ads {
 public:
  // The loop must outlive it; events still queued when it goes are dropped.
  explicit StandInAds(Loop& loop);

  // Like the real client, initialising asks for an ad of every type.
  void init(const Secret& appKey, AdListener listener, AdInitOptions options = {}) override;
  bool isLoaded(const std::string& adType) const override;
  void load(const std::string& adType) override;
  void show(const std::string& adType, const AdParams& params = {}) override;
  void hide(const std::string& adType) override;

  // --- the owner's switches ---
  // With the fill on, every ad asked for (before or after) loads.
  void setFill(bool fill);
  // The ad of the type on screen is closed ("closed").
  void closeAd(const std::string& adType);
  // An ad of the type asked for and not loaded, else the one on screen,
  // fails ("failed").
  void failAd(const std::string& adType);

  // --- what was asked, for tests ---
  bool initialised() const { return initialised_; }
  const AdInitOptions& initOptions() const { return options_; }
  bool isShowing(const std::string& adType) const { return showing_.count(adType) > 0; }
  // Every load request (repeats included) and every ad shown, in order.
  const std::vector<std::string>& loadRequests() const { return loadRequests_; }
  const std::vector<std::pair<std::string, AdParams>>& shown() const { return shown_; }
  const std::vector<std::string>& hidden() const { return hidden_; }

 private:
  void emit(AdEvent event);
  void deliverLoad(const std::string& adType);
  void endShowing(const std::string& adType, const char* phase);

  Loop& loop_;
  bool initialised_ = false;
  bool fill_ = false;
  AdListener listener_;
  AdInitOptions options_;
  std::set<std::string> requested_, coming_, loaded_, showing_;  // coming_: loaded event posted
  std::vector<std::string> loadRequests_, hidden_;
  std::vector<std::pair<std::string, AdParams>> shown_;
  Lifetime life_;
};

}  // namespace engine
