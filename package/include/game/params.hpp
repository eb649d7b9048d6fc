// The routing parameters that screens receive (SceneOptions::params), each
// under its key with one type. A value of another type under a key is an
// error that names the key, never a silent absence:
//   game::params::event.set(options.params, record);
//   if (const game::EventPtr* e = game::params::event.find(event.params)) ...
#pragma once

#include <any>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/scene.hpp"
#include "game/EventRecord.hpp"

namespace game {

class RoutingParamError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

template <class T>
struct RouteParam {
  const char* key;
  const char* what;  // the type in words, for errors

  // The value; nullptr when the key is absent.
  const T* find(const engine::Params& params) const {
    auto it = params.find(key);
    if (it == params.end()) return nullptr;
    const T* value = std::any_cast<T>(&it->second);
    if (!value)
      throw RoutingParamError(std::string("routing parameter \"") + key + "\" is not " + what + " (it holds " +
                              (it->second.has_value() ? it->second.type().name() : "nothing") + ")");
    return value;
  }
  // The value of a parameter that must be there.
  const T& get(const engine::Params& params) const {
    if (const T* value = find(params)) return *value;
    throw RoutingParamError(std::string("routing parameter \"") + key + "\" is missing");
  }
  void set(engine::Params& params, T value) const { params[key] = std::move(value); }
};

namespace params {
// The event record a game screen shows; the question whose results the
// results screen shows.
inline constexpr RouteParam<EventPtr> event{"event", "an event record"};
inline constexpr RouteParam<EventPtr> result{"result", "an event record"};
// The error screen's ERROR_CODE_* and the GAME_STATE_* the game was in.
inline constexpr RouteParam<int> errorCode{"errorCode", "a whole number"};
inline constexpr RouteParam<int> state{"state", "a whole number"};
// The web page screen's address.
inline constexpr RouteParam<std::string> url{"url", "a text"};
// The settings overlay's operation run as it starts to hide; the pre-ad
// notice's operation run once it has fully appeared.
inline constexpr RouteParam<std::function<void()>> callback{"callback", "an operation"};
inline constexpr RouteParam<std::function<void()>> showCallback{"showCallback", "an operation"};
}  // namespace params

}  // namespace game
