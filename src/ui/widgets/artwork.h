#pragma once

// The program's pictures, drawn in code so that the program carries no picture files.

#include <QIcon>
#include <QPixmap>

namespace picmove::ui {

QIcon program_icon();
// The loading window's picture, 460 x 280.
QPixmap splash_picture();
// The completion window's own 16 x 16 icon.
QIcon completion_icon();

}  // namespace picmove::ui
