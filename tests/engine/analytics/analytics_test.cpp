/*
 * Checks where analytics events end up: in log lines by default, or as JSON lines in a file when
 * the settings name one. Options are read from a settings tree, events go through the client, and
 * the result is read back from the captured log or the file. When the file sink cannot be used,
 * events fall back to the log. The log capture is created before the client, so that lines written
 * during its construction are seen too.
 */
#include "engine/analytics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "support/temp_dir.hpp"

namespace {

// Returns the lines without their newlines; a file that cannot be opened gives an empty list,
// which then fails the comparison.
std::vector<std::string> fileLines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

engine::Settings settingsWith(nlohmann::json j) { return engine::Settings(std::move(j)); }

// Empty settings select the log sink. The score is passed first but printed second, because the
// JSON library keeps object keys sorted.
TEST(Analytics, LogSinkWritesOneLinePerEventWithItsParameters) {
  engine::LogCapture log;
  engine::Analytics a(engine::AnalyticsOptions::fromSettings(engine::Settings{}));
  a.logEvent("MAIN MENU> Pressed Play");
  a.logEvent("VORELLO GAME> Finished Game", {{"Score", 120}, {"Correct Precent %", 50}});
  EXPECT_TRUE(log.contains("analytics: MAIN MENU> Pressed Play"));
  EXPECT_TRUE(log.contains(R"(analytics: VORELLO GAME> Finished Game {"Correct Precent %":50,"Score":120})"));
  EXPECT_EQ(a.eventsWritten(), 2u);
}

// The first client is destroyed before the second opens the same path, so its line is already in
// the file and must survive. An event without parameters and one with an empty object both get
// "params":{}.
TEST(Analytics, FileSinkAppendsJsonLinesAndKeepsEarlierOnes) {
  testsupport::TempDir dir;
  auto settings = settingsWith({{"analytics", {{"sink", "file"}, {"file", (dir / "events.jsonl").string()}}}});
  {
    engine::Analytics a(engine::AnalyticsOptions::fromSettings(settings));
    a.logEvent("FACEBOOK> Login SUCCESSFULLY");
  }
  engine::Analytics b(engine::AnalyticsOptions::fromSettings(settings));
  b.logEvent("INSTRUCTIONS> Reached last Instrction Slide", nlohmann::json::object());
  b.logEvent("VORELLO GAME> Finished Game", {{"Score", 7}});
  EXPECT_EQ(fileLines(dir / "events.jsonl"),
            (std::vector<std::string>{
                R"({"event":"FACEBOOK> Login SUCCESSFULLY","params":{}})",
                R"({"event":"INSTRUCTIONS> Reached last Instrction Slide","params":{}})",
                R"({"event":"VORELLO GAME> Finished Game","params":{"Score":7}})",
            }));
}

// JSON has no notation for NaN or infinity, so both become null; the parameter names stay in the
// line.
TEST(Analytics, NumbersThatAreNotFiniteAreWrittenAsNull) {
  engine::LogCapture log;
  engine::Analytics a;
  a.logEvent("VORELLO GAME> Finished Game", {{"Correct Precent %", std::nan("")}, {"Score", INFINITY}});
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
  }
  EXPECT_TRUE(log.contains(R"({"Correct Precent %":null,"Score":null})"));
}

// The "missing" directory is never created, so the file cannot be opened. Two events are logged to
// show that the report is not repeated and that the later event still reaches the log.
TEST(Analytics, UnwritableFileIsReportedOnceAndEventsGoToLogLines) {
  testsupport::TempDir dir;
  engine::LogCapture log;
  engine::Analytics a(engine::AnalyticsOptions::fromSettings(
      settingsWith({{"analytics", {{"sink", "file"}, {"file", (dir / "missing" / "e.jsonl").string()}}}})));
  a.logEvent("MAIN MENU> Pressed Play");
  a.logEvent("MAIN MENU> Pressed Instructions");
  int reports = 0;
  for (const auto& line : log.lines()) reports += line.find("analytics: cannot write") != std::string::npos;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(log.contains("analytics: MAIN MENU> Pressed Instructions"));
}

// Two separate cases: a sink name that is not recognised, which is also reported, and the file
// sink chosen without a path.
TEST(Analytics, UnknownSinkOrMissingFileFallsBackToLogLines) {
  engine::LogCapture log;
  EXPECT_EQ(engine::AnalyticsOptions::fromSettings(settingsWith({{"analytics", {{"sink", "cloud"}}}})).sink,
            engine::AnalyticsOptions::Sink::Log);
  EXPECT_EQ(engine::AnalyticsOptions::fromSettings(settingsWith({{"analytics", {{"sink", "file"}}}})).sink,
            engine::AnalyticsOptions::Sink::Log);
  EXPECT_TRUE(log.contains("unknown sink \"cloud\""));
}

// The key is a distinctive string, so finding it in any captured line means it leaked.
TEST(Analytics, InitNeverWritesTheKey) {
  engine::LogCapture log;
  engine::Analytics a;
  a.init(engine::Secret("ABCDEFGHIJKLMNOPQRST"));
  EXPECT_TRUE(a.initialised());
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("ABCDEFGHIJKLMNOPQRST"), std::string::npos);
}

}  // namespace
