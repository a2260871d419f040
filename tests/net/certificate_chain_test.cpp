/*
 * Checks when a server's certificate chain counts as trusted for a host, given a bundle file of
 * authorities. Two throwaway authorities are generated, their certificates are written into
 * several bundles, and a table pairs chains, hosts and bundles with the expected verdict. Chains
 * are passed as DER, so der_of_pem() first converts the generated PEM texts.
 */
#include "net/certificate_chain.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_certificates.h"
#include "support/test_folder.h"

namespace picmove::net {
namespace {

// Gives an empty string when the conversion fails; the test asserts on that before it builds any
// chain.
std::string der_of_pem(const std::string& pem) {
    // The BIO reads directly from the memory of pem without copying it, so pem has to stay alive
    // until the certificate is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    // Starting from null makes i2d_X509() allocate the buffer itself, which is why OPENSSL_free()
    // releases it below.
    unsigned char* der = nullptr;
    const int size = i2d_X509(certificate.get(), &der);
    if (size <= 0) {
        return {};
    }
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return bytes;
}

TEST(CertificateChain, TrustedOnlyWhenTheBundleSignsItForTheHost) {
    test::TestFolder dir;
    const auto market = test::make_test_authority("picmove test market CA");
    const auto other = test::make_test_authority("picmove other CA");
    const std::string server = der_of_pem(market.server.certificate_pem);
    const std::string market_ca = der_of_pem(market.ca_pem);
    ASSERT_FALSE(server.empty());
    ASSERT_FALSE(market_ca.empty());

    const auto market_bundle = dir / "market.pem";
    const auto other_bundle = dir / "other.pem";
    const auto both_bundle = dir / "both.pem";
    const auto garbage_bundle = dir / "garbage.pem";
    ASSERT_TRUE(test::write_text_file(market_bundle, market.ca_pem));
    ASSERT_TRUE(test::write_text_file(other_bundle, other.ca_pem));
    // The market CA comes second, so reading only the first certificate of the bundle would fail
    // this case.
    ASSERT_TRUE(test::write_text_file(both_bundle, other.ca_pem + market.ca_pem));
    ASSERT_TRUE(test::write_text_file(garbage_bundle, "not a certificate\n"));

    struct Case {
        const char* what;
        std::vector<std::string> chain;
        const char* host;
        std::filesystem::path bundle;
        bool trusted;
    };
    const Case cases[] = {
        {"ip address", {server}, "127.0.0.1", market_bundle, true},
        {"host name", {server}, "localhost", market_bundle, true},
        {"CA sent along", {server, market_ca}, "127.0.0.1", market_bundle, true},
        {"market CA after another", {server}, "localhost", both_bundle, true},
        {"other ip address", {server}, "127.0.0.2", market_bundle, false},
        {"other host name", {server}, "market.example.com", market_bundle, false},
        {"no host", {server}, "", market_bundle, false},
        {"bundle of another CA", {server}, "127.0.0.1", other_bundle, false},
        {"CA sent along is not trusted", {server, market_ca}, "127.0.0.1", other_bundle, false},
        {"no bundle", {server}, "127.0.0.1", {}, false},
        {"missing bundle", {server}, "127.0.0.1", dir / "missing.pem", false},
        {"folder as bundle", {server}, "127.0.0.1", dir.path(), false},
        {"garbage bundle", {server}, "127.0.0.1", garbage_bundle, false},
        {"empty chain", {}, "127.0.0.1", market_bundle, false},
        {"garbage DER", {"\x30\x03garbage"}, "127.0.0.1", market_bundle, false},
        {"bytes after the DER", {server + "x"}, "127.0.0.1", market_bundle, false},
        {"garbage intermediate", {server, "x"}, "127.0.0.1", market_bundle, false},
    };
    for (const Case& c : cases) {
        // EXPECT keeps the loop going, so one run reports every wrong verdict by its name.
        EXPECT_EQ(chain_is_trusted(c.chain, c.host, c.bundle), c.trusted) << c.what;
    }
}

}  // namespace
}  // namespace picmove::net
