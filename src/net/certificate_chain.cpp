#include "net/certificate_chain.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <climits>
#include <exception>
#include <memory>

#include "base/files/file_bytes.h"

namespace picmove::net {
namespace {

// A CA bundle is a few hundred kilobytes even with every public CA in it.
constexpr std::uintmax_t kMostBundleBytes = 16 * 1024 * 1024;

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;
using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

struct InfoStackFree {
    void operator()(STACK_OF(X509_INFO) * infos) const {
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    }
};
using InfoStack = std::unique_ptr<STACK_OF(X509_INFO), InfoStackFree>;

// The stack only lends the certificates; the vector of the chain owns them.
struct CertificateStackFree {
    void operator()(STACK_OF(X509) * certificates) const { sk_X509_free(certificates); }
};
using CertificateStack = std::unique_ptr<STACK_OF(X509), CertificateStackFree>;

// The CAs of the bundle and nothing else: the system's CAs must not make a server trusted here.
Store store_of_bundle(const std::filesystem::path& ca_bundle) {
    Store none(nullptr, &X509_STORE_free);
    if (ca_bundle.empty()) {
        return none;
    }
    const auto pem = base::read_file_bytes(ca_bundle, kMostBundleBytes);
    if (!pem || pem->size() > static_cast<std::size_t>(INT_MAX)) {
        return none;
    }
    Bio bio(BIO_new_mem_buf(pem->data(), static_cast<int>(pem->size())), &BIO_free);
    if (!bio) {
        return none;
    }
    // One block that does not read spoils the whole bundle, as it does for the requests.
    InfoStack infos(PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr));
    if (!infos) {
        return none;
    }
    Store store(X509_STORE_new(), &X509_STORE_free);
    if (!store) {
        return none;
    }
    int authorities = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos.get()); ++i) {
        X509* authority = sk_X509_INFO_value(infos.get(), i)->x509;
        if (authority == nullptr) {
            continue;
        }
        if (X509_STORE_add_cert(store.get(), authority) != 1) {
            return none;
        }
        ++authorities;
    }
    if (authorities == 0) {
        return none;
    }
    return store;
}

Certificate certificate_of_der(const std::string& der) {
    if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX)) {
        return Certificate(nullptr, &X509_free);
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(der.data());
    const unsigned char* next = begin;
    Certificate certificate(d2i_X509(nullptr, &next, static_cast<long>(der.size())), &X509_free);
    // Bytes after the certificate mean these were not the certificate the browser saw.
    if (certificate && next != begin + der.size()) {
        certificate.reset();
    }
    return certificate;
}

bool set_expected_host(X509_VERIFY_PARAM* parameters, std::string_view host) {
    if (host.empty()) {
        return false;
    }
    const std::string text(host);
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, text.c_str()) == 1) {
        return true;
    }
    return X509_VERIFY_PARAM_set1_host(parameters, text.data(), text.size()) == 1;
}

bool verify(const std::vector<std::string>& der_chain, std::string_view host,
            const std::filesystem::path& ca_bundle) {
    if (der_chain.empty()) {
        return false;
    }
    std::vector<Certificate> chain;
    chain.reserve(der_chain.size());
    for (const std::string& der : der_chain) {
        chain.push_back(certificate_of_der(der));
        if (!chain.back()) {
            return false;
        }
    }
    Store store = store_of_bundle(ca_bundle);
    if (!store) {
        return false;
    }
    CertificateStack intermediates(sk_X509_new_null());
    if (!intermediates) {
        return false;
    }
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (sk_X509_push(intermediates.get(), chain[i].get()) == 0) {
            return false;
        }
    }
    StoreContext context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!context ||
        X509_STORE_CTX_init(context.get(), store.get(), chain.front().get(), intermediates.get()) !=
            1 ||
        X509_STORE_CTX_set_default(context.get(), "ssl_server") != 1 ||
        !set_expected_host(X509_STORE_CTX_get0_param(context.get()), host)) {
        return false;
    }
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace

bool chain_is_trusted(const std::vector<std::string>& der_chain, std::string_view host,
                      const std::filesystem::path& ca_bundle) {
    bool trusted = false;
    try {
        trusted = verify(der_chain, host, ca_bundle);
    } catch (const std::exception&) {
        trusted = false;
    }
    // A refused chain leaves its reasons queued on this thread, where the next TLS request made
    // by libcurl on it would take them for its own.
    ERR_clear_error();
    return trusted;
}

}  // namespace picmove::net
