#include "ledger/account_hash.h"

#include <openssl/evp.h>

namespace picmove::ledger {

Result<AccountHash> AccountHash::of_cookie_value(std::string_view value) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(value.data(), value.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        return Failure{"无法计算账号的 SHA-256"};
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return AccountHash(std::move(hex));
}

}  // namespace picmove::ledger
