#include "service/rule_service.h"

#include <microhttpd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/files/file_bytes.h"
#include "rules/rule_list.h"
#include "service/open_file_limit.h"
#include "service/request_deadlines.h"
#include "service/service_pages.h"
#include "service/service_socket.h"

namespace picmove::service {
namespace {

constexpr std::string_view kRuleListPath = "/move/logo311.php";
const std::vector<std::string> kPageNames = {"news.html", "help.html", "guide.html"};
// Room for a burst of start-ups, or the clients past the connection limit, to wait for accept
// instead of having their connections refused and retried seconds later.
constexpr int kListenBacklog = 1024;

using Clock = RequestDeadlines::Clock;

// The server counts its silence limits in whole seconds.
unsigned int whole_seconds(std::chrono::milliseconds limit) {
    return static_cast<unsigned int>(
        std::chrono::ceil<std::chrono::seconds>(std::max(limit, std::chrono::milliseconds(1)))
            .count());
}

std::string client_address(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return numeric_host(info == nullptr ? nullptr : info->client_addr);
}

// What the service keeps of one connection: the target of the request being read, as the
// client wrote it, for the log line.
struct ConnectionState {
    std::string target;
};

ConnectionState* state_of(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info == nullptr ? nullptr : static_cast<ConnectionState*>(info->socket_context);
}

}  // namespace

// libmicrohttpd in its own polling threads: a waiting connection costs no thread. Its silence
// limit is the connection timeout; the whole-request limit is kept by the deadlines.
struct RuleService::Server {
    Server(ServiceContent service_content, RequestLog request_log,
           const ServiceLimits& service_limits)
        : content(std::move(service_content)), log(std::move(request_log)), limits(service_limits) {
        answers.emplace(std::string(kRuleListPath),
                        answer(content.rule_list, "text/plain; charset=gbk"));
        for (const auto& [name, page] : content.pages) {
            answers.emplace("/move/" + name, answer(page, "text/html; charset=utf-8"));
        }
        not_found = answer(nothing, nullptr);
    }

    ~Server() {
        stop();
        for (const auto& [path, response] : answers) {
            MHD_destroy_response(response);
        }
        MHD_destroy_response(not_found);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool start(SocketHandle sock) {
        // epoll where the system has it (Linux), else poll (Windows); select, the server's way
        // without either, holds far fewer sockets.
        const unsigned int epoll_or_poll =
            MHD_is_feature_supported(MHD_FEATURE_EPOLL) == MHD_YES  ? MHD_USE_EPOLL
            : MHD_is_feature_supported(MHD_FEATURE_POLL) == MHD_YES ? MHD_USE_POLL
                                                                    : 0;
        const std::size_t connections = std::max<std::size_t>(limits.connections, 1);
        const std::size_t workers = std::clamp<std::size_t>(limits.workers, 1, connections);
        daemon = MHD_start_daemon(
            MHD_USE_INTERNAL_POLLING_THREAD | epoll_or_poll, 0, nullptr, nullptr, &on_request, this,
            MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(sock), MHD_OPTION_CONNECTION_TIMEOUT,
            whole_seconds(limits.read_limit), MHD_OPTION_CONNECTION_LIMIT,
            static_cast<unsigned int>(connections), MHD_OPTION_THREAD_POOL_SIZE,
            static_cast<unsigned int>(workers), MHD_OPTION_NOTIFY_CONNECTION, &on_connection, this,
            MHD_OPTION_URI_LOG_CALLBACK, &on_request_line, this, MHD_OPTION_NOTIFY_COMPLETED,
            &on_answered, this, MHD_OPTION_END);
        return daemon != nullptr;
    }

    void stop() {
        if (daemon != nullptr) {
            MHD_stop_daemon(daemon);
            daemon = nullptr;
        }
    }

  private:
    MHD_Response* answer(const std::string& body, const char* content_type) {
        MHD_Response* response = MHD_create_response_from_buffer(
            body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT);
        if (content_type != nullptr) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, content_type);
        }
        if (limits.keep_alive_limit.count() == 0) {
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        }
        return response;
    }

