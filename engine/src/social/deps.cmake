# The social sign-in client: OpenSSL for the PKCE digest and its random values.
find_package(OpenSSL REQUIRED)
target_link_libraries(engine PRIVATE OpenSSL::Crypto)
