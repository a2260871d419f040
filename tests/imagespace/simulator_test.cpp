// The image-space client against the marketplace simulator: the login through its form, the
// folders, an upload fetched back from the address it answered, the protection check, the batch
// delete, an expired session and empty answers; a short fetch of a picture, a picture the seller
// deleted, the uploads of each picture and of each seller.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "imagespace/session/folder_refresh.h"
#include "imagespace/upload/earlier_upload.h"
#include "imagespace/upload/picture_delete.h"
#include "imagespace/upload/picture_upload.h"
#include "imagespace/upload/protection_check.h"
#include "imagespace/upload/upload_request.h"
#include "net/cookie_store.h"
#include "net/direct_request.h"
#include "net/network.h"
#include "support/marketplace_simulator.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"

namespace picmove::imagespace {
namespace {

// The clock stands still at the epoch and the wait returns at once, so uploads in these tests
// spend no real time pausing.
Pacing no_pause() {
    return {[] { return std::chrono::steady_clock::time_point{}; },
            [](std::chrono::milliseconds) {}};
}

class SimulatedMarketplace : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto authority = test::make_test_authority("picmove simulator CA");
        ASSERT_TRUE(test::write_text_file(dir_.path() / "ca.pem", authority.ca_pem));
        simulator_ = test::MarketplaceSimulator::start(authority.server);
        // A fatal failure in SetUp() makes gtest skip the test body, so the tests can use
        // simulator_ without checking it for null.
        ASSERT_NE(simulator_, nullptr);
        simulator_->set_folders({{"宝贝图片", "11"}, {"详情", "12"}});
        net::NetworkSettings settings;
        settings.ca_bundle = (dir_.path() / "ca.pem").string();
        settings.cookie_jar = dir_.path() / "cookies.txt";
        network_ = std::make_unique<net::Network>(settings);
        const std::string host = simulator_->host();
        // All four hosts are the one simulator. The last value ends in two "=" signs that are
        // already percent-encoded.
        market_ = {host, host, host, host, std::string(106, 'S') + "%3D%3D"};
    }

    // The seller submits the login form; the browser follows on to the manager page.
    net::HttpReply log_in(const std::string& account = "seller") {
        net::DirectRequestArgs args;
        args.address = login_page_address(market_);
        args.method = net::RequestMethod::post;
        args.body_text = "TPL_username=" + account + "&TPL_password=secret";
        return net::direct_request(*network_, args);
    }

    // The value of a login cookie of the store; empty when it has none.
    std::string login_cookie(const std::string& name) const {
        const std::string cookies = login_cookies(network_->cookie_store(), market_);
        std::size_t at = 0;
        while (at < cookies.size()) {
            const std::size_t end = std::min(cookies.find("; ", at), cookies.size());
            if (cookies.compare(at, name.size() + 1, name + "=") == 0) {
                return cookies.substr(at + name.size() + 1, end - at - name.size() - 1);
            }
            at = end + 2;
        }
        return {};
    }

    UploadResult upload(const std::string& picture) {
        const UploadVerdict verdict = PictureUploader(*network_, market_, no_pause())
                                          .upload(picture, {"11", "true", "false"}, "0");
        EXPECT_TRUE(verdict.usable());
        return verdict.values;
    }

    void confirm_login() {
        ASSERT_TRUE(log_in().completed);
        ASSERT_TRUE(refresh_folders(*network_, market_, session_).ok());
        ASSERT_TRUE(session_.confirm(login_cookies(network_->cookie_store(), market_),
                                     LoginChoice{"11", true, false}));
    }

    test::TestFolder dir_;
    std::unique_ptr<test::MarketplaceSimulator> simulator_;
    std::unique_ptr<net::Network> network_;
    Marketplace market_;
    Session session_;
};

