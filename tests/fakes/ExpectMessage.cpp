/*
 * Checks that a fake screen showed exactly one message box with the given text and flags,
 * reporting every mismatch at the caller's line.
 */
#include "fakes/ExpectMessage.h"

#include <gtest/gtest.h>

namespace lorvik::test {

const ShownMessage& ExpectOnlyMessage(const FakeScreen& screen, const std::string& text, int flags,
                                      std::source_location where) {
  // Static, so the reference returned when the count is wrong stays valid after the call.
  static const ShownMessage kNone;
  if (screen.messages.size() != 1) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << screen.messages.size() << " message boxes shown instead of one with \"" << text << "\"";
    return kNone;
  }
  const ShownMessage& m = screen.messages[0];
  // Text and flags are checked separately, so one call can report both mismatches.
  if (m.text != text)
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "the message box says \"" << m.text << "\"\n          instead of \"" << text << "\"";
  if (m.flags != flags)
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "the message box has flags 0x" << std::hex << m.flags << " instead of 0x" << flags;
  return m;
}

}  // namespace lorvik::test
