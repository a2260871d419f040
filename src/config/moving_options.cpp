/*
 * Keeps the options of a run so that one thread can change them while others take copies. Each
 * flag and enum is an atomic of its own, and the mutex guards only the link string. A copy taken
 * while set() runs can thus mix old and new options, though no single field is half written.
 */
#include "config/moving_options.h"

namespace picmove::config {

MovingOptions LiveOptions::current() const {
    MovingOptions options;
    options.failure_policy = failure_policy_;
    options.backup = backup_;
    options.links = links_;
    {
        std::lock_guard lock(link_guard_);
        options.replacement_link = replacement_link_;
    }
    options.clear_main_image_links = clear_main_image_links_;
    options.clear_alt_texts = clear_alt_texts_;
    options.delete_protected_pictures = delete_protected_pictures_;
    options.tmall536 = tmall536_;
    options.upload = upload_;
    return options;
}

void LiveOptions::set(const MovingOptions& options) {
    failure_policy_ = options.failure_policy;
    backup_ = options.backup;
    links_ = options.links;
    // Called without link_guard_ held: the setter locks it itself, and std::mutex cannot be locked
    // twice by one thread.
    set_replacement_link(options.replacement_link);
    clear_main_image_links_ = options.clear_main_image_links;
    clear_alt_texts_ = options.clear_alt_texts;
    delete_protected_pictures_ = options.delete_protected_pictures;
    tmall536_ = options.tmall536;
    upload_ = options.upload;
}

void LiveOptions::set_replacement_link(std::string gbk_link) {
    std::lock_guard lock(link_guard_);
    replacement_link_ = std::move(gbk_link);
}

}  // namespace picmove::config
