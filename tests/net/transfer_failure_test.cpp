/*
 * Checks how the end of a transfer becomes a failure kind and a Chinese sentence. The first test
 * describes each end as plain data, passes it with one shared set of limits to transfer_failure
 * and compares both results, so no network is needed. The other two tests check on their own the
 * words for a libcurl code and the words for a size.
 */
#include "net/transfer_failure.h"

#include <gtest/gtest.h>

#include "support/seller_words.h"

namespace picmove::net {
namespace {

using namespace std::chrono_literals;

// How the end of a transfer is said: libcurl's codes with their number, the limits in their units.
TEST(TransferFailure, SaysHowATransferEndedInChinese) {
    // These numbers come back in the expected sentences: 50 * 1024 * 1024 bytes as 50 MB, 1024 as
    // 1 KB, then 10, 90 and 60 seconds. Change one here and the table must change with it.
    const TransferLimits limits{50 * 1024 * 1024, 1024, 10, 90s, 60s};
    TransferEnd connected;
    connected.connected = true;
    // The end is taken by value, so each row alters its own copy and connected stays as it is for
    // the rows after it. Rows that start from {} describe an end without a connection.
    const auto with = [](TransferEnd end, auto change) {
        change(end);
        return end;
    };
    // Status and code are the same for each of these redirects, so the location alone decides
    // between a non-HTTP target and a badly written address.
    const auto malformed_redirect = [&](std::string_view location) {
        TransferEnd end = connected;
        end.answered = true;
        end.status = 302;
        end.code = CURLE_URL_MALFORMAT;
        end.location = location;
        return end;
    };
    struct Case {
        const char* name;
        TransferEnd end;
        ReplyFailure kind;
        const char* words;
    };
    const Case cases[] = {
        {"refused", with(connected, [](auto& e) { e.code = CURLE_COULDNT_CONNECT; }),
         ReplyFailure::no_connection, "连不上服务器，错误 7"},
        {"no name", with({}, [](auto& e) { e.code = CURLE_COULDNT_RESOLVE_HOST; }),
         ReplyFailure::host_not_found, "主机名无法解析，错误 6"},
        {"cut", with(connected, [](auto& e) { e.code = CURLE_RECV_ERROR; }),
         ReplyFailure::no_connection, "接收答复时连接断了，错误 56"},
        {"certificate", with(connected, [](auto& e) { e.code = CURLE_PEER_FAILED_VERIFICATION; }),
         ReplyFailure::certificate, "对方的证书无法验证，错误 60"},
        {"weird", with(connected, [](auto& e) { e.code = CURLE_WEIRD_SERVER_REPLY; }),
         ReplyFailure::bad_answer, "服务器的答复无法识别，错误 8"},
        // One of the codes that only other protocols give.
        {"without words", with(connected, [](auto& e) { e.code = CURLE_TFTP_NOTFOUND; }),
         ReplyFailure::other, "错误 68"},
        {"stopped", with(connected, [](auto& e) { e.stopped = true; }), ReplyFailure::cancelled,
         "已停止"},
        {"two lengths", with(connected, [](auto& e) { e.fault = AnswerFault::two_lengths; }),
         ReplyFailure::bad_answer, "给出的长度有两个，互不相同"},
        {"too large", with(connected, [](auto& e) { e.code = CURLE_FILESIZE_EXCEEDED; }),
         ReplyFailure::too_large, "超过 50 MB"},
        {"too slow",
         with(connected,
              [](auto& e) {
                  // Having answered is all that separates this row from the silent one below,
                  // which has the same code and message.
                  e.answered = true;
                  e.code = CURLE_OPERATION_TIMEDOUT;
                  e.message = "Operation too slow. Less than 1024 bytes/sec transferred";
              }),
         ReplyFailure::too_slow, "每秒不到 1 KB，持续 10 秒"},
        {"silent",
         with(connected,
              [](auto& e) {
                  // Without an answer the low-speed message is not reported as slowness: the
                  // server was reached but sent nothing.
                  e.code = CURLE_OPERATION_TIMEDOUT;
                  e.message = "Operation too slow. Less than 1024 bytes/sec transferred";
              }),
         ReplyFailure::timed_out, "连接后一直没有数据"},
        {"silent then stalled", with(connected, [](auto& e) { e.stalled = true; }),
         ReplyFailure::timed_out, "连接后一直没有数据"},
        {"stalled",
         with(connected,
              [](auto& e) {
                  // No libcurl code is set here. The stalled flag is enough, and answered picks
                  // the 60-second sentence over the one for silence.
                  e.answered = true;
                  e.stalled = true;
              }),
         ReplyFailure::timed_out, "60 秒没有新的数据"},
        {"whole time",
         with(connected,
              [](auto& e) {
                  // The code is the one used for too slow, so only the message text tells the two
                  // apart.
                  e.answered = true;
                  e.code = CURLE_OPERATION_TIMEDOUT;
                  e.message = "Operation timed out after 90000 milliseconds";
              }),
         ReplyFailure::timed_out, "90 秒内没有收到完整的答复"},
        {"no connection in time", with({}, [](auto& e) { e.code = CURLE_OPERATION_TIMEDOUT; }),
         ReplyFailure::timed_out, "连接超时"},
        {"redirect elsewhere",
         with(connected,
              [](auto& e) {
                  // The last row has the same code but neither an answer nor a 302, and must be
                  // put down to a missing status line instead.
                  e.answered = true;
                  e.status = 302;
                  e.code = CURLE_UNSUPPORTED_PROTOCOL;
              }),
         ReplyFailure::bad_answer, "转向了非 HTTP 地址"},
        // A libcurl built for HTTP alone calls an address of another scheme malformed.
        {"redirect to a file where libcurl knows only HTTP",
         malformed_redirect("FILE:///C:/Windows/win.ini"), ReplyFailure::bad_answer,
         "转向了非 HTTP 地址"},
        {"redirect to a malformed web address", malformed_redirect("https://[::1/a.jpg"),
         ReplyFailure::other, "地址的写法有误，错误 3"},
        {"redirect to a malformed path", malformed_redirect("/a:b.jpg"), ReplyFailure::other,
         "地址的写法有误，错误 3"},
        {"no status line", with(connected, [](auto& e) { e.code = CURLE_UNSUPPORTED_PROTOCOL; }),
         ReplyFailure::bad_answer, "没有 HTTP 状态行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransferFailure failure = transfer_failure(c.end, limits);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.words, c.words);
    }
}

TEST(TransferFailure, NoCodeOfLibcurlIsSaidInEnglish) {
    // The loop runs over plain numbers up to and including CURL_LAST, so success, gaps in the
    // numbering and the end marker must also get Chinese words that finish with their number.
    for (int code = 0; code <= CURL_LAST; ++code) {
        const std::string words = curl_words(static_cast<CURLcode>(code));
        EXPECT_TRUE(words.ends_with("错误 " + std::to_string(code))) << words;
        EXPECT_EQ(test::english_word(words), "") << words;
    }
}

// Whole megabytes and kilobytes as such; any other size exactly, in bytes.
TEST(TransferFailure, SizesAreSaidInTheirUnits) {
    // 52428800 is 50 * 1048576 and 16384 is 16 * 1024. 1000 and 50000000 are not multiples of
    // 1024, so they stay in bytes.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {52428800, "50 MB"}, {16384, "16 KB"}, {1000, "1000 字节"}, {50000000, "50000000 字节"}};
    for (const auto& [bytes, words] : cases) {
        EXPECT_EQ(size_words(bytes), words) << bytes;
    }
}

}  // namespace
}  // namespace picmove::net
