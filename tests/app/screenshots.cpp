// Renders every window of the program into PNG files of the folder given as the only argument:
// the loading window, the main window on each page and with a listed package, the navigation bar
// plain, hovered, pressed and with another item selected, the completion window, the exit
// confirmation, the stop question, a message box, the login window at a marketplace simulator (its
// login page, a "刷新" before logging in, then the seller's folders), the login window at a
// marketplace whose certificate it refuses, and the completion window of a run that uploaded into
// it; a package with pictures that fail in different ways: the preview of a downloaded picture,
// of a local picture file and of a failure, the completion window with its report button, the
// report window it opens, the list with the reasons, and a failed row's preview beside them.
// scripts/screenshots runs it under Xvfb.
// Last, the main window and the exit confirmation once the skin's hue is turned.

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLinearGradient>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest/QTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/application.h"
#include "base/text/encoding.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "net/network.h"
#include "support/marketplace_simulator.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_pictures.h"
#include "tests/ui/unattended.h"
#include "ui/bridge/preview_decoding.h"
#include "ui/bridge/standard_texts.h"
#include "ui/bridge/user_messages.h"
#include "ui/bridge/web_engine_setup.h"
#include "ui/widgets/address_list_view.h"
#include "ui/widgets/navigation_bar.h"
#include "ui/widgets/picture_preview.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/config_page.h"
#include "ui/windows/help_page.h"
#include "ui/windows/image_space_login.h"
#include "ui/windows/loading_window.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"
#include "ui/windows/start_page.h"

namespace {

using picmove::ui::unattended::FixedChooser;
using picmove::ui::unattended::SilentMessages;

bool save(QWidget* window, const QDir& folder, const char* name) {
    const QString file = folder.filePath(QString::fromLatin1(name));
    if (!window->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Saves the visible top-level window of that object name and closes it.
bool save_and_close(const char* object_name, const QDir& folder, const char* name) {
    bool ok = true;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String(object_name) && top->isVisible()) {
            ok = save(top, folder, name) && ok;
            top->close();
        }
    }
    return ok;
}

// The visible top-level window of that object name; null, and says so, when none shows.
QWidget* shown_window(const char* object_name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String(object_name) && top->isVisible()) {
            return top;
        }
    }
    std::fprintf(stderr, "no %s showed\n", object_name);
    return nullptr;
}

// Opens a real message box with open, saves it once it shows, and closes it.
bool save_message_box(const QDir& folder, const char* name, const std::function<void()>& open) {
    bool saved = false;
    QTimer::singleShot(500, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved = save(box, folder, name);
            box->close();
        }
    });
    open();
    return saved;
}

QString write_sample_package(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("宝贝数据.csv"));
    std::string csv = "version 1.00\r\ntitle,cid,description,picture\r\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        csv += "\"连衣裙" + n + "\",50010850,\"<p><img src=\"\"http://img.example-shop.com/pic/" +
               n + "_a.jpg\"\"><img src=\"\"https://cdn.example.net/desc/" + n +
               "/b.png\"\"></p>\",\"a" + n + "b:1:0:|http://img.example-shop.com/main" + n +
               ".jpg;\"\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    const std::string gbk = picmove::base::utf8_to_gbk(csv);
    file.write(gbk.data(), static_cast<qint64>(gbk.size()));
    return path;
}

// A package whose four pictures come from the picture server; the last one the marketplace will
// not take.
QString write_upload_package(const QTemporaryDir& dir,
                             const picmove::test::RecordingServer& server) {
    const QString path = dir.filePath(QStringLiteral("上传数据.csv"));
    std::string csv = "version 1.00\r\ntitle,cid,description\r\n\"连衣裙\",50010850,\"<p>";
    for (const char* name : {"/1.jpg", "/2.jpg", "/3.jpg", "/refused.gif"}) {
        csv += "<img src=\"\"" + server.url(name) + "\"\">";
    }
    csv += "</p>\"\r\n";
    std::ofstream(path.toStdString(), std::ios::binary) << picmove::base::utf8_to_gbk(csv);
    return path;
}

