#pragma once

// The package text of a run as one object. Workers change it only through rewrite_row and
// delete_row_address, each under the run lock; the end of a run and the
// stop-save read and change it when no worker is left.
//
// Rewrites are recorded under the lock and applied together the next time the text is read, so
// that a finished row costs a short record instead of a copy of the whole package; the text read
// is exactly what applying them one after the other gives. The records are packed (see
// ReplacementList): a run of a hundred thousand rows would otherwise leave two small blocks per
// row among the workers' freed picture buffers, holding those in memory until the run ends.
//
// An address ends where the rule that listed its row ends it (see whole_address.h), and in a 5.36
// package, whose listing drops the backslashes of "\/", it is also found in that escaped form.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_sink.h"
#include "engine/rewrite/address_places.h"
#include "engine/rewrite/address_replacements.h"
#include "engine/rewrite/cleanup_passes.h"

namespace picmove::engine {

class PackageText {
  public:
    explicit PackageText(std::string gbk_text = {});

    PackageText(const PackageText&) = delete;
    PackageText& operator=(const PackageText&) = delete;

    // Every address of a 5.36 package that was listed from its escaped form ("http:\/\/h\/x.jpg")
    // is rewritten and deleted in that form as well, the new address escaped the same way.
    void set_escaped_slashes(bool escaped);

    // Every whole occurrence of the row text (marker and address) becomes the marker followed by
    // new_address. True when the package then points the row at new_address: an occurrence was
    // there to rewrite (one that no rewrite recorded before has taken), or the package already
    // held the marker followed by new_address. False means the picture has not been moved. A
    // local picture row ("#") is never rewritten and gives true.
    bool rewrite_row(std::string_view row_text, std::string_view new_address);

    // Every whole occurrence of the row's address (the row text without its marker) goes.
    void delete_row_address(std::string_view row_text);

    // End of a run only.
    void run_cleanup_passes(const CleanupSwitches& switches, const base::LogSink& log);

    // The current text, with every recorded rewrite applied.
    std::string text() const;
    // The same, handed over: the package text is empty after. When no worker is left.
    std::string take_text();

    // Calls read with the current text under the run lock, without copying it.
    void read(const std::function<void(const std::string&)>& read) const;

    // Whether the recorded rewrites last went in one pass (see apply_address_replacements).
    bool last_rewrites_in_one_pass() const;

  private:
    const std::string& settled() const;

    // The marker and address are replaced by the marker followed by the new address, in each
    // form the package may hold them in; what rewrite_row gives. Under the run lock.
    bool record(std::string_view marker, std::string_view address, std::string_view new_address,
                AddressEnd end);
    // One form; true when it changes the text.
    bool record_one(std::string_view marker, std::string_view address, std::string_view new_address,
                    AddressEnd end);

    mutable std::mutex run_lock_;
    mutable std::string text_;
    // The rewrites recorded since text_ was made; their patterns mostly as places in it.
    mutable ReplacementList pending_;
    mutable bool one_pass_ = true;
    // Where the addresses stand in text_ and which of them the pending records take; made anew
    // after text_ changes.
    mutable std::optional<AddressPlaces> places_;
    bool escaped_slashes_ = false;
};

// The address a stored picture gets in the package text (GBK): its path in the system's own form
// (on Windows "D:\shop\items描述图片\3cd24fb0d6963f7d.jpg") for a picture that was the content
// of an img element (marker ">"), else "FILE:///" and the path without its leading separator.
std::string local_picture_address(char row_marker, const std::filesystem::path& stored);

}  // namespace picmove::engine
