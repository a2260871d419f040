/*
 * Administrator means effective user id 0, whatever user started the process.
 */
#include <unistd.h>

#include "text/system_user.h"

namespace picmove::text {

bool runs_as_administrator() {
    return ::geteuid() == 0;
}

}  // namespace picmove::text
