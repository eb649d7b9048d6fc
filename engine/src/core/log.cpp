// Console log lines and the capture used by tests.
#include "engine/log.hpp"

#include <cstdio>
#include <map>
#include <mutex>

#include "engine/object.hpp"

namespace engine {

Object::~Object() = default;

namespace {
struct LogState {
  std::mutex mutex;
  bool toStdout = true;
  int nextId = 1;
  std::map<int, std::vector<std::string>> captures;
};
// Built on first use, so logging works from the constructors of other static objects too.
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

// The lock keeps a line and its newline together across threads. Captures get their own copy even
// while stdout is off.
void log(std::string_view line) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.toStdout) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  for (auto& [id, lines] : s.captures) lines.emplace_back(line);
}

void setLogToStdout(bool on) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.toStdout = on;
}

LogCapture::LogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  id_ = s.nextId++;
  // Creates the empty entry: log() appends only to entries that exist.
  s.captures[id_];
}

LogCapture::~LogCapture() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.captures.erase(id_);
}

std::vector<std::string> LogCapture::lines() const {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.captures[id_];
}

// Calls lines(), which takes the lock, so the mutex must not be held here. Each line is searched
// alone.
bool LogCapture::contains(std::string_view needle) const {
  for (const auto& l : lines())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

void LogCapture::clear() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.captures[id_].clear();
}

}  // namespace engine
