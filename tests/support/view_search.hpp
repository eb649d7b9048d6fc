// Finding objects in a screen's view, for tests: every object of a group's
// tree in drawing order, and the topmost one with a tag.
#pragma once

#include <functional>
#include <memory>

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

}  // namespace testsupport
