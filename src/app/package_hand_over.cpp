#include "app/package_hand_over.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <optional>

#include "app/start_lock.h"

namespace picmove::app {
namespace {

// A running picmove answers at once; one that does not within this is taken for none.
constexpr int kWaitMs = 3000;
// A start holds its turn for two waits at most, connecting and handing over; one that holds it
// far longer has hung.
constexpr std::chrono::milliseconds kLockWaitMs{3 * kWaitMs};
// A path is far shorter; more is nothing a start of ours sends.
constexpr qint64 kLongestMessage = 64 * 1024;

}  // namespace

PackageHandOver::PackageHandOver(QString socket_path, QObject* parent)
    : QObject(parent), socket_path_(std::move(socket_path)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &PackageHandOver::take_connections);
}

QString PackageHandOver::default_socket_path() {
    // Where the system names no runtime folder, Qt makes one that only the user may open.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("org.picmove.Picmove"));
}

bool PackageHandOver::hand_over_or_listen(const QString& package) {
    // Without a turn (the lock file is a link or another's, or a start before this one hung),
    // this start asks and listens all the same.
    const std::optional<StartLock> turn = StartLock::take(
        std::filesystem::path(QString(socket_path_ + QStringLiteral(".lock")).toStdU16String()),
        kLockWaitMs);
    if (hand_to_running(package)) {
        return true;
    }
    listen();
    return false;
}

bool PackageHandOver::hand_to_running(const QString& package) {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(kWaitMs)) {
        return false;
    }
    socket.write(package.toUtf8() + '\n');
    // Disconnecting sends what is written first.
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kWaitMs);
}

bool PackageHandOver::listen() {
    if (server_.listen(socket_path_)) {
        return true;
    }
    // No program answered there, so the socket was left by one that ended without removing it.
    if (server_.serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(socket_path_);
        return server_.listen(socket_path_);
    }
    return false;
}

void PackageHandOver::take_connections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_from(socket); });
        // The line may come with the end of the connection.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { read_from(socket); });
    }
}

void PackageHandOver::read_from(QLocalSocket* socket) {
    std::optional<QString> package;
    if (socket->canReadLine()) {
        QByteArray line = socket->readLine(kLongestMessage + 1);
        if (line.endsWith('\n')) {
            line.chop(1);
            package = QString::fromUtf8(line);
        }
    } else if (socket->state() == QLocalSocket::ConnectedState &&
               socket->bytesAvailable() <= kLongestMessage) {
        return;
    }
    // A start sends one line. The socket is done with before the window answers it: an answer
    // may wait for the seller in an event loop of its own, which would handle this socket's end
    // and delete it under the signal that delivered the line.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (package) {
        QMetaObject::invokeMethod(
            this, [this, handed = std::move(*package)] { emit packageHandedOver(handed); },
            Qt::QueuedConnection);
    }
}

}  // namespace picmove::app
