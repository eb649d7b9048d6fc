// Small pieces of the authorisation-code grant with PKCE: random values,
// base64url, the S256 challenge, query strings. Shared by the desktop client
// and its redirect listener.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::oauth {

using Query = std::vector<std::pair<std::string, std::string>>;

// `bytes` bytes from the system's secure random source, as base64url without
// padding; nothing when the source fails.
std::optional<std::string> randomToken(std::size_t bytes);
std::string base64url(std::string_view data);
// base64url(SHA-256(verifier)).
std::string s256Challenge(std::string_view verifier);

std::string percentEncode(std::string_view text);
std::string percentDecode(std::string_view text);  // '+' is a space
std::string encodeQuery(const Query& query);
Query decodeQuery(std::string_view query);
// The value of the first parameter of that name, or nothing.
std::optional<std::string> find(const Query& query, std::string_view name);

}  // namespace engine::oauth
