#include "ui/windows/collect_page.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/text/encoding.h"
#include "package/memory_address_list.h"
#include "package/package_file.h"
#include "package/package_place.h"
#include "ui/bridge/package_file_chooser.h"
#include "ui/bridge/preview_loader.h"
#include "ui/bridge/user_messages.h"
#include "ui/widgets/address_list_view.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/log_box.h"
#include "ui/widgets/picture_preview.h"
#include "ui/widgets/preview_splitter.h"
#include "ui/windows/run_controls.h"

namespace picmove::ui {
namespace {

constexpr QChar kFullWidthSpace(0x3000);
constexpr int kLogBoxHeight = 111;

QString trimmed_spaces(QString text) {
    auto is_space = [](QChar c) { return c == QLatin1Char(' ') || c == kFullWidthSpace; };
    while (!text.isEmpty() && is_space(text.front())) {
        text.remove(0, 1);
    }
    while (!text.isEmpty() && is_space(text.back())) {
        text.chop(1);
    }
    return text;
}

QLabel* step_label(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    QLabel* widget = label(parent, name, text, rect);
    widget->setFont(simsun(12));
    set_text_colour(widget, colorref(0x0000FF));
    return widget;
}

bool is_web_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Why a path from outside is no package to list, or nothing. The package dialog offers CSV files
// alone; a picture or a folder dropped by mistake would only list nothing and say "读取成功".
std::optional<std::string_view> no_package_file(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        return "找不到文件：";
    }
    const QString name = info.fileName();
    // ".csv" alone leaves the picture folder and the backups without a name.
    if (!info.isFile() || !name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
        name.size() == 4) {
        return "不是数据包文件：";
    }
    return std::nullopt;
}

}  // namespace

CollectPage::CollectPage(const config::OptionsView& options, UserMessages& messages,
                         PackageFileChooser& chooser, net::Network& network,
                         const std::filesystem::path& options_file, QWidget* parent)
    : QWidget(parent),
      options_(options),
      messages_(messages),
      chooser_(chooser),
      open_url_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    auto* caption_panel = panel(this, "画板1", colorref(0xBE8A18), {7, 0, 116, 30});
    auto* caption =
        transparent_label(caption_panel, "透明标签5", "待处理数据包：", {14, 2, 85, 24});
    set_text_colour(caption, Qt::white);

    path_box_ = placed(new QLineEdit(this), "编辑框3", {122, 0, 449, 30});
    path_box_->setReadOnly(true);
    path_box_->setFont(simsun(12));
    choose_button_ = button(this, "添加到列表2", "选择", {578, 0, 76, 30});
    list_button_ = button(this, "添加到列表", "添加到列表", {577, 35, 76, 30});
    step_label(this, "标签2",
               "第二步：点“添加到列表”。列出数据包里引用的描述图片地址。如有图片地址不需要处理的，"
               "可以按住Ctrl单选或多选，然后点“排除选中地址”，排除的图片地址将不纳入搬家处理。",
               {16, 42, 555, 30});

    auto* run_area = placed(new QFrame(this), "图片框1", {7, 73, 687, 248});
    build_run_area(run_area, options_file);

    auto* log_tabs = placed(new QTabWidget(this), "选择夹1", {7, 326, 688, 136});
    auto* log_page = new QWidget;
    log_page->setObjectName(QStringLiteral("操作记录"));
    log_tabs->addTab(log_page, QStringLiteral("操作记录"));
    // In the box's own coordinates, below the tab strip, over its one page.
    log_box_ = placed(new LogBox(log_tabs), "编辑框2", {1, 23, 686, kLogBoxHeight});
    log_box_->setFont(simsun(12));

    build_list_menu();
    run_controls_ = new RunControls(
        {start_button_, pause_button_, stop_button_, list_button_, choose_button_, exclude_button_,
         completion_button_, address_list_, path_box_, log_box_},
        package_, options_, messages_, network,
        [this](const std::vector<int>& positions) {
            address_list_->remove_rows(positions);
            show_row_count();
        },
        this);
    preview_loader_ = new PreviewLoader(network, PicturePreview::largest_picture_box(), this);
    connect(preview_loader_, &PreviewLoader::loading, preview_, &PicturePreview::show_loading);
    connect(preview_loader_, &PreviewLoader::pictureReady, preview_, &PicturePreview::show_picture);
    connect(preview_loader_, &PreviewLoader::pictureFailed, preview_,
            &PicturePreview::show_failure);
    connect(address_list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CollectPage::show_preview);
    connect(address_list_, &AddressListView::cleared, this, &CollectPage::show_preview);
    address_list_->installEventFilter(this);
    connect(choose_button_, &QPushButton::clicked, this, &CollectPage::choose_package);
    connect(list_button_, &QPushButton::clicked, this, &CollectPage::add_to_list);
}

