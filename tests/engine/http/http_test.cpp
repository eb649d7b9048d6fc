// The HTTP client against a small server on loopback, on a virtual-time loop
// (settle() waits for the real transfers).
#include "engine/http.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "engine/loop.hpp"
#include "engine/settings.hpp"
#include "engine/storage.hpp"
#include "support/raw_http_server.hpp"
#include "support/temp_dir.hpp"

using engine::BaseDir;
using engine::HttpEvent;
using engine::HttpRequest;

namespace {

// A server with a handful of routes, serving from its own thread.
class TinyServer {
 public:
  TinyServer() {
    svr_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.status = 201;
      res.set_header("X-Test", "yes");
      res.set_content("hello", "text/plain");
    });
    svr_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>not here</html>", "text/html");
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.get_header_value("X-Mine") + " " + req.body, "text/plain");
    };
    svr_.Post("/echo", echo);
    svr_.Put("/echo", echo);
    svr_.Delete("/echo", echo);
    svr_.Post("/big", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.body + std::string(2'000'000, 'x'), "application/octet-stream");
    });
    // Redirects: a chain of two hops to /hello, and one that points at itself.
    svr_.Get("/chain/1", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/chain/2", 302); });
    svr_.Get("/chain/2", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 301); });
    svr_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 302); });
    svr_.Post("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 303); });
    svr_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      stopping_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; });
      res.set_content("late", "text/plain");
    });
    port_ = svr_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
  }
  ~TinyServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopping_.notify_all();
    svr_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
};

// A loopback port on which nothing listens.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

struct HttpFixture : ::testing::Test {
  testsupport::TempDir dir;
  TinyServer server;  // outlives the client, whose kept-alive connections would hold it up
  engine::Loop loop{std::make_shared<engine::VirtualTime>()};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  std::unique_ptr<engine::Http> http = engine::makeCurlHttp(loop, storage);

  // Starts a request and collects its events.
  std::vector<HttpEvent> events;
  engine::HttpId get(const std::string& url) {
    return http->request({"GET", url, {}, {}}, [this](const HttpEvent& e) { events.push_back(e); });
  }
};

}  // namespace

TEST_F(HttpFixture, RepliesOfAnyStatusReportStatusHeadersAndText) {
  struct Case {
    const char* path;
    int status;
    const char* text;
    const char* xTest;
  };
  for (Case c : {Case{"/hello", 201, "hello", "yes"}, Case{"/missing", 404, "<html>not here</html>", nullptr}}) {
    SCOPED_TRACE(c.path);
    events.clear();
    get(server.url(c.path));
    loop.settle();
    ASSERT_EQ(events.size(), 1u);
    const HttpEvent& e = events[0];
    EXPECT_FALSE(e.isError) << e.errorMessage;
    EXPECT_EQ(e.phase, HttpEvent::Phase::Ended);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.response, c.text);
    ASSERT_NE(engine::findHeader(e.responseHeaders, "content-length"), nullptr);
    EXPECT_EQ(*engine::findHeader(e.responseHeaders, "Content-Length"), std::to_string(e.response.size()));
    const std::string* xTest = engine::findHeader(e.responseHeaders, "x-test");
    EXPECT_EQ(xTest ? *xTest : "(none)", c.xTest ? c.xTest : "(none)");
  }
}

TEST_F(HttpFixture, SendsTheMethodHeadersAndBody) {
  for (std::string method : {"POST", "PUT", "DELETE"}) {
    SCOPED_TRACE(method);
    events.clear();
    http->request({method, server.url("/echo"), {{"X-Mine", "mine"}}, "{\"a\":\"\xC3\xA9\"}"},
                  [this](const HttpEvent& e) { events.push_back(e); });
    loop.settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].response, method + " mine {\"a\":\"\xC3\xA9\"}");
  }
}

TEST_F(HttpFixture, PostDownloadWritesTheFileAndReportsProgressThenTheEnd) {
  std::vector<HttpEvent> got;
  http->download({"POST", server.url("/big"), {}, "body:"}, BaseDir::Documents, "sub/out.bin",
                 [&](const HttpEvent& e) { got.push_back(e); });
  loop.settle();
  ASSERT_GE(got.size(), 2u);
  for (std::size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].phase, HttpEvent::Phase::Progress);
    EXPECT_GT(got[i].bytesTransferred, 0);
  }
  const HttpEvent& end = got.back();
  EXPECT_EQ(end.phase, HttpEvent::Phase::Ended);
  EXPECT_FALSE(end.isError) << end.errorMessage;
  EXPECT_EQ(end.status, 200);
  EXPECT_TRUE(end.response.empty());
  std::string expected = "body:" + std::string(2'000'000, 'x');
  EXPECT_EQ(end.bytesTransferred, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(storage.read(BaseDir::Documents, "sub/out.bin"), expected);
  EXPECT_EQ(storage.list(BaseDir::Documents, "sub")->size(), 1u);  // nothing left beside it
}

