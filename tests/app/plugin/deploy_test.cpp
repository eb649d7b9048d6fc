/*
 * Runs compiled fixture scripts through the deploy service and checks what comes back: a module
 * object, nothing, or a ScriptError with its kind, path and message. A script is installed into
 * the host's documents folder, run by its path and cast to CounterModule, whose buildId tells
 * which of two builds ran. Other tests hand over the bytes directly, damage a good file, or
 * compare fingerprints, the text that ties a script to this app's ABI. The loaded image count
 * shows when code is reused, added or refused.
 */
#include "plugin/deploy.hpp"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>

#include "engine/log.hpp"
#include "plugin/elf.hpp"
#include "game/script.hpp"
#include "fixtures/scripts/fixture_api.hpp"
#include "support/host_fixture.hpp"

using engine::BaseDir;
using game::ScriptError;
using testsupport::fixtureScript;

namespace {
// deploy() is the interface that scripts get through the globals. The tests go to host->deploy()
// for loadedImageCount().
struct DeployFixture : ::testing::Test, testsupport::HostFixture {
  game::DeployApi& deploy() { return *host->globals().deploy; }
};
}  // namespace

// Both runs use the same file, yet each object counts for itself: after `a` has reached 2, `b`
// still starts at 1.
TEST_F(DeployFixture, LoadingTwiceGivesIndependentInstances) {
  install(fixtureScript("counter"), "modules/fileHandler.so");
  auto a = std::dynamic_pointer_cast<CounterModule>(deploy().runScript("modules/fileHandler.so", BaseDir::Documents));
  auto b = std::dynamic_pointer_cast<CounterModule>(deploy().runScript("modules/fileHandler.so", BaseDir::Documents));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->next(), 1);
  EXPECT_EQ(a->next(), 2);
  EXPECT_EQ(b->next(), 1);
}

// The count stays at 1 after a second run of the same file and becomes 2 once other content lies
// at the same path. The path alone therefore can't decide whether an image is reused.
TEST_F(DeployFixture, AnUnchangedFileReusesItsImageAndAChangedOneRunsItsNewCode) {
  install(fixtureScript("counter"), "modules/m.so");
  auto first = std::dynamic_pointer_cast<CounterModule>(deploy().runScript("modules/m.so", BaseDir::Documents));
  deploy().runScript("modules/m.so", BaseDir::Documents);
  EXPECT_EQ(host->deploy().loadedImageCount(), 1u);
  install(fixtureScript("counter_two"), "modules/m.so");
  auto second = std::dynamic_pointer_cast<CounterModule>(deploy().runScript("modules/m.so", BaseDir::Documents));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->buildId(), 2);
  EXPECT_EQ(first->buildId(), 1);  // the old image stays loaded for its objects
  EXPECT_EQ(host->deploy().loadedImageCount(), 2u);
}

TEST_F(DeployFixture, AScriptThatReturnsNothingGivesNothing) {
  engine::LogCapture log;
  install(fixtureScript("returns_nothing"), "modules/Lifecycle_and_Back.so");
  EXPECT_EQ(deploy().runScript("modules/Lifecycle_and_Back.so", BaseDir::Documents), nullptr);
  EXPECT_TRUE(log.contains("returns_nothing ran"));
}

