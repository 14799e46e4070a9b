/*
 * Feeds each fuzzer input to CheckDecode and traps when any property fails.
 */
#include "PackFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!lorvik::fuzz::CheckDecode(data, size)) __builtin_trap();
  return 0;
}
