#include "ui/windows/image_space_login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QPushButton>
#include <QSslCertificate>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <algorithm>
#include <string>
#include <vector>

#include "imagespace/session/folder_refresh.h"
#include "imagespace/session/session.h"
#include "net/certificate_chain.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "ui/bridge/qt_text.h"
#include "ui/bridge/user_messages.h"
#include "ui/windows/login_window.h"

namespace picmove::ui {
namespace {

constexpr const char* kReadingFolders = "正在读取文件夹……";

// In place of the browser's own error page, which would say only that the site cannot be
// reached: the seller is to know that the page was not shown for the sake of the login.
QString refused_certificate_page(const QString& host) {
    return QStringLiteral(
               "<html><head><meta charset=\"utf-8\"><title>证书不被信任</title></head>"
               "<body style=\"font-family: sans-serif; font-size: 14px; margin: 20px\">"
               "<h3>证书不被信任</h3>"
               "<p>%1 出示的证书不被信任，为了账号的安全，没有打开这个页面。</p>"
               "<p>请检查电脑的日期和时间以及网络或代理的设置，然后点“取消”，再重新开始处理。</p>"
               "</body></html>")
        .arg(host.toHtmlEscaped());
}

void say_certificate_refused(QWebEnginePage* page, const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
        info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain) {
        page->setHtml(refused_certificate_page(info.url().host()));
    }
}

}  // namespace

