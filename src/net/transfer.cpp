#include "net/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"
#include "net/cookie_store.h"
#include "net/curl_share.h"
#include "net/multi_pool.h"
#include "net/network.h"
#include "net/system_trust.h"
#include "net/transfer_failure.h"

namespace picmove::net {
namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for the connection may last before the stop flag and the stall limit are
// looked at again.
constexpr int kPollMilliseconds = 20;

struct Progress {
    CURL* easy = nullptr;
    const std::atomic<bool>* stop = nullptr;
    std::uint64_t most = 0;  // body bytes; 0: no limit
    bool too_large = false;
    char error[CURL_ERROR_SIZE] = {};
    bool connected = false;
    bool answered = false;  // a byte of the answer arrived
    long status = 0;        // of the last status line
    Clock::time_point last_activity = Clock::now();
    curl_off_t last_down = 0;
    curl_off_t last_up = 0;
    std::string body;
    std::string headers;
    std::string location;  // of the answer being read
    bool saw_set_cookie = false;
    // The requests ask for no content encoding unless their header lines do; libcurl decodes
    // none either way.
    bool refuses_encoding = false;
    std::optional<std::string> length;  // the Content-Length of the answer being read
    AnswerFault fault = AnswerFault::none;
    std::chrono::milliseconds whole_limit{0};
};

bool stop_requested(const Progress& progress) {
    return progress.stop && progress.stop->load();
}

// The room taken at once for an answer without a length: beyond it the body grows by doubling.
constexpr std::uint64_t kMostRoomWithoutLength = 64 * 1024 * 1024;

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* progress = static_cast<Progress*>(user);
    progress->answered = true;
    std::string& body = progress->body;
    const std::uint64_t needed = std::uint64_t{body.size()} + size * count;
    if (progress->most != 0 && needed > progress->most) {
        progress->too_large = true;
        return 0;  // less than was given ends the transfer
    }
    try {
        if (progress->most != 0) {
            // The body's room is taken at once, so that it is never copied while it grows: the
            // announced length, or without one the limit itself, up to a bound. Untouched room
            // costs address space only, and a block this large goes back to the system when the
            // answer is done with; grown step by step, the freed steps stayed in the heap, several
            // hundred megabytes with five workers on long answers without a length.
            if (body.empty()) {
                curl_off_t announced = -1;
                const bool has_length =
                    curl_easy_getinfo(progress->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                                      &announced) == CURLE_OK &&
                    announced > 0;
                const std::uint64_t room =
                    has_length ? std::min(static_cast<std::uint64_t>(announced), progress->most)
                               : std::min(progress->most, kMostRoomWithoutLength);
                body.reserve(static_cast<std::size_t>(std::max(needed, room)));
            }
            if (needed > body.capacity()) {
                body.reserve(static_cast<std::size_t>(std::min(
                    progress->most, std::max(needed, 2 * std::uint64_t{body.capacity()}))));
            }
        }
        body.append(data, size * count);
    } catch (const std::exception&) {
        // A limit set beyond the memory (bad_alloc, length_error): the answer fails as one too
        // large, since nothing may be thrown through libcurl's frames.
        progress->too_large = true;
        return 0;
    }
    return size * count;
}

long as_long(std::uint64_t value) {
    return static_cast<long>(std::min<std::uint64_t>(value, LONG_MAX));
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Whether a header line leaves the answer's body in doubt: a Content-Length that differs from
// one before it (libcurl takes the last, a proxy may take the first: which bytes are the
// picture is anyone's guess), or an encoding that was not asked for, whose bytes would be
// stored as the picture. The fault says which.
bool refuse_header(std::string_view line, Progress& progress) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view name = line.substr(0, colon);
    const bool length = base::equals_folded(name, "Content-Length");
    if (!length && !(progress.refuses_encoding && base::equals_folded(name, "Content-Encoding"))) {
        return false;
    }
    for (const std::string& item : base::split(line.substr(colon + 1), ",")) {
        const std::string_view value = trimmed(item);
        if (length) {
            if (progress.length && *progress.length != value) {
                progress.fault = AnswerFault::two_lengths;
                return true;
            }
            progress.length = std::string(value);
        } else if (!value.empty() && !base::equals_folded(value, "identity")) {
            progress.fault = AnswerFault::unasked_encoding;
            return true;
        }
    }
    return false;
}

