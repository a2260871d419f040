/*
 * Ties a tray icon to one window and brings that window back on a double click.
 */
#include "app/tray_icon.h"

#include <QMenu>
#include <QWidget>

namespace picmove::app {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::handle);
}

void TrayIcon::install(QWidget* window, const QString& tip, QMenu* menu) {
    icon_.setToolTip(tip);
    // The first window stays the one in use. The pointer turns null if that window is destroyed,
    // which handle() checks before using it.
    if (window_ != nullptr) {
        return;
    }
    window_ = window;
    icon_.setIcon(window->windowIcon());
    icon_.setContextMenu(menu);
    icon_.show();
}

void TrayIcon::handle(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick || window_ == nullptr) {
        return;
    }
    window_->showNormal();
    window_->raise();
    window_->activateWindow();
}

}  // namespace picmove::app
