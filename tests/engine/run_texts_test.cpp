#include <gtest/gtest.h>

#include "engine/report/completion_texts.h"
#include "engine/report/failure_reason.h"
#include "engine/run/run_progress.h"
#include "support/seller_words.h"

namespace picmove::engine {
namespace {

using namespace std::chrono_literals;

TEST(RunProgress, DoneAndFailedOfTheTotalThenRateAndTimeLeft) {
    EXPECT_EQ(progress_text({2000, 0, 0, 0}, 3s), "完成 0 / 2000 张，失败 0 张");
    EXPECT_EQ(progress_text({2000, 95, 5, 0}, 4s),
              "完成 95 / 2000 张，失败 5 张，每秒 25.0 张，剩余约 1分16秒");
    EXPECT_EQ(progress_text({10, 10, 0, 0}, 2s),
              "完成 10 / 10 张，失败 0 张，每秒 5.0 张，剩余约 0秒");
    // A paused or ended run has no time left to show.
    EXPECT_EQ(progress_text({2000, 95, 5, 0}, 4s, false),
              "完成 95 / 2000 张，失败 5 张，每秒 25.0 张");
    EXPECT_EQ(duration_text(3725s), "1时2分");
}

// The estimate comes from the rate; below the longest that a row in hand may still take, the
// run's end is not that near, and no time left is shown.
TEST(RunProgress, NoTimeLeftOnceTheEstimateIsBelowWhatARowInHandMayStillTake) {
    struct Case {
        const char* name;
        RunCounts counts;
        std::chrono::steady_clock::duration in_hand;
        std::string text;
    };
    const Case cases[] = {
        {"no row in hand",
         {2000, 95, 5, 0},
         0s,
         "完成 95 / 2000 张，失败 5 张，每秒 25.0 张，剩余约 1分16秒"},
        {"a row that ends sooner",
         {2000, 95, 5, 0},
         75s,
         "完成 95 / 2000 张，失败 5 张，每秒 25.0 张，剩余约 1分16秒"},
        {"a row that may take as long",
         {2000, 95, 5, 0},
         76s,
         "完成 95 / 2000 张，失败 5 张，每秒 25.0 张，剩余约 1分16秒"},
        {"a row that may take longer",
         {2000, 95, 5, 0},
         77s,
         "完成 95 / 2000 张，失败 5 张，每秒 25.0 张"},
        {"the last row with 20 s of its limit left",
         {100, 99, 0, 0},
         20s,
         "完成 99 / 100 张，失败 0 张，每秒 24.8 张"},
        {"every row ended",
         {10, 10, 0, 0},
         0s,
         "完成 10 / 10 张，失败 0 张，每秒 2.5 张，剩余约 0秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(progress_text(c.counts, 4s, true, c.in_hand), c.text);
    }
}

TEST(CompletionTexts, FollowTheCountsTheUploadOptionThePolicyAndTheSave) {
    struct Case {
        RunCounts counts;
        bool uploading;
        config::FailurePolicy policy;
        CompletionTexts texts;
        bool save_failed = false;
    };
    using enum config::FailurePolicy;
    const char* kept = "按搬家配置，下载失败的图片仍留在列表中，请再点开始处理进行重试！";
    const char* emptied = "按搬家配置，下载失败的图片已被置空，文件已处理成功！";
    const Case cases[] = {
        {{0, 0, 0, 0}, false, download_again, {"下载总数： 0", "成功下载： 0", "下载失败： 0", ""}},
        {{12, 9, 3, 0},
         false,
         keep_address,
         {"下载总数： 12", "成功下载： 9", "下载失败： 3", kept}},
        {{12, 9, 3, 0},
         false,
         delete_picture,
         {"下载总数： 12", "成功下载： 9", "下载失败： 3", emptied}},
        {{12, 9, 3, 0},
         false,
         download_again,
         {"下载总数： 12", "成功下载： 9", "下载失败： 3", emptied}},
        {{12, 9, 3, 0}, false, none, {"下载总数： 12", "成功下载： 9", "下载失败： 3", kept}},
        {{5, 5, 0, 2},
         true,
         download_again,
         {"下载总数： 5", "成功下载： 5   其中上传失账： 2 请点开始处理重新上传！", "下载失败： 0",
          ""}},
        // Pictures kept because their check could not be made, and those emptied as protected,
        // each counted on their own.
        {{6, 6, 0, 1, 2, 3},
         true,
         download_again,
         {"下载总数： 6",
          "成功下载： 6   其中上传失账： 1 请点开始处理重新上传！   其中未能检查保护： 2 "
          "张，已按未保护上传，请到图片空间查看！   其中有保护已置空： 3 张",
          "下载失败： 0", ""}},
        // The upload option read when the window is filled decides.
        {{5, 5, 0, 2}, false, download_again, {"下载总数： 5", "成功下载： 5", "下载失败： 0", ""}},
        // A failed save claims no success and says why the rows are all still listed.
        {{12, 9, 3, 0},
         false,
         delete_picture,
         {"下载总数： 12", "成功下载： 9", "下载失败： 3", kPackageNotSavedNote},
         true},
        {{4, 4, 0, 0},
         false,
         keep_address,
         {"下载总数： 4", "成功下载： 4", "下载失败： 0", kPackageNotSavedNote},
         true},
    };
    for (const Case& c : cases) {
        RunEnd end{RunEndKind::completed,
                   c.counts,
                   c.save_failed ? SaveResult(Failure{"磁盘已满"}) : SaveResult(SavedPackage{}),
                   {}};
        const CompletionTexts texts = completion_texts(end, c.uploading, c.policy);
        EXPECT_EQ(texts.total, c.texts.total);
        EXPECT_EQ(texts.done, c.texts.done);
        EXPECT_EQ(texts.failed, c.texts.failed);
        EXPECT_EQ(texts.note, c.texts.note);
    }
}

// A stopped run's failed count is 0: the note says how many rows failed and how many the stop left
// untaken, as the policy left them; a failed save says so instead.
TEST(CompletionTexts, AStopTellsTheFailedAndTheUntakenRows) {
    struct Case {
        StoppedRows rows;
        config::FailurePolicy policy;
        std::string note;
        bool save_failed = false;
    };
    using enum config::FailurePolicy;
    const Case cases[] = {
        {{1748, 40424},
         keep_address,
         "已停止：失败 1748 张，未处理 40424 张，都仍留在列表中，请再点开始处理继续！"},
        {{1748, 40424},
         none,
         "已停止：失败 1748 张，未处理 40424 张，都仍留在列表中，请再点开始处理继续！"},
        {{3, 7},
         delete_picture,
         "已停止：失败 3 张，已按搬家配置置空；未处理 7 张，仍留在列表中，请再点开始处理继续！"},
        {{3, 7},
         download_again,
         "已停止：失败 3 张，已按搬家配置置空；未处理 7 张，仍留在列表中，请再点开始处理继续！"},
        {{0, 7},
         delete_picture,
         "已停止：失败 0 张，未处理 7 张，都仍留在列表中，请再点开始处理继续！"},
        {{0, 0}, keep_address, ""},
        {{3, 7}, keep_address, kPackageNotSavedNote, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        RunEnd end{RunEndKind::stopped_and_saved,
                   {50000, 7828, 0, 0},
                   c.save_failed ? SaveResult(Failure{"磁盘已满"}) : SaveResult(SavedPackage{}),
                   {}};
        end.stopped_rows = c.rows;
        const CompletionTexts texts = completion_texts(end, false, c.policy);
        EXPECT_EQ(texts.total, "下载总数： 50000");
        EXPECT_EQ(texts.done, "成功下载： 7828");
        EXPECT_EQ(texts.failed, "下载失败： 0");
        EXPECT_EQ(texts.note, c.note);
    }
}

// Every kind of reason is said in Chinese around its detail, and a request that did not complete
// says whether it got no answer or one it could not use.
TEST(FailureReasons, EveryKindIsChineseAndARequestSaysWhatItGot) {
    for (int kind = 0; kind <= static_cast<int>(FailureKind::protection_not_checked); ++kind) {
        const std::string words = reason_words({static_cast<FailureKind>(kind), "细节"});
        EXPECT_EQ(test::english_word(words), "") << words;
    }
    EXPECT_EQ(reason_words({FailureKind::login_not_accepted, ""}),
              "图片空间不再接受这次登录，请重新登录");
    const std::pair<net::ReplyFailure, const char*> replies[] = {
        {net::ReplyFailure::bad_answer, "答复无法使用（细节）"},
        {net::ReplyFailure::certificate, "对方的证书不被信任（细节）"},
        {net::ReplyFailure::timed_out, "没有得到答复（细节）"},
        {net::ReplyFailure::no_connection, "没有得到答复（细节）"},
    };
    for (const auto& [failure, words] : replies) {
        net::HttpReply reply;
        reply.failure = failure;
        reply.error = "细节";
        EXPECT_EQ(reason_words(unanswered_reason(reply)), words);
    }
}

}  // namespace
}  // namespace picmove::engine
