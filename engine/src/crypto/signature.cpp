// Ed25519 signature objects on OpenSSL's EVP interface.
#include "engine/signature.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <memory>

#include "engine/crypto.hpp"

namespace engine {

namespace {

// Makes and checks small text objects that bind an object key, a file hash and a publication
// number to an Ed25519 signature. The text is this header, then the lines key, sha256 and
// publication, which are the signed bytes, and last an ed25519 line with the signature in hex.
// signStatement builds it from PublicationStatement::text, and parse takes it apart in the same
// order, so the two must change together. verifyObjectSignature checks the signature first and
// then compares the signed fields with what the caller expects.
constexpr std::string_view kHeader = "object-signature 1\n";

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// The size is in characters. Upper case is refused, so a given hash or signature has a single
// accepted spelling.
bool isLowerHex(std::string_view s, std::size_t size) {
  if (s.size() != size) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Reads "<name> <value>\n" at the front of text.
std::optional<std::string_view> field(std::string_view& text, std::string_view name) {
  // The space after the name is required, so a longer name that merely begins the same way does
  // not match. On failure text is left as it was.
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ') return std::nullopt;
  std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(name.size() + 1, end - name.size() - 1);
  text.remove_prefix(end + 1);
  return value;
}

// Refuses control characters. A newline inside the key would end its line early and change how the
// lines after it are read.
bool validKey(std::string_view key) {
  if (key.empty()) return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

struct Parsed {
  PublicationStatement statement;
  // Views the text given to parse, so a Parsed must not outlive that text.
  std::string_view signedPart;
  std::string signature;  // 64 raw bytes
};

std::optional<Parsed> parse(std::string_view text) {
  Parsed p;
  std::string_view rest = text;
  if (!rest.starts_with(kHeader)) return std::nullopt;
  rest.remove_prefix(kHeader.size());
  auto key = field(rest, "key");
  auto hash = field(rest, "sha256");
  auto publication = field(rest, "publication");
  if (!key || !hash || !publication || !validKey(*key) || !isLowerHex(*hash, 64)) return std::nullopt;
  // A leading zero is refused so that each number has one spelling, while "0" itself is allowed.
  // Nineteen digits reach at most 10^19 - 1, which is below 2^64.
  if (publication->empty() || publication->size() > 19 || (publication->size() > 1 && (*publication)[0] == '0'))
    return std::nullopt;
  auto [ptr, ec] = std::from_chars(publication->data(), publication->data() + publication->size(),
                                   p.statement.publication);
  // from_chars stops at the first character that is not a digit, so for "12x" ptr does not reach
  // the end and the object is refused.
  if (ec != std::errc() || ptr != publication->data() + publication->size()) return std::nullopt;
  // Everything consumed so far, from the header to the newline of the publication line, is what
  // was signed. This must be taken before the ed25519 line is read from rest.
  p.signedPart = text.substr(0, text.size() - rest.size());
  auto sig = field(rest, "ed25519");
  // Nothing may follow the signature line, since such text would not be covered by the signature.
  if (!sig || !rest.empty() || !isLowerHex(*sig, 128)) return std::nullopt;
  p.statement.key = std::string(*key);
  p.statement.sha256Hex = std::string(*hash);
  // The dereference cannot fail: isLowerHex has just confirmed 128 hex digits, which decode to 64
  // bytes.
  p.signature = *fromHex(*sig);
  return p;
}

// Returns null both for text that is not 64 lower-case hex digits and for bytes that OpenSSL does
// not take as a key.
Key publicKey(std::string_view hex) {
  auto raw = isLowerHex(hex, 64) ? fromHex(hex) : std::nullopt;
  if (!raw) return nullptr;
  return Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
}

Key privateKey(std::string_view hex) {
  auto raw = isLowerHex(hex, 64) ? fromHex(hex) : std::nullopt;
  if (!raw) return nullptr;
  Key k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
  // Wipes the decoded key bytes once OpenSSL has built its key object from them.
  OPENSSL_cleanse(raw->data(), raw->size());
  return k;
}

SignatureCheck fail(SignatureFailure f, std::string message, std::uint64_t publication = 0) {
  return {f, std::move(message), publication};
}

}  // namespace

std::string PublicationStatement::text() const {
  // These exact bytes are signed, so any change in names, order or spacing invalidates existing
  // signatures.
  return std::string(kHeader) + "key " + key + "\nsha256 " + sha256Hex + "\npublication " +
         std::to_string(publication) + "\n";
}

std::string signatureKeyFor(std::string_view objectKey) { return std::string(objectKey) + ".sig"; }

const char* signatureFailureName(SignatureFailure f) {
  switch (f) {
    case SignatureFailure::None: return "ok";
    case SignatureFailure::Malformed: return "malformed signature";
    case SignatureFailure::BadKey: return "bad publisher key";
    case SignatureFailure::BadSignature: return "bad signature";
    case SignatureFailure::OtherObject: return "signature of another object";
    case SignatureFailure::WrongHash: return "file does not match its signature";
    case SignatureFailure::Rollback: return "older publication";
    case SignatureFailure::Unreadable: return "file unreadable";
  }
  return "?";
}

SignatureCheck verifyObjectSignature(std::string_view signatureObject, std::string_view objectKey,
                                     std::string_view fileSha256Hex, std::string_view publicKeyHex,
                                     std::uint64_t minimumPublication) {
  Key key = publicKey(publicKeyHex);
  if (!key) return fail(SignatureFailure::BadKey, "the publisher's public key is not a 64-digit hex Ed25519 key");
  auto p = parse(signatureObject);
  if (!p) return fail(SignatureFailure::Malformed, "the signature of " + std::string(objectKey) + " is malformed");
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  // The digest argument is null because Ed25519 does its own hashing, and the message goes in as a
  // whole in one call.
  bool good = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
              EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(p->signature.data()),
                               p->signature.size(), reinterpret_cast<const unsigned char*>(p->signedPart.data()),
                               p->signedPart.size()) == 1;
  std::uint64_t pub = p->statement.publication;
  // No field of the statement is acted on before this point. Failures up to here report
  // publication 0; the later ones report the signed number.
  if (!good) return fail(SignatureFailure::BadSignature, "the signature of " + std::string(objectKey) + " is not the publisher's");
  // A genuine signature made for one object must not pass for another, so the signed key has to
  // equal the requested one.
  if (p->statement.key != objectKey)
    return fail(SignatureFailure::OtherObject,
                "the signature names " + p->statement.key + ", not " + std::string(objectKey), pub);
  // The comparison is by characters, so fileSha256Hex must be in lower case, as toHex writes it.
  if (!constantTimeEquals(p->statement.sha256Hex, fileSha256Hex))
    return fail(SignatureFailure::WrongHash, std::string(objectKey) + " is not the file that was signed", pub);
  // The minimum itself is accepted: with a minimum of 7, publication 7 passes and 6 fails.
  if (pub < minimumPublication)
    return fail(SignatureFailure::Rollback,
                std::string(objectKey) + " is publication " + std::to_string(pub) + ", older than " +
                    std::to_string(minimumPublication),
                pub);
  return {SignatureFailure::None, {}, pub};
}

SignatureCheck verifyFileSignature(std::string_view signatureObject, std::string_view objectKey,
                                   const std::filesystem::path& file, std::string_view publicKeyHex,
                                   std::uint64_t minimumPublication) {
  // The file is hashed before anything else is checked, so an unreadable file is reported even
  // when the key or the signature is bad too.
  auto hash = sha256FileHex(file);
  if (!hash) return fail(SignatureFailure::Unreadable, "cannot read " + file.string());
  return verifyObjectSignature(signatureObject, objectKey, *hash, publicKeyHex, minimumPublication);
}

std::optional<SigningKeyPair> generateSigningKey() {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   EVP_PKEY_CTX_free);
  EVP_PKEY* made = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &made) != 1) return std::nullopt;
  // From here the key object is owned and is freed on each return.
  Key key(made);
  unsigned char pub[32], priv[32];
  std::size_t pubLen = sizeof pub, privLen = sizeof priv;
  if (EVP_PKEY_get_raw_public_key(key.get(), pub, &pubLen) != 1 ||
      EVP_PKEY_get_raw_private_key(key.get(), priv, &privLen) != 1)
    return std::nullopt;
  SigningKeyPair pair{toHex(std::string_view(reinterpret_cast<char*>(pub), pubLen)),
                      Secret(toHex(std::string_view(reinterpret_cast<char*>(priv), privLen)))};
  // Wipes the raw private bytes after their hex form has gone into the pair.
  OPENSSL_cleanse(priv, sizeof priv);
  return pair;
}

std::optional<std::string> signStatement(const PublicationStatement& statement, const Secret& privateKeyHex) {
  // Applies the same checks to the key and hash as parse does, so a statement that parse would
  // refuse for these fields is not signed.
  if (!validKey(statement.key) || !isLowerHex(statement.sha256Hex, 64)) return std::nullopt;
  Key key = privateKey(privateKeyHex.reveal());
  if (!key) return std::nullopt;
  std::string text = statement.text();
  std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
  unsigned char sig[64];
  // Holds the buffer's capacity going in and the length of the signature coming out.
  std::size_t sigLen = sizeof sig;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &sigLen, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
    return std::nullopt;
  return text + "ed25519 " + toHex(std::string_view(reinterpret_cast<char*>(sig), sigLen)) + "\n";
}

}  // namespace engine
