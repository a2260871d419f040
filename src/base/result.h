#pragma once

// What an operation that can fail gives back: its value, or why it failed in words a seller
// reads (UTF-8) with the system's error code when there is one. Every file read and write, save,
// store and options load reports failure this way, and [[nodiscard]] makes a caller look at it.

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "base/system/error_words.h"

namespace picmove {

struct Failure {
    std::string reason;  // UTF-8
    std::error_code code = {};
};

// The system's reason for an error, in the seller's words, as a failure.
inline Failure failure_of(const std::error_code& code) {
    return {base::error_words(code), code};
}

template <typename T = void>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

    // Only when !ok().
    const Failure& failure() const { return std::get<1>(state_); }
    const std::string& reason() const { return failure().reason; }

  private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }

    // Only when !ok().
    const Failure& failure() const { return *failure_; }
    const std::string& reason() const { return failure_->reason; }

  private:
    std::optional<Failure> failure_;
};

}  // namespace picmove
