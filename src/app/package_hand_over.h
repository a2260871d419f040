#pragma once

// One window per user: a later start of picmove hands its package to the window that runs
// already and ends, since two windows on one cookie store and one upload ledger only confuse.
// The starts meet on a local socket in the user's runtime folder, which only the user may open,
// and take turns by a lock file beside it.

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace picmove::app {

class PackageHandOver final : public QObject {
    Q_OBJECT

  public:
    explicit PackageHandOver(QString socket_path, QObject* parent = nullptr);

    // The socket in the user's runtime folder.
    static QString default_socket_path();

    // A start: true when a running picmove took the package, and this start ends; else it
    // listens as the first start does. One start at a time asks and listens, under the lock file
    // beside the socket.
    bool hand_over_or_listen(const QString& package);
    // A later start: true when a running picmove took the package (empty: only to come to the
    // front).
    bool hand_to_running(const QString& package);
    // The first start: takes the packages of later starts. False when the socket cannot be made;
    // the program then runs alone all the same.
    bool listen();

  signals:
    // Empty: a later start without a package.
    void packageHandedOver(const QString& package);

  private:
    void take_connections();
    void read_from(QLocalSocket* socket);

    QString socket_path_;
    QLocalServer server_;
};

}  // namespace picmove::app