CollectPage::~CollectPage() = default;

void CollectPage::build_run_area(QWidget* area, const std::filesystem::path& options_file) {
    address_list_ = placed(new AddressListView, "超级列表框1", {0, 0, 564, 248});
    address_list_->setFont(simsun(12));
    address_list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(address_list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (address_list_->indexAt(at).isValid()) {
            list_menu_->popup(address_list_->viewport()->mapToGlobal(at));
        }
    });
    transparent_label(area, "透明标签2", "图片数：", {580, -2, 44, 24});
    count_label_ = transparent_label(area, "透明标签4", "", {633, -2, 44, 24});
    exclude_button_ = button(area, "按钮6", "排除选中地址", {579, 20, 91, 24});
    connect(exclude_button_, &QPushButton::clicked, this, &CollectPage::exclude_selected_rows);
    panel(area, "画板4", palette().color(QPalette::Mid), {562, 57, 128, 2});
    step_label(area, "标签1",
               "第三步：点“开始处理”，等待工具下载图片，替换地址，完成后会弹出处理完毕的窗口。",
               {571, 60, 112, 78});
    start_button_ = button(area, "开始", "开始处理", {579, 139, 91, 30});
    start_button_->setEnabled(false);
    pause_button_ = button(area, "暂停按钮", "暂停", {579, 175, 91, 30});
    pause_button_->setEnabled(false);
    stop_button_ = button(area, "停止按钮", "停止", {579, 211, 91, 30});
    stop_button_->setEnabled(false);
    preview_ = new PicturePreview(nullptr);
    splitter_ = placed(new PreviewSplitter(area, address_list_, preview_, options_file),
                       "previewSplitter", {-1, -1, 564, 248});
    completion_button_ = button(area, "pms", "", {571, 39, 16, 48});
    completion_button_->hide();
    connect(completion_button_, &QPushButton::clicked, this, &CollectPage::completionRequested);
}

void CollectPage::build_list_menu() {
    list_menu_ = new QMenu(QStringLiteral("列表菜单"), this);
    list_menu_->setObjectName(QStringLiteral("列表菜单"));
    list_menu_->addAction(QStringLiteral("用IE打开地图地址"), this,
                          &CollectPage::open_current_address);
    list_menu_->addSeparator();
    list_menu_->addAction(QStringLiteral("复制图片地址"), this, &CollectPage::copy_current_address);
    list_menu_->addAction(QStringLiteral("排除选中地址"), this,
                          &CollectPage::exclude_selected_rows);
    list_menu_->addSeparator();
    list_menu_->addAction(QStringLiteral("排除所有地址"), this, &CollectPage::exclude_all_rows);
}

void CollectPage::set_rule_patterns(std::vector<std::string> patterns) {
    rule_patterns_ = std::move(patterns);
}

void CollectPage::set_url_opener(std::function<void(const QUrl&)> opener) {
    open_url_ = std::move(opener);
}

void CollectPage::choose_package() {
    if (const std::optional<QString> chosen = chooser_.choose_package(window())) {
        take_package(*chosen);
    }
}

void CollectPage::open_package(const QString& file) {
    if (listing_ || run_controls_->running()) {
        refuse_package("正在处理数据包，请处理结束后再打开：", file);
        return;
    }
    if (const std::optional<std::string_view> reason = no_package_file(file)) {
        refuse_package(*reason, file);
        return;
    }
    if (take_package(file)) {
        add_to_list();
    }
}

// Packages from outside come unasked, several at once when the seller opens many files, and
// while a run goes on: the refusal waits for nobody. The log keeps every one, the notice the last.
void CollectPage::refuse_package(std::string_view reason, const QString& file) {
    const std::string shown = QDir::toNativeSeparators(file).toStdString();
    log_box_->append_line("  " + std::string(reason) + shown + "\r\n");
    messages_.notify(kNoticeCaption, std::string(reason) + "\r\n" + shown);
}

bool CollectPage::take_package(const QString& file) {
    address_list_->clear();
    count_label_->setText(QStringLiteral("0"));
    const QString shown = QDir::toNativeSeparators(file);
    package_.place = package::choose_package(shown.toStdString());
    if (!package_.place.valid()) {
        path_box_->setText(shown);
        messages_.inform(kNoticeCaption, "请检查文件名是否正确！");
    }
    path_box_->setText(QString::fromStdU16String(package_.place.file.u16string()));
    return package_.place.valid();
}

