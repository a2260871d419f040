#pragma once

// Stand-ins for the seller in programs that drive the windows on their own (screenshots,
// benchmarks): messages go unread, questions are cancelled, the file dialog picks one file.

#include <QString>
#include <optional>
#include <string_view>
#include <utility>

#include "ui/bridge/package_file_chooser.h"
#include "ui/bridge/user_messages.h"

namespace picmove::ui::unattended {

class SilentMessages final : public UserMessages {
  public:
    void inform(std::string_view, std::string_view) override {}
    Answer ask(std::string_view, std::string_view) override { return Answer::cancel; }
    void notify(std::string_view, std::string_view) override {}
};

class FixedChooser final : public PackageFileChooser {
  public:
    explicit FixedChooser(QString path) : path_(std::move(path)) {}
    std::optional<QString> choose_package(QWidget*) override { return path_; }
    void set_path(QString path) { path_ = std::move(path); }

  private:
    QString path_;
};

}  // namespace picmove::ui::unattended
