#pragma once

// The pictures a run has uploaded, by their bytes and how they went up, so that a picture that
// several rows share goes up once: the other rows take its address. A row whose picture another
// worker has on its way up waits for that upload. Every member may be called from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_sink.h"
#include "engine/rewrite/package_text.h"
#include "engine/run/upload_step.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/upload_request.h"
#include "ledger/upload_entry.h"

namespace picmove::imagespace {

// What an upload of a picture is asked with: its bytes' digest and size, where it goes and how.
// Made once per row, since the digest of a large picture is not free.
struct PictureUpload {
    std::string md5;
    std::uint64_t size = 0;
    UploadTarget target;
    std::string width;

    PictureUpload(std::string_view picture, UploadTarget upload_target, std::string upload_width);
};

class RunUploads {
  public:
    // What the check said of an uploaded picture. held: nothing yet; its rows wait in held.
    enum class Check { not_asked, passed, protected_picture, not_checked, held };

    struct Uploaded {
        UploadResult values;
        Check check = Check::not_asked;
        std::string not_checked_why{};  // UTF-8, for not_checked
    };

    // What a row does with its picture.
    struct Claim {
        enum class Kind { upload, reuse, stopped } kind = Kind::upload;
        Uploaded earlier;  // for reuse
    };

    // The key of a picture: its bytes and everything its upload was asked with.
    static std::string key_of(const PictureUpload& upload);

    // reuse: the picture went up earlier in this run. upload: this caller uploads it and then
    // calls finish or abandon. stopped: the stop came while another worker had it on its way up.
    Claim claim(const std::string& key, const std::atomic<bool>& stop);
    void finish(const std::string& key, Uploaded uploaded);
    // The upload failed or stopped: the next row with this picture uploads it itself.
    void abandon(const std::string& key);

    // An uploaded picture whose check cannot be decided yet, and the rows that wait for it: the
    // one that uploaded it (or took it from the ledger) first.
    struct HeldPicture {
        std::string key;
        UploadResult values;
        bool own_upload = false;                     // this run sent it up
        std::optional<PictureUpload> upload;         // for the ledger, when this run sent it up
        std::optional<ledger::UploadEntry> earlier;  // when it came from the ledger
        std::vector<engine::RowInHand> rows;
        engine::PackageText* package = nullptr;
        base::LogSink log;
    };
    // Finishes the picture's upload as held: later rows of it join it.
    void hold(HeldPicture picture);
    // The row waits with the held picture of key; false when that is no longer held (claim
    // again).
    bool join_held(const std::string& key, const engine::RowInHand& row);
    bool holds_any() const;
    // Every held picture; until their check is decided and finished, their rows' pictures count
    // as on their way up.
    std::vector<HeldPicture> take_held();

    // A new run remembers nothing of the last one.
    void clear();

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::optional<Uploaded>> pictures_;  // nothing: on its way up
    std::map<std::string, HeldPicture> held_;
};

}  // namespace picmove::imagespace
