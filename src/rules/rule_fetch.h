#pragma once

// Fetching the rule list from the rule service at start-up.

#include <string>
#include <string_view>
#include <vector>

namespace picmove::net {
class Network;
}

namespace picmove::rules {

struct FetchedRules {
    std::vector<std::string> entries;  // as they arrived, not yet decoded
    std::string error;                 // why nothing arrived, for the caller's message
};

// Asks base + "/logo311.php?un=" + the client identifier through the COM-path request and splits
// the answer. A failed request gives no entry; an answer that is not a rule list still gives
// entries, which listing then skips when they do not decode to a usable pattern.
FetchedRules fetch_rule_list(net::Network& network, std::string_view base,
                             std::string_view client_id);

// The rule-list address under a service base address ("http://host:port/move").
std::string rule_list_address(std::string_view base, std::string_view client_id);

}  // namespace picmove::rules
