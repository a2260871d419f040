#pragma once

namespace picmove::ui {

// Must run before the QApplication exists: the embedded browsers share one OpenGL context,
// Chromium refuses to run as root unless its sandbox is off, and Chromium takes its language
// from its command line only, so that its menus and error pages read Chinese only when asked
// there.
void prepare_web_engine();

}  // namespace picmove::ui
