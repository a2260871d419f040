/*
 * Asks for one existing CSV file in a modal dialog and blocks the caller until it is closed.
 */
#include "ui/bridge/package_file_chooser.h"

#include <QFileDialog>

namespace picmove::ui {

std::optional<QString> PackageFileDialog::choose_package(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("选择淘宝数据包CSV文件"));
    dialog.setObjectName(QStringLiteral("通用对话框1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("淘宝数据包CSV文件(*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // An accepted dialog without a file counts as cancelled, which also keeps constFirst below off
    // an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace picmove::ui
