// Writes the seed corpora of the fuzz targets into the folder given, one folder per target, from
// packages of the package generator. The corpora in the repository were written by it.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "rules/rule_list.h"
#include "support/package_generator.h"

namespace {

namespace fs = std::filesystem;
using picmove::testing::PackageEncoding;
using picmove::testing::PackageShape;

std::string file_bytes(const fs::path& path) {
    // Binary mode keeps the \r\n line ends and UTF-16 bytes as they are on every platform. A file
    // that does not open gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_seed(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// The counterpart of input_fields in fuzz_input.h: the targets cut the text apart at the same zero
// bytes. Only the last text may hold a zero byte of its own, or the fields after it would shift.
std::string fields(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The separator is built with a length, since a "\0" literal would convert to an empty
        // string.
        joined += (i == 0 ? "" : std::string(1, '\0')) + texts[i];
    }
    return joined;
}

// The GBK description of the first item: the text between the first "<" and the last ">".
std::string description_of(const std::string& package) {
    const std::size_t begin = package.find('<');
    // The end is the second ">" found from 300 bytes after the begin on: with the first "<" at 50,
    // the search starts at 350. The cut is then over 300 bytes, so its Base64 form exceeds the 301
    // characters that tmall536_passes takes as the shortest cell.
    const std::size_t end = package.find('>', package.find('>', begin + 300) + 1);
    return package.substr(begin, end + 1 - begin);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: seed_corpora FOLDER\n";
        return 2;
    }
    const fs::path out = argv[1];
    // The whole folder is removed after the loop, so everything needed later is read into memory
    // first.
    const fs::path scratch = fs::temp_directory_path() / "picmove-seed-packages";
    fs::create_directories(scratch);

    std::vector<std::string> packages;
    std::vector<std::string> rows;
    // Runs from 0 to 3 over the shapes and encodings and gives each package its file name and its
    // generator seed, 1 to 4.
    int n = 0;
    for (const auto shape : {PackageShape::assistant_export, PackageShape::written_for_import}) {
        for (const auto encoding : {PackageEncoding::gbk_csv, PackageEncoding::utf16le_tsv}) {
            const auto generated =
                picmove::testing::generate_package(scratch, "seed" + std::to_string(n),
                                                   {.items = 2,
                                                    .encoding = encoding,
                                                    .seed = static_cast<std::uint32_t>(n + 1),
                                                    .filler_bytes = 40,
                                                    .shape = shape});
            const std::string bytes = file_bytes(generated.package);
            write_seed(out / "package_listing", "generated" + std::to_string(n), bytes);
            // Only GBK packages are kept for the steps below, which search them for single bytes
            // and convert from GBK. packages[0] is thus the assistant_export one and packages[1]
            // the written_for_import one.
            if (encoding == PackageEncoding::gbk_csv) {
                packages.push_back(bytes);
            }
            // Rows are gathered from all four packages in order; the address_rewrite seed below
            // needs at least three of them.
            for (const auto& planted : generated.planted) {
                rows.push_back(planted.row);
            }
            ++n;
        }
    }
    fs::remove_all(scratch);

