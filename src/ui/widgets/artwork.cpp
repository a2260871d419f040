#include "ui/widgets/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/controls.h"

namespace picmove::ui {

QIcon program_icon() {
    QIcon icon;
    for (const int side : {16, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, side);
        fill.setColorAt(0, QColor(0x3A, 0x9B, 0xDC));
        fill.setColorAt(1, QColor(0x18, 0x5A, 0xBE));
        painter.setBrush(fill);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, side, side), side / 6.0, side / 6.0);
        painter.setPen(Qt::white);
        painter.setFont(simsun(side * 3 / 4));
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("搬"));
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPixmap splash_picture() {
    QPixmap pixmap(460, 280);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 280);
    sky.setColorAt(0, QColor(0x18, 0x8A, 0xBE));
    sky.setColorAt(1, QColor(0x0E, 0x3C, 0x6E));
    painter.fillRect(pixmap.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    for (int i = 0; i < 4; ++i) {
        painter.drawRoundedRect(QRectF(250 + i * 45, 150 - i * 30, 80, 60), 6, 6);
    }
    painter.drawPixmap(40, 60, program_icon().pixmap(48, 48));
    painter.setPen(Qt::white);
    painter.setFont(simsun(26));
    painter.drawText(QRect(100, 62, 340, 44), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("栖木坊淘宝图片搬家工具"));
    painter.setFont(simsun(14));
    painter.drawText(QRect(100, 108, 340, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("V" PICMOVE_VERSION));
    return pixmap;
}

QIcon completion_icon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x9E, 0x44));
    painter.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    QPainterPath tick;
    tick.moveTo(4, 8.5);
    tick.lineTo(7, 11.5);
    tick.lineTo(12, 5);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return QIcon(pixmap);
}

}  // namespace picmove::ui
