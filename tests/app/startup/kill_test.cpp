// A real launcher process killed (SIGKILL) at each step of an install, then
// started again over the same folders: the second start completes the
// install and shows the main menu with the packages whole; it never runs a
// package that was half installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "startup_fixture.hpp"

// Starts the launcher as a child process against the fixture's local stack and steers it by the
// lines it prints. One helper spawns it with its output on a pipe, another reads that pipe up to a
// given line, and a third kills the child and closes the pipe. The test runs this sequence twice
// per install step over one data folder, so the second process finds what the first left on disk.
extern char** environ;

using namespace startup_test;

namespace {

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child spawnLauncher(const fs::path& settings, const fs::path& data) {
  int pipeFds[2];
  EXPECT_EQ(::pipe(pipeFds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output and standard error share one pipe, so a step line is found whichever stream
  // carries it.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> args = {LAUNCHER_BINARY, "--settings", settings.string(), "--data", data.string(),
                                   "--renderer", "headless", "--run-for-ms", "60000"};
  // The pointers refer to the strings in `args`, which must stay alive and unchanged until the
  // spawn; the closing null ends the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  Child c;
  EXPECT_EQ(posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The parent has closed its own write end by now; while that stayed open, reading would not
  // reach end of file after the child's exit.
  c.out = ::fdopen(pipeFds[0], "r");
  return c;
}

// Reads the child's lines until one equals `line` (true) or its output ends.
bool readUntil(Child& c, const std::string& line, std::vector<std::string>* seen = nullptr) {
  char* buf = nullptr;
  std::size_t cap = 0;
  bool found = false;
  while (::getline(&buf, &cap, c.out) > 0) {
    std::string l(buf);
    while (!l.empty() && l.back() == '\n') l.pop_back();
    if (seen) seen->push_back(l);
    if (l == line) {
      found = true;
      break;
    }
  }
  std::free(buf);
  return found;
}

void kill9(Child& c) {
  ::kill(c.pid, SIGKILL);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  std::fclose(c.out);
}

}  // namespace

TEST_F(StartupFixture, ALauncherKilledAtAnyStepOfTheInstallCompletesItAtTheNextStart) {
  const std::vector<std::string> steps = {
      "DOWNLOAD_ZIP( 'RESOURCES' )", "DELETE_PREV_FOLDERS( 'RESOURCES' )", "EXTRACT_ZIP( 'RESOURCES' )",
      "DOWNLOAD_ZIP( 'CODE' )",      "SET_CURRENT_VERSION( 'RESOURCES' )",  "DELETE_PREV_FOLDERS( 'CODE' )",
      "EXTRACT_ZIP( 'CODE' )",       "SET_CURRENT_VERSION( 'CODE' )",       "DELETE_ZIP( 'CODE' )",
      "START_APP()"};
  fs::path settingsFile = dir / "settings.json";
  spit(settingsFile, settingsJson().dump());
  const std::string staged = slurp(Published::get().dir / "work/stage/code/modules/gameManager.so");
  for (const auto& step : steps) {
    SCOPED_TRACE(step);
    // The index comes from the element's address, so `step` has to be a reference into `steps`;
    // the folders run from app-0 to app-9.
    fs::path data = dir / ("app-" + std::to_string(&step - steps.data()));
    Child first = spawnLauncher(settingsFile, data);
    ASSERT_TRUE(readUntil(first, step)) << "the first start never reached the step";
    kill9(first);

    Child second = spawnLauncher(settingsFile, data);
    std::vector<std::string> lines;
    const bool menu = readUntil(second, "STARTING FIRST SCENE:", &lines);
    // The child is ended before the checks, so a failed one leaves no process running.
    kill9(second);
    EXPECT_TRUE(menu);
    for (const auto& l : lines) EXPECT_EQ(l.find("ERROR !!!"), std::string::npos) << l;
    EXPECT_EQ(slurp(data / "Documents/CODE_VERSION.txt"), "v0.2");
    EXPECT_EQ(slurp(data / "Documents/RESOURCES_VERSION.txt"), "IL_v0.2");
    EXPECT_EQ(slurp(data / "Documents/modules/gameManager.so"), staged);
    EXPECT_TRUE(fs::exists(data / "Documents/pics/Strings.so"));
  }
}
