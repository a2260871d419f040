#pragma once

// What the window tests share: answers to the program's messages, a chosen package, and finding
// controls by the names of the window definitions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/bridge/package_file_chooser.h"
#include "ui/bridge/user_messages.h"

namespace picmove::ui::testing {

struct Message {
    std::string caption;
    std::string text;
    bool operator==(const Message&) const = default;
};

inline void PrintTo(const Message& message, std::ostream* out) {
    *out << "[" << message.caption << "] " << message.text;
}

// Records every message, notices too, and answers questions from a list (Cancel when it runs out);
// before_answer runs first when set.
class RecordingMessages final : public UserMessages {
  public:
    void inform(std::string_view caption, std::string_view text) override {
        shown.push_back({std::string(caption), std::string(text)});
    }
    Answer ask(std::string_view caption, std::string_view text) override {
        shown.push_back({std::string(caption), std::string(text)});
        if (before_answer) {
            before_answer();
        }
        if (answers.empty()) {
            return Answer::cancel;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void notify(std::string_view caption, std::string_view text) override {
        shown.push_back({std::string(caption), std::string(text)});
    }

    std::vector<Message> shown;
    std::deque<Answer> answers;
    std::function<void()> before_answer;
};

// Hands the window the path a seller would pick, or a cancel.
class ChosenPackage final : public PackageFileChooser {
  public:
    std::optional<QString> choose_package(QWidget*) override { return path; }

    std::optional<QString> path;
};

// The control of that name under root; fails the test when it is missing or of another kind.
template <typename Control>
Control* control(const QObject* root, const char* name) {
    auto* found = root->findChild<Control*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// The visible top-level window with that object name, or null.
inline QWidget* top_level(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace picmove::ui::testing
