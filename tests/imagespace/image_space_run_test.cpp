// Runs that upload into the marketplace simulator on its bad days: a publishing system that
// fails or answers with a page, upload answers whose address cannot go into a package, a login
// that ends halfway, and a stop that comes after an upload came back. Whatever the marketplace
// answers, no picture of the seller's is emptied or lost on a doubt.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/text/path_text.h"
#include "engine/report/run_report_reading.h"
#include "engine/run/processing_run.h"
#include "engine/run_test_support.h"
#include "imagespace/session/folder_refresh.h"
#include "imagespace/upload/earlier_upload.h"
#include "imagespace/upload/image_space_upload.h"
#include "ledger/upload_ledger.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "support/marketplace_simulator.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

namespace picmove::imagespace {
namespace {

using namespace std::string_literals;
using Trouble = test::MarketplaceSimulator::CheckTrouble;

std::string jpeg(char fill) {
    return "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s + std::string(200, fill) + "\xFF\xD9";
}

// The pace of the uploads, held at the first upload's sleep until the test lets it go: the
// upload's answer has then come back.
class HeldPace {
  public:
    Pacing pacing() {
        return {[] { return std::chrono::steady_clock::now(); },
                [this](std::chrono::milliseconds) {
                    std::unique_lock lock(mutex_);
                    sleeping_ = true;
                    changed_.notify_all();
                    changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
                }};
    }
    bool wait_sleeping() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return sleeping_; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool sleeping_ = false;
    bool released_ = false;
};

class SimulatedRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto authority = test::make_test_authority("picmove run CA");
        ASSERT_TRUE(test::write_text_file(dir_.path() / "ca.pem", authority.ca_pem));
        simulator_ = test::MarketplaceSimulator::start(authority.server);
        ASSERT_NE(simulator_, nullptr);
        simulator_->set_folders({{"宝贝图片", "11"}, {"详情", "12"}});
        pictures_ = test::RecordingServer::start_https(authority.server);
        for (int i = 0; i < 4; ++i) {
            test::ScriptedAnswer answer;
            answer.body = jpeg(static_cast<char>('a' + i));
            pictures_->script(path(i), {answer});
        }
        net::NetworkSettings settings;
        settings.ca_bundle = (dir_.path() / "ca.pem").string();
        network_ = std::make_unique<net::Network>(settings);
        const std::string host = simulator_->host();
        market_ = {host, host, host, host, std::string(106, 'S') + "%3D%3D"};
        observer_ = std::make_unique<engine::testing::RecordingObserver>();
        log_in();
    }

    // A marketplace of its own for the next case of a table; the connections to the old one go
    // first, so that it need not wait for them.
    void start_again() {
        check_.reset();
        network_.reset();
        pictures_.reset();
        simulator_.reset();
        SetUp();
    }

    static std::string path(int i) { return "/p" + std::to_string(i) + ".jpg"; }
    std::string element(int i) const { return "<img src=\"" + pictures_->url(path(i)) + "\">"; }
    std::string package_of(const std::vector<std::string>& elements) const {
        std::string description;
        for (const auto& element : elements) {
            description += element;
        }
        return "title,description\r\nx,\"" + description + "\"\r\n";
    }
    std::string original(int pictures) const {
        std::vector<std::string> elements;
        for (int i = 0; i < pictures; ++i) {
            elements.push_back(element(i));
        }
        return package_of(elements);
    }
    // The element as the upload of picture i rewrote it; "" when it was emptied.
    std::string uploaded(int i) const {
        const std::string file_id = simulator_->file_id_of(jpeg(static_cast<char>('a' + i)));
        if (file_id.empty()) {
            return "<img src=\"?\">";
        }
        return "<img src=\"" + simulator_->stored_uploads().at(file_id).address + "\">";
    }

    // What the seller does in the login window: logs in, refreshes and confirms the first folder.
    void log_in(std::string_view account = test::MarketplaceSimulator::kDefaultAccount) {
        for (const std::string& cookie : simulator_->lasting_login(account)) {
            ASSERT_TRUE(network_->cookie_store().add_cookie(simulator_->url("/"), cookie));
        }
        ASSERT_TRUE(refresh_folders(*network_, market_, session_).ok());
        ASSERT_TRUE(session_.confirm(login_cookies(network_->cookie_store(), market_),
                                     {"11", true, false}));
    }

