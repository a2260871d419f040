#include "imagespace/upload/picture_upload.h"

#include <thread>
#include <utility>

#include "net/direct_request.h"

namespace picmove::imagespace {

Pacing Pacing::real() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }};
}

PictureUploader::PictureUploader(net::Network& network, Marketplace market, Pacing pacing)
    : network_(network), market_(std::move(market)), pacing_(std::move(pacing)) {}

UploadVerdict PictureUploader::upload(std::string_view picture, const UploadTarget& target,
                                      std::string_view width, const std::atomic<bool>* stop,
                                      const Answered& answered) const {
    const auto start = pacing_.now();
    net::DirectRequestArgs args;
    args.address = upload_address(market_.upload_host, target, width);
    args.method = net::RequestMethod::post;
    args.byte_body = upload_body(picture);
    args.extra_headers = kUploadContentType;
    args.stop = stop;
    UploadVerdict verdict = upload_verdict(net::direct_request(network_, args));
    if (answered) {
        answered(verdict);
    }

    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(pacing_.now() - start);
    if (spent < kUploadPace) {
        pacing_.sleep(kUploadPace - spent);
    }
    return verdict;
}

}  // namespace picmove::imagespace