void CollectPage::add_to_list() {
    if (listing_) {
        return;
    }
    const QString path_text = path_box_->text();
    if (trimmed_spaces(path_text).isEmpty()) {
        return;
    }
    address_list_->clear();
    set_listing(true);

    const config::MovingOptions options = options_.current();
    const package::ListingSwitches switches{options.delete_protected_pictures, options.tmall536};
    const std::filesystem::path path(path_text.toStdU16String());
    // The thread is stopped and joined before the page goes away, or another listing starts, so
    // it may hand its result to the page.
    listing_thread_ = std::jthread([this, path, switches, rules = rule_patterns_,
                                    log = log_box_->sink()](const std::stop_token& stop) {
        package::MemoryAddressList rows;
        package::ListingResult result =
            package::list_package(path, rules, switches, log, rows, stop);
        auto outcome =
            std::make_shared<std::pair<std::vector<std::string>, package::ListingResult>>(
                rows.release_rows(), std::move(result));
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                finish_listing(std::move(outcome->first), std::move(outcome->second));
            },
            Qt::QueuedConnection);
    });
}

void CollectPage::stop_listing() {
    listing_thread_.request_stop();
}

void CollectPage::finish_listing(std::vector<std::string> rows, package::ListingResult result) {
    log_box_->write_waiting_lines();
    if (result.stopped) {
        // The text and stamp of an earlier listing no longer belong to the emptied list.
        package_.text.clear();
        package_.stamp.reset();
        show_row_count();
        set_listing(false);
        emit listingFinished(address_list_->row_count());
        return;
    }
    package_.text = std::move(result.package_text);
    package_.text_after_zero = result.text_after_zero;
    package_.stamp = result.stamp;
    address_list_->take_rows(std::move(rows));
    show_row_count();
    set_listing(false);
    start_button_->setEnabled(true);
    emit listingFinished(address_list_->row_count());
}

void CollectPage::set_listing(bool on) {
    listing_ = on;
    address_list_->setEnabled(!on);
    choose_button_->setEnabled(!on);
    list_button_->setEnabled(!on);
    if (on) {
        start_button_->setEnabled(false);
    }
}

void CollectPage::show_row_count() {
    count_label_->setText(QString::number(address_list_->row_count()));
}

void CollectPage::show_preview() {
    const std::optional<int> row =
        address_list_->isEnabled() ? address_list_->only_selected_row() : std::nullopt;
    if (!row) {
        splitter_->hide_preview();
        preview_loader_->stop();
        previewed_row_.clear();
        return;
    }
    const std::string row_text = address_list_->row_text(*row);
    splitter_->show_preview();
    if (row_text != previewed_row_) {
        previewed_row_ = row_text;
        preview_loader_->look_at(package_.place, row_text);
    }
}

bool CollectPage::eventFilter(QObject* watched, QEvent* event) {
    // A run or a listing turns the list off and selects rows of its own.
    if (watched == address_list_ && event->type() == QEvent::EnabledChange) {
        show_preview();
    }
    return QWidget::eventFilter(watched, event);
}

void CollectPage::exclude_selected_rows() {
    package::exclude_selected_rows(*address_list_);
    show_row_count();
}

void CollectPage::exclude_all_rows() {
    address_list_->clear();
    count_label_->setText(QStringLiteral("0"));
}

void CollectPage::copy_current_address() {
    const std::string address = package::current_row_address(*address_list_);
    QGuiApplication::clipboard()->setText(QString::fromStdString(base::gbk_to_utf8(address)));
}

void CollectPage::open_current_address() {
    const std::string address = package::current_row_address(*address_list_);
    const QUrl url(QString::fromStdString(base::gbk_to_utf8(address)), QUrl::TolerantMode);
    // Row texts come from the seller's file; only web addresses go to the browser.
    if (!is_web_address(url)) {
        messages_.inform(kNoticeCaption, "只能用浏览器打开以http://或https://开头的图片地址！");
        return;
    }
    open_url_(url);
}

void CollectPage::keep_log_box_clear_of(const QWidget* cover) {
    const int bottom = log_box_->mapTo(window(), QPoint(0, kLogBoxHeight)).y();
    const int cover_top = cover->mapTo(window(), QPoint(0, 0)).y();
    log_box_->resize(log_box_->width(), kLogBoxHeight - std::max(0, bottom - cover_top));
}

}  // namespace picmove::ui
