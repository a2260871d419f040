// The session the login window captures and the workers share.

#include "imagespace/session/session.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "imagespace/session/marketplace.h"
#include "net/cookie_store.h"
#include "net/network.h"

namespace picmove::imagespace {
namespace {

// Only the login and manager hosts are set, because the tested addresses are built from nothing
// else. The login host carries a port, so the address test also shows that a port passes through
// unchanged.
Marketplace test_market() {
    config::Settings settings;
    settings.login_host = "login.test:8443";
    settings.manager_host = "manager.test";
    return marketplace_of(settings);
}

TEST(Marketplace, AddressesComeFromTheSettingsHosts) {
    const Marketplace market = test_market();
    EXPECT_EQ(manager_page_address(market), "https://manager.test/redaction/manager.htm");
    EXPECT_EQ(login_page_address(market),
              "https://login.test:8443/member/login.jhtml?style=minisimple&redirectURL="
              "https://manager.test/redaction/manager.htm");
}

TEST(SessionConfirm, RefusesWithoutCookiesOrFolderButTakesTheCookiesAtOnce) {
    struct Case {
        const char* name;
        std::string cookies;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"not logged in", "", "f1"},
        {"no folder chosen", "sid=1", std::nullopt},
        {"a folder the refresh did not list", "sid=1", "f9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.replace_folder_ids({"f1", "f2"});
        ASSERT_TRUE(session.confirm("old=1", {"f1", true, true}));
        session.cancel();

        EXPECT_FALSE(session.confirm(c.cookies, {c.folder, false, false}));
        EXPECT_EQ(session.cookie_text(), c.cookies);
        EXPECT_EQ(session.upload_target().folder_id, "f1");
        EXPECT_EQ(session.upload_target().public_flag, "true");
        EXPECT_EQ(session.upload_target().watermark_flag, "true");
        EXPECT_TRUE(session.login_cancelled());
    }
}

TEST(SessionConfirm, TakesTheChosenFolderAndTheFlags) {
    Session session;
    session.replace_folder_ids({"f1", "f2"});
    session.cancel();
    ASSERT_TRUE(session.confirm("sid=1", {"f2", true, false}));
    EXPECT_EQ(session.upload_target().folder_id, "f2");
    EXPECT_EQ(session.upload_target().public_flag, "true");
    EXPECT_EQ(session.upload_target().watermark_flag, "false");
    EXPECT_FALSE(session.login_cancelled());

    ASSERT_TRUE(session.confirm("sid=2", {"f1", false, true}));
    EXPECT_EQ(session.upload_target().folder_id, "f1");
    EXPECT_EQ(session.upload_target().public_flag, "false");
    EXPECT_EQ(session.upload_target().watermark_flag, "true");
    EXPECT_EQ(session.cookie_text(), "sid=2");
}

TEST(SessionCookies, EveryAnswerIsFoldedIntoTheCurrentText) {
    Session session;
    // Merging "a=2" gives "a=2; sid=1; b=1", and "b=3" then gives the expected text. Merging each
    // answer into the text its worker had sent would lose a=2.
    session.replace_cookie_text("sid=1; a=1; b=1");
    // The answers of two workers that sent the same text.
    session.merge_received_cookies("a=2");
    session.merge_received_cookies("b=3");
    EXPECT_EQ(session.cookie_text(), "b=3; a=2; sid=1");
}

TEST(SessionCookies, LoginCookiesAreThoseOfTheManagerPageSecureOnesIncluded) {
    net::Network network({});
    net::CookieStore& store = network.cookie_store();
    // Seen from the manager page, the cookie for /elsewhere/ fails on its path and the upload
    // host's cookie on its host.
    ASSERT_TRUE(store.add_cookie("https://manager.test/", "sid=S; Secure; HttpOnly"));
    ASSERT_TRUE(store.add_cookie("https://manager.test/redaction/", "_tb_token_=T"));
    ASSERT_TRUE(store.add_cookie("https://manager.test/elsewhere/", "other=O"));
    ASSERT_TRUE(store.add_cookie("https://upload.test/", "up=U"));
    EXPECT_EQ(login_cookies(store, test_market()), "_tb_token_=T; sid=S");
}

}  // namespace
}  // namespace picmove::imagespace
