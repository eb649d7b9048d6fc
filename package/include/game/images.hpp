// The format of a downloaded image, told by its first bytes: the game names
// every downloaded image ".png", whatever it holds.
#pragma once

#include <string_view>

namespace game {

enum class ImageFormat { Unknown, Png, Jpeg };

inline ImageFormat imageFormatOf(std::string_view bytes) {
  if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
  if (bytes.substr(0, 3) == std::string_view("\xff\xd8\xff", 3)) return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

inline const char* imageFormatName(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png: return "png";
    case ImageFormat::Jpeg: return "jpeg";
    default: return "unknown";
  }
}

}  // namespace game
