// The built string-table scripts of the four regions and of the code package,
// run as the start-up runs them, and read as the screens read them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/StringTable.hpp"
#include "game/deploy.hpp"
#include "support/host_fixture.hpp"

namespace {

const std::vector<std::string> kRegions = {"IL", "AR", "BR", "MX"};

std::filesystem::path regionTable(const std::string& region) {
  return std::filesystem::path(RESOURCES_STAGING_DIR) / region / "pics/Strings.so";
}

struct Tables : ::testing::Test {
  testsupport::HostFixture fx;

  std::shared_ptr<game::StringTable> load(const std::filesystem::path& built, const std::string& as) {
    fx.install(built, as);
    auto table = std::dynamic_pointer_cast<game::StringTable>(
        fx.host->globals().deploy->runScript(as, engine::BaseDir::Documents));
    EXPECT_TRUE(table) << built;
    return table;
  }
  std::shared_ptr<game::StringTable> region(const std::string& r) {
    return load(regionTable(r), r + "/pics/Strings.so");
  }
};

// Every key and sub-key that a screen or module reads.
const std::map<std::string, std::vector<std::string>> kReadKeys = {
    {"Logout_Confirm_Msg", {"title", "body", "btn1", "btn2"}},
    {"Logout_Failed_Msg", {"title", "body", "btn"}},
    {"Facebook_Login_Failed_Msg", {"title", "body", "btn", "btn2"}},
    {"Registration_Error_Msg", {"title", "body", "btn"}},
    {"Info_Not_Saved_Msg", {"title", "body", "btn1", "btn2"}},
    {"Verify_Player_as_Guest", {"title", "body", "btn1", "btn2"}},
    {"Already_Registered_with_Other_Device", {"title", "body", "btn1", "btn2"}},
    {"Text_Fields_Placeholders", {"phone", "email"}},
    {"MAIN_MENU", {"Hello"}},
    {"HIGH_SCORES", {"Daily", "Weekly", "Monthly"}},
};

void expectNoLeadingBlank(const nlohmann::ordered_json& v, const std::string& where) {
  if (v.is_string()) {
    auto s = v.get<std::string>();
    EXPECT_TRUE(s.empty() || s.front() != ' ') << where;
  } else if (v.is_structured()) {
    for (auto it = v.begin(); it != v.end(); ++it)
      expectNoLeadingBlank(*it, where + "/" + (v.is_object() ? it.key() : "line"));
  }
}

}  // namespace

TEST_F(Tables, EveryRegionHasEveryKeyThatAReaderUses) {
  for (const auto& r : kRegions) {
    SCOPED_TRACE(r);
    auto t = region(r);
    ASSERT_TRUE(t);
    for (const auto& [key, subs] : kReadKeys)
      for (const auto& sub : subs) EXPECT_NO_THROW(t->text(key, sub)) << key << "/" << sub;
    EXPECT_NO_THROW(t->text("YOUR_SCORE"));
    EXPECT_NO_THROW(t->text("POINTS"));
    for (const char* list : {"Default", "Today", "Tomorrow", "Date"}) {
      EXPECT_EQ(t->json()["SMART_CLOSED_DOORS"][list].size(), 3u) << list;
      for (int n = 1; n <= 3; ++n) EXPECT_NO_THROW(t->line("SMART_CLOSED_DOORS", list, n));
    }
    expectNoLeadingBlank(t->json(), r);
  }
}

TEST_F(Tables, OnlyTheIsraeliTableTitlesTheSettingsOverlay) {
  EXPECT_EQ(region("IL")->find("FACEBOOK_OVERLAY", "Title"), "Zelvo Quaverly");
  for (const char* r : {"AR", "BR", "MX"}) EXPECT_EQ(region(r)->find("FACEBOOK_OVERLAY", "Title"), std::nullopt) << r;
}

