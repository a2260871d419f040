#pragma once

// The package text of a run as one object. Workers change it only through rewrite_row,
// delete_address and handle_protected_picture, each under the run lock; the end of a run and the
// stop-save read and change it when no worker is left.
//
// Rewrites are recorded under the lock and applied together the next time the text is read, so
// that a finished row costs a short record instead of a copy of the whole package; the text read
// is exactly what applying them one after the other gives.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/address_replacements.h"
#include "engine/cleanup_passes.h"
#include "text/timestamp.h"

namespace picmove::engine {

// Asks the image space to delete an uploaded picture by its file id; its answer is not awaited
// for anything.
using ImageSpaceDelete = std::function<void(std::string_view file_id)>;

struct ProtectedPicture {
    int thread = 0;  // worker number
    int row = 0;     // 1-based row number
    int row_total = 0;
    std::string file_id;  // from the upload answer
    std::string address;  // GBK, the row's address without its marker
};

class PackageText {
  public:
    explicit PackageText(std::string gbk_text = {});

    PackageText(const PackageText&) = delete;
    PackageText& operator=(const PackageText&) = delete;

    // Set before a run starts; used by handle_protected_picture.
    void set_image_space_delete(ImageSpaceDelete remove);

    // Every whole occurrence of the row text (marker and address) becomes the marker followed by
    // new_address. A local picture row ("#") is never rewritten.
    void rewrite_row(std::string_view row_text, std::string_view new_address);

    // Every whole occurrence of the address goes.
    void delete_address(std::string_view address);

    // Logs, deletes the uploaded picture from the image space, deletes the address.
    void handle_protected_picture(const ProtectedPicture& picture, const text::LogSink& log);

    // End of a run only.
    void run_cleanup_passes(const CleanupSwitches& switches, const text::LogSink& log);

    // The current text, with every recorded rewrite applied.
    std::string text() const;

    // Calls read with the current text under the run lock, without copying it.
    void read(const std::function<void(const std::string&)>& read) const;

    // Whether the recorded rewrites last went in one pass (see apply_address_replacements).
    bool last_rewrites_in_one_pass() const;

  private:
    const std::string& settled() const;

    mutable std::mutex run_lock_;
    mutable std::string text_;
    mutable std::vector<AddressReplacement> pending_;
    mutable bool one_pass_ = true;
    ImageSpaceDelete image_space_delete_;
};

// The address a stored picture gets in the package text (GBK): its path for a picture that was
// the content of an img element (marker ">"), else "FILE:///" and the path without its leading
// separator.
std::string local_picture_address(char row_marker, const std::filesystem::path& stored);

}  // namespace picmove::engine
