#include "rules/rule_fetch.h"

#include "base/text/percent_encoding.h"
#include "net/com_request.h"
#include "rules/rule_list.h"

namespace picmove::rules {

FetchedRules fetch_rule_list(net::Network& network, std::string_view base,
                             std::string_view client_id) {
    net::ComRequestArgs args;
    // The identifier comes from the options file; percent-encoding keeps it one query value.
    args.address = rule_list_address(base, base::percent_encoded(client_id));
    const net::HttpReply reply = net::com_request(network, args);
    FetchedRules fetched;
    fetched.entries = split_rule_list(reply.body);
    if (fetched.entries.empty()) {
        fetched.error = !reply.completed      ? reply.error
                        : reply.status != 200 ? "服务器答复 HTTP " + std::to_string(reply.status)
                                              : "答复里没有规则";
    }
    return fetched;
}

std::string rule_list_address(std::string_view base, std::string_view client_id) {
    return std::string(base) + "/logo311.php?un=" + std::string(client_id);
}

}  // namespace picmove::rules