    // Runs the package of that many pictures through an uploading run to its end.
    std::optional<engine::RunEnd> run(
        int pictures, bool delete_protected,
        const std::function<void(engine::ProcessingRun&)>& meanwhile = nullptr) {
        config::MovingOptions moving;
        moving.upload = true;
        moving.delete_protected_pictures = delete_protected;
        options_.set(moving);
        const PictureUploader uploader(*network_, market_, pacing_);
        if (!check_) {
            check_ = std::make_unique<ProtectionCheck>(*network_, market_, session_);
        }
        ImageSpaceUpload step(*network_, market_, session_, uploader, *check_, options_);
        step.use_ledger(ledger_ ? &*ledger_ : nullptr, "unb", reuse_earlier_);
        engine::testing::write_file(package_file(), original(pictures));
        package_ = std::make_unique<engine::PackageText>(original(pictures));
        std::vector<std::string> rows;
        for (int i = 0; i < pictures; ++i) {
            rows.push_back('"' + pictures_->url(path(i)));
        }
        rows.insert(rows.end(), local_rows_.begin(), local_rows_.end());
        const std::u8string dir = dir_.path().u8string();
        engine::ProcessingRun processing(
            {std::move(rows),
             {package_file(), std::string(dir.begin(), dir.end()) + "/", "shop"},
             *package_,
             options_,
             *network_,
             *observer_,
             {&step},
             report_});
        current_ = &processing;
        processing.start();
        if (meanwhile) {
            meanwhile(processing);
        }
        const auto end = observer_->wait_end();
        current_ = nullptr;
        return end;
    }
    std::string saved() const { return engine::testing::read_file(package_file()); }
    std::filesystem::path package_file() const { return dir_.path() / "shop.csv"; }
    // The runs write their report from now on.
    void write_reports() { report_ = dir_.path() / base::utf8_path("shop_搬家报告.csv"); }
    // Where the package points each row now, as the last run's report says.
    std::vector<std::string> report_new_addresses() const {
        std::vector<std::string> addresses;
        const Result<engine::RunReport> read = engine::read_run_report(report_.value_or(""));
        EXPECT_TRUE(read) << read.reason();
        for (const engine::ReportLine& line :
             read ? read->lines : std::vector<engine::ReportLine>{}) {
            addresses.push_back(line[engine::report_column::new_address]);
        }
        return addresses;
    }

    test::TestFolder dir_;
    std::unique_ptr<test::MarketplaceSimulator> simulator_;
    std::unique_ptr<test::RecordingServer> pictures_;
    std::unique_ptr<net::Network> network_;
    Marketplace market_;
    Session session_;
    // One for the process, as in the program: what the data service's answers look like is
    // learnt once.
    std::unique_ptr<ProtectionCheck> check_;
    Pacing pacing_{[] { return std::chrono::steady_clock::time_point{}; },
                   [](std::chrono::milliseconds) {}};
    config::LiveOptions options_{config::MovingOptions{}};
    std::unique_ptr<engine::testing::RecordingObserver> observer_;
    engine::ProcessingRun* current_ = nullptr;
    std::optional<std::filesystem::path> report_;
    std::optional<ledger::UploadLedger> ledger_;
    bool reuse_earlier_ = true;
    // Rows of pictures the Assistant keeps as files, after the description's.
    std::vector<std::string> local_rows_;
    std::unique_ptr<engine::PackageText> package_;
};

