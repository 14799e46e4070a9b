#pragma once
// A system call that a signal interrupted before it did anything is simply
// made again; every other result, success or failure, is the caller's.
#include <cerrno>

namespace lorvik {

template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace lorvik
