#include "service/open_file_limit.h"

namespace picmove::service {

// Windows sets a process no limit on its sockets, which are no files of the C library: the limit
// that _setmaxstdio raises is the library's on its own streams, which the service hardly opens.
void raise_open_file_limit() {}

}  // namespace picmove::service
