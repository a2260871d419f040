// The marketplace's answers read for folders, upload results, item ids and check verdicts, and
// the texts-between helpers they are read with, on any markers.

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "imagespace/folder_list.h"
#include "imagespace/protection_texts.h"
#include "imagespace/upload_request.h"
#include "text/encoding.h"
#include "text/text_pieces.h"

namespace picmove::fuzz {
namespace {

constexpr auto npos = std::string_view::npos;

// The markers come straight from the input, so either may be empty or missing from the text, and
// the properties below have to hold then too.
void check_pieces(std::string_view text, std::string_view left, std::string_view right) {
    // Only split is spared an empty separator; the helpers further down also get empty markers.
    if (!left.empty()) {
        const std::vector<std::string> pieces = text::split(text, left);
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            joined += (i == 0 ? "" : std::string(left)) + pieces[i];
        }
        // Both forms are accepted because a closing separator may leave no empty piece behind: if
        // "a,b," cut at "," gives "a" and "b", they join to "a,b", and one more "," restores the
        // text.
        require(text == joined || text == joined + std::string(left),
                "the pieces and separators are the text, but for one separator at the end");
    }
    const std::string trimmed = text::trim_spaces(text);
    require(text.find(trimmed) != npos, "trimming keeps a part of the text");
    require(text::trim_spaces(trimmed) == trimmed, "trimming twice changes nothing");
    // An empty result passes, since find returns 0 for an empty string.
    require(text.find(text::text_between(text, left, right)) != npos,
            "the text between is a part of the text");
    require(text.ends_with(text::text_after_last(text, left)), "the text after ends the text");
    for (const auto& between : text::all_texts_between(text, left, right)) {
        require(!between.empty() && text::trim_spaces(between) == between,
                "every text between is trimmed and not empty");
        require(text.find(between) != npos, "every text between is a part of the text");
    }
}

void check_answer(std::string_view answer) {
    const imagespace::FolderList folders = imagespace::folders_of(answer);
    for (const auto& name : folders.names) {
        require(!name.empty(), "a folder has a name");
    }
    // A page in UTF-8 is read in its GBK form.
    const std::string page =
        text::is_utf8(answer) ? text::utf8_to_gbk(answer) : std::string(answer);
    // Ids are looked up in the GBK form, because a UTF-8 answer may hold other bytes than the ones
    // the ids were cut from.
    for (const auto& id : folders.ids) {
        require(!id.empty() && page.find(id) != npos, "a folder id of the page");
    }
    const imagespace::UploadResult uploaded = imagespace::upload_result(answer);
    // Unlike the folder ids, these are looked up in the answer's own bytes; a value left empty
    // passes.
    for (const auto* value : {&uploaded.file_id, &uploaded.size, &uploaded.address}) {
        require(answer.find(*value) != npos, "an upload value of the answer");
    }
    // The result is dropped: the call only has to return, as does verdict_of below.
    uploaded.text();
    require(answer.find(imagespace::item_id_of(answer)) != npos, "the item id of the answer");
    imagespace::verdict_of(answer);
}

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove::fuzz;
    // Left marker, right marker, then the text, which may itself hold zero bytes: "<", zero, ">",
    // zero, "a<b>c" checks "a<b>c" with the markers "<" and ">".
    const std::vector<std::string_view> fields = input_fields(data, size, 3);
    check_pieces(fields[2], fields[0], fields[1]);
    check_answer(fields[2]);
    return 0;
}
