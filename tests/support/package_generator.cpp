/*
 * Generates listing packages whose picture addresses are known beforehand, and works out the rows
 * that listing them should give. A Writer builds the table as GBK text from one seeded random
 * engine, writes the local picture files on the way and notes each address it plants with its rule
 * and its place in the order. generate_package saves the text in the wanted encoding and the
 * planted addresses in a record beside it. read_record loads such a record again, and
 * expected_rows turns planted addresses into the filtered, ordered rows without duplicates.
 */
#include "support/package_generator.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "base/text/base64.h"
#include "base/text/digests.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"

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

// The hosts sellers' pictures are on, each a folder of kOtherHostsOrigin so that no run reaches
// a real one.
const std::vector<std::string> kHosts = {
    "cbu01.alicdn.com/img/ibank",     "img.china-shop.cn/upload",    "pic.example-mall.net/p",
    "images.partner-store.com/items", "gd2.alicdn.com/bao/uploaded",
};

// The real-looking host becomes the first folder of the path, and served_locally can later swap
// the origin in front of it for a running server.
std::string other_host_address(bool https, std::string_view path) {
    return std::string(https ? "https://" : "http://") + std::string(kOtherHostsOrigin) + "/" +
           std::string(path);
}

// The Assistant's full column set, as programs that write packages for it to import fill it.
struct Column {
    const char* name;
    const char* caption;  // UTF-8
};

// import_package_text takes the names, the captions and every row's values from this one table, so
// they stay aligned. A column added here gets "0" in each row unless import_value has a branch for
// it. The order also decides the order of the planted addresses.
const std::vector<Column> kImportColumns = {
    {"title", "宝贝名称"},
    {"cid", "宝贝类目"},
    {"seller_cids", "店铺类目"},
    {"stuff_status", "新旧程度"},
    {"location_state", "省"},
    {"location_city", "城市"},
    {"item_type", "出售方式"},
    {"price", "宝贝价格"},
    {"auction_increment", "加价幅度"},
    {"num", "宝贝数量"},
    {"valid_thru", "有效期"},
    {"freight_payer", "运费承担"},
    {"post_fee", "平邮"},
    {"ems_fee", "EMS"},
    {"express_fee", "快递"},
    {"has_invoice", "发票"},
    {"has_warranty", "保修"},
    {"approve_status", "放入仓库"},
    {"has_showcase", "橱窗推荐"},
    {"list_time", "开始时间"},
    {"description", "宝贝描述"},
    {"cateProps", "宝贝属性"},
    {"postage_id", "邮费模版ID"},
    {"has_discount", "会员打折"},
    {"modified", "修改时间"},
    {"upload_fail_msg", "上传状态"},
    {"picture_status", "图片状态"},
    {"auction_point", "返点比例"},
    {"picture", "新图片"},
    {"video", "视频"},
    {"skuProps", "销售属性组合"},
    {"inputPids", "用户输入ID串"},
    {"inputValues", "用户输入名-值对"},
    {"outer_id", "商家编码"},
    {"propAlias", "销售属性别名"},
    {"auto_fill", "代充类型"},
    {"num_id", "数字ID"},
    {"local_cid", "本地ID"},
    {"navigation_type", "宝贝分类"},
    {"user_name", "用户名称"},
    {"syncStatus", "宝贝状态"},
    {"is_lighting_consigment", "闪电发货"},
    {"is_xinpin", "新品"},
    {"foodparame", "食品专项"},
    {"features", "尺码库"},
    {"buyareatype", "采购地"},
    {"global_stock_type", "库存类型"},
    {"global_stock_country", "国家地区"},
    {"sub_stock_type", "库存计数"},
    {"item_size", "物流体积"},
    {"item_weight", "物流重量"},
    {"sell_promise", "退换货承诺"},
    {"custom_design_flag", "定制工具"},
    {"wireless_desc", "无线详情"},
    {"barcode", "商品条形码"},
    {"sku_barcode", "sku 条形码"},
    {"newprepay", "7天退货"},
    {"subtitle", "宝贝卖点"},
    {"cpv_memo", "属性值备注"},
    {"input_custom_cpv", "自定义属性值"},
    {"qualification", "商品资质"},
    {"add_qualification", "增加商品资质"},
    {"o2o_bind_service", "关联线下服务"},
    {"tmall_extend", "tmall扩展字段"},
    {"product_combine", "产品组合"},
    {"tmall_item_prop_combine", "tmall属性组合"},
    {"taoschema_extend", "taoschema扩展字段"},
};

