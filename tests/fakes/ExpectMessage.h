#pragma once
// The check most command tests end with: the command showed exactly one
// message box, with this text and these flags.
#include <source_location>
#include <string>

#include "fakes/FakeScreen.h"

namespace lorvik::test {

// A failure is reported at the caller's line. Returns the box for further
// checks (its caption, say); an empty one when there was not exactly one.
const ShownMessage& ExpectOnlyMessage(const FakeScreen& screen, const std::string& text, int flags,
                                      std::source_location where = std::source_location::current());

}  // namespace lorvik::test
