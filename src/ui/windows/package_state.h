#pragma once

// What choosing and listing a package on the collect page leave for the run, which the page and
// its run controls share.

#include <optional>
#include <string>

#include "package/package_file.h"
#include "package/package_place.h"

namespace picmove::ui {

// What choosing and listing a package leave for the run.
struct PackageState {
    // The package chosen; a run saves over the file that the path box names at its start.
    package::PackagePlace place;
    std::string text;  // GBK; the working copy that the run rewrites and saves
    // The file holds more after its first zero byte than the text: a run must never save over it.
    bool text_after_zero = false;
    // The file the text belongs to, as it was when listed or when a run of ours last saved it;
    // nothing before a listing or when the file could not be read. A run saves only over that
    // file, unchanged.
    std::optional<package::PackageStamp> stamp;
};

}  // namespace picmove::ui
