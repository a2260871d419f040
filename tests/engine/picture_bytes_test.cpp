/*
 * Checks, on byte strings built in memory, how the engine judges a download and what it names it.
 * The leading bytes give a type, and the type ends a file name whose stem comes from the picture's
 * address. Separate checks then turn away unusable answers, web pages and pictures that lack their
 * end, and together they decide whether a download counts as a picture. The last test covers rows
 * that name a local file, where the name must be plain before it becomes a path. The tests share
 * no state, and most walk a table of cases.
 */
#include "engine/run/picture_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/encoding.h"
#include "engine/run/picture_source.h"
#include "support/test_pictures.h"

namespace picmove::engine {
namespace {

using namespace std::string_literals;

TEST(PictureBytes, TypeTextsFollowTheSignatureTableInItsOrder) {
    struct Case {
        // The literals carry the s suffix because many hold zero bytes; built from a plain char
        // pointer, the string would end at the first zero.
        std::string bytes;
        std::string type;
    };
    // Bytes that match no signature give their first five bytes in hex plus ".JPG": "<html><body>"
    // becomes 3C 68 74 6D 6C. Shorter input gives what it has, so the four bytes of "GIF8" make
    // "47494638.JPG" and empty input leaves ".JPG" alone.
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
    // The hex text stops after ten bytes: eleven go in, and the last one, "w" (77), is missing
    // from the twenty digits.
    EXPECT_EQ(signature_hex("\x01\xAB\xFF\x00\x10xyzuvw"s), "01ABFF001078797A7576");
}

TEST(PictureBytes, FileNamesTakeDigitsNineToTwentyFourOfTheDigest) {
    // The MD5 of "abc" is 900150983cd24fb0d6963f7d28e17f72; dropping eight digits at each end
    // leaves the stem. The run passes the picture's address as this first argument, so the content
    // changes nothing but the extension, as the next line shows.
    EXPECT_EQ(picture_file_name("abc", "\xFF\xD8"), "3cd24fb0d6963f7d.jpg");
    EXPECT_EQ(picture_file_name("abc", "<html>"), "3cd24fb0d6963f7d.3C68746D6C.JPG");
    // Sixteen digits, a dot and "tiff" make 21 characters.
    EXPECT_EQ(picture_file_name("abc", "II*\0"s).size(), 21u);
    // The type text for empty content already begins with a dot, and the name adds its own, hence
    // two in a row.
    EXPECT_EQ(picture_file_name("abc", ""), "3cd24fb0d6963f7d..JPG");
    EXPECT_FALSE(names_unrecognised_content(picture_file_name("abc", "\x89PNG")));
    // A tiff counts as unrecognised here although its type is known and its name ends in ".tiff".
    // The run's tests show the effect: such a picture is requested a second time, a jpeg is not.
    EXPECT_TRUE(names_unrecognised_content(picture_file_name("abc", "MM\0*"s)));
    EXPECT_TRUE(names_unrecognised_content(picture_file_name("abc", "")));
}

TEST(PictureBytes, EmptyResultTest) {
    struct Case {
        const char* name;
        std::string bytes;
        bool usable;
    };
    // The text checks stop at the first zero byte: the "No input file" message still matches with
    // a tail behind the zero, while a "404" behind one is ignored, since picture data may hold
    // those digits by chance. The message must match exactly, line feed included, and the
    // placeholder must match in full, so one extra byte makes it usable. The literal before "404"
    // is split because a hex escape takes in every hex digit that follows it.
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
    // The case further down that cuts the placeholder to 48 bytes counts on this size to lose
    // exactly the last byte.
    EXPECT_EQ(kPlaceholderGif.size(), 49u);
}

TEST(PictureBytes, AWebPageIsNoPictureButAnSvgOrUnknownBytesAre) {
    struct Case {
        const char* name;
        std::string bytes;
        bool page;
    };
    // Tags are found in either case and after a byte-order mark and white space, but not at any
    // depth: behind 5000 spaces "<html>" goes unnoticed. A jpeg that holds the tag in its data
    // stays a picture, so the tag alone does not decide.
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
        // Empty bytes are no web page and yet no picture either, so the expected value needs both
        // conditions.
        EXPECT_EQ(is_picture_download(c.bytes), !c.page && !c.bytes.empty()) << c.name;
    }
}

// A JPEG segment: its marker, its length and its data.
std::string jpeg_segment(unsigned char marker, std::string_view data) {
    // A segment's length field counts its own two bytes but not the marker, and is written high
    // byte first: 65 data bytes give 67, stored as 00 43. Data beyond 65533 bytes would not fit
    // the field.
    const std::size_t length = data.size() + 2;
    return "\xFF"s + static_cast<char>(marker) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + std::string(data);
}

TEST(PictureBytes, AJpegPngOrGifWithoutItsEndIsCutShort) {
    const std::string jpeg = test::jpeg_picture(std::string(300, 'j'));
    // As a camera writes it: a whole thumbnail with its own end marker in the EXIF segment, then
    // tables and a scan whose data holds a stuffed FF and a restart marker.
    const std::string thumbnail = test::jpeg_picture("small");
    const std::string camera = "\xFF\xD8"s + jpeg_segment(0xE1, "Exif\0\0"s + thumbnail) +
                               jpeg_segment(0xDB, std::string(65, '\x01')) +
                               jpeg_segment(0xDA, "\x01\x01\x00\x00\x3F\x00"s) +
                               "scan\xFF\x00data\xFF\xD0more\xFF\xD9"s;
    // The offset just past the thumbnail. A cut ten bytes later keeps the thumbnail's end marker
    // but loses the picture's own, so finding some end marker is not proof of a whole file; a cut
    // one byte earlier falls inside the segment.
    const std::size_t after_thumbnail = camera.find(thumbnail) + thumbnail.size();
    // The cases below cut at offsets fixed by the PNG format: 8 bytes of signature, 33 with the
    // header chunk (4 length, 4 name, 13 data, 4 check sum), and 4 bytes of check sum at the very
    // end.
    const std::string png = test::png_picture(std::string(200, 'p'));
    // Compressed data may hold any bytes, the name of the last chunk too.
    const std::string png_naming_iend = test::png_picture(
        "dataIEND\xAE\x42\x60\x82"
        "data");
    const std::string gif = test::gif_picture(std::string(600, 'g'));
    // 3B is the byte that ends a GIF. With the data full of it, a cut file still contains trailer
    // bytes, so the check has to follow the blocks instead of searching for one.
    const std::string gif_holding_trailers = test::gif_picture(std::string(300, '\x3B'));
    struct Case {
        const char* name;
        std::string bytes;
        bool cut;
    };
    // Where the structure cannot be followed but an end is present, the picture is kept. In the
    // last GIF case "?" starts no known block after the 13 header bytes, and the ";" behind it is
    // 3B, the trailer. Bytes after a proper end do no harm.
    const Case cases[] = {
        {"jpeg", jpeg, false},
        {"jpeg with bytes after its end", jpeg + "trailing", false},
        {"jpeg of ten bytes", jpeg.substr(0, 10), true},
        {"jpeg of its first marker", "\xFF\xD8", true},
        {"jpeg cut in its scan", jpeg.substr(0, jpeg.size() - 2), true},
        {"jpeg cut in its end marker", jpeg.substr(0, jpeg.size() - 1), true},
        {"jpeg with fill bytes before a marker", "\xFF\xD8\xFF\xFF" + jpeg.substr(2), false},
        {"jpeg with bytes between its segments", jpeg.substr(0, 20) + "xx" + jpeg.substr(20),
         false},
        {"camera jpeg", camera, false},
        {"camera jpeg cut after its thumbnail", camera.substr(0, after_thumbnail + 10), true},
        {"camera jpeg cut in its thumbnail", camera.substr(0, after_thumbnail - 1), true},
        {"png", png, false},
        {"png with bytes after its end", png + "trailing", false},
        {"png cut in its data", png.substr(0, 60), true},
        {"png without the check sum of its end", png.substr(0, png.size() - 4), true},
        {"png of its signature", png.substr(0, 8), true},
        {"png cut after data naming its end", png_naming_iend.substr(0, 60), true},
        {"png whose chunks the walk cannot read, with an end",
         png.substr(0, 33) + "\x01" + png.substr(33), false},
        {"gif", gif, false},
        {"gif with bytes after its end", gif + "trailing", false},
        {"gif cut in its data", gif.substr(0, 300), true},
        {"gif cut after data holding trailers", gif_holding_trailers.substr(0, 200), true},
        {"gif of its header", gif.substr(0, 13), true},
        {"gif with colour tables and an extension", std::string(kPlaceholderGif) + "x", false},
        {"gif without its last byte", std::string(kPlaceholderGif.substr(0, 48)), true},
        {"gif whose blocks the walk cannot read, with an end", gif.substr(0, 13) + "?;", false},
        // The other types keep no end the run looks for.
        {"bmp", "BM\x36\x00"s, false},
        {"tiff", "II\x2A\x00"s, false},
        {"unknown bytes", "qoif\0\0\0\x01"s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_cut_short(c.bytes), c.cut) << c.name;
        // No case here is empty or a web page, so being cut is the one ground for refusal.
        EXPECT_EQ(is_picture_download(c.bytes), !c.cut) << c.name;
        // The reason is asked for whole pictures too, and must then be something other than
        // cut_short.
        EXPECT_EQ(not_a_picture(c.bytes).kind == FailureKind::cut_short, c.cut) << c.name;
    }
    EXPECT_EQ(reason_words(not_a_picture(jpeg.substr(0, 10))), "图片不完整");
    // The earlier-upload check reads only the first bytes of a picture: they stay a picture.
    EXPECT_TRUE(is_usable_picture(camera.substr(0, 64)));
    EXPECT_EQ(picture_type_text(camera.substr(0, 64)), "jpg");
}

TEST(LocalPictureRows, OnlyPlainFileNamesAreLookedUp) {
    struct Case {
        std::string name;
        bool plain;
    };
    const Case cases[] = {
        {"3f2a9c", true}, {base::utf8_to_gbk("誠信"), true},  // "誠" ends in the byte of "\"
        {"", false},      {".", false},
        {"..", false},    {"../x", false},
        {"a/b", false},   {"a\\b", false},
        {"\\", false},    {"/etc/passwd", false},
    };
    for (const Case& c : cases) {
        // Names are held in GBK, so they are converted to UTF-8 for a readable failure message.
        EXPECT_EQ(is_plain_file_name(c.name), c.plain) << base::gbk_to_utf8(c.name);
    }

    const package::PackagePlace place{"/shop/items.csv", "/shop/", "items"};
    // The name is the text before the first colon, looked up with ".tbi" added in the folder named
    // after the package: "ab12" in /shop/items/. The rest of the entry plays no part in the path.
    EXPECT_EQ(local_picture_file(place, "ab12:1:0:|http://x/y.jpg"),
              std::filesystem::path("/shop/items/ab12.tbi"));
    EXPECT_EQ(local_picture_file(place, "ab12"), std::filesystem::path("/shop/items/ab12.tbi"));
    // The name is tested after it is cut from the entry, so ".." or an empty name yields no path
    // and the lookup cannot leave the folder. The run then turns to the web address after the "|".
    EXPECT_FALSE(local_picture_file(place, "..:1:0:|"));
    EXPECT_FALSE(local_picture_file(place, ":1:0:|http://x/y.jpg"));
    EXPECT_FALSE(local_picture_file(place, "../../etc/passwd:1"));
}

}  // namespace
}  // namespace picmove::engine
