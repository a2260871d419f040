// The marketplace's answers read for folders, upload results, item ids and check verdicts, and
// the texts-between helpers they are read with, on any markers.

#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/text_pieces.h"
#include "engine/run/picture_bytes.h"
#include "fuzz_input.h"
#include "imagespace/session/folder_list.h"
#include "imagespace/upload/protection_texts.h"
#include "imagespace/upload/upload_request.h"

namespace picmove::fuzz {
namespace {

constexpr auto npos = std::string_view::npos;

// The markers come straight from the fuzz input, so either may be empty or missing from the text.
// An empty result passes each "part of the text" check, since find places the empty string at 0.
void check_pieces(std::string_view text, std::string_view left, std::string_view right) {
    // Only the join is limited to a separator that is not empty; the other helpers below must cope
    // with empty markers too.
    if (!left.empty()) {
        const std::vector<std::string> pieces = base::split(text, left);
        std::string joined;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            joined += (i == 0 ? "" : std::string(left)) + pieces[i];
        }
        // The pieces "a" and "b" with the separator "," fit both "a,b" and "a,b,": split may leave
        // out the empty piece after a final separator, but nothing else.
        require(text == joined || text == joined + std::string(left),
                "the pieces and separators are the text, but for one separator at the end");
    }
    const std::string trimmed = base::trim_spaces(text);
    require(text.find(trimmed) != npos, "trimming keeps a part of the text");
    require(base::trim_spaces(trimmed) == trimmed, "trimming twice changes nothing");
    require(text.find(base::text_between(text, left, right)) != npos,
            "the text between is a part of the text");
    require(text.ends_with(base::text_after_last(text, left)), "the text after ends the text");
    for (const auto& between : base::all_texts_between(text, left, right)) {
        require(!between.empty() && base::trim_spaces(between) == between,
                "every text between is trimmed and not empty");
        require(text.find(between) != npos, "every text between is a part of the text");
    }
}

void check_answer(std::string_view answer) {
    // A page in UTF-8 is read in its GBK form.
    const std::string page =
        base::is_utf8(answer) ? base::utf8_to_gbk(answer) : std::string(answer);
    for (const auto& folder : imagespace::folders_of(answer)) {
        require(!folder.id.empty() && page.find(folder.id) != npos, "a folder id of the page");
        require(page.find(folder.name) != npos, "a folder name of the page");
        require(folder.id.find('"') == npos, "a folder id never runs into another object");
        // Called only to run it on any folder name; the caption itself is not checked. The same
        // holds for uploaded.text() below.
        imagespace::folder_caption(folder);
    }
    const imagespace::UploadResult uploaded = imagespace::upload_result(answer);
    for (const auto* value : {&uploaded.file_id, &uploaded.size, &uploaded.address}) {
        require(answer.find(*value) != npos, "an upload value of the answer");
    }
    uploaded.text();
    require(answer.find(imagespace::item_id_of(answer)) != npos, "the item id of the answer");
    // The reply is a completed one with status 200, so that the verdicts turn on the body instead
    // of ending at a failed transfer.
    net::HttpReply reply;
    reply.completed = true;
    reply.status = 200;
    reply.body = std::string(answer);
    const imagespace::UploadVerdict verdict = imagespace::upload_verdict(reply);
    require(!verdict.usable() || imagespace::usable_picture_address(verdict.values.address),
            "a usable upload has a usable address");
    if (verdict.usable()) {
        require(verdict.values.address.find_first_of("\"'<> \\") == npos,
                "a usable address ends no cell, attribute or address");
    }
    const imagespace::Marketplace market{"l", "m", "u", "p", "S"};
    // Set after upload_verdict, which sees the reply without a final address; verdict_of gets one
    // built from the same market it is given.
    reply.final_address = imagespace::data_service_address(market);
    const imagespace::CheckVerdict checked = imagespace::verdict_of(reply, market);
    // Reads as an implication: when is_html_page holds for the body, the verdict must not be
    // without_pass.
    require(checked != imagespace::CheckVerdict::without_pass || !engine::is_html_page(answer),
            "a page never protects a picture");
    const std::string form = imagespace::answer_form(answer);
    require(form.find_first_of(" \t\r\n") == npos, "a form holds no white space");
}

}  // namespace
}  // namespace picmove::fuzz

// The first two fields are the left and right marker and the third is the text. An input with
// fewer than two zero bytes leaves that text empty, so seeds need both separators.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove::fuzz;
    const std::vector<std::string_view> fields = input_fields(data, size, 3);
    check_pieces(fields[2], fields[0], fields[1]);
    check_answer(fields[2]);
    return 0;
}
