// The storage client against the local bucket on loopback: whole files or
// errors, the service's codes for refused signatures and skewed clocks, the
// clock fix's plain GET, the fault switches, PUT, keys that would leave the
// bucket's folder, and the IP-geolocation service.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "devserver/devserver.hpp"
#include "engine/clock.hpp"
#include "engine/crypto.hpp"
#include "engine/http.hpp"
#include "engine/httpdate.hpp"
#include "engine/loop.hpp"
#include "engine/objectstore.hpp"
#include "engine/sigv4.hpp"
#include "engine/storage.hpp"
#include "support/bucket_server.hpp"
#include "support/temp_dir.hpp"

using engine::BaseDir;
using engine::StorageReport;

namespace {

// Reads in binary so that bytes compare exactly. A file that can't be opened gives an empty string
// instead of an error, so a missing file shows up as a mismatch against the expected text.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The member order matters: the loop is built on the time, the storage on the folder, and the HTTP
// client on the loop and the storage, so each must be declared after what it uses. Destruction
// runs the other way, with the server gone before the client and the temporary folder deleted
// last.
struct BucketFixture : ::testing::Test {
  testsupport::TempDir dir;
  // One clock is shared by the loop and the server. Signing time and server time therefore agree
  // until a test shifts the device clock.
  std::shared_ptr<engine::VirtualTime> time = std::make_shared<engine::VirtualTime>();
  engine::Loop loop{time};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  std::unique_ptr<engine::Http> http = engine::makeCurlHttp(loop, storage);
  std::unique_ptr<devserver::DevServer> server;
  const std::string accessKey = "AKIDTESTBUCKET000001";
  const std::string secretKey = "test-secret-made-by-the-test-0123456789ab";

  // Handing the server the loop's time object lets tests compare dates for equality and make a
  // client's clock wrong by an exact amount.
  void SetUp() override { server = testsupport::startBucketServer(dir / "bucket", "show-bucket", accessKey, secretKey, time); }

  // Settings that match the running server, whose port is read here, so call this only after
  // SetUp. Virtual-host style needs the name localhost because the bucket becomes a label in front
  // of it, as in show-bucket.localhost; path style takes the server's base URL.
  engine::ObjectStoreSettings settings(bool virtualHost, std::string secret = {}) const {
    engine::ObjectStoreSettings s;
    s.endpoint = virtualHost ? "http://localhost:" + std::to_string(server->port()) : server->baseUrl();
    s.globalEndpoint = "http://localhost:" + std::to_string(server->port());
    s.bucket = "show-bucket";
    s.accessKeyId = accessKey;
    // An empty argument stands for the right secret, so a test of a wrong one has to pass some
    // non-empty text.
    s.secretAccessKey = engine::Secret(secret.empty() ? secretKey : secret);
    s.virtualHost = virtualHost;
    return s;
  }

  // Puts an object straight into the bucket's folder, without a request or a signature. The parent
  // folders are made first so that keys with slashes work, and the unnamed stream closes at the
  // end of its statement, so the bytes are written before a fetch can ask for them.
  void putFile(const std::string& key, const std::string& bytes) {
    std::filesystem::create_directories((dir / "bucket" / key).parent_path());
    std::ofstream(dir / "bucket" / key, std::ios::binary) << bytes;
  }

