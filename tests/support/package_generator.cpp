#include "support/package_generator.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "text/encoding.h"
#include "text/md5.h"

namespace picmove::testing {
namespace {

// Chinese as sellers write it, with characters whose second GBK byte is "\" (誠 錦 運 淺) or "|"
// (東 億 質 墊), which a byte-wise search would take for separators.
const std::vector<std::string> kPhrases = {
    "正品保证 質量上乘，",       "東北大米 億人信赖。",
    "淺色墊子，運費說明：",      "誠信經營 錦綉家居！",
    "包邮 支持七天无理由退换；", "图片实拍，欢迎选购。",
    "【新品上市】限时特价",      "尺码：S M L XL",
};

const std::vector<std::string> kHosts = {
    "cbu01.alicdn.com/img/ibank",     "img.china-shop.cn/upload",    "pic.example-mall.net/p",
    "images.partner-store.com/items", "gd2.alicdn.com/bao/uploaded",
};

class Writer {
  public:
    Writer(const PackageSpec& spec, std::filesystem::path picture_dir)
        : spec_(spec), random_(spec.seed), picture_dir_(std::move(picture_dir)) {
        for (const auto& phrase : kPhrases) {
            phrases_.push_back(text::utf8_to_gbk(phrase));
        }
    }

    std::string package_text() {
        const char sep = separator();
        std::string out = "version 1.00\r\n";
        out += join({"title", "cid", "price", "num", "description", "picture", "outer_id"}, sep);
        out +=
            join({"宝贝名称", "宝贝类目", "宝贝价格", "宝贝数量", "宝贝描述", "新图片", "商家编码"},
                 sep, true);
        for (int item = 0; item < spec_.items; ++item) {
            write_item(out, item);
        }
        return out;
    }

    std::vector<PlantedAddress> planted() const { return planted_; }

  private:
    char separator() const { return spec_.encoding == PackageEncoding::gbk_csv ? ',' : '\t'; }

    static std::string join(const std::vector<std::string>& fields, char sep, bool to_gbk = false) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i != 0) {
                line += sep;
            }
            line += to_gbk ? text::utf8_to_gbk(fields[i]) : fields[i];
        }
        return line + "\r\n";
    }

    std::uint32_t next(std::uint32_t bound) { return random_() % bound; }

    const std::string& phrase() {
        return phrases_[next(static_cast<std::uint32_t>(phrases_.size()))];
    }

    std::string address(bool https, const std::string& extension) {
        const std::string& host = kHosts[next(static_cast<std::uint32_t>(kHosts.size()))];
        return std::string(https ? "https://" : "http://") + host + "/" +
               std::to_string(next(9000) + 1000) + "/O1CN" + std::to_string(counter_++) + extension;
    }

    void plant(Listed listed, int rule, std::string row) {
        planted_.push_back({listed, rule, sequence_++, std::move(row)});
    }

    // One picture in the description, in one of the forms sellers' packages carry.
    void write_picture(std::string& d) {
        const int form = static_cast<int>(next(12));
        const std::string a = address(next(2) == 0, next(4) == 0 ? ".png" : ".jpg");
        switch (form) {
            case 0:
            case 1:
                d += "<P><IMG src=\"\"" + a + "\"\" align=absMiddle></P>";
                plant(Listed::always, 1, "\"" + a);
                break;
            case 2:
                d += "<img src='" + a + "' />";
                plant(Listed::always, 1, "'" + a);
                break;
            case 3:
                d += "<img src=" + a + " border=0>";
                plant(Listed::always, 1, "=" + a);
                break;
            case 4:
                d += "<TABLE><TR><TD background=\"\"" + a + "\"\">" + phrase() +
                     "</TD></TR></TABLE>";
                plant(Listed::always, 1, "\"" + a);
                break;
            case 5:
                d += "<DIV style=\"\"BACKGROUND-IMAGE: url(" + a + "); WIDTH: 750px\"\">" +
                     phrase() + "</DIV>";
                plant(Listed::always, 2, "(" + a);
                break;
            case 6:
                d += "<div style=\"\"background:url('" + a + "') no-repeat\"\"></div>";
                plant(Listed::always, 2, "'" + a);
                break;
            case 7:
                d += "<img>" + a + "</img>";
                plant(Listed::always, 3, ">" + a);
                break;
            case 8: {
                // The same picture written twice, once in upper case: both rows stay.
                std::string upper = a;
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                d += "<img src=\"\"" + a + "\"\"><IMG SRC=\"\"" + upper + "\"\">";
                plant(Listed::always, 1, "\"" + a);
                plant(Listed::always, 1, "\"" + upper);
                break;
            }
            case 9: {
                const std::string own = "https://img.alicdn.com/imgextra/i" +
                                        std::to_string(next(4) + 1) + "/" +
                                        std::to_string(2200000000u + next(100000)) + "/O1CN01" +
                                        std::to_string(counter_++) + "_!!0-item_pic.jpg";
                d += "<img src=\"\"" + own + "\"\">";
                plant(Listed::when_protected, 5, "\"" + own);
                break;
            }
            case 10: {
                const std::string id = std::to_string(500000000000ull + next(1000000));
                const std::string link = "https://item.taobao.com/item.htm?id=" + id;
                d += "<a href=\"\"" + link + "\"\" target=_blank><img src=\"\"" + a + "\"\"></a>";
                plant(Listed::never, 0, link);
                plant(Listed::always, 1, "\"" + a);
                break;
            }
            default: {
                // A banner every item shares: one row for all of them.
                const std::string banner = "https://cbu01.alicdn.com/img/ibank/shop/banner" +
                                           std::to_string(next(3)) + ".jpg";
                d += "<p><img src=\"\"" + banner + "\"\"></p>";
                plant(Listed::always, 1, "\"" + banner);
                break;
            }
        }
    }

    std::string description(int item) {
        std::string d = "<P>" + phrase() + "</P>";
        const int pictures = 6 + static_cast<int>(next(8));
        for (int i = 0; i < pictures; ++i) {
            write_picture(d);
            d += phrase();
        }
        while (static_cast<int>(d.size()) < spec_.filler_bytes * (item % 3 + 1) / 2 + 200) {
            d += "<P><SPAN style=\"\"FONT-SIZE: 14px\"\">" + phrase() + phrase() + "</SPAN></P>";
        }
        return d;
    }

    // The picture column: name:1:position:|address; with the picture kept locally as name.tbi.
    std::string picture_column() {
        std::string column;
        const int count = 1 + static_cast<int>(next(4));
        for (int i = 0; i < count; ++i) {
            const std::string name = text::md5_hex("picture" + std::to_string(counter_++));
            std::string online;
            if (next(5) != 0) {
                online = "https://img.alicdn.com/bao/uploaded/i" + std::to_string(next(4) + 1) +
                         "/TB1" + std::to_string(counter_++) + ".jpg";
            }
            const std::string entry = name + ":1:" + std::to_string(i) + ":|" + online;
            column += entry + ";";
            plant(Listed::always, 4, "#" + entry);
            write_local_picture(name);
        }
        return column;
    }

    void write_local_picture(const std::string& name) {
        std::ofstream file(picture_dir_ / (name + ".tbi"), std::ios::binary);
        static const std::string kJpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
        file << kJpegStart << name << std::string(64, '\x7F') << "\xFF\xD9";
    }

    void write_item(std::string& out, int item) {
        const char sep = separator();
        out += "\"" + phrase() + std::to_string(item) + "\"";
        out += sep + std::to_string(50000000 + item % 7) + sep;
        out += std::to_string(10 + item % 90) + ".00" + sep + std::to_string(item % 500) + sep;
        out += "\"" + description(item) + "\"" + sep;
        out += "\"" + picture_column() + "\"" + sep;
        out += "SKU-" + std::to_string(item) + "\r\n";
    }

    PackageSpec spec_;
    std::mt19937 random_;
    std::filesystem::path picture_dir_;
    std::vector<std::string> phrases_;
    std::vector<PlantedAddress> planted_;
    long sequence_ = 0;
    long counter_ = 0;
};