// Keeps only the header block of the last answer: redirects and interim answers each start a
// new block with their status line.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* progress = static_cast<Progress*>(user);
    const std::string_view line(data, size * count);
    progress->answered = true;
    if (line.starts_with("HTTP/")) {
        progress->headers.clear();
        progress->length.reset();
        progress->location.clear();
        const std::size_t space = line.find(' ');
        progress->status =
            space == std::string_view::npos
                ? 0
                : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    }
    if (refuse_header(line, *progress)) {
        return 0;  // less than was given ends the transfer, and its connection with it
    }
    if (line.size() > 9 && curl_strnequal(line.data(), "location:", 9)) {
        const std::string_view value = line.substr(9);
        const std::size_t start = std::min(value.find_first_not_of(" \t"), value.size());
        progress->location = value.substr(start, value.find_first_of("\r\n") - start);
    }
    if (line.size() > 11 && curl_strnequal(line.data(), "set-cookie:", 11)) {
        progress->saw_set_cookie = true;
    }
    progress->headers.append(line);
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* progress = static_cast<Progress*>(user);
    if (down != progress->last_down || up != progress->last_up) {
        progress->last_down = down;
        progress->last_up = up;
        progress->last_activity = Clock::now();
    }
    return stop_requested(*progress) ? 1 : 0;
}

int on_connected(void* user, char*, char*, int, int) {
    auto* progress = static_cast<Progress*>(user);
    progress->connected = true;
    progress->last_activity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

using SlistHandle = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void set_options(CURL* easy, Network& network, const TransferSpec& spec, Progress& progress,
                 curl_slist* headers) {
    curl_easy_setopt(easy, CURLOPT_URL, spec.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, network.share().handle());
    if (!network.settings().reuse_connections) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!network.settings().ca_bundle.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, network.settings().ca_bundle.c_str());
    } else if (const long options = system_trust_ssl_options(); options != 0) {
        curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, options);
    }

    if (spec.no_answer_body) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (spec.send_body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(spec.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, spec.body.data());
    }
    // A method libcurl would choose by itself is left to it, so that a POST answered by a
    // redirect goes on as a GET, as in a browser.
    const bool libcurl_method = (spec.method == "GET" && !spec.send_body) ||
                                (spec.method == "POST" && spec.send_body) ||
                                (spec.method == "HEAD" && spec.no_answer_body);
    if (!libcurl_method) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!spec.user_agent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, spec.user_agent.c_str());
    }
    if (spec.use_cookie_store) {
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    if (!spec.cookie.empty()) {
        curl_easy_setopt(easy, CURLOPT_COOKIE, spec.cookie.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, spec.follow_redirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);

    curl_easy_setopt(easy, CURLOPT_PROXY, spec.proxy.c_str());
    if (!spec.proxy.empty() && !spec.proxy_user.empty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, spec.proxy_user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, spec.proxy_password.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    if (!spec.user.empty()) {
        // Sent only when the server asks for them, as WinINet did with the connection's user.
        curl_easy_setopt(easy, CURLOPT_USERNAME, spec.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, spec.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }

    if (progress.whole_limit.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(progress.whole_limit.count()));
    }
    if (spec.connect_limit.count() > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(spec.connect_limit.count()));
    }

    const NetworkSettings& limits = network.settings();
    if (limits.max_body_size != 0 && !spec.no_answer_body) {
        // An answer that announces a larger body is refused before any of it is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::uint64_t>(
                             limits.max_body_size, std::numeric_limits<curl_off_t>::max())));
    }
    if (limits.low_speed_limit != 0 && limits.low_speed_time != 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, as_long(limits.low_speed_limit));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, as_long(limits.low_speed_time));
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, progress.error);

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &progress);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &progress);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &on_connected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &progress);
}

