// The account of an upload as the ledger keeps it: a digest of the login cookie's value.

#include "ledger/account_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace picmove::ledger {
namespace {

TEST(AccountHashTest, IsTheSha256OfTheCookieValueInLowerCaseHex) {
    struct Case {
        std::string value;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"2200000001", "4619abfd82b336eef744f71f7dcb8e71ad32b2d916c9da09117494032756e197"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Result<AccountHash> hash = AccountHash::of_cookie_value(c.value);
        ASSERT_TRUE(hash.ok());
        EXPECT_EQ(hash->hex(), c.hex);
    }
    EXPECT_FALSE(*AccountHash::of_cookie_value("2200000001") ==
                 *AccountHash::of_cookie_value("2200000002"));
}

}  // namespace
}  // namespace picmove::ledger
