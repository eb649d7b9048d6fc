// engine::Device: information from the settings and the environment, the
// stored device id, and the system and key events handed to the listeners
// on the loop.
#include "engine/device.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>

#include "engine/log.hpp"

namespace engine {
namespace {

// Gathers device facts from settings, environment variables and storage, and passes system and key
// events to registered listeners. Events are not dispatched inside the call that reports them: the
// deliver methods and requestExit post a task to the loop, which calls the listeners one by one
// through forEachListener. Posted tasks carry a life token and do nothing once the device is gone.
// The current time zone is shared through zone_ under zoneMutex_.
constexpr const char* kDeviceIdFile = ".deviceId";

bool isDeviceId(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
         });
}

std::string newDeviceId() {
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 4; ++i) {
    // Four 32-bit values of eight digits each make the 32 digits that isDeviceId demands. The low
    // four bits come first, so 0x1234abcd is written "dcba4321".
    std::uint32_t v = rd();
    for (int j = 0; j < 8; ++j, v >>= 4) id += hex[v & 0xF];
  }
  return id;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "he_IL.UTF-8" -> "IL"; "C", "POSIX", "C.UTF-8" -> "".
std::string countryOfLocale(const std::string& locale) {
  auto us = locale.find('_');
  if (us == std::string::npos) return {};
  std::string country = locale.substr(us + 1, 2);
  bool letters = country.size() == 2 && std::all_of(country.begin(), country.end(), [](char c) {
                   return std::isalpha(static_cast<unsigned char>(c));
                 });
  std::size_t after = us + 3;
  // The two letters must end the name or be followed by '.' or '@'. In "he_IL.UTF-8" us is 2 and
  // after is 5, the dot, so "IL" is accepted; "en_USA" has 'A' there and gives "".
  if (!letters || (after < locale.size() && locale[after] != '.' && locale[after] != '@')) return {};
  return upper(country);
}

std::string envCountry() {
  for (const char* var : {"LC_ALL", "LANG"}) {
    const char* v = std::getenv(var);
    // The first variable that is not empty decides, even if it names no country: LC_ALL=C gives ""
    // whatever LANG holds.
    if (v && *v) return countryOfLocale(v);
  }
  return {};
}

}  // namespace

const char* systemEventName(SystemEventType type) {
  switch (type) {
    case SystemEventType::Start: return "applicationStart";
    case SystemEventType::Suspend: return "applicationSuspend";
    case SystemEventType::Resume: return "applicationResume";
    case SystemEventType::Exit: return "applicationExit";
    case SystemEventType::Open: return "applicationOpen";
  }
  return "unknown";
}

Device::Device(Loop& loop, Storage& storage, const Settings& settings) : loop_(loop), storage_(storage) {
  platformName_ = settings.getString("device.platformName", "Linux");
  simulator_ = settings.getBool("device.simulator", false);
  // A configured value replaces the environment even when it is empty, because has tests for
  // presence alone.
  localeCountry_ = settings.has("device.localeCountry") ? upper(settings.getString("device.localeCountry"))
                                                        : envCountry();
  std::string zone = settings.getString("device.timeZone");
  if (!zone.empty() && !setTimeZone(zone)) engine::log("Device: unknown time zone \"" + zone + "\"; using the system's");
  // zone_ is still null if no zone was configured or its name was unknown. The other methods
  // dereference it without a check, so it must be set here.
  if (!zone_) zone_ = std::make_shared<const TimeZone>(TimeZone::system());
  // This only posts the event, so listeners added after construction but before the loop runs its
  // tasks still receive the start.
  deliverSystemEvent(SystemEventType::Start);
}

Device::~Device() = default;

// Works out the id on first use and keeps it in deviceId_, so storage is read once. If writing
// fails, the new id still serves for as long as this object lives.
const std::string& Device::deviceId() {
  if (!deviceId_.empty()) return deviceId_;
  if (auto stored = storage_.read(BaseDir::Documents, kDeviceIdFile)) {
    // Trailing white space, such as a newline at the end of the file, is dropped before the check.
    std::string s = *stored;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (isDeviceId(s)) return deviceId_ = s;
    engine::log("Device: the stored device id is damaged; making a new one");
  }
  deviceId_ = newDeviceId();
  if (!storage_.write(BaseDir::Documents, kDeviceIdFile, deviceId_))
    engine::log("Device: cannot store the device id; it lasts for this run only");
  return deviceId_;
}

