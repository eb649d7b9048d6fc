// Hashing and message authentication for the storage client, its signer and
// the package signatures: SHA-256 of text or of a whole file, HMAC-SHA256,
// hex text and a comparison whose time does not depend on where two values
// differ. Backed by OpenSSL.
//
// Layer: codec. Knows nothing of display, scenes or the game.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The 32 raw bytes of SHA-256.
std::string sha256(std::string_view data);
// Lower-case hex of SHA-256.
std::string sha256Hex(std::string_view data);
// Lower-case hex of the SHA-256 of a file, read in pieces; nothing when it
// cannot be read.
std::optional<std::string> sha256FileHex(const std::filesystem::path& file);
// The 32 raw bytes of HMAC-SHA256.
std::string hmacSha256(std::string_view key, std::string_view data);

std::string toHex(std::string_view bytes);
// Nothing when the text is not an even number of hex digits.
std::optional<std::string> fromHex(std::string_view hex);

bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace engine
