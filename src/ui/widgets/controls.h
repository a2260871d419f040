#pragma once

// Building blocks for windows made from fixed definitions: every control gets its definition's
// name as objectName and its rectangle in its parent's client area.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace picmove::ui {

// A Windows COLORREF (red in the low byte) as a colour.
QColor colorref(std::uint32_t value);

// 宋体 at a pixel height, falling back to the desktop's Chinese font, then to whatever Chinese
// font the system has.
QFont simsun(int pixel_height);

void set_text_colour(QWidget* widget, const QColor& colour);
// The dark red of texts that tell of a failure: readable on the skin's light backgrounds.
QColor failure_colour();

template <typename Widget>
Widget* placed(Widget* widget, const char* name, const QRect& rect) {
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(rect);
    return widget;
}

// A 透明标签: text drawn over its parent's background.
QLabel* transparent_label(QWidget* parent, const char* name, const char* text, const QRect& rect);
// A 标签: text on its own background, wrapping inside its rectangle.
QLabel* label(QWidget* parent, const char* name, const char* text, const QRect& rect);
QPushButton* button(QWidget* parent, const char* name, const char* text, const QRect& rect);
QCheckBox* check_box(QWidget* parent, const char* name, const char* text, const QRect& rect);
QRadioButton* radio_button(QWidget* parent, const char* name, const char* text, const QRect& rect);
// A 画板 filled with one colour: separator lines and caption panels.
QFrame* panel(QWidget* parent, const char* name, const QColor& colour, const QRect& rect);

// Window sizes in the definitions are outer sizes of a window with a fixed single frame; Qt sizes
// the client area.
void fix_outer_size(QWidget* window, int width, int height);
QSize client_size_of_outer(int width, int height);

void center_on_screen(QWidget* window);

}  // namespace picmove::ui
