#pragma once

// The options that shape a processing run, as the "设置" page shows them, and the view through
// which the run reads them at the moment it uses them.

#include <atomic>
#include <mutex>
#include <string>

namespace picmove::config {

// Which of the three hyperlink radio buttons is selected; none when an options file held a value
// the page does not know.
enum class LinkHandling { none = 0, keep = 1, remove = 2, replace = 3 };

// What becomes of a picture whose download is unusable, numbered as the options file stores it.
// none until the options have been loaded, and while the window's combo box shows no item or
// the options file held a value it does not know; a run treats it, and any number the file does
// not know, as keep_address, so nothing is lost.
enum class FailurePolicy {
    none = 0,
    keep_address = 1,    // "保持不变"
    delete_picture = 2,  // "删除图片"
    download_again = 3,  // "重新下载 仍失败删除"
};

struct MovingOptions {
    FailurePolicy failure_policy = FailurePolicy::none;
    bool backup = false;
    LinkHandling links = LinkHandling::keep;
    std::string replacement_link;  // GBK, as it goes into the package text
    bool clear_main_image_links = false;
    bool clear_alt_texts = false;
    bool delete_protected_pictures = false;
    bool tmall536 = false;
    bool upload = false;
};

// What a run reads. The window keeps it in step with its controls; the command line and the
// tests fill it from a file or a struct.
class OptionsView {
  public:
    virtual ~OptionsView() = default;
    virtual MovingOptions current() const = 0;
};

// An options view that any thread may read while the user interface thread changes it.
class LiveOptions final : public OptionsView {
  public:
    LiveOptions() = default;
    explicit LiveOptions(const MovingOptions& options) { set(options); }

    MovingOptions current() const override;
    void set(const MovingOptions& options);

    void set_failure_policy(FailurePolicy policy) { failure_policy_ = policy; }
    void set_backup(bool on) { backup_ = on; }
    void set_links(LinkHandling links) { links_ = links; }
    void set_replacement_link(std::string gbk_link);
    void set_clear_main_image_links(bool on) { clear_main_image_links_ = on; }
    void set_clear_alt_texts(bool on) { clear_alt_texts_ = on; }
    void set_delete_protected_pictures(bool on) { delete_protected_pictures_ = on; }
    void set_tmall536(bool on) { tmall536_ = on; }
    void set_upload(bool on) { upload_ = on; }

  private:
    std::atomic<FailurePolicy> failure_policy_{FailurePolicy::none};
    std::atomic<bool> backup_{false};
    std::atomic<LinkHandling> links_{LinkHandling::keep};
    std::atomic<bool> clear_main_image_links_{false};
    std::atomic<bool> clear_alt_texts_{false};
    std::atomic<bool> delete_protected_pictures_{false};
    std::atomic<bool> tmall536_{false};
    std::atomic<bool> upload_{false};
    mutable std::mutex link_guard_;
    std::string replacement_link_;
};

}  // namespace picmove::config
