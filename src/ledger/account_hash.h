#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace picmove::ledger {

// The seller an upload belongs to, as the SHA-256 of the value of the login cookie that names
// the seller. The ledger takes no other form of an account, so that no cookie value can reach its
// file, and two shops logged in on one machine never share entries.
class AccountHash {
  public:
    // Fails only when the system's SHA-256 cannot be had; then no account is known.
    static Result<AccountHash> of_cookie_value(std::string_view value);

    // 64 lower-case hexadecimal digits.
    const std::string& hex() const { return hex_; }

    friend bool operator==(const AccountHash&, const AccountHash&) = default;

  private:
    explicit AccountHash(std::string hex) : hex_(std::move(hex)) {}

    std::string hex_;
};

}  // namespace picmove::ledger
