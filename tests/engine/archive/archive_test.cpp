// Package archives: what extracts, what is refused, and that a refused or
// damaged archive leaves nothing of itself behind.
#include "engine/archive.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// One entry to be written. A name ending in a slash makes a folder, and then bytes is ignored;
// with any other name bytes becomes the entry's data.
struct ZipEntry {
  std::string name;
  std::string bytes;
  mode_t mode = S_IFREG | 0644;  // S_IFLNK for a link (bytes: its target)
};

// An archive written entry by entry, as an attacker could.
void writeZip(const fs::path& file, const std::vector<ZipEntry>& entries, const std::string& comment = "") {
  int code = 0;
  // ZIP_TRUNCATE starts from an empty archive even when the file exists, so the loops below can
  // write case after case to the same path.
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& e : entries) {
    zip_int64_t index;
    if (!e.name.empty() && e.name.back() == '/') {
      index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // With the last argument 0, libzip neither copies nor frees the buffer. It reads the bytes
      // in zip_close(), so entries must stay alive and unchanged until then, as it does for the
      // whole call.
      zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
      index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
    }
    ASSERT_GE(index, 0) << e.name;
    const bool folder = !e.name.empty() && e.name.back() == '/';
    // The default mode counts as "not given": for a name ending in a slash it is swapped for a
    // folder's mode. {"modules/", ""} thus gets S_IFDIR | 0755, while a mode set by the test, such
    // as S_IFLNK | 0777, is kept.
    const mode_t mode = folder && e.mode == (S_IFREG | 0644) ? (S_IFDIR | 0755) : e.mode;
    // Unix archives keep the file mode in the upper 16 bits of the external attributes, hence the
    // shift. Without this call the link case would be an ordinary file holding a path as its text.
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(mode) << 16);
  }
  zip_set_archive_comment(z, comment.data(), static_cast<zip_uint16_t>(comment.size()));
  ASSERT_EQ(zip_close(z), 0);
}

using testsupport::readFile;

// Paths of the files and folders below root, relative to it. They are sorted because directory
// iteration has no set order, and a missing root gives the same empty list as an empty one.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> names;
  if (!fs::exists(root)) return names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The folders and the top-level files that the package may hold. The refusals below depend on
// "pics/" and "Globals_v1.0.so" not being in it.
const engine::PackageLayout kCode{{"modules", "scenes"}, {"textScreen.so"}};

// The archive lies beside docs, not in it, so tree(docs()) shows only what extraction put there.
struct ArchiveTest : ::testing::Test {
  testsupport::TempDir dir;
  fs::path zip() const { return dir / "CODE_v0.2.zip"; }
  fs::path docs() const { return dir / "docs"; }
  void SetUp() override { fs::create_directories(docs()); }
};

}  // namespace

