#pragma once
// The result of an operation that can fail with a reason: its value, or why
// not. The program's one shape for such results (whole files, lookup rows),
// kept small; the standard library's own arrives only after C++20.
#include <utility>
#include <variant>

namespace lorvik {

// The reason of a failure, as an Expected is made from it:
// `return Unexpected{std::string("Datei fehlt")};`
template <class E>
struct Unexpected {
  E reason;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

template <class T, class E>
class Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Unexpected<E> failure) : state_(std::in_place_index<1>, std::move(failure.reason)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  // Only when has_value(); else std::bad_variant_access.
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const { return value(); }
  const T* operator->() const { return &value(); }
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }
  // A temporary gives its value up rather than copy it (a whole file, say).
  template <class U>
  T value_or(U&& fallback) && {
    return has_value() ? std::move(*this).value() : static_cast<T>(std::forward<U>(fallback));
  }
  // Only when !has_value(); else std::bad_variant_access.
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// An operation that gives nothing back but may fail.
template <class E>
class Expected<void, E> {
 public:
  Expected() = default;
  Expected(Unexpected<E> failure) : failed_(true), reason_(std::move(failure.reason)) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  // Empty (a value-initialised E) while nothing failed.
  const E& error() const { return reason_; }

 private:
  bool failed_ = false;
  E reason_{};
};

}  // namespace lorvik
