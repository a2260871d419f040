#include "ui/windows/main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "engine/report/run_report_reading.h"
#include "ui/bridge/desktop_opener.h"
#include "ui/bridge/user_messages.h"
#include "ui/skin/skin.h"
#include "ui/widgets/artwork.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/font_fit.h"
#include "ui/widgets/navigation_bar.h"
#include "ui/widgets/navigation_items.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/completion_window.h"
#include "ui/windows/config_page.h"
#include "ui/windows/exit_window.h"
#include "ui/windows/help_page.h"
#include "ui/windows/report_window.h"
#include "ui/windows/run_controls.h"
#include "ui/windows/start_page.h"

namespace picmove::ui {
namespace {

constexpr int kWidth = 703;
constexpr int kHeightAtFirst = 668;
constexpr int kHeight = 625;
// The menu bar's height in the window's definition, the one the skin is given at start-up.
constexpr int kMenuBarHeight = 22;
constexpr int kPagesTop = 107;
constexpr int kPagesHeightAtFirst = 469;
constexpr int kPagesHeight = 466;

// The one local file dropped, or nothing: a package is one file.
QString dropped_file(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().front().isLocalFile()) {
        return {};
    }
    return data->urls().front().toLocalFile();
}

}  // namespace

MainWindow::MainWindow(const MainWindowServices& services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                              Qt::CustomizeWindowHint),
      skin_(services.skin),
      messages_(services.messages),
      opener_(new DesktopOpener(services.messages, this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    setWindowIcon(program_icon());

    central_ = new QWidget(this);
    setCentralWidget(central_);
    // The window is as tall as its menu bar and the client area under it together: a font whose
    // menu titles need a taller bar makes the window taller, not the pages shorter.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    fix_outer_height(kHeightAtFirst);

    navigation_host_ = placed(new QLabel(central_), "透明标签3", {0, 0, 736, 64});
    navigation_bar_ = new NavigationBar(navigation_host_);
    panel(central_, "画板3", palette().color(QPalette::Mid), {0, 64, 755, 2});
    step_label_ = transparent_label(central_, "透明标签1", "", {16, 80, 552, 24});
    set_text_colour(step_label_, colorref(0x0000FF));

    pages_ =
        placed(new QTabWidget(central_), "高级选择夹1", {-3, kPagesTop, 702, kPagesHeightAtFirst});
    // Pages are switched from the navigation bar and the menu, not from tabs.
    pages_->tabBar()->hide();
    pages_->setDocumentMode(true);
    start_page_ = new StartPage;
    collect_page_ = new CollectPage(services.options, services.messages, services.chooser,
                                    services.network, services.options_file);
    config_page_ = new ConfigPage(services.options, services.messages, services.options_file);
    help_page_ = new HelpPage;
    pages_->addTab(start_page_, QStringLiteral("开始"));
    pages_->addTab(collect_page_, QStringLiteral("采集"));
    pages_->addTab(config_page_, QStringLiteral("配置"));
    pages_->addTab(help_page_, QStringLiteral("帮助"));
    pages_->setCurrentIndex(start_page_index);
    // Rows that grow under a taller font make their page taller; the pages, and the window with
    // them, grow by what the tallest one needs.
    for (int page = 0; page < pages_->count(); ++page) {
        pages_growth_ = std::max(pages_growth_, fit_rows_to_font(pages_->widget(page)));
    }
    pages_->resize(pages_->width(), kPagesHeightAtFirst + pages_growth_);
    fix_outer_height(kHeightAtFirst);

    status_bar_ = placed(new QStatusBar(central_), "状态条1", {0, 529, 723, 20});
    status_bar_->setSizeGripEnabled(false);
    status_bar_->addWidget(new QLabel(QStringLiteral("版本号：V" PICMOVE_VERSION)));
    auto* progress = new QLabel;
    progress->setObjectName(QStringLiteral("runProgress"));
    status_bar_->addWidget(progress, 1);
    connect(&collect_page_->run_controls(), &RunControls::progressChanged, progress,
            &QLabel::setText);
    // The figures of the last run belong to the list it worked on, not to a newly listed one.
    connect(collect_page_, &CollectPage::listingFinished, progress, &QLabel::clear);

    collect_page_->installEventFilter(this);
    build_skin_sliders(central_);
    build_menus();
    connect(collect_page_, &CollectPage::completionRequested, this,
            &MainWindow::show_completion_window);
    connect(this, &MainWindow::completionWindowOpened, &collect_page_->run_controls(),
            &RunControls::fill_completion_window);
    connect(&collect_page_->run_controls(), &RunControls::reportRequested, this,
            &MainWindow::open_report);
    collect_page_->set_url_opener([this](const QUrl& url) { opener_->open(url); });
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    setAcceptDrops(true);
}

void MainWindow::fix_outer_height(int height) {
    // The navigation bar takes its width from here before the window is first laid out.
    central_->setFixedSize(client_size_of_outer(kWidth, height) +
                           QSize(0, pages_growth_ - kMenuBarHeight));
}

void MainWindow::build_menus() {
    menuBar()->setMinimumHeight(kMenuBarHeight);
    QMenu* functions = menuBar()->addMenu(QStringLiteral("功能菜单"));
    functions->setObjectName(QStringLiteral("功能菜单"));
    functions->addAction(QStringLiteral("处理向导"), this, [this] { navigate(2); });
    functions->addAction(QStringLiteral("搬家配置"), this, [this] { navigate(3); });
    functions->addAction(QStringLiteral("退出"), this, &MainWindow::show_exit_window);

    system_menu_ = new QMenu(QStringLiteral("系统菜单"), this);
    system_menu_->setObjectName(QStringLiteral("系统菜单"));
    system_menu_->addAction(QStringLiteral("退出程序"), this, &MainWindow::show_exit_window);
}

void MainWindow::build_skin_sliders(QWidget* central) {
    // The sliders lie right of the window where no seller reaches them, as they always have.
    struct Slider {
        const char* name;
        int top;
        int maximum;
        int position;
    };
    const Slider sliders[] = {
        {"滑块条1", 88, 361, 180}, {"滑块条2", 113, 201, 101}, {"滑块条3", 137, 201, 101}};
    for (int which = 0; which < 3; ++which) {
        const Slider& definition = sliders[which];
        auto* slider = placed(new QSlider(Qt::Horizontal, central), definition.name,
                              {760, definition.top, 125, 20});
        slider->setRange(0, definition.maximum);
        slider->setValue(definition.position);
        // Each slider sets its own part; the other two keep what their sliders last set.
        connect(slider, &QSlider::sliderReleased, this, [this, slider, which] {
            if (which == 0) {
                hue_ = slider->value() - 181;
            } else if (which == 1) {
                saturation_ = slider->value() - 101;
            } else {
                brightness_ = slider->value() - 101;
            }
            skin_.adjust_hsv(hue_, saturation_, brightness_);
        });
    }
}

void MainWindow::navigate(int item) {
    // Whatever asked for the page (the bar, the menu, a package from outside), the bar's
    // highlight is the page shown.
    if (item != 5) {
        navigation_bar_->select_item(item);
    }
    switch (item) {
        case 1:
            step_label_->clear();
            pages_->setCurrentIndex(start_page_index);
            break;
        case 2:
            step_label_->setText(QString::fromUtf8(kStepOneText));
            pages_->setCurrentIndex(collect_page_index);
            break;
        case 3:
            step_label_->clear();
            pages_->setCurrentIndex(config_page_index);
            break;
        case 4:
            step_label_->clear();
            pages_->setCurrentIndex(help_page_index);
            break;
        case 5:
            show_exit_window();
            break;
        default:
            break;
    }
}

void MainWindow::show_exit_window() {
    auto* exit_window = new ExitWindow(this);
    connect(exit_window, &ExitWindow::confirmed, this, [this] {
        // The program ends now: a listing of a big package must not hold it up.
        collect_page_->stop_listing();
        emit exitConfirmed();
    });
    // A cancelled exit leaves the seller on the page shown: the bar's highlight goes back to it,
    // and "退出系统" asks again at its next click.
    connect(exit_window, &QDialog::rejected, this,
            [this] { navigation_bar_->select_item(pages_->currentIndex() + 1); });
    exit_window->show();
}

void MainWindow::show_completion_window() {
    auto* completion = new CompletionWindow(this);
    completion->show();
    emit completionWindowOpened(completion);
}

void MainWindow::open_package(const QString& file) {
    // Listed, a report would be a package of the addresses it names, and a run would rewrite it.
    if (engine::is_run_report(std::filesystem::path(file.toStdU16String()))) {
        open_report(file);
        return;
    }
    navigate(2);
    collect_page_->open_package(file);
}

void MainWindow::open_report(const QString& file) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file.toStdU16String(), error);
    if (error) {
        path = file.toStdU16String();
    }
    const Result<engine::RunReport> report = engine::read_run_report(path);
    if (!report) {
        messages_.notify(kNoticeCaption, report.reason());
        return;
    }
    ReportWindow* shown = nullptr;
    for (ReportWindow* window : findChildren<ReportWindow*>(Qt::FindDirectChildrenOnly)) {
        // A closed window is on its way out.
        if (window->isVisible() && window->file().lexically_normal() == path.lexically_normal()) {
            shown = window;
        }
    }
    if (shown == nullptr) {
        shown = new ReportWindow(path, *opener_, this);
    }
    shown->show_report(*report);
    shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_file(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString file = dropped_file(event->mimeData());
    if (file.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    open_package(file);
}

void MainWindow::apply_final_size() {
    fix_outer_height(kHeight);
    pages_->resize(pages_->width(), kPagesHeight + pages_growth_);
}

void MainWindow::build_navigation_bar() {
    navigation_bar_->attach(navigation_host_, 65, 58, Qt::white, QImage(), true);
    navigation_bar_->set_click_handler([this](int item) { navigate(item); });
    const std::vector<NavigationItem> items = navigation_items();
    navigation_bar_->add_item(items[0]);
    navigation_bar_->add_item(items[1]);
    navigation_bar_->add_separator(5);
    for (std::size_t item = 2; item < items.size(); ++item) {
        navigation_bar_->add_item(items[item]);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    // Centred once, at its final size, like the other windows; later the seller's place stays.
    if (!placed_on_screen_) {
        placed_on_screen_ = true;
        center_on_screen(this);
    }
    QMainWindow::showEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The status bar lies along the foot of the window over the pages' last pixels, where the
    // system docks status bars, not under the pages where it would make the window taller.
    status_bar_->move(0, central_->height() - status_bar_->height());
    collect_page_->keep_log_box_clear_of(status_bar_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The page has its place in the window only once it is laid out, which may be when it is
    // first shown.
    if (watched == collect_page_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize ||
         event->type() == QEvent::Move)) {
        collect_page_->keep_log_box_clear_of(status_bar_);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        navigation_bar_->request_repaint();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close box only hides the window; the program lives on in the tray.
    event->ignore();
    hide();
}

}  // namespace picmove::ui
