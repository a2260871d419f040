/*
 * Turns each row into replacement records and applies them to the text together when somebody asks
 * for it. A row goes from rewrite_row or delete_row_address through record, once for each form of
 * its address, to record_one, which asks places_ where the address stands and queues the
 * replacement in pending_. settled() applies the queue and drops places_, since both describe the
 * text as it was before. The public methods take run_lock_ and the private ones count on it being
 * held; it is not recursive, so a public method must not call another that locks.
 */
#include "engine/rewrite/package_text.h"

#include <utility>

#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/path_text.h"

namespace picmove::engine {

PackageText::PackageText(std::string gbk_text) : text_(std::move(gbk_text)) {}

void PackageText::set_escaped_slashes(bool escaped) {
    const std::lock_guard lock(run_lock_);
    escaped_slashes_ = escaped;
}

bool PackageText::rewrite_row(std::string_view row_text, std::string_view new_address) {
    if (row_text.empty()) {
        return false;
    }
    if (row_text[0] == '#') {
        return true;
    }
    const std::lock_guard lock(run_lock_);
    // The marker stays part of the pattern: "=x.jpg" is looked for as a whole, so the same address
    // behind another marker is left for that marker's own row.
    return record(row_text.substr(0, 1), row_text.substr(1), new_address,
                  address_end_of(row_text[0]));
}

void PackageText::delete_row_address(std::string_view row_text) {
    if (row_text.empty()) {
        return;
    }
    const std::lock_guard lock(run_lock_);
    // With no marker in the pattern, the address goes wherever it stands whole, whatever precedes
    // it. The row's marker still decides where the address ends.
    record({}, row_text.substr(1), {}, address_end_of(row_text[0]));
}

bool PackageText::record(std::string_view marker, std::string_view address,
                         std::string_view new_address, AddressEnd end) {
    std::string escaped_address;
    std::string escaped_new_address;
    const bool escaped = escaped_slashes_ && address.find('/') != std::string_view::npos;
    if (escaped) {
        escaped_address = base::replace_all(address, "/", "\\/");
        escaped_new_address = base::replace_all(new_address, "/", "\\/");
    }
    bool changed = record_one(marker, address, new_address, end);
    if (escaped) {
        // record_one stands before the ||, so the escaped form is recorded even when the plain one
        // has already changed something.
        changed = record_one(marker, escaped_address, escaped_new_address, end) || changed;
    }
    if (changed || marker.empty()) {
        return changed;
    }
    // A row that an earlier run moved already, as when a save failed and the rows were kept.
    return places_->holds(marker, new_address, end) ||
           (escaped && places_->holds(marker, escaped_new_address, end));
}

bool PackageText::record_one(std::string_view marker, std::string_view address,
                             std::string_view new_address, AddressEnd end) {
    if (!places_) {
        places_.emplace(text_);
    }
    const AddressPlaces::Taken taken = places_->take(marker, address, end);
    std::string replacement(marker);
    replacement += new_address;
    if (taken.first != std::string_view::npos) {
        pending_.add_in_text(taken.first, marker.size() + address.size(), replacement, end);
    } else {
        // A pattern that has no place in text_ is recorded all the same, since a replacement
        // queued earlier may write it.
        pending_.add(std::string(marker) + std::string(address), replacement, end);
    }
    return taken.new_place;
}

void PackageText::run_cleanup_passes(const CleanupSwitches& switches, const base::LogSink& log) {
    const std::lock_guard lock(run_lock_);
    settled();
    // settled() drops the places only when something was pending, but the passes below change
    // text_ in either case.
    places_.reset();
    engine::run_cleanup_passes(text_, switches, log);
}

std::string PackageText::text() const {
    const std::lock_guard lock(run_lock_);
    return settled();
}

std::string PackageText::take_text() {
    const std::lock_guard lock(run_lock_);
    settled();
    places_.reset();
    return std::move(text_);
}

void PackageText::read(const std::function<void(const std::string&)>& read) const {
    const std::lock_guard lock(run_lock_);
    // The callback gets a reference to text_ itself and must not call back into this object, whose
    // lock is held.
    read(settled());
}

bool PackageText::last_rewrites_in_one_pass() const {
    const std::lock_guard lock(run_lock_);
    return one_pass_;
}

const std::string& PackageText::settled() const {
    if (!pending_.empty()) {
        places_.reset();
        one_pass_ = apply_address_replacements(text_, pending_);
        pending_ = {};
    }
    return text_;
}

std::string local_picture_address(char row_marker, const std::filesystem::path& stored) {
    // The system's own form, as the Assistant's packages hold local pictures on Windows
    // ("FILE:///D:\shop\..."): a folder given with slashes, as a command line may give it, would
    // otherwise leave some in the path.
    std::filesystem::path native = stored;
    native.make_preferred();
    std::string path = base::utf8_to_gbk(base::utf8_of(native));
    if (row_marker == '>') {
        return path;
    }
    const std::size_t first = path.find_first_not_of("/\\");
    return "FILE:///" + (first == std::string::npos ? std::string() : path.substr(first));
}

}  // namespace picmove::engine
