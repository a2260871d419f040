#pragma once

// What the login window "登陆淘宝图片空间" does: its browser shows the marketplace's login page
// in the program's own browser profile, and every cookie the browser receives goes into the
// per-user cookie store, so that the image-space requests carry the login. "刷新" lists the
// seller's folders without holding up the window, "确认" captures the session, "取消" leaves it as
// it was. One for the process; each showing makes a new window that starts at the login page.
// A page whose certificate the browser refused is replaced by a page of ours that says so.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <filesystem>
#include <list>
#include <string>
#include <thread>

#include "imagespace/session/marketplace.h"

class QNetworkCookie;
class QWebEngineCertificateError;
class QWebEngineProfile;
class QWidget;

namespace picmove::imagespace {
class Session;
struct FolderRefresh;
}  // namespace picmove::imagespace

namespace picmove::net {
class Network;
}

namespace picmove::ui {

class LoginWindow;
class UserMessages;

struct LoginServices {
    net::Network& network;
    imagespace::Marketplace market;
    imagespace::Session& session;
    UserMessages& messages;
    // The CA bundle of the settings: a certificate the browser does not trust is accepted only
    // when its chain verifies against this bundle. Empty: never.
    std::filesystem::path ca_bundle;
    // Where the browser keeps its profile, made readable by the user only; empty: the browser
    // engine's own place.
    QString profile_folder;
};

inline constexpr const char* kLoginCaption = "信息：";
inline constexpr const char* kNotLoggedIn = "未登陆或未选择图片上传存放的文件夹！";

class ImageSpaceLogin final : public QObject {
    Q_OBJECT

  public:
    explicit ImageSpaceLogin(LoginServices services, QObject* parent = nullptr);
    // Stops the folder refreshes still under way and waits for them: a stopped request ends at
    // once.
    ~ImageSpaceLogin() override;

    // Shows the window modally over parent and returns once it has closed; true when the seller
    // confirmed. A cancel leaves the session's login-cancelled flag set.
    bool show_modal(QWidget* parent);
    // Shows the window without waiting; finished follows when it closes.
    LoginWindow* open(QWidget* parent);
    // The window while it is shown.
    LoginWindow* window() const;

  signals:
    void finished(bool confirmed);
    // The folder drop-down shows the outcome of a "刷新".
    void foldersShown();

  private:
    // A "刷新" under way on a thread of its own. Its stop flag is set when the window it was
    // made for goes; the thread is joined once its outcome has arrived, or by the destructor.
    struct Refresh {
        int number = 0;
        int showing = 0;
        std::atomic<bool> stop{false};
        std::jthread thread;
    };

    QWebEngineProfile* profile();
    LoginWindow* make_window(QWidget* parent);
    void refresh();
    void show_folders(int number, const imagespace::FolderRefresh& refresh);
    void stop_refreshes();
    void confirm();
    void cancel();
    void take_cookie(const QNetworkCookie& cookie);
    void answer_certificate_error(QWebEngineCertificateError error);

    LoginServices services_;
    QWebEngineProfile* profile_ = nullptr;
    QPointer<LoginWindow> window_;
    // Counts the showings, so that a refresh answers only the window it was made for.
    int showing_ = 0;
    int refreshes_made_ = 0;
    // A list, since each thread holds the address of its stop flag.
    std::list<Refresh> refreshes_;
};

}  // namespace picmove::ui
