// Device information, the stored device id, and system and key events
// delivered through the loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/device.hpp"
#include "engine/log.hpp"
#include "support/temp_dir.hpp"

namespace {

// The settings start out empty, so a Device made from them shows its defaults or what the
// environment says. The storage lies in a temporary folder, which gives each test a fresh install.
struct DeviceTest : ::testing::Test {
  testsupport::TempDir dir;
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  engine::Settings settings;
};

// Sets environment variables for one scope and restores them.
class EnvScope {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string because the setenv() below may overwrite the memory
    // that getenv() pointed to. A variable that was not set is saved as nullopt, so that it can be
    // unset again.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvScope() {
    // Goes backwards because a name may have been saved several times. LANG is set again for each
    // locale case, and its value from before the test, saved first, must be the last one written
    // back.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndKeptForTheInstall) {
  std::string id;
  {
    engine::Device first(loop, storage, settings);
    id = first.deviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(first.deviceId(), id);
  }
  // A second Device on the same storage stands for the next start of the app: it has to find the
  // stored id, not make a new one. The other storage below is a different install and gets its
  // own.
  engine::Device second(loop, storage, settings);
  EXPECT_EQ(second.deviceId(), id);

  testsupport::TempDir other;
  engine::Storage otherStorage{{other / "res", other / "docs", other / "tmp"}};
  EXPECT_NE(engine::Device(loop, otherStorage, settings).deviceId(), id);
}

TEST_F(DeviceTest, ADamagedStoredIdIsReplaced) {
  ASSERT_TRUE(storage.write(engine::BaseDir::Documents, ".deviceId", "garbage"));
  engine::LogCapture log;
  engine::Device device(loop, storage, settings);
  std::string id = device.deviceId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_TRUE(log.contains("damaged"));
  // The new id is also written over the damaged one, so later starts agree on it.
  EXPECT_EQ(storage.read(engine::BaseDir::Documents, ".deviceId").value_or(""), id);
}

TEST_F(DeviceTest, InformationComesFromTheSettingsThenTheEnvironment) {
  EnvScope env;
  // LC_ALL takes precedence over LANG, so it has to be cleared for LANG to count.
  env.set("LC_ALL", nullptr);
  env.set("LANG", "he_IL.UTF-8");
  {
    engine::Device d(loop, storage, settings);
    EXPECT_EQ(d.localeCountry(), "IL");
    EXPECT_EQ(d.platformName(), "Linux");
    EXPECT_FALSE(d.isSimulator());
  }
  struct Case {
    const char* lcAll;
    const char* lang;
    std::string expected;
  };
  // The country is the two letters after the underscore: "pt_BR" gives BR even without an
  // encoding. "C" and "POSIX" have no such part, and the three letters of "en_GBR" are not
  // accepted, so these give an empty string.
  for (const Case& c : std::vector<Case>{{"es_AR.UTF-8", "he_IL.UTF-8", "AR"},
                                         {nullptr, "pt_BR", "BR"},
                                         {nullptr, "C.UTF-8", ""},
                                         {nullptr, "POSIX", ""},
                                         {nullptr, nullptr, ""},
                                         {nullptr, "en_GBR.UTF-8", ""}}) {
    SCOPED_TRACE(c.expected);
    env.set("LC_ALL", c.lcAll);
    env.set("LANG", c.lang);
    EXPECT_EQ(engine::Device(loop, storage, settings).localeCountry(), c.expected);
  }
  engine::Settings s;
  // A setting wins over the environment, and the country is put into upper case.
  s.set("device.localeCountry", "mx");
  s.set("device.simulator", true);
  s.set("device.platformName", "Android");
  engine::Device d(loop, storage, s);
  EXPECT_EQ(d.localeCountry(), "MX");
  EXPECT_TRUE(d.isSimulator());
  EXPECT_EQ(d.platformName(), "Android");
}

TEST_F(DeviceTest, TimerIsTheLoopsMillisecondClock) {
  engine::Device d(loop, storage, settings);
  EXPECT_EQ(d.timerMs(), 0);
  loop.advance(1234);
  EXPECT_EQ(d.timerMs(), 1234);
}

TEST_F(DeviceTest, SystemEventsReachTheListenersOnTheLoopInOrder) {
  engine::Device d(loop, storage, settings);
  std::vector<std::string> seen;
  // The listener is added after the Device was made and still sees applicationStart, which the
  // Device queues by itself and the loop delivers later. That is why four events are expected
  // after three deliveries.
  d.addSystemListener([&](const engine::SystemEvent& e) { seen.push_back(engine::systemEventName(e.type)); });
  d.deliverSystemEvent(engine::SystemEventType::Suspend);
  d.deliverSystemEvent(engine::SystemEventType::Resume);
  d.deliverSystemEvent(engine::SystemEventType::Open, "app://x");
  EXPECT_TRUE(seen.empty());  // never inside the delivering call
  loop.settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"applicationStart", "applicationSuspend", "applicationResume",
                                            "applicationOpen"}));
}

