#pragma once

// Every message box and question of the program goes through this interface, so that tests can
// read the messages and answer the questions. Texts are UTF-8.

#include <QPointer>
#include <string_view>

class QMessageBox;

namespace picmove::ui {

// The caption of a message box that names none.
inline constexpr std::string_view kInfoCaption = "信息：";
inline constexpr std::string_view kNoticeCaption = "提示";

class UserMessages {
  public:
    enum class Answer { yes, no, cancel };

    virtual ~UserMessages() = default;
    // A message with an OK button.
    virtual void inform(std::string_view caption, std::string_view text) = 0;
    // A question with Yes, No and Cancel; closing the box answers Cancel.
    virtual Answer ask(std::string_view caption, std::string_view text) = 0;
    // A message that does not wait for the seller: the window goes on working, and a later
    // notice replaces the one still shown.
    virtual void notify(std::string_view caption, std::string_view text) = 0;
};

// Task-modal message boxes over the window the user works in.
class MessageBoxes final : public UserMessages {
  public:
    MessageBoxes() = default;
    ~MessageBoxes() override;
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    void inform(std::string_view caption, std::string_view text) override;
    Answer ask(std::string_view caption, std::string_view text) override;
    // The box "noticeBox", beside the windows.
    void notify(std::string_view caption, std::string_view text) override;

  private:
    // Gone once the seller closed it.
    QPointer<QMessageBox> notice_;
};

}  // namespace picmove::ui
