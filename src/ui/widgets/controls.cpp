#include "ui/widgets/controls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace picmove::ui {

QColor colorref(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QColor failure_colour() {
    return colorref(0x0000B0);
}

QFont simsun(int pixel_height) {
    QFont font;
    QStringList families = {QStringLiteral("SimSun"), QStringLiteral("宋体"),
                            QStringLiteral("NSimSun")};
    // Without 宋体, the Chinese font the desktop gives the program, as every other text has.
    const QString desktop = QFontInfo(font).family();
    if (QFontDatabase::writingSystems(desktop).contains(QFontDatabase::SimplifiedChinese)) {
        families.append(desktop);
    }
    families.append({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setFamilies(families);
    font.setPixelSize(pixel_height);
    font.setWeight(QFont::Normal);
    return font;
}

void set_text_colour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QLabel* transparent_label(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    auto* widget = placed(new QLabel(QString::fromUtf8(text), parent), name, rect);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    auto* widget = placed(new QLabel(QString::fromUtf8(text), parent), name, rect);
    widget->setAutoFillBackground(true);
    widget->setWordWrap(true);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    return placed(new QPushButton(QString::fromUtf8(text), parent), name, rect);
}

QCheckBox* check_box(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    return placed(new QCheckBox(QString::fromUtf8(text), parent), name, rect);
}

QRadioButton* radio_button(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    return placed(new QRadioButton(QString::fromUtf8(text), parent), name, rect);
}

QFrame* panel(QWidget* parent, const char* name, const QColor& colour, const QRect& rect) {
    auto* widget = placed(new QFrame(parent), name, rect);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    return widget;
}

namespace {

// Frame and title bar of a fixed single frame window on the desktop these windows were drawn for.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 29;

}  // namespace

QSize client_size_of_outer(int width, int height) {
    return {width - kFrameWidth, height - kFrameHeight};
}

void fix_outer_size(QWidget* window, int width, int height) {
    window->setFixedSize(client_size_of_outer(width, height));
}

void center_on_screen(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace picmove::ui