TEST_F(DeviceTest, AThrowingListenerIsReportedAndTheOthersStillRun) {
  engine::Device d(loop, storage, settings);
  std::vector<std::string> errors;
  // Returns true so that the loop goes on after the listener's error.
  loop.setErrorHandler([&](const engine::UncaughtError& e) {
    errors.push_back(e.errorMessage);
    return true;
  });
  int calls = 0;
  engine::ListenerId first = d.addSystemListener([&](const engine::SystemEvent&) { throw std::runtime_error("boom"); });
  d.addSystemListener([&](const engine::SystemEvent&) { ++calls; });
  // The event delivered here is the Device's own start event. The first listener throws on it, and
  // the second must still be called.
  loop.settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(errors, std::vector<std::string>{"boom"});
  d.removeListener(first);
  d.deliverSystemEvent(engine::SystemEventType::Suspend);
  loop.settle();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DeviceTest, AListenerRemovedDuringAnEventIsNotCalled) {
  engine::Device d(loop, storage, settings);
  int second = 0;
  engine::ListenerId secondId = 0;
  // Runs during the start event, before the second listener's turn, so delivery has to check for
  // each listener whether it is still registered. secondId is captured by reference because it is
  // assigned only on the next line.
  d.addSystemListener([&](const engine::SystemEvent&) { d.removeListener(secondId); });
  secondId = d.addSystemListener([&](const engine::SystemEvent&) { ++second; });
  loop.settle();
  EXPECT_EQ(second, 0);
}

TEST_F(DeviceTest, TheBackKeyIsEscapeAndReportsWhetherItWasHandled) {
  // Key names are put into lower case and lose their spaces, while Escape is renamed to "back".
  EXPECT_EQ(engine::Device::desktopKeyName("Escape"), "back");
  EXPECT_EQ(engine::Device::desktopKeyName("A"), "a");
  EXPECT_EQ(engine::Device::desktopKeyName("Left Shift"), "leftshift");

  engine::Device d(loop, storage, settings);
  std::vector<std::string> keys;
  // The returned bool says whether the key was handled. Only the release of "back" is claimed, so
  // the three reports must be false, true, false, in the order of delivery.
  d.addKeyListener([&](const engine::KeyEvent& e) {
    keys.push_back(e.keyName + " " + e.phase);
    return e.keyName == "back" && e.phase == "up";
  });
  std::vector<bool> handled;
  auto report = [&](bool h) { handled.push_back(h); };
  d.deliverKeyEvent({engine::Device::desktopKeyName("Escape"), "down"}, report);
  d.deliverKeyEvent({engine::Device::desktopKeyName("Escape"), "up"}, report);
  d.deliverKeyEvent({"a", "up"}, report);
  EXPECT_TRUE(keys.empty());
  loop.settle();
  EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up", "a up"}));
  EXPECT_EQ(handled, (std::vector<bool>{false, true, false}));

  // With no key listener nothing handles a key.
  engine::Device bare(loop, storage, settings);
  // Starts as true so that the test passes only if the callback really reports false.
  bool result = true;
  bare.deliverKeyEvent({"back", "up"}, [&](bool h) { result = h; });
  loop.settle();
  EXPECT_FALSE(result);
}

