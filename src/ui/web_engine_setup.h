#pragma once

namespace picmove::ui {

// Must run before the QApplication exists: the embedded browsers share one OpenGL context, and
// Chromium refuses to run as root unless its sandbox is off.
void prepare_web_engine();

}  // namespace picmove::ui
