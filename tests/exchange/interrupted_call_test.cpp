// Reads, writes and waits that a signal interrupts are made again; any other
// outcome, a failure included, goes back to the caller as it came.
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "files/Interrupted.h"

using namespace lorvik;

TEST(RetryOnInterrupt, RepeatsOnlyCallsASignalInterrupted) {
  struct Case {
    const char* name;
    std::vector<std::pair<long, int>> outcomes;  // what each call gives: result, errno
    long result;
    int error;
    size_t calls;
  } cases[] = {
      {"interrupted twice, then done", {{-1, EINTR}, {-1, EINTR}, {7, 0}}, 7, 0, 3},
      {"interrupted, then a real failure", {{-1, EINTR}, {-1, ENOSPC}, {7, 0}}, -1, ENOSPC, 2},
      {"a failure at once", {{-1, EIO}, {7, 0}}, -1, EIO, 1},
      {"end of file at once", {{0, 0}, {7, 0}}, 0, 0, 1},
  };
  for (const Case& c : cases) {
    size_t calls = 0;
    errno = 0;
    const long result = RetryOnInterrupt([&] {
      const auto [value, error] = c.outcomes[calls++];
      errno = error;
      return value;
    });
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
    if (c.result < 0) EXPECT_EQ(errno, c.error) << c.name;
  }
}
