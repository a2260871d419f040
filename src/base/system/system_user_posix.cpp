/*
 * Takes the effective user id, not the real one: 0 is root.
 */
#include <unistd.h>

#include "base/system/system_user.h"

namespace picmove::base {

bool runs_as_administrator() {
    return ::geteuid() == 0;
}

}  // namespace picmove::base