// Runs the exchange in small steps; the end says the libcurl result, or that the stop flag or
// the stall limit ended it.
void drive(CURLM* multi, CURL* easy, const TransferSpec& spec, Progress& progress,
           TransferEnd& end) {
    curl_multi_add_handle(multi, easy);
    for (;;) {
        if (stop_requested(progress)) {
            end.stopped = true;
            break;
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        if (running == 0) {
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    end.code = message->data.result;
                }
            }
            break;
        }
        if (spec.stall_limit.count() > 0 && progress.connected &&
            Clock::now() - progress.last_activity > spec.stall_limit) {
            end.stalled = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
}

// The shorter of the request's own limit on the whole exchange and the network's; zero: none.
std::chrono::milliseconds whole_limit(const TransferSpec& spec, const NetworkSettings& limits) {
    // Beyond a year a limit is none in practice, and the milliseconds stay far from overflow.
    constexpr std::uint64_t kMostSeconds = 365ULL * 24 * 60 * 60;
    const std::chrono::milliseconds network_limit =
        std::chrono::seconds(std::min(limits.max_transfer_time, kMostSeconds));
    if (spec.total_limit.count() <= 0) {
        return network_limit;
    }
    if (network_limit.count() == 0) {
        return spec.total_limit;
    }
    return std::min(spec.total_limit, network_limit);
}

}  // namespace

std::vector<std::string> header_lines(std::string_view header_text) {
    std::vector<std::string> lines;
    for (auto& line : base::split(header_text, "\r\n")) {
        if (line.empty()) {
            continue;
        }
        if (line.back() == ':') {
            line.back() = ';';
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

TransferResult run_transfer(Network& network, const TransferSpec& spec) {
    TransferResult result;
    Progress progress;
    progress.stop = spec.stop;
    progress.most = spec.no_answer_body ? 0 : network.settings().max_body_size;
    progress.whole_limit = whole_limit(spec, network.settings());
    progress.refuses_encoding =
        !spec.no_answer_body &&
        std::none_of(spec.header_lines.begin(), spec.header_lines.end(), [](const auto& line) {
            return line.size() > 16 && base::equals_folded(line.substr(0, 16), "Accept-Encoding:");
        });

    curl_slist* list = nullptr;
    for (const auto& line : spec.header_lines) {
        list = curl_slist_append(list, line.c_str());
    }
    // libcurl would ask large bodies for "100-continue" first; the peers never saw that.
    list = curl_slist_append(list, "Expect:");
    SlistHandle headers(list, &curl_slist_free_all);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    progress.easy = easy.get();
    set_options(easy.get(), network, spec, progress, headers.get());

    CURLM* multi = network.multi_pool().acquire();
    TransferEnd end;
    drive(multi, easy.get(), spec, progress, end);
    network.multi_pool().release(multi);

    if (spec.use_cookie_store && progress.saw_set_cookie) {
        // Cookies that cannot reach the jar still serve this process.
        static_cast<void>(network.cookie_store().save());
    }
    end.message = progress.error;
    end.too_large = progress.too_large;
    end.fault = progress.fault;
    end.connected = progress.connected;
    end.answered = progress.answered;
    end.status = progress.status;
    end.location = progress.location;
    if (end.stopped || end.stalled || end.fault != AnswerFault::none || end.code != CURLE_OK) {
        const NetworkSettings& settings = network.settings();
        TransferFailure failure = transfer_failure(
            end, {settings.max_body_size, settings.low_speed_limit, settings.low_speed_time,
                  progress.whole_limit, spec.stall_limit});
        result.error = std::move(failure.words);
        result.failure = failure.kind;
        return result;
    }
    result.completed = true;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
    if (char* final_address = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &final_address) == CURLE_OK &&
        final_address != nullptr) {
        result.final_address = final_address;
    }
    // An answer far shorter than the room taken for it gives the room back; the copy is at most
    // half of that room.
    if (progress.body.capacity() / 2 > progress.body.size()) {
        progress.body.shrink_to_fit();
    }
    result.body = std::move(progress.body);
    result.headers = std::move(progress.headers);
    return result;
}

HttpReply reply_of(TransferResult result) {
    HttpReply reply;
    reply.completed = result.completed;
    reply.error = std::move(result.error);
    reply.failure = result.failure;
    if (result.completed) {
        reply.final_address = std::move(result.final_address);
        reply.status = result.status;
        reply.body = std::move(result.body);
        reply.headers = std::move(result.headers);
    }
    return reply;
}

}  // namespace picmove::net
