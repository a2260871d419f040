#pragma once

// What tells libcurl to trust the system's certificate authorities when the settings name no CA
// bundle. Linux's libcurl reads the system's bundle by itself; a libcurl cross-built for Windows
// has no bundle of its own and is told to take the Windows certificate store instead. How
// differs between systems and lives in the file of each system.

namespace picmove::net {

// The CURLOPT_SSL_OPTIONS bits for a request without a CA bundle of the settings; 0: none.
long system_trust_ssl_options();

}  // namespace picmove::net
