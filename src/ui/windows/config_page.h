#pragma once

// Page "配置": the moving configuration on the tab "设置". The controls are what the seller sees;
// every change is mirrored into the live options that a run reads from its worker threads. The
// download failure policy there is the one the combo box shows, saved or not, except after an
// options file value the box does not know: the box keeps its item, and the policy stays open (a
// run keeps the addresses) until the seller picks an item or saves.

#include <QWidget>
#include <filesystem>

#include "config/moving_config.h"
#include "config/moving_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace picmove::ui {

class UserMessages;

class ConfigPage final : public QWidget {
    Q_OBJECT

  public:
    ConfigPage(config::LiveOptions& options, UserMessages& messages,
               std::filesystem::path options_file, QWidget* parent = nullptr);

    // Puts the stored options on the page; a missing file gives the defaults.
    void load();
    // "保存配置".
    void save();

    const std::filesystem::path& options_file() const { return options_file_; }

  private:
    void take_shown_failure_policy();
    config::PageOptions shown() const;
    void show(const config::PageOptions& page);
    config::LinkHandling selected_links() const;
    void select_links(config::LinkHandling links);

    config::LiveOptions& options_;
    UserMessages& messages_;
    std::filesystem::path options_file_;

    QComboBox* failure_policy_;
    QCheckBox* backup_;
    QRadioButton* keep_links_;
    QRadioButton* remove_links_;
    QRadioButton* replace_links_;
    QLineEdit* replacement_link_;
    QCheckBox* clear_main_image_links_;
    QCheckBox* clear_alt_texts_;
    QCheckBox* upload_;
    QCheckBox* delete_protected_pictures_;
    QCheckBox* tmall536_;
};

}  // namespace picmove::ui
