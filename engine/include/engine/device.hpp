// Device and system information and the app's system events: platform name,
// a device id that stays the same for an install, the locale's country, the
// simulator flag, the engine's millisecond clock, the local calendar in a
// settable time zone, lifecycle events (start, suspend, resume, exit, open)
// and key events, the idle timer, the status bar, the icon's badge and the
// request to quit.
//
// Events come in through deliverSystemEvent / deliverKeyEvent (the window's
// event pump calls them: minimise and restore are suspend and resume, Escape
// is the back key; tests call them too) and reach the listeners later, on the
// loop, in the order delivered, each listener at the loop's error edge.
// Call everything from the loop's thread, except localTime (any thread).
//
// Settings read: "device.platformName" (default "Linux"), "device.simulator",
// "device.localeCountry" (else from $LC_ALL, then $LANG), "device.timeZone"
// (an IANA name, a fixed offset or a POSIX rule; else the system's zone).
//
// Layer: core services. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/lifetime.hpp"
#include "engine/loop.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"
#include "engine/timezone.hpp"

namespace engine {

enum class SystemEventType { Start, Suspend, Resume, Exit, Open };
// "applicationStart", "applicationSuspend", "applicationResume", "applicationExit", "applicationOpen".
const char* systemEventName(SystemEventType type);

struct SystemEvent {
  SystemEventType type = SystemEventType::Start;
  std::string url;  // "open" only: what the app was opened with
};

struct KeyEvent {
  std::string keyName;  // "back", "a", "enter", ...
  std::string phase;    // "down" or "up"
};

using ListenerId = std::uint64_t;

class Device {
 public:
  // Posts the start event: listeners added before the loop next runs get it.
  Device(Loop& loop, Storage& storage, const Settings& settings);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // --- information ---
  const std::string& platformName() const { return platformName_; }
  // Made once (random, 32 hex digits) and kept in the documents folder.
  const std::string& deviceId();
  // Two upper-case letters, or "" when unknown.
  const std::string& localeCountry() const { return localeCountry_; }
  bool isSimulator() const { return simulator_; }
  // The engine's millisecond clock since start.
  std::int64_t timerMs() const { return loop_.nowMs(); }

  // --- calendar ---
  CivilTime localTime(std::int64_t epochSeconds) const;
  // Replaces the zone; false (zone unchanged) for an unknown name.
  bool setTimeZone(const std::string& name);
  std::string timeZoneName() const;

  // --- events ---
  ListenerId addSystemListener(std::function<void(const SystemEvent&)> listener);
  // A key listener returns true when it handled the event.
  ListenerId addKeyListener(std::function<bool(const KeyEvent&)> listener);
  void removeListener(ListenerId id);
  void clearListeners();

  void deliverSystemEvent(SystemEventType type, std::string url = {});
  // done, when given, learns on the loop whether a listener handled the key.
  void deliverKeyEvent(KeyEvent event, std::function<void(bool handled)> done = {});
  // The key name of a desktop key (SDL's key name): Escape is "back", other
  // names in lower case without blanks ("Return" -> "return", "A" -> "a").
  static std::string desktopKeyName(const std::string& sdlKeyName);

  // --- app state ---
  void setIdleTimer(bool enabled) { idleTimer_ = enabled; }
  bool idleTimer() const { return idleTimer_; }
  void setStatusBarVisible(bool visible) { statusBarVisible_ = visible; }
  bool statusBarVisible() const { return statusBarVisible_; }
  void setApplicationIconBadgeNumber(int n) { badge_ = n < 0 ? 0 : n; }
  int applicationIconBadgeNumber() const { return badge_; }
  // Asks the app to close: on the loop, the exit event reaches the listeners,
  // then the loop is asked to quit. Further requests are ignored.
  void requestExit();
  bool exitRequested() const { return exitRequested_; }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(const SystemEvent&)> system;
    std::function<bool(const KeyEvent&)> key;
  };
  template <class Pick, class Call>
  void forEachListener(Pick pick, Call call);
  void dispatchSystem(const SystemEvent& e);
  bool dispatchKey(const KeyEvent& e);

  Loop& loop_;
  Storage& storage_;
  std::string platformName_;
  std::string localeCountry_;
  bool simulator_ = false;
  std::string deviceId_;
  mutable std::mutex zoneMutex_;
  std::shared_ptr<const TimeZone> zone_;
  std::vector<Listener> listeners_;
  ListenerId nextId_ = 1;
  bool idleTimer_ = true;
  bool statusBarVisible_ = true;
  int badge_ = 0;
  bool exitRequested_ = false;
  Lifetime life_;  // posted deliveries check it
};

}  // namespace engine
