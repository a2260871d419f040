/*
 * Shows messages as Qt message boxes in two ways. inform and ask go through show_box, which
 * returns only once the box is answered; notify shows one reusable box and returns at once,
 * keeping it in notice_ until it is closed.
 */
#include "ui/bridge/user_messages.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/bridge/qt_text.h"

namespace picmove::ui {
namespace {

QMessageBox::StandardButton show_box(QMessageBox::Icon icon, std::string_view caption,
                                     std::string_view text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, qt_text(caption), qt_text(text), buttons, QApplication::activeWindow());
    // The seller must answer before touching any window of the program.
    box.setWindowModality(Qt::ApplicationModal);
    if (buttons.testFlag(QMessageBox::Cancel)) {
        box.setEscapeButton(QMessageBox::Cancel);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Without a clicked button the answer is Cancel, so an unanswered question is not taken for
    // Yes or No.
    return clicked == nullptr ? QMessageBox::Cancel : box.standardButton(clicked);
}

}  // namespace

// The notice has no parent to delete it; once the seller's closing has destroyed it, the pointer
// is null and delete does nothing.
MessageBoxes::~MessageBoxes() {
    delete notice_.data();
}

void MessageBoxes::inform(std::string_view caption, std::string_view text) {
    show_box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
}

UserMessages::Answer MessageBoxes::ask(std::string_view caption, std::string_view text) {
    switch (show_box(QMessageBox::Question, caption, text,
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::yes;
        case QMessageBox::No:
            return Answer::no;
        default:
            return Answer::cancel;
    }
}

void MessageBoxes::notify(std::string_view caption, std::string_view text) {
    // WA_DeleteOnClose destroys a closed box and the QPointer then turns null, so the next notice
    // builds a new one.
    if (notice_ == nullptr) {
        // Without a parent: it outlives whichever window was active when it came.
        notice_ = new QMessageBox(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
        notice_->setObjectName(QStringLiteral("noticeBox"));
        notice_->setWindowModality(Qt::NonModal);
        notice_->setAttribute(Qt::WA_DeleteOnClose);
    }
    notice_->setWindowTitle(qt_text(caption));
    notice_->setText(qt_text(text));
    notice_->show();
    notice_->raise();
    notice_->activateWindow();
}

}  // namespace picmove::ui