TEST_F(Tables, TextsAreStoredByteForByte) {
  struct Case {
    std::string region, key, sub;
    int line;  // 0: a named text (or a plain one without sub)
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"IL", "MAIN_MENU", "Hello", 0, "\u05e9\u05dc\u05d5\u05dd "},
      {"IL", "YOUR_SCORE", "", 0, "\u05e0\u05e7\u05d5\u05d3\u05d5\u05ea: "},
      {"IL", "SMART_CLOSED_DOORS", "Date", 2, "\u05d1\u05ea\u05d0\u05e8\u05d9\u05da: "},
      {"IL", "SMART_CLOSED_DOORS", "Date", 3, "\u05d1\u05e9\u05e2\u05d4: "},
      {"AR", "Logout_Confirm_Msg", "title", 0, "\u00bfCerrar sesi\u00f3n? "},
      {"AR", "Logout_Confirm_Msg", "btn1", 0, "Cerrar sesi\u00f3n "},
      {"AR", "YOUR_SCORE", "", 0, "Tu puntaje: "},
      {"BR", "YOUR_SCORE", "", 0, "Sua pontua\u00e7\u00e3o: "},
      {"AR", "Text_Fields_Placeholders", "phone", 0, "Tele\u0301fono..."},
      {"BR", "Text_Fields_Placeholders", "phone", 0, "Tele\u0301fono..."},
      {"BR", "Text_Fields_Placeholders", "email", 0, "Email..."},
      {"AR", "SMART_CLOSED_DOORS", "Today", 1, "Pro\u0301ximo programa"},
      {"AR", "SMART_CLOSED_DOORS", "Tomorrow", 1, "Pro\u0301ximo programa"},
      {"AR", "SMART_CLOSED_DOORS", "Date", 1, "Pro\u0301ximo programa"},
      {"AR", "SMART_CLOSED_DOORS", "Tomorrow", 2, "Man\u0303ana a las"},
      {"BR", "SMART_CLOSED_DOORS", "Today", 1, "PR\u00d3XIMO PROGRAMA"},
      {"BR", "SMART_CLOSED_DOORS", "Tomorrow", 2, "AMANH\u00c3 \u00c0S"},
      {"AR", "Facebook_Login_Failed_Msg", "btn2", 0, "Retry"},
      {"BR", "Facebook_Login_Failed_Msg", "btn2", 0, "Retry"},
      {"AR", "SMART_CLOSED_DOORS", "Date", 2, ""},
      {"AR", "SMART_CLOSED_DOORS", "Date", 3, ""},
      {"BR", "SMART_CLOSED_DOORS", "Date", 2, ""},
      {"BR", "SMART_CLOSED_DOORS", "Date", 3, ""},
  };
  std::map<std::string, std::shared_ptr<game::StringTable>> tables;
  for (const auto& r : kRegions) tables[r] = region(r);
  for (const auto& c : cases) {
    const auto& t = *tables[c.region];
    std::string got = c.line ? t.line(c.key, c.sub, c.line) : c.sub.empty() ? t.text(c.key) : t.text(c.key, c.sub);
    EXPECT_EQ(got, c.bytes) << c.region << " " << c.key << "/" << c.sub << " " << c.line;
  }
  for (const auto& r : kRegions)
    for (const char* list : {"Today", "Tomorrow"}) EXPECT_EQ(tables[r]->line("SMART_CLOSED_DOORS", list, 3), "") << r;
}

TEST_F(Tables, DecomposedTextsDifferFromTheirComposedForms) {
  auto ar = region("AR");
  EXPECT_NE(ar->text("Text_Fields_Placeholders", "phone"), "Tel\u00e9fono...");
  EXPECT_NE(ar->line("SMART_CLOSED_DOORS", "Today", 1), "Pr\u00f3ximo programa");
  EXPECT_NE(ar->line("SMART_CLOSED_DOORS", "Tomorrow", 2), "Ma\u00f1ana a las");
}

TEST_F(Tables, ComposedTextsReadAsTheScreensUseThem) {
  // Greeting: Hello, one blank, the name; score: prefix then digits; missed
  // mini-game: "0 " then the points word.
  EXPECT_EQ(region("IL")->text("MAIN_MENU", "Hello") + " " + "Dana",
            "\u05e9\u05dc\u05d5\u05dd  Dana");
  EXPECT_EQ(region("AR")->text("YOUR_SCORE") + std::to_string(180), "Tu puntaje: 180");
  EXPECT_EQ("0 " + region("BR")->text("POINTS"), "0 pontos");
}

TEST_F(Tables, ATextARegionLacksReadsAsEmptyAndAWrongKindIsReportedByName) {
  for (const char* r : {"AR", "BR", "MX"}) {
    auto t = region(r);
    EXPECT_FALSE(t->has("FACEBOOK_OVERLAY", "Title")) << r;
    EXPECT_EQ(t->text("FACEBOOK_OVERLAY", "Title"), "") << r;
    EXPECT_EQ(t->text("NOT_A_KEY"), "") << r;
  }
  auto t = region("AR");
  try {
    t->line("SMART_CLOSED_DOORS", "Date", 4);
    FAIL() << "no error";
  } catch (const game::StringTableError& e) {
    EXPECT_NE(std::string(e.what()).find("SMART_CLOSED_DOORS/Date/4"), std::string::npos) << e.what();
  }
  EXPECT_THROW(t->line("SMART_CLOSED_DOORS", "Date", 4), game::StringTableError);
  EXPECT_THROW(t->line("SMART_CLOSED_DOORS", "Date", 0), game::StringTableError);
  EXPECT_THROW(t->text("MAIN_MENU"), game::StringTableError);  // a record, not a text
  EXPECT_FALSE(t->has("POINTS", "x"));
}

TEST_F(Tables, TheDebugCopyIsTheDefaultRegionsTable) {
  auto debug = load(std::filesystem::path(DEBUG_DOCS_DIR) / "pics/Strings.so", "pics/Strings.so");
  ASSERT_TRUE(debug);
  EXPECT_EQ(debug->json(), region("IL")->json());
}

TEST_F(Tables, TheOlderCodePackageTableIsTheArgentineOneWithItsOwnDefaultLines) {
  auto older = load(std::filesystem::path(DEBUG_DOCS_DIR) / "modules/Strings.so", "modules/Strings.so");
  ASSERT_TRUE(older);
  auto expected = region("AR")->json();
  expected["Facebook_Login_Failed_Msg"].erase("btn2");
  expected["SMART_CLOSED_DOORS"]["Default"] = {"Jogue o Zelvo Tonavox", "De segunda \u00e0 sexta", "meio-dia"};
  EXPECT_EQ(older->json(), expected);
}
