#pragma once

class QCoreApplication;

namespace picmove::ui {

// Qt's own Chinese texts for the standard buttons and dialogs (是, 否, 取消, 确定, the file
// dialog), whatever language the system is set to: the rest of the program speaks Chinese only.
// False when the translation file is not installed; the standard texts then stay English.
bool install_chinese_standard_texts(QCoreApplication& application);

}  // namespace picmove::ui
