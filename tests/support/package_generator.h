#pragma once

// Writes realistic Assistant data packages for tests and benchmarks, together with a record of
// every address planted in them and how listing should report it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::testing {

// Where the pictures on other hosts are: a closed port on this machine, each host a folder of it.
inline constexpr std::string_view kOtherHostsOrigin = "127.0.0.1:9";

enum class PackageEncoding {
    gbk_csv,      // comma-separated GBK, as the Assistant writes CSV
    utf16le_tsv,  // tab-separated UTF-16LE with byte-order mark
    // tab-separated GBK as Assistant 5.36 writes Tmall packages: each description a cell of the
    // Base64 of its UTF-8
    tmall536_tsv,
};

enum class PackageShape {
    // As the Assistant exports: CRLF line ends, the columns listing needs, picture names of
    // letters and digits.
    assistant_export,
    // As other programs write packages for the Assistant to import: LF line ends, the Assistant's
    // full column set, picture names with "_" and "-", sale-attribute pictures, and a mobile
    // description (<wapDesc><img>ADDRESS</img>...</wapDesc>) with pictures on other hosts and on
    // the marketplace image space.
    written_for_import,
    // An Assistant export dense in pictures: short items of eleven description pictures each, in
    // every form the rules know (src in doubled, single and no quotes, background, url(), the
    // img element's content, src with a space before http), and one picture-column entry.
    dense_pictures,
};

struct PackageSpec {
    int items = 100;
    PackageEncoding encoding = PackageEncoding::gbk_csv;
    std::uint32_t seed = 1;
    // Extra description text per item (Chinese filler), to reach a wanted package size.
    int filler_bytes = 600;
    PackageShape shape = PackageShape::assistant_export;
};

// How listing reports a planted address.
enum class Listed {
    always,          // a row with the default rules
    when_protected,  // a row only when protected pictures are listed (the last rule)
    never,           // a hyperlink or item page: not a row
};

struct PlantedAddress {
    Listed listed = Listed::always;
    int rule = 0;       // the default rule that finds it (1-based), 0 for never
    long sequence = 0;  // planting order, which is the order in the text
    std::string row;    // the row text listing gives (GBK), or the planted text for never
};

struct GeneratedPackage {
    std::filesystem::path package;
    std::filesystem::path record;       // beside the package: package name + ".record"
    std::filesystem::path picture_dir;  // the folder of the local .tbi files
    std::vector<PlantedAddress> planted;
};

GeneratedPackage generate_package(const std::filesystem::path& dir, const std::string& base_name,
                                  const PackageSpec& spec);

// The generated text with the pictures on other hosts served from base_url
// ("http://127.0.0.1:PORT") instead, each host's name the first folder of the path.
std::string served_locally(std::string text, const std::string& base_url);

std::vector<PlantedAddress> read_record(const std::filesystem::path& record);

// The rows listing must give, in list order: rules in order, each in text order, and only the
// first of every exact row text.
std::vector<std::string> expected_rows(const std::vector<PlantedAddress>& planted,
                                       bool protected_pictures);

}  // namespace picmove::testing