// The picture form beyond write_picture's random ones.
constexpr int kSpaceBeforeHttp = 12;

// Use one Writer for one package: package_text must run before planted has anything to return, and
// a second run would add to the same list. All cell text is GBK from the start; generate_package
// converts the whole at the end where needed. The random engine and both counters are shared by
// all methods, so adding or moving a draw changes everything generated after it.
class Writer {
  public:
    // The picture folder must exist before package_text is called, since the local pictures are
    // written while the text is built.
    Writer(const PackageSpec& spec, std::filesystem::path picture_dir)
        : spec_(spec), random_(spec.seed), picture_dir_(std::move(picture_dir)) {
        for (const auto& phrase : kPhrases) {
            phrases_.push_back(base::utf8_to_gbk(phrase));
        }
    }

    std::string package_text() {
        if (spec_.shape == PackageShape::written_for_import) {
            return import_package_text();
        }
        // The header names the seven fields in the order in which write_item writes them; a change
        // to one needs the same change in the other.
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

    // Adds no quotes and escapes nothing, so a field that may hold the separator or a quote must
    // come already quoted. to_gbk is for the captions, which are UTF-8 in the source; the values
    // of the import rows are GBK already.
    static std::string join(const std::vector<std::string>& fields, char sep, bool to_gbk = false,
                            std::string_view line_end = "\r\n") {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i != 0) {
                line += sep;
            }
            line += to_gbk ? base::utf8_to_gbk(fields[i]) : fields[i];
        }
        return line.append(line_end);
    }

    // Gives 0 to bound - 1; bound must not be 0. The plain remainder keeps to the engine's own
    // sequence, which the C++ standard fixes, while the results of the library's distributions may
    // differ from one library to another.
    std::uint32_t next(std::uint32_t bound) { return random_() % bound; }

    const std::string& phrase() {
        return phrases_[next(static_cast<std::uint32_t>(phrases_.size()))];
    }

    // The folder is a number from 1000 to 9999 and may recur; it is counter_ that keeps each
    // address distinct, so that each gives a row of its own.
    std::string address(bool https, const std::string& extension) {
        const std::string& host = kHosts[next(static_cast<std::uint32_t>(kHosts.size()))];
        return other_host_address(https, host + "/" + std::to_string(next(9000) + 1000) + "/O1CN" +
                                             std::to_string(counter_++) + extension);
    }

    // A picture in the marketplace's own image space.
    std::string image_space_address() {
        // The second number runs from 2200000000 to 2200099999, which fits 32 bits only as
        // unsigned, hence the suffix.
        return "https://img.alicdn.com/imgextra/i" + std::to_string(next(4) + 1) + "/" +
               std::to_string(2200000000u + next(100000)) + "/O1CN01" + std::to_string(counter_++) +
               "_!!0-item_pic.jpg";
    }

    // sequence_ records the order of planting, by which expected_rows sorts within a rule, so
    // calls must follow the order in which the addresses appear in the text.
    void plant(Listed listed, int rule, std::string row) {
        planted_.push_back({listed, rule, sequence_++, std::move(row)});
    }

    // One picture in the description, in one of the forms sellers' packages carry.
    void write_picture(std::string& d, int form) {
        // Drawn for every form, also for those that plant another address instead. The quotes in
        // the forms below are doubled because the description goes into a quoted cell; the planted
        // row holds just one character before the address, the one that stands there once the
        // doubling is undone.
        const std::string a = address(next(2) == 0, next(4) == 0 ? ".png" : ".jpg");
        switch (form) {
            // Two numbers share this form, so it comes up twice as often as each other one when
            // the form is drawn at random.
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
                // toupper needs a value that fits unsigned char, so the lambda takes its argument
                // as one. The row differs from the first in case alone, and expected_rows compares
                // exact bytes.
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                d += "<img src=\"\"" + a + "\"\"><IMG SRC=\"\"" + upper + "\"\">";
                plant(Listed::always, 1, "\"" + a);
                plant(Listed::always, 1, "\"" + upper);
                break;
            }
            case 9: {
                // Rule 5 rows are expected only when protected pictures are asked for;
                // expected_rows leaves them out otherwise.
                const std::string own = image_space_address();
                d += "<img src=\"\"" + own + "\"\">";
                plant(Listed::when_protected, 5, "\"" + own);
                break;
            }
            case 10: {
                // The link is planted as never listed: the record names it, but expected_rows
                // drops it. The number needs 64 bits, hence the suffix on the constant.
                const std::string id = std::to_string(500000000000ull + next(1000000));
                const std::string link = "https://item.taobao.com/item.htm?id=" + id;
                d += "<a href=\"\"" + link + "\"\" target=_blank><img src=\"\"" + a + "\"\"></a>";
                plant(Listed::never, 0, link);
                plant(Listed::always, 1, "\"" + a);
                break;
            }
            // description draws random forms below 12, so this one appears only in the
            // dense_pictures shape.
            case kSpaceBeforeHttp:
                // Listing takes the space out before it matches.
                d += "<img src=\"\" " + a + "\"\">";
                plant(Listed::always, 1, "\"" + a);
                break;
            default: {
                // A banner every item shares: one row for all of them.
                const std::string banner =
                    other_host_address(true, "cbu01.alicdn.com/img/ibank/shop/banner" +
                                                 std::to_string(next(3)) + ".jpg");
                d += "<p><img src=\"\"" + banner + "\"\"></p>";
                plant(Listed::always, 1, "\"" + banner);
                break;
            }
        }
    }

    std::string description(int item) {
        std::string d = "<P>" + phrase() + "</P>";
        if (spec_.shape == PackageShape::dense_pictures) {
            // The forms the rules know, every one in each item, the first three again.
            constexpr int kForms[] = {0, 2, 3, 4, 5, 6, 7, kSpaceBeforeHttp};
            // Eleven pictures go round eight forms, starting one further with each item: item 9
            // starts at index 1, since 9 % 8 is 1, and has indexes 1, 2 and 3 again at its end.
            for (int i = 0; i < 11; ++i) {
                write_picture(d, kForms[(item + i) % std::size(kForms)]);
            }
            return d;
        }
        // Gives 6 to 13 pictures, each followed by a phrase so that addresses stand among GBK
        // text.
        const int pictures = 6 + static_cast<int>(next(8));
        for (int i = 0; i < pictures; ++i) {
            write_picture(d, static_cast<int>(next(12)));
            d += phrase();
        }
        // Descriptions come in three lengths: with filler_bytes at 1000, items 0, 1 and 2 are
        // filled to at least 700, 1200 and 1700 bytes. The length is counted in GBK and may
        // overshoot by part of a paragraph. The filler holds no address, so nothing is planted
        // here.
        while (static_cast<int>(d.size()) < spec_.filler_bytes * (item % 3 + 1) / 2 + 200) {
            d += "<P><SPAN style=\"\"FONT-SIZE: 14px\"\">" + phrase() + phrase() + "</SPAN></P>";
        }
        return d;
    }

    // The picture column: name:1:position:|address; with the picture kept locally as name.tbi.
    std::string picture_column() {
        std::string column;
        // One picture per item in the dense shape, otherwise 1 to 4.
        const int count =
            spec_.shape == PackageShape::dense_pictures ? 1 : 1 + static_cast<int>(next(4));
        for (int i = 0; i < count; ++i) {
            const std::string name = base::md5_hex("picture" + std::to_string(counter_++));
            std::string online;
            // About one entry in five has no online address and ends at its "|".
            if (next(5) != 0) {
                online = "https://img.alicdn.com/bao/uploaded/i" + std::to_string(next(4) + 1) +
                         "/TB1" + std::to_string(counter_++) + ".jpg";
            }
            const std::string entry = name + ":1:" + std::to_string(i) + ":|" + online;
            column += entry + ";";
            // The row is the whole entry behind a "#", without the closing ";". The online address
            // inside it is not planted separately.
            plant(Listed::always, 4, "#" + entry);
            write_local_picture(name);
        }
        return column;
    }

    // Picture names as programs writing for the Assistant make them: 1128533_dkfs and the like,
    // and now and then the Assistant's own kind.
    std::string import_picture_name() {
        // The number from counter_ is in every kind of name, directly or through the digest, so no
        // two pictures of a package share a file. With the counter at 0 and the letters dkfs the
        // names are 1128533_dkfs, dkfs-1128533, or 1128533_dkfs-3 with a drawn digit.
        const std::string id = std::to_string(1128533 + counter_++);
        std::string letters;
        for (int i = 0; i < 4; ++i) {
            letters += static_cast<char>('a' + next(26));
        }
        switch (next(4)) {
            case 0:
                return id + "_" + letters;
            case 1:
                return letters + "-" + id;
            case 2:
                return id + "_" + letters + "-" + std::to_string(next(9) + 1);
            default:
                return base::md5_hex("picture" + id);
        }
    }

    // Keeps three things in step: the entry in the column, its expected row and the local file
    // that goes by the entry's name.
    void add_column_entry(std::string& column, const std::string& name, const std::string& entry) {
        column += entry + ";";
        plant(Listed::always, 4, "#" + entry);
        write_local_picture(name);
    }

    // Main pictures, some with their online address after "|", then sale-attribute pictures.
    std::string import_picture_column() {
        std::string column;
        // Gives 1 to 5 main pictures, numbered from 0, about a third of them with an online
        // address.
        const int main_pictures = 1 + static_cast<int>(next(5));
        for (int i = 0; i < main_pictures; ++i) {
            const std::string name = import_picture_name();
            std::string online;
            if (next(3) == 0) {
                online = "https://img.alicdn.com/bao/uploaded/i" + std::to_string(next(4) + 1) +
                         "/TB1" + std::to_string(counter_++) + ".jpg";
            }
            add_column_entry(column, name, name + ":1:" + std::to_string(i) + ":|" + online);
        }
        // Gives 0 to 3 further entries; the last number of each counts up from 28320, and nothing
        // follows the "|".
        const int colours = static_cast<int>(next(4));
        for (int i = 0; i < colours; ++i) {
            const std::string name = import_picture_name();
            add_column_entry(column, name,
                             name + ":2:0:1627207:" + std::to_string(28320 + i) + "|");
        }
        return column;
    }

    // The mobile description: text and pictures, some of them in the marketplace image space.
    std::string wireless_description() {
        std::string d = "<wapDesc><shortDesc>" + phrase() + "</shortDesc>";
        const int pictures = 2 + static_cast<int>(next(4));
        for (int i = 0; i < pictures; ++i) {
            d += "<txt>" + phrase() + "</txt>";
            // About one picture in three is in the image space and expected only with protected
            // pictures. The markup has no attributes, so unlike description it needs no doubled
            // quotes.
            if (next(3) == 0) {
                const std::string own = image_space_address();
                d += "<img>" + own + "</img>";
                plant(Listed::when_protected, 5, ">" + own);
            } else {
                const std::string a = address(next(2) == 0, ".jpg");
                d += "<img>" + a + "</img>";
                plant(Listed::always, 3, ">" + a);
            }
        }
        return d + "</wapDesc>";
    }

    std::string import_value(std::string_view column, int item) {
        // Worked out from the item alone, without a draw, so that the price and num columns and
        // skuProps agree: item 95 has price 15.00 and number 95 in all of them.
        const std::string price = std::to_string(10 + item % 90) + ".00";
        const std::string num = std::to_string(item % 500);
        // Only wraps the value. Quotes within it must be doubled beforehand, as write_picture
        // does.
        const auto quoted = [](const std::string& value) { return "\"" + value + "\""; };
        if (column == "title") {
            return quoted(phrase() + std::to_string(item));
        }
        if (column == "cid") {
            return std::to_string(50000000 + item % 7);
        }
        if (column == "price") {
            return price;
        }
        if (column == "num") {
            return num;
        }
        if (column == "description") {
            return quoted(description(item));
        }
        if (column == "cateProps") {
            return quoted("20000:3275069;1627207:28320;1627207:28321;");
        }
        if (column == "picture_status") {
            return quoted("2;2;2;2;2;");
        }
        if (column == "picture") {
            return quoted(import_picture_column());
        }
        if (column == "skuProps") {
            return quoted(price + ":" + num + "::1627207:28320;" + price + ":" + num +
                          "::1627207:28321;");
        }
        if (column == "outer_id") {
            return "SKU-" + std::to_string(item);
        }
        if (column == "propAlias") {
            return quoted("1627207:28320:" + base::utf8_to_gbk("酒红色") + ";");
        }
        if (column == "features") {
            return quoted("mysize_tp:-1;sku_tp:0;");
        }
        if (column == "wireless_desc") {
            return quoted(wireless_description());
        }
        if (column == "subtitle") {
            return quoted(phrase());
        }
        if (column == "input_custom_cpv") {
            return quoted("1627207:-1001:" + base::utf8_to_gbk("自定义") + ";");
        }
        // Every column without a branch above gets this placeholder, unquoted.
        return "0";
    }

    // Lines end in a bare LF here, unlike the CR LF of the other shapes.
    std::string import_package_text() {
        const char sep = separator();
        std::vector<std::string> names;
        std::vector<std::string> captions;
        for (const auto& column : kImportColumns) {
            names.emplace_back(column.name);
            captions.emplace_back(column.caption);
        }
        std::string out = "version 1.00\n";
        out += join(names, sep, false, "\n");
        out += join(captions, sep, true, "\n");
        for (int item = 0; item < spec_.items; ++item) {
            std::vector<std::string> values;
            for (const auto& column : kImportColumns) {
                // Values are built in column order, and description, picture and wireless_desc
                // plant addresses as they are built, so the sequence numbers follow the order of
                // the file.
                values.push_back(import_value(column.name, item));
            }
            out += join(values, sep, false, "\n");
        }
        return out;
    }

    void write_local_picture(const std::string& name) {
        std::ofstream file(picture_dir_ / (name + ".tbi"), std::ios::binary);
        // The length is given because the bytes include zeros: built from the bare literal, the
        // string would stop at the first one and keep 4 of the 11 bytes.
        static const std::string kJpegStart("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
        // The name goes into the content, so each picture has different bytes.
        file << kJpegStart << name << std::string(64, '\x7F') << "\xFF\xD9";
    }

    void write_item(std::string& out, int item) {
        const char sep = separator();
        // Assistant 5.36 quotes every field but the description cell.
        const std::string quote = spec_.encoding == PackageEncoding::tmall536_tsv ? "\"" : "";
        out += "\"" + phrase() + std::to_string(item) + "\"";
        out += sep + quote + std::to_string(50000000 + item % 7) + quote + sep;
        out += quote + std::to_string(10 + item % 90) + ".00" + quote + sep + quote +
               std::to_string(item % 500) + quote + sep;
        // Base64 has no tab and no quote among its characters, so the cell can stand unquoted. The
        // doubling that description applied is undone first, as no quoted cell will undo it.
        if (spec_.encoding == PackageEncoding::tmall536_tsv) {
            // The cell holds the HTML itself, its quotes not doubled.
            out += base::base64_encode(
                       base::gbk_to_utf8(base::replace_all(description(item), "\"\"", "\""))) +
                   sep;
        } else {
            out += "\"" + description(item) + "\"" + sep;
        }
        // Must come after the description in a statement of its own: both plant addresses, and
        // their sequence numbers have to follow the columns.
        out += "\"" + picture_column() + "\"" + sep;
        out += "SKU-" + std::to_string(item) + "\r\n";
    }

    PackageSpec spec_;
    std::mt19937 random_;
    std::filesystem::path picture_dir_;
    std::vector<std::string> phrases_;
    std::vector<PlantedAddress> planted_;
    // Numbers the planted addresses across the whole package, including those that are never
    // listed.
    long sequence_ = 0;
    // Shared by addresses and picture names and never reset, which is what makes them distinct
    // within a package.
    long counter_ = 0;
};

