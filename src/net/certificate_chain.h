#pragma once

// Whether a server the login browser reached may be trusted although the browser itself refused
// its certificate: the test marketplace's CA is named in SETTINGS and the browser does not know
// it. The answer is yes only for a chain that the named CAs sign for this host.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::net {

// der_chain: the server's certificates as DER bytes, its own first, the intermediates after it.
// host: a name or an IP address, as the browser connected to it. ca_bundle: a PEM file of the
// CAs to trust; nothing else is trusted, not even the system's CAs. Any chain, host or bundle
// that does not read counts as not trusted.
bool chain_is_trusted(const std::vector<std::string>& der_chain, std::string_view host,
                      const std::filesystem::path& ca_bundle);

}  // namespace picmove::net