TEST_F(DeviceTest, QuitRequestDeliversExitThenStopsTheLoop) {
  engine::Device d(loop, storage, settings);
  std::vector<engine::SystemEventType> seen;
  d.addSystemListener([&](const engine::SystemEvent& e) { seen.push_back(e.type); });
  // Lets the start event through first, so that the exit requests below are the only thing left in
  // the queue.
  loop.settle();
  d.requestExit();
  d.requestExit();  // once only
  EXPECT_TRUE(d.exitRequested());
  // requestExit() sets its own flag at once but leaves the loop running, so that listeners still
  // get the Exit event before the loop is told to quit.
  EXPECT_FALSE(loop.quitRequested());
  loop.settle();
  EXPECT_EQ(seen, (std::vector<engine::SystemEventType>{engine::SystemEventType::Start, engine::SystemEventType::Exit}));
  EXPECT_TRUE(loop.quitRequested());
}

TEST_F(DeviceTest, EventsDeliveredAfterTheDeviceIsGoneAreDropped) {
  int calls = 0;
  {
    // The Device goes away with its start event and the Suspend still queued in the loop, which
    // outlives it. The queued work must notice this and call no listener.
    engine::Device d(loop, storage, settings);
    d.addSystemListener([&](const engine::SystemEvent&) { ++calls; });
    d.deliverSystemEvent(engine::SystemEventType::Suspend);
  }
  loop.settle();
  EXPECT_EQ(calls, 0);
}

TEST_F(DeviceTest, AppStateFlagsAreKept) {
  engine::Device d(loop, storage, settings);
  EXPECT_TRUE(d.idleTimer());
  d.setIdleTimer(false);
  EXPECT_FALSE(d.idleTimer());
  d.setStatusBarVisible(false);
  EXPECT_FALSE(d.statusBarVisible());
  d.setApplicationIconBadgeNumber(3);
  EXPECT_EQ(d.applicationIconBadgeNumber(), 3);
  // A negative badge number is stored as 0.
  d.setApplicationIconBadgeNumber(-1);
  EXPECT_EQ(d.applicationIconBadgeNumber(), 0);
}

TEST_F(DeviceTest, LocalTimeFollowsTheTimeZoneSetting) {
  // 2018-05-31 17:05:00 UTC.
  const std::int64_t t = 1527786300;
  engine::Settings il;
  il.set("device.timeZone", "Asia/Jerusalem");
  engine::Device d(loop, storage, il);
  EXPECT_EQ(d.timeZoneName(), "Asia/Jerusalem");
  // At the end of May Jerusalem is on summer time, UTC+3, so 17:05 becomes 20:05. Buenos Aires is
  // at UTC-3, which makes the same moment 14:05.
  engine::CivilTime c = d.localTime(t);
  EXPECT_EQ(c.hour, 20);
  EXPECT_EQ(c.minute, 5);
  EXPECT_EQ(c.day, 31);
  ASSERT_TRUE(d.setTimeZone("America/Argentina/Buenos_Aires"));
  c = d.localTime(t);
  EXPECT_EQ(c.hour, 14);
  // An unknown name is refused and the zone set before it stays in force.
  EXPECT_FALSE(d.setTimeZone("Nowhere/Special"));
  EXPECT_EQ(d.timeZoneName(), "America/Argentina/Buenos_Aires");

  engine::Settings bad;
  // A path is treated like any other unknown zone name: the constructor logs it and the Device
  // uses a different zone.
  bad.set("device.timeZone", "../../etc/passwd");
  engine::LogCapture log;
  engine::Device fallback(loop, storage, bad);
  EXPECT_TRUE(log.contains("unknown time zone"));
  EXPECT_NE(fallback.timeZoneName(), "../../etc/passwd");
}
