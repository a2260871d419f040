#pragma once

// A certificate authority made for one test run, and a server certificate it signed for
// 127.0.0.1 and localhost. Requests trust it through the CA-bundle setting.

#include <filesystem>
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

// Writes text to file, replacing it; false when it cannot.
bool write_text_file(const std::filesystem::path& file, const std::string& text);

}  // namespace picmove::test
