#include "imagespace/run_uploads.h"

#include <chrono>

#include "text/digests.h"

namespace picmove::imagespace {

std::string RunUploads::key_of(std::string_view picture, const UploadTarget& target,
                               std::string_view width) {
    return text::md5_hex(picture) + ":" + std::to_string(picture.size()) + ":" +
           std::string(width) + ":" + target.folder_id + ":" + target.public_flag + ":" +
           target.watermark_flag;
}

RunUploads::Claim RunUploads::claim(const std::string& key, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto found = pictures_.find(key);
        if (found == pictures_.end()) {
            pictures_.emplace(key, std::nullopt);
            return {};
        }
        if (found->second) {
            return {Claim::Kind::reuse, *found->second};
        }
        if (stop) {
            return {Claim::Kind::stopped, {}};
        }
        // The stop flag has no way to wake the wait: it is looked at now and then.
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void RunUploads::finish(const std::string& key, Uploaded uploaded) {
    {
        const std::lock_guard lock(mutex_);
        pictures_[key] = std::move(uploaded);
    }
    changed_.notify_all();
}

void RunUploads::abandon(const std::string& key) {
    {
        const std::lock_guard lock(mutex_);
        pictures_.erase(key);
    }
    changed_.notify_all();
}

void RunUploads::clear() {
    const std::lock_guard lock(mutex_);
    pictures_.clear();
}

}  // namespace picmove::imagespace