TEST_F(SimulatedRun, AProtectionCheckThatCannotBeMadeKeepsEveryPicture) {
    struct Case {
        const char* name;
        std::function<void(test::MarketplaceSimulator&)> trouble;
        const char* reason;
    };
    const Case cases[] = {
        {"the data service fails",
         [](auto& simulator) { simulator.set_check_trouble(Trouble::server_error); },
         "数据服务答复 HTTP 500"},
        {"the data service answers with its login page",
         [](auto& simulator) { simulator.set_check_trouble(Trouble::login_page); }, "答复是网页"},
        {"the publishing form gives no item id",
         [](auto& simulator) { simulator.set_form_failing(true); }, "商品编号"},
        // Without "pass", but never a pass answer to tell what the service's answers mean.
        {"the data service is busy",
         [](auto& simulator) { simulator.set_check_trouble(Trouble::busy); },
         "还没有给出过检查通过的答复"},
        {"the data service answers with an empty object",
         [](auto& simulator) { simulator.set_check_trouble(Trouble::empty_object); },
         "还没有给出过检查通过的答复"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_again();
        c.trouble(*simulator_);
        const auto end = run(3, true);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1), uploaded(2)}));
        EXPECT_TRUE(simulator_->deleted().empty());
        EXPECT_EQ(end->counts.done, 3);
        EXPECT_EQ(end->counts.not_checked, 3);
        EXPECT_EQ(end->counts.protected_emptied, 0);
        for (std::size_t row = 0; row < end->rows.size(); ++row) {
            EXPECT_EQ(end->rows.outcome(row), engine::RowOutcome::uploaded);
            ASSERT_NE(end->rows.why(row), nullptr);
            EXPECT_EQ(end->rows.why(row)->kind, engine::FailureKind::protection_not_checked);
        }
        EXPECT_EQ(observer_->finished(), (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(observer_->lines_with("有保护已置空").empty());
        EXPECT_EQ(observer_->lines_with("图片未能检查保护，按未保护处理").size(), 3u);
        EXPECT_EQ(observer_->lines_with(c.reason).size(), 1u) << "the reason, once per run";
    }
}

TEST_F(SimulatedRun, OnlyTheDataServicesOwnWordEmptiesAProtectedPicture) {
    simulator_->protect_uploads_of(jpeg('b'));
    write_reports();
    const auto end = run(3, true);
    ASSERT_TRUE(end.has_value());
    const std::string protected_id = simulator_->file_id_of(jpeg('b'));
    EXPECT_EQ(saved(), package_of({uploaded(0), "<img src=\"\">", uploaded(2)}));
    EXPECT_EQ(simulator_->deleted(), (std::vector<std::string>{protected_id}));
    EXPECT_EQ(end->counts.not_checked, 0);
    ASSERT_EQ(end->rows.size(), 3u);
    EXPECT_EQ(end->rows.outcome(0), engine::RowOutcome::uploaded);
    EXPECT_EQ(end->rows.outcome(1), engine::RowOutcome::protected_emptied);
    ASSERT_NE(end->rows.why(1), nullptr);
    EXPECT_EQ(end->rows.why(1)->kind, engine::FailureKind::protected_picture);
    const std::vector<std::string> addresses = report_new_addresses();
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_EQ("<img src=\"" + addresses[0] + "\">", uploaded(0));
    EXPECT_EQ(addresses[1], "");
}

// A refusal that comes before any pass answer waits; the pass of a later picture shows that the
// refusal is the service's word, and the picture is asked again and emptied.
TEST_F(SimulatedRun, ARefusalBeforeAnyPassIsAskedAgainOnceAPassHasCome) {
    simulator_->protect_uploads_of(jpeg('a'));
    test::ScriptedAnswer late;
    late.body = jpeg('b');
    late.held = true;
    pictures_->script(path(1), {late});
    const auto end = run(2, true, [&](engine::ProcessingRun&) {
        ASSERT_TRUE(test::wait_until([&] { return !observer_->lines_with("还看不出").empty(); }));
        pictures_->release_held();
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(saved(), package_of({"<img src=\"\">", uploaded(1)}));
    EXPECT_EQ(simulator_->deleted(), (std::vector<std::string>{simulator_->file_id_of(jpeg('a'))}));
    EXPECT_EQ(simulator_->counters().checks, 3u);
    EXPECT_EQ(end->counts.protected_emptied, 1);
    EXPECT_EQ(end->counts.not_checked, 0);
    EXPECT_EQ(end->rows.outcome(0), engine::RowOutcome::protected_emptied);
    EXPECT_EQ(observer_->finished(), (std::vector<int>{0, 1}));
}

// A stop ends the wait of a held picture: it is asked once more, and with still no pass answer
// kept as an unchecked upload, as any upload that came back before the stop.
TEST_F(SimulatedRun, AStopAsksAHeldPictureOnceMoreAndKeepsIt) {
    simulator_->protect_uploads_of(jpeg('a'));
    test::ScriptedAnswer late;
    late.body = jpeg('b');
    late.held = true;
    pictures_->script(path(1), {late});
    const auto end = run(2, true, [&](engine::ProcessingRun& processing) {
        ASSERT_TRUE(test::wait_until([&] { return !observer_->lines_with("还看不出").empty(); }));
        ASSERT_TRUE(processing.stop(engine::ProcessingRun::StopChoice::save));
        pictures_->release_held();
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, engine::RunEndKind::stopped_and_saved);
    EXPECT_EQ(saved(), package_of({uploaded(0), element(1)}));
    EXPECT_TRUE(simulator_->deleted().empty());
    EXPECT_EQ(simulator_->counters().checks, 2u);
    EXPECT_EQ(end->counts.not_checked, 1);
    EXPECT_EQ(end->rows.outcome(0), engine::RowOutcome::uploaded);
    EXPECT_EQ(end->rows.outcome(1), engine::RowOutcome::not_reached);
}

TEST_F(SimulatedRun, WithoutAFormSignatureTheRunSaysSoAndKeepsEveryPicture) {
    market_.form_signature.clear();
    simulator_->protect_uploads_of(jpeg('a'));
    const auto end = run(2, true);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1)}));
    EXPECT_EQ(simulator_->counters().checks, 0u);
    EXPECT_EQ(end->counts.not_checked, 2);
    ASSERT_FALSE(observer_->lines().empty());
    EXPECT_NE(observer_->lines().front().find("form_signature"), std::string::npos);
    EXPECT_EQ(observer_->lines_with("form_signature").size(), 1u);
}

