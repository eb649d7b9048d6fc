// The desktop social client: a login is an authorisation-code grant with PKCE
// (S256) through the system browser and a one-shot loopback redirect
// listener; the token exchange and the graph requests go through the
// engine's HTTP client. The client is a loop source of its own: it drives the
// redirect listener and reaps the browser processes it started.
//
// Every event is posted to the loop and delivered to the operation's own
// callback, or else to the listener in the slot at the time of delivery.
// Posted work holds a weak hold on the client, so nothing reaches a client
// that is gone.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/http.hpp"
#include "engine/log.hpp"
#include "engine/loop.hpp"
#include "engine/settings.hpp"
#include "engine/social.hpp"
#include "engine/storage.hpp"
#include "loopback.hpp"
#include "oauth.hpp"

// Holds one session and at most one pending sign-in, and sends graph requests with the session's
// token. A sign-in runs from login() through onRedirect() and onToken() to finishLogin(), which
// reports the result; the timer, a logout or a newer login can lead there early. Callbacks hold a
// bare pointer to the client, so they test the shared alive_ flag first, and those of a sign-in
// also compare its serial. The session is written to a file in Documents and read back at
// construction, so request() can work in a later run without a new login.
extern char** environ;

namespace engine {

// The strings are copied unchecked; init(), login() and request() refuse to go on when one they
// need is empty. The browser command and the timeout keep their defaults unless the settings hold
// a usable value.
SocialOptions SocialOptions::fromSettings(const Settings& settings) {
  SocialOptions o;
  o.clientId = settings.getString("social.clientId");
  o.authorizeUrl = settings.getString("social.authorizeUrl");
  o.tokenUrl = settings.getString("social.tokenUrl");
  o.graphBase = settings.getString("social.graphBase");
  // A program name alone, or the program and its first arguments as a list.
  if (auto cmd = settings.raw("social.browserCommand"); cmd.is_string() && !cmd.get<std::string>().empty()) {
    // The string becomes one argv entry and is not split at spaces, so a command with arguments
    // needs the list form.
    o.browserCommand = {cmd.get<std::string>()};
  } else if (cmd.is_array() && !cmd.empty()) {
    std::vector<std::string> argv;
    for (const auto& a : cmd)
      if (a.is_string()) argv.push_back(a.get<std::string>());
    // One entry that is not a string discards the whole list: with ["open", 5] argv has 1 entry
    // against 2, and the default command stays.
    if (argv.size() == cmd.size()) o.browserCommand = std::move(argv);
  }
  double seconds = settings.getDouble("social.loginTimeoutSeconds", static_cast<double>(o.loginTimeoutMs) / 1000);
  // Zero or a negative value keeps the default; 1.5 gives 1500 ms.
  if (seconds > 0) o.loginTimeoutMs = static_cast<std::int64_t>(seconds * 1000);
  return o;
}

// Makes an address fit for the log: parameter names and their order stay, the values of the listed
// names go. For example "/p?client_id=a&state=b#t" becomes
// "/p?client_id=a&state=(hidden)#(hidden)". A new parameter that carries a secret has to be added
// to kHidden.
std::string redactUrl(std::string_view url) {
  static constexpr std::string_view kHidden[] = {"access_token", "code", "code_verifier", "state",
                                                 "refresh_token", "client_secret", "id_token"};
  // A fragment may carry a token (implicit grants): never shown.
  std::size_t hash = url.find('#');
  // The fragment is cut off before the search for '?', so a '?' inside it is not taken for the
  // start of a query.
  std::string_view fragment = hash == std::string_view::npos ? std::string_view{} : url.substr(hash);
  url = url.substr(0, hash);
  std::size_t q = url.find('?');
  std::string out(url.substr(0, q));
  if (q != std::string_view::npos) {
    out.push_back('?');
    std::string_view query = url.substr(q + 1);
    for (bool first = true;; first = false) {
      std::size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      std::size_t eq = pair.find('=');
      // The name is decoded before the lookup, so "%63ode" is hidden just like "code"; the output
      // keeps the spelling it had.
      std::string name = oauth::percentDecode(pair.substr(0, eq));
      if (!first) out.push_back('&');
      if (eq != std::string_view::npos && std::find(std::begin(kHidden), std::end(kHidden), name) != std::end(kHidden))
        out += std::string(pair.substr(0, eq)) + "=(hidden)";
      else
        out += pair;
      if (amp == std::string_view::npos) break;
      query = query.substr(amp + 1);
    }
  }
  if (!fragment.empty()) out += "#(hidden)";
  return out;
}

namespace {

using Type = SocialEvent::Type;
using Phase = SocialEvent::Phase;

// Cancelled counts as an error too: isError is false for Phase::Done alone, so a listener that
// must tell a refusal by the user from a failure has to look at the phase.
SocialEvent outcome(Type type, Phase phase, std::string why = {}) {
  SocialEvent e;
  e.type = type;
  e.phase = phase;
  e.isError = phase != Phase::Done;
  e.errorMessage = std::move(why);
  return e;
}

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A graph path goes into the address as it is, except what would change the
// address's meaning (a query, a fragment, spaces, a step up).
std::optional<std::string> graphPath(std::string_view path) {
  // A leading slash is refused because request() appends the path to graphBase as it is; the base
  // has to bring its own trailing slash.
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::string out;
  std::size_t start = 0;
  // The <= lets the loop see the empty part after a final slash: for "me/" start reaches 3, the
  // size, and the path is refused.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    if (!out.empty()) out.push_back('/');
    out += oauth::percentEncode(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

// No member is guarded by a lock, so calls, callbacks and dispatch() have to come from one thread.
class DesktopSocial final : public Social, public Source {
 public:
  // The loop, the HTTP client and the storage are held by reference and must outlive the client,
  // whose destructor still calls the first two.
  DesktopSocial(Loop& loop, Http& http, const Storage& storage, SocialOptions options)
      : loop_(loop), http_(http), storage_(storage), options_(std::move(options)) {
    restoreSession();
    loop_.addSource(this);
  }

  // The flag goes false first, so a callback set off by the cancels below finds the client gone. A
  // pending login ends here without an event, and reapChildren() does not wait, so a browser still
  // running is left alone.
  ~DesktopSocial() override {
    *alive_ = false;
    loop_.removeSource(this);
    for (auto& [id, httpId] : inflight_) http_.cancel(httpId);
    if (login_ && login_->exchange) http_.cancel(login_->exchange);
    if (login_) loop_.cancel(login_->timer);
    reapChildren();
  }

  void setListener(SocialListener listener) override { slot_ = std::move(listener); }

  // Checks the settings and makes no network call. The constructor has already restored the
  // session, so isLoggedIn() can be true before this runs.
  void init(SocialListener callback) override {
    if (options_.clientId.empty() || options_.authorizeUrl.empty() || options_.tokenUrl.empty() ||
        options_.graphBase.empty()) {
      post(outcome(Type::Init, Phase::Failed, "social sign-in is not configured"), std::move(callback));
      return;
    }
    post(outcome(Type::Init, Phase::Done), std::move(callback));
  }

  // A second sign-in replaces the first, which ends as Cancelled and gives up its listener and
  // timer. Until login_ is set near the end, a failure is reported through fail and leaves no
  // pending login behind.
  void login(std::vector<std::string> permissions, SocialListener callback) override {
    if (login_) finishLogin(Phase::Cancelled, "a new sign-in took its place");
    auto fail = [&](std::string why) {
      log("SOCIAL> Sign-in failed: " + why);
      post(outcome(Type::Login, Phase::Failed, std::move(why)), std::move(callback));
    };
    if (options_.clientId.empty() || options_.authorizeUrl.empty() || options_.tokenUrl.empty())
      return fail("social sign-in is not configured");
    // The verifier stays in login_ until the token exchange; the address carries its S256 hash
    // instead. The state comes back with the redirect and ties the answer to this login.
    auto verifier = oauth::randomToken(32);
    auto state = oauth::randomToken(16);
    if (!verifier || !state) return fail("no secure random values");
    std::string why;
    // The redirect handler, the timer and the exchange each capture this number; once a newer
    // login has taken over, it no longer matches and they do nothing.
    std::uint64_t serial = ++loginSerial_;
    // The listener opens before the address is built because the redirect address needs its port.
    // The handler runs from dispatch(), by which time login_ has been filled in below.
    if (!redirect_.open([this, serial](const oauth::Query& q) { onRedirect(serial, q); }, &why)) return fail(why);

    std::string scope;
    for (const auto& p : permissions) scope += (scope.empty() ? "" : " ") + p;
    oauth::Query query{{"response_type", "code"},
                       {"client_id", options_.clientId},
                       {"redirect_uri", redirect_.redirectUri()},
                       {"scope", scope},
                       {"state", *state},
                       {"code_challenge", oauth::s256Challenge(*verifier)},
                       {"code_challenge_method", "S256"}};
    // An authorise address that already has a query is extended with '&'; one without gets '?'.
    std::string url = options_.authorizeUrl + (options_.authorizeUrl.find('?') == std::string::npos ? "?" : "&") +
                      oauth::encodeQuery(query);
    log("SOCIAL> Opening the sign-in page " + redactUrl(url));
    if (!openBrowser(url, &why)) {
      // login_ is still empty here, so finishLogin() would return at once; the listener has to be
      // closed directly.
      redirect_.close();
      return fail(why);
    }
    // The values follow the field order of PendingLogin. The two zeros are timer and exchange, and
    // an exchange of zero means that no token request is running.
    login_ = PendingLogin{serial, *verifier, *state, redirect_.redirectUri(), 0, 0, std::move(callback)};
    std::weak_ptr<bool> alive = alive_;
    login_->timer = loop_.after(options_.loginTimeoutMs, [this, alive, serial] {
      if (!alive.lock() || !*alive.lock() || !login_ || login_->serial != serial) return;
      log("SOCIAL> Sign-in abandoned: no answer from the browser in time");
      finishLogin(Phase::Cancelled, "the sign-in was not finished in time");
    });
  }

  // Returns an id even when the request is refused; the refusal is posted as an event with that
  // id, so the caller holds the id before it hears the outcome. POST sends the parameters as a
  // form body, GET and DELETE in the query.
  SocialRequestId request(std::string path, std::string method, SocialParams params,
                          SocialListener callback) override {
    SocialRequestId id = nextRequest_++;
    method = upper(method.empty() ? "GET" : method);
    auto fail = [&](std::string why) {
      SocialEvent e = outcome(Type::Request, Phase::Failed, std::move(why));
      e.requestId = id;
      e.path = path;
      post(std::move(e), std::move(callback));
      return id;
    };
    if (!session_) return fail("not signed in");
    if (method != "GET" && method != "POST" && method != "DELETE") return fail("unsupported method " + method);
    auto safePath = graphPath(path);
    if (!safePath || options_.graphBase.empty()) return fail("bad graph path");

    HttpRequest req;
    req.method = method;
    req.url = options_.graphBase + *safePath;
    std::string query = oauth::encodeQuery(params);
    if (method == "POST") {
      req.body = query;
      req.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    } else if (!query.empty()) {
      req.url += "?" + query;
    }
    req.headers.push_back({"Accept", "application/json"});
    // The token travels in a header, so it is not part of the address logged below.
    req.headers.push_back({"Authorization", "Bearer " + session_->token});
    log("SOCIAL> " + method + " " + redactUrl(req.url));
    std::weak_ptr<bool> alive = alive_;
    HttpId httpId = http_.request(std::move(req), [this, alive, id, path, callback](const HttpEvent& ev) {
      if (!alive.lock() || !*alive.lock()) return;
      // Taken out first, so that the destructor does not cancel a request that is already over.
      inflight_.erase(id);
      bool ok = !ev.isError && ev.status >= 200 && ev.status < 300;
      SocialEvent e = outcome(Type::Request, ok ? Phase::Done : Phase::Failed);
      // Either no HTTP answer came, or its status lies outside 200 to 299. Status and response are
      // passed on in both cases, so the caller can read the graph's own error text.
      if (!ok) e.errorMessage = ev.isError ? ev.errorMessage : "the graph answered " + std::to_string(ev.status);
      e.requestId = id;
      e.path = path;
      e.response = ev.response;
      e.status = ev.status;
      deliver(e, callback);
    });
    inflight_[id] = httpId;
    return id;
  }

  // Works locally: the session and its file go, and no request is sent to the provider. A pending
  // login is cancelled first, so a late token cannot sign the user in again.
  void logout(SocialListener callback) override {
    if (login_) finishLogin(Phase::Cancelled, "signed out");
    session_.reset();
    if (storage_.exists(BaseDir::Documents, kSocialSessionFile)) storage_.remove(BaseDir::Documents, kSocialSessionFile);
    log("SOCIAL> Signed out");
    post(outcome(Type::Logout, Phase::Done), std::move(callback));
  }

  bool isLoggedIn() const override { return session_.has_value(); }

  // --- Source ---
  bool busy() const override { return !children_.empty() || redirect_.busy() || (login_ && login_->exchange); }

  // A negative timeout means waiting without limit, so it is shortened as well: -1 and 100 become
  // 20, while 5 stays 5.
  void collectPollFds(std::vector<pollfd>& fds, int& timeoutMs) override {
    redirect_.collectPollFds(fds);
    // A browser process still running: look again soon to reap it.
    if (!children_.empty() && (timeoutMs < 0 || timeoutMs > 20)) timeoutMs = 20;
  }

  void dispatch() override {
    redirect_.dispatch();
    reapChildren();
  }

 private:
  struct Session {
    std::string token;
    std::string scope;
  };
  // The state of one sign-in from the browser's start to finishLogin(). The redirect address is
  // kept because the token request has to repeat the one in the authorise request.
  struct PendingLogin {
    std::uint64_t serial = 0;
    std::string verifier;
    std::string state;
    std::string redirectUri;
    TimerId timer = 0;
    HttpId exchange = 0;
    SocialListener callback;
  };

  // Defers delivery, so a listener does not run inside the call that caused the event, such as
  // login() or logout().
  void post(SocialEvent e, SocialListener callback) {
    std::weak_ptr<bool> alive = alive_;
    loop_.post([this, alive, e = std::move(e), callback = std::move(callback)] {
      if (auto a = alive.lock(); a && *a) deliver(e, callback);
    });
  }

  // An operation's own callback takes the place of the slot's listener; the two are not both
  // called.
  void deliver(const SocialEvent& e, const SocialListener& callback) {
    if (callback) {
      callback(e);
      return;
    }
    // A copy: the listener may install another while it runs.
    SocialListener slot = slot_;
    if (slot) slot(e);
  }

  // Gives up what the login holds and reports its result. login_ is emptied before the cancels and
  // the post, so a callback that arrives meanwhile finds no login, and a second call does nothing.
  void finishLogin(Phase phase, std::string why) {
    if (!login_) return;
    PendingLogin done = std::move(*login_);
    login_.reset();
    loop_.cancel(done.timer);
    if (done.exchange) http_.cancel(done.exchange);
    redirect_.close();
    if (phase == Phase::Done) log("SOCIAL> Signed in");
    post(outcome(Type::Login, phase, std::move(why)), std::move(done.callback));
  }

  // Called from RedirectListener::serve(), which has closed the listener by then; the close() in
  // finishLogin() merely repeats that.
  void onRedirect(std::uint64_t serial, const oauth::Query& query) {
    if (!login_ || login_->serial != serial || login_->exchange) return;
    auto state = oauth::find(query, "state");
    // Compared before error or code is read, so neither is used from an answer that belongs to
    // another sign-in.
    if (!state || *state != login_->state) {
      log("SOCIAL> Sign-in refused: the answer's state is not this sign-in's");
      return finishLogin(Phase::Failed, "state mismatch");
    }
    if (auto error = oauth::find(query, "error")) {
      log("SOCIAL> Sign-in not granted: " + *error);
      // access_denied is OAuth's error for a user who said no, so it counts as Cancelled; other
      // errors count as Failed.
      return finishLogin(*error == "access_denied" ? Phase::Cancelled : Phase::Failed, *error);
    }
    auto code = oauth::find(query, "code");
    if (!code || code->empty()) {
      log("SOCIAL> Sign-in refused: the answer has no code");
      return finishLogin(Phase::Failed, "no authorisation code");
    }
    HttpRequest req;
    req.method = "POST";
    req.url = options_.tokenUrl;
    req.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
    req.headers.push_back({"Accept", "application/json"});
    // The server hashes code_verifier and compares it with the challenge from login(); this proves
    // that both requests come from the same client without a client secret.
    req.body = oauth::encodeQuery({{"grant_type", "authorization_code"},
                                   {"code", *code},
                                   {"redirect_uri", login_->redirectUri},
                                   {"client_id", options_.clientId},
                                   {"code_verifier", login_->verifier}});
    std::weak_ptr<bool> alive = alive_;
    login_->exchange = http_.request(std::move(req), [this, alive, serial](const HttpEvent& ev) {
      if (auto a = alive.lock(); !a || !*a) return;
      if (!login_ || login_->serial != serial) return;
      // The request is over; with its id still set, finishLogin() would try to cancel it.
      login_->exchange = 0;
      onToken(ev);
    });
  }

  // Checks the transport, then status and shape, then the token. session_ changes only after all
  // of them pass, so a failed sign-in leaves an earlier session in place.
  void onToken(const HttpEvent& ev) {
    if (ev.isError) {
      log("SOCIAL> Sign-in failed: the token endpoint did not answer (" + ev.errorMessage + ")");
      return finishLogin(Phase::Failed, ev.errorMessage);
    }
    // With exceptions turned off, malformed text gives a value that is not an object, and the test
    // below treats it as a refusal.
    auto j = nlohmann::json::parse(ev.response, nullptr, false);
    if (ev.status != 200 || !j.is_object()) {
      std::string error = j.is_object() && j.contains("error") && j["error"].is_string()
                              ? j["error"].get<std::string>()
                              : "status " + std::to_string(ev.status);
      log("SOCIAL> Sign-in failed: the token endpoint refused (" + error + ")");
      return finishLogin(Phase::Failed, error);
    }
    auto text = [&](const char* key) {
      return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string{};
    };
    Session s{text("access_token"), text("scope")};
    // The type is compared without regard to case, so both "Bearer" and "bearer" pass.
    if (s.token.empty() || upper(text("token_type")) != "BEARER") {
      log("SOCIAL> Sign-in failed: the token endpoint gave no bearer token");
      return finishLogin(Phase::Failed, "no bearer token");
    }
    // Set before finishLogin() posts its event, so isLoggedIn() is already true when the listener
    // hears of Done.
    session_ = s;
    storeSession(s);
    finishLogin(Phase::Done, {});
  }

  void storeSession(const Session& s) {
    nlohmann::json j{{"access_token", s.token}, {"scope", s.scope}};
    bool ok = storage_.write(BaseDir::Documents, kSocialSessionFile, j.dump());
    // Readable by this user alone, whatever the storage's own habit.
    auto path = storage_.pathFor(BaseDir::Documents, kSocialSessionFile);
    if (ok && path && ::chmod(path->c_str(), S_IRUSR | S_IWUSR) != 0) ok = false;
    // The file is removed rather than left half written or with the wrong mode; session_ is not
    // touched.
    if (!ok) {
      storage_.remove(BaseDir::Documents, kSocialSessionFile);
      log("SOCIAL> The session could not be stored; it lasts for this run only");
    }
  }

  // No file simply means signed out. A stored token is not checked with the server, so an expired
  // one shows up in a later request().
  void restoreSession() {
    auto text = storage_.read(BaseDir::Documents, kSocialSessionFile);
    if (!text) return;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_object() && j.contains("access_token") && j["access_token"].is_string() &&
        !j["access_token"].get<std::string>().empty()) {
      session_ = Session{j["access_token"].get<std::string>(),
                         j.contains("scope") && j["scope"].is_string() ? j["scope"].get<std::string>() : ""};
      log("SOCIAL> Session restored from " + std::string(kSocialSessionFile));
      return;
    }
    // A file without a usable token is deleted, so the next start does not meet it again. The log
    // gives its size and not its content, which may hold a token.
    storage_.remove(BaseDir::Documents, kSocialSessionFile);
    log("SOCIAL> " + std::string(kSocialSessionFile) + " (" + std::to_string(text->size()) +
        " bytes) could not be read; signed out");
  }

  // The browser gets the address as one argument of its own: no shell.
  bool openBrowser(const std::string& url, std::string* why) {
    if (options_.browserCommand.empty()) {
      *why = "no browser command";
      return false;
    }
    std::vector<std::string> args = options_.browserCommand;
    args.push_back(url);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change between this loop and the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The browser starts with default signal handling, whatever this
    // process blocks or ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // A signal mask and ignored signals are inherited across exec, so both are reset: the empty
    // mask unblocks, this set restores the default actions.
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The "p" form looks a bare program name up in PATH. The error number is the return value, so
    // errno is not consulted.
    int rc = ::posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      *why = "cannot start the browser " + args.front();
      return false;
    }
    // Kept until reapChildren() collects the exit status; a finished browser would otherwise
    // remain as a zombie.
    children_.push_back(pid);
    return true;
  }

  // waitpid() with WNOHANG returns 0 for a process still running, which keeps its entry. A
  // negative result, such as ECHILD, drops it, since there is nothing left to wait for.
  void reapChildren() {
    std::erase_if(children_, [](pid_t pid) {
      int status = 0;
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      return r == pid || r < 0;
    });
  }

  Loop& loop_;
  Http& http_;
  const Storage& storage_;
  SocialOptions options_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  SocialListener slot_;
  std::optional<Session> session_;
  std::optional<PendingLogin> login_;
  std::uint64_t loginSerial_ = 0;
  RedirectListener redirect_;
  std::vector<pid_t> children_;
  // Requests awaiting an answer: the id given to the caller, mapped to the HTTP client's id that
  // cancel() needs.
  std::map<SocialRequestId, HttpId> inflight_;
  SocialRequestId nextRequest_ = 1;
};

}  // namespace

std::unique_ptr<Social> makeDesktopSocial(Loop& loop, Http& http, const Storage& storage, SocialOptions options) {
  return std::make_unique<DesktopSocial>(loop, http, storage, std::move(options));
}

}  // namespace engine
