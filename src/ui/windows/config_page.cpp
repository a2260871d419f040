#include "ui/windows/config_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "config/moving_config.h"
#include "ui/bridge/user_messages.h"
#include "ui/widgets/controls.h"

namespace picmove::ui {
namespace {

constexpr int kSmallestCaptionPixels = 9;

QLabel* section_caption(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    QLabel* caption = transparent_label(parent, name, text, rect);
    caption->setFont(simsun(14));
    set_text_colour(caption, colorref(0x808080));
    return caption;
}

QLabel* note(QWidget* parent, const char* name, const char* text, const QRect& rect) {
    QLabel* widget = label(parent, name, text, rect);
    // The page is lighter than a window: a note filled with the window's colour would stand on
    // it as a grey box.
    widget->setAutoFillBackground(false);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    set_text_colour(widget, colorref(0x000080));
    return widget;
}

// The CJK fonts here are wider than the one the captions were measured for: a caption too long
// for its box takes the largest smaller size that fits rather than run into the page's border.
void fit_caption(QCheckBox* box) {
    QFont font = box->font();
    for (int pixels = QFontInfo(font).pixelSize();
         pixels > kSmallestCaptionPixels && box->sizeHint().width() > box->width(); --pixels) {
        font.setPixelSize(pixels - 1);
        box->setFont(font);
    }
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

ConfigPage::ConfigPage(config::LiveOptions& options, UserMessages& messages,
                       std::filesystem::path options_file, QWidget* parent)
    : QWidget(parent),
      options_(options),
      messages_(messages),
      options_file_(std::move(options_file)) {
    auto* box = placed(new QTabWidget(this), "选择夹2", {7, 5, 687, 457});
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("设置"));
    box->addTab(tab, QStringLiteral("设置"));
    // The options are placed in the box's own coordinates, tab strip included, over its one page.
    QWidget* page = box;

    const QColor line_colour = colorref(0x00D8D8);
    section_caption(page, "透明标签8", "基本选项", {35, 27, 88, 24});
    panel(page, "画板5", line_colour, {133, 38, 500, 2});
    transparent_label(page, "透明标签16", "图片下载失败处理方式：", {136, 59, 156, 24});
    failure_policy_ = placed(new QComboBox(page), "组合框1", {292, 60, 184, 20});
    failure_policy_->setEditable(true);
    for (const std::string_view text : config::kFailurePolicyTexts) {
        failure_policy_->addItem(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    failure_policy_->setCurrentIndex(2);
    note(page, "标签6", "（建议选择带删除的选项）", {480, 58, 172, 24});
    transparent_label(page, "透明标签6", "保存文件前是否自动备份：", {136, 96, 156, 24});
    backup_ = check_box(page, "选择框1", "自动备份", {291, 96, 184, 24});

    section_caption(page, "透明标签7", "特殊选项", {35, 122, 88, 24});
    panel(page, "画板2", line_colour, {133, 133, 500, 2});
    note(page, "标签3", "（不清楚该选项的作用时，请保持默认选择，关于该选项的作用，请查看帮助）",
         {126, 144, 424, 24});
    keep_links_ =
        radio_button(page, "单选框1", "不处理描述中的超链接（默认）", {136, 172, 204, 24});
    remove_links_ = radio_button(page, "单选框2", "自动去除描述中超链接", {352, 172, 248, 24});
    replace_links_ = radio_button(page, "单选框3", "将描述中超链接替换为：", {136, 202, 156, 24});
    replacement_link_ = placed(new QLineEdit(page), "编辑框1", {292, 202, 336, 24});
    clear_main_image_links_ =
        check_box(page, "选择框4",
                  "自动清除主图链接（适用于做宝贝关联时出现不能使用他人图片空间中的图片的情况）",
                  {136, 232, 545, 24});
    clear_alt_texts_ = check_box(
        page, "选择框5",
        "自动清除图片ALT（适用于从1688传淘宝，在淘宝上架时出现您只能使用淘宝图片空间图片的情况）",
        {136, 262, 536, 24});
    fit_caption(clear_alt_texts_);
    panel(page, "画板6", line_colour, {133, 296, 500, 2});
    upload_ = check_box(page, "选择框2", "自动将图片上传到淘宝图片空间", {136, 317, 468, 24});
    delete_protected_pictures_ =
        check_box(page, "选择框6", "删除参加“图片护盾”或“实拍保护”图片", {136, 347, 468, 24});
    tmall536_ = check_box(page, "选择框3", "天猫店淘宝助理5.36导出数据包处理后导入淘宝助理5.36",
                          {136, 377, 468, 24});
    auto* save_button = button(page, "按钮4", "保存配置", {550, 408, 80, 32});
    connect(save_button, &QPushButton::clicked, this, &ConfigPage::save);

    // A run takes the handling the combo box shows, saved or not. Taking the item already shown
    // changes no text but is a choice all the same: it settles an options file value that named
    // none.
    connect(failure_policy_, &QComboBox::currentTextChanged, this,
            &ConfigPage::take_shown_failure_policy);
    connect(failure_policy_, &QComboBox::activated, this, &ConfigPage::take_shown_failure_policy);
    connect(backup_, &QCheckBox::toggled, this, [this](bool on) { options_.set_backup(on); });
    for (QRadioButton* radio : {keep_links_, remove_links_, replace_links_}) {
        connect(radio, &QRadioButton::toggled, this,
                [this] { options_.set_links(selected_links()); });
    }
    connect(replacement_link_, &QLineEdit::textChanged, this, [this](const QString& link) {
        options_.set_replacement_link(base::utf8_to_gbk(utf8(link)));
    });
    connect(clear_main_image_links_, &QCheckBox::toggled, this,
            [this](bool on) { options_.set_clear_main_image_links(on); });
    connect(clear_alt_texts_, &QCheckBox::toggled, this,
            [this](bool on) { options_.set_clear_alt_texts(on); });
    connect(upload_, &QCheckBox::toggled, this, [this](bool on) { options_.set_upload(on); });
    connect(delete_protected_pictures_, &QCheckBox::toggled, this,
            [this](bool on) { options_.set_delete_protected_pictures(on); });
    connect(tmall536_, &QCheckBox::toggled, this, [this](bool on) { options_.set_tmall536(on); });

    // The window definition selects no radio button; loading selects one.
    select_links(config::LinkHandling::none);
}

void ConfigPage::take_shown_failure_policy() {
    // A text that names no policy keeps the addresses of failing pictures.
    options_.set_failure_policy(config::failure_policy_of_text(utf8(failure_policy_->currentText()))
                                    .value_or(config::FailurePolicy::none));
}

config::LinkHandling ConfigPage::selected_links() const {
    if (keep_links_->isChecked()) {
        return config::LinkHandling::keep;
    }
    if (remove_links_->isChecked()) {
        return config::LinkHandling::remove;
    }
    if (replace_links_->isChecked()) {
        return config::LinkHandling::replace;
    }
    return config::LinkHandling::none;
}

void ConfigPage::select_links(config::LinkHandling links) {
    // An exclusive group cannot be emptied by unticking; the options file can ask for that.
    for (QRadioButton* radio : {keep_links_, remove_links_, replace_links_}) {
        radio->setAutoExclusive(false);
    }
    keep_links_->setChecked(links == config::LinkHandling::keep);
    remove_links_->setChecked(links == config::LinkHandling::remove);
    replace_links_->setChecked(links == config::LinkHandling::replace);
    for (QRadioButton* radio : {keep_links_, remove_links_, replace_links_}) {
        radio->setAutoExclusive(true);
    }
    options_.set_links(selected_links());
}

config::PageOptions ConfigPage::shown() const {
    config::PageOptions page;
    page.backup = backup_->isChecked();
    page.links = selected_links();
    page.replacement_link = utf8(replacement_link_->text());
    page.clear_main_image_links = clear_main_image_links_->isChecked();
    page.clear_alt_texts = clear_alt_texts_->isChecked();
    page.delete_protected_pictures = delete_protected_pictures_->isChecked();
    page.tmall536 = tmall536_->isChecked();
    return page;
}

void ConfigPage::show(const config::PageOptions& page) {
    backup_->setChecked(page.backup);
    select_links(page.links);
    clear_main_image_links_->setChecked(page.clear_main_image_links);
    clear_alt_texts_->setChecked(page.clear_alt_texts);
    delete_protected_pictures_->setChecked(page.delete_protected_pictures);
    tmall536_->setChecked(page.tmall536);
    replacement_link_->setText(QString::fromStdString(page.replacement_link));
}

void ConfigPage::load() {
    const config::StoredOptions stored = config::load_moving_config(options_file_);
    if (stored.failure_policy) {
        failure_policy_->setCurrentIndex(config::failure_policy_item(*stored.failure_policy));
        options_.set_failure_policy(*stored.failure_policy);
    }
    show(stored);
    // The signals carry only changes; the live options must match the page either way.
    config::MovingOptions live = options_.current();
    config::apply_page_options(shown(), live);
    // Uploading is not kept in the file: every start of the program begins with it on.
    upload_->setChecked(true);
    live.upload = true;
    options_.set(live);
}

void ConfigPage::save() {
    config::ShownOptions page;
    static_cast<config::PageOptions&>(page) = shown();
    page.failure_text = utf8(failure_policy_->currentText());

    const config::SaveResult result = config::save_moving_config(options_file_, page);
    if (result.stop == config::SaveStop::no_failure_policy) {
        messages_.inform(kInfoCaption, "请设置图片下载失败处理方式");
        return;
    }
    if (result.failure_policy) {
        options_.set_failure_policy(*result.failure_policy);
    }
    if (!result.written) {
        messages_.inform(kNoticeCaption, "配置未能保存！无法写入文件：\n" +
                                             base::utf8_of(options_file_) + "\n（" +
                                             result.written.reason() + "）");
    }
    if (result.stop == config::SaveStop::no_replacement_link) {
        messages_.inform(kInfoCaption, "请填写待替换链接！");
        return;
    }
    if (result.written) {
        messages_.inform(kNoticeCaption, "已经保存！");
    }
}

}  // namespace picmove::ui
