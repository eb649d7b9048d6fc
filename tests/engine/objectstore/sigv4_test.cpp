// The signer against the published SigV4 suite (every case, header and query
// form, all four texts), the object store's own rules, and the receiving
// side's check of what the signer produced.
#include "engine/sigv4.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/crypto.hpp"

namespace fs = std::filesystem;
namespace sigv4 = engine::sigv4;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A request as the suite writes it: "METHOD target HTTP/1.1", header lines
// (a line that starts with a blank continues the previous value), a blank
// line, the body.
struct SuiteRequest {
  std::string method, rawPath, rawQuery;
  engine::HttpHeaders headers;
  std::string body;
};

SuiteRequest parseRequest(const std::string& text) {
  SuiteRequest r;
  std::size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  std::size_t sp = line.find(' ');
  r.method = line.substr(0, sp);
  std::string target = line.substr(sp + 1, line.rfind(" HTTP/") - sp - 1);
  std::size_t q = target.find('?');
  r.rawPath = target.substr(0, q);
  if (q != std::string::npos) r.rawQuery = target.substr(q + 1);
  std::size_t pos = end == std::string::npos ? text.size() : end + 1;
  while (pos < text.size()) {
    std::size_t e = text.find('\n', pos);
    if (e == std::string::npos) e = text.size();
    line = text.substr(pos, e - pos);
    pos = e + 1;
    if (line.empty()) {
      if (pos < text.size()) r.body = text.substr(pos);
      break;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !r.headers.empty()) {
      r.headers.back().value += "\n" + line;
      continue;
    }
    std::size_t colon = line.find(':');
    r.headers.push_back({line.substr(0, colon), line.substr(colon + 1)});
  }
  return r;
}

std::string render(const SuiteRequest& base, const sigv4::Request& signed_, std::size_t originalParams) {
  std::string target = base.rawPath;
  std::string query = base.rawQuery;
  for (std::size_t i = originalParams; i < signed_.query.size(); ++i) {
    if (!query.empty()) query += '&';
    query += signed_.query[i].first + "=" + sigv4::uriEncode(signed_.query[i].second);
  }
  if (!query.empty()) target += "?" + query;
  std::string out = signed_.method + " " + target + " HTTP/1.1\n";
  for (const auto& h : signed_.headers) out += h.name + ":" + h.value + "\n";
  return out + "\n" + base.body;
}

struct SuiteCase {
  std::string name;
  fs::path dir;
  nlohmann::json context;
  SuiteRequest request;

  sigv4::Credentials credentials() const {
    const auto& c = context["credentials"];
    return {c["access_key_id"], engine::Secret(c["secret_access_key"]), c.value("token", "")};
  }
  sigv4::Scope scope() const { return {context["region"], context["service"]}; }
  std::int64_t time() const {
    std::string ts = context["timestamp"];  // 2015-08-30T12:36:00Z
    std::string compact = ts.substr(0, 4) + ts.substr(5, 2) + ts.substr(8, 2) + "T" + ts.substr(11, 2) +
                          ts.substr(14, 2) + ts.substr(17, 2) + "Z";
    return *sigv4::parseAmzDate(compact);
  }
  sigv4::Rules genericRules() const {
    auto r = sigv4::Rules::generic(context.value("normalize", true), context.value("sign_body", false));
    r.signSessionToken = !context.value("omit_session_token", false);
    return r;
  }
  sigv4::Request signable() const {
    sigv4::Request r;
    r.method = request.method;
    r.path = request.rawPath;
    r.query = *sigv4::parseQuery(request.rawQuery);
    r.headers = request.headers;
    r.payloadHash = engine::sha256Hex(request.body);
    return r;
  }
  std::string expected(const std::string& file) const { return readFile(dir / file); }
};

std::vector<SuiteCase> loadSuite() {
  std::vector<SuiteCase> cases;
  for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "tests" / "fixtures" / "sigv4")) {
    if (!entry.is_directory()) continue;
    SuiteCase c;
    c.name = entry.path().filename().string();
    c.dir = entry.path();
    c.context = nlohmann::json::parse(readFile(c.dir / "context.json"));
    c.request = parseRequest(readFile(c.dir / "request.txt"));
    cases.push_back(std::move(c));
  }
  std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return cases;
}