// These words go into the record, and read_record compares against the same ones, so the two must
// change together.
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
    // Creates dir as well, as the picture folder lies in it, and does not mind a folder that is
    // already there.
    std::filesystem::create_directories(generated.picture_dir);

    Writer writer(spec, generated.picture_dir);
    const std::string text = writer.package_text();
    // Taken only after package_text, which fills the list.
    generated.planted = writer.planted();

    // Binary mode keeps the line ends as the Writer made them; text mode on Windows would turn
    // each LF into CR LF.
    std::ofstream package(generated.package, std::ios::binary | std::ios::trunc);
    // Only this encoding gets a byte order mark and a conversion; the others are written as the
    // GBK text they already are.
    if (spec.encoding == PackageEncoding::utf16le_tsv) {
        package << "\xFF\xFE" << base::gbk_to_utf16le(text);
    } else {
        package << text;
    }
    package.close();

    std::ofstream record(generated.record, std::ios::binary | std::ios::trunc);
    // One line per address, its fields parted by tabs, with the row last so that read_record can
    // take the rest of the line for it.
    for (const auto& p : generated.planted) {
        record << listed_name(p.listed) << '\t' << p.rule << '\t' << p.sequence << '\t' << p.row
               << '\n';
    }
    // The package was closed first, so a failure while its last bytes were flushed shows here too.
    if (!package || !record) {
        throw std::runtime_error("cannot write the generated package in " + dir.string());
    }
    return generated;
}

