// The JCALG1 stream codec used inside packed files: a checksum, a decoder that
// refuses anything malformed without touching memory outside its buffers, and an
// encoder (rows of hashed places and lazy parsing up to 32 KB windows, a binary tree and a
// cost-driven optimal parse beyond) whose memory follows the window, not the
// source.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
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
  kStopped,         // the receiver of a streamed decode asked to stop
};

struct JcalgDecodeResult {
  std::size_t produced = 0;
  JcalgError error = JcalgError::kNone;
  explicit operator bool() const { return error == JcalgError::kNone; }
};

inline constexpr std::size_t kJcalgHeaderBytes = 10;

// Checksum stored in the stream header; 0 for fewer than four bytes.
std::uint32_t JcalgChecksum(std::span<const std::uint8_t> data);

// The same checksum over bytes that arrive in pieces.
class JcalgChecksumState {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  std::uint32_t Value() const;
  std::uint64_t Bytes() const { return total_; }

 private:
  std::uint32_t acc_ = 0;
  std::uint64_t total_ = 0;
  std::array<std::uint8_t, 4> partial_{};  // the bytes of a word not yet whole
  std::array<std::uint8_t, 4> last_{};     // the last four bytes seen
};

// Decodes into a fixed room. The declared length must fit the room and must be
// reached exactly; on any failure `produced` is 0.
JcalgDecodeResult JcalgDecode(std::span<const std::uint8_t> stream, std::span<std::uint8_t> room);

// Decodes into `out`, which grows only as the stream actually produces bytes, so a
// lying length field cannot make us commit memory up front. The declared length
// must equal `expectedLength`.
JcalgError JcalgDecodeTo(std::span<const std::uint8_t> stream, std::size_t expectedLength,
                         std::string& out);

// Where a streamed decode gets its bytes from: Read gives up to `max` of them,
// 0 at the end (or when reading fails, which the stream then shows as cut off).
class JcalgSource {
 public:
  virtual ~JcalgSource() = default;
  virtual std::size_t Read(std::uint8_t* to, std::size_t max) = 0;
};

// Where a streamed decode puts its output, a slice at a time in order; false
// stops the decoding (kStopped).
class JcalgSink {
 public:
  virtual ~JcalgSink() = default;
  virtual bool Take(std::span<const std::uint8_t> bytes) = 0;
};

// Decodes a stream a slice at a time, in memory that does not grow with it
// (twice the history): phrases may reach back `history` bytes at least, by
// default every window of the level table many times over; one reaching
// further may be refused as kBadOffset. The declared length must equal
// `expectedLength`. The slices handed out before a failure are not yet
// checked against the checksum; only a result of kNone says they all were.
inline constexpr std::size_t kJcalgStreamHistory = std::size_t{4} << 20;
JcalgError JcalgDecodeStream(JcalgSource& in, std::uint64_t expectedLength, JcalgSink& out,
                             std::size_t history = kJcalgStreamHistory);

// Encodes with history window `window` bytes. Returns nothing when the stream
// would grow beyond `maxStreamBytes` (by default the source length, so that a
// result is always shorter or equal), or when memory is lacking.
std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window,
                                                     std::size_t maxStreamBytes);
std::optional<std::vector<std::uint8_t>> JcalgEncode(std::span<const std::uint8_t> source,
                                                     std::uint32_t window);

// Encodes a source that arrives in pieces, holding only the history window and
// one block of it: code words come out block by block, and the header, whose
// length and checksum are known only at the end, is asked for last. The stream
// differs from JcalgEncode's only where a phrase would have run across the end
// of a block.
class JcalgStreamEncoder {
 public:
  // Bytes coded at a time.
  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

  explicit JcalgStreamEncoder(std::uint32_t window);
  ~JcalgStreamEncoder();
  JcalgStreamEncoder(const JcalgStreamEncoder&) = delete;
  JcalgStreamEncoder& operator=(const JcalgStreamEncoder&) = delete;

  // Both throw std::bad_alloc when memory is lacking.
  void Add(std::span<const std::uint8_t> bytes);
  // Codes the rest and the end code; nothing may be added afterwards.
  void Finish();
  // Code words ready to be written; the caller takes them and empties it.
  std::vector<std::uint8_t>& Codes();
  std::uint64_t SourceBytes() const;
  // "JC", the source length and its checksum.
  std::array<std::uint8_t, kJcalgHeaderBytes> Header() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lorvik
