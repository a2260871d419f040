#include "ui/preview_loader.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "engine/picture_source.h"
#include "engine/run_gate.h"
#include "package/address_list.h"
#include "ui/preview_decoding.h"
#include "ui/qt_text.h"

namespace picmove::ui {

struct PreviewLoader::Fetch {
    // Its stop flag ends the transfer; nothing else of a run's gate is used.
    engine::RunGate gate;
    std::atomic<bool> ended{false};
    std::jthread thread;
};

namespace {

constexpr char kLocalMarker = '#';
// The row's picture as the run gets it; nothing when the look was stopped meanwhile.
std::optional<PreviewLook> look_at_row(net::Network& network, const package::PackagePlace& place,
                                       const std::string& row_text, engine::RunGate& gate,
                                       QSize box) {
    const engine::PictureSource source(
        network, place, gate, {PreviewLoader::kConnectSeconds, PreviewLoader::kAnswerSeconds});
    const char marker = row_text.empty() ? '\0' : row_text.front();
    const std::optional<engine::Picture> picture =
        source.acquire(marker, package::row_address(row_text));
    if (!picture) {
        return std::nullopt;
    }
    if (picture->why) {
        return failed_look("图片未能取得", qt_text(engine::reason_words(*picture->why)));
    }
    return decode_preview(picture->bytes, box, [&gate] { return gate.stopped(); });
}

// A local row's picture is a file of its package; a downloaded one is the same in any package.
QByteArray cache_key(const package::PackagePlace& place, const std::string& row_text) {
    QByteArray key;
    if (!row_text.empty() && row_text.front() == kLocalMarker) {
        key = QByteArray::fromStdString(place.directory + place.base_name);
        key.append('\0');
    }
    return key.append(QByteArray::fromStdString(row_text));
}

}  // namespace

PreviewLoader::PreviewLoader(net::Network& network, QSize box, QObject* parent)
    : QObject(parent), network_(network), box_(box) {}

PreviewLoader::~PreviewLoader() {
    stop();
    // The threads end here, before anything they use goes away.
    fetches_.clear();
}

void PreviewLoader::look_at(const package::PackagePlace& place, const std::string& row_text) {
    stop();
    const std::uint64_t number = ++wanted_;
    const QByteArray key = cache_key(place, row_text);
    if (const QImage* cached = cache_.object(key)) {
        emit pictureReady(*cached);
        return;
    }
    emit loading();
    auto fetch = std::make_unique<Fetch>();
    Fetch* running = fetch.get();
    // The thread is joined before the loader goes, so it may hand its result to the loader; a
    // queued call the loader does not live to take is dropped with it.
    running->thread = std::jthread([this, running, number, key, place, row_text, box = box_] {
        if (const std::optional<PreviewLook> look =
                look_at_row(network_, place, row_text, running->gate, box)) {
            QMetaObject::invokeMethod(
                this, [this, number, key, result = *look] { deliver(number, key, result); },
                Qt::QueuedConnection);
        }
        running->ended = true;
    });
    fetches_.push_back(std::move(fetch));
}

void PreviewLoader::stop() {
    ++wanted_;
    for (const auto& fetch : fetches_) {
        fetch->gate.stop();
    }
    join_finished_fetches();
}

void PreviewLoader::deliver(std::uint64_t number, const QByteArray& key, const PreviewLook& look) {
    join_finished_fetches();
    if (!look.picture.isNull()) {
        cache_.insert(key, new QImage(look.picture), look.picture.sizeInBytes());
    }
    if (number != wanted_) {
        return;
    }
    if (look.picture.isNull()) {
        emit pictureFailed(look.failure);
    } else {
        emit pictureReady(look.picture);
    }
}

// Only threads that have ended are joined: the window does not wait for a transfer to stop.
void PreviewLoader::join_finished_fetches() {
    std::erase_if(fetches_,
                  [](const std::unique_ptr<Fetch>& fetch) { return fetch->ended.load(); });
}

}  // namespace picmove::ui
