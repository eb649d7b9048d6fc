// AWS Signature Version 4: the canonical request, the string to sign, the
// signing key and the signature, in the header form (an Authorization
// header) and the query form (a presigned address), and the check of a
// signed request on the receiving side. The storage client signs with it and
// the local stack's bucket verifies with it, so both sides share one
// implementation of the rules.
//
// Rules differ by service. The object store's (the default): the path is
// the object's key, encoded once and never normalised ("/a/../b" and "//b"
// are keys of their own), and the header form sends and signs
// x-amz-content-sha256 with the payload's hash. Other services normalise the
// path (dot segments and empty segments removed) and sign the payload's hash
// only inside the canonical request.
//
// Paths and query parameters are given decoded; the signer encodes them.
// Header values are given as sent: the canonical form trims them and folds
// runs of blanks and line breaks into one space.
//
// Layer: codec. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/http.hpp"
#include "engine/settings.hpp"

namespace engine::sigv4 {

inline constexpr const char* kAlgorithm = "AWS4-HMAC-SHA256";
inline constexpr const char* kUnsignedPayload = "UNSIGNED-PAYLOAD";
// The hash of an empty payload.
inline constexpr const char* kEmptyPayloadHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// The object store refuses a header-form request whose time differs from its
// own by more than this.
inline constexpr std::int64_t kMaxSkewSeconds = 15 * 60;

struct Credentials {
  std::string accessKeyId;
  Secret secretAccessKey;
  std::string sessionToken;  // empty when none
};

struct Rules {
  bool normalizePath = false;
  bool signContentSha256 = true;
  // False: the session token is added after signing, outside the signature.
  bool signSessionToken = true;

  static Rules objectStore() { return {}; }
  static Rules generic(bool normalizePath, bool signBody) { return {normalizePath, signBody, true}; }
};

struct Scope {
  std::string region;
  std::string service = "s3";
};

using QueryParams = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string path = "/";  // decoded
  QueryParams query;       // decoded, in the order given
  HttpHeaders headers;     // must hold Host
  std::string payloadHash = kEmptyPayloadHash;  // hex SHA-256 of the body, or kUnsignedPayload
};

// The intermediate texts and the result of one signing.
struct Signing {
  std::string canonicalRequest;
  std::string stringToSign;
  std::string signature;  // lower-case hex
};

// "20150830T123600Z" and "20150830" of epoch seconds (UTC).
std::string amzDate(std::int64_t epochSeconds);
// Epoch seconds of "20150830T123600Z"; nothing for any other form.
std::optional<std::int64_t> parseAmzDate(std::string_view text);

// Percent-encoding of every byte but A-Z a-z 0-9 - . _ ~ (and '/' when kept).
std::string uriEncode(std::string_view text, bool keepSlash = false);
// Decodes %XX; nothing for a malformed escape. '+' stays '+'.
std::optional<std::string> uriDecode(std::string_view text);
// A raw query text ("a=1&b") as decoded pairs, in order.
std::optional<QueryParams> parseQuery(std::string_view raw);

std::string canonicalUri(std::string_view path, const Rules& rules);
std::string canonicalQuery(const QueryParams& query);
// "a;b;host" of the headers, lower-case and sorted.
std::string signedHeaderNames(const HttpHeaders& headers);
std::string canonicalRequest(const Request& request, const Rules& rules);
std::string credentialScope(std::int64_t epochSeconds, const Scope& scope);
std::string stringToSign(std::string_view canonicalRequest, std::int64_t epochSeconds, const Scope& scope);
std::string signingKey(const Secret& secret, std::int64_t epochSeconds, const Scope& scope);
std::string signatureOf(std::string_view canonical, const Secret& secret, std::int64_t epochSeconds,
                        const Scope& scope);

// Header form: adds X-Amz-Security-Token (with a token), X-Amz-Date,
// x-amz-content-sha256 (object-store rules) and Authorization, in this order.
Signing signHeaders(Request& request, const Credentials& credentials, const Scope& scope, std::int64_t epochSeconds,
                    const Rules& rules = Rules::objectStore());
// Query form: appends X-Amz-Algorithm, -Credential, -Date, -SignedHeaders,
// -Expires, -Security-Token (with a token) and -Signature to the query.
Signing presign(Request& request, const Credentials& credentials, const Scope& scope, std::int64_t epochSeconds,
                std::int64_t expiresSeconds, const Rules& rules = Rules::objectStore());

// The receiving side: a request as it arrived.
struct Received {
  std::string method;
  std::string path;    // decoded
  QueryParams query;   // decoded, in order
  HttpHeaders headers;
  std::string bodySha256Hex;  // the hash of the body that arrived
};

struct Verdict {
  bool ok = false;
  std::string code;     // the service's error code when refused ("SignatureDoesNotMatch", ...)
  std::string message;  // its human text
  std::int64_t requestTime = 0;  // epoch seconds the request was signed for (0 when unknown)
};

// Checks a request signed in either form against the one set of credentials
// the receiver knows, at the receiver's time `now`, with object-store rules.
Verdict verify(const Received& request, const Credentials& credentials, const Scope& scope, std::int64_t now);

}  // namespace engine::sigv4