TEST_F(SimulatedRun, AnUploadWhoseAnswerCannotGoIntoThePackageFailsAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::string url;
        const char* reason;
    };
    const Case cases[] = {
        {"a quote would end the description's cell", "https://img.test/a\\\"b.jpg",
         "原因：图片空间答复的图片地址不能写入数据包"},
        {"a script", "javascript:alert(1)", "原因：图片空间答复的图片地址不能写入数据包"},
        {"a file id without url", "", "原因：图片空间的答复里没有图片地址"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_again();
        simulator_->set_answered_url(c.url);
        const auto end = run(2, false);
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(saved(), original(2));
        EXPECT_EQ(end->counts.upload_failed, 2);
        EXPECT_TRUE(observer_->finished().empty());
        // Each picture went up twice, and every upload left the image space again.
        EXPECT_EQ(simulator_->uploads().size(), 4u);
        EXPECT_EQ(simulator_->deleted().size(), 4u);
        EXPECT_EQ(observer_->lines_with(c.reason).size(), 2u);
        for (std::size_t row = 0; row < end->rows.size(); ++row) {
            EXPECT_EQ(end->rows.outcome(row), engine::RowOutcome::failed);
            ASSERT_NE(end->rows.why(row), nullptr);
            EXPECT_EQ(engine::reason_text(*end->rows.why(row)).find(c.reason), 0u);
        }
    }
}

TEST_F(SimulatedRun, ALoginThatEndsPausesTheRunAndItsRowsGoUpAfterTheNewLogin) {
    simulator_->expire_session_after(2);
    // The seller logs in anew and continues, on the worker's thread that found the login gone.
    observer_->on_login_expired([this] {
        log_in();
        current_->resume();
    });
    const auto end = run(4, false);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(observer_->logins_expired(), 1);
    EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1), uploaded(2), uploaded(3)}));
    EXPECT_EQ(end->counts.done, 4);
    EXPECT_EQ(end->counts.upload_failed, 0);
    EXPECT_EQ(end->counts.failed, 0);
    EXPECT_EQ(observer_->finished(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(observer_->lines_with("处理已暂停").size(), 1u);
    // The rows that met the ended login were tried once each, not twice.
    EXPECT_LE(simulator_->counters().uploads, 6u);
}

// Both workers' uploads go with a login that has ended; one worker learns it first and the run
// pauses, while the other's look at the manager page, asked with the old login, comes back only
// after the seller has logged in anew and the run goes on. That late answer is no reason to pause
// again: the row goes up with the new login.
TEST_F(SimulatedRun, ALoginFoundGoneAfterTheResumeByARowTakenBeforeItDoesNotPauseAgain) {
    simulator_->expire_session_after(0);
    simulator_->hold_uploads_after(0);
    simulator_->hold_ended_login_pages_after(1);
    observer_->on_login_expired([this] {
        log_in();
        current_->resume();
        simulator_->release_ended_login_pages();
    });
    const auto end = run(2, false, [&](engine::ProcessingRun&) {
        // Both uploads are on their way with the old login before either answer comes.
        ASSERT_TRUE(test::wait_until([&] { return simulator_->counters().uploads == 2; }));
        simulator_->release_uploads();
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(observer_->logins_expired(), 1);
    EXPECT_EQ(observer_->lines_with("处理已暂停").size(), 1u);
    EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1)}));
    EXPECT_EQ(end->counts.done, 2);
    EXPECT_EQ(end->counts.upload_failed, 0);
    // The login before the run, each worker's look with the old login, the new login.
    EXPECT_EQ(simulator_->counters().manager_pages, 4u);
    EXPECT_EQ(simulator_->counters().uploads, 4u);
}

