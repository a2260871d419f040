/*
 * One worker thread fetches and decodes, while the cache and the signals stay with the thread the
 * loader lives on. look_at answers from the cache or leaves a request under mutex_; work takes it,
 * runs look_at_row and queues the result back to deliver. The number in wanted_ ties these steps
 * together: each stop, and so each look_at, raises it, and a result with another number is not
 * shown.
 */
#include "ui/bridge/preview_loader.h"

#include <QByteArray>
#include <QMetaObject>
#include <QThread>
#include <utility>

#include "engine/run/picture_source.h"
#include "engine/run/run_gate.h"
#include "package/address_list.h"
#include "ui/bridge/preview_decoding.h"
#include "ui/bridge/qt_text.h"

namespace picmove::ui {
namespace {

constexpr char kLocalMarker = '#';

// The row's picture as the run gets it; nothing when the look was left meanwhile (the gate is
// stopped then too, which ends the fetch).
std::optional<PreviewLook> look_at_row(net::Network& network, const package::PackagePlace& place,
                                       const std::string& row_text, engine::RunGate& gate,
                                       QSize box, const LookLeft& left) {
    const engine::PictureSource source(
        network, place, gate, {PreviewLoader::kConnectSeconds, PreviewLoader::kAnswerSeconds});
    const char marker = row_text.empty() ? '\0' : row_text.front();
    const std::optional<engine::Picture> picture =
        source.acquire(marker, package::row_address(row_text));
    // The row can be left just after its last byte arrived, too late for the gate to end the
    // fetch; asking again here spares the decode.
    if (!picture || left()) {
        return std::nullopt;
    }
    if (picture->why) {
        return failed_look("图片未能取得", qt_text(engine::reason_words(*picture->why)));
    }
    return decode_preview(picture->bytes, box, left);
}

// A local row's picture is a file of its package; a downloaded one is the same in any package.
QByteArray cache_key(const package::PackagePlace& place, const std::string& row_text) {
    QByteArray key;
    if (!row_text.empty() && row_text.front() == kLocalMarker) {
        // Two packages can both hold a row "#1.jpg", so the package's place goes first; the zero
        // byte keeps it apart from the row text.
        key = QByteArray::fromStdString(place.directory + place.base_name);
        key.append('\0');
    }
    return key.append(QByteArray::fromStdString(row_text));
}

}  // namespace

PreviewLoader::PreviewLoader(net::Network& network, QSize box, QObject* parent)
    : QObject(parent), network_(network), box_(box) {
    worker_ = QThread::create([this] { work(); });
    worker_->setParent(this);
    worker_->setObjectName(QStringLiteral("previewLoader"));
    worker_->start();
}

PreviewLoader::~PreviewLoader() {
    stop();
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, or the worker could test closing_, miss the notification and then
        // sleep for good.
        closing_ = true;
    }
    asked_.notify_all();
    // The worker ends here, before anything it uses goes away; a result it queued for the loader
    // goes with the loader.
    worker_->wait();
}

void PreviewLoader::look_at(const package::PackagePlace& place, const std::string& row_text) {
    stop();
    const QByteArray key = cache_key(place, row_text);
    if (const QImage* cached = cache_.object(key)) {
        emit pictureReady(*cached);
        return;
    }
    emit loading();
    {
        const std::lock_guard lock(mutex_);
        pending_ = Request{wanted_.load(), key, place, row_text};
    }
    asked_.notify_one();
}

void PreviewLoader::stop() {
    const std::lock_guard lock(mutex_);
    // All three change under one lock: the worker either has not taken the request, which is then
    // dropped, or has registered its gate, which is then stopped.
    ++wanted_;
    pending_.reset();
    stop_current();
}

void PreviewLoader::stop_current() {
    if (current_gate_ != nullptr) {
        current_gate_->stop();
    }
}

void PreviewLoader::work() {
    for (;;) {
        // A gate of its own for each look: a stopped gate stays stopped.
        engine::RunGate gate;
        Request request;
        {
            std::unique_lock lock(mutex_);
            asked_.wait(lock, [this] { return closing_ || pending_.has_value(); });
            if (closing_) {
                return;
            }
            request = std::move(*pending_);
            pending_.reset();
            current_gate_ = &gate;
        }
        const LookLeft left = [this, number = request.number] { return wanted_.load() != number; };
        std::optional<PreviewLook> look =
            look_at_row(network_, request.place, request.row_text, gate, box_, left);
        {
            const std::lock_guard lock(mutex_);
            // Cleared under the lock before the gate ends with this pass of the loop, so stop
            // cannot reach a destroyed gate.
            current_gate_ = nullptr;
        }
        if (look) {
            QMetaObject::invokeMethod(
                this,
                [this, number = request.number, key = std::move(request.key),
                 result = std::move(*look)] { deliver(number, key, result); },
                Qt::QueuedConnection);
        }
    }
}

void PreviewLoader::deliver(std::uint64_t number, const QByteArray& key, const PreviewLook& look) {
    // A whole picture is kept even when its row was left after the decode. The cache owns the copy
    // and counts its bytes: 160 by 160 pixels of four bytes are 102400, so about 655 fit.
    if (!look.picture.isNull()) {
        cache_.insert(key, new QImage(look.picture), look.picture.sizeInBytes());
    }
    if (number != wanted_.load()) {
        return;
    }
    if (look.picture.isNull()) {
        emit pictureFailed(look.failure);
    } else {
        emit pictureReady(look.picture);
    }
}

}  // namespace picmove::ui
