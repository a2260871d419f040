// The main of the window tests: one QApplication for all of them, made the way the program makes
// its own, on the offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>

#include "ui/bridge/preview_decoding.h"
#include "ui/bridge/standard_texts.h"
#include "ui/bridge/web_engine_setup.h"

// The embedded browser's engine is not built with the sanitizers: it frees some objects through a
// base of another size and keeps a few allocations for the process's lifetime. Neither is ours.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore\n"
           "leak:libudev\n"
           "leak:libfontconfig\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    picmove::ui::install_chinese_standard_texts(application);
    // Every picture reader of the process, the preview's among them, refuses a picture that
    // would take more memory than this.
    QImageReader::setAllocationLimit(picmove::ui::kPreviewDecodeLimitMegabytes);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
