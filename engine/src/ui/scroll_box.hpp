// What scroll and table views share: their box at left, top with an
// optional background that still takes touches, the content group, and the
// clip to the box.
#pragma once

#include <memory>

#include "engine/display.hpp"

namespace engine::detail {

// Builds the box inside view; returns the content group.
std::shared_ptr<Group> buildScrollBox(Group& view, double left, double top, double width, double height,
                                      const Color& background, bool hideBackground);

}  // namespace engine::detail
