// Detached signatures of published objects. Beside each object lies a
// signature object (the object's key followed by ".sig") that holds a small
// statement and its Ed25519 signature by the publisher:
//
//   object-signature 1
//   key Globals_v1.0.so
//   sha256 <64 lower-case hex digits>
//   publication 42
//   ed25519 <128 lower-case hex digits>
//
// Each line ends with one "\n"; nothing else may appear. The signature covers
// the first four lines exactly as written (their line breaks included). A
// downloaded file counts only when the signature is the publisher's, names
// this very object, carries the file's hash, and is not of an older
// publication than the newest this device has run. Keys are hex texts: 32
// bytes for a public key and for a private key's seed.
//
// Layer: codec. Knows nothing of display, scenes or the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/settings.hpp"

namespace engine {

struct PublicationStatement {
  std::string key;        // the object's key in the bucket
  std::string sha256Hex;  // of the object's bytes
  std::uint64_t publication = 0;

  // The four signed lines.
  std::string text() const;
};

// The signature object's key for an object's key.
std::string signatureKeyFor(std::string_view objectKey);

enum class SignatureFailure {
  None,
  Malformed,      // not a signature object of this format
  BadKey,         // the configured public key is not one
  BadSignature,   // not signed by the publisher's key, or altered
  OtherObject,    // a genuine signature of another object
  WrongHash,      // the file is not the bytes that were signed
  Rollback,       // an older publication than the newest already run
  Unreadable,     // the file cannot be read
};
const char* signatureFailureName(SignatureFailure failure);

struct SignatureCheck {
  SignatureFailure failure = SignatureFailure::None;
  std::string message;
  std::uint64_t publication = 0;  // of a well-formed statement
  bool ok() const { return failure == SignatureFailure::None; }
};

// Checks the file's bytes (by their hash) against the signature object.
SignatureCheck verifyObjectSignature(std::string_view signatureObject, std::string_view objectKey,
                                     std::string_view fileSha256Hex, std::string_view publicKeyHex,
                                     std::uint64_t minimumPublication);
// The same for a file on disk, hashed in pieces.
SignatureCheck verifyFileSignature(std::string_view signatureObject, std::string_view objectKey,
                                   const std::filesystem::path& file, std::string_view publicKeyHex,
                                   std::uint64_t minimumPublication);

// The publisher's side.
struct SigningKeyPair {
  std::string publicKeyHex;
  Secret privateKeyHex;
};
std::optional<SigningKeyPair> generateSigningKey();
// The whole signature object for the statement; nothing when the key is not one.
std::optional<std::string> signStatement(const PublicationStatement& statement, const Secret& privateKeyHex);

}  // namespace engine
