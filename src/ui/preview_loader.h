#pragma once

// The pictures of the preview beside the address list: a row's picture is read from the
// Assistant's file of a local row or fetched as the run fetches it, off the window's thread, and
// decoded there to the preview's size. The window never waits: the newest row asked for is the one
// shown, and a fetch or decode for an older one is stopped.
//
// Decoded pictures are kept for the session, up to 64 MB: a preview is a few hundred kilobytes at
// most while the encoded bytes may take megabytes, so the decoded ones let hundreds of rows show
// again at once and without decoding anew. Failures are not kept: the next look tries again.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/package_place.h"
#include "ui/preview_decoding.h"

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
    // Stops the fetches in flight and waits for their threads.
    ~PreviewLoader() override;

    // The picture of a row (GBK: marker and address) of the package at place: at once when it
    // was shown before, otherwise loading() follows and then pictureReady or pictureFailed.
    void look_at(const package::PackagePlace& place, const std::string& row_text);
    // No row is to be shown: a fetch under way is stopped and shows nothing.
    void stop();

  signals:
    void loading();
    void pictureReady(const QImage& picture);
    // Why the row's picture cannot be shown (one or two lines).
    void pictureFailed(const QString& why);

  private:
    struct Fetch;

    void deliver(std::uint64_t number, const QByteArray& key, const PreviewLook& look);
    void join_finished_fetches();

    net::Network& network_;
    QSize box_;
    QCache<QByteArray, QImage> cache_{kCacheBytes};
    // Fetches in flight and stopped ones whose threads have not ended yet.
    std::vector<std::unique_ptr<Fetch>> fetches_;
    // The number of the newest look asked for: only its result is shown.
    std::uint64_t wanted_ = 0;
};

}  // namespace picmove::ui