// "选择" and "添加到列表", as the seller clicks them; false when the listing does not finish.
bool choose_and_list(picmove::ui::CollectPage* page) {
    QSignalSpy listed(page, &picmove::ui::CollectPage::listingFinished);
    page->choose_package();
    page->add_to_list();
    return listed.wait(10000);
}

// A picture of a product as a PNG file's bytes.
std::string sample_picture(QColor top, QColor bottom, const QString& caption) {
    QImage picture(480, 360, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, caption);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A package whose pictures fail in different ways, with one picture in the Assistant's own
// picture file.
QString write_failing_package(const QTemporaryDir& dir,
                              const picmove::test::RecordingServer& server) {
    const QString path = dir.filePath(QStringLiteral("夏季新款.csv"));
    std::string csv = "version 1.00\r\ntitle,cid,description,picture\r\n\"连衣裙\",50010850,\"<p>";
    for (const char* name :
         {"/dress.png", "/gone.jpg", "/blocked.jpg", "/login.jpg", "/shoe.png"}) {
        csv += "<img src=\"\"" + server.url(name) + "\"\">";
    }
    csv += "</p>\",\"look:1:0:|;\"\r\n";
    std::ofstream(path.toStdString(), std::ios::binary) << picmove::base::utf8_to_gbk(csv);
    QDir(dir.path()).mkpath(QStringLiteral("夏季新款"));
    std::ofstream(QDir(dir.path()).filePath(QStringLiteral("夏季新款/look.tbi")).toStdString(),
                  std::ios::binary)
        << sample_picture(QColor(0x2E, 0x7D, 0x32), QColor(0xA5, 0xD6, 0xA7),
                          QStringLiteral("本地图片"));
    return path;
}

void script_failing_pictures(picmove::test::RecordingServer& server) {
    picmove::test::ScriptedAnswer dress;
    dress.body = sample_picture(QColor(0xC2, 0x18, 0x5B), QColor(0xF8, 0xBB, 0xD0),
                                QStringLiteral("连衣裙"));
    server.script("/dress.png", {dress});
    picmove::test::ScriptedAnswer shoe;
    shoe.body =
        sample_picture(QColor(0x15, 0x65, 0xC0), QColor(0x90, 0xCA, 0xF9), QStringLiteral("凉鞋"));
    server.script("/shoe.png", {shoe});
    picmove::test::ScriptedAnswer gone;
    gone.status = 404;
    server.script("/gone.jpg", {gone});
    picmove::test::ScriptedAnswer blocked;
    blocked.status = 403;
    server.script("/blocked.jpg", {blocked});
    picmove::test::ScriptedAnswer login;
    login.body = "<!DOCTYPE html><html><head><title>登录</title></head><body></body></html>";
    server.script("/login.jpg", {login});
}

// Selects the row alone and waits until the preview shows more than that it is loading.
bool preview_row(picmove::ui::CollectPage* page, const std::string& row_text) {
    picmove::ui::AddressListView* list = page->address_list();
    for (int row = 0; row < list->row_count(); ++row) {
        if (list->row_text(row) == row_text) {
            list->select_only({{row, row}});
            return QTest::qWaitFor(
                [&] {
                    const picmove::ui::PicturePreview* preview = page->preview();
                    return !preview->pixmap().isNull() ||
                           !preview->text().startsWith(QStringLiteral("正在载入"));
                },
                30000);
        }
    }
    std::fprintf(stderr, "no row %s\n", row_text.c_str());
    return false;
}

// The previews of a listed package, its run, the completion window with "查看报告", the report
// window it opens and the list with the reasons of the rows that failed, scrolled to show them.
bool save_failure_views(picmove::ui::MainWindow& window, FixedChooser& chooser,
                        const QTemporaryDir& work, picmove::test::RecordingServer& pictures,
                        const QDir& folder) {
    script_failing_pictures(pictures);
    chooser.set_path(write_failing_package(work, pictures));
    picmove::ui::CollectPage* collect = window.collect_page();
    if (!choose_and_list(collect)) {
        std::fprintf(stderr, "the failing package was not listed\n");
        return false;
    }
    bool ok = true;
    const struct {
        std::string row;
        const char* file;
    } previews[] = {
        {"\"" + pictures.url("/dress.png"), "main-collect-preview.png"},
        {"#look:1:0:|", "main-collect-preview-local.png"},
        {"\"" + pictures.url("/gone.jpg"), "main-collect-preview-failed.png"},
    };
    for (const auto& preview : previews) {
        if (!preview_row(collect, preview.row)) {
            std::fprintf(stderr, "the preview of %s did not come\n", preview.row.c_str());
            return false;
        }
        ok = save(&window, folder, preview.file) && ok;
    }
    collect->address_list()->select_only({});

    // "保持不变", saved as the seller does: the failed rows stay in the list with their reasons.
    window.config_page()->findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentIndex(0);
    window.config_page()->findChild<QPushButton*>(QStringLiteral("按钮4"))->click();
    picmove::ui::RunControls& run = collect->run_controls();
    QSignalSpy ended(&run, &picmove::ui::RunControls::runEnded);
    run.start();
    if (!ended.wait(60000)) {
        std::fprintf(stderr, "the failing run did not finish\n");
        return false;
    }
    QCoreApplication::processEvents();
    QWidget* completion = shown_window("completionWindow");
    if (completion == nullptr) {
        return false;
    }
    ok = save(completion, folder, "completion-report.png") && ok;
    completion->findChild<QPushButton*>(QStringLiteral("查看报告"))->click();
    completion->close();
    QCoreApplication::processEvents();
    QWidget* report = shown_window("reportWindow");
    if (report == nullptr) {
        return false;
    }
    ok = save(report, folder, "report.png") && ok;
    report->close();
    ok = save(&window, folder, "main-collect-failed.png") && ok;
    // A failed row selected: its preview beside the list, which keeps every reason in sight.
    if (!preview_row(collect, "\"" + pictures.url("/blocked.jpg"))) {
        std::fprintf(stderr, "the preview of a failed row did not come\n");
        return false;
    }
    ok = save(&window, folder, "main-collect-failed-preview.png") && ok;
    collect->address_list()->select_only({});
    // As the seller scrolls right to read the reasons beside the ends of the addresses.
    collect->address_list()->horizontalScrollBar()->setValue(150);
    QCoreApplication::processEvents();
    ok = save(&window, folder, "main-collect-reasons.png") && ok;
    collect->address_list()->horizontalScrollBar()->setValue(0);
    return ok;
}

bool wait_for_page(QWebEngineView* view) {
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    return loaded.wait(30000);
}

bool refresh_folders(picmove::ui::ImageSpaceLogin& login, picmove::ui::LoginWindow* window) {
    QSignalSpy shown(&login, &picmove::ui::ImageSpaceLogin::foldersShown);
    window->refresh_button()->click();
    if (!shown.wait(30000)) {
        std::fprintf(stderr, "the folders did not come\n");
        return false;
    }
    return true;
}

// The login window as the seller meets it at the simulator: the login page, and what "刷新" says
// before the seller has logged in; then, logged in on it, the folders that "刷新" lists; "确认"
// keeps the session for the uploading run.
bool save_login_windows(picmove::app::Application& program, const QDir& folder) {
    picmove::ui::ImageSpaceLogin& login = program.image_space_login();
    picmove::ui::LoginWindow* window = login.open(&program.main_window());
    if (!wait_for_page(window->browser())) {
        std::fprintf(stderr, "the login page did not load\n");
        return false;
    }
    QTest::qWait(500);
    bool ok = save(window, folder, "login.png");
    if (!refresh_folders(login, window)) {
        return false;
    }
    ok = save(window, folder, "login-not-logged-in.png") && ok;
    window->browser()->page()->runJavaScript(
        QStringLiteral("document.querySelector('[name=TPL_username]').value = '服装小店';"
                       "document.querySelector('[name=TPL_password]').value = 'secret';"
                       "document.forms[0].submit();"));
    if (!QTest::qWaitFor(
            [&] {
                return window->browser()->url().path() == QStringLiteral("/redaction/manager.htm");
            },
            30000) ||
        !wait_for_page(window->browser())) {
        std::fprintf(stderr, "the login did not reach the manager page\n");
        return false;
    }
    if (!refresh_folders(login, window)) {
        return false;
    }
    window->folder_box()->showPopup();
    QTest::qWait(500);
    ok = save(window, folder, "login-folders.png") && ok;
    window->folder_box()->hidePopup();
    window->confirm_button()->click();
    return ok;
}

// The login window at a marketplace whose certificate no CA of the options signed: the browser
// says it refused the certificate, and so does "刷新".
bool save_refused_certificate_window(picmove::app::Application& program, const QTemporaryDir& work,
                                     const std::string& ca_bundle, const QDir& folder) {
    const std::unique_ptr<picmove::test::MarketplaceSimulator> stranger =
        picmove::test::MarketplaceSimulator::start(
            picmove::test::make_test_authority("stranger CA").server);
    if (!stranger) {
        std::fprintf(stderr, "the second marketplace did not start\n");
        return false;
    }
    picmove::net::NetworkSettings settings;
    settings.ca_bundle = ca_bundle;
    picmove::net::Network network(std::move(settings));
    picmove::imagespace::Session session;
    SilentMessages messages;
    const std::string host = stranger->host();
    picmove::ui::ImageSpaceLogin login(picmove::ui::LoginServices{
        network, picmove::imagespace::Marketplace{host, host, host, host, ""}, session, messages,
        ca_bundle, QDir(work.path()).filePath(QStringLiteral("refusing-browser"))});
    picmove::ui::LoginWindow* window = login.open(&program.main_window());
    // The page's text comes in a callback, which may come after the wait for it gave up.
    const auto refused = std::make_shared<bool>(false);
    const auto ask = [window, refused] {
        window->browser()->page()->toPlainText([refused](const QString& text) {
            *refused = text.contains(QStringLiteral("证书不被信任"));
        });
        QTest::qWait(100);
        return *refused;
    };
    if (!QTest::qWaitFor(ask, 30000)) {
        std::fprintf(stderr, "the browser did not say it refused the certificate\n");
        return false;
    }
    if (!refresh_folders(login, window)) {
        return false;
    }
    QTest::qWait(500);
    const bool ok = save(window, folder, "login-certificate-refused.png");
    window->cancel_button()->click();
    return ok;
}

// ---- The navigation bar in each of its looks -------------------------------------------------

void send_to_bar(picmove::ui::NavigationBar* bar, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::MouseButtons();
    QMouseEvent event(type, at, bar->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(bar, &event);
}

// Plain and selected items as the program starts, an item under the mouse, an item pressed, and
// the selection moved to "处理向导"; the bar goes back to "开始页面" afterwards.
bool save_navigation_bar_looks(picmove::ui::MainWindow& window, const QDir& folder) {
    picmove::ui::NavigationBar* bar = window.navigation_bar();
    const auto centre = [bar](int item) { return bar->item_rectangle(item).center(); };
    const auto away = [bar] {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar, &leave);
    };
    bool ok = save(bar, folder, "navigation-plain.png");
    send_to_bar(bar, QEvent::MouseMove, centre(3));
    ok = save(bar, folder, "navigation-hover.png") && ok;
    send_to_bar(bar, QEvent::MouseMove, centre(4));
    send_to_bar(bar, QEvent::MouseButtonPress, centre(4));
    ok = save(bar, folder, "navigation-pressed.png") && ok;
    send_to_bar(bar, QEvent::MouseButtonRelease, centre(4) + QPointF(0, 200));
    away();
    for (const QEvent::Type type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        send_to_bar(bar, type, centre(2));
    }
    away();
    ok = save(bar, folder, "navigation-selected.png") && ok;
    for (const QEvent::Type type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        send_to_bar(bar, type, centre(1));
    }
    away();
    return ok;
}

// ------------------------------------------------------------------------------------------------
}  // namespace

