/*
 * Runs an HTTPS server on the loopback address that plays the seller's site: login, picture
 * folders, uploads, publishing form, picture check and deletes, with its state in memory. GET and
 * POST requests go through Impl::answer, which counts them, waits out the set delay and lets serve
 * choose a handler by path. One mutex guards the state shared by the server's threads and the
 * test's calls. Answers can be held on a condition variable until the test releases them or the
 * simulator is destroyed.
 */
#include "support/marketplace_simulator.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace picmove::test {

namespace {

// In multipart bodies a delimiter line is the boundary with two hyphens in front, so this has two
// more than the boundary named in kUploadType. Change the two together.
constexpr std::string_view kDelimiter = "-----------------------------7e137ad17047c";
constexpr std::string_view kUploadType =
    "multipart/form-data; boundary=---------------------------7e137ad17047c";
constexpr std::string_view kSentType = "X-Sent-Content-Type";
constexpr std::string_view kSessionCookie = "cookie2";
constexpr std::string_view kTokenCookie = "_tb_token_";
constexpr std::string_view kUserCookie = "unb";
constexpr std::string_view kItemId = "520013579";

// The exact bytes expected before the picture: an empty "name" field, then the header of the
// "file" part. upload compares them byte for byte, so the order of fields and the line breaks
// count.
std::string upload_head() {
    return "\r\n" + std::string(kDelimiter) +
           "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n\r\n" +
           std::string(kDelimiter) +
           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"123.jpg\"\r\n"
           "Content-Type: image/jpeg\r\n\r\n";
}

// The line break in front belongs to the closing delimiter and not to the picture, so upload cuts
// it off with the rest.
std::string upload_tail() {
    return "\r\n" + std::string(kDelimiter) + "--\r\n";
}

// The value of one cookie in a Cookie line; empty when it is not there.
std::string cookie_value(std::string_view line, std::string_view name) {
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') {
            ++at;
        }
        // The min turns "no semicolon" into the end of the line, so the last pair needs no special
        // case. In "unb=1; cookie2=S1" the first pair ends at 5, the search goes on at 6, skips
        // the space and finds cookie2 with the value S1.
        const std::size_t end = std::min(line.find(';', at), line.size());
        const std::string_view pair = line.substr(at, end - at);
        // The character after the name has to be the equals sign; otherwise a search for cookie2
        // would also accept cookie22=x.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        at = end + 1;
    }
    return {};
}

std::string file_name_of(std::string_view address) {
    // An address without a slash is taken as a file name already and comes back whole.
    const std::size_t slash = address.rfind('/');
    return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

// A picture address keeps its file name when the client sends it on; the check asks by it.
std::string picture_file_name(std::string_view file_id) {
    // The id 9001 gives O1CN019001_!!2200.jpg. Uploads and mark_protected both build names here,
    // so a picture marked by its id matches the name it was stored under.
    return "O1CN01" + std::string(file_id) + "_!!2200.jpg";
}

// Answers of one kind that wait for their release once the first few have gone out.
struct AnswerHold {
    std::optional<std::size_t> answered_first;  // nothing: none is held
    bool released = false;

    // Whether the answer of a request of this kind that has just come is held.
    bool takes() {
        // Call this once for a request, since it uses up the allowance. With answered_first at 2,
        // the first two calls count it down to 0 and return false; the third and later ones return
        // true until the release.
        if (!answered_first || released) {
            return false;
        }
        if (*answered_first == 0) {
            return true;
        }
        --*answered_first;
        return false;
    }
};

}  // namespace