// A record that cannot be opened gives an empty list, just as an empty one does. A line without
// numbers in its second and third fields makes std::stoi or std::stol throw.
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
        // Any word other than the two tested here counts as never listed.
        const Listed kind = listed == "always"      ? Listed::always
                            : listed == "protected" ? Listed::when_protected
                                                    : Listed::never;
        planted.push_back({kind, std::stoi(rule), std::stol(sequence), row});
    }
    return planted;
}

// Filters first, then sorts, then removes duplicates, so a repeated row stays at the place of its
// first appearance in the sorted order.
std::vector<std::string> expected_rows(const std::vector<PlantedAddress>& planted,
                                       bool protected_pictures) {
    // Points into planted, which spares copying the rows and holds because planted is not changed
    // here.
    std::vector<const PlantedAddress*> listed;
    for (const auto& p : planted) {
        if (p.listed == Listed::always ||
            (p.listed == Listed::when_protected && protected_pictures)) {
            listed.push_back(&p);
        }
    }
    // All rows of a lower rule come before those of a higher one, wherever they stand in the file:
    // a rule 1 address in the last item precedes a rule 2 address in the first.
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

// Only the scheme and origin are replaced; the host folder and the rest of the path stay, so a
// server at base_url can tell the hosts apart. Addresses that do not begin with the shared origin
// are left as they are. One form of write_picture has its scheme and origin in upper case, which
// an exact search would miss.
std::string served_locally(std::string text, const std::string& base_url) {
    for (const char* scheme : {"https://", "http://"}) {
        text = base::replace_all_folded(
            text, std::string(scheme) + std::string(kOtherHostsOrigin) + "/", base_url + "/");
    }
    return text;
}

}  // namespace picmove::testing
