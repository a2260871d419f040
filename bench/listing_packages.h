#pragma once

// What the listing benchmarks share: the shapes of generated package they list, and ripgrep with
// PCRE2 beside them on the same rules (rg -P -i -o -r '$1' -f RULES PACKAGE > out).

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "support/package_generator.h"

namespace picmove::bench {

struct ListingShape {
    const char* name;
    const char* file_name;
    int filler_bytes;
    testing::PackageShape shape = testing::PackageShape::assistant_export;
};

// The long items of a shop with rich descriptions, and many short ones: listing costs per byte
// and per row, and each shape weighs one of them more. Packages that other programs write for
// the Assistant hold more picture-column entries and the mobile descriptions.
std::span<const ListingShape> listing_shapes();

testing::PackageSpec spec_of(const ListingShape& shape, testing::PackageEncoding encoding);

// How many items of this shape make a package of about that size.
int items_for(const std::filesystem::path& dir, testing::PackageSpec spec, double megabytes);

// A GBK package of the shape, of about that size.
testing::GeneratedPackage generate_shape(const std::filesystem::path& dir,
                                         const ListingShape& shape, double megabytes);

std::optional<std::filesystem::path> program_on_path(const std::string& name);

// The rules a listing without protected pictures runs, all but the last of the default ones as
// the program fills them in, one a line, as rg -f reads them.
void write_rg_rule_file(const std::filesystem::path& path);

}  // namespace picmove::bench