int main(int argc, char** argv) {
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    picmove::ui::install_chinese_standard_texts(application);
    QImageReader::setAllocationLimit(picmove::ui::kPreviewDecodeLimitMegabytes);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    QTemporaryDir work;
    const QString package = write_sample_package(work);

    // The marketplace and the pictures of the uploading run, trusted through the options' CA.
    const picmove::test::TestAuthority authority =
        picmove::test::make_test_authority("picmove screenshots CA");
    const std::unique_ptr<picmove::test::MarketplaceSimulator> simulator =
        picmove::test::MarketplaceSimulator::start(authority.server);
    const std::unique_ptr<picmove::test::RecordingServer> pictures =
        picmove::test::RecordingServer::start_https(authority.server);
    if (!simulator || !pictures) {
        std::fprintf(stderr, "the marketplace simulator did not start\n");
        return 1;
    }
    simulator->set_folders({{"宝贝详情图", "101"}, {"主图", "102"}, {"店铺装修", "103"}});
    picmove::test::ScriptedAnswer picture;
    picture.body = picmove::test::jpeg_picture(std::string(2000, 'j'));
    pictures->set_default(picture);
    picmove::test::ScriptedAnswer refused;
    refused.body = picmove::test::gif_picture(std::string(500, 'g'));
    pictures->script("/refused.gif", {refused});
    simulator->refuse_uploads_of(refused.body);
    const QString options_folder = QDir(work.path()).filePath(QStringLiteral("options"));
    QDir().mkpath(options_folder);
    const std::string ca = QDir(work.path()).filePath(QStringLiteral("ca.pem")).toStdString();
    picmove::test::write_text_file(ca, authority.ca_pem);
    const std::string host = simulator->host();
    std::ofstream(QDir(options_folder).filePath(QStringLiteral("options.ini")).toStdString(),
                  std::ios::binary)
        << "[SETTINGS]\r\nlogin_host=" << host << "\r\nmanager_host=" << host
        << "\r\nupload_host=" << host << "\r\npublish_host=" << host << "\r\nca_bundle=" << ca
        << "\r\n";

    SilentMessages messages;
    FixedChooser chooser(package);
    picmove::app::ApplicationSetup setup;
    setup.options_file =
        QDir(options_folder).filePath(QStringLiteral("options.ini")).toStdU16String();
    setup.cookie_jar = QDir(work.path()).filePath(QStringLiteral("cookies.txt")).toStdU16String();
    setup.login_profile_folder = QDir(work.path()).filePath(QStringLiteral("browser"));
    setup.messages = &messages;
    setup.chooser = &chooser;
    setup.closing_pause_ms = 0;
    picmove::app::Application program(std::move(setup));
    QSignalSpy started(&program, &picmove::app::Application::startupFinished);
    if (!program.start()) {
        return 1;
    }
    bool ok = save(program.loading_window(), folder, "loading.png");
    if (!started.wait(10000)) {
        std::fprintf(stderr, "start-up did not finish\n");
        return 1;
    }

    picmove::ui::MainWindow& window = program.main_window();
    // The news and help pages come from the rule service built into the program.
    for (QWebEngineView* view :
         {window.start_page()->news_view(), window.help_page()->help_view()}) {
        if (view->title().isEmpty() || view->title().startsWith(QLatin1String("http"))) {
            QSignalSpy loaded(view, &QWebEngineView::loadFinished);
            if (!loaded.wait(30000)) {
                std::fprintf(stderr, "a page did not load\n");
                return 1;
            }
        }
    }
    QTest::qWait(500);
    QCoreApplication::processEvents();
    ok = save(&window, folder, "main-start.png") && ok;
    ok = save_navigation_bar_looks(window, folder) && ok;
    window.navigate(2);
    ok = save(&window, folder, "main-collect.png") && ok;
    window.navigate(3);
    ok = save(&window, folder, "main-config.png") && ok;
    window.navigate(4);
    // A page in a tab that was hidden paints only some frames after it is shown.
    QTest::qWait(1500);
    ok = save(&window, folder, "main-help.png") && ok;

    window.navigate(2);
    picmove::ui::CollectPage* collect = window.collect_page();
    if (!choose_and_list(collect)) {
        std::fprintf(stderr, "listing did not finish\n");
        return 1;
    }
    ok = save(&window, folder, "main-collect-listed.png") && ok;

    window.show_completion_window();
    QCoreApplication::processEvents();
    ok = save_and_close("completionWindow", folder, "completion.png") && ok;
    window.show_exit_window();
    QCoreApplication::processEvents();
    ok = save_and_close("exitWindow", folder, "exit.png") && ok;
    picmove::ui::MessageBoxes boxes;
    ok = save_message_box(
             folder, "stop-question.png",
             [&] { boxes.ask(picmove::ui::kStopCaption, picmove::ui::kStopQuestion); }) &&
         ok;
    ok = save_message_box(
             folder, "message.png",
             [&] { boxes.inform(picmove::ui::kNoticeCaption, picmove::ui::kListPackageAgain); }) &&
         ok;

    ok = save_login_windows(program, folder) && ok;
    ok = save_refused_certificate_window(program, work, ca, folder) && ok;

    // A run that uploads into the folder chosen above; the session is the one just confirmed.
    chooser.set_path(write_upload_package(work, *pictures));
    picmove::ui::RunControls& run = collect->run_controls();
    run.set_login([] { return true; });
    QSignalSpy listed_again(collect, &picmove::ui::CollectPage::listingFinished);
    collect->choose_package();
    collect->add_to_list();
    QSignalSpy ended(&run, &picmove::ui::RunControls::runEnded);
    if (!listed_again.wait(10000) || (run.start(), !ended.wait(60000))) {
        std::fprintf(stderr, "the uploading run did not finish\n");
        return 1;
    }
    QCoreApplication::processEvents();
    ok = save_and_close("completionWindow", folder, "completion-upload.png") && ok;
    ok = save(&window, folder, "main-collect-uploaded.png") && ok;
    ok = save_failure_views(window, chooser, work, *pictures, folder) && ok;

    // The instructions page, which "使用说明" opens in the seller's browser.
    QWebEngineView guide;
    guide.resize(900, 1100);
    QSignalSpy guide_loaded(&guide, &QWebEngineView::loadFinished);
    guide.setUrl(QUrl(QString::fromStdString(program.service_base() + "/guide.html")));
    guide.show();
    if (!guide_loaded.wait(30000)) {
        std::fprintf(stderr, "the instructions page did not load\n");
        return 1;
    }
    QTest::qWait(1500);
    ok = save(&guide, folder, "instructions.png") && ok;

    // The hue slider released a third of the colour circle on, as a seller would: every window
    // takes the turned skin, the navigation bar keeps its own look.
    auto* hue = window.findChild<QSlider*>(QStringLiteral("滑块条1"));
    hue->setValue(hue->value() + 121);
    hue->setSliderDown(true);
    hue->setSliderDown(false);
    QCoreApplication::processEvents();
    ok = save(&window, folder, "skin-turned-main.png") && ok;
    window.show_exit_window();
    QCoreApplication::processEvents();
    if (QWidget* exit_window = QApplication::activeModalWidget()) {
        ok = save(exit_window, folder, "skin-turned-exit.png") && ok;
        exit_window->close();
    }
    return ok ? 0 : 1;
}