TEST_F(HttpFixture, FailuresAreErrorsDeliveredByTheLoopAndADownloadLeavesTheOldFile) {
  storage.write(BaseDir::Documents, "keep.txt", "old");
  std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
  std::vector<std::pair<std::string, HttpEvent>> got;
  auto collect = [&](std::string name) {
    return [&got, name](const HttpEvent& e) { got.emplace_back(name, e); };
  };
  http->request({"GET", refused, {}, {}}, collect("refused"));
  http->request({"GET", "not a url at all", {}, {}}, collect("malformed"));
  http->request({"GET", "file:///etc/hostname", {}, {}}, collect("not http"));
  http->download({"GET", refused, {}, {}}, BaseDir::Documents, "keep.txt", collect("download"));
  http->download({"GET", server.url("/hello"), {}, {}}, BaseDir::Documents, "../out.txt", collect("outside"));
  EXPECT_TRUE(got.empty());  // never inside the call that started it
  loop.settle();
  ASSERT_EQ(got.size(), 5u);
  for (const auto& [name, e] : got) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(e.isError);
    EXPECT_FALSE(e.errorMessage.empty());
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(storage.read(BaseDir::Documents, "keep.txt"), "old");
  EXPECT_EQ(storage.list(BaseDir::Documents, "")->size(), 1u);
}

TEST(Http, ATransferWithoutDataForTheTimeOutIsAnError) {
  testsupport::TempDir dir;
  TinyServer server;
  engine::Loop loop{std::make_shared<engine::VirtualTime>()};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  engine::Settings settings;
  settings.set("http.timeoutSeconds", 0.2);
  auto http = engine::makeCurlHttp(loop, storage, engine::HttpOptions::fromSettings(settings));
  std::vector<HttpEvent> got;
  http->request({"GET", server.url("/slow"), {}, {}}, [&](const HttpEvent& e) { got.push_back(e); });
  loop.settle();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].isError);
  EXPECT_NE(got[0].errorMessage.find("timed out"), std::string::npos) << got[0].errorMessage;
}

TEST_F(HttpFixture, CancelledRequestsNeverCallBack) {
  auto inFlight = get(server.url("/hello"));
  http->cancel(inFlight);
  loop.settle();
  EXPECT_TRUE(events.empty());

  // Finished, its report queued but not yet run.
  auto done = get(server.url("/hello"));
  while (loop.sourcesBusy()) loop.runOnce(5);
  http->cancel(done);
  loop.settle();
  EXPECT_TRUE(events.empty());

  // A client that goes while a transfer runs reports nothing.
  get(server.url("/slow"));
  http.reset();
  loop.settle();
  EXPECT_TRUE(events.empty());
}

TEST_F(HttpFixture, APeerWhoseCertificateIsNotTrustedIsRefused) {
  // A server for 127.0.0.1 with a certificate it signed itself.
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  httplib::SSLServer tls(cert, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  ASSERT_TRUE(tls.is_valid());
  tls.set_keep_alive_max_count(1);
  tls.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
  int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });

  get("https://127.0.0.1:" + std::to_string(port) + "/hello");
  loop.settle();
  tls.stop();
  serving.join();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].isError);
  EXPECT_NE(events[0].errorMessage.find("certificate"), std::string::npos) << events[0].errorMessage;
  EXPECT_TRUE(events[0].response.empty());
}

TEST_F(HttpFixture, RedirectsAreFollowedABoundedNumberOfHops) {
  struct Case {
    const char* method;
    const char* path;
    bool error;
  };
  for (Case c : {Case{"GET", "/chain/1", false}, Case{"POST", "/moved", false}, Case{"GET", "/loop", true}}) {
    SCOPED_TRACE(c.path);
    events.clear();
    http->request({c.method, server.url(c.path), {}, "x"}, [this](const HttpEvent& e) { events.push_back(e); });
    loop.settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].isError, c.error) << events[0].errorMessage;
    if (!c.error) {
      EXPECT_EQ(events[0].status, 201);  // the last hop's reply
      EXPECT_EQ(events[0].response, "hello");
      EXPECT_EQ(*engine::findHeader(events[0].responseHeaders, "x-test"), "yes");
    }
  }
  // A download lands the last hop's body, not the redirect page.
  std::vector<HttpEvent> got;
  http->download({"GET", server.url("/chain/1"), {}, {}}, BaseDir::Temporary, "img.png",
                 [&](const HttpEvent& e) { got.push_back(e); });
  loop.settle();
  ASSERT_FALSE(got.empty());
  EXPECT_FALSE(got.back().isError) << got.back().errorMessage;
  EXPECT_EQ(storage.read(BaseDir::Temporary, "img.png"), "hello");
}

namespace {

// A self-signed certificate for 127.0.0.1 and its key.
struct LocalCertificate {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  LocalCertificate() {
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    X509_sign(cert, key, EVP_sha256());
  }
  ~LocalCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  void writePem(const std::filesystem::path& path) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    PEM_write_X509(f, cert);
    std::fclose(f);
  }
};

}  // namespace

