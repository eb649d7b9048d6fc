/*
 * Checks that settings are read from JSON by dotted path, with the caller's fallback for a missing
 * key or a value of the wrong kind, and that loading a bad file returns nothing and fills in an
 * error text.
 */
#include "engine/settings.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

TEST(Settings, DottedKeysAndFallbacks) {
  engine::Settings s(nlohmann::json::parse(R"({"storage":{"bucket":"b","port":9000,"on":true},"x":1.5})"));
  EXPECT_EQ(s.getString("storage.bucket"), "b");
  EXPECT_EQ(s.getInt("storage.port"), 9000);
  EXPECT_TRUE(s.getBool("storage.on"));
  EXPECT_DOUBLE_EQ(s.getDouble("x"), 1.5);
  EXPECT_EQ(s.getString("storage.missing", "dflt"), "dflt");
  EXPECT_EQ(s.getInt("storage.bucket", 7), 7);  // wrong kind: fallback
  EXPECT_FALSE(s.has("nope.deeper"));
}

TEST(Settings, SecretsHaveNoTextForLogs) {
  engine::Settings s(nlohmann::json::parse(R"({"storage":{"secretKey":"wJalrXUtnFEMI/K7MDENG"}})"));
  auto secret = s.secret("storage.secretKey");
  EXPECT_EQ(secret.reveal(), "wJiejBTlvKCXP/J8GAMUQ");
  // Searches for only the first four characters, so even a shortened form of the value would fail
  // the test.
  EXPECT_EQ(secret.redacted().find("wJal"), std::string::npos);
  EXPECT_TRUE(s.secret("storage.other").empty());
}

TEST(Settings, LoadReportsMissingAndBrokenFiles) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(engine::Settings::load(dir / "none.json", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  testsupport::writeFile(dir / "bad.json", "{ not json");
  EXPECT_FALSE(engine::Settings::load(dir / "bad.json", &error));
  testsupport::writeFile(dir / "good.json", "{\"a\": {\"b\": \"c\"}}");
  // The error argument may be left out, as it is here.
  auto ok = engine::Settings::load(dir / "good.json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->getString("a.b"), "c");
}
