// The package update of the release start-up: versions compared as exact
// texts, a region's new resources alone, installs cut short redone, and
// every failed download, check or extraction ending in the update-failed
// alert with nothing of the package counted as installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <functional>

#include "engine/archive.hpp"
#include "engine/verified_fetch.hpp"
#include "Globals.hpp"
#include "startup_fixture.hpp"

using namespace startup_test;

namespace {

// Adds to the start-up fixture the means to put changed but correctly signed packages into the
// bucket. The tests then arrange the bucket or the documents folder, run a start and judge it by
// the log lines, the files on disk and the alert shown. The documents folder is the state that
// links one start to the next: `makeApp` moves it into the new app while an earlier one exists.
// Signing reads the bucket's copy of a file, so a package has to be complete and in place before
// it is signed.
struct PackagesFixture : StartupFixture {
  // Replaces an object in the bucket, signed as the publisher would.
  void publishObject(const std::string& key, const fs::path& file, std::uint64_t publication = 100) {
    fs::copy_file(file, bucket() / key, fs::copy_options::overwrite_existing);
    spit(bucket() / (key + ".sig"), Published::get().sign(key, bucket() / key, publication));
  }
  fs::path stagedCode() const { return Published::get().dir / "work" / "stage" / "code"; }
  // A code package built from a copy of the staged one, changed by `change`.
  void publishCode(const std::function<void(const fs::path& root)>& change, const std::string& comment = {}) {
    fs::path root = dir / "code-variant";
    // A second call in one test would otherwise copy onto the files of the previous variant, which
    // a plain recursive copy refuses.
    fs::remove_all(root);
    fs::copy(stagedCode(), root, fs::copy_options::recursive);
    change(root);
    // The package's comment carries the script fingerprint. Left empty, it takes the build's own,
    // so the package passes the ABI check; another text makes it fail there.
    auto r = engine::writePackage(dir / "CODE_v0.2.zip", root, game::codeLayout(),
                                  comment.empty() ? Published::get().fingerprint : comment);
    ASSERT_TRUE(r.ok) << r.error;
    publishObject("CODE_v0.2.zip", dir / "CODE_v0.2.zip");
  }
  // Adds one raw entry to the bucket's code package and signs it again.
  void addEntryToCode(const std::string& name, const std::string& bytes, mode_t mode) {
    fs::path zip = dir / "CODE_v0.2.zip";
    fs::copy_file(bucket() / "CODE_v0.2.zip", zip, fs::copy_options::overwrite_existing);
    int code = 0;
    zip_t* z = zip_open(zip.c_str(), 0, &code);
    ASSERT_NE(z, nullptr);
    // The last argument leaves ownership with the caller and libzip reads the buffer at
    // `zip_close`, so `bytes` must live until then.
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    zip_int64_t index = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0);
    // The Unix mode sits in the upper 16 bits of the attributes: S_IFLNK | 0777 is 0xA1FF and is
    // stored as 0xA1FF0000, which marks the entry as a link.
    zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(mode) << 16);
    // The archive is written here, so publishing has to follow; earlier, it would sign the file
    // without the new entry.
    ASSERT_EQ(zip_close(z), 0);
    publishObject("CODE_v0.2.zip", zip);
  }
};

}  // namespace

TEST_F(PackagesFixture, AVersionFileWithATrailingLineBreakCountsAsAnotherVersion) {
  makeApp();
  start();
  ASSERT_TRUE(menuShown());
  spit(docs() / "CODE_VERSION.txt", "v0.2\n");
  restart();
  ASSERT_TRUE(menuShown());
  // `restart` clears the logs, so these counts cover the second start alone.
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'CODE' )"), 1);
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'RESOURCES' )"), 0);
  EXPECT_EQ(slurp(docs() / "CODE_VERSION.txt"), "v0.2");
}

