// Decodes and encodes again a generated Assistant 5.36 package of 5,000 description cells (one in
// ten a copy of another item's) and compares the time with one Base64 decode of the same bytes.
//
// tmall536_bench [CELLS]   (default 5000)

#include <chrono>
#include <iostream>
#include <random>
#include <string>

#include "package/tmall536.h"
#include "stopwatch.h"
#include "text/base64.h"

namespace {

using picmove::bench::Clock;
using picmove::bench::seconds_since;

// A description of a few kilobytes of UTF-8 HTML, as sellers write them.
std::string description(int item, std::mt19937& random) {
    std::string html = "<p style=\"text-align:center\"><span style=\"font-size:14px\">宝贝详情 " +
                       std::to_string(item) + "</span></p>";
    const int pictures = 3 + static_cast<int>(random() % 10);
    for (int p = 0; p < pictures; ++p) {
        html += "<p><img src=\"https://img.example-supplier.com/imgextra/i" +
                std::to_string(p % 4) + "/" + std::to_string(item * 100 + p) +
                "/O1CN01abc_!!2200.jpg\" align=\"absmiddle\"></p>";
        html += "<p>纯棉面料，柔软舒适，透气性好。尺码：S/M/L/XL。颜色：白色、黑色、灰色。</p>";
    }
    return html;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace picmove;
    const int cells = argc > 1 ? std::stoi(argv[1]) : 5000;
    std::mt19937 random(5);
    std::string package = "\"宝贝名称\"\t\"宝贝描述\"\t\"价格\"\r\n";
    std::string all_cells;
    for (int item = 0; item < cells; ++item) {
        const int source = item % 10 == 9 ? item - 5 : item;
        std::mt19937 same(static_cast<unsigned>(source));
        const std::string cell = text::base64_encode(description(source, same));
        package += "\"item " + std::to_string(item) + "\"\t" + cell + "\t\"" +
                   std::to_string(random() % 1000) + ".00\"\r\n";
        all_cells += cell;
    }
    std::cout << "package: " << package.size() / 1e6 << " MB, " << cells << " cells\n";

    auto start = Clock::now();
    const std::string decoded_bytes = text::base64_decode(all_cells);
    const double base64_seconds = seconds_since(start);

    std::string text = package;
    start = Clock::now();
    const auto decoded = package::decode_tmall536_cells(text, [](auto) {});
    const double decode_seconds = seconds_since(start);
    start = Clock::now();
    const auto encoded =
        package::encode_tmall536_cells(text, package::EncodeOccasion::run_completed, [](auto) {});
    const double encode_seconds = seconds_since(start);

    const double round_trip = decode_seconds + encode_seconds;
    std::cout << "one Base64 decode:  " << base64_seconds << " s (" << decoded_bytes.size() / 1e6
              << " MB out)\n"
              << "decoding pass:      " << decode_seconds << " s, " << decoded.distinct_cells
              << " distinct cells" << (decoded.step_by_step ? ", plain iteration" : "") << "\n"
              << "encoding pass:      " << encode_seconds << " s, " << encoded.distinct_cells
              << " distinct cells" << (encoded.step_by_step ? ", plain iteration" : "") << "\n"
              << "round trip:         " << round_trip << " s, text "
              << (text == package ? "identical" : "DIFFERENT") << "\n"
              << "ratio:              " << round_trip / base64_seconds << " (target 10)\n";
    return text == package ? 0 : 1;
}
