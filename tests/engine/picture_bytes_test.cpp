#include "engine/picture_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/picture_source.h"
#include "support/test_pictures.h"
#include "text/encoding.h"

namespace picmove::engine {
namespace {

using namespace std::string_literals;

TEST(PictureBytes, TypeTextsFollowTheSignatureTableInItsOrder) {
    struct Case {
        std::string bytes;
        std::string type;
    };
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "jpg"},
        {"\x00\x00\x02\x00\x00\x00\x00\x00"s, "tga"},
        {"\x00\x00\x10\x00\x00\x00"s, "tga"},
        {"GIF89a\x01\x00"s, "gif"},
        {"GIF87a"s, "gif"},
        {"\x89PNG\r\n\x1A\n"s, "png"},
        {"BM\x36\x00"s, "bmp"},
        {"\x0A\x05\x01\x08"s, "pcx"},
        {"MM\x00\x2A"s, "tiff"},
        {"II\x2A\x00"s, "tiff"},
        {"\x00\x00\x01\x00\x01\x00\x20\x20\x00"s, "ico"},
        // Rows 2 and 9 share "00000200": only the full tga prefix wins over the cursor.
        {"\x00\x00\x02\x00\x01\x00\x20\x20"s, "cur"},
        {"FORM\x00\x00"s, "iff"},
        {"RIFF\x00\x00"s, "ani"},
        {"<html><body>"s, "3C68746D6C.JPG"},
        {"GIF8"s, "47494638.JPG"},
        {""s, ".JPG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(picture_type_text(c.bytes), c.type) << signature_hex(c.bytes);
    }
    EXPECT_EQ(signature_hex("\x01\xAB\xFF\x00\x10xyzuvw"s), "01ABFF001078797A7576");
}

TEST(PictureBytes, FileNamesTakeDigitsNineToTwentyFourOfTheDigest) {
    EXPECT_EQ(picture_file_name("abc", "\xFF\xD8"), "3cd24fb0d6963f7d.jpg");
    EXPECT_EQ(picture_file_name("abc", "<html>"), "3cd24fb0d6963f7d.3C68746D6C.JPG");
    EXPECT_EQ(picture_file_name("abc", "II*\0"s).size(), 21u);
    EXPECT_EQ(picture_file_name("abc", ""), "3cd24fb0d6963f7d..JPG");
    EXPECT_FALSE(names_unrecognised_content(picture_file_name("abc", "\x89PNG")));
    EXPECT_TRUE(names_unrecognised_content(picture_file_name("abc", "MM\0*"s)));
    EXPECT_TRUE(names_unrecognised_content(picture_file_name("abc", "")));
}

TEST(PictureBytes, EmptyResultTest) {
    struct Case {
        const char* name;
        std::string bytes;
        bool usable;
    };
    const Case cases[] = {
        {"jpeg", "\xFF\xD8\xFF\xE0"s, true},
        {"empty", "", false},
        {"no input file", "No input file specified.\n", false},
        {"no input file without line feed", "No input file specified.", true},
        {"no input file before a zero byte", "No input file specified.\n\0tail"s, false},
        {"404 in an error page", "<h1>404 Not Found</h1>", false},
        {"404 after the first zero byte",
         "\x89PNG\r\n\x1A\n\0\0\0\x0D"
         "404"s,
         true},
        {"placeholder gif", std::string(kPlaceholderGif), false},
        {"placeholder gif with one byte more", std::string(kPlaceholderGif) + "x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_usable_picture(c.bytes), c.usable) << c.name;
    }
    EXPECT_EQ(kPlaceholderGif.size(), 49u);
}

TEST(PictureBytes, AWebPageIsNoPictureButAnSvgOrUnknownBytesAre) {
    struct Case {
        const char* name;
        std::string bytes;
        bool page;
    };
    const Case cases[] = {
        {"html", "<html><body>closed</body></html>", true},
        {"doctype after a byte-order mark and lines", "\xEF\xBB\xBF\r\n  <!DOCTYPE HTML><p>x",
         true},
        {"body only", "<BODY onload=x>", true},
        {"svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
        {"html late in a long text", "<x>" + std::string(5000, ' ') + "<html>", false},
        {"jpeg", test::jpeg_picture("<html>"), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_web_page(c.bytes), c.page) << c.name;
        EXPECT_EQ(is_picture_download(c.bytes), !c.page && !c.bytes.empty()) << c.name;
    }
}

TEST(LocalPictureRows, OnlyPlainFileNamesAreLookedUp) {
    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"3f2a9c", true}, {text::utf8_to_gbk("誠信"), true},  // "誠" ends in the byte of "\"
        {"", false},      {".", false},
        {"..", false},    {"../x", false},
        {"a/b", false},   {"a\\b", false},
        {"\\", false},    {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_plain_file_name(c.name), c.plain) << text::gbk_to_utf8(c.name);
    }

    const package::PackagePlace place{"/shop/items.csv", "/shop/", "items"};
    EXPECT_EQ(local_picture_file(place, "ab12:1:0:|http://x/y.jpg"),
              std::filesystem::path("/shop/items/ab12.tbi"));
    EXPECT_EQ(local_picture_file(place, "ab12"), std::filesystem::path("/shop/items/ab12.tbi"));
    EXPECT_FALSE(local_picture_file(place, "..:1:0:|"));
    EXPECT_FALSE(local_picture_file(place, ":1:0:|http://x/y.jpg"));
    EXPECT_FALSE(local_picture_file(place, "../../etc/passwd:1"));
}

}  // namespace
}  // namespace picmove::engine
