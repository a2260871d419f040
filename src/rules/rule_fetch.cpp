#include "rules/rule_fetch.h"

#include "net/com_request.h"
#include "rules/rule_list.h"

namespace picmove::rules {
namespace {

// The identifier comes from the options file; percent-encoding keeps it one query value.
std::string query_value(std::string_view value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z') || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace

FetchedRules fetch_rule_list(net::Network& network, std::string_view base,
                             std::string_view client_id) {
    net::ComRequestArgs args;
    args.address = rule_list_address(base, query_value(client_id));
    const net::HttpReply reply = net::com_request(network, args);
    FetchedRules fetched;
    fetched.entries = split_rule_list(reply.body);
    if (fetched.entries.empty()) {
        fetched.error = reply.completed ? "HTTP " + std::to_string(reply.status) : reply.error;
    }
    return fetched;
}

std::string rule_list_address(std::string_view base, std::string_view client_id) {
    return std::string(base) + "/logo311.php?un=" + std::string(client_id);
}

}  // namespace picmove::rules