void expectHeaderForm(const SuiteCase& c, const sigv4::Rules& rules) {
  SCOPED_TRACE(c.name + " (header form)");
  auto r = c.signable();
  auto s = sigv4::signHeaders(r, c.credentials(), c.scope(), c.time(), rules);
  EXPECT_EQ(s.canonicalRequest, c.expected("header-canonical-request.txt"));
  EXPECT_EQ(s.stringToSign, c.expected("header-string-to-sign.txt"));
  EXPECT_EQ(s.signature, c.expected("header-signature.txt"));
  EXPECT_EQ(render(c.request, r, r.query.size()), c.expected("header-signed-request.txt"));
}

void expectQueryForm(const SuiteCase& c, const sigv4::Rules& rules) {
  SCOPED_TRACE(c.name + " (query form)");
  auto r = c.signable();
  std::size_t original = r.query.size();
  auto s = sigv4::presign(r, c.credentials(), c.scope(), c.time(), c.context.value("expiration_in_seconds", 3600),
                          rules);
  EXPECT_EQ(s.canonicalRequest, c.expected("query-canonical-request.txt"));
  EXPECT_EQ(s.stringToSign, c.expected("query-string-to-sign.txt"));
  EXPECT_EQ(s.signature, c.expected("query-signature.txt"));
  EXPECT_EQ(render(c.request, r, original), c.expected("query-signed-request.txt"));
}

}  // namespace

TEST(SigV4Suite, EveryCaseInBothFormsWithTheSuitesGenericRules) {
  auto cases = loadSuite();
  ASSERT_EQ(cases.size(), 38u);
  for (const auto& c : cases) {
    expectHeaderForm(c, c.genericRules());
    expectQueryForm(c, c.genericRules());
  }
}

// The object store's rules give the suite's texts wherever they coincide with
// the generic ones: the query form never sends x-amz-content-sha256, and the
// suite's body-signing cases sign it in the header form too. Paths that the
// generic rules would normalise are the object store's own keys.
TEST(SigV4Suite, ObjectStoreRulesMatchTheSuiteWhereNoNormalisationApplies) {
  int queryCases = 0, headerCases = 0;
  for (const auto& c : loadSuite()) {
    bool normalises = c.context.value("normalize", true) &&
                      sigv4::canonicalUri(c.request.rawPath, sigv4::Rules::generic(true, false)) !=
                          sigv4::canonicalUri(c.request.rawPath, sigv4::Rules::objectStore());
    if (normalises) continue;
    auto rules = sigv4::Rules::objectStore();
    rules.signSessionToken = !c.context.value("omit_session_token", false);
    expectQueryForm(c, rules);
    ++queryCases;
    if (c.context.value("sign_body", false)) {
      expectHeaderForm(c, rules);
      ++headerCases;
    }
  }
  EXPECT_GE(queryCases, 30);
  EXPECT_EQ(headerCases, 2);
}