TEST_F(PackagesFixture, ANewResourcesVersionInOneRegionUpdatesOnlyThatPackage) {
  server->setGeoCountry("AR");
  makeApp();
  start();
  ASSERT_TRUE(menuShown());
  // The region's package a bootstrap before this one expected.
  spit(docs() / "RESOURCES_VERSION.txt", "AR_v2.8");
  spit(docs() / "pics" / "left-by-the-old-package.png", "old");
  // The timestamp shows that the module was not written again; equal contents would not rule out a
  // second install of the same package.
  const auto codeStamp = fs::last_write_time(docs() / "modules" / "gameManager.so");
  restart();
  ASSERT_TRUE(menuShown());
  EXPECT_EQ(count("RESOURCES_ZIP_NAME = RESOURCES_AR_v2.9.zip"), 1);
  EXPECT_EQ(count("DOWNLOAD_ZIP( 'CODE' )"), 0);
  EXPECT_EQ(slurp(docs() / "RESOURCES_VERSION.txt"), "AR_v2.9");
  EXPECT_FALSE(fs::exists(docs() / "pics" / "left-by-the-old-package.png"));
  EXPECT_EQ(fs::last_write_time(docs() / "modules" / "gameManager.so"), codeStamp);
}

TEST_F(PackagesFixture, AnUpdateOfTheCodeLeavesNoFileTheNewPackageLacks) {
  makeApp();
  start();
  ASSERT_TRUE(menuShown());
  spit(docs() / "scenes" / "retired.so", "a screen of the last package");
  // Without its version file the code counts as not installed, which forces the package to be
  // installed again over the folder holding the extra file.
  fs::remove(docs() / "CODE_VERSION.txt");
  makeApp();
  start();
  ASSERT_TRUE(menuShown());
  EXPECT_FALSE(fs::exists(docs() / "scenes" / "retired.so"));
}

TEST_F(PackagesFixture, AnInstallCutShortIsRedoneAtTheNextStart) {
  // What a process killed during the extraction of both packages leaves: no
  // version files (removed before the folders), part of the folders, a
  // staging folder and the archives.
  makeApp();
  // These files are written after `makeApp` because `docs()` belongs to the current app, and
  // before `start` so that the start meets them.
  spit(docs() / "pics" / "half.png", "half");
  spit(docs() / "modules" / "gameManager.so", "half a module");
  spit(docs() / ".CODE_v0.2.zip.extracting" / "scenes" / "x.so", "x");
  spit(docs() / "CODE_v0.2.zip", "the start of an archive");
  start();
  ASSERT_TRUE(menuShown());
  EXPECT_EQ(slurp(docs() / "modules" / "gameManager.so"), slurp(stagedCode() / "modules" / "gameManager.so"));
  EXPECT_FALSE(fs::exists(docs() / "pics" / "half.png"));
  EXPECT_FALSE(fs::exists(docs() / ".CODE_v0.2.zip.extracting"));
  EXPECT_FALSE(fs::exists(docs() / "CODE_v0.2.zip"));
}

