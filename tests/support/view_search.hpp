// Finding objects in a screen's view, for tests: every object of a group's
// tree in drawing order, the topmost one with a tag, and every text.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/display.hpp"

namespace testsupport {

inline void walkView(const engine::Group& g,
                     const std::function<void(const std::shared_ptr<engine::DisplayObject>&)>& fn) {
  for (const auto& c : g.children()) {
    fn(c);
    if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) walkView(*sub, fn);
  }
}

inline std::shared_ptr<engine::DisplayObject> findTagged(const engine::Group& g, const engine::Tag& tag) {
  std::shared_ptr<engine::DisplayObject> found;
  walkView(g, [&](const auto& o) {
    if (o->tag == tag) found = o;
  });
  return found;
}

// Every text under a group, in drawing order.
inline std::vector<std::shared_ptr<engine::Text>> textsUnder(const engine::Group& g) {
  std::vector<std::shared_ptr<engine::Text>> out;
  walkView(g, [&](const auto& o) {
    if (auto t = std::dynamic_pointer_cast<engine::Text>(o)) out.push_back(t);
  });
  return out;
}

}  // namespace testsupport