TEST_F(ArchiveTest, APackageExtractsWholeIntoItsFoldersAndFiles) {
  // There is no entry for "scenes/" or "scenes/deep/", so extraction has to make the parent
  // folders from the file's path.
  writeZip(zip(), {{"modules/", ""}, {"modules/a.so", "module a"}, {"scenes/deep/b.so", std::string(200'000, 'b')},
                   {"textScreen.so", "text screen"}},
           "fingerprint-text");
  EXPECT_EQ(engine::archiveComment(zip()), "fingerprint-text");
  auto r = engine::extractPackage(zip(), docs(), kCode, {});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(tree(docs()), (std::vector<std::string>{"modules", "modules/a.so", "scenes", "scenes/deep",
                                                    "scenes/deep/b.so", "textScreen.so"}));
  EXPECT_EQ(readFile(docs() / "scenes/deep/b.so"), std::string(200'000, 'b'));
  EXPECT_EQ(readFile(docs() / "textScreen.so"), "text screen");
}

TEST_F(ArchiveTest, RefusedArchivesLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    engine::ArchiveLimits limits;
    std::string error;  // a part of the reason
  };
  const engine::ArchiveLimits none{};
  // In several cases a good entry comes before the bad one, so an extraction that stopped halfway
  // would show up in tree(). The byte limit applies to the sum: 600 + 600 = 1200 is over 1000,
  // though each file fits. The entry limit of 2 is passed by three small files.
  const std::vector<Case> cases = {
      {"a \"..\" that climbs out", {{"modules/a.so", "a"}, {"modules/../../evil.so", "x"}}, none, "\"..\""},
      {"a \"../\" at the start", {{"../evil.so", "x"}}, none, "\"..\""},
      {"an absolute path", {{"modules/a.so", "a"}, {"/tmp/evil.so", "x"}}, none, "absolute"},
      {"a link", {{"modules/a.so", "a"}, {"modules/link.so", "/etc/passwd", S_IFLNK | 0777}}, none, "link"},
      {"an entry outside the package's folders", {{"modules/a.so", "a"}, {"pics/x.png", "x"}}, none, "outside"},
      {"a file at the top that is not the package's", {{"modules/a.so", "a"}, {"Globals_v1.0.so", "x"}}, none,
       "outside"},
      {"a backslash", {{"modules\\..\\evil.so", "x"}}, none, "backslash"},
      {"an empty segment", {{"modules//a.so", "x"}}, none, "empty"},
      {"a \".\" segment", {{"modules/./a.so", "x"}}, none, "\".\""},
      {"more entries than the limit", {{"modules/a.so", "a"}, {"modules/b.so", "b"}, {"modules/c.so", "c"}},
       {1'000'000, 2}, "entries"},
      {"more bytes than the limit", {{"modules/a.so", std::string(600, 'a')}, {"modules/b.so", std::string(600, 'b')}},
       {1000, 100}, "limit"},
  };
  // The cases share one docs folder, so each also relies on the one before it having left nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeZip(zip(), c.entries);
    auto r = engine::extractPackage(zip(), docs(), kCode, c.limits);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    EXPECT_EQ(tree(docs()), std::vector<std::string>{});
    // From docs, "modules/../../evil.so" and "../evil.so" both resolve to this path, which
    // tree(docs()) would not see.
    EXPECT_FALSE(fs::exists(dir / "evil.so"));
  }
}

TEST_F(ArchiveTest, DamagedArchivesFailAndLeaveNothingBehind) {
  const std::string payload(50'000, 'p');
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // Cutting the file in half loses the directory that a zip keeps at its end. The flipped byte
  // lies ten places into the run of 50,000 and turns a 'p' into a 'q', so the sizes still agree
  // and only the entry's checksum shows the damage.
  const std::vector<Case> cases = {
      {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
      {"a flipped byte in an entry's data", [](std::string& b) { b[b.find("ppppp") + 10] ^= 0x01; }},
      {"empty", [](std::string& b) { b.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeZip(zip(), {{"modules/a.so", "a"}, {"scenes/big.so", payload}});
    // Stored, not compressed, so the payload's bytes are there to flip.
    int code = 0;
    zip_t* z = zip_open(zip().c_str(), 0, &code);
    ASSERT_NE(z, nullptr);
    // Index 1 is scenes/big.so, the second entry written. The change takes effect when zip_close()
    // writes the archive anew, so the bytes are read only after that.
    zip_set_file_compression(z, 1, ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(z), 0);
    std::string bytes = readFile(zip());
    c.damage(bytes);
    // The temporary stream is closed at the end of this statement, so the damaged bytes are in the
    // file before extractPackage() opens it.
    std::ofstream(zip(), std::ios::binary | std::ios::trunc) << bytes;
    auto r = engine::extractPackage(zip(), docs(), kCode, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(tree(docs()), std::vector<std::string>{}) << r.error;
  }
}

TEST_F(ArchiveTest, OldFoldersStillInPlaceAreNotMergedInto) {
  fs::create_directories(docs() / "modules");
  std::ofstream(docs() / "modules/old.so") << "old";
  writeZip(zip(), {{"modules/a.so", "a"}});
  auto r = engine::extractPackage(zip(), docs(), kCode, {});
  EXPECT_FALSE(r.ok);
  // The refusal works both ways: old.so is still there, and a.so was not added beside it.
  EXPECT_EQ(tree(docs()), (std::vector<std::string>{"modules", "modules/old.so"}));
}

TEST_F(ArchiveTest, WrittenPackagesCarryTheirCommentAndOnlyTheirLayout) {
  fs::create_directories(dir / "root/modules/sub");
  fs::create_directories(dir / "root/elsewhere");
  std::ofstream(dir / "root/modules/sub/x.so") << "x";
  std::ofstream(dir / "root/elsewhere/y.so") << "y";
  std::ofstream(dir / "root/textScreen.so") << "t";
  fs::create_directories(dir / "root/scenes");
  ASSERT_TRUE(engine::writePackage(zip(), dir / "root", kCode, "abi").ok);
  EXPECT_EQ(engine::archiveComment(zip()), "abi");
  ASSERT_TRUE(engine::extractPackage(zip(), docs(), kCode, {}).ok);
  // "elsewhere" is not in the layout and was left out of the archive, while the empty "scenes"
  // folder made the trip there and back.
  EXPECT_EQ(tree(docs()),
            (std::vector<std::string>{"modules", "modules/sub", "modules/sub/x.so", "scenes", "textScreen.so"}));
}
