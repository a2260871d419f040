// The real message boxes, answered the way a seller would.

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "tests/ui/ui_test_support.h"
#include "ui/user_messages.h"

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

}  // namespace
}  // namespace picmove::ui
