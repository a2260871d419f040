#pragma once

class QCoreApplication;

namespace picmove::ui {

// Qt's own Chinese texts for the standard buttons and dialogs (是, 否, 取消, 确定, the file
// dialog) and for the embedded browser's menus and dialogs, whatever language the system is set
// to: the rest of the program speaks Chinese only. False when a translation file is not
// installed; its texts then stay English.
bool install_chinese_standard_texts(QCoreApplication& application);

}  // namespace picmove::ui