TEST_F(SimulatedMarketplace, TheLoginFormOpensTheManagerPageWithTheFolders) {
    const FolderRefresh before = refresh_folders(*network_, market_, session_);
    EXPECT_EQ(before.problem, RefreshProblem::not_logged_in);
    EXPECT_TRUE(before.folders.empty());

    const net::HttpReply login = log_in();
    ASSERT_TRUE(login.completed) << login.error;
    ASSERT_EQ(folders_of(login.body).size(), 2u);
    EXPECT_EQ(folders_of(login.body)[1].id, "12");
    const std::string cookies = login_cookies(network_->cookie_store(), market_);
    EXPECT_NE(cookies.find("cookie2="), std::string::npos) << "the HttpOnly session cookie";
    EXPECT_NE(cookies.find("_tb_token_="), std::string::npos);

    const FolderRefresh after = refresh_folders(*network_, market_, session_);
    ASSERT_TRUE(after.ok()) << refresh_problem_text(after);
    // The page comes in UTF-8; the names come out in GBK as every text of the program.
    ASSERT_EQ(after.folders.size(), 2u);
    EXPECT_EQ(after.folders[0].name, base::utf8_to_gbk("宝贝图片"));
    EXPECT_EQ(after.folders[1].name, base::utf8_to_gbk("详情"));
    EXPECT_EQ(session_.folder_ids(), (std::vector<std::string>{"11", "12"}));
}

TEST_F(SimulatedMarketplace, AFolderWithoutANameKeepsItsOwnIdAndShiftsNoOther) {
    simulator_->set_folders({{"宝贝图片", "11"}, {"  ", "12"}, {"详情", "13"}});
    ASSERT_TRUE(log_in().completed);
    const FolderRefresh refresh = refresh_folders(*network_, market_, session_);
    ASSERT_EQ(refresh.folders.size(), 3u);
    EXPECT_EQ(folder_caption(refresh.folders[1]), "12");
    EXPECT_EQ(refresh.folders[2].id, "13");
    EXPECT_EQ(refresh.folders[2].name, base::utf8_to_gbk("详情"));
    ASSERT_TRUE(session_.confirm(login_cookies(network_->cookie_store(), market_),
                                 LoginChoice{"13", true, false}));
    EXPECT_EQ(session_.upload_target().folder_id, "13");
}

// An address remembered from an earlier upload is asked for its first bytes before it goes into a
// package: a picture still served is taken, a deleted one is not, and no answer tells nothing.
TEST_F(SimulatedMarketplace, AnEarlierUploadsAddressIsAskedWhetherItStillServesThePicture) {
    confirm_login();
    const PictureUploader uploader(*network_, market_, no_pause());
    const UploadVerdict kept =
        uploader.upload("\xFF\xD8\xFF\xE0" + std::string(500, 'k'), session_.upload_target(), "0");
    const UploadVerdict deleted =
        uploader.upload("GIF89a" + std::string(500, 'd'), session_.upload_target(), "0");
    ASSERT_TRUE(kept.usable() && deleted.usable());
    simulator_->forget_upload(deleted.values.file_id);

    EXPECT_EQ(picture_at(*network_, kept.values.address), AddressState::serves);
    EXPECT_EQ(picture_at(*network_, deleted.values.address), AddressState::gone);
    EXPECT_EQ(simulator_->counters().short_fetches, 2u);
    // Not a picture where one was: gone; no server there: unknown.
    EXPECT_EQ(picture_at(*network_, simulator_->url("/redaction/manager.htm")), AddressState::gone);
    EXPECT_EQ(picture_at(*network_, "https://127.0.0.1:1/img/x.jpg"), AddressState::unknown);
}

TEST(EarlierUpload, TheAccountIsTheValueOfTheCookieThatNamesTheSeller) {
    const struct {
        const char* cookies;
        const char* name;
        const char* account;
    } cases[] = {
        {"cookie2=S1; unb=2200000001; _tb_token_=T", "unb", "2200000001"},
        {"unb=22;cookie2=S1", "unb", "22"},
        {"xunb=1; unb2=3", "unb", ""},
        {"UNB=4", "unb", ""},
        {"unb=", "unb", ""},
        {"unb=5", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cookies);
        EXPECT_EQ(account_of(c.cookies, c.name), c.account);
    }
}

