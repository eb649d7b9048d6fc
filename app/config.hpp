// The app's display configuration, read before anything runs: a 1080x1920
// content canvas scaled "letterbox", 60 frames per second.
#pragma once

namespace app::config {

inline constexpr double kContentWidth = 1080;
inline constexpr double kContentHeight = 1920;
inline constexpr const char* kScale = "letterbox";
inline constexpr int kFps = 60;

}  // namespace app::config
