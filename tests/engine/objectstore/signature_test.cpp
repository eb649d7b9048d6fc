// Signature objects: a genuine one passes, and each kind of tampering fails
// with its own reason.
#include "engine/signature.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/crypto.hpp"
#include "support/temp_dir.hpp"

using engine::SignatureFailure;

namespace {

struct Publisher {
  engine::SigningKeyPair keys = *engine::generateSigningKey();
  std::string sign(const std::string& key, const std::string& bytes, std::uint64_t publication) const {
    return *engine::signStatement({key, engine::sha256Hex(bytes), publication}, keys.privateKeyHex);
  }
};

}  // namespace

TEST(Signature, EachTamperingFailsWithItsOwnReason) {
  Publisher publisher, stranger;
  const std::string key = "CODE_v0.2.zip", bytes = "PK\3\4 archive bytes";
  const std::string genuine = publisher.sign(key, bytes, 7);
  auto flipLastHexDigit = [](std::string s) {
    std::size_t at = s.size() - 2;  // before the final line break
    s[at] = s[at] == '0' ? '1' : '0';
    return s;
  };
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
  };
  struct Case {
    const char* what;
    std::string signatureObject;
    std::string fileBytes;
    std::uint64_t minimum;
    SignatureFailure expected;
    std::string publicKey;
  };
  const std::string pub = publisher.keys.publicKeyHex;
  std::vector<Case> cases = {
      {"genuine", genuine, bytes, 7, SignatureFailure::None, pub},
      {"genuine, newer than the minimum", genuine, bytes, 3, SignatureFailure::None, pub},
      {"a flipped byte in the file", genuine, bytes + "!", 0, SignatureFailure::WrongHash, pub},
      {"a truncated file", genuine, bytes.substr(0, 5), 0, SignatureFailure::WrongHash, pub},
      {"signature of another object", publisher.sign("RESOURCES_IL_v0.2.zip", bytes, 7), bytes, 0,
       SignatureFailure::OtherObject, pub},
      {"older publication (rollback)", publisher.sign(key, bytes, 6), bytes, 7, SignatureFailure::Rollback, pub},
      {"signed by another key", stranger.sign(key, bytes, 7), bytes, 0, SignatureFailure::BadSignature, pub},
      {"signature bits altered", flipLastHexDigit(genuine), bytes, 0, SignatureFailure::BadSignature, pub},
      {"publication raised after signing", replace(genuine, "publication 7", "publication 9"), bytes, 0,
       SignatureFailure::BadSignature, pub},
      {"key renamed after signing", replace(genuine, "key " + key, "key other.zip"), bytes, 0,
       SignatureFailure::BadSignature, pub},
      {"an extra line", genuine + "note x\n", bytes, 0, SignatureFailure::Malformed, pub},
      {"no final line break", genuine.substr(0, genuine.size() - 1), bytes, 0, SignatureFailure::Malformed, pub},
      {"upper-case hex", replace(genuine, "ed25519 ", "ed25519 A"), bytes, 0, SignatureFailure::Malformed, pub},
      {"a leading zero in the publication", replace(genuine, "publication 7", "publication 07"), bytes, 0,
       SignatureFailure::Malformed, pub},
      {"empty object", "", bytes, 0, SignatureFailure::Malformed, pub},
      {"not a key", genuine, bytes, 0, SignatureFailure::BadKey, "not-hex"},
  };
  for (const auto& c : cases) {
    auto check = engine::verifyObjectSignature(c.signatureObject, key, engine::sha256Hex(c.fileBytes), c.publicKey,
                                               c.minimum);
    EXPECT_EQ(check.failure, c.expected) << c.what << ": " << check.message;
    if (c.expected == SignatureFailure::None) {
      EXPECT_EQ(check.publication, 7u) << c.what;
    }
  }
}

TEST(Signature, StatementsHaveOneExactLayout) {
  engine::PublicationStatement s{"Globals_v1.0.so", std::string(64, 'a'), 12};
  EXPECT_EQ(s.text(), "object-signature 1\nkey Globals_v1.0.so\nsha256 " + std::string(64, 'a') +
                          "\npublication 12\n");
  EXPECT_EQ(engine::signatureKeyFor("Globals_v1.0.so"), "Globals_v1.0.so.sig");
  Publisher p;
  EXPECT_FALSE(engine::signStatement({"bad\nkey", std::string(64, 'a'), 1}, p.keys.privateKeyHex));
  EXPECT_FALSE(engine::signStatement({"k", "short", 1}, p.keys.privateKeyHex));
  EXPECT_FALSE(engine::signStatement({"k", std::string(64, 'a'), 1}, engine::Secret("zz")));
  EXPECT_EQ(p.keys.privateKeyHex.redacted(), "(set, hidden)");
}

TEST(Signature, FilesAreCheckedByTheirContents) {
  testsupport::TempDir dir;
  Publisher p;
  std::ofstream(dir / "a.zip", std::ios::binary) << "contents";
  std::string sig = p.sign("a.zip", "contents", 1);
  EXPECT_TRUE(engine::verifyFileSignature(sig, "a.zip", dir / "a.zip", p.keys.publicKeyHex, 1).ok());
  EXPECT_EQ(engine::verifyFileSignature(sig, "a.zip", dir / "missing.zip", p.keys.publicKeyHex, 1).failure,
            SignatureFailure::Unreadable);
}
