#include "ledger/account_hash.h"

#include "base/text/digests.h"

namespace picmove::ledger {

Result<AccountHash> AccountHash::of_cookie_value(std::string_view value) {
    std::string hex = base::sha256_hex(value);
    if (hex.empty()) {
        return Failure{"无法计算账号的 SHA-256"};
    }
    return AccountHash(std::move(hex));
}

}  // namespace picmove::ledger