TEST_F(PackagesFixture, AFailedPackageEndsInTheAlertAndNeverCountsAsInstalled) {
  struct Case {
    const char* what;
    std::function<void()> tamper;
    std::string reason;  // a part of the logged reason
  };
  // The cases marked as signed get a fresh valid signature, so they pass that check and must be
  // stopped by a later one. The flipped byte keeps the old signature and fails at the hash. For
  // the older publication the record says 101 while the bucket's objects are signed as 100.
  const std::vector<Case> cases = {
      {"a flipped byte", [&] {
         std::string b = slurp(bucket() / "CODE_v0.2.zip");
         b[b.size() / 3] ^= 0x01;
         spit(bucket() / "CODE_v0.2.zip", b);
       }, "(file does not match its signature)"},
      {"a truncated transfer", [&] { server->setBucketFault("CODE_v0.2.zip", {0, 0, "", 1000, ""}); }, ""},
      {"a truncated archive, signed", [&] {
         std::string b = slurp(bucket() / "CODE_v0.2.zip");
         spit(dir / "cut.zip", b.substr(0, b.size() / 2));
         publishObject("CODE_v0.2.zip", dir / "cut.zip");
       }, "the archive cannot be read"},
      {"the signature of another object",
       [&] { server->setBucketFault("CODE_v0.2.zip.sig", {0, 0, "", -1, "RESOURCES_IL_v0.2.zip.sig"}); }, "(signature of another object)"},
      {"an older publication than one already installed",
       [&] { spit(docs() / engine::kPublicationsFile, R"({"CODE_v0.2.zip": 101})"); }, "(older publication)"},
      {"a \"../\" entry, signed", [&] { addEntryToCode("modules/../../escaped.so", "x", S_IFREG | 0644); },
       "extraction: a \"..\" segment"},
      {"a link, signed", [&] { addEntryToCode("modules/link.so", "/etc/passwd", S_IFLNK | 0777); },
       "extraction: a link"},
      {"a package of another script ABI, signed",
       [&] { publishCode([](const fs::path&) {}, std::string(64, '0')); }, "another script ABI"},
      {"a service error", [&] { server->setBucketFault("CODE_v0.2.zip", {0, 0, "InternalError", -1, ""}); },
       "InternalError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with the bucket restored and a new app that inherits no documents, so
    // nothing here can come from the case before.
    startTampered(c.tamper);
    expectUpdateFailedAlert();
    EXPECT_TRUE(logs.contains("UPDATE FAILED ( 'CODE' ): "));
    EXPECT_TRUE(logs.contains(c.reason)) << c.reason;
    EXPECT_FALSE(menuShown());
    EXPECT_EQ(G().gameManager, nullptr) << "the modules never start";
    EXPECT_FALSE(fs::exists(docs() / "CODE_VERSION.txt"));
    EXPECT_FALSE(fs::exists(docs() / "modules"));
    // The entry climbs one level above the extraction root. From the staging folder it would land
    // in the documents folder, and from the documents folder in the app's folder, so both places
    // are checked.
    EXPECT_FALSE(fs::exists(docs() / "escaped.so"));
    EXPECT_FALSE(fs::exists(app->dir / "escaped.so"));
    EXPECT_FALSE(fs::exists(docs() / ".CODE_v0.2.zip.extracting"));
  }
}

TEST_F(PackagesFixture, TheAlertsRetryStartsThePackageCheckAgain) {
  makeApp();
  // The fault covers one request, so the first start fails and the retry finds the service
  // working.
  server->setBucketFault("CODE_v0.2.zip", {1, 0, "", -1, ""});
  start();
  expectUpdateFailedAlert();
  // Buttons count from 1, in the order the alert lists them: 1 is retry and 2 is exit.
  ASSERT_TRUE(ui().pressAlertButton(1));
  runToMenuOrAlert();
  EXPECT_TRUE(menuShown());
  EXPECT_EQ(slurp(docs() / "CODE_VERSION.txt"), "v0.2");
}

TEST_F(PackagesFixture, AModuleThatFailsToLoadShowsTheStartFailedAlert) {
  // The package is signed and has the right fingerprint, so it installs normally; the failure
  // comes when the module is loaded, which has its own alert with exit as the sole button.
  publishCode([](const fs::path& root) { spit(root / "modules" / "gameManager.so", "not a shared object"); });
  makeApp();
  start();
  loop().runUntil([&] { return alertUp(); }, 60'000);
  auto alerts = ui().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, game::kStartFailedTitle);
  EXPECT_EQ(alerts[0].message, game::kStartFailedText);
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{game::kUpdateFailedExit});
  EXPECT_TRUE(logs.contains("========      ERROR !!!      =========="));
  EXPECT_FALSE(menuShown());
  ASSERT_TRUE(ui().pressAlertButton(1));
  loop().settle();
  EXPECT_TRUE(app->host->device().exitRequested());
}