    static void on_connection(void* cls, MHD_Connection* connection, void** socket_context,
                              MHD_ConnectionNotificationCode code) {
        auto& server = *static_cast<Server*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *socket_context = new ConnectionState;
            if (info != nullptr) {
                server.deadlines.add(connection, static_cast<SocketHandle>(info->connect_fd),
                                     Clock::now() + server.limits.read_limit);
            }
        } else {
            server.deadlines.remove(connection);
            delete static_cast<ConnectionState*>(*socket_context);
            *socket_context = nullptr;
        }
    }

    static void* on_request_line(void* cls, const char* uri, MHD_Connection* connection) {
        auto& server = *static_cast<Server*>(cls);
        server.deadlines.bring_forward(connection, Clock::now() + server.limits.read_limit);
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                  whole_seconds(server.limits.read_limit));
        if (ConnectionState* state = state_of(connection)) {
            state->target = uri;
        }
        return nullptr;
    }

    // Called once the header is in, then for each part of a body, then once more at its end:
    // an answer queued before that end would make the server close the connection after it.
    static MHD_Result on_request(void* cls, MHD_Connection* connection, const char* url,
                                 const char* method, const char* version, const char*,
                                 std::size_t* upload_data_size, void** request_state) {
        static char header_in = 0;
        if (*request_state == nullptr) {
            *request_state = &header_in;
            return MHD_YES;
        }
        if (*upload_data_size != 0) {
            *upload_data_size = 0;
            return MHD_YES;
        }
        auto& server = *static_cast<Server*>(cls);
        server.deadlines.set(connection, std::nullopt);
        MHD_Response* response = server.not_found;
        unsigned int status = MHD_HTTP_NOT_FOUND;
        if (std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 ||
            std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0) {
            if (const auto found = server.answers.find(url); found != server.answers.end()) {
                response = found->second;
                status = MHD_HTTP_OK;
            }
        }
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        if (server.log) {
            const ConnectionState* state = state_of(connection);
            server.log(client_address(connection) + " \"" + method + " " +
                       (state != nullptr ? state->target : std::string(url)) + " " + version +
                       "\" " + std::to_string(status));
        }
        return queued;
    }

    static void on_answered(void* cls, MHD_Connection* connection, void**,
                            MHD_RequestTerminationCode) {
        auto& server = *static_cast<Server*>(cls);
        const ServiceLimits& limits = server.limits;
        server.deadlines.set(connection,
                             Clock::now() + limits.keep_alive_limit + limits.read_limit);
        if (limits.keep_alive_limit.count() > 0) {
            MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT,
                                      whole_seconds(limits.keep_alive_limit));
        }
    }

    const ServiceContent content;
    const std::string nothing;
    const RequestLog log;
    const ServiceLimits limits;
    std::map<std::string, MHD_Response*, std::less<>> answers;
    MHD_Response* not_found = nullptr;
    // Outlives the daemon, whose threads report to it until they end.
    RequestDeadlines deadlines;
    MHD_Daemon* daemon = nullptr;
};

ServiceContent default_service_content(std::string_view image_space_host) {
    ServiceContent content;
    content.rule_list = rules::encode_rule_list(rules::default_rule_patterns(image_space_host));
    content.pages = built_in_pages();
    return content;
}

Result<std::string> rule_list_from_file(const std::filesystem::path& rule_file,
                                        std::string_view image_space_host) {
    const Result<std::string> text = base::read_file_bytes(rule_file, kMostServedFileBytes);
    if (!text) {
        return text.failure();
    }
    return rules::encode_rule_list(rules::parse_rule_file(*text, image_space_host));
}

void load_pages(ServiceContent& content, const std::filesystem::path& dir) {
    for (const auto& name : kPageNames) {
        if (Result<std::string> page = base::read_file_bytes(dir / name, kMostServedFileBytes)) {
            content.pages[name] = std::move(*page);
        }
    }
}

std::string news_page_address(std::string_view base) {
    return std::string(base) + "/news.html";
}

std::string help_page_address(std::string_view base) {
    return std::string(base) + "/help.html";
}

std::string instructions_page_address(std::string_view base) {
    return std::string(base) + "/guide.html";
}

RuleService::RuleService(ServiceContent content, RequestLog request_log, ServiceLimits limits)
    : server_(std::make_unique<Server>(std::move(content), std::move(request_log), limits)) {}

RuleService::~RuleService() {
    stop();
}

bool RuleService::start(const std::string& host, int port) {
    raise_open_file_limit();
    const SocketHandle sock = listening_socket(host, port, kListenBacklog);
    if (sock == kNoSocket) {
        return false;
    }
    port_ = bound_port(sock);
    if (!server_->start(sock)) {
        close_socket(sock);
        return false;
    }
    host_ = host;
    return true;
}

std::string RuleService::base_address() const {
    return "http://" + host_ + ":" + std::to_string(port_) + "/move";
}

void RuleService::stop() {
    server_->stop();
}

}  // namespace picmove::service