TEST(SigV4ObjectStore, KeysAreNeitherNormalisedNorEncodedTwice) {
  auto s3 = sigv4::Rules::objectStore();
  struct Case {
    const char* path;
    const char* canonical;
  } cases[] = {
      {"/a/../b", "/a/../b"},
      {"//double//slash", "//double//slash"},
      {"/./dot", "/./dot"},
      {"/a%20b", "/a%2520b"},  // a key with a percent sign in it, encoded once
      {"/test$file.text", "/test%24file.text"},
      {"/sp ace/+plus", "/sp%20ace/%2Bplus"},
      {"", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(sigv4::canonicalUri(c.path, s3), c.canonical) << c.path;
  EXPECT_EQ(sigv4::canonicalUri("/a/../b", sigv4::Rules::generic(true, false)), "/b");
}

TEST(SigV4ObjectStore, HeaderFormSendsAndSignsTheContentHash) {
  sigv4::Request r;
  r.method = "PUT";
  r.path = "/bucket/key";
  r.headers = {{"Host", "s3.example.test"}};
  r.payloadHash = engine::sha256Hex("body");
  auto s = sigv4::signHeaders(r, {"AKID", engine::Secret("secret"), ""}, {"eu-west-2", "s3"}, 1'700'000'000);
  EXPECT_NE(s.canonicalRequest.find("\nx-amz-content-sha256:" + engine::sha256Hex("body") + "\n"), std::string::npos);
  EXPECT_NE(s.canonicalRequest.find("\nhost;x-amz-content-sha256;x-amz-date\n"), std::string::npos);
  EXPECT_EQ(*engine::findHeader(r.headers, "x-amz-content-sha256"), engine::sha256Hex("body"));
}

// The worked examples of the object store's own documentation.
TEST(SigV4ObjectStore, DocumentedExamplesOfTheObjectStore) {
  sigv4::Credentials creds{"AKIAIOSFODNN7EXAMPLE", engine::Secret("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"), ""};
  sigv4::Scope scope{"us-east-1", "s3"};
  std::int64_t t = *sigv4::parseAmzDate("20130524T000000Z");

  sigv4::Request get;
  get.path = "/test.txt";
  get.headers = {{"Host", "examplebucket.s3.amazonaws.com"}, {"Range", "bytes=0-9"}};
  EXPECT_EQ(sigv4::signHeaders(get, creds, scope, t).signature,
            "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");

  sigv4::Request put;
  put.method = "PUT";
  put.path = "/test$file.text";
  put.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                 {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                 {"x-amz-storage-class", "REDUCED_REDUNDANCY"}};
  put.payloadHash = engine::sha256Hex("Welcome to Amazon S3.");
  EXPECT_EQ(sigv4::signHeaders(put, creds, scope, t).signature,
            "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");

  sigv4::Request list;
  list.path = "/";
  list.query = {{"max-keys", "2"}, {"prefix", "J"}};
  list.headers = {{"Host", "examplebucket.s3.amazonaws.com"}};
  EXPECT_EQ(sigv4::signHeaders(list, creds, scope, t).signature,
            "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");

  sigv4::Request presigned;
  presigned.path = "/test.txt";
  presigned.headers = {{"Host", "examplebucket.s3.amazonaws.com"}};
  presigned.payloadHash = sigv4::kUnsignedPayload;
  EXPECT_EQ(sigv4::presign(presigned, creds, scope, t, 86400).signature,
            "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

namespace {

// A request signed by the client's side, as the receiver sees it.
sigv4::Received signedRequest(bool query, std::int64_t signedAt, const std::string& secret = "secret-key") {
  sigv4::Request r;
  r.method = "PUT";
  r.path = "/bucket/pics/a b.png";
  r.query = {{"x-id", "PutObject"}};
  r.headers = {{"Host", "127.0.0.1:9000"}, {"Content-Type", "image/png"}};
  r.payloadHash = query ? sigv4::kUnsignedPayload : engine::sha256Hex("body");
  sigv4::Credentials c{"AKIDLOCAL", engine::Secret(secret), ""};
  sigv4::Scope scope{"eu-west-2", "s3"};
  if (query) {
    sigv4::presign(r, c, scope, signedAt, 600);
  } else {
    sigv4::signHeaders(r, c, scope, signedAt);
  }
  return {r.method, r.path, r.query, r.headers, engine::sha256Hex("body")};
}

}  // namespace

TEST(SigV4Verify, TheReceiverRefusesEachTamperingWithItsOwnCode) {
  const sigv4::Credentials known{"AKIDLOCAL", engine::Secret("secret-key"), ""};
  const sigv4::Scope scope{"eu-west-2", "s3"};
  const std::int64_t now = 1'800'000'000;
  struct Case {
    const char* what;
    bool query;
    std::int64_t signedAt;
    std::function<void(sigv4::Received&)> tamper;
    const char* code;  // "" = accepted
    std::string secret = "secret-key";
  };
  auto header = [](const char* name, std::string value) {
    return [name, value](sigv4::Received& r) {
      for (auto& h : r.headers)
        if (h.name == name) h.value = value;
    };
  };
  std::vector<Case> cases = {
      {"header form as signed", false, now, {}, ""},
      {"query form as signed", true, now, {}, ""},
      {"14 minutes of skew", false, now - 14 * 60, {}, ""},
      {"16 minutes slow", false, now - 16 * 60, {}, "RequestTimeTooSkewed"},
      {"16 minutes fast", false, now + 16 * 60, {}, "RequestTimeTooSkewed"},
      {"wrong secret", false, now, {}, "SignatureDoesNotMatch", "other-key"},
      {"wrong secret, query form", true, now, {}, "SignatureDoesNotMatch", "other-key"},
      {"another path", false, now, [](auto& r) { r.path = "/bucket/pics/b.png"; }, "SignatureDoesNotMatch"},
      {"another method", false, now, [](auto& r) { r.method = "GET"; }, "SignatureDoesNotMatch"},
      {"another query value", false, now, [](auto& r) { r.query[0].second = "GetObject"; }, "SignatureDoesNotMatch"},
      {"a signed header changed", false, now, header("Content-Type", "text/html"), "SignatureDoesNotMatch"},
      {"another body", false, now, [](auto& r) { r.bodySha256Hex = engine::sha256Hex("other"); },
       "XAmzContentSHA256Mismatch"},
      {"an unsigned x-amz header added", false, now,
       [](auto& r) { r.headers.push_back({"x-amz-acl", "public-read"}); }, "AccessDenied"},
      {"no content hash", false, now,
       [](auto& r) {
         std::erase_if(r.headers, [](const auto& h) { return h.name == "x-amz-content-sha256"; });
       },
       "InvalidRequest"},
      {"unknown access key", false, now,
       [](auto& r) {
         for (auto& h : r.headers)
           if (h.name == "Authorization") h.value.replace(h.value.find("AKIDLOCAL"), 9, "AKIDOTHER");
       },
       "InvalidAccessKeyId"},
      {"another region", false, now,
       [](auto& r) {
         for (auto& h : r.headers)
           if (h.name == "Authorization") h.value.replace(h.value.find("eu-west-2"), 9, "us-east-1");
       },
       "AuthorizationHeaderMalformed"},
      {"no signature at all", false, now,
       [](auto& r) {
         std::erase_if(r.headers, [](const auto& h) { return h.name == "Authorization"; });
       },
       "AccessDenied"},
      {"presigned address expired", true, now - 601, {}, "AccessDenied"},
      {"presigned signature changed", true, now,
       [](auto& r) { r.query.back().second[0] = r.query.back().second[0] == 'a' ? 'b' : 'a'; },
       "SignatureDoesNotMatch"},
  };
  for (const auto& c : cases) {
    auto received = signedRequest(c.query, c.signedAt, c.secret);
    if (c.tamper) c.tamper(received);
    auto verdict = sigv4::verify(received, known, scope, now);
    EXPECT_EQ(verdict.ok, std::string(c.code).empty()) << c.what << ": " << verdict.message;
    EXPECT_EQ(verdict.code, c.code) << c.what;
  }
}

TEST(SigV4Verify, QueryTextsAreDecodedOnceAndMalformedEscapesRefused) {
  auto q = sigv4::parseQuery("a=1&b=%2B%20x&c&=e&a=0");
  ASSERT_TRUE(q);
  EXPECT_EQ(*q, (sigv4::QueryParams{{"a", "1"}, {"b", "+ x"}, {"c", ""}, {"", "e"}, {"a", "0"}}));
  EXPECT_EQ(sigv4::canonicalQuery(*q), "=e&a=0&a=1&b=%2B%20x&c=");
  EXPECT_FALSE(sigv4::parseQuery("a=%2"));
  EXPECT_FALSE(sigv4::parseQuery("a=%zz"));
}