TEST_F(SimulatedMarketplace, AnUploadIsStoredCheckedAndDeleted) {
    confirm_login();
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\r\n--", 20);
    const PictureUploader uploader(*network_, market_, no_pause());

    const UploadVerdict first_verdict = uploader.upload(png, session_.upload_target(), "0");
    const UploadVerdict second_verdict = uploader.upload("JFIF", session_.upload_target(), "0");
    ASSERT_TRUE(first_verdict.usable() && second_verdict.usable());
    const UploadResult* first = &first_verdict.values;
    const UploadResult* second = &second_verdict.values;
    EXPECT_EQ(first->size, "20");
    EXPECT_NE(first->file_id, second->file_id);
    EXPECT_EQ(simulator_->uploads().at(first->file_id), png);

    // A body off by one byte is refused, and nothing is stored for it.
    net::DirectRequestArgs altered;
    altered.address = upload_address(market_.upload_host, session_.upload_target(), "0");
    altered.method = net::RequestMethod::post;
    altered.byte_body = upload_body(png);
    altered.byte_body[3] = 'X';
    altered.extra_headers = kUploadContentType;
    EXPECT_EQ(net::direct_request(*network_, altered).status, 400);
    EXPECT_EQ(simulator_->uploads().size(), 2u);

    net::DirectRequestArgs fetch;
    fetch.address = first->address;
    const net::HttpReply fetched = net::direct_request(*network_, fetch);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, png);

    // One marked by its file id, the other passes.
    simulator_->mark_protected(second->file_id);
    ProtectionCheck check(*network_, market_, session_);
    const auto passed = check.check(first->address);
    const auto blocked = check.check(second->address);
    ASSERT_TRUE(passed.ok()) << passed.reason();
    ASSERT_TRUE(blocked.ok()) << blocked.reason();
    EXPECT_EQ(*passed, ProtectionCheck::Verdict::passed);
    EXPECT_EQ(*blocked, ProtectionCheck::Verdict::protected_picture);
    EXPECT_EQ(simulator_->counters().publishing_forms, 1u);

    ASSERT_TRUE(delete_uploaded_picture(*network_, market_, session_, second->file_id).ok());
    EXPECT_EQ(simulator_->deleted(), (std::vector<std::string>{second->file_id}));
}

TEST_F(SimulatedMarketplace, AnExpiredSessionListsNoFoldersAndRefusesUploads) {
    confirm_login();
    simulator_->set_session_expired(true);

    const FolderRefresh folders = refresh_folders(*network_, market_, session_);
    EXPECT_EQ(folders.problem, RefreshProblem::not_logged_in);
    EXPECT_TRUE(folders.folders.empty());
    const UploadVerdict upload = PictureUploader(*network_, market_, no_pause())
                                     .upload("JFIF", session_.upload_target(), "0");
    ASSERT_FALSE(upload.usable());
    EXPECT_EQ(upload.failure->kind, engine::FailureKind::upload_refused);
    EXPECT_TRUE(simulator_->uploads().empty());
    EXPECT_EQ(login_state(*network_, market_), LoginState::not_accepted);
}

TEST_F(SimulatedMarketplace, EmptyAnswersLeaveTheProtectionUnknown) {
    confirm_login();
    const UploadVerdict upload = PictureUploader(*network_, market_, no_pause())
                                     .upload("JFIF", session_.upload_target(), "0");
    ASSERT_TRUE(upload.usable());
    simulator_->set_empty_answers(true);

    ProtectionCheck check(*network_, market_, session_);
    EXPECT_FALSE(check.check(upload.values.address).ok());
    EXPECT_TRUE(check.item_id().empty());
    const net::HttpReply folders = log_in();
    ASSERT_TRUE(folders.completed) << folders.error;
    EXPECT_TRUE(folders.body.empty());
}

// The check of a picture the ledger reuses: the first bytes of a stored picture, the whole of it,
// and a picture the seller deleted in the image space.
TEST_F(SimulatedMarketplace, AShortFetchAnswersTheFirstBytesAndADeletedPictureIsNotFound) {
    struct Case {
        const char* range;  // the Range header; empty for none
        bool forgotten;
        long status;
        std::size_t length;  // of the body, out of the 20 bytes of the picture
        const char* content_range;
    };
    const Case cases[] = {
        {"bytes=0-3", false, 206, 4, "bytes 0-3/20"},
        {"", false, 200, 20, ""},
        {"bytes=0-99", false, 206, 20, "bytes 0-19/20"},
        {"bytes=0-0", false, 206, 1, "bytes 0-0/20"},
        {"bytes=0-", false, 206, 20, "bytes 0-19/20"},
        {"bytes=20-", false, 416, 0, "bytes */20"},
        {"bytes=0-3,8-9", false, 200, 20, ""},
        {"bytes=0-3", true, 404, 0, ""},
        {"", true, 404, 0, ""},
    };
    confirm_login();
    std::size_t ranges = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.range) + (c.forgotten ? " of a deleted picture" : ""));
        const std::string picture = "\xFF\xD8\xFF\xE0" + std::string(15, 'a') + std::to_string(i);
        const UploadResult stored = upload(picture);
        if (c.forgotten) {
            simulator_->forget_upload(stored.file_id);
        }
        net::DirectRequestArgs fetch;
        fetch.address = stored.address;
        if (*c.range != '\0') {
            fetch.extra_headers = std::string("Range: ") + c.range;
            ++ranges;
        }
        const net::HttpReply reply = net::direct_request(*network_, fetch);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, picture.substr(0, c.length));
        EXPECT_EQ(reply.headers.find("Content-Range: ") != std::string::npos,
                  *c.content_range != '\0');
        if (*c.content_range != '\0') {
            EXPECT_NE(reply.headers.find(std::string("Content-Range: ") + c.content_range + "\r\n"),
                      std::string::npos)
                << reply.headers;
        }
        EXPECT_EQ(simulator_->stored_uploads().count(stored.file_id), c.forgotten ? 0u : 1u);
    }
    EXPECT_EQ(simulator_->counters().picture_fetches, std::size(cases));
    EXPECT_EQ(simulator_->counters().short_fetches, ranges);
    EXPECT_EQ(simulator_->stored_uploads().size(), std::size(cases) - 2);
}

