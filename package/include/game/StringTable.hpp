// A region's user-visible texts (the `STRINGS` global), as the resources
// package's string-table script returns them. An entry is an alert message
// or a label set (a record of named texts), a record of three-line lists, or
// a plain text; keys compare exactly, case included.
//
// The table is fixed once built: every accessor is const and hands out the
// stored text itself, so a reader that composes a text does so in its own
// copy. A text the region lacks (the overlay's title outside IL) reads as the
// empty text, never as an error: has() and find() tell whether it is there.
// An entry of the wrong kind, or a line that a list does not have, raises
// StringTableError naming it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/object.hpp"

namespace game {

class StringTableError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class StringTable : public engine::Object {
 public:
  explicit StringTable(nlohmann::ordered_json table) : table_(std::move(table)) {
    if (!table_.is_object()) throw StringTableError("string table: not a table of keys");
  }

  // The whole table, for readers that walk it.
  const nlohmann::ordered_json& json() const { return table_; }

  bool has(const std::string& key) const { return table_.contains(key); }
  bool has(const std::string& key, const std::string& sub) const {
    auto it = table_.find(key);
    return it != table_.end() && it->is_object() && it->contains(sub);
  }

  // A plain text: text("YOUR_SCORE"); the empty text when the table lacks it.
  const std::string& text(const std::string& key) const {
    return has(key) ? asText(at(key), key) : noText();
  }
  // A named text of an alert message or label set: text("MAIN_MENU", "Hello");
  // the empty text when the table lacks it.
  const std::string& text(const std::string& key, const std::string& sub) const {
    return has(key, sub) ? asText(at(key, sub), key + "/" + sub) : noText();
  }
  // Line n (1 to 3) of a line list: line("SMART_CLOSED_DOORS", "Date", 2).
  const std::string& line(const std::string& key, const std::string& list, int n) const {
    const auto& lines = at(key, list);
    std::string name = key + "/" + list + "/" + std::to_string(n);
    if (!lines.is_array() || n < 1 || static_cast<std::size_t>(n) > lines.size())
      throw StringTableError("string table: no line " + name);
    return asText(lines[static_cast<std::size_t>(n - 1)], name);
  }
  // A named text that a region may lack, such as the overlay's title.
  std::optional<std::string> find(const std::string& key, const std::string& sub) const {
    if (!has(key, sub) || !table_[key][sub].is_string()) return std::nullopt;
    return table_[key][sub].get<std::string>();
  }

 private:
  const nlohmann::ordered_json& at(const std::string& key) const {
    auto it = table_.find(key);
    if (it == table_.end()) throw StringTableError("string table: no entry " + key);
    return *it;
  }
  const nlohmann::ordered_json& at(const std::string& key, const std::string& sub) const {
    if (!has(key, sub)) throw StringTableError("string table: no entry " + key + "/" + sub);
    return table_[key][sub];
  }
  static const std::string& noText() {
    static const std::string empty;
    return empty;
  }
  static const std::string& asText(const nlohmann::ordered_json& v, const std::string& name) {
    if (!v.is_string()) throw StringTableError("string table: " + name + " is not a text");
    return v.get_ref<const std::string&>();
  }

  const nlohmann::ordered_json table_;
};

}  // namespace game
