#pragma once

// The pictures of the preview beside the address list: a row's picture is read from the
// Assistant's file of a local row or fetched as the run fetches it, and decoded to the preview's
// size, by one worker thread of the loader's own. The window never waits: the newest row asked for
// is the one shown. A look asked for while another is pending replaces it; the look under way is
// stopped: its fetch at once, through the stop flag its transfer watches, and its decode at the
// reader's next read (preview_decoding.h says how far that reaches). The worker looks before and
// after the decode, and shows or keeps nothing of a row left meanwhile.
//
// Decoded pictures are kept for the session, up to 64 MB: a preview is a few hundred kilobytes at
// most while the encoded bytes may take megabytes, so the decoded ones let hundreds of rows show
// again at once and without decoding anew. Failures are not kept: the next look tries again.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "package/package_place.h"
#include "ui/bridge/preview_decoding.h"

class QThread;

namespace picmove::engine {
class RunGate;
}

namespace picmove::net {
class Network;
}

namespace picmove::ui {

class PreviewLoader final : public QObject {
    Q_OBJECT

  public:
    static constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
    // The preview's own limits for each of its requests, far shorter than a run's: a host that
    // never answers says so within seconds instead of leaving the preview loading for a minute.
    static constexpr int kConnectSeconds = 3;
    static constexpr int kAnswerSeconds = 5;

    // Pictures come through the network, which outlives the loader, and are scaled to fit box.
    PreviewLoader(net::Network& network, QSize box, QObject* parent = nullptr);
    // Stops the look under way and waits for the worker.
    ~PreviewLoader() override;

    // The picture of a row (GBK: marker and address) of the package at place: at once when it
    // was shown before, otherwise loading() follows and then pictureReady or pictureFailed.
    void look_at(const package::PackagePlace& place, const std::string& row_text);
    // No row is to be shown: the look pending or under way is dropped, stopped and shows nothing.
    void stop();

  signals:
    void loading();
    void pictureReady(const QImage& picture);
    // Why the row's picture cannot be shown (one or two lines).
    void pictureFailed(const QString& why);

  private:
    struct Request {
        std::uint64_t number = 0;
        QByteArray key;
        package::PackagePlace place;
        std::string row_text;
    };

    // The worker's loop: the pending look, one at a time, until the loader goes.
    void work();
    // Asks the look under way to stop; with mutex_ held.
    void stop_current();
    void deliver(std::uint64_t number, const QByteArray& key, const PreviewLook& look);

    net::Network& network_;
    const QSize box_;
    QCache<QByteArray, QImage> cache_{kCacheBytes};
    // The number of the newest look asked for: only its result is shown, and the worker drops
    // a look that is older.
    std::atomic<std::uint64_t> wanted_{0};
    std::mutex mutex_;
    std::condition_variable asked_;
    std::optional<Request> pending_;           // under mutex_
    engine::RunGate* current_gate_ = nullptr;  // under mutex_: the gate of the look under way
    bool closing_ = false;                     // under mutex_
    QThread* worker_ = nullptr;
};

}  // namespace picmove::ui