CivilTime Device::localTime(std::int64_t epochSeconds) const {
  std::shared_ptr<const TimeZone> zone;
  {
    std::lock_guard<std::mutex> lock(zoneMutex_);
    // Copies the pointer under the lock and converts outside it. The copy keeps the zone alive if
    // setTimeZone replaces it meanwhile.
    zone = zone_;
  }
  return zone->toLocal(epochSeconds);
}

bool Device::setTimeZone(const std::string& name) {
  // The lookup may read files, so it is done before the lock is taken. An unknown name leaves the
  // current zone in place.
  auto zone = TimeZone::fromName(name);
  if (!zone) return false;
  std::lock_guard<std::mutex> lock(zoneMutex_);
  zone_ = std::make_shared<const TimeZone>(std::move(*zone));
  return true;
}

std::string Device::timeZoneName() const {
  std::lock_guard<std::mutex> lock(zoneMutex_);
  return zone_->name();
}

ListenerId Device::addSystemListener(std::function<void(const SystemEvent&)> listener) {
  // System and key listeners share one list and one id counter, with the unused callback left
  // empty, so removeListener needs nothing but the id.
  listeners_.push_back({nextId_, std::move(listener), {}});
  return nextId_++;
}

ListenerId Device::addKeyListener(std::function<bool(const KeyEvent&)> listener) {
  listeners_.push_back({nextId_, {}, std::move(listener)});
  return nextId_++;
}

void Device::removeListener(ListenerId id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
                   listeners_.end());
}

void Device::clearListeners() { listeners_.clear(); }

void Device::deliverSystemEvent(SystemEventType type, std::string url) {
  engine::LifeToken alive = life_.token();
  SystemEvent e{type, std::move(url)};
  loop_.post([this, alive, e] {
    // The task may run after the device is destroyed, so the token is tested before this is used.
    if (alive) dispatchSystem(e);
  });
}

void Device::deliverKeyEvent(KeyEvent event, std::function<void(bool)> done) {
  engine::LifeToken alive = life_.token();
  loop_.post([this, alive, event = std::move(event), done = std::move(done)] {
    if (!alive) return;
    // With no key listener the result is false, and done still receives it.
    bool handled = dispatchKey(event);
    if (done) loop_.invoke([&] { done(handled); });
  });
}

// Listeners added or removed by a listener take effect from the next event
// (a removed one is not called again). Each call is at the loop's error edge.
template <class Pick, class Call>
void Device::forEachListener(Pick pick, Call call) {
  // Ids are collected first and looked up again before each call, since a listener may change
  // listeners_ and invalidate iterators or references into it.
  std::vector<ListenerId> ids;
  for (const auto& l : listeners_)
    if (pick(l)) ids.push_back(l.id);
  for (ListenerId id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
    if (it == listeners_.end()) continue;
    Listener copy = *it;  // the listener may remove itself while it runs
    loop_.invoke([&] { call(copy); });
  }
}

void Device::dispatchSystem(const SystemEvent& e) {
  forEachListener([](const Listener& l) { return static_cast<bool>(l.system); },
                  [&](const Listener& l) { l.system(e); });
}

bool Device::dispatchKey(const KeyEvent& e) {
  bool handled = false;
  forEachListener([](const Listener& l) { return static_cast<bool>(l.key); },
                  [&](const Listener& l) { handled = l.key(e) || handled; });
  return handled;
}

std::string Device::desktopKeyName(const std::string& sdlKeyName) {
  if (sdlKeyName == "Escape") return "back";
  std::string out;
  // Removes spaces and lowers the case, so "Left Ctrl" becomes "leftctrl".
  for (char c : sdlKeyName)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void Device::requestExit() {
  // Repeated requests are ignored, so the exit event is posted once.
  if (exitRequested_) return;
  exitRequested_ = true;
  engine::LifeToken alive = life_.token();
  loop_.post([this, alive] {
    if (!alive) return;
    // Exit listeners run before quit within the same task, because a quit can keep later tasks
    // from running.
    dispatchSystem({SystemEventType::Exit, {}});
    loop_.quit();
  });
}

}  // namespace engine