TEST_F(SimulatedMarketplace, EveryUploadOfAPictureCountsAndADeletedOneCountsStill) {
    confirm_login();
    const UploadResult first = upload("JFIF one");
    const UploadResult second = upload("JFIF one");
    upload("JFIF two");
    EXPECT_NE(first.file_id, second.file_id);
    EXPECT_EQ(simulator_->uploads_of("JFIF one"), 2u);
    EXPECT_EQ(simulator_->uploads_of("JFIF two"), 1u);
    EXPECT_EQ(simulator_->uploads_of("JFIF"), 0u);

    simulator_->forget_upload(first.file_id);
    simulator_->forget_upload("no such file");
    EXPECT_EQ(simulator_->uploads_of("JFIF one"), 2u);
    EXPECT_EQ(simulator_->file_id_of("JFIF one"), second.file_id);
    EXPECT_EQ(simulator_->uploads().size(), 2u);
    upload("JFIF one");
    EXPECT_EQ(simulator_->uploads_of("JFIF one"), 3u);
}

// Two shops on one machine: each login names its seller, whether made in the login form or kept
// from the window, and each upload keeps the seller it was made for.
TEST_F(SimulatedMarketplace, EachLoginNamesItsSellerAndEachUploadKeepsIt) {
    struct Case {
        bool lasting;         // kept from the window; else through the login form
        const char* account;  // as given; empty for none
        const char* seller;   // the upload's
    };
    const Case cases[] = {
        {false, "shop-a", "shop-a"}, {true, "shop-b", "shop-b"}, {false, "shop-a", "shop-a"},
        {true, "shop-a", "shop-a"},  {false, "", "seller-1"},    {true, "", "seller-1"},
        {false, "shop-b", "shop-b"},
    };
    std::map<std::string, std::string> numbers;  // seller: unb
    std::vector<std::string> sessions;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lasting ? "kept login of " : "login form of ") + c.account);
        if (!c.lasting) {
            ASSERT_TRUE(log_in(c.account).completed);
        } else {
            const auto cookies = *c.account == '\0' ? simulator_->lasting_login()
                                                    : simulator_->lasting_login(c.account);
            for (const std::string& cookie : cookies) {
                ASSERT_TRUE(network_->cookie_store().add_cookie(simulator_->url("/"), cookie));
            }
        }
        const std::string number = login_cookie("unb");
        EXPECT_FALSE(number.empty());
        const auto known = numbers.emplace(c.seller, number);
        EXPECT_EQ(known.first->second, number) << "a seller keeps its user number";
        sessions.push_back(login_cookie("cookie2"));

        const UploadResult stored = upload(std::string("JFIF of ") + c.seller);
        EXPECT_EQ(simulator_->stored_uploads().at(stored.file_id).account, c.seller);
    }
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_NE(numbers["shop-a"], numbers["shop-b"]);
    EXPECT_NE(numbers["shop-a"], numbers["seller-1"]);
    EXPECT_NE(numbers["shop-b"], numbers["seller-1"]);
    EXPECT_EQ(std::set<std::string>(sessions.begin(), sessions.end()).size(), std::size(cases))
        << "every login is a new session";
    EXPECT_EQ(simulator_->uploads_of("JFIF of shop-a"), 3u);
}

}  // namespace
}  // namespace picmove::imagespace