ImageSpaceLogin::ImageSpaceLogin(LoginServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

ImageSpaceLogin::~ImageSpaceLogin() {
    stop_refreshes();
    refreshes_.clear();
    // The browser's page must go before the profile it belongs to.
    delete window_.data();
}

bool ImageSpaceLogin::show_modal(QWidget* parent) {
    return make_window(parent)->exec() == QDialog::Accepted;
}

LoginWindow* ImageSpaceLogin::open(QWidget* parent) {
    LoginWindow* window = make_window(parent);
    window->open();
    return window;
}

QWebEngineProfile* ImageSpaceLogin::profile() {
    // Made at the first showing, so that a program that never uploads keeps no browser profile.
    if (profile_ == nullptr) {
        profile_ = new QWebEngineProfile(QStringLiteral("picmove-login"), this);
        if (!services_.profile_folder.isEmpty()) {
            // The profile holds the seller's login: no other user may read it.
            QDir().mkpath(services_.profile_folder);
            QFile::setPermissions(services_.profile_folder,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            profile_->setPersistentStoragePath(services_.profile_folder);
            profile_->setCachePath(services_.profile_folder + QStringLiteral("/cache"));
        }
        // The marketplace answers in the seller's language, whatever the system is set to.
        profile_->setHttpAcceptLanguage(QStringLiteral("zh-CN"));
        connect(profile_->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                &ImageSpaceLogin::take_cookie);
    }
    return profile_;
}

LoginWindow* ImageSpaceLogin::window() const {
    return window_;
}

LoginWindow* ImageSpaceLogin::make_window(QWidget* parent) {
    delete window_.data();
    stop_refreshes();
    auto* window = new LoginWindow(parent);
    window_ = window;
    ++showing_;
    auto* page = new QWebEnginePage(profile(), window->browser());
    connect(page, &QWebEnginePage::certificateError, this,
            &ImageSpaceLogin::answer_certificate_error);
    connect(page, &QWebEnginePage::loadingChanged, page,
            [page](const QWebEngineLoadingInfo& info) { say_certificate_refused(page, info); });
    window->browser()->setPage(page);
    connect(window, &LoginWindow::refreshClicked, this, &ImageSpaceLogin::refresh);
    connect(window, &LoginWindow::confirmClicked, this, &ImageSpaceLogin::confirm);
    connect(window, &LoginWindow::cancelClicked, this, &ImageSpaceLogin::cancel);
    connect(window, &QDialog::finished, this, [this, window](int result) {
        // Nobody is left to see the folders of a refresh still under way.
        stop_refreshes();
        window->deleteLater();
        emit finished(result == QDialog::Accepted);
    });
    window->browser()->setUrl(QUrl(qt_text(imagespace::login_page_address(services_.market))));
    return window;
}

void ImageSpaceLogin::refresh() {
    LoginWindow* window = window_;
    if (window == nullptr) {
        return;
    }
    // The manager page may take long to come; the window keeps painting and says it is reading.
    window->refresh_button()->setEnabled(false);
    window->show_refresh_problem(QString());
    QComboBox* folders = window->folder_box();
    folders->clear();
    folders->setPlaceholderText(QString::fromUtf8(kReadingFolders));
    window->setCursor(Qt::BusyCursor);
    Refresh& refresh = refreshes_.emplace_back();
    refresh.number = ++refreshes_made_;
    refresh.showing = showing_;
    // The session's folder ids are replaced on the window thread, by the refresh whose folders
    // the box shows: a refresh that outlived its window must not put its ids under another box.
    refresh.thread = std::jthread([this, number = refresh.number, stop = &refresh.stop,
                                   &network = services_.network, market = services_.market] {
        imagespace::Session unshared;
        imagespace::FolderRefresh outcome =
            imagespace::refresh_folders(network, market, unshared, stop);
        QMetaObject::invokeMethod(
            this, [this, number, outcome = std::move(outcome)] { show_folders(number, outcome); },
            Qt::QueuedConnection);
    });
}

void ImageSpaceLogin::show_folders(int number, const imagespace::FolderRefresh& refresh) {
    const auto made = std::find_if(refreshes_.begin(), refreshes_.end(),
                                   [number](const Refresh& r) { return r.number == number; });
    if (made == refreshes_.end()) {
        return;
    }
    const int showing = made->showing;
    // The thread has handed its outcome over and is ending.
    refreshes_.erase(made);
    // A refresh stopped because its window went has nothing to say, even while that window is
    // still on its way out.
    LoginWindow* window = window_;
    if (window == nullptr || showing != showing_ ||
        refresh.problem == imagespace::RefreshProblem::cancelled) {
        return;
    }
    std::vector<std::string> ids;
    ids.reserve(refresh.folders.size());
    for (const imagespace::Folder& folder : refresh.folders) {
        ids.push_back(folder.id);
    }
    services_.session.replace_folder_ids(std::move(ids));
    window->refresh_button()->setEnabled(true);
    window->unsetCursor();
    QComboBox* folders = window->folder_box();
    folders->setPlaceholderText(QString());
    for (const imagespace::Folder& folder : refresh.folders) {
        folders->addItem(qt_text(imagespace::folder_caption(folder)),
                         QByteArray::fromStdString(folder.id));
    }
    folders->setCurrentIndex(refresh.folders.empty() ? -1 : 0);
    window->show_refresh_problem(qt_text(imagespace::refresh_problem_text(refresh)));
    emit foldersShown();
}

void ImageSpaceLogin::stop_refreshes() {
    for (Refresh& refresh : refreshes_) {
        refresh.stop = true;
    }
}

void ImageSpaceLogin::confirm() {
    LoginWindow* window = window_;
    if (window == nullptr) {
        return;
    }
    imagespace::LoginChoice choice;
    if (const QComboBox* folders = window->folder_box(); folders->currentIndex() >= 0) {
        choice.folder_id = folders->currentData().toByteArray().toStdString();
    }
    choice.public_pictures = window->public_box()->isChecked();
    choice.watermark = window->watermark_box()->isChecked();
    if (!services_.session.confirm(
            imagespace::login_cookies(services_.network.cookie_store(), services_.market),
            choice)) {
        services_.messages.inform(kLoginCaption, kNotLoggedIn);
        return;
    }
    window->finish(true);
}

void ImageSpaceLogin::cancel() {
    services_.session.cancel();
    if (window_ != nullptr) {
        window_->finish(false);
    }
}

void ImageSpaceLogin::take_cookie(const QNetworkCookie& cookie) {
    // A cookie for the domain and every host under it keeps its Domain; a cookie for one host
    // only is stored for that host, as the browser keeps it.
    QNetworkCookie stored = cookie;
    QString host = cookie.domain();
    if (host.startsWith(QLatin1Char('.'))) {
        host.remove(0, 1);
    } else {
        stored.setDomain(QString());
    }
    if (host.isEmpty()) {
        return;
    }
    const QString url =
        (cookie.isSecure() ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
        QStringLiteral("/");
    const QByteArray set_cookie = stored.toRawForm(QNetworkCookie::Full);
    services_.network.cookie_store().add_cookie(
        url.toStdString(),
        std::string_view(set_cookie.constData(), static_cast<std::size_t>(set_cookie.size())));
}

void ImageSpaceLogin::answer_certificate_error(QWebEngineCertificateError error) {
    std::vector<std::string> chain;
    for (const QSslCertificate& certificate : error.certificateChain()) {
        const QByteArray der = certificate.toDer();
        chain.emplace_back(der.constData(), static_cast<std::size_t>(der.size()));
    }
    if (error.isOverridable() &&
        net::chain_is_trusted(chain, error.url().host().toStdString(), services_.ca_bundle)) {
        error.acceptCertificate();
    } else {
        error.rejectCertificate();
    }
}

}  // namespace picmove::ui
