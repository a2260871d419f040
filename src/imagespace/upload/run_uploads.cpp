#include "imagespace/upload/run_uploads.h"

#include <chrono>
#include <utility>

#include "base/text/digests.h"

namespace picmove::imagespace {

PictureUpload::PictureUpload(std::string_view picture, UploadTarget upload_target,
                             std::string upload_width)
    : md5(base::md5_hex(picture)),
      size(picture.size()),
      target(std::move(upload_target)),
      width(std::move(upload_width)) {}

std::string RunUploads::key_of(const PictureUpload& upload) {
    return upload.md5 + ":" + std::to_string(upload.size) + ":" + upload.width + ":" +
           upload.target.folder_id + ":" + upload.target.public_flag + ":" +
           upload.target.watermark_flag;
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

void RunUploads::hold(HeldPicture picture) {
    {
        const std::lock_guard lock(mutex_);
        Uploaded uploaded{picture.values, Check::held, {}};
        pictures_[picture.key] = std::move(uploaded);
        std::string key = picture.key;
        held_.insert_or_assign(std::move(key), std::move(picture));
    }
    changed_.notify_all();
}

bool RunUploads::join_held(const std::string& key, const engine::RowInHand& row) {
    const std::lock_guard lock(mutex_);
    const auto found = held_.find(key);
    if (found == held_.end()) {
        return false;
    }
    found->second.rows.push_back(row);
    return true;
}

bool RunUploads::holds_any() const {
    const std::lock_guard lock(mutex_);
    return !held_.empty();
}

std::vector<RunUploads::HeldPicture> RunUploads::take_held() {
    const std::lock_guard lock(mutex_);
    std::vector<HeldPicture> taken;
    for (auto& [key, picture] : held_) {
        pictures_[key] = std::nullopt;
        taken.push_back(std::move(picture));
    }
    held_.clear();
    return taken;
}

void RunUploads::clear() {
    const std::lock_guard lock(mutex_);
    pictures_.clear();
    held_.clear();
}

}  // namespace picmove::imagespace