// The handlers keep a plain pointer to this object, so it has to stay at one address and outlive
// the server's thread. The port is written before that thread starts and is read without the lock;
// the helpers below that read or change the other state expect the caller to hold the mutex.
struct MarketplaceSimulator::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::vector<SimulatedFolder> folders;
    // Protection is kept by file name, which is what the check asks about. protected_pictures
    // holds picture bytes instead, and upload turns a match into a name here once the new file has
    // one.
    std::set<std::string> protected_names;
    std::set<std::string> protected_pictures;
    std::set<std::string> refused_pictures;
    std::map<std::string, std::string> sessions;      // session cookie: account
    std::map<std::string, std::string> user_numbers;  // account: unb value
    std::size_t sessions_made = 0;
    bool expired = false;
    bool empty = false;
    CheckTrouble check_trouble = CheckTrouble::none;
    bool form_failing = false;
    // Unset, an upload is answered with its real address; an empty string makes the answer leave
    // out both url and fileName; other text is sent as the url in place of the address.
    std::optional<std::string> answered_url;
    std::optional<std::size_t> uploads_until_expiry;
    AnswerHold upload_hold;
    AnswerHold ended_login_page_hold;
    bool stopping = false;
    std::condition_variable held_let_go;
    std::chrono::milliseconds delay{0};
    std::map<std::string, std::string> stored;        // picture file name: bytes
    std::map<std::string, StoredUpload> uploads;      // by file id
    std::map<std::string, std::size_t> times_stored;  // picture bytes: uploads that stored them
    std::vector<std::string> deleted;
    SimulatorCounters counters;
    std::size_t next_id = 9001;

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // The seller of the request's login; empty when no login counts.
    std::string account_of(const httplib::Request& request) const {
        // The expired flag overrides the sessions without erasing them, so the same cookies count
        // again when it is cleared. A missing cookie gives an empty key, which new_login never
        // creates.
        const auto found =
            sessions.find(cookie_value(request.get_header_value("Cookie"), kSessionCookie));
        return expired || found == sessions.end() ? std::string() : found->second;
    }

    bool logged_in(const httplib::Request& request) const { return !account_of(request).empty(); }

    void answer(const httplib::Request& request, httplib::Response& response,
                const std::string& body) {
        std::chrono::milliseconds wait{0};
        {
            // Counting comes before the delay and before a possible hold, so a test can see in the
            // counters that a request has arrived while its answer is still outstanding.
            const std::lock_guard lock(mutex);
            wait = delay;
            count(request);
        }
        // The wait is outside the lock, so that slow answers still overlap.
        std::this_thread::sleep_for(wait);
        std::unique_lock lock(mutex);
        // An empty answer leaves before serve and before the hold is asked: the request is
        // counted, but it stores nothing and does not use up a hold's allowance.
        if (empty) {
            response.set_content("", "text/html");
            return;
        }
        // Whether to hold is settled before serving, while the login still stands as the request
        // found it.
        AnswerHold* hold = hold_of(request);
        const bool held = hold != nullptr && hold->takes();
        serve(request, response, body);
        // The request has been served by now, so a held upload is already stored and visible to
        // the test; just its answer is late. The wait gives up the mutex, which lets other
        // requests and the test's calls go on meanwhile. An answer that is not held passes at
        // once, without looking at the hold pointer, which may be null.
        held_let_go.wait(lock, [&] { return !held || hold->released || stopping; });
    }

    AnswerHold* hold_of(const httplib::Request& request) {
        if (request.path == "//api/upload.api") {
            return &upload_hold;
        }
        // A manager page asked for with a valid login is never held, so a test can keep old
        // sessions waiting while a new one gets its folders.
        if (request.path == "/redaction/manager.htm" && !logged_in(request)) {
            return &ended_login_page_hold;
        }
        return nullptr;
    }

    // A number starts a hold that lets that many answers out first; nullopt ends it.
    void hold(AnswerHold& which, std::optional<std::size_t> answered_first) {
        {
            const std::lock_guard lock(mutex);
            which.answered_first = answered_first;
            which.released = !answered_first;
        }
        // Both kinds of hold share the condition variable, so all waiters are woken and each looks
        // at its own hold again.
        held_let_go.notify_all();
    }

    // The path alone decides, whatever the method and outcome: showing the login form counts as a
    // login, and a refused upload counts as an upload. A picture request with a Range header
    // raises both picture_fetches and short_fetches.
    void count(const httplib::Request& request) {
        const std::string& path = request.path;
        if (path == "/member/login.jhtml") {
            ++counters.logins;
        } else if (path == "/redaction/manager.htm") {
            ++counters.manager_pages;
        } else if (path == "//api/upload.api" || path == "/api/upload.api") {
            ++counters.uploads;
        } else if (path.rfind("/img/", 0) == 0) {
            ++counters.picture_fetches;
            if (request.has_header("Range")) {
                ++counters.short_fetches;
            }
        } else if (path == "/auction/publish/publish.htm") {
            ++counters.publishing_forms;
        } else if (path == "/auction/container/get_data.htm") {
            ++counters.checks;
        } else if (path == "/redaction/redaction/json.json") {
            ++counters.deletes;
        }
    }

    void serve(const httplib::Request& request, httplib::Response& response,
               const std::string& body) {
        const std::string& path = request.path;
        if (path == "/member/login.jhtml") {
            login(request, response, body);
        } else if (path == "/redaction/manager.htm") {
            manager_page(request, response);
        } else if (path == "//api/upload.api" && request.method == "POST") {
            upload(request, response, body);
        } else if (path.rfind("/img/", 0) == 0) {
            // The 5 is the length of "/img/"; what remains is the file name that upload stored the
            // picture under. Fetching needs no login.
            const auto found = stored.find(path.substr(5));
            if (found == stored.end()) {
                response.status = 404;
                return;
            }
            picture(request, response, found->second);
        } else if (path == "/auction/publish/publish.htm" && request.method == "POST") {
            // Tokens such as TS1 are made of letters and digits, which form encoding leaves alone,
            // so a plain search of the raw body is enough to find the one the form sent back.
            if (form_failing || !logged_in(request) ||
                body.find(cookie_value(request.get_header_value("Cookie"), kTokenCookie)) ==
                    std::string::npos) {
                response.set_content("<html>login</html>", "text/html");
                return;
            }
            // The item number reaches the client inside this script's address, and check answers
            // with an error result for a different one.
            response.set_content("<script>location.href='/auction/publish/edit.htm?itemId=" +
                                     std::string(kItemId) + "&catId=50010850'</script>",
                                 "text/html");
        } else if (path == "/auction/container/get_data.htm" && request.method == "POST") {
            check(request, response, body);
        } else if (path == "/redaction/redaction/json.json" &&
                   request.get_param_value("cmd") == "json_batch_delete") {
            if (!logged_in(request)) {
                response.set_content(R"({"success":false})", "application/json");
                return;
            }
            // The ids are kept as one string just as they were sent, one entry for a request. The
            // pictures themselves stay stored and can still be fetched.
            deleted.push_back(request.get_param_value("file_ids"));
            response.set_content(R"({"success":true})", "application/json");
        } else {
            response.status = 404;
        }
    }

    // A stored picture, or the bytes of it that a "bytes=FIRST-LAST" or "bytes=FIRST-" range
    // asks for; a range of any other form is ignored, as an image host ignores it.
    static void picture(const httplib::Request& request, httplib::Response& response,
                        const std::string& bytes) {
        const std::string range = request.get_header_value("Range");
        std::size_t first = 0;
        std::size_t last = 0;
        char dash = 0;
        char after = 0;
        // The extra %c at the end catches trailing text: "bytes=0-99" converts three values and is
        // accepted, "bytes=0-99x" converts four and is not. Without a Range header nothing
        // converts, and the whole picture goes out.
        const bool closed =
            std::sscanf(range.c_str(), "bytes=%zu%c%zu%c", &first, &dash, &last, &after) == 3 &&
            dash == '-' && first <= last;
        const bool open = !closed &&
                          std::sscanf(range.c_str(), "bytes=%zu%c%c", &first, &dash, &after) == 2 &&
                          dash == '-';
        if (!closed && !open) {
            response.set_content(bytes, "image/jpeg");
            return;
        }
        if (first >= bytes.size()) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
            return;
        }
        // An end beyond the picture is cut to its last byte: of 1000 bytes, "bytes=900-5000" sends
        // the 100 bytes 900 to 999.
        last = closed ? std::min(last, bytes.size() - 1) : bytes.size() - 1;
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                 std::to_string(last) + "/" +
                                                 std::to_string(bytes.size()));
        response.set_content(bytes.substr(first, last - first + 1), "image/jpeg");
    }

    void login(const httplib::Request& request, httplib::Response& response,
               const std::string& body) {
        if (request.method != "POST") {
            response.set_content(
                "<html><head><title>会员登录</title></head><body><h3>会员登录（模拟）</h3>"
                "<form method=\"post\" action=\"/member/login.jhtml\">"
                "<p>账户名 <input name=\"TPL_username\"></p>"
                "<p>密　码 <input name=\"TPL_password\" type=\"password\"></p>"
                "<button type=\"submit\">登录</button></form></body></html>",
                "text/html; charset=utf-8");
            return;
        }
        // The handler for POST takes the body through a content reader, so httplib has not parsed
        // the form fields and it is done here. The password is not looked at, and a missing or
        // empty name logs in the default account.
        httplib::Params form;
        httplib::detail::parse_query_text(body, form);
        const auto name = form.find("TPL_username");
        const std::string account = name == form.end() ? std::string() : name->second;
        for (const std::string& cookie :
             new_login(account.empty() ? std::string(kDefaultAccount) : account, "")) {
            // httplib adds a header line for each call and does not replace the earlier one, so
            // the three cookies go out separately.
            response.set_header("Set-Cookie", cookie);
        }
        const std::string onward = request.get_param_value("redirectURL");
        response.set_redirect(onward.empty() ? "https://" + host() + "/redaction/manager.htm"
                                             : onward);
    }

    // The Set-Cookie values of a new session of this seller; lasting (an attribute) makes them
    // outlive the browser. A seller keeps its user number from one login to the next.
    std::vector<std::string> new_login(const std::string& account, const std::string& lasting) {
        // The first login gets session S1 and token TS1, the next S2 and TS2; earlier sessions
        // stay valid beside it. The first seller is numbered 2200000001 and the second 2200000002.
        const std::string session = "S" + std::to_string(++sessions_made);
        sessions[session] = account;
        auto number = user_numbers.find(account);
        if (number == user_numbers.end()) {
            number = user_numbers.emplace(account, std::to_string(2200000001 + user_numbers.size()))
                         .first;
        }
        return {
            std::string(kSessionCookie) + "=" + session + "; Path=/; Secure; HttpOnly" + lasting,
            std::string(kTokenCookie) + "=T" + session + "; Path=/" + lasting,
            std::string(kUserCookie) + "=" + number->second + "; Path=/" + lasting};
    }

    void manager_page(const httplib::Request& request, httplib::Response& response) {
        // An ended login is answered with status 200 and a login page, not with an error status,
        // so the client has to tell it from the content.
        if (!logged_in(request)) {
            response.set_content("<html>login</html>", "text/html");
            return;
        }
        std::string list;
        std::string shown;
        for (const auto& folder : folders) {
            list += std::string(list.empty() ? "" : ",") + R"({"name":")" + folder.name +
                    R"(","id":")" + folder.id + R"(","type":"0"})";
            shown += "<li>" + folder.name + "</li>";
        }
        // The folders as the seller sees them, and as the page's script carries them.
        response.set_content(
            "<html><head><title>图片空间</title></head><body><h3>图片空间（模拟）"
            "</h3><ul>" +
                shown + "</ul><script>var dirs=[" + list + "];</script></body></html>",
            "text/html; charset=utf-8");
    }

    // The login is checked first, then the form of the body, then the refusal list. A request
    // turned away at one of these steps uses no file id and does not count towards
    // uploads_until_expiry.
    void upload(const httplib::Request& request, httplib::Response& response,
                const std::string& body) {
        const std::string head = upload_head();
        const std::string tail = upload_tail();
        const std::string account = account_of(request);
        if (account.empty()) {
            response.set_content(R"({"success":false,"message":"login"})", "application/json");
            return;
        }
        // The size test has to come before the comparisons: it keeps the subtraction for the tail
        // from wrapping below zero and stops head and tail from sharing bytes. A body of exactly
        // head and tail is accepted as an empty picture.
        if (request.get_header_value(std::string(kSentType)) != kUploadType ||
            body.size() < head.size() + tail.size() || body.compare(0, head.size(), head) != 0 ||
            body.compare(body.size() - tail.size(), tail.size(), tail) != 0) {
            response.status = 400;
            response.set_content(R"({"success":false,"message":"bad body"})", "application/json");
            return;
        }
        const std::string picture =
            body.substr(head.size(), body.size() - head.size() - tail.size());
        if (refused_pictures.count(picture) != 0) {
            response.set_content(R"({"success":false,"message":"refused"})", "application/json");
            return;
        }
        const std::string file_id = std::to_string(next_id++);
        const std::string name = picture_file_name(file_id);
        if (protected_pictures.count(picture) != 0) {
            protected_names.insert(name);
        }
        // The picture is kept twice: by file name for fetches, and by file id with its request
        // parameters for the test. The same bytes sent twice get two ids and two names, while
        // times_stored reaches 2 for them.
        stored[name] = picture;
        ++times_stored[picture];
        const std::string address = "https://" + host() + "/img/" + name;
        uploads[file_id] = {picture,
                            address,
                            request.get_param_value("folderId"),
                            request.get_param_value("isPublic"),
                            request.get_param_value("watermark"),
                            account};
        // With 2 set, the second stored upload ends the sessions but is itself still answered as a
        // success; the next request with the old cookies finds no login. User numbers are kept, so
        // a seller who logs in again has the same one.
        if (uploads_until_expiry && --*uploads_until_expiry == 0) {
            // Those logins end; a new one counts again.
            uploads_until_expiry.reset();
            sessions.clear();
        }
        const std::string url = answered_url.value_or(address);
        response.set_content(
            R"({"success":true,"fileId":")" + file_id + R"(","folderId":")" +
                request.get_param_value("folderId") + R"(","size":")" +
                std::to_string(picture.size()) + R"(","pix":"0x0")" +
                (url.empty() ? "" : R"(,"url":")" + url + R"(","fileName":"123.jpg")") + "}",
            "application/json");
    }

    // The order of the tests decides which trouble shows: a server error comes even without a
    // login, while busy and empty_object need one and otherwise give way to the login page.
    void check(const httplib::Request& request, httplib::Response& response,
               const std::string& body) {
        if (check_trouble == CheckTrouble::server_error) {
            response.status = 500;
            response.set_content("error", "text/plain");
            return;
        }
        if (!logged_in(request) || check_trouble == CheckTrouble::login_page) {
            response.set_content("<html>login</html>", "text/html");
            return;
        }
        if (check_trouble == CheckTrouble::busy) {
            response.set_content(R"({"success":false,"message":"系统繁忙，请稍后再试"})",
                                 "application/json");
            return;
        }
        if (check_trouble == CheckTrouble::empty_object) {
            response.set_content("{}", "application/json");
            return;
        }
        httplib::Params params;
        httplib::detail::parse_query_text(body, params);
        const auto pic = params.find("pic");
        const auto item = params.find("itemId");
        if (pic == params.end() || item == params.end() || item->second != kItemId) {
            response.set_content(R"({"imgProtect":{"result":"error"}})", "application/json");
            return;
        }
        // The pic parameter has to be the bare file name, since that is how protected names are
        // stored. A name that was never uploaded passes.
        const bool blocked = protected_names.count(pic->second) != 0;
        response.set_content(
            blocked ? R"({"imgProtect":{"result":"fail"}})" : R"({"imgProtect":{"result":"pass"}})",
            "application/json");
    }
};

