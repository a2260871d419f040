/*
 * Makes a throwaway certificate authority and a server certificate signed by it, all in memory
 * with OpenSSL, and hands them out as PEM text. Each certificate is built in the same order: key,
 * basic fields, issuer, extensions, then the signature over the lot. The other functions write
 * such text to a file for programs that want a path, and parse an identity back into OpenSSL
 * objects. Smart pointers free the keys, certificates and buffers.
 */
#include "support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>

namespace picmove::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Key new_key() {
    // What EVP_EC_gen expands to, without its cast of the curve's name to a char*.
    char curve[] = "P-256";
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve), &EVP_PKEY_free);
}

// The context names both certificates because some values are worked out from them: "hash" from
// the subject's public key, "keyid" from the issuer's key identifier.
void add_extension(X509* issuer, X509* subject, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // -1 appends at the end. X509_add_ext stores a copy, so the extension made here must still be
    // freed.
    X509_add_ext(subject, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate new_certificate(EVP_PKEY* key, const std::string& common_name, long serial) {
    Certificate certificate(X509_new(), &X509_free);
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Valid from an hour ago, which tolerates small clock differences, until seven days (604800
    // seconds) from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    // The name belongs to the certificate and is edited in place, so it is not freed here.
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    return certificate;
}

// Runs write against a memory BIO and returns what it wrote. The string copies the bytes, because
// data points into the BIO's buffer, which goes when the function returns.
template <typename Write>
std::string pem_of(Write write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    write(bio.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

TestAuthority make_test_authority(const std::string& name) {
    Key ca_key = new_key();
    Certificate ca = new_certificate(ca_key.get(), name, 1);
    // Issuer and subject are the same name, and the CA's own key signs below: a self-signed root.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Needed before the server's "keyid" extension is made, which copies this identifier.
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Signing comes last, as the signature covers the fields and extensions; a later change would
    // invalidate it.
    X509_sign(ca.get(), ca_key.get(), EVP_sha256());

    Key server_key = new_key();
    Certificate server = new_certificate(server_key.get(), "127.0.0.1", 2);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    add_extension(ca.get(), server.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(ca.get(), server.get(), NID_ext_key_usage, "serverAuth");
    add_extension(ca.get(), server.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(ca.get(), server.get(), NID_authority_key_identifier, "keyid");
    // Signed with the CA's key, not the server's, so that trusting ca_pem is enough to verify it.
    X509_sign(server.get(), ca_key.get(), EVP_sha256());

    TestAuthority authority;
    authority.ca_pem = pem_of([&](BIO* bio) { PEM_write_bio_X509(bio, ca.get()); });
    authority.server.certificate_pem =
        pem_of([&](BIO* bio) { PEM_write_bio_X509(bio, server.get()); });
    authority.server.key_pem = pem_of([&](BIO* bio) {
        // With no cipher or passphrase given, the key is written unencrypted and loads without a
        // prompt.
        PEM_write_bio_PrivateKey(bio, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return authority;
}

bool write_text_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The read-only BIOs use the identity's text in place without copying it, so it must stay alive
// during the call. PEM that cannot be parsed leaves a null certificate or key in the result, which
// the caller has to check.
LoadedIdentity load_identity(const TlsIdentity& identity) {
    std::unique_ptr<BIO, decltype(&BIO_free)> certificate_bio(
        BIO_new_mem_buf(identity.certificate_pem.data(),
                        static_cast<int>(identity.certificate_pem.size())),
        &BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> key_bio(
        BIO_new_mem_buf(identity.key_pem.data(), static_cast<int>(identity.key_pem.size())),
        &BIO_free);
    LoadedIdentity loaded;
    loaded.certificate.reset(PEM_read_bio_X509(certificate_bio.get(), nullptr, nullptr, nullptr));
    loaded.key.reset(PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
    return loaded;
}

}  // namespace picmove::test