// Rows that share a picture upload it once and take its address and its check's verdict. A
// fourth picture passes, so that the check knows what its answers look like.
TEST_F(SimulatedRun, RowsWithTheSamePictureUploadItOnce) {
    for (const bool protect : {false, true}) {
        SCOPED_TRACE(protect ? "protected" : "passing");
        start_again();
        test::ScriptedAnswer same;
        same.body = jpeg('a');
        for (int i = 1; i < 3; ++i) {
            pictures_->script(path(i), {same});
        }
        if (protect) {
            simulator_->protect_uploads_of(jpeg('a'));
        }
        const auto end = run(4, true);
        ASSERT_TRUE(end.has_value());
        ASSERT_EQ(simulator_->stored_uploads().size(), 2u);
        const std::string once = protect ? "<img src=\"\">" : uploaded(0);
        EXPECT_EQ(saved(), package_of({once, once, once, uploaded(3)}));
        EXPECT_EQ(simulator_->deleted().size(), protect ? 1u : 0u);
        // A protected picture checked before the other passed is asked once more after it.
        EXPECT_GE(simulator_->counters().checks, 2u);
        EXPECT_LE(simulator_->counters().checks, protect ? 3u : 2u);
        EXPECT_EQ(end->counts.done, 4);
        EXPECT_EQ(end->counts.protected_emptied, protect ? 3 : 0);
        EXPECT_EQ(observer_->finished(), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(observer_->lines_with("与本次已上传的图片相同").size(), 2u);
        // Whichever worker came first uploaded it.
        using engine::RowOutcome;
        std::multiset<RowOutcome> outcomes;
        for (std::size_t row = 0; row < end->rows.size(); ++row) {
            outcomes.insert(end->rows.outcome(row));
        }
        const std::multiset<RowOutcome> expected =
            protect ? std::multiset<RowOutcome>{RowOutcome::protected_emptied,
                                                RowOutcome::protected_emptied,
                                                RowOutcome::protected_emptied, RowOutcome::uploaded}
                    : std::multiset<RowOutcome>{RowOutcome::uploaded, RowOutcome::reused,
                                                RowOutcome::reused, RowOutcome::uploaded};
        EXPECT_EQ(outcomes, expected);
    }
}

TEST_F(SimulatedRun, AnUploadThatCameBackBeforeAStopIsCheckedAndRewritten) {
    HeldPace pace;
    pacing_ = pace.pacing();
    const auto end = run(1, true, [&](engine::ProcessingRun& processing) {
        ASSERT_TRUE(pace.wait_sleeping());
        ASSERT_TRUE(processing.stop(engine::ProcessingRun::StopChoice::save));
        pace.release();
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, engine::RunEndKind::stopped_and_saved);
    EXPECT_EQ(saved(), package_of({uploaded(0)}));
    EXPECT_EQ(end->counts.done, 1);
    EXPECT_EQ(simulator_->counters().checks, 1u);
    EXPECT_EQ(observer_->finished(), (std::vector<int>{0}));
}

class RememberedRun : public SimulatedRun {
  protected:
    std::filesystem::path ledger_file() const { return dir_.path() / "data" / "uploads.sqlite"; }
    void open_ledger(std::chrono::milliseconds busy = ledger::UploadLedger::kBusyTimeout) {
        Result<ledger::UploadLedger> opened = ledger::UploadLedger::open(ledger_file(), busy);
        ASSERT_TRUE(opened.ok()) << opened.reason();
        ledger_.emplace(std::move(*opened));
    }
    // The next run over the package as it was first, with a log of its own.
    std::optional<engine::RunEnd> run_again(int pictures) {
        observer_ = std::make_unique<engine::testing::RecordingObserver>();
        return run(pictures, false);
    }
    std::size_t uploads_of(int i) const {
        return simulator_->uploads_of(jpeg(static_cast<char>('a' + i)));
    }
    // The check outcomes of the ledger's entries, read as another program would.
    std::string recorded_checks() const {
        sqlite3* db = nullptr;
        std::string checks;
        if (sqlite3_open_v2(base::utf8_of(ledger_file()).c_str(), &db, SQLITE_OPEN_READWRITE,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT group_concat(protection) FROM uploads", -1,
                                   &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW &&
                sqlite3_column_text(statement, 0) != nullptr) {
                checks = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return checks;
    }
};

// The ledger learns of an upload as soon as its answer is in, while the pace still holds the
// worker, so that a kill there leaves it known; the check then settles the entry.
TEST_F(RememberedRun, AnUploadIsRecordedTheMomentItsAnswerIsIn) {
    struct Case {
        const char* name;
        std::function<void(test::MarketplaceSimulator&)> marketplace;
        const char* settled;
    };
    const Case cases[] = {
        {"the checks pass", [](auto&) {}, "passed,passed"},
        {"the checks cannot be made",
         [](auto& simulator) { simulator.set_check_trouble(Trouble::server_error); },
         "could_not_check,could_not_check"},
        // It left the image space again; the other picture shows what a pass answer is.
        {"a picture is protected", [](auto& simulator) { simulator.protect_uploads_of(jpeg('a')); },
         "passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_again();
        ledger_.reset();
        std::filesystem::remove_all(ledger_file().parent_path());
        open_ledger();
        c.marketplace(*simulator_);
        HeldPace pace;
        pacing_ = pace.pacing();
        const auto end = run(2, true, [&](engine::ProcessingRun&) {
            ASSERT_TRUE(pace.wait_sleeping());
            // The other worker's answer may be in too.
            const std::string checks = recorded_checks();
            EXPECT_TRUE(checks == "not_checked" || checks == "not_checked,not_checked") << checks;
            pace.release();
        });
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(recorded_checks(), c.settled);
    }
}

// The same package again, with its first bytes back: every picture is in the image space, the
// run uploads nothing and the package comes out the same.
TEST_F(RememberedRun, ASecondRunUploadsNothingAndGivesTheSamePackage) {
    open_ledger();
    ASSERT_TRUE(run(3, false).has_value());
    const std::string first = saved();
    write_reports();
    const auto end = run_again(3);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(saved(), first);
    EXPECT_EQ(simulator_->stored_uploads().size(), 3u);
    EXPECT_EQ(end->counts.done, 3);
    EXPECT_EQ(observer_->lines_with("以前已上传到图片空间").size(), 3u);
    EXPECT_EQ(simulator_->counters().short_fetches, 3u);
    for (std::size_t row = 0; row < end->rows.size(); ++row) {
        EXPECT_EQ(end->rows.outcome(row), engine::RowOutcome::reused);
    }
    const std::vector<std::string> addresses = report_new_addresses();
    ASSERT_EQ(addresses.size(), 3u);
    for (const std::string& address : addresses) {
        EXPECT_FALSE(address.empty());
    }
}

TEST_F(RememberedRun, APictureTheSellerDeletedOrAnotherSellersUploadGoesUpAgain) {
    open_ledger();
    ASSERT_TRUE(run(2, false).has_value());
    simulator_->forget_upload(simulator_->file_id_of(jpeg('a')));
    ASSERT_TRUE(run_again(2).has_value());
    EXPECT_EQ(uploads_of(0), 2u);
    EXPECT_EQ(uploads_of(1), 1u);
    EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1)}));

    // Another shop on the same machine never gets the first one's pictures.
    log_in("seller-2");
    ASSERT_TRUE(run_again(2).has_value());
    EXPECT_EQ(uploads_of(0), 3u);
    EXPECT_EQ(uploads_of(1), 2u);
    const std::string second_shop = saved();
    for (const auto& [file_id, upload] : simulator_->stored_uploads()) {
        const bool in_package = second_shop.find(upload.address) != std::string::npos;
        EXPECT_EQ(in_package, upload.account == "seller-2") << upload.address;
    }
}

// A picture taken from the ledger that was never checked is checked when the run asks for it; a
// protected one is emptied in this package only and never deleted, since another package may
// show it. One that passed is not asked again.
TEST_F(RememberedRun, AnEarlierUploadIsCheckedOnlyWhenItNeverWasAndNeverDeleted) {
    open_ledger();
    ASSERT_TRUE(run(2, false).has_value());
    simulator_->mark_protected(simulator_->file_id_of(jpeg('a')));
    observer_ = std::make_unique<engine::testing::RecordingObserver>();
    const auto checked = run(2, true);
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(saved(), package_of({"<img src=\"\">", uploaded(1)}));
    EXPECT_TRUE(simulator_->deleted().empty());
    EXPECT_EQ(simulator_->stored_uploads().size(), 2u);
    // The protected one once more when it was asked before the other passed.
    const std::size_t checks = simulator_->counters().checks;
    EXPECT_GE(checks, 2u);
    EXPECT_LE(checks, 3u);

    observer_ = std::make_unique<engine::testing::RecordingObserver>();
    ASSERT_TRUE(run(2, true).has_value());
    EXPECT_EQ(simulator_->counters().checks, checks + 1) << "the passed picture is not asked again";
    EXPECT_TRUE(simulator_->deleted().empty());
}

// The retry after failed uploads: a picture the Assistant keeps as a file is listed again, since
// its row is never rewritten, and comes from the ledger; only the failed picture goes up again.
TEST_F(RememberedRun, ARetryUploadsOnlyWhatFailedAndNotTheLocalPicturesAgain) {
    open_ledger();
    std::filesystem::create_directories(dir_.path() / "shop");
    engine::testing::write_file(dir_.path() / "shop" / "ab12.tbi", jpeg('c'));
    local_rows_ = {"#ab12:1:0:|"};
    simulator_->refuse_uploads_of(jpeg('b'));
    const auto first = run(2, false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->counts.upload_failed, 1);
    const auto retry = run_again(2);
    ASSERT_TRUE(retry.has_value());
    EXPECT_EQ(uploads_of(0), 1u);
    EXPECT_EQ(uploads_of(2), 1u) << "the local picture";
    EXPECT_EQ(retry->counts.upload_failed, 1);
    EXPECT_EQ(observer_->lines_with("以前已上传到图片空间").size(), 2u);
}

// While another run of the seller holds the upload turn (picmove-cli beside the window, say), a
// run waits on its workers, saying so, and sends nothing; it goes on once the turn comes free, a
// stop ends the wait, and a turn that cannot be had at all lets it go on.
TEST_F(RememberedRun, ARunWaitsForTheSellersUploadTurn) {
    enum class Then { released, stopped, unusable };
    for (const Then then : {Then::released, Then::stopped, Then::unusable}) {
        SCOPED_TRACE(static_cast<int>(then));
        start_again();
        ledger_.reset();
        std::filesystem::remove_all(ledger_file().parent_path());
        open_ledger();
        Result<ledger::UploadLedger> other = ledger::UploadLedger::open(ledger_file());
        ASSERT_TRUE(other.ok());
        const Result<ledger::AccountHash> seller =
            ledger::AccountHash::of_cookie_value(account_of(session_.cookie_text(), "unb"));
        ASSERT_TRUE(seller.ok());
        Result<std::optional<base::FileLock>> turn = other->try_take_upload_turn(*seller);
        ASSERT_TRUE(turn.ok() && turn->has_value());
        if (then == Then::unusable) {
            turn->reset();
            // The turns' locks only: the openers' lock is held open by both ledgers, and Windows
            // keeps the name of a file held open.
            for (const auto& made :
                 std::filesystem::directory_iterator(ledger_file().parent_path())) {
                if (made.path().extension() == ".lock" &&
                    made.path().filename() != "uploads-open.lock") {
                    std::filesystem::remove(made.path());
                    std::filesystem::create_directory(made.path());
                }
            }
        }
        const auto end = run(2, false, [&](engine::ProcessingRun& processing) {
            if (then == Then::unusable) {
                return;
            }
            ASSERT_TRUE(test::wait_until([&] {
                return !observer_->lines_with("另一个上传正在进行，等它结束后再上传").empty();
            }));
            EXPECT_EQ(simulator_->counters().uploads, 0u);
            if (then == Then::stopped) {
                ASSERT_TRUE(processing.stop(engine::ProcessingRun::StopChoice::save));
            } else {
                turn->reset();
            }
        });
        ASSERT_TRUE(end.has_value());
        if (then == Then::stopped) {
            EXPECT_EQ(end->kind, engine::RunEndKind::stopped_and_saved);
            EXPECT_EQ(simulator_->counters().uploads, 0u);
            EXPECT_EQ(saved(), original(2));
            EXPECT_EQ(observer_->lines_with("不再等待另一个上传").size(), 1u);
            continue;
        }
        EXPECT_EQ(end->counts.done, 2);
        EXPECT_EQ(simulator_->stored_uploads().size(), 2u);
        EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1)}));
        EXPECT_EQ(observer_->lines_with("另一个上传已经结束，开始上传").size(),
                  then == Then::released ? 1u : 0u);
        EXPECT_EQ(observer_->lines_with("无法确认有没有另一个上传同时进行").size(),
                  then == Then::unusable ? 1u : 0u);
        // The run let its turn go at its end.
        Result<std::optional<base::FileLock>> after = other->try_take_upload_turn(*seller);
        EXPECT_EQ(after.ok() && after->has_value(), then == Then::released);
    }
}