    // 5.36 packages: descriptions as Base64 cells of their UTF-8.
    std::string tmall536_package = "\"id\"\t\"desc\"\r\n";
    std::vector<std::string> tmall536_fields;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        const std::string description = description_of(packages[i]);
        // The Base64 cell stands between tabs without quotes, as assistant_package in
        // tmall536_passes.cpp builds its cells.
        tmall536_package += "\"" + std::to_string(i) + "\"\t" +
                            picmove::base::base64_encode(picmove::base::gbk_to_utf8(description)) +
                            "\t\"9.5\"\r\n";
        // Text field and description alternate, because that target takes even fields as text and
        // odd ones as descriptions.
        tmall536_fields.push_back("\"" + std::to_string(i) + "\"");
        tmall536_fields.push_back(description);
    }
    write_seed(out / "package_listing", "tmall536", tmall536_package);
    write_seed(out / "tmall536_passes", "cells", tmall536_package);
    write_seed(out / "tmall536_passes", "fields", fields(tmall536_fields));
    write_seed(out / "tmall536_passes", "decoded",
               "1\t#1#a#b#3#" + description_of(packages[0]) + "#1#A#B#3#\t2");

    // Rewrites of the rows the package holds, and one that makes the text a later one looks for.
    write_seed(out / "address_rewrite", "rows",
               fields({packages[0], rows[0], "\"FILE:///p/1.jpg", rows[1], rows[2] + "_1.jpg",
                       rows[2], "\"http://127.0.0.1/3.jpg"}));
    // The first rewrite turns the quoted x.jpg into y.jpg, which the text did not hold before; the
    // second looks for just that and makes it x.jpg_2.jpg. The target therefore adds the second
    // pattern by its bytes and not by a place in the text. The last two pairs cover an address
    // after a bracket and one after a "|" marker.
    write_seed(
        out / "address_rewrite", "one-makes-another",
        fields({"<img src=\"http://127.0.0.1/x.jpg\"><img src=\"http://127.0.0.1/x.jpg_2.jpg\">"
                "url(http://127.0.0.1/x.jpg)#p:1:0:|http://127.0.0.1/x.jpg;",
                "\"http://127.0.0.1/x.jpg", "\"http://127.0.0.1/y.jpg", "\"http://127.0.0.1/y.jpg",
                "\"http://127.0.0.1/x.jpg_2.jpg", "(http://127.0.0.1/x.jpg", "(FILE:///x.jpg",
                "#p:1:0:|http://127.0.0.1/x.jpg", "#p:1:0:|"}));

    for (std::size_t i = 0; i < rows.size() && i < 12; ++i) {
        write_seed(out / "request_address", "row" + std::to_string(i), rows[i]);
    }
    // Has what the rows may lack: capitals in the host, a port of its own, an escaped space and a
    // query.
    write_seed(out / "request_address", "port", "https://Img.Example.com:8443/a/b%20c.jpg?x=1");

    // The order is held cookies, received cookies, header lines, as the target reads them. The
    // deleted "t" appears both in the held text and in a header, and one header has no space after
    // its colon and an empty value.
    write_seed(out / "set_cookie", "answer",
               fields({"cna=abc; _tb_token_=e3b; t=deleted", "cookie2=1f2; t=9",
                       "HTTP/1.1 200 OK\r\nSet-Cookie: cookie2=1f2; Path=/; HttpOnly\r\n"
                       "Set-Cookie: t=deleted; Expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n"
                       "Set-Cookie:_tb_token_=\r\nContent-Length: 0\r\n\r\n"}));

    const std::string options = picmove::base::utf8_to_gbk(
        "[搬家配置]\r\nqcl=2\r\nqcllr=http://shop.example.com/\r\ntmsj=1\r\n\r\n"
        "[数据包]\r\nbackups=真\r\n\r\n[SETTINGS]\r\nservice = \"http://127.0.0.1:8080/move\"\r\n"
        "max_picture_size=52428800\r\n; note\r\nlow_speed_time=30\r\n");
    write_seed(out / "options_file", "gbk", options);
    // The same options once more, with the UTF-16 byte order mark put in front by hand.
    write_seed(out / "options_file", "utf16", "\xFF\xFE" + picmove::base::gbk_to_utf16le(options));

    // Host, rule file and wire answer, in the order the rule_list target takes its fields.
    write_seed(out / "rule_list", "default",
               fields({"img.alicdn.com", std::string(picmove::rules::default_rule_file()),
                       picmove::rules::encode_rule_list(picmove::rules::default_rule_patterns())}));

    // The markers come before the answer, so the text between them is a folder name. The second
    // name has spaces around it, which gives the trimming something to do.
    write_seed(out / "answer_texts", "folders",
               fields({"name\":\"", "\",\"id",
                       picmove::base::utf8_to_gbk(
                           "{\"list\":[{\"name\":\"默认\",\"id\":\"0\",\"type\":\"d\"},"
                           "{\"name\":\" 新品 \",\"id\":\"1234\",\"type\":\"d\"}]}")}));
    write_seed(out / "answer_texts", "upload",
               fields({"url\":\"", "\",\"fileName",
                       "{\"fileId\":\"77\",\"folderId\":\"0\",\"size\":\"1024\",\"pix\":\"8x8\","
                       "\"url\":\"https://img.example.com/i1/77.jpg\",\"fileName\":\"123.jpg\"}"}));
    // Between these markers stands 5566, the item id.
    write_seed(out / "answer_texts", "item",
               fields({"itemId=", "&catId", "<a href=\"x?itemId=5566&catId=50\">pass</a>"}));
    return 0;
}
