// The identity provider and the graph of the local stack. The test users and
// their friends are a small SQLite table (in memory, seeded from the users
// fixture); codes and tokens are in memory. Everything is guarded by one
// mutex; handlers run on the server's threads.
#include "devserver/social.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <httplib.h>

#include "statement.hpp"

namespace devserver {

namespace {

// Plays a sign-in service and a friends API for a local stack. A request to authorize leads, at
// once in test mode or else through a posted consent form, to a single-use code tied to client,
// return address and PKCE challenge; the token exchange trades that code for an access token, and
// the graph handler resolves the token to a user and answers from the user table. The handlers
// share one state object and lock its mutex themselves. Users have to be loaded first, because
// authorize turns every client away while the client id is empty.
struct User {
  std::string id, name, email;
  std::vector<std::string> friends;
};

// What an authorization code stands for. The token exchange compares clientId, redirectUri and
// challenge with what the caller presents, then copies userId and scope into the token.
struct Grant {
  std::string clientId, redirectUri, challenge, userId, scope;
  // Set by the first exchange attempt. The entry stays in the map afterwards, so a second attempt
  // is recognised as reuse and not as an unknown code.
  bool used = false;
};

// The code is the one this token was issued for; it lets the token exchange find and erase the
// token when that code turns up again.
struct Token {
  std::string userId, scope, code;
};

std::string base64url(const unsigned char* data, std::size_t size) {
  // EVP_EncodeBlock writes four characters for each started group of three bytes, plus a
  // terminating NUL, hence the extra byte. For 32 bytes the buffer is 45 long, n is 44, and one
  // '=' is stripped below, leaving 43 characters.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  // Swaps the two characters of plain base64 that have a meaning of their own in URLs.
  for (auto& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

// Makes both codes and access tokens: 32 random bytes as 43 URL-safe characters. It throws when
// the generator fails, so that a predictable value is never handed out.
std::string randomValue() {
  unsigned char raw[32];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random values");
  return base64url(raw, sizeof raw);
}

// The S256 transform of PKCE: base64url of the raw digest bytes, not of their hex form. The result
// can be compared directly with the challenge stored in a grant.
std::string s256(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  return base64url(digest, size);
}

bool isBase64url(const std::string& s) {
  // Reading as unsigned char matters, since std::isalnum is undefined for negative values. An
  // empty string passes this loop; the callers demand a length of 43 before they ask.
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

// PKCE verifiers are 43 to 128 characters of [A-Za-z0-9-._~].
bool isVerifier(const std::string& s) {
  if (s.size() < 43 || s.size() > 128) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '-' && c != '.' && c != '_' && c != '~') return false;
  return true;
}

// Only the app's own loopback address may receive a code (native apps).
bool isLoopbackRedirect(const std::string& uri) {
  // Each prefix ends in the colon, so a port is required and a longer host name that merely begins
  // with "localhost" does not match.
  for (std::string prefix : {"http://127.0.0.1:", "http://[::1]:", "http://localhost:"}) {
    if (uri.rfind(prefix, 0) != 0) continue;
    std::size_t i = prefix.size(), digits = 0;
    while (i < uri.size() && std::isdigit(static_cast<unsigned char>(uri[i]))) ++i, ++digits;
    // The port must be followed by the end or a slash. ":8080/cb" passes, while ":8080@host"
    // fails; there the part before '@' would be user information and the real host would come
    // after it.
    return digits > 0 && digits <= 5 && (i == uri.size() || uri[i] == '/');
  }
  return false;
}

// Escapes both kinds of quote because authorize places the result inside attribute values as well
// as in text. Working character by character keeps the ampersands it adds from being escaped
// again.
std::string htmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Continues a query that the address already has: "/cb?a=1" with code=x becomes "/cb?a=1&code=x",
// and "/cb" becomes "/cb?code=x". Names and values are both encoded.
std::string withQuery(const std::string& uri, const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out = uri + (uri.find('?') == std::string::npos ? "?" : "&");
  bool first = true;
  for (const auto& [k, v] : params) {
    if (!first) out += "&";
    first = false;
    out += httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
  }
  return out;
}

// Empty pieces are dropped, so "a,,b" gives two words and an empty text gives none.
std::vector<std::string> words(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string w; std::getline(in, w, sep);)
    if (!w.empty()) out.push_back(w);
  return out;
}

// --- pictures: a PNG drawn from the id, stored (uncompressed) deflate ---

std::uint32_t crc32(const std::string& data) {
  // The CRC-32 that PNG prescribes: the register starts as all ones and is inverted at the end.
  // Besides the chunks, picture uses it as a hash of the user id.
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is mixed in only when the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG fields and the zlib trailer need: 0x01020304 is appended as
// 01 02 03 04.
void be32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts the data alone, but the CRC covers the type and the data, which is why the two
// are joined before the checksum. The type must have at least four characters.
void chunk(std::string& png, const char* type, const std::string& data) {
  be32(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  be32(png, crc32(body));
}

// Draws the same image for the same id every time. The pixels are first laid out as raw rows of 1
// + 3 * side bytes, then wrapped in a zlib stream, then in PNG chunks.
std::string picture(const std::string& id, int side) {
  std::uint32_t h = crc32(id);
  // Each channel takes seven bits from a different byte of the hash and lands in 60 to 187, so the
  // figure drawn at 235 stands out on every background.
  unsigned char bg[3] = {static_cast<unsigned char>(60 + (h & 0x7F)), static_cast<unsigned char>(60 + ((h >> 8) & 0x7F)),
                         static_cast<unsigned char>(60 + ((h >> 16) & 0x7F))};
  std::string raw;
  for (int y = 0; y < side; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < side; ++x) {
      // A light disc for a head over the person's own colour.
      int dx = x - side / 2, dy = y - side * 2 / 5, r = side / 4;
      // With side 50 the head has radius 12 around (25, 20), and the body fills rows 36 to 49 in
      // columns 6 to 44.
      bool head = dx * dx + dy * dy <= r * r;
      bool body = y > side * 7 / 10 && std::abs(dx) < side * 2 / 5;
      for (unsigned char c : bg) raw.push_back(static_cast<char>(head || body ? 235 : c));
    }
  }
  // The two-byte zlib header; read as one big-endian number it must be a multiple of 31, and
  // 0x7801 is 31 * 991.
  std::string z{'\x78', '\x01'};
  // A stored block has a 16-bit length, so long data is split. Side 200 gives 120200 raw bytes,
  // hence blocks of 65535 and 54665. The test for at == 0 lets even empty data produce one final
  // block, which deflate requires.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + n >= raw.size();
    z.push_back(last ? '\x01' : '\x00');
    // The length and then its ones' complement, low byte first, the opposite order to be32.
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, at, n);
    at += n;
    if (last) break;
  }
  // Adler-32 over the uncompressed rows, not over the blocks. Reducing at each step keeps both
  // sums below 65521, so they fit the two halves of the 32-bit trailer.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, b << 16 | a);
  std::string ihdr;
  be32(ihdr, static_cast<std::uint32_t>(side));
  be32(ihdr, static_cast<std::uint32_t>(side));
  // Built from a character list because the zero bytes would end a string literal early.
  ihdr += std::string{'\x08', '\x02', '\x00', '\x00', '\x00'};  // 8-bit RGB
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return png;
}

void page(httplib::Response& res, int status, const std::string& html) {
  res.status = status;
  res.set_content(html, "text/html; charset=utf-8");
}

// Sends the browser back to the app's address with these parameters and the
// app's state.
auto sendBackTo(httplib::Response& res, const std::string& redirect, const std::string& state, int status) {
  // The response is held by reference, so the callable must be used before the handler returns;
  // the address and state are copies. An empty state is left out of the query altogether.
  return [&res, redirect, state, status](std::vector<std::pair<std::string, std::string>> params) {
    if (!state.empty()) params.emplace_back("state", state);
    res.set_redirect(withQuery(redirect, params), status);
  };
}

// A form body's fields; a missing one reads as empty.
struct Form {
  explicit Form(const std::string& body) { httplib::detail::parse_query_text(body, fields); }
  std::string operator()(const char* key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string{} : it->second;
  }
  httplib::Params fields;
};

void jsonReply(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

// The numeric code in the body is separate from the HTTP status: 401 goes with 190 for a bad
// token, for example.
void graphError(httplib::Response& res, int status, const std::string& message, int code) {
  jsonReply(res, status, {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}});
}

}  // namespace

// The position is part of the key of social_friends, which keeps each list in order. No foreign
// key ties friend_id to a user, so a list may name someone who is not in the table; the graph
// handler leaves such friends out.
constexpr const char* kUsersSchema = R"(
CREATE TABLE social_users (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  email TEXT NOT NULL);
CREATE TABLE social_friends (
  user_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  friend_id TEXT NOT NULL,
  PRIMARY KEY (user_id, position));
)";

