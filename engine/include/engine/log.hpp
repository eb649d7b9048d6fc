// Plain console log lines, without levels. Every line goes to standard output
// and to the installed sinks (tests capture lines with LogCapture). Callable
// from any thread; lines are never interleaved.
//
// Never pass a secret here: settings marked secret are not readable as text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

void log(std::string_view line);

// Whether lines also go to standard output (on by default).
void setLogToStdout(bool on);

// Collects every log line while it lives (nested captures each see all lines).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view needle) const;
  void clear();

 private:
  int id_;
};

}  // namespace engine
