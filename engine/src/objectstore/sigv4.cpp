// AWS Signature Version 4, both forms, and the receiving side's check.
#include "engine/sigv4.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "engine/crypto.hpp"
#include "engine/httpdate.hpp"

namespace engine::sigv4 {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower() is undefined for negative char values, which bytes from
  // 0x80 up can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Trimmed, with every run of blanks and line breaks inside made one space.
std::string canonicalValue(std::string_view v) {
  std::string out;
  bool pendingSpace = false;
  for (char c : v) {
    if (isBlank(c)) {
      // A blank is only noted here and written when another character follows, so leading and
      // trailing blanks vanish: "  a \t b " becomes "a b".
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out.push_back(' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return out;
}

// Header names (lower-case) with their values joined by ",", sorted.
std::map<std::string, std::string> canonicalHeaderMap(const HttpHeaders& headers) {
  std::map<std::string, std::string> out;
  for (const auto& h : headers) {
    // Repeated headers are joined in the order they arrive: "X-A: 1" then "x-a: 2" gives "x-a"
    // with "1,2". The map's ordering supplies the sorting that the signature needs.
    auto [it, fresh] = out.try_emplace(lower(h.name), canonicalValue(h.value));
    if (!fresh) it->second += "," + canonicalValue(h.value);
  }
  return out;
}

// Dot segments and empty segments removed; a trailing slash kept.
std::string normalizedPath(std::string_view path) {
  // The segments are views into path, which must stay alive until the result is built.
  // "/a/./b/../c/" leaves a and c and gives "/a/c/"; a ".." at the root is ignored.
  std::vector<std::string_view> segments;
  std::size_t i = 0;
  bool trailing = false;
  // The bound includes path.size(), so the empty segment after a final slash is seen and sets
  // trailing.
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view seg = path.substr(i, j - i);
    trailing = seg.empty() || seg == "." || seg == "..";
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (auto seg : segments) {
    out += '/';
    out += seg;
  }
  if (out.empty() || trailing) out += '/';
  return out;
}

// The first 8 characters of the long form are the day, as in "20150830".
std::string dateOnly(std::int64_t epochSeconds) { return amzDate(epochSeconds).substr(0, 8); }

// Returns a pointer into query, valid as long as query is unchanged. The first match wins when a
// name is repeated, and null means absent.
const std::string* paramOf(const QueryParams& query, std::string_view name) {
  for (const auto& [k, v] : query)
    if (k == name) return &v;
  return nullptr;
}

// requestTime stays 0 in refusals made before the request's date has been read.
Verdict refuse(std::string code, std::string message, std::int64_t requestTime = 0) {
  return {false, std::move(code), std::move(message), requestTime};
}

// "AKID/20150830/us-east-1/s3/aws4_request" against what the receiver knows.
std::optional<Verdict> checkCredential(std::string_view credential, const Credentials& credentials,
                                       const Scope& scope, std::string_view malformed) {
  // The date part is not compared here, because verify() does that once it has parsed the
  // request's own date. malformed is the error code to use, which differs between the header form
  // and the query form.
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (true) {
    std::size_t j = credential.find('/', i);
    parts.push_back(credential.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  if (parts.size() != 5 || parts[4] != "aws4_request") return refuse(std::string(malformed), "the credential is malformed");
  if (parts[0] != credentials.accessKeyId)
    return refuse("InvalidAccessKeyId", "The AWS Access Key Id you provided does not exist in our records.");
  if (parts[2] != scope.region)
    return refuse(std::string(malformed), "the region '" + std::string(parts[2]) + "' is wrong; expecting '" +
                                              scope.region + "'");
  if (parts[3] != scope.service) return refuse(std::string(malformed), "the service in the credential is wrong");
  return std::nullopt;
}

std::vector<std::string> splitNames(std::string_view names) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // An empty input still yields one empty name.
  while (i <= names.size()) {
    std::size_t j = names.find(';', i);
    if (j == std::string_view::npos) j = names.size();
    out.emplace_back(names.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The signed headers as received; a refusal when one is missing or an
// x-amz-* header went unsigned.
std::optional<Verdict> signedHeadersOf(const HttpHeaders& received, std::string_view names, HttpHeaders& out,
                                       std::string_view malformed) {
  auto list = splitNames(names);
  // The list is compared as written against "host", so names have to arrive in lower case. Signing
  // the host ties a signature to the host it was made for.
  if (list.empty() || std::find(list.begin(), list.end(), "host") == list.end())
    return refuse(std::string(malformed), "the signed headers must include host");
  for (const auto& h : received) {
    std::string name = lower(h.name);
    if (std::find(list.begin(), list.end(), name) != list.end()) {
      // Only listed headers are collected, since the canonical request must be rebuilt from what
      // the sender signed. Other unsigned headers are passed over, unless they start with
      // "x-amz-".
      out.push_back(h);
    } else if (name.starts_with("x-amz-") && name != "x-amz-signature") {
      return refuse("AccessDenied", "There were headers present in the request which were not signed");
    }
  }
  // A name that is listed but was not received would otherwise show up merely as a signature
  // mismatch.
  auto present = canonicalHeaderMap(out);
  for (const auto& n : list)
    if (!present.count(n)) return refuse(std::string(malformed), "the signed header " + n + " is missing");
  return std::nullopt;
}

}  // namespace

std::string amzDate(std::int64_t epochSeconds) {
  UtcTime t = utcFromEpoch(epochSeconds);
  char out[32];
  // Yields 16 characters for a four-digit year, such as "20150830T123600Z", the shape
  // parseAmzDate() expects.
  std::snprintf(out, sizeof out, "%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return out;
}

std::optional<std::int64_t> parseAmzDate(std::string_view s) {
  // The exact length is checked first, so the fixed positions read below all exist.
  if (s.size() != 16 || s[8] != 'T' || s[15] != 'Z') return std::nullopt;
  auto num = [&](std::size_t at, std::size_t n) -> int {
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) {
      // -1 marks a non-digit, and the range checks below refuse it for each field.
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) return -1;
      v = v * 10 + (s[k] - '0');
    }
    return v;
  };
  UtcTime t{num(0, 4), num(4, 2), num(6, 2), num(9, 2), num(11, 2), num(13, 2)};
  if (t.year < 0 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
    return std::nullopt;
  return epochFromUtc(t);
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". The hex digits are upper case because the
// signature covers the exact text, and "%c3" would hash differently. keepSlash is for paths; in
// query text a slash becomes "%2F".
std::string uriEncode(std::string_view text, bool keepSlash) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // The high four bits give the first digit and the low four the second: a space, 0x20,
      // becomes "%20".
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

std::optional<std::string> uriDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      // A "+" is kept as a plus and not read as a space.
      out.push_back(text[i]);
      continue;
    }
    // Two characters must follow the percent sign: in "%41" the last index is 2 and size 3 passes,
    // while "a%4" is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    auto bytes = fromHex(text.substr(i + 1, 2));
    if (!bytes) return std::nullopt;
    out += *bytes;
    i += 2;
  }
  return out;
}

std::optional<QueryParams> parseQuery(std::string_view raw) {
  QueryParams out;
  if (raw.empty()) return out;
  std::size_t i = 0;
  while (i <= raw.size()) {
    std::size_t j = raw.find('&', i);
    if (j == std::string_view::npos) j = raw.size();
    std::string_view pair = raw.substr(i, j - i);
    // Empty pairs, as in "a&&b", are skipped.
    if (!pair.empty()) {
      std::size_t eq = pair.find('=');
      // Decoding comes after splitting, so an encoded "&" or "=" inside a value does not cut it.
      // Only the first "=" separates: "a&b=1=2" gives "a" with an empty value and "b" with "1=2".
      auto name = uriDecode(pair.substr(0, eq));
      auto value = uriDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
      if (!name || !value) return std::nullopt;
      out.emplace_back(std::move(*name), std::move(*value));
    }
    i = j + 1;
  }
  return out;
}

std::string canonicalUri(std::string_view path, const Rules& rules) {
  // The path is expected unencoded, as it is encoded once here. An already encoded "%20" would
  // become "%2520".
  std::string p = path.empty() ? std::string("/") : std::string(path);
  // With the rule off, "/a//b" stays as it is, which matters for object stores, where that is a
  // different key from "a/b".
  if (rules.normalizePath) p = normalizedPath(p);
  return uriEncode(p, true);
}

std::string canonicalQuery(const QueryParams& query) {
  std::vector<std::pair<std::string, std::string>> encoded;
  encoded.reserve(query.size());
  // Encoding must come before sorting, since the order is that of the encoded text: "é" starts
  // with "%" once encoded and sorts before "a", while its raw bytes sort after it. Equal names are
  // ordered by value.
  for (const auto& [k, v] : query) encoded.emplace_back(uriEncode(k), uriEncode(v));
  std::sort(encoded.begin(), encoded.end());
  std::string out;
  for (const auto& [k, v] : encoded) {
    if (!out.empty()) out += '&';
    out += k + "=" + v;
  }
  return out;
}

std::string signedHeaderNames(const HttpHeaders& headers) {
  std::string out;
  for (const auto& [name, value] : canonicalHeaderMap(headers)) {
    if (!out.empty()) out += ';';
    out += name;
  }
  return out;
}

std::string canonicalRequest(const Request& r, const Rules& rules) {
  // Signer and receiver must build this text byte for byte alike, so the order of the parts and
  // each line break are fixed by the protocol.
  std::string out = r.method + "\n" + canonicalUri(r.path, rules) + "\n" + canonicalQuery(r.query) + "\n";
  for (const auto& [name, value] : canonicalHeaderMap(r.headers)) out += name + ":" + value + "\n";
  // Each header line already ends in a line break, so this one adds the blank line that closes the
  // header block.
  out += "\n" + signedHeaderNames(r.headers) + "\n" + r.payloadHash;
  return out;
}

std::string credentialScope(std::int64_t epochSeconds, const Scope& scope) {
  return dateOnly(epochSeconds) + "/" + scope.region + "/" + scope.service + "/aws4_request";
}

std::string stringToSign(std::string_view canonical, std::int64_t epochSeconds, const Scope& scope) {
  // The canonical request enters only as its hash, next to the time and the scope it is signed
  // for.
  return std::string(kAlgorithm) + "\n" + amzDate(epochSeconds) + "\n" + credentialScope(epochSeconds, scope) + "\n" +
         sha256Hex(canonical);
}

std::string signingKey(const Secret& secret, std::int64_t epochSeconds, const Scope& scope) {
  // Each step's raw bytes, not hex, are the key of the next. The result is bound to one day,
  // region and service, and is itself binary.
  std::string k = hmacSha256("AWS4" + secret.reveal(), dateOnly(epochSeconds));
  k = hmacSha256(k, scope.region);
  k = hmacSha256(k, scope.service);
  return hmacSha256(k, "aws4_request");
}

std::string signatureOf(std::string_view canonical, const Secret& secret, std::int64_t epochSeconds,
                        const Scope& scope) {
  return toHex(hmacSha256(signingKey(secret, epochSeconds, scope), stringToSign(canonical, epochSeconds, scope)));
}

// Changes r in place. The caller must have set payloadHash and the other headers to be signed,
// Host among them, because headers added afterwards are not covered.
Signing signHeaders(Request& r, const Credentials& c, const Scope& scope, std::int64_t t, const Rules& rules) {
  bool token = !c.sessionToken.empty();
  if (token && rules.signSessionToken) r.headers.push_back({"X-Amz-Security-Token", c.sessionToken});
  r.headers.push_back({"X-Amz-Date", amzDate(t)});
  if (rules.signContentSha256) r.headers.push_back({"x-amz-content-sha256", r.payloadHash});
  Signing s;
  // Date, content hash and a signed token have to be in r.headers by now, or they would be missing
  // from the signature. Authorization is added last, as it carries the result.
  s.canonicalRequest = canonicalRequest(r, rules);
  s.stringToSign = stringToSign(s.canonicalRequest, t, scope);
  s.signature = toHex(hmacSha256(signingKey(c.secretAccessKey, t, scope), s.stringToSign));
  // Taken before an unsigned token is inserted, so SignedHeaders names just the headers the
  // signature covers.
  std::string names = signedHeaderNames(r.headers);
  if (token && !rules.signSessionToken) {
    // Outside the signature; placed where a signed token would be.
    auto at = r.headers.end() - 1 - (rules.signContentSha256 ? 1 : 0);
    // With the content hash present the position is end() - 2, which is X-Amz-Date, so the token
    // lands right before the date. Without the hash the date is last and the position is end() -
    // 1.
    r.headers.insert(at, {"X-Amz-Security-Token", c.sessionToken});
  }
  r.headers.push_back({"Authorization", std::string(kAlgorithm) + " Credential=" + c.accessKeyId + "/" +
                                            credentialScope(t, scope) + ", SignedHeaders=" + names +
                                            ", Signature=" + s.signature});
  return s;
}

Signing presign(Request& r, const Credentials& c, const Scope& scope, std::int64_t t, std::int64_t expires,
                const Rules& rules) {
  bool token = !c.sessionToken.empty();
  r.query.emplace_back("X-Amz-Algorithm", kAlgorithm);
  r.query.emplace_back("X-Amz-Credential", c.accessKeyId + "/" + credentialScope(t, scope));
  r.query.emplace_back("X-Amz-Date", amzDate(t));
  // Headers to be signed, Host included, must already be in r, since their names become part of
  // the signed query.
  r.query.emplace_back("X-Amz-SignedHeaders", signedHeaderNames(r.headers));
  r.query.emplace_back("X-Amz-Expires", std::to_string(expires));
  if (token && rules.signSessionToken) r.query.emplace_back("X-Amz-Security-Token", c.sessionToken);
  Signing s;
  // Computed once the parameters above are in the query, because they are signed along with it.
  s.canonicalRequest = canonicalRequest(r, rules);
  s.stringToSign = stringToSign(s.canonicalRequest, t, scope);
  s.signature = toHex(hmacSha256(signingKey(c.secretAccessKey, t, scope), s.stringToSign));
  if (token && !rules.signSessionToken) r.query.emplace_back("X-Amz-Security-Token", c.sessionToken);
  // Added after signing, since a signature cannot cover itself; verify() leaves it out again when
  // it rebuilds the query.
  r.query.emplace_back("X-Amz-Signature", s.signature);
  return s;
}

// Checks the form, credential, date and payload hash first, each with its own error code, and
// compares the signature last. Both branches fill r, t and signature for that shared last step.
Verdict verify(const Received& in, const Credentials& credentials, const Scope& scope, std::int64_t now) {
  Rules rules = Rules::objectStore();
  Request r;
  r.method = in.method;
  r.path = in.path;
  std::string signature;
  std::int64_t t = 0;
  const std::string* authorization = findHeader(in.headers, "Authorization");
  const std::string* algorithm = paramOf(in.query, "X-Amz-Algorithm");
  if (authorization && algorithm)
    return refuse("InvalidArgument", "Only one auth mechanism allowed; only the X-Amz-Algorithm query parameter "
                                     "or the Authorization header should be specified");
  if (authorization) {
    const char* malformed = "AuthorizationHeaderMalformed";
    std::string_view a = *authorization;
    // The trailing space is part of the test, so a longer algorithm name that merely begins alike
    // is refused.
    if (!a.starts_with(std::string(kAlgorithm) + " "))
      return refuse("InvalidArgument", "Unsupported Authorization Type");
    a.remove_prefix(std::string_view(kAlgorithm).size() + 1);
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while (i < a.size()) {
      std::size_t j = a.find(',', i);
      if (j == std::string_view::npos) j = a.size();
      // canonicalValue() trims the blank that follows each comma, so the field names come out
      // bare.
      std::string part = canonicalValue(a.substr(i, j - i));
      // The first "=" splits name from value, so the value may itself contain more of them.
      std::size_t eq = part.find('=');
      if (eq == std::string::npos) return refuse(malformed, "the authorization header is malformed");
      fields[part.substr(0, eq)] = part.substr(eq + 1);
      i = j + 1;
    }
    if (!fields.count("Credential") || !fields.count("SignedHeaders") || !fields.count("Signature"))
      return refuse(malformed, "the authorization header is malformed");
    if (auto bad = checkCredential(fields["Credential"], credentials, scope, malformed)) return *bad;
    const std::string* date = findHeader(in.headers, "X-Amz-Date");
    auto parsed = date ? parseAmzDate(*date) : std::nullopt;
    if (!parsed) return refuse("AccessDenied", "AWS authentication requires a valid Date or x-amz-date header");
    t = *parsed;
    // The signing key is derived from the day of t, so the credential must name that same day: a
    // request dated 20150830T123600Z needs "/20150830/" in it.
    if (fields["Credential"].find("/" + dateOnly(t) + "/") == std::string::npos)
      return refuse(malformed, "the credential's date does not match the request's date", t);
    // Both directions are tested, as the sender's clock may run ahead or behind. A difference of
    // exactly kMaxSkewSeconds still passes.
    if (t - now > kMaxSkewSeconds || now - t > kMaxSkewSeconds)
      return refuse("RequestTimeTooSkewed", "The difference between the request time and the current time is too large.",
                    t);
    const std::string* content = findHeader(in.headers, "x-amz-content-sha256");
    if (!content) return refuse("InvalidRequest", "Missing required header for this request: x-amz-content-sha256", t);
    // The sender either declares the payload unsigned or states a hash that must match the
    // received body.
    if (*content != kUnsignedPayload && *content != in.bodySha256Hex)
      return refuse("XAmzContentSHA256Mismatch",
                    "The provided 'x-amz-content-sha256' header does not match what was computed.", t);
    // The header's own text is used, because that is what the sender signed.
    r.payloadHash = *content;
    r.query = in.query;
    if (auto bad = signedHeadersOf(in.headers, fields["SignedHeaders"], r.headers, malformed)) return *bad;
    signature = fields["Signature"];
  } else if (algorithm) {
    const char* malformed = "AuthorizationQueryParametersError";
    if (*algorithm != kAlgorithm)
      return refuse(malformed, "X-Amz-Algorithm only supports \"AWS4-HMAC-SHA256\"");
    const std::string* credential = paramOf(in.query, "X-Amz-Credential");
    const std::string* date = paramOf(in.query, "X-Amz-Date");
    const std::string* expires = paramOf(in.query, "X-Amz-Expires");
    const std::string* names = paramOf(in.query, "X-Amz-SignedHeaders");
    const std::string* sig = paramOf(in.query, "X-Amz-Signature");
    if (!credential || !date || !expires || !names || !sig)
      return refuse(malformed, "Query-string authentication version 4 requires the X-Amz-Algorithm, "
                               "X-Amz-Credential, X-Amz-Signature, X-Amz-Date, X-Amz-SignedHeaders, and "
                               "X-Amz-Expires parameters.");
    if (auto bad = checkCredential(*credential, credentials, scope, malformed)) return *bad;
    auto parsed = parseAmzDate(*date);
    if (!parsed) return refuse(malformed, "X-Amz-Date must be in the ISO8601 Long Format \"yyyyMMdd'T'HHmmss'Z'\"");
    t = *parsed;
    if (credential->find("/" + dateOnly(t) + "/") == std::string::npos)
      return refuse(malformed, "the credential's date does not match X-Amz-Date", t);
    std::int64_t lifetime = 0;
    // At most six digits keeps the number small enough for stoll() not to throw, and still admits
    // the limit of 604800. Signs and blanks are refused as non-digits.
    if (expires->empty() || expires->size() > 6 ||
        !std::all_of(expires->begin(), expires->end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return refuse(malformed, "X-Amz-Expires must be a whole number of seconds", t);
    lifetime = std::stoll(*expires);
    if (lifetime > 604'800) return refuse(malformed, "X-Amz-Expires must be less than a week (in seconds)", t);
    // The skew allowance applies only to a start in the future. The end is exact: with a lifetime
    // of 60 the request passes up to and including t + 60.
    if (t - now > kMaxSkewSeconds) return refuse("AccessDenied", "Request is not valid yet", t);
    if (now > t + lifetime) return refuse("AccessDenied", "Request has expired", t);
    // The remaining parameters are kept as received, duplicates too, because canonicalQuery()
    // sorts them anyway.
    for (const auto& [k, v] : in.query)
      if (k != "X-Amz-Signature") r.query.emplace_back(k, v);
    const std::string* content = findHeader(in.headers, "x-amz-content-sha256");
    // Without the header the payload counts as unsigned, which lets a link be presigned before its
    // body is known.
    r.payloadHash = content ? *content : kUnsignedPayload;
    if (r.payloadHash != kUnsignedPayload && r.payloadHash != in.bodySha256Hex)
      return refuse("XAmzContentSHA256Mismatch",
                    "The provided 'x-amz-content-sha256' header does not match what was computed.", t);
    if (auto bad = signedHeadersOf(in.headers, *names, r.headers, malformed)) return *bad;
    signature = *sig;
  } else {
    return refuse("AccessDenied", "Access Denied");
  }
  // Uses the request's time t, not now, since the sender derived the key and the string to sign
  // from it.
  std::string expected = signatureOf(canonicalRequest(r, rules), credentials.secretAccessKey, t, scope);
  // The comparison takes the same time wherever the texts differ, so its duration does not tell
  // how much of a guess was right.
  if (!constantTimeEquals(expected, signature))
    return refuse("SignatureDoesNotMatch",
                  "The request signature we calculated does not match the signature you provided. Check your key "
                  "and signing method.",
                  t);
  return {true, {}, {}, t};
}

}  // namespace engine::sigv4