TEST_F(DeployFixture, EachFailureHasItsOwnErrorWithThePath) {
  install(fixtureScript("wrong_abi"), "s/wrong_abi.so");
  install(fixtureScript("no_entry"), "s/no_entry.so");
  install(fixtureScript("no_fingerprint"), "s/no_fingerprint.so");
  install(fixtureScript("no_main"), "s/no_main.so");
  install(fixtureScript("throws"), "s/throws.so");
  install(fixtureScript("not_a_module"), "s/text.so");
  install(fixtureScript("runs_missing"), "s/runs_missing.so");
  // Damaged or foreign shared objects, made from a good script.
  const std::string good = testsupport::readFile(fixtureScript("counter"));
  // Changes a single byte of a copy. e_machine and e_type are 16-bit fields whose values here fit
  // into the low byte, which comes first in a little-endian file, so writing at the field's offset
  // is enough.
  auto patched = [&](std::size_t at, char byte) {
    std::string bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  auto write = [&](const std::string& relative, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the script is run. The folder "s" has to exist already, which the installs above see
    // to.
    std::ofstream(dir / "docs" / relative, std::ios::binary) << bytes;
  };
  // A 64-bit ELF header takes 64 bytes, so 40 cut it short. Half the file below keeps the header
  // whole but loses the section table it points to.
  write("s/cut_header.so", good.substr(0, 40));
  write("s/cut_sections.so", good.substr(0, good.size() / 2));
  write("s/other_class.so", patched(EI_CLASS, ELFCLASS32));
  write("s/other_machine.so", patched(offsetof(Elf64_Ehdr, e_machine), static_cast<char>(EM_AARCH64)));
  write("s/executable.so", patched(offsetof(Elf64_Ehdr, e_type), static_cast<char>(ET_EXEC)));
  struct Case {
    const char* path;
    ScriptError::Kind kind;
    std::string inMessage;
  };
  // The expected message names both fingerprints. The first is read from the changed header's text
  // file, where 64 characters leave out the line end.
  const std::string wrongAbi = "built for script ABI " + testsupport::readFile(
      std::filesystem::path(FIXTURE_SCRIPTS_DIR).parent_path() / "tests/fixtures/changed_header/script_abi_fingerprint.txt")
      .substr(0, 64) + ", this app has " + std::string(game::Deploy::fingerprint());
  using K = ScriptError::Kind;
  // Each path is paired with its error kind and a piece of the message. ET_EXEC is 2, hence "type
  // 2". The last script opens fine itself, but the script it runs is missing, so the error carries
  // the inner path.
  for (const Case& c : std::vector<Case>{Case{"s/none.so", K::CannotOpen, "cannot open s/none.so"},
                 Case{"../outside.so", K::CannotOpen, "leaves its folder"},
                 Case{"s/text.so", K::DoesNotCompile, "not a shared object"},
                 Case{"s/cut_header.so", K::DoesNotCompile, "damaged shared object (ELF header cut short)"},
                 Case{"s/cut_sections.so", K::DoesNotCompile, "damaged shared object (section table outside"},
                 Case{"s/other_class.so", K::DoesNotCompile, "not a shared object for this app (ELF file for another"},
                 Case{"s/other_machine.so", K::DoesNotCompile, "not a shared object for this app (ELF file for another"},
                 Case{"s/executable.so", K::DoesNotCompile, "not a shared object for this app (ELF file of type 2)"},
                 Case{"s/wrong_abi.so", K::DoesNotCompile, wrongAbi},
                 Case{"s/no_fingerprint.so", K::DoesNotCompile, "no script ABI fingerprint"},
                 Case{"s/no_entry.so", K::DoesNotCompile, "no script ABI fingerprint"},
                 Case{"s/no_main.so", K::DoesNotCompile, "no script_main entry point"},
                 Case{"s/throws.so", K::Runtime, "attempt to index a nil value"},
                 Case{"s/runs_missing.so", K::CannotOpen, "modules/not_there.so"}}) {
    SCOPED_TRACE(c.path);
    try {
      deploy().runScript(c.path, BaseDir::Documents);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error raised";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
  }
}

TEST_F(DeployFixture, AScriptOfAnotherFingerprintRunsNoCodeNotEvenItsConstructors) {
  // The fixture's constructor writes this file, so its existence shows that code from the image
  // has run. Constructors run as soon as a shared object is loaded, which means the fingerprint
  // has to be read from the file before that.
  const auto marker = dir / "constructed.txt";
  ::setenv("SCRIPT_FIXTURE_MARKER", marker.c_str(), 1);
  // The same source with this app's fingerprint does leave its mark.
  install(fixtureScript("ctor_marker"), "s/good.so");
  EXPECT_EQ(deploy().runScript("s/good.so", BaseDir::Documents), nullptr);
  EXPECT_TRUE(std::filesystem::exists(marker));
  // Clears the mark of the good script; otherwise the check at the end would find it and fail.
  std::filesystem::remove(marker);

  install(fixtureScript("wrong_abi"), "s/changed_header.so");
  EXPECT_THROW(deploy().runScript("s/changed_header.so", BaseDir::Documents), ScriptError);
  // Code handed over from memory has to pass the same check as a file.
  EXPECT_THROW(deploy().runCode(testsupport::readFile(fixtureScript("wrong_abi"))), ScriptError);
  ::unsetenv("SCRIPT_FIXTURE_MARKER");
  EXPECT_FALSE(std::filesystem::exists(marker));
  // The one image is s/good.so: it counts as loaded although it returned nothing, while the
  // refused ones add none.
  EXPECT_EQ(host->deploy().loadedImageCount(), 1u);
}

// The fingerprint is 64 lower-case hex digits, stored in three forms: bare in the app, with a line
// end in the packaging file and with a closing zero byte in a script's section.
TEST(DeployFingerprint, TheAppTheScriptsAndThePackagingFileCarryOneFingerprint) {
  const std::string_view app = game::Deploy::fingerprint();
  EXPECT_EQ(app.size(), 64u);
  EXPECT_EQ(app.find_first_not_of("0123456789abcdef"), std::string_view::npos);
  EXPECT_EQ(testsupport::readFile(SCRIPT_ABI_FINGERPRINT_FILE), std::string(app) + "\n");
  for (const char* script : {"modules/SceneRouter.so", "modules/gameManager.so", "scenes/newMainMenu.so",
                             "pics/Strings.so"}) {
    SCOPED_TRACE(script);
    const std::string bytes = testsupport::readFile(std::filesystem::path(DEBUG_DOCS_DIR) / script);
    auto section = game::findElfSection(bytes, kScriptAbiSection);
    ASSERT_EQ(section.status, game::ElfSectionLookup::Status::Found);
    // The zero is added as a character. As a string literal it would add nothing, because the
    // literal would end right there.
    EXPECT_EQ(section.bytes, std::string(app) + '\0');
  }
}

TEST_F(DeployFixture, RuntimeErrorNamesTheScript) {
  install(fixtureScript("throws"), "modules/bad.so");
  try {
    deploy().runScript("modules/bad.so", BaseDir::Documents);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.path(), "modules/bad.so");
    EXPECT_NE(std::string(e.what()).find("modules/bad.so"), std::string::npos);
  }
}

TEST_F(DeployFixture, RunCodeLoadsAnImageFromMemory) {
  auto bytes = testsupport::readFile(fixtureScript("counter"));
  auto m = std::dynamic_pointer_cast<CounterModule>(deploy().runCode(bytes));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->next(), 1);
  EXPECT_THROW(deploy().runCode("not code"), ScriptError);
}

