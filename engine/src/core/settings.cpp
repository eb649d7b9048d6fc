// Settings file reading with dotted keys.
#include "engine/settings.hpp"

#include <fstream>

namespace engine {

// Reads a JSON object from a file and looks values up by dotted path, so that "a.b" means member b
// of object a. The getters go through find, which returns a pointer into data_ or null, and they
// fall back when the value is absent or of the wrong type. load reports failure through its empty
// result and the optional error text, never by a parse exception, and it accepts comments in the
// JSON. set walks the same kind of path but creates what is missing.
std::optional<Settings> Settings::load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot open settings file " + file.string();
    return std::nullopt;
  }
  auto data = nlohmann::json::parse(in, nullptr, false, true);
  if (data.is_discarded() || !data.is_object()) {
    if (error) *error = "settings file " + file.string() + " is not a JSON object";
    return std::nullopt;
  }
  return Settings(std::move(data));
}

const nlohmann::json* Settings::find(std::string_view key) const {
  const nlohmann::json* at = &data_;
  std::size_t start = 0;
  // The bound includes key.size(), so a key ending in a dot still looks up its empty last part
  // instead of returning the parent.
  while (start <= key.size()) {
    std::size_t dot = key.find('.', start);
    std::string part(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!at->is_object()) return nullptr;
    auto it = at->find(part);
    if (it == at->end()) return nullptr;
    at = &*it;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return at;
}

bool Settings::has(std::string_view key) const { return find(key) != nullptr; }

std::string Settings::getString(std::string_view key, std::string_view fallback) const {
  const auto* v = find(key);
  if (v && v->is_string()) return v->get<std::string>();
  // A number is given as its JSON text, so 8080 reads as "8080".
  if (v && v->is_number()) return v->dump();
  return std::string(fallback);
}

std::int64_t Settings::getInt(std::string_view key, std::int64_t fallback) const {
  const auto* v = find(key);
  // A fractional number is converted too, so 2.7 reads as 2.
  if (v && v->is_number()) return v->get<std::int64_t>();
  return fallback;
}

double Settings::getDouble(std::string_view key, double fallback) const {
  const auto* v = find(key);
  if (v && v->is_number()) return v->get<double>();
  return fallback;
}

bool Settings::getBool(std::string_view key, bool fallback) const {
  const auto* v = find(key);
  if (v && v->is_boolean()) return v->get<bool>();
  return fallback;
}

Secret Settings::secret(std::string_view key) const {
  const auto* v = find(key);
  // Unlike getString, this takes no numbers; anything but a string gives a default Secret.
  if (v && v->is_string()) return Secret(v->get<std::string>());
  return Secret();
}

nlohmann::json Settings::raw(std::string_view key) const {
  const auto* v = find(key);
  return v ? *v : nlohmann::json();
}

void Settings::set(std::string_view key, nlohmann::json value) {
  nlohmann::json* at = &data_;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = key.find('.', start);
    std::string part(key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    // A value in the way that is not an object is replaced: setting "a.b" while a is 5 turns a
    // into an object holding just b. The null that operator[] creates for a new member becomes an
    // object here too.
    if (!at->is_object()) *at = nlohmann::json::object();
    if (dot == std::string_view::npos) {
      (*at)[part] = std::move(value);
      return;
    }
    at = &(*at)[part];
    start = dot + 1;
  }
}

}  // namespace engine