const char* listed_name(Listed listed) {
    switch (listed) {
        case Listed::always:
            return "always";
        case Listed::when_protected:
            return "protected";
        case Listed::never:
            return "never";
    }
    return "never";
}

}  // namespace

GeneratedPackage generate_package(const std::filesystem::path& dir, const std::string& base_name,
                                  const PackageSpec& spec) {
    GeneratedPackage generated;
    generated.package = dir / (base_name + ".csv");
    generated.record = dir / (base_name + ".csv.record");
    generated.picture_dir = dir / base_name;
    std::filesystem::create_directories(generated.picture_dir);

    Writer writer(spec, generated.picture_dir);
    const std::string text = writer.package_text();
    generated.planted = writer.planted();

    std::ofstream package(generated.package, std::ios::binary | std::ios::trunc);
    if (spec.encoding == PackageEncoding::utf16le_tsv) {
        package << "\xFF\xFE" << text::gbk_to_utf16le(text);
    } else {
        package << text;
    }
    package.close();

    std::ofstream record(generated.record, std::ios::binary | std::ios::trunc);
    for (const auto& p : generated.planted) {
        record << listed_name(p.listed) << '\t' << p.rule << '\t' << p.sequence << '\t' << p.row
               << '\n';
    }
    if (!package || !record) {
        throw std::runtime_error("cannot write the generated package in " + dir.string());
    }
    return generated;
}

std::vector<PlantedAddress> read_record(const std::filesystem::path& record) {
    std::vector<PlantedAddress> planted;
    std::ifstream file(record, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string listed, rule, sequence, row;
        std::getline(fields, listed, '\t');
        std::getline(fields, rule, '\t');
        std::getline(fields, sequence, '\t');
        std::getline(fields, row);
        const Listed kind = listed == "always"      ? Listed::always
                            : listed == "protected" ? Listed::when_protected
                                                    : Listed::never;
        planted.push_back({kind, std::stoi(rule), std::stol(sequence), row});
    }
    return planted;
}

std::vector<std::string> expected_rows(const std::vector<PlantedAddress>& planted,
                                       bool protected_pictures) {
    std::vector<const PlantedAddress*> listed;
    for (const auto& p : planted) {
        if (p.listed == Listed::always ||
            (p.listed == Listed::when_protected && protected_pictures)) {
            listed.push_back(&p);
        }
    }
    std::stable_sort(listed.begin(), listed.end(), [](const auto* a, const auto* b) {
        return a->rule != b->rule ? a->rule < b->rule : a->sequence < b->sequence;
    });
    std::vector<std::string> rows;
    std::set<std::string> seen;
    for (const auto* p : listed) {
        if (seen.insert(p->row).second) {
            rows.push_back(p->row);
        }
    }
    return rows;
}

}  // namespace picmove::testing