TEST(HttpRedirects, AHopFromHttpsToHttpIsRefusedAndNothingIsSentThere) {
  testsupport::TempDir dir;
  LocalCertificate local;
  local.writePem(dir / "trust.pem");
  testsupport::RawHttpServer plain([](const auto&) { return testsupport::RawHttpServer::reply(200, "plain"); });
  httplib::SSLServer tls(local.cert, local.key);
  ASSERT_TRUE(tls.is_valid());
  tls.set_keep_alive_max_count(1);
  tls.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
  tls.Get("/secure", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 302); });
  const std::string plainUrl = plain.url("/down");
  tls.Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plainUrl, 302); });
  int port = tls.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { tls.listen_after_bind(); });
  {
    engine::Loop loop{std::make_shared<engine::VirtualTime>()};
    engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
    engine::HttpOptions options;
    options.trustFile = (dir / "trust.pem").string();
    auto http = engine::makeCurlHttp(loop, storage, options);
    std::vector<HttpEvent> got(2);
    const std::string base = "https://127.0.0.1:" + std::to_string(port);
    http->request({"GET", base + "/secure", {}, {}}, [&](const HttpEvent& e) { got[0] = e; });
    http->request({"GET", base + "/down", {}, {}}, [&](const HttpEvent& e) { got[1] = e; });
    loop.settle();
    EXPECT_FALSE(got[0].isError) << got[0].errorMessage;  // https to https is fine
    EXPECT_EQ(got[0].response, "secure");
    EXPECT_TRUE(got[1].isError);
    EXPECT_NE(got[1].errorMessage.find("https to http"), std::string::npos) << got[1].errorMessage;
    EXPECT_TRUE(got[1].response.empty());
  }
  tls.stop();
  serving.join();
  EXPECT_TRUE(plain.requests().empty()) << "a request went out in the clear";
}

TEST(HttpOneSend, ARequestIsSentOnceWhenItsConnectionDiesBeforeTheReply) {
  // The server answers /keep and keeps the connection; it reads /die and
  // closes the connection without a reply.
  testsupport::RawHttpServer server([](const testsupport::RawHttpServer::Request& r) -> std::optional<std::string> {
    if (r.line.find(" /keep ") != std::string::npos) return testsupport::RawHttpServer::reply(200, "kept");
    return std::nullopt;
  });
  testsupport::TempDir dir;
  engine::Loop loop{std::make_shared<engine::VirtualTime>()};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  auto http = engine::makeCurlHttp(loop, storage);
  for (std::string method : {"GET", "POST"}) {
    SCOPED_TRACE(method);
    std::vector<HttpEvent> got;
    auto collect = [&](const HttpEvent& e) { got.push_back(e); };
    http->request({"GET", server.url("/keep"), {}, {}}, collect);  // leaves a connection in the pool
    loop.settle();
    const std::size_t before = server.requests().size();
    http->request({method, server.url("/die"), {}, "{\"header\":{},\"body\":{}}"}, collect);
    loop.settle();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[0].isError) << got[0].errorMessage;
    EXPECT_TRUE(got[1].isError);
    EXPECT_EQ(got[1].status, 0);
    auto log = server.requests();
    ASSERT_EQ(log.size(), before + 1) << "the request was sent again";
    if (method == "POST") {  // never on a pooled connection
      EXPECT_NE(log.back().connection, log[before - 1].connection);
    }
  }
}

TEST(HttpHeaders, ABodyGoesOutWithOnlyTheHeadersTheCallerGave) {
  testsupport::RawHttpServer server([](const auto&) { return testsupport::RawHttpServer::reply(200, "ok"); });
  testsupport::TempDir dir;
  engine::Loop loop{std::make_shared<engine::VirtualTime>()};
  engine::Storage storage{{dir / "res", dir / "docs", dir / "tmp"}};
  auto http = engine::makeCurlHttp(loop, storage);
  http->request({"POST", server.url("/a"), {}, "{\"header\":{},\"body\":{}}"}, [](const HttpEvent&) {});
  http->request({"POST", server.url("/b"), {{"Content-Type", "application/json; charset=utf-8"}, {"X-Mine", "1"}},
                 "{}"},
                [](const HttpEvent&) {});
  loop.settle();
  auto log = server.requests();
  ASSERT_EQ(log.size(), 2u);
  std::sort(log.begin(), log.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
  std::vector<std::string> names;
  for (const auto& [name, value] : log[0].headers) names.push_back(name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"accept", "content-length", "host"}));
  EXPECT_EQ(log[0].body, "{\"header\":{},\"body\":{}}");
  ASSERT_NE(log[1].header("content-type"), nullptr);
  EXPECT_EQ(*log[1].header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(std::count_if(log[1].headers.begin(), log[1].headers.end(),
                          [](const auto& h) { return h.first == "content-type"; }),
            1);
  EXPECT_NE(log[1].header("x-mine"), nullptr);
}
