// Pictures downloaded from outside (social pictures by id): a picture is kept
// under its name only when a successful reply brought an image the display
// can draw. The download goes to a name of its own and is renamed over the
// picture then, so a failed or error reply never replaces or removes an
// earlier picture.
#pragma once

#include <string>

#include "engine/http.hpp"
#include "engine/storage.hpp"
#include "game/images.hpp"

namespace game {

// Where a picture's download is written until it is kept.
inline std::string pictureDownloadName(const std::string& file) { return file + ".download"; }

// At the end of the download into pictureDownloadName(file): true when the
// picture is now under `file`; otherwise the download is removed.
inline bool keepDownloadedPicture(engine::Storage& storage, engine::BaseDir dir, const std::string& file,
                                  const engine::HttpEvent& ev) {
  const std::string part = pictureDownloadName(file);
  bool ok = !ev.isError && ev.status >= 200 && ev.status < 300;
  if (ok) {
    auto bytes = storage.read(dir, part);
    ok = bytes && imageFormatOf(*bytes) != ImageFormat::Unknown && storage.rename(dir, part, file);
  }
  if (!ok) storage.remove(dir, part);
  return ok;
}

}  // namespace game