MarketplaceSimulator::MarketplaceSimulator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

MarketplaceSimulator::~MarketplaceSimulator() {
    {
        // The flag is set under the lock so that a handler about to wait cannot miss it. Held
        // answers have to be let go before the server stops, because the join below waits for the
        // server to finish its running handlers.
        const std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->held_let_go.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

// Binds first, so that the port is known, and then listens on a thread of its own. The result is
// null when no port could be bound.
std::unique_ptr<MarketplaceSimulator> MarketplaceSimulator::start(const TlsIdentity& identity) {
    const LoadedIdentity loaded = load_identity(identity);
    auto impl = std::make_unique<Impl>();
    impl->server =
        std::make_unique<httplib::SSLServer>(loaded.certificate.get(), loaded.key.get(), nullptr);
    httplib::SSLServer& server = *impl->server;
    // A held or delayed answer occupies its pool thread, so these eight threads limit how many
    // requests can overlap.
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    server.set_tcp_nodelay(true);
    // Moving the unique_ptr into the simulator at the end does not move the Impl, so this pointer
    // stays good in the handlers.
    Impl* raw = impl.get();
    server.Get(".*", [raw](const httplib::Request& request, httplib::Response& response) {
        raw->answer(request, response, {});
    });
    // The upload's body is checked as it came, and httplib's multipart parser would consume it
    // before a handler sees it: the type is set aside under another name first. The pictures cut
    // their own ranges: httplib would cut them again, and it names a range past the end of a
    // picture by the end asked for, not the picture's. The request is the server's own, not a
    // constant, so the casts are sound.
    server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        const_cast<httplib::Ranges&>(request.ranges).clear();
        auto& headers = const_cast<httplib::Headers&>(request.headers);
        const auto type = headers.find("Content-Type");
        if (type != headers.end()) {
            headers.emplace(std::string(kSentType), type->second);
            headers.erase(type);
        }
        // Unhandled sends the request on to the Get and Post handlers; this step just prepares its
        // headers and ranges.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post(".*", [raw](const httplib::Request& request, httplib::Response& response,
                            const httplib::ContentReader& reader) {
        std::string body;
        reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return true;
        });
        raw->answer(request, response, body);
    });
    // The system picks a free port, so several simulators can run side by side.
    impl->port = server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0) {
        return nullptr;
    }
    impl->thread = std::thread([&server] { server.listen_after_bind(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for the server to report that it is running, for at most five seconds, so that a
    // test's first request does not come too early.
    while (!server.is_running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::unique_ptr<MarketplaceSimulator>(new MarketplaceSimulator(std::move(impl)));
}

int MarketplaceSimulator::port() const {
    return impl_->port;
}

std::string MarketplaceSimulator::host() const {
    return impl_->host();
}

std::string MarketplaceSimulator::url(std::string_view path) const {
    // The path has to bring its own leading slash.
    return "https://" + host() + std::string(path);
}

std::vector<std::string> MarketplaceSimulator::lasting_login(std::string_view account) {
    const std::lock_guard lock(impl_->mutex);
    // Makes a session directly, with no request, so the login counter does not move. The strings
    // are Set-Cookie values, attributes included, that last an hour.
    return impl_->new_login(std::string(account), "; Max-Age=3600");
}

void MarketplaceSimulator::set_folders(std::vector<SimulatedFolder> folders) {
    const std::lock_guard lock(impl_->mutex);
    impl_->folders = std::move(folders);
}

void MarketplaceSimulator::mark_protected(std::string_view address_or_file_id) {
    const std::lock_guard lock(impl_->mutex);
    // A slash tells the two forms apart: "9001" is turned into its file name, while an address is
    // cut down to what follows its last slash. The picture need not be uploaded yet.
    impl_->protected_names.insert(address_or_file_id.find('/') == std::string_view::npos
                                      ? picture_file_name(address_or_file_id)
                                      : file_name_of(address_or_file_id));
}

void MarketplaceSimulator::protect_uploads_of(std::string_view picture) {
    const std::lock_guard lock(impl_->mutex);
    // The bytes are compared when an upload arrives, so pictures stored earlier are not affected;
    // mark_protected is the call for those.
    impl_->protected_pictures.emplace(picture);
}

void MarketplaceSimulator::refuse_uploads_of(std::string_view picture) {
    const std::lock_guard lock(impl_->mutex);
    impl_->refused_pictures.emplace(picture);
}

void MarketplaceSimulator::set_session_expired(bool expired) {
    const std::lock_guard lock(impl_->mutex);
    impl_->expired = expired;
}

void MarketplaceSimulator::set_empty_answers(bool empty) {
    const std::lock_guard lock(impl_->mutex);
    impl_->empty = empty;
}

void MarketplaceSimulator::set_answer_delay(std::chrono::milliseconds delay) {
    const std::lock_guard lock(impl_->mutex);
    impl_->delay = delay;
}

void MarketplaceSimulator::set_check_trouble(CheckTrouble trouble) {
    const std::lock_guard lock(impl_->mutex);
    impl_->check_trouble = trouble;
}

void MarketplaceSimulator::set_form_failing(bool failing) {
    const std::lock_guard lock(impl_->mutex);
    impl_->form_failing = failing;
}

void MarketplaceSimulator::set_answered_url(std::optional<std::string> url) {
    const std::lock_guard lock(impl_->mutex);
    impl_->answered_url = std::move(url);
}

void MarketplaceSimulator::expire_session_after(std::size_t uploads) {
    const std::lock_guard lock(impl_->mutex);
    // Zero ends the present logins at once and drops a countdown still running. Unlike
    // set_session_expired, the sessions are erased and their cookies do not come back to life, but
    // a new login works.
    if (uploads == 0) {
        impl_->sessions.clear();
        impl_->uploads_until_expiry.reset();
        return;
    }
    impl_->uploads_until_expiry = uploads;
}

void MarketplaceSimulator::hold_uploads_after(std::size_t answered) {
    impl_->hold(impl_->upload_hold, answered);
}

void MarketplaceSimulator::release_uploads() {
    // Answers already waiting go out, and later uploads are no longer held until
    // hold_uploads_after is called again.
    impl_->hold(impl_->upload_hold, std::nullopt);
}

void MarketplaceSimulator::hold_ended_login_pages_after(std::size_t answered) {
    impl_->hold(impl_->ended_login_page_hold, answered);
}

void MarketplaceSimulator::release_ended_login_pages() {
    impl_->hold(impl_->ended_login_page_hold, std::nullopt);
}

void MarketplaceSimulator::forget_upload(std::string_view file_id) {
    const std::lock_guard lock(impl_->mutex);
    const auto found = impl_->uploads.find(std::string(file_id));
    if (found == impl_->uploads.end()) {
        return;
    }
    // The file name is read from the entry, so this must come before the entry is erased.
    // Afterwards the address answers 404, while uploads_of still counts the upload.
    impl_->stored.erase(file_name_of(found->second.address));
    impl_->uploads.erase(found);
}

std::map<std::string, std::string> MarketplaceSimulator::uploads() const {
    std::map<std::string, std::string> pictures;
    // stored_uploads takes the lock itself. Locking here as well would deadlock, since std::mutex
    // cannot be locked twice by one thread.
    for (const auto& [file_id, upload] : stored_uploads()) {
        pictures[file_id] = upload.picture;
    }
    return pictures;
}

std::map<std::string, StoredUpload> MarketplaceSimulator::stored_uploads() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->uploads;
}

std::string MarketplaceSimulator::file_id_of(std::string_view picture) const {
    // Searches a copy, in the text order of the ids. If the same bytes were stored as 9001 and
    // 9002, the answer is 9001; if they were not stored, it is empty.
    for (const auto& [file_id, upload] : stored_uploads()) {
        if (upload.picture == picture) {
            return file_id;
        }
    }
    return {};
}

std::size_t MarketplaceSimulator::uploads_of(std::string_view picture) const {
    const std::lock_guard lock(impl_->mutex);
    const auto found = impl_->times_stored.find(std::string(picture));
    return found == impl_->times_stored.end() ? 0 : found->second;
}

std::vector<std::string> MarketplaceSimulator::deleted() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->deleted;
}

SimulatorCounters MarketplaceSimulator::counters() const {
    // The copy is made under the lock, so the counts belong to one moment and do not change in the
    // caller's hands.
    const std::lock_guard lock(impl_->mutex);
    return impl_->counters;
}

}  // namespace picmove::test
