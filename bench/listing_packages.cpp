/*
 * Turns a shape from a fixed table and a wished size into a generated GBK package. A spec starts
 * with no items, a small sample tells how many are needed, and only then is the real package
 * written. The rest looks up a program on the PATH and writes the default rules to a file for it.
 */
#include "listing_packages.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "rules/rule_list.h"

namespace picmove::bench {
namespace {

namespace fs = std::filesystem;

constexpr ListingShape kShapes[] = {
    {"long items", "long", 4000},
    {"short items", "short", 300},
    {"written for import", "import", 1000, testing::PackageShape::written_for_import},
    {"dense in pictures", "dense", 0, testing::PackageShape::dense_pictures},
};

}  // namespace

// The span points into a static table, so it stays valid for the whole run.
std::span<const ListingShape> listing_shapes() {
    return kShapes;
}

testing::PackageSpec spec_of(const ListingShape& shape, testing::PackageEncoding encoding) {
    return {.items = 0,
            .encoding = encoding,
            .seed = 42,
            .filler_bytes = shape.filler_bytes,
            .shape = shape.shape};
}

int items_for(const fs::path& dir, testing::PackageSpec spec, double megabytes) {
    // Items are sized from a small sample of the same shape.
    spec.items = 200;
    const auto sample = testing::generate_package(dir, "sample", spec);
    // If the 200 sample items take 400,000 bytes, one takes 2,000, and 90 megabytes (of 1e6 bytes)
    // need 45,000 items.
    const double per_item = static_cast<double>(fs::file_size(sample.package)) / spec.items;
    return static_cast<int>(megabytes * 1e6 / per_item);
}

testing::GeneratedPackage generate_shape(const fs::path& dir, const ListingShape& shape,
                                         double megabytes) {
    auto spec = spec_of(shape, testing::PackageEncoding::gbk_csv);
    spec.items = items_for(dir, spec, megabytes);
    return testing::generate_package(dir, shape.file_name, spec);
}

std::optional<fs::path> program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty entry between two colons leaves the bare name, which is looked up in the
        // current folder.
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

void write_rg_rule_file(const fs::path& path) {
    const std::vector<std::string> rules = rules::default_rule_patterns();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Adding to i, not subtracting from the unsigned size, keeps an empty list from wrapping to a
    // huge bound.
    for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
        file << rules[i] << "\n";
    }
}

}  // namespace picmove::bench
