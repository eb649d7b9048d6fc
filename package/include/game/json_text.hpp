// Values of replies and records read as text: a text as it is, a number in
// its digits (ids may come as numbers), null or a missing member as the
// empty text, anything else in its JSON form.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace game {

inline std::string jsonText(const nlohmann::json& v) {
  if (v.is_null()) return {};
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// A member of an object as text; the empty text when `object` is no object.
inline std::string memberText(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return {};
  auto it = object.find(name);
  return it == object.end() ? std::string() : jsonText(*it);
}

}  // namespace game
