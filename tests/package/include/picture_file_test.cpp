// Downloaded pictures: one is kept only when a successful reply brought an
// image; whatever else ends the download, an earlier picture stays as it was.
#include "game/picture_file.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace {

using engine::BaseDir;

// The length counts the bytes: 8 up to the line feed, then 4 for "-new".
const std::string kPng("\x89PNG\r\n\x1a\n-new", 12);
const std::string kJpeg("\xff\xd8\xff-new", 7);

TEST(PictureFile, KeptOnlyWhenASuccessfulReplyBroughtAnImage) {
  struct Case {
    const char* name;
    bool isError;
    int status;
    std::string body;
    bool kept;
  };
  // The rejected replies carry a real PNG start except for the "<html>" one, so in each it is the
  // status, the error flag or the body alone that decides.
  const std::vector<Case> cases = {
      {"png", false, 200, kPng, true},
      {"jpeg", false, 200, kJpeg, true},
      {"an error page", false, 404, kPng, false},
      {"a redirect left unfollowed", false, 302, kPng, false},
      {"text with status 200", false, 200, "<html>", false},
      {"a transport error", true, 0, kPng, false},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so no file is left over from the one before.
    testsupport::TempDir dir;
    engine::Storage storage({dir / "res", dir / "docs", dir / "tmp"});
    ASSERT_TRUE(storage.write(BaseDir::Temporary, "42.jpg", "earlier"));
    // The download sits under a name of its own, so "42.jpg" is untouched until the reply is
    // judged.
    ASSERT_TRUE(storage.write(BaseDir::Temporary, game::pictureDownloadName("42.jpg"), c.body));
    engine::HttpEvent ev;
    ev.isError = c.isError;
    ev.status = c.status;
    EXPECT_EQ(game::keepDownloadedPicture(storage, BaseDir::Temporary, "42.jpg", ev), c.kept) << c.name;
    EXPECT_EQ(storage.read(BaseDir::Temporary, "42.jpg"), c.kept ? c.body : "earlier") << c.name;
    // The download is gone either way, kept or not.
    EXPECT_FALSE(storage.exists(BaseDir::Temporary, game::pictureDownloadName("42.jpg"))) << c.name;
  }
}

}  // namespace
