// Time zones and the local calendar: epoch seconds to a local date and clock
// time. A zone is read from the system's tz database (TZif files under
// /usr/share/zoneinfo, the POSIX rule at their end for times past their
// table) or given as a fixed offset or a POSIX TZ rule. A TimeZone is an
// immutable value: any thread may use one; nothing here touches the
// process's TZ or calls localtime.
//
// Layer: core. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {

struct CivilTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0, minute = 0, second = 0;
  int weekday = 4;  // 0 = Sunday
  int yearDay = 1;  // 1 = 1 January
  bool isDst = false;
  int utcOffsetSeconds = 0;  // east of UTC positive
  std::string abbreviation;  // "IST", "-03", "UTC", ...
};

class TimeZone {
 public:
  // A zone by name:
  //   an IANA name ("Asia/Jerusalem"), read from the tz database;
  //   a fixed offset, east positive: "UTC", "Z", "+03:00", "-0500", "UTC+2", "GMT-3";
  //   a POSIX TZ rule ("<-03>3", "IST-2IDT,M3.4.4/26,M10.5.0").
  // Nothing (and the reason in *error) when it is none of these.
  static std::optional<TimeZone> fromName(const std::string& name, std::string* error = nullptr);
  static TimeZone utc();
  // The process's zone: $TZ when set, else /etc/localtime, else UTC.
  static TimeZone system();

  const std::string& name() const { return name_; }
  CivilTime toLocal(std::int64_t epochSeconds) const;
  int utcOffsetAt(std::int64_t epochSeconds) const { return toLocal(epochSeconds).utcOffsetSeconds; }

  struct Data;  // the parsed zone (shared, immutable)

 private:
  TimeZone(std::string name, std::shared_ptr<const Data> data) : name_(std::move(name)), data_(std::move(data)) {}
  std::string name_;
  std::shared_ptr<const Data> data_;
};

// The calendar date and clock time of epoch seconds at a fixed offset.
CivilTime civilFromEpoch(std::int64_t epochSeconds, int utcOffsetSeconds);

}  // namespace engine
