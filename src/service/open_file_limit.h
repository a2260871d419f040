#pragma once

namespace picmove::service {

// Raises this process's limit on open files to the most the system allows it. The service holds
// a socket for every connection it keeps, and the usual soft limit of 1024 would turn clients
// away long before the service's own connection limit.
void raise_open_file_limit();

}  // namespace picmove::service