// Both files are present in both rounds, so only the setting decides. buildId 2 means the copy
// under the resources folder ran, 1 the installed script.
TEST(DeploySimulator, SimulatorPathIsUsedOnlyInTheSimulator) {
  for (bool simulator : {false, true}) {
    SCOPED_TRACE(simulator);
    engine::Settings s;
    s.set("device.simulator", simulator);
    testsupport::HostFixture f(s);
    f.install(fixtureScript("counter"), "modules/x.so");
    auto res = f.dir / "res/sim/x.so";
    std::filesystem::create_directories(res.parent_path());
    std::filesystem::copy_file(fixtureScript("counter_two"), res);
    auto m = std::dynamic_pointer_cast<CounterModule>(
        f.host->globals().deploy->runScript("modules/x.so", BaseDir::Documents, std::string("sim/x.so")));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->buildId(), simulator ? 2 : 1);
  }
}

// A script is run in the simulator with a scramble key, whose write-back would replace the
// installed file. The plain copy still runs, but the file must keep its exact bytes and the log
// must give the reason.
TEST(DeploySimulator, TheWriteBackNeverReplacesAScriptWithTextThatDoesNotUnscrambleToIt) {
  engine::Settings s;
  s.set("device.simulator", true);
  testsupport::HostFixture f(s);
  engine::LogCapture log;
  f.install(fixtureScript("counter"), "modules/x.so");
  auto res = f.dir / "res/sim/x.so";
  std::filesystem::create_directories(res.parent_path());
  std::filesystem::copy_file(fixtureScript("counter_two"), res);
  const std::string before = testsupport::readFile(fixtureScript("counter"));
  auto m = std::dynamic_pointer_cast<CounterModule>(f.host->globals().deploy->runScript(
      "modules/x.so", BaseDir::Documents, std::string("sim/x.so"), game::ScrambleKey{{1, 2, 3, 4}, 3}));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->buildId(), 2);  // the simulator's plain copy ran
  EXPECT_EQ(testsupport::readFile(f.dir / "docs/modules/x.so"), before) << "the script was overwritten";
  EXPECT_TRUE(log.contains("modules/x.so is not written back scrambled")) << "the reason is logged";
}

TEST_F(DeployFixture, AFileThatIsNotAScriptIsLetGoAgain) {
  install(fixtureScript("wrong_abi"), "s/wrong_abi.so");
  install(fixtureScript("no_entry"), "s/no_entry.so");
  install(fixtureScript("no_main"), "s/no_main.so");
  // Counts this process's open file descriptors. The iterator's own one is included in every
  // count, so it cancels out when two counts are compared.
  auto openFds = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  std::size_t before = openFds();
  // Fifteen refused loads in all. If each left one descriptor open, the second count would be 15
  // higher.
  for (int i = 0; i < 5; ++i)
    for (const char* p : {"s/wrong_abi.so", "s/no_entry.so", "s/no_main.so"})
      EXPECT_THROW(deploy().runScript(p, BaseDir::Documents), ScriptError);
  EXPECT_EQ(openFds(), before);
  EXPECT_EQ(host->deploy().loadedImageCount(), 0u);
}