  // Runs a fetch to its end; the reports in order.
  std::vector<StorageReport> fetch(engine::ObjectStore& store, const std::string& key, const std::string& file) {
    std::vector<StorageReport> reports;
    bool ended = false;
    store.getObject(key, BaseDir::Documents, file, [&](const StorageReport& r) {
      reports.push_back(r);
      // Progress may be reported several times; the first report that isn't progress, success or
      // error, ends the wait.
      if (!r.isProgress()) ended = true;
    });
    // Nothing may be reported before getObject returns; callers can rely on their own setup being
    // finished first. It is an EXPECT because the ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_TRUE(reports.empty()) << "reported inside the call";
    // The limit keeps a fetch that never ends from hanging the test; the caller then finds no
    // final report at the back of the list.
    loop.runUntil([&] { return ended; }, 60'000);
    return reports;
  }

  // Everything below the documents folder, subfolders included, as relative paths. Comparing the
  // whole list also catches partial or temporary files left beside the expected one.
  std::vector<std::string> documents() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "docs"))
      names.push_back(std::filesystem::relative(e.path(), dir / "docs").string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(BucketFixture, ObjectsArriveWholeInBothAddressingStylesWithProgress) {
  // Large enough that the body should arrive in several pieces, which the progress check below
  // depends on.
  std::string big(3'000'000, 'z');
  putFile("RESOURCES_IL_v0.2.zip", big);
  for (bool virtualHost : {false, true}) {
    SCOPED_TRACE(virtualHost ? "virtual host" : "path style");
    engine::ObjectStore store(loop, *http, storage, settings(virtualHost));
    auto reports = fetch(store, "RESOURCES_IL_v0.2.zip", "RESOURCES_IL_v0.2.zip");
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports.back().empty()) << reports.back().text();
    EXPECT_GE(reports.size(), 2u);  // progress before the end
    // Only the last report may be the end. Writing i + 1 < size avoids size - 1, which would wrap
    // round for an empty list because the type is unsigned.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) EXPECT_TRUE(reports[i].isProgress());
    EXPECT_EQ(slurp(dir / "docs" / "RESOURCES_IL_v0.2.zip"), big);
    EXPECT_EQ(documents(), std::vector<std::string>{"RESOURCES_IL_v0.2.zip"});
    // Without this the second pass could find the first pass's file and succeed without having
    // stored anything.
    std::filesystem::remove(dir / "docs" / "RESOURCES_IL_v0.2.zip");
  }
}

TEST_F(BucketFixture, FailuresAreErrorsAndLeaveTheFileAsItWas) {
  // These bytes differ from the "old copy" written below, so a failed fetch that replaced the file
  // anyway would be noticed.
  putFile("Globals_v1.0.so", "new bootstrap bytes");
  putFile("other.so", "someone else's bytes");
  // One way to fail: arrange sets up the clock or the fault, and an empty secret means the right
  // one. With transport set there is no reply from the service to take a code from.
  struct Case {
    const char* what;
    std::string key;
    std::function<void()> arrange;
    std::string secret;
    std::string error;  // the service's code, or "" for a transport failure
    bool transport = false;
  };
  // In the fault's braces the first number drops that many connections, the third field names an
  // error code to answer with, and the fourth cuts the reply at that many bytes, with -1 for no
  // cut. The clock cases go 20 minutes both ways because the skew check has to work in either
  // direction.
  std::vector<Case> cases = {
      {"missing object", "nothing-here.so", [] {}, {}, "NoSuchKey"},
      {"wrong secret", "Globals_v1.0.so", [] {}, "wrong-secret", "SignatureDoesNotMatch"},
      {"device clock 20 minutes fast", "Globals_v1.0.so", [&] { loop.setDeviceClockOffsetMs(20 * 60'000); }, {}, "RequestTimeTooSkewed"},
      {"device clock 20 minutes slow", "Globals_v1.0.so", [&] { loop.setDeviceClockOffsetMs(-20 * 60'000); }, {}, "RequestTimeTooSkewed"},
      {"error switch", "Globals_v1.0.so", [&] { server->setBucketFault("Globals_v1.0.so", {0, 0, "InternalError", -1, ""}); }, {},
       "InternalError"},
      {"dropped connection", "Globals_v1.0.so", [&] { server->setBucketFault("Globals_v1.0.so", {1, 0, "", -1, ""}); }, {}, "", true},
      {"cut reply", "Globals_v1.0.so", [&] { server->setBucketFault("Globals_v1.0.so", {0, 0, "", 5, ""}); }, {}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh for each case, so damage done by one case can't spoil or hide the result of
    // the next.
    std::ofstream(dir / "docs" / "Globals_v1.0.so", std::ios::binary) << "old copy";
    // The clock and the faults are reset before arrange runs. The other way round, the case's own
    // setup would be wiped; with no reset, a skewed clock would make later cases fail for the
    // wrong reason.
    loop.setDeviceClockOffsetMs(0);
    server->clearBucketFaults();
    c.arrange();
    engine::ObjectStore store(loop, *http, storage, settings(true, c.secret));
    auto reports = fetch(store, c.key, "Globals_v1.0.so");
    ASSERT_FALSE(reports.empty());
    const auto& end = reports.back();
    EXPECT_TRUE(end.isError());
    EXPECT_EQ(end.transport, c.transport) << end.text();
    // A dropped or cut transfer is judged by the transport flag alone, as its table row has no
    // service code to compare.
    if (!c.transport) {
      EXPECT_EQ(end.error, c.error);
    }
    EXPECT_EQ(slurp(dir / "docs" / "Globals_v1.0.so"), "old copy");
    // The list must hold just the old file: a failed download may not leave a partial one behind.
    EXPECT_EQ(documents(), std::vector<std::string>{"Globals_v1.0.so"});
  }
}

TEST_F(BucketFixture, TheClockFixReadsTheServiceDateAndTheFixedClockSigns) {
  putFile("Globals_v1.0.so", "bootstrap");
  // The same offset as in the skew cases above, so the first signed fetch is sure to be refused.
  loop.setDeviceClockOffsetMs(20 * 60'000);
  engine::ObjectStore store(loop, *http, storage, settings(true));
  EXPECT_EQ(store.serviceRootUrl(), "http://show-bucket.localhost:" + std::to_string(server->port()) + "/");
  EXPECT_EQ(fetch(store, "Globals_v1.0.so", "Globals_v1.0.so").back().error, "RequestTimeTooSkewed");

  std::optional<engine::DateReport> date;
  store.fetchServiceDate([&](const engine::DateReport& r) { date = r; });
  loop.runUntil([&] { return date.has_value(); }, 60'000);
  ASSERT_TRUE(date);
  EXPECT_FALSE(date->isError) << date->errorMessage;
  EXPECT_EQ(date->status, 403);  // an unsigned GET of the root; its Date is what counts
  ASSERT_TRUE(date->date);
  // Both sides read the same virtual time, so the date can be compared exactly, with no allowance
  // for seconds passing.
  EXPECT_EQ(*date->date, server->now());

  std::int64_t fixed = *date->date;
  // The clock is a function that the store asks when it signs. This one holds its own copy of the
  // number, so it gives the same second at each call.
  store.setSigningClock([fixed] { return fixed; });
  loop.advance(5'000);  // the fixed clock does not move
  EXPECT_EQ(store.signingTime(), fixed);
  // The signature is now at least 5 seconds behind the server, and that small lag is accepted
  // where 20 minutes was not.
  EXPECT_TRUE(fetch(store, "Globals_v1.0.so", "Globals_v1.0.so").back().empty());
  // An empty function removes the fixed clock, and signing goes back to the device's clock, which
  // is still 20 minutes fast.
  store.setSigningClock({});
  EXPECT_EQ(store.signingTime(), loop.deviceEpochSeconds());
}

TEST_F(BucketFixture, AnotherObjectsBytesArriveAsIfTheyWereTheObject) {
  // Only the signature check above the client can catch this one.
  putFile("a.zip", "the real a");
  putFile("b.zip", "the bytes of b");
  // The fault's last field names another key whose bytes are sent instead. The transfer itself is
  // in order, so the client reports plain success.
  server->setBucketFault("a.zip", {0, 0, "", -1, "b.zip"});
  engine::ObjectStore store(loop, *http, storage, settings(false));
  EXPECT_TRUE(fetch(store, "a.zip", "a.zip").back().empty());
  EXPECT_EQ(slurp(dir / "docs" / "a.zip"), "the bytes of b");
}

TEST_F(BucketFixture, PutStoresTheFileAndOnlyWithTheRightKey) {
  std::ofstream(dir / "docs" / "CODE_v0.2.zip", std::ios::binary) << "code package";
  // The wrong secret goes first, then the empty string, which settings() turns into the right one.
  // An empty expected error means success.
  for (auto [secret, expected] : {std::pair<std::string, std::string>{"bad-secret", "SignatureDoesNotMatch"},
                                  std::pair<std::string, std::string>{"", ""}}) {
    engine::ObjectStore store(loop, *http, storage, settings(false, secret));
    std::optional<StorageReport> end;
    store.putObject("packages/CODE_v0.2.zip", BaseDir::Documents, "CODE_v0.2.zip",
                    [&](const StorageReport& r) { end = r; });
    loop.runUntil([&] { return end.has_value(); }, 60'000);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->error, expected);
  }
  // The test never creates the packages folder, so storing the key also has to make the folders in
  // its name.
  EXPECT_EQ(slurp(dir / "bucket" / "packages" / "CODE_v0.2.zip"), "code package");
}

TEST_F(BucketFixture, RefusalsUseTheServicesXmlLayoutAndKeysStayInTheFolder) {
  putFile("x.txt", "x");
  std::filesystem::create_directories(dir / "outside");
  // One level above the bucket's folder, exactly where the key ../secret.txt leads. If the key
  // check failed, there would be a real file to hand out.
  std::ofstream(dir / "secret.txt") << "not an object";
  // Signs one path and sends another, so the two can be made to differ. With a matching pair the
  // signature is valid and any refusal has another cause; with an unequal pair the signature
  // itself is what fails.
  auto signedGet = [&](const std::string& rawPath, const std::string& decodedPath) {
    engine::sigv4::Request r;
    r.path = decodedPath;
    // The host is part of what is signed, so it must equal the Host header that httplib writes for
    // this address and port.
    r.headers = {{"Host", "127.0.0.1:" + std::to_string(server->port())}};
    engine::sigv4::signHeaders(r, {accessKey, engine::Secret(secretKey), ""}, {"eu-west-2", "s3"}, server->now());
    httplib::Headers headers;
    // Host is skipped because httplib adds its own; the other signed headers have to be sent along
    // for the server to check them.
    for (const auto& h : r.headers)
      if (h.name != "Host") headers.emplace(h.name, h.value);
    httplib::Client client("127.0.0.1", server->port());
    return client.Get(rawPath.c_str(), headers);
  };
  auto ok = signedGet("/show-bucket/x.txt", "/show-bucket/x.txt");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "x");
  EXPECT_TRUE(ok->has_header("Date"));

  // The encoded slash keeps the path in one piece until it is decoded. The signature fits the
  // decoded form, so the answer is 400 for the key and not 403 for the signature.
  auto escape = signedGet("/show-bucket/..%2Fsecret.txt", "/show-bucket/../secret.txt");
  ASSERT_TRUE(escape);
  EXPECT_EQ(escape->status, 400);
  EXPECT_EQ(engine::storageErrorCode(escape->body), "InvalidArgument");

  // Signed for y.txt but sent for x.txt, an object that exists, so only the signature can be the
  // reason for the 403.
  auto tampered = signedGet("/show-bucket/x.txt", "/show-bucket/y.txt");
  ASSERT_TRUE(tampered);
  EXPECT_EQ(tampered->status, 403);
  EXPECT_TRUE(tampered->body.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>SignatureDoesNotMatch"
                                         "</Code><Message>"))
      << tampered->body;
  EXPECT_NE(tampered->body.find("<RequestId>"), std::string::npos);

  // No Authorization header at all gives AccessDenied, a different code from the one for a
  // signature that doesn't match.
  httplib::Client client("127.0.0.1", server->port());
  auto anonymous = client.Get("/show-bucket/x.txt");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 403);
  EXPECT_EQ(engine::storageErrorCode(anonymous->body), "AccessDenied");
}

TEST_F(BucketFixture, EveryReplyCarriesTheServersDate) {
  httplib::Client client("127.0.0.1", server->port());
  // The unknown page is included because error replies need the date as well.
  for (const char* path : {"/json", "/no-such-page"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(engine::parseHttpDate(res->get_header_value("Date")), server->now()) << path;
  }
  auto api = client.Post("/api.ashx?method=get_server_time", "{}", "text/plain");
  ASSERT_TRUE(api);
  EXPECT_TRUE(api->has_header("Date"));
}

TEST_F(BucketFixture, TheGeolocationCountryIsSwitchable) {
  httplib::Client client("127.0.0.1", server->port());
  // Asks again on each call, so it shows the present switch. No reply gives a null value, which
  // makes the country comparisons fail instead of crashing the test.
  auto country = [&]() -> nlohmann::json {
    auto res = client.Get("/json");
    return res ? nlohmann::json::parse(res->body) : nlohmann::json();
  };
  EXPECT_EQ(country()["countryCode"], "IL");
  server->setGeoCountry("UY");
  EXPECT_EQ(country()["countryCode"], "UY");
  // No country means a reply without the field, not a missing reply.
  server->setGeoCountry(std::nullopt);
  EXPECT_FALSE(country().contains("countryCode"));
  // The admin endpoint does the same as setGeoCountry, for use from outside the process.
  auto admin = client.Post("/admin/geo", R"({"country":"BR"})", "application/json");
  ASSERT_TRUE(admin);
  EXPECT_EQ(country()["countryCode"], "BR");
}

TEST(HttpDate, ReadsTheOneFormAsUtcWhateverTheZone) {
  // 784111777 is 9075 whole days (784080000 seconds) plus 31777 seconds, which is 08:49:37. A
  // conversion through local time would be off by the zone's offset.
  EXPECT_EQ(engine::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
  // A day of one digit is accepted too, and the result 0 is a valid date, so it must not be taken
  // for a failure.
  EXPECT_EQ(engine::parseHttpDate("Thu, 1 Jan 1970 00:00:00 GMT"), 0);
  // One second before day 28549 begins: this covers a leap day and a value above 2147483647, which
  // would not fit in 32 signed bits.
  EXPECT_EQ(engine::parseHttpDate("Sat, 29 Feb 2048 23:59:59 GMT"), 2466633599);
  EXPECT_EQ(engine::formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(engine::formatHttpDate(1'800'000'000), "Fri, 15 Jan 2027 08:00:00 GMT");
  // Nearly right strings, among them another zone name, a missing comma, an unknown month, a day
  // that doesn't exist, missing seconds and a trailing space. The whole text has to match the
  // form, not just its beginning.
  for (const char* bad : {"", "Sun, 06 Nov 1994 08:49:37 UTC", "Sun 06 Nov 1994 08:49:37 GMT",
                          "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT",
                          "Sun, 06 Nov 1994 8:49 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                          "Sun, 06 Nov 1994 08:49:37 GMT ", "1994-11-06T08:49:37Z"})
    EXPECT_FALSE(engine::parseHttpDate(bad)) << bad;
}
