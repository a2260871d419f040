/*
 * Hashes bytes with OpenSSL's one-shot digest call and spells the result in hexadecimal; the
 * public functions differ only in the algorithm they hand to the shared helper.
 */
#include "base/text/digests.h"

#include <openssl/evp.h>

namespace picmove::base {
namespace {

std::string digest_hex(std::string_view bytes, const EVP_MD* kind) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, kind, nullptr) != 1) {
        return {};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3A becomes "3a", two digits for each digest byte.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace

std::string md5_hex(std::string_view bytes) {
    return digest_hex(bytes, EVP_md5());
}

std::string sha256_hex(std::string_view bytes) {
    return digest_hex(bytes, EVP_sha256());
}

}  // namespace picmove::base