// A run that takes no earlier upload still records its own beside the earlier copies; the next
// run takes the newest copy the host still serves, and an older one when the seller deleted that.
TEST_F(RememberedRun, ARunThatUploadsAnywayRecordsItsCopiesBesideTheEarlierOnes) {
    open_ledger();
    ASSERT_TRUE(run(2, false).has_value());
    reuse_earlier_ = false;
    ASSERT_TRUE(run_again(2).has_value());
    EXPECT_EQ(uploads_of(0), 2u);
    EXPECT_EQ(uploads_of(1), 2u);
    EXPECT_TRUE(observer_->lines_with("以前已上传到图片空间").empty());

    // The copies of each picture by their file ids, which the marketplace counts up.
    std::map<std::string, std::vector<std::string>> copies;
    for (const auto& [file_id, upload] : simulator_->stored_uploads()) {
        copies[upload.picture].push_back(file_id);
    }
    for (auto& [picture, ids] : copies) {
        std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
            return std::stoll(a) < std::stoll(b);
        });
    }
    const std::vector<std::string> a = copies[jpeg('a')];
    const std::vector<std::string> b = copies[jpeg('b')];
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    const auto address = [&](const std::string& file_id) {
        return "<img src=\"" + simulator_->stored_uploads().at(file_id).address + "\">";
    };
    const std::string older_a = address(a[0]);
    const std::string newer_b = address(b[1]);
    simulator_->forget_upload(a[1]);

    reuse_earlier_ = true;
    const auto end = run_again(2);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(uploads_of(0), 2u);
    EXPECT_EQ(uploads_of(1), 2u);
    EXPECT_EQ(saved(), package_of({older_a, newer_b}));
    EXPECT_EQ(observer_->lines_with("以前已上传到图片空间").size(), 2u);
}

// A ledger that fails never stops the run: it goes on without it and says so once.
TEST_F(RememberedRun, ACorruptOrLockedLedgerLeavesTheRunWorking) {
    std::filesystem::create_directories(ledger_file().parent_path());
    std::ofstream(ledger_file(), std::ios::binary) << std::string(4096, 'x');
    std::filesystem::permissions(
        ledger_file(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    open_ledger(std::chrono::milliseconds(50));
    EXPECT_TRUE(ledger_->set_aside().has_value());
    ASSERT_TRUE(run(2, false).has_value());
    EXPECT_EQ(saved(), package_of({uploaded(0), uploaded(1)}));

    // Another program holds the file for writing while the run wants to forget a picture the
    // seller deleted.
    simulator_->forget_upload(simulator_->file_id_of(jpeg('a')));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(base::utf8_of(ledger_file()).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto end = run_again(2);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->counts.done, 2);
    EXPECT_EQ(uploads_of(0), 2u);
    EXPECT_EQ(observer_->lines_with("上传记录无法使用").size(), 1u);
}

}  // namespace
}  // namespace picmove::imagespace
