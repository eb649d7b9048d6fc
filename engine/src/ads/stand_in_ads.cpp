// engine::StandInAds: the advertising client without a network. An ad type
// moves from asked for, to loaded (only with the fill on), to on screen,
// and back to nothing when it is closed, fails or is hidden; every event is
// posted to the loop.
#include "engine/ads.hpp"

#include "engine/loop.hpp"

namespace engine {

std::vector<std::pair<std::string, std::string>> AdEvent::fields() const {
  std::vector<std::pair<std::string, std::string>> out{{"phase", phase}};
  if (!type.empty()) out.emplace_back("type", type);
  out.emplace_back("isError", isError ? "true" : "false");
  return out;
}

StandInAds::StandInAds(Loop& loop) : loop_(loop) {}

void StandInAds::init(const Secret&, AdListener listener, AdInitOptions options) {
  initialised_ = true;
  listener_ = std::move(listener);
  options_ = options;
  emit({"init", "", false});
  for (const char* type : {kAdBanner, kAdInterstitial, kAdRewardedVideo}) load(type);
}

bool StandInAds::isLoaded(const std::string& adType) const { return loaded_.count(adType) > 0; }

void StandInAds::load(const std::string& adType) {
  if (!initialised_) return;
  loadRequests_.push_back(adType);
  if (requested_.count(adType) || coming_.count(adType) || loaded_.count(adType) || showing_.count(adType)) return;
  requested_.insert(adType);
  if (fill_) deliverLoad(adType);
}

void StandInAds::show(const std::string& adType, const AdParams& params) {
  if (!loaded_.erase(adType)) return;
  showing_.insert(adType);
  shown_.emplace_back(adType, params);
}

void StandInAds::hide(const std::string& adType) {
  hidden_.push_back(adType);
  showing_.erase(adType);
}

void StandInAds::setFill(bool fill) {
  fill_ = fill;
  if (!fill_) return;
  for (const std::string& type : std::set<std::string>(requested_)) deliverLoad(type);
}

void StandInAds::closeAd(const std::string& adType) { endShowing(adType, "closed"); }

void StandInAds::failAd(const std::string& adType) {
  if (requested_.erase(adType)) {
    emit({"failed", adType, true});
    return;
  }
  endShowing(adType, "failed");
}

void StandInAds::endShowing(const std::string& adType, const char* phase) {
  if (!showing_.erase(adType)) return;
  emit({phase, adType, std::string(phase) == "failed"});
}

// The ad counts as loaded from the moment its event is delivered.
void StandInAds::deliverLoad(const std::string& adType) {
  requested_.erase(adType);
  coming_.insert(adType);
  LifeToken alive = life_.token();
  loop_.post([this, alive, adType] {
    if (!alive) return;
    coming_.erase(adType);
    loaded_.insert(adType);
    if (listener_) listener_({"loaded", adType, false});
  });
}

void StandInAds::emit(AdEvent event) {
  LifeToken alive = life_.token();
  loop_.post([this, alive, event = std::move(event)] {
    if (alive && listener_) listener_(event);
  });
}

}  // namespace engine
