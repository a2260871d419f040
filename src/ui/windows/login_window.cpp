#include "ui/windows/login_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineView>

#include "ui/widgets/artwork.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/font_fit.h"

namespace picmove::ui {
namespace {

constexpr int kOuterWidth = 492;
constexpr int kOuterHeight = 431;
// The saying of a failed "刷新" spans the window under the buttons.
constexpr int kProblemLeft = 8;
constexpr int kProblemWidth = 470;
constexpr int kProblemMargin = 6;

}  // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("loginWindow"));
    setWindowTitle(QStringLiteral("登陆淘宝图片空间"));
    setWindowIcon(program_icon());
    setWindowModality(Qt::ApplicationModal);
    fix_outer_size(this, kOuterWidth, kOuterHeight);

    browser_ = placed(new QWebEngineView(this), "互联网浏览器1", {0, 0, 486, 272});
    label(
        this, "标签1",
        "1、在上述窗口中登陆淘宝图片空间（请勿担心安全问题，此为淘宝官网登陆页面，如担心安全问题，"
        "请用子账号并设置好权限后再登陆，官方不再作任何安全与否的解释）",
        {8, 283, 464, 29});
    label(this, "标签2", "2、点右边的刷新，选择图片要上传的文件夹", {8, 317, 240, 16});
    refresh_ = button(this, "按钮1", "刷新", {263, 313, 48, 24});
    // Pick-only: a typed name would not be the folder the pictures go into.
    folders_ = placed(new QComboBox(this), "组合框1", {328, 315, 136, 24});
    label(this, "标签3", "3、选好配置后点确定", {8, 345, 120, 16});
    public_ = check_box(this, "选择框1", "上传为非防盗链图片", {133, 345, 133, 16});
    public_->setChecked(true);
    watermark_ =
        check_box(this, "选择框2", "添加水印（水印在淘宝图片空间设置）", {264, 345, 230, 16});
    cancel_ = button(this, "按钮3", "取消", {248, 366, 88, 32});
    confirm_ = button(this, "按钮2", "确认", {369, 366, 88, 32});
    growth_ = fit_rows_to_font(this);
    setFixedSize(laid_out_size());
    problem_ = label(this, "refreshProblem", "", {kProblemLeft, 0, kProblemWidth, 0});
    set_text_colour(problem_, failure_colour());
    problem_->hide();
    connect(refresh_, &QPushButton::clicked, this, &LoginWindow::refreshClicked);
    connect(confirm_, &QPushButton::clicked, this, &LoginWindow::confirmClicked);
    connect(cancel_, &QPushButton::clicked, this, &LoginWindow::cancelClicked);
    center_on_screen(this);
}

void LoginWindow::show_refresh_problem(const QString& reason) {
    // The window grows under its defined controls rather than moving any of them, and only for
    // as long as there is something to say.
    const QSize defined = laid_out_size();
    problem_->setText(reason);
    if (reason.isEmpty()) {
        problem_->hide();
        setFixedSize(defined);
        return;
    }
    const int height = problem_->heightForWidth(kProblemWidth);
    problem_->setGeometry(kProblemLeft, defined.height(), kProblemWidth, height);
    problem_->show();
    setFixedSize(defined.width(), defined.height() + height + kProblemMargin);
}

QSize LoginWindow::laid_out_size() const {
    return client_size_of_outer(kOuterWidth, kOuterHeight) + QSize(0, growth_);
}

void LoginWindow::finish(bool confirmed) {
    finishing_ = true;
    done(confirmed ? QDialog::Accepted : QDialog::Rejected);
    finishing_ = false;
}

void LoginWindow::reject() {
    if (finishing_) {
        QDialog::reject();
    }
}

void LoginWindow::closeEvent(QCloseEvent* event) {
    if (finishing_) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

}  // namespace picmove::ui
