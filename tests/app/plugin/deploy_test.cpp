#include "plugin/deploy.hpp"

#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "game/script.hpp"
#include "fixtures/scripts/fixture_api.hpp"
#include "support/host_fixture.hpp"

using engine::BaseDir;
using game::ScriptError;
using testsupport::fixtureScript;

namespace {
struct DeployFixture : ::testing::Test, testsupport::HostFixture {
  game::DeployApi& deploy() { return *host->globals().deploy; }
};
}  // namespace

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
  install(fixtureScript("throws"), "s/throws.so");
  install(fixtureScript("not_a_module"), "s/text.so");
  install(fixtureScript("runs_missing"), "s/runs_missing.so");
  struct Case {
    const char* path;
    ScriptError::Kind kind;
    std::string inMessage;
  };
  const std::string wrongAbi = "built for script ABI " + std::to_string(SCRIPT_ABI_VERSION + 100);
  for (const Case& c : std::vector<Case>{Case{"s/none.so", ScriptError::Kind::CannotOpen, "cannot open s/none.so"},
                 Case{"../outside.so", ScriptError::Kind::CannotOpen, "leaves its folder"},
                 Case{"s/text.so", ScriptError::Kind::DoesNotCompile, "not a shared object"},
                 Case{"s/wrong_abi.so", ScriptError::Kind::DoesNotCompile, wrongAbi},
                 Case{"s/no_entry.so", ScriptError::Kind::DoesNotCompile, "no script_abi entry point"},
                 Case{"s/throws.so", ScriptError::Kind::Runtime, "attempt to index a nil value"},
                 Case{"s/runs_missing.so", ScriptError::Kind::CannotOpen, "modules/not_there.so"}}) {
    SCOPED_TRACE(c.path);
    try {
      deploy().runScript(c.path, BaseDir::Documents);
      ADD_FAILURE() << "no error raised";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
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
  auto openFds = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  std::size_t before = openFds();
  for (int i = 0; i < 5; ++i)
    for (const char* p : {"s/wrong_abi.so", "s/no_entry.so"})
      EXPECT_THROW(deploy().runScript(p, BaseDir::Documents), ScriptError);
  EXPECT_EQ(openFds(), before);
  EXPECT_EQ(host->deploy().loadedImageCount(), 0u);
}
