/*
 * Checks file storage that is addressed by a base folder and a relative path, against real files
 * in a temporary directory. Each fixture test gets fresh roots, writes through the storage and
 * reads back the content, listing or attributes. Failures are expected as empty or false results,
 * not exceptions. The XDG test needs no fixture, since it only computes paths from the
 * environment.
 */
#include "engine/storage.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

using engine::BaseDir;

namespace {
// The three roots are siblings in one directory, so a path that climbs out of docs by one step
// would land in dir, where a test can look for it.
struct StorageFixture : ::testing::Test {
  testsupport::TempDir dir;
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
};
}  // namespace

TEST_F(StorageFixture, WholeFileRoundTripAndReplace) {
  ASSERT_TRUE(storage.write(BaseDir::Documents, "a/b/file.txt", "first"));
  ASSERT_TRUE(storage.write(BaseDir::Documents, "a/b/file.txt", "second, longer"));
  EXPECT_EQ(storage.read(BaseDir::Documents, "a/b/file.txt"), "second, longer");
  // No temporary file is left beside the target.
  auto entries = storage.list(BaseDir::Documents, "a/b");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "file.txt");
}

TEST_F(StorageFixture, BinaryDataSurvives) {
  // The explicit length is needed because the data starts with a zero byte, at which the plain
  // constructor would stop and give an empty string. Three escaped bytes, a blank, "text" and the
  // newline make 9.
  std::string data("\0\x01\xff text\n", 9);
  ASSERT_TRUE(storage.write(BaseDir::Temporary, "bin", data));
  EXPECT_EQ(storage.read(BaseDir::Temporary, "bin"), data);
}

TEST_F(StorageFixture, PathsThatLeaveTheirFolderAreRefused) {
  // A direct climb, a climb hidden behind a folder (one down, two up), and an absolute path.
  for (const char* bad : {"../escape.txt", "a/../../escape.txt", "/etc/passwd"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(storage.pathFor(BaseDir::Documents, bad));
    EXPECT_FALSE(storage.write(BaseDir::Documents, bad, "x"));
    EXPECT_FALSE(storage.read(BaseDir::Documents, bad));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt"));
}

TEST_F(StorageFixture, ResourcesAreReadOnly) {
  // Written around the storage, which refuses to write to this root.
  testsupport::writeFile(dir / "res/pic.png", "png");
  EXPECT_EQ(storage.read(BaseDir::Resource, "pic.png"), "png");
  EXPECT_FALSE(storage.write(BaseDir::Resource, "pic.png", "changed"));
  EXPECT_FALSE(storage.remove(BaseDir::Resource, "pic.png"));
  EXPECT_EQ(storage.read(BaseDir::Resource, "pic.png"), "png");
}

TEST_F(StorageFixture, ListingAttributesRenameAndRemoval) {
  storage.write(BaseDir::Documents, "pkg/modules/x.so", "12345");
  storage.write(BaseDir::Documents, "pkg/b.txt", "b");
  auto entries = storage.list(BaseDir::Documents, "pkg");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  // Entries come sorted by name, not in order of creation: modules was made first.
  EXPECT_EQ((*entries)[0].name, "b.txt");
  EXPECT_EQ((*entries)[0].mode, engine::FileAttributes::Mode::File);
  EXPECT_EQ((*entries)[1].name, "modules");
  EXPECT_EQ((*entries)[1].mode, engine::FileAttributes::Mode::Directory);
  auto attr = storage.attributes(BaseDir::Documents, "pkg/modules/x.so");
  ASSERT_TRUE(attr);
  EXPECT_EQ(attr->size, 5u);
  EXPECT_FALSE(storage.attributes(BaseDir::Documents, "nothing"));
  // Listing a file gives no result, not an empty list.
  EXPECT_FALSE(storage.list(BaseDir::Documents, "pkg/b.txt"));

  EXPECT_TRUE(storage.rename(BaseDir::Documents, "pkg/b.txt", "pkg/c.txt"));
  EXPECT_FALSE(storage.exists(BaseDir::Documents, "pkg/b.txt"));
  EXPECT_EQ(storage.read(BaseDir::Documents, "pkg/c.txt"), "b");
  EXPECT_FALSE(storage.rename(BaseDir::Documents, "pkg/none", "pkg/d"));

  EXPECT_TRUE(storage.remove(BaseDir::Documents, "pkg/c.txt"));
  // Removing what is already gone reports failure.
  EXPECT_FALSE(storage.remove(BaseDir::Documents, "pkg/c.txt"));
  EXPECT_TRUE(storage.removeTree(BaseDir::Documents, "pkg"));
  EXPECT_FALSE(storage.exists(BaseDir::Documents, "pkg/modules/x.so"));
}

TEST(StorageRoots, FollowXdgFolders) {
  ::setenv("XDG_DATA_HOME", "/data-home", 1);
  ::setenv("XDG_CACHE_HOME", "/cache-home", 1);
  auto roots = engine::StorageRoots::forUser("app", "/res");
  EXPECT_EQ(roots.documents, std::filesystem::path("/data-home/app/Documents"));
  EXPECT_EQ(roots.temporary, std::filesystem::path("/cache-home/app/tmp"));
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(StorageFixture, AFileRewrittenWithinTheSameSecondHasNewAttributes) {
  // Caches keyed on the attributes must see a same-size rewrite at once.
  ASSERT_TRUE(storage.write(BaseDir::Temporary, "pic.jpg", "aaaa"));
  auto before = storage.attributes(BaseDir::Temporary, "pic.jpg");
  ASSERT_TRUE(storage.write(BaseDir::Temporary, "pic.jpg", "bbbb"));
  auto after = storage.attributes(BaseDir::Temporary, "pic.jpg");
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->size, after->size);
  // One difference is enough. The sizes are equal, so only the file id or the nanosecond time can
  // reveal the rewrite.
  EXPECT_TRUE(before->fileId != after->fileId || before->modificationNs != after->modificationNs);
}
