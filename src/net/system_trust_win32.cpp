#include <curl/curl.h>

#include "net/system_trust.h"

namespace picmove::net {

// The certificates of the system's root store, as a browser on the same machine trusts them.
long system_trust_ssl_options() {
    return CURLSSLOPT_NATIVE_CA;
}

}  // namespace picmove::net
