/*
 * Idle handles form a stack: acquire takes the one released last or makes a new one, and the
 * destructor cleans up those that were given back.
 */
#include "net/multi_pool.h"

namespace picmove::net {

MultiPool::~MultiPool() {
    for (CURLM* multi : idle_) {
        curl_multi_cleanup(multi);
    }
}

CURLM* MultiPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            CURLM* multi = idle_.back();
            idle_.pop_back();
            return multi;
        }
    }
    return curl_multi_init();
}

void MultiPool::release(CURLM* multi) {
    std::lock_guard lock(mutex_);
    idle_.push_back(multi);
}

}  // namespace picmove::net
