#pragma once

// A certificate authority made for one test run, and a server certificate it signed for
// 127.0.0.1 and localhost. Requests trust it through the CA-bundle setting.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>

namespace picmove::test {

struct TlsIdentity {
    std::string certificate_pem;
    std::string key_pem;
};

struct TestAuthority {
    std::string ca_pem;
    TlsIdentity server;
};

TestAuthority make_test_authority(const std::string& name);

// An identity read into the OpenSSL objects a TLS server takes; empty pointers for PEM text that
// does not read.
struct LoadedIdentity {
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, &X509_free};
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
};
LoadedIdentity load_identity(const TlsIdentity& identity);

// Writes text to file, replacing it; false when it cannot.
bool write_text_file(const std::filesystem::path& file, const std::string& text);

}  // namespace picmove::test
