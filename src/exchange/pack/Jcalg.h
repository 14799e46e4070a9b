// The JCALG1 stream codec used inside packed files: a checksum, a decoder that
// refuses anything malformed without touching memory outside its buffers, and an
// encoder (hash chains and lazy parsing up to 32 KB windows, a binary tree and a
// cost-driven optimal parse beyond) whose memory follows the window, not the
// source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lorvik {

// Why a stream was refused. kNone means it decoded cleanly.
enum class JcalgError {
  kNone,
  kSignature,       // does not start with "JC", or is shorter than its header
  kTruncated,       // the code words end before the end code
  kNoWidth,         // a literal before the first literal-width code
  kBadOffset,       // a copy from offset 0 or from before the start of the output
  kNoRoom,          // the output would outgrow its room or the declared length
  kLengthMismatch,  // the end code came before the declared length was reached
  kChecksum,        // the decoded bytes do not match the stored checksum
  kNoMemory,
};

struct JcalgDecodeResult {
  std::size_t produced = 0;
  JcalgError error = JcalgError::kNone;
  explicit operator bool() const { return error == JcalgError::kNone; }
};

inline constexpr std::size_t kJcalgHeaderBytes = 10;

// Checksum stored in the stream header; 0 for fewer than four bytes.
std::uint32_t JcalgChecksum(std::span<const std::uint8_t> data);

// Decodes into a fixed room. The declared length must fit the room and must be
// reached exactly; on any failure `produced` is 0.
JcalgDecodeResult JcalgDecode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> room);

// Decodes into `out`, which grows only as the stream actually produces bytes, so a
// lying length field cannot make us commit memory up front. The declared length
// must equal `expectedLength`.
JcalgError JcalgDecodeTo(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                         std::string& out);

// Encodes with history window `window` bytes. Returns nothing when the stream
// would grow beyond `maxStreamBytes` (by default the source length, so that a
// result is always shorter or equal), or when memory is lacking.
std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window,
                                                     std::size_t maxStreamBytes);
std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window);

}  // namespace lorvik
