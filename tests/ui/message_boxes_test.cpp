// The real message boxes, answered the way a seller would.

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/bridge/package_file_chooser.h"
#include "ui/bridge/user_messages.h"
#include "ui/windows/run_controls.h"

namespace picmove::ui {
namespace {

// Waits (bounded) for the message box to open, then hands it to answer.
void when_box_opens(std::function<void(QMessageBox*)> answer, int attempts = 500) {
    QTimer::singleShot(10, [answer = std::move(answer), attempts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            answer(box);
        } else if (attempts > 0) {
            when_box_opens(answer, attempts - 1);
        } else {
            ADD_FAILURE() << "no message box opened";
        }
    });
}

TEST(MessageBoxes, ShowTheTextAndReturnTheAnswer) {
    MessageBoxes boxes;
    const std::pair<QMessageBox::StandardButton, UserMessages::Answer> answers[] = {
        {QMessageBox::Yes, UserMessages::Answer::yes},
        {QMessageBox::No, UserMessages::Answer::no},
        {QMessageBox::Cancel, UserMessages::Answer::cancel}};
    for (const auto& [button, expected] : answers) {
        QString seen_title;
        when_box_opens([&seen_title, button = button](QMessageBox* box) {
            seen_title = box->windowTitle();
            box->button(button)->click();
        });
        EXPECT_EQ(boxes.ask("是否将已完成的工作保存！", "点< 是 >"), expected);
        EXPECT_EQ(seen_title, QStringLiteral("是否将已完成的工作保存！"));
    }

    when_box_opens([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(boxes.ask("提示", "?"), UserMessages::Answer::cancel);

    QString seen_text;
    when_box_opens([&seen_text](QMessageBox* box) {
        seen_text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    boxes.inform(kNoticeCaption, "已经保存！");
    EXPECT_EQ(seen_text, QStringLiteral("已经保存！"));
}

std::vector<std::string> button_texts(const QList<QAbstractButton*>& buttons) {
    std::vector<std::string> texts;
    for (const QAbstractButton* button : buttons) {
        texts.push_back(button->text().toStdString());
    }
    return texts;
}

// The system runs in English or with no language at all; the standard buttons read Chinese anyway,
// with the access keys of the system's own Chinese message boxes.
TEST(MessageBoxes, StandardButtonsAndTheFileDialogReadChinese) {
    MessageBoxes boxes;
    std::vector<std::string> question;
    when_box_opens([&question](QMessageBox* box) {
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
            question.push_back(box->button(button)->text().toStdString());
        }
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(boxes.ask(kStopCaption, kStopQuestion), UserMessages::Answer::no);
    EXPECT_EQ(question, (std::vector<std::string>{"是(&Y)", "否(&N)", "取消"}));

    std::vector<std::string> notice;
    when_box_opens([&notice](QMessageBox* box) {
        notice = button_texts(box->buttons());
        box->buttons().front()->click();
    });
    boxes.inform(kNoticeCaption, "已经保存！");
    EXPECT_EQ(notice, std::vector<std::string>{"确定"});

    std::vector<std::string> dialog;
    QTimer::singleShot(10, [&dialog] {
        auto* open = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(open, nullptr);
        dialog = button_texts(open->findChild<QDialogButtonBox*>()->buttons());
        open->reject();
    });
    PackageFileDialog chooser;
    EXPECT_EQ(chooser.choose_package(nullptr), std::nullopt);
    EXPECT_EQ(dialog, (std::vector<std::string>{"打开(&O)", "取消"}));
}

}  // namespace
}  // namespace picmove::ui
