# Hashes, HMAC and Ed25519 come from OpenSSL's libcrypto (Debian libssl-dev).
find_package(OpenSSL REQUIRED)
target_link_libraries(engine PRIVATE OpenSSL::Crypto)
