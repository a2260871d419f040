// Decodes and encodes again generated Assistant 5.36 packages of 5,000 description cells and
// compares the times with one Base64 decode of the same cells. In the first, one item in ten has
// a copy of another item's description; the one scan takes it. In the second, one item in ten
// has an earlier item's description with more after it, so the earlier item's cell text begins
// the later one's and decoding goes cell by cell. The third is the first with the 5.36 marker
// typed into a description halfway: from there on the markers pair across the items, a copied
// description stands between two pairs, and encoding goes cell by cell; the package does not
// come back as it was, as it does not from the plain iteration. Last, every description ends in
// the marker less its last "#", typed against the closing marker, at N and at 4 N cells: the
// encoding's time per marker should not grow with the package.
//
// tmall536_bench [CELLS]   (default 5000)

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <random>
#include <string>

#include "base/text/base64.h"
#include "package/tmall536.h"
#include "stopwatch.h"

namespace {

using picmove::bench::Clock;
using picmove::bench::seconds_since;

// A description of a few kilobytes of UTF-8 HTML, as sellers write them, its length a multiple of
// three so that its Base64 can begin another's.
std::string description(int item) {
    std::mt19937 random(static_cast<unsigned>(item));
    std::string html = "<p style=\"text-align:center\"><span style=\"font-size:14px\">宝贝详情 " +
                       std::to_string(item) + "</span></p>";
    const int pictures = 3 + static_cast<int>(random() % 10);
    for (int p = 0; p < pictures; ++p) {
        html += "<p><img src=\"https://img.example-supplier.com/imgextra/i" +
                std::to_string(p % 4) + "/" + std::to_string(item * 100 + p) +
                "/O1CN01abc_!!2200.jpg\" align=\"absmiddle\"></p>";
        html += "<p>纯棉面料，柔软舒适，透气性好。尺码：S/M/L/XL。颜色：白色、黑色、灰色。</p>";
    }
    html.append((3 - html.size() % 3) % 3, ' ');
    return html;
}

enum class Shape { copies, extensions, typed_marker, typed_against_markers };

struct Package {
    std::string text;
    std::string cells;  // every cell, one after the other
};

Package package_of(int cells, Shape shape) {
    std::mt19937 random(5);
    Package package{"\"宝贝名称\"\t\"宝贝描述\"\t\"价格\"\r\n", ""};
    for (int item = 0; item < cells; ++item) {
        std::string html;
        if (item % 10 != 9) {
            html = description(item);
        } else if (shape == Shape::extensions) {
            html = description(item - 5) + "<p>新款上市，欢迎选购。</p>";
        } else {
            html = description(item - 5);
        }
        if (shape == Shape::typed_marker && item >= cells / 2 && item < cells / 2 + 10 &&
            item % 10 == 6) {
            html.insert(html.find("</p>"), "#1#a#b#3#");
        }
        if (shape == Shape::typed_against_markers) {
            // Against the closing marker, the two overlap.
            html += "#1#a#b#3";
        }
        const std::string cell = picmove::base::base64_encode(html);
        package.text += "\"item " + std::to_string(item) + "\"\t" + cell + "\t\"" +
                        std::to_string(random() % 1000) + ".00\"\r\n";
        package.cells += cell;
    }
    return package;
}

double cpu_seconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

struct Timed {
    double wall = 0;
    double cpu = 0;
};

// The best of three runs, wall and processor time each: the first run also pays for the memory
// the allocator first hands out, and a loaded machine slows some runs down.
// Each run first calls prepare, untimed.
template <typename Prepare, typename Work>
Timed timed(Prepare prepare, Work work) {
    Timed best{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        prepare();
        const auto start = Clock::now();
        const double cpu_start = cpu_seconds();
        work();
        best.wall = std::min(best.wall, seconds_since(start));
        best.cpu = std::min(best.cpu, cpu_seconds() - cpu_start);
    }
    return best;
}

// Whether the package came back as it was read, where it should.
bool measure(const char* name, const Package& package, int cells, bool comes_back) {
    using namespace picmove;
    std::cout << name << ": " << package.text.size() / 1e6 << " MB, " << cells << " cells\n";
    std::string decoded_bytes;
    const Timed base64 = timed([] {}, [&] { decoded_bytes = base::base64_decode(package.cells); });

    std::string listed;
    std::string text;
    package::Tmall536Pass decoded;
    package::Tmall536Pass encoded;
    const Timed decoding =
        timed([&] { listed = package.text; },
              [&] { decoded = package::decode_tmall536_cells(listed, [](auto) {}); });
    const Timed encoding = timed([&] { text = listed; },
                                 [&] {
                                     encoded = package::encode_tmall536_cells(
                                         text, package::EncodeOccasion::run_completed, [](auto) {});
                                 });
    const Timed round_trip{decoding.wall + encoding.wall, decoding.cpu + encoding.cpu};
    const auto figures = [](const Timed& t) {
        return std::to_string(t.wall) + " s (CPU " + std::to_string(t.cpu) + " s)";
    };
    std::cout << "  one Base64 decode:  " << figures(base64) << ", " << decoded_bytes.size() / 1e6
              << " MB out\n"
              << "  decoding pass:      " << figures(decoding) << ", " << decoded.distinct_cells
              << (decoded.step_by_step ? " steps, cell by cell" : " distinct cells, one scan")
              << "\n"
              << "  encoding pass:      " << figures(encoding) << ", " << encoded.distinct_cells
              << (encoded.step_by_step ? " steps, cell by cell" : " distinct cells, one scan")
              << "\n"
              << "  round trip:         " << figures(round_trip) << ", text "
              << (text == package.text ? "identical"
                  : comes_back         ? "DIFFERENT"
                                       : "changed")
              << "\n"
              << "  ratio:              " << round_trip.wall / base64.wall << " (CPU "
              << round_trip.cpu / base64.cpu << ", target 10)\n";
    return !comes_back || text == package.text;
}

// Encoding where every description ends in the marker less its last "#", so that the marker a
// seller typed and the closing one overlap: the time per marker at four times the cells against
// that at the cells given. The two sizes take turns, each the best of its turns, so that a slow
// spell of a shared machine falls on both alike.
bool measure_overlapping(int cells) {
    using namespace picmove;
    struct Size {
        int cells;
        std::string decoded;
        Timed best{1e9, 1e9};
    };
    std::vector<Size> sizes;
    for (const int n : {cells, 4 * cells}) {
        std::string decoded = package_of(n, Shape::typed_against_markers).text;
        package::decode_tmall536_cells(decoded, [](auto) {});
        sizes.push_back({n, std::move(decoded)});
    }
    constexpr int kTurns = 5;
    for (int turn = 0; turn < kTurns; ++turn) {
        for (Size& size : sizes) {
            std::string text;
            const Timed encoding =
                timed([&] { text = size.decoded; },
                      [&] {
                          package::encode_tmall536_cells(
                              text, package::EncodeOccasion::run_completed, [](auto) {});
                      });
            size.best.wall = std::min(size.best.wall, encoding.wall);
            size.best.cpu = std::min(size.best.cpu, encoding.cpu);
        }
    }
    std::cout << "markers typed against markers:\n";
    std::vector<double> per_marker;
    for (const Size& size : sizes) {
        const double markers = 2.0 * size.cells;
        per_marker.push_back(size.best.wall / markers);
        std::cout << "  " << size.cells << " cells, " << size.decoded.size() / 1e6
                  << " MB: encoding " << size.best.wall << " s (CPU " << size.best.cpu << " s), "
                  << per_marker.back() * 1e6 << " us per marker\n";
    }
    const double ratio = per_marker[1] / per_marker[0];
    std::cout << "  per marker at 4 N / at N: " << ratio << " (target: at most 1.5"
              << (ratio <= 1.5 ? ", met" : ", NOT MET") << ")\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int cells = argc > 1 ? std::stoi(argv[1]) : 5000;
    const bool copies = measure("copies", package_of(cells, Shape::copies), cells, true);
    const bool extensions =
        measure("extensions", package_of(cells, Shape::extensions), cells, true);
    const bool typed_marker =
        measure("typed marker", package_of(cells, Shape::typed_marker), cells, false);
    const bool overlapping = measure_overlapping(cells / 4);
    return copies && extensions && typed_marker && overlapping ? 0 : 1;
}
