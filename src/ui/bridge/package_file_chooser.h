#pragma once

// Choosing the data package. The window asks through this interface; tests hand in the chosen
// path through the same call.

#include <QString>
#include <optional>

class QWidget;

namespace picmove::ui {

class PackageFileChooser {
  public:
    virtual ~PackageFileChooser() = default;
    // The chosen file, or nullopt when the seller cancels.
    virtual std::optional<QString> choose_package(QWidget* parent) = 0;
};

// The system's open-file dialog for CSV packages.
class PackageFileDialog final : public PackageFileChooser {
  public:
    std::optional<QString> choose_package(QWidget* parent) override;
};

}  // namespace picmove::ui
