// Dates of HTTP headers and UTC calendar arithmetic that never looks at the
// machine's clock or time zone.
//
// Layer: codec.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct UtcTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

UtcTime utcFromEpoch(std::int64_t epochSeconds);
std::int64_t epochFromUtc(const UtcTime& t);

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string formatHttpDate(std::int64_t epochSeconds);
// Reads exactly: weekday letters, ",", " ", day, " ", month name ("Jan" to
// "Dec"), " ", year, " ", hh:mm:ss, " ", "GMT", the numbers being runs of
// digits; the date taken as UTC. Nothing for any other form or an impossible
// date.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

}  // namespace engine