// The users' table: one in-memory database for the provider's life.
class UserTable {
 public:
  UserTable() {
    // A failed open can still leave a handle, and the destructor does not run when a constructor
    // throws, so the handle is closed here, after its message has been copied.
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK || sqlite3_exec(db_, kUsersSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("social users: " + why);
    }
  }
  ~UserTable() { sqlite3_close(db_); }
  UserTable(const UserTable&) = delete;
  UserTable& operator=(const UserTable&) = delete;

  // Replaces every user, all or nothing.
  void replace(const std::vector<User>& users) {
    // The deletes and inserts share one transaction, so a failing step, such as a repeated id,
    // leaves the earlier users in place.
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    try {
      Statement(db_, "DELETE FROM social_friends").step();
      Statement(db_, "DELETE FROM social_users").step();
      Statement addUser(db_, "INSERT INTO social_users (id, name, email) VALUES (?1, ?2, ?3)");
      Statement addFriend(db_, "INSERT INTO social_friends (user_id, position, friend_id) VALUES (?1, ?2, ?3)");
      for (const auto& u : users) {
        // SQLite does not accept new bindings on a statement that has been stepped until it is
        // reset, so each round starts with this call.
        addUser.reset();
        addUser.bind(1, u.id).bind(2, u.name).bind(3, u.email).step();
        for (std::size_t i = 0; i < u.friends.size(); ++i) {
          addFriend.reset();
          addFriend.bind(1, u.id).bind(2, static_cast<std::int64_t>(i)).bind(3, u.friends[i]).step();
        }
      }
      sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    } catch (...) {
      // Leaving the try block has already finalised the statements, so none is still open when the
      // rollback runs.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // A user with the ids of their friends, in the fixture's order.
  std::optional<User> find(const std::string& id) const {
    Statement user(db_, "SELECT id, name, email FROM social_users WHERE id = ?1");
    user.bind(1, id);
    if (!user.step()) return std::nullopt;
    User u{user.text(0), user.text(1), user.text(2), {}};
    Statement friends(db_, "SELECT friend_id FROM social_friends WHERE user_id = ?1 ORDER BY position");
    friends.bind(1, id);
    while (friends.step()) u.friends.push_back(friends.text(0));
    return u;
  }
  bool has(const std::string& id) const { return find(id).has_value(); }

 private:
  sqlite3* db_ = nullptr;
};

// The route handlers share ownership of this state, so it outlives the SocialProvider if the
// server does. The mutex is not recursive: the handlers lock it, while grantedScope and decide
// expect it to be held already.
struct SocialProvider::Impl {
  mutable std::mutex mutex;  // guards everything below
  std::string clientId;
  // The user that each successful sign-in becomes; the browser never chooses one.
  std::string testUser;
  UserTable users;
  SocialSwitches switches;
  std::map<std::string, Grant> grants;  // by code
  std::map<std::string, Token> tokens;  // by access token
  // Request targets with their query, recorded before any check, so refused requests are listed
  // too.
  std::vector<std::string> graphLog;

  // The scope granted for a requested one: the known permissions asked for,
  // without e-mail when it is declined.
  std::string grantedScope(const std::string& requested) const {
    // Keeps the requested order and drops unknown names silently. With e-mail declined, "email
    // user_friends other" gives "user_friends".
    std::string out;
    for (const auto& p : words(requested, ' ')) {
      if (p != "user_friends" && p != "email" && p != "public_profile") continue;
      if (p == "email" && switches.declineEmail) continue;
      out += (out.empty() ? "" : " ") + p;
    }
    return out;
  }

  // In test mode the configured outcome is applied at once. Otherwise a form is returned whose
  // hidden fields carry the request on to approve, since nothing is stored between the two steps.
  void authorize(const httplib::Request& req, httplib::Response& res) {
    const std::string redirect = req.get_param_value("redirect_uri");
    const std::string state = req.get_param_value("state");
    std::unique_lock lock(mutex);
    // Faults in the client or the address are shown, never sent anywhere.
    if (req.get_param_value("client_id") != clientId || clientId.empty())
      return page(res, 400, "<p>Unknown client.</p>");
    if (!isLoopbackRedirect(redirect))
      return page(res, 400, "<p>The return address must be the app's loopback address.</p>");
    // Made only once the address has passed the loopback check; from here on errors travel to the
    // app as query parameters.
    auto sendBack = sendBackTo(res, redirect, state, 302);
    const std::string challenge = req.get_param_value("code_challenge");
    if (req.get_param_value("response_type") != "code")
      return sendBack({{"error", "unsupported_response_type"}});
    // A SHA-256 digest is 32 bytes, which is 43 characters in unpadded base64url, so any other
    // length cannot be an S256 challenge.
    if (req.get_param_value("code_challenge_method") != "S256" || challenge.size() != 43 || !isBase64url(challenge))
      return sendBack({{"error", "invalid_request"}, {"error_description", "PKCE with S256 is required"}});
    if (!switches.testMode) {
      auto user = users.find(testUser);
      // A test user missing from the table does not stop the page; decide finds it missing again
      // when the form is approved.
      std::string name = user ? user->name : "?";
      std::string hidden;
      for (const char* k : {"client_id", "redirect_uri", "scope", "state", "code_challenge"})
        hidden += std::string("<input type=\"hidden\" name=\"") + k + "\" value=\"" +
                  htmlEscape(req.get_param_value(k)) + "\">";
      return page(res, 200,
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head><body>"
                  "<h1>Sign in to the show game</h1><p>Continue as <b>" + htmlEscape(name) +
                  "</b>? The game will see your name, your e-mail address and your friends who play.</p>"
                  "<form method=\"post\" action=\"/oauth/approve\">" + hidden +
                  "<button name=\"decision\" value=\"approve\">Continue</button> "
                  "<button name=\"decision\" value=\"cancel\">Cancel</button></form></body></html>");
    }
    decide(switches.outcome, req.get_param_value("scope"), challenge, redirect, sendBack);
  }

  // The common end of authorize and approve, sending one redirect whichever way it goes. The
  // caller must hold the mutex and have checked the address and challenge, because they go into
  // the grant as they are.
  template <typename SendBack>
  void decide(SocialSwitches::Outcome outcome, const std::string& scope, const std::string& challenge,
              const std::string& redirect, SendBack& sendBack) {
    if (outcome == SocialSwitches::Outcome::Cancel) return sendBack({{"error", "access_denied"}});
    if (outcome == SocialSwitches::Outcome::Fail || !users.has(testUser))
      return sendBack({{"error", "server_error"}});
    std::string code = randomValue();
    // The scope is narrowed now, so a later change of the declineEmail switch does not alter a
    // code already issued.
    grants[code] = Grant{clientId, redirect, challenge, testUser, grantedScope(scope), false};
    sendBack({{"code", code}});
  }

  // The fields come back from the browser and need not be what authorize wrote, so client, address
  // and challenge are checked again before any redirect.
  void approve(const httplib::Request& req, httplib::Response& res) {
    const Form value(req.body);
    const std::string redirect = value("redirect_uri"), challenge = value("code_challenge");
    std::unique_lock lock(mutex);
    if (value("client_id") != clientId || !isLoopbackRedirect(redirect) || challenge.size() != 43 ||
        !isBase64url(challenge))
      return page(res, 400, "<p>This sign-in cannot go on.</p>");
    // Status 303 makes the browser follow the form's POST with a GET.
    auto sendBack = sendBackTo(res, redirect, value("state"), 303);
    // A missing or unknown decision counts as a cancel. Approval still yields to the configured
    // outcome, so a simulated failure works through the form as well.
    auto outcome = value("decision") == "approve" ? switches.outcome : SocialSwitches::Outcome::Cancel;
    decide(outcome, value("scope"), challenge, redirect, sendBack);
  }

  void token(const httplib::Request& req, httplib::Response& res) {
    const Form value(req.body);
    auto refuse = [&](const char* error, const char* why) {
      jsonReply(res, 400, {{"error", error}, {"error_description", why}});
    };
    if (value("grant_type") != "authorization_code") return refuse("unsupported_grant_type", "only authorization_code");
    std::unique_lock lock(mutex);
    auto it = grants.find(value("code"));
    if (it == grants.end()) return refuse("invalid_grant", "unknown code");
    Grant& g = it->second;
    if (g.used) {
      // A code that comes back was stolen or replayed: what it gave is withdrawn.
      std::erase_if(tokens, [&](const auto& t) { return t.second.code == it->first; });
      return refuse("invalid_grant", "code already used");
    }
    // Marked before the remaining checks, so an attempt with the wrong client, address or verifier
    // also uses up the code, and the next attempt is handled as reuse.
    g.used = true;
    if (value("client_id") != g.clientId || value("redirect_uri") != g.redirectUri)
      return refuse("invalid_grant", "client or return address differ");
    const std::string verifier = value("code_verifier");
    // The form is checked before the hash; the hash then proves that the caller is the one who
    // began the sign-in.
    if (!isVerifier(verifier) || s256(verifier) != g.challenge) return refuse("invalid_grant", "PKCE check failed");
    std::string access = randomValue();
    tokens[access] = Token{g.userId, g.scope, it->first};
    res.set_header("Cache-Control", "no-store");
    jsonReply(res, 200, {{"access_token", access}, {"token_type", "bearer"}, {"expires_in", 5'184'000},
                         {"scope", g.scope}});
  }

  void graph(const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.matches[1].str();
    // Delays are looked up by path plus the decoded fields, such as "me?fields=id,name". Other
    // parameters do not enter the key, and a path set without fields does not match a request that
    // has them.
    std::string key = path;
    if (req.has_param("fields")) key += "?fields=" + req.get_param_value("fields");
    int delay = 0;
    {
      std::lock_guard lock(mutex);
      graphLog.push_back(req.target);
      if (auto d = switches.delayMs.find(key); d != switches.delayMs.end()) delay = d->second;
    }
    // Sleeps with the mutex released, so a slow reply does not hold up other requests, and for ten
    // seconds at most whatever the switch says.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delay, 10'000)));

    // Pictures are public.
    if (auto slash = path.find('/'); slash != std::string::npos && path.substr(slash) == "/picture" &&
                                     req.method == "GET") {
      std::lock_guard lock(mutex);
      if (!users.has(path.substr(0, slash))) return graphError(res, 404, "Unknown user", 803);
      std::string type = req.get_param_value("type");
      int side = type == "large" ? 200 : type == "normal" ? 100 : 50;
      res.set_content(picture(path.substr(0, slash), side), "image/png");
      return;
    }
    if (req.has_param("access_token"))
      return graphError(res, 400, "Access tokens go in the Authorization header", 100);
    std::string auth = req.get_header_value("Authorization");
    std::lock_guard lock(mutex);
    // A missing header, another scheme or an unknown token all end at the same iterator and so get
    // the same 401. The 7 is the length of "Bearer " with its space.
    auto t = auth.rfind("Bearer ", 0) == 0 ? tokens.find(auth.substr(7)) : tokens.end();
    if (t == tokens.end()) return graphError(res, 401, "Invalid OAuth access token.", 190);
    // Tokens stay when setUsers replaces the table, so a token may name a user who is gone.
    auto found = users.find(t->second.userId);
    if (!found) return graphError(res, 401, "Invalid OAuth access token.", 190);
    // Refers to the local copy from the table, not to the token entry, so it stays valid when the
    // DELETE branch erases tokens.
    const User& me = *found;
    // Ids are digits (the fixture's check); up to 19 of them fit a number.
    auto idValue = [numeric = switches.numericIds](const std::string& id) {
      // The largest 19-digit number is below 2^64, so stoull cannot overflow; a longer id goes out
      // as a string even with the switch on.
      return numeric && id.size() <= 19 ? nlohmann::json(std::stoull(id)) : nlohmann::json(id);
    };
    const std::set<std::string> granted = [&] {
      auto w = words(t->second.scope, ' ');
      return std::set<std::string>(w.begin(), w.end());
    }();
    if (path == "me" && req.method == "GET") {
      auto fields = req.has_param("fields") ? words(req.get_param_value("fields"), ',')
                                            : std::vector<std::string>{"id", "name"};
      nlohmann::json out = nlohmann::json::object();
      for (const auto& f : fields) {
        if (f == "name") out["name"] = me.name;
        if (f == "email" && granted.count("email") && !me.email.empty()) out["email"] = me.email;
      }
      // The id is included whether or not it was asked for, while unknown field names are ignored.
      out["id"] = idValue(me.id);
      return jsonReply(res, 200, out);
    }
    if (path == "me/friends" && req.method == "GET") {
      nlohmann::json data = nlohmann::json::array();
      // Without the permission the reply is an empty list with status 200, not an error. The total
      // counts only the friends actually returned.
      if (granted.count("user_friends"))
        for (const auto& id : me.friends)
          if (auto f = users.find(id)) data.push_back({{"id", idValue(f->id)}, {"name", f->name}});
      return jsonReply(res, 200, {{"data", data}, {"summary", {{"total_count", data.size()}}}});
    }
    if (path == "me/permissions" && req.method == "DELETE") {
      std::string userId = me.id;
      // Withdraws all of this user's tokens, including the one that authorised this request.
      std::erase_if(tokens, [&](const auto& tok) { return tok.second.userId == userId; });
      return jsonReply(res, 200, {{"success", true}});
    }
    graphError(res, 404, "Unknown path components: /" + path, 2500);
  }
};

SocialProvider::SocialProvider() : impl_(std::make_shared<Impl>()) {}
SocialProvider::~SocialProvider() = default;

// The user list is parsed and checked in full before the lock is taken, so a bad entry is refused
// without touching the table. The error pointer may be null.
bool SocialProvider::setUsers(const nlohmann::json& fixture, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  try {
    std::vector<User> users;
    std::set<std::string> ids;
    for (const auto& u : fixture.at("users")) {
      User user{u.at("id").get<std::string>(), u.at("name").get<std::string>(), u.value("email", ""),
                u.value("friends", std::vector<std::string>{})};
      // The graph handler passes ids to stoull when numeric ids are on, which relies on this
      // check.
      if (user.id.empty() || !std::all_of(user.id.begin(), user.id.end(), ::isdigit))
        return fail("user ids are digits: " + user.id);
      if (!ids.insert(user.id).second) return fail("user listed twice: " + user.id);
      users.push_back(std::move(user));
    }
    std::lock_guard lock(impl_->mutex);
    impl_->clientId = fixture.at("clientId").get<std::string>();
    impl_->testUser = fixture.at("testUser").get<std::string>();
    impl_->users.replace(users);
    return true;
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("social users: ") + e.what());
  } catch (const std::runtime_error& e) {
    return fail(e.what());
  }
}

bool SocialProvider::loadUsers(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  // With exceptions turned off, a missing file and malformed JSON both come back as a discarded
  // value, tested below.
  auto j = nlohmann::json::parse(in, nullptr, false);
  if (!in || j.is_discarded()) {
    if (error) *error = "cannot read social users from " + path;
    return false;
  }
  return setUsers(j, error);
}

void SocialProvider::setSwitches(SocialSwitches switches) {
  std::lock_guard lock(impl_->mutex);
  impl_->switches = std::move(switches);
}

SocialSwitches SocialProvider::switches() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->switches;
}

// Returns a copy made under the lock, so the caller can read it while handlers go on adding
// entries.
std::vector<std::string> SocialProvider::graphRequests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->graphLog;
}

void SocialProvider::install(httplib::Server& server) {
  std::shared_ptr<Impl> impl = impl_;
  server.Get("/oauth/authorize", [impl](const httplib::Request& req, httplib::Response& res) { impl->authorize(req, res); });
  server.Post("/oauth/approve", [impl](const httplib::Request& req, httplib::Response& res) { impl->approve(req, res); });
  server.Post("/oauth/token", [impl](const httplib::Request& req, httplib::Response& res) { impl->token(req, res); });
  auto graph = [impl](const httplib::Request& req, httplib::Response& res) { impl->graph(req, res); };
  // The pattern also matches slashes, so "me/friends" arrives as one path. GET and DELETE share
  // the handler, which tests the method itself.
  server.Get(R"(/graph/(.+))", graph);
  server.Delete(R"(/graph/(.+))", graph);
}

}  // namespace devserver
