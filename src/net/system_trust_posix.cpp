#include "net/system_trust.h"

namespace picmove::net {

// libcurl's default bundle is the system's (Debian's ca-certificates).
long system_trust_ssl_options() {
    return 0;
}

}  // namespace picmove::net
