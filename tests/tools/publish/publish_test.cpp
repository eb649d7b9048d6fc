// The publisher: the six objects of a build, each with the app's
// fingerprint and a signature the app accepts; a script of another ABI
// refused before anything is written; the key file.
#include "publish.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "Globals.hpp"
#include "engine/archive.hpp"
#include "engine/signature.hpp"
#include "support/host_fixture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// Runs the publisher on the real manifest and judges the results with the engine's own archive and
// signature checks. Each test starts from a newly loaded manifest and its own temporary directory,
// so changes made to either stay inside that test. The first test follows the chain from building
// to signing to verifying to unpacking; the others cover refused input and the key file. Work
// folders are named but not created beforehand, which lets a test see whether the publisher made
// them.
struct PublishTest : ::testing::Test {
  testsupport::TempDir dir;
  publish::Manifest manifest;
  std::string fingerprint;
  void SetUp() override {
    std::string error;
    auto m = publish::Manifest::load(PUBLISH_MANIFEST, &error);
    // A fatal assertion in SetUp() makes googletest skip the test body, so no test runs with an
    // empty manifest.
    ASSERT_TRUE(m) << error;
    manifest = *m;
    fingerprint = *publish::readFingerprint(manifest.fingerprintFile, &error);
  }
};

}  // namespace

TEST_F(PublishTest, TheBuildBecomesSixSignedObjectsThatCarryTheAppsFingerprint) {
  std::string error;
  auto built = publish::buildArtifacts(manifest, fingerprint, dir / "work", &error);
  ASSERT_TRUE(built) << error;
  std::vector<std::string> keys;
  for (const auto& a : *built) keys.push_back(a.key);
  // Comparing whole vectors pins the order and the version in each name as well as the set of
  // keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"RESOURCES_AR_v2.9.zip", "RESOURCES_BR_v0.8.zip", "RESOURCES_IL_v0.2.zip",
                                            "RESOURCES_MX_v0.8.zip", "CODE_v0.2.zip", "Globals_v1.0.so"}));
  for (const auto& a : *built) {
    // Only the five zips can carry an archive comment; the .so has none to read.
    if (a.key.ends_with(".zip")) {
      EXPECT_EQ(engine::archiveComment(a.file), fingerprint) << a.key;
    }
  }
  EXPECT_EQ(fingerprint, std::string(game::Deploy::fingerprint())) << "the app of this build";

  auto keysPair = engine::generateSigningKey();
  auto signedSet = publish::signArtifacts(*built, 42, keysPair->privateKeyHex, &error);
  ASSERT_TRUE(signedSet) << error;
  // Six objects with one signature each give 12 entries. The assertion is fatal because the loop
  // below reads entry i + 1.
  ASSERT_EQ(signedSet->size(), 12u);
  for (std::size_t i = 0; i < signedSet->size(); i += 2) {
    // Objects and signatures alternate: entry 0 is an object and entry 1 its signature, entry 2
    // the next object.
    const auto& object = (*signedSet)[i];
    const auto& signature = (*signedSet)[i + 1];
    EXPECT_EQ(signature.key, object.key + ".sig");
    // The key name and the number 42 must be the same ones that were given to signArtifacts().
    auto check = engine::verifyFileSignature(readFile(signature.file), object.key, object.file, keysPair->publicKeyHex, 42);
    EXPECT_TRUE(check.ok()) << object.key << ": " << check.message;
  }
  // The code package holds its own folders and root screens, nothing else.
  fs::path out = dir / "out";
  fs::create_directories(out);
  ASSERT_TRUE(engine::extractPackage(dir / "work" / "CODE_v0.2.zip", out, game::codeLayout(), {}).ok);
  EXPECT_TRUE(fs::exists(out / "modules" / "gameManager.so"));
  EXPECT_TRUE(fs::exists(out / "textScreen.so"));
}

TEST_F(PublishTest, AScriptOfAnotherAbiIsRefusedBeforeAnythingIsWritten) {
  for (const char* where : {"code", "resources"}) {
    SCOPED_TRACE(where);
    // A copy for each round, so the bad code entry of the first round is gone when the resources
    // are tried.
    publish::Manifest m = manifest;
    if (std::string(where) == "code") {
      m.code.emplace_back("modules/Other", testsupport::fixtureScript("wrong_abi"));
    } else {
      fs::path region = dir / "region";
      fs::create_directories(region / "pics");
      fs::copy_file(testsupport::fixtureScript("wrong_abi"), region / "pics" / "Strings.so",
                    fs::copy_options::overwrite_existing);
      // Replaces the region's whole folder with one that holds just the bad script.
      m.resources["IL"] = region;
    }
    std::string error;
    EXPECT_FALSE(publish::buildArtifacts(m, fingerprint, dir / "work", &error));
    // The resources round expects the path of the copy, since the fixture's own file name no
    // longer appears there.
    EXPECT_NE(error.find(std::string(where) == "code" ? "wrong_abi.so" : "region/pics/Strings.so"), std::string::npos)
        << error;
    EXPECT_NE(error.find("built for script ABI"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "work"));
  }
}

TEST_F(PublishTest, TheKeyFileIsMadeOwnerOnlyAndReadBack) {
  std::string error;
  auto made = publish::loadOrMakeKey(dir / "keys" / "publisher.txt", &error);
  ASSERT_TRUE(made) << error;
  struct stat st{};
  ASSERT_EQ(::stat((dir / "keys" / "publisher.txt").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  auto again = publish::loadOrMakeKey(dir / "keys" / "publisher.txt", &error);
  ASSERT_TRUE(again);
  // Equal halves show that the second call read the file; a newly generated pair would differ.
  EXPECT_EQ(again->first, made->first);
  EXPECT_EQ(again->second.reveal(), made->second.reveal());
  // The temporary stream is destroyed at the end of this statement, which writes the text out
  // before the next line reads it.
  std::ofstream(dir / "bad.txt") << "not a key\n";
  EXPECT_FALSE(publish::loadOrMakeKey(dir / "bad.txt", &error));
}
