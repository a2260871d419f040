#pragma once

// The notification-area icon: the way back to a hidden main window and to the exit command.

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;

namespace picmove::app {

class TrayIcon final : public QObject {
    Q_OBJECT

  public:
    explicit TrayIcon(QObject* parent = nullptr);

    // Puts the icon in place for the window, with the tip and the menu of a right click; a later
    // call only changes the tip.
    void install(QWidget* window, const QString& tip, QMenu* menu);

    // A double click shows the window in its normal state; other clicks do nothing here (the
    // right click opens the menu by itself).
    void handle(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon& icon() { return icon_; }

  private:
    QSystemTrayIcon icon_;
    QPointer<QWidget> window_;
};

}  // namespace picmove::app
