/*
 * Writes and reads packed files as a run of entries, each an 8-byte header of two little-endian
 * 32-bit fields (decoded length, stored length) followed by the stored bytes; equal fields mean
 * raw bytes, otherwise a JCALG1 stream. Writing goes through out_: AddData and AddFile write whole
 * entries, while BeginEntry, AddToEntry and FinishEntry write one in pieces and patch its header
 * at the end. Any refusal sets writeFailed_, and Close then discards the output instead of
 * committing it. Reading keeps offset_ against fileSize_ so every stored length is checked against
 * what is left of the file. The free Pack functions all forward to one static PackFile.
 */
#include "exchange/pack/Pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <cstring>
#include <vector>

#include "exchange/pack/JcalgFormat.h"
#include "files/Interrupted.h"

namespace lorvik {

namespace {

// Owns a descriptor and closes it at scope end unless release hands it on, so early returns in
// Open and AddFile never leak it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Keeps reading until all n bytes have arrived; a short read is continued, while end of file or an
// error gives false, so a partly filled buffer never counts as success.
bool ReadFd(int fd, void* data, std::size_t n) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, p, n); });
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// Level 3 gives 8192; -1 or 9 fall outside 0..8 and give 65536, the same as level 8.
std::uint32_t PackWindowForLevel(int level) {
  static constexpr std::uint32_t kWindows[] = {1024, 2048, 4096, 8192, 16384,
                                               32768, 40960, 57344, 65536};
  if (level < 0 || level > 8) return 65536;
  return kWindows[level];
}

PackFile::~PackFile() {
  // A write that was never closed did not succeed: leave the target alone.
  if (mode_ == Mode::kWriting) {
    Discard();
  } else {
    Close();
  }
}

// writeFailed_ and writeErrno_ survive this, so WriteErrorNumber still explains a failed Close
// afterwards.
void PackFile::Discard() {
  inEntry_ = false;
  encoder_.reset();
  out_.Discard();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  mode_ = Mode::kClosed;
}

bool PackFile::Create(const std::string& path) {
  // Close commits or closes whatever was open, and the error state is reset after it so the new
  // file starts unspoilt.
  Close();
  writeFailed_ = false;
  writeErrno_ = 0;
  if (path.empty()) return false;
  if (!out_.Open(path)) {
    writeErrno_ = out_.ErrorNumber();
    return false;
  }
  mode_ = Mode::kWriting;
  return true;
}

// A refused entry spoils the whole file: the caller meant it to be there.
bool PackFile::Refuse(int err) {
  // Only the first refusal's errno is kept, so the root cause is not overwritten by later
  // failures; outside writing mode nothing is recorded.
  if (mode_ == Mode::kWriting && !writeFailed_) {
    writeFailed_ = true;
    writeErrno_ = err;
  }
  return false;
}

namespace {

std::string_view Bytes(const std::uint8_t* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// For example, length 100 and stored 40 give the bytes 64 00 00 00 28 00 00 00.
std::array<std::uint8_t, 8> EntryHeader(std::uint32_t length, std::uint32_t stored) {
  std::array<std::uint8_t, 8> h{};
  jcalg::StoreLe32(h.data(), length);
  jcalg::StoreLe32(h.data() + 4, stored);
  return h;
}

}  // namespace

bool PackFile::AddData(std::string_view bytes, int level) {
  if (mode_ != Mode::kWriting || writeFailed_ || inEntry_) return false;
  if (bytes.empty()) return false;  // nothing to store, nothing spoilt
  // The bound is at most 32 bits, so the length cast below cannot truncate.
  if (bytes.size() > maxEntryBytes_) return Refuse(EFBIG);
  const std::span<const std::uint8_t> src(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
  const auto length = static_cast<std::uint32_t>(bytes.size());
  // A stream as long as the data would read back as raw, so it must be shorter.
  const auto stream = JcalgEncode(src, PackWindowForLevel(level), bytes.size() - 1);

  // With no stream the data goes raw with stored equal to length: 10 input bytes whose stream
  // would need 10 or more are written as header (10, 10) plus the 10 bytes.
  const bool packed = stream.has_value();
  const auto header = EntryHeader(length, packed ? static_cast<std::uint32_t>(stream->size()) : length);
  const std::string_view body = packed ? Bytes(stream->data(), stream->size()) : bytes;
  if (out_.Write(Bytes(header.data(), header.size())) && out_.Write(body)) return true;
  return Refuse(out_.ErrorNumber());
}

bool PackFile::AddFile(const std::string& path, int level) {
  if (mode_ != Mode::kWriting || writeFailed_) return false;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that cannot be read adds nothing; the caller decides what follows.
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_size <= 0) return false;
  if (static_cast<std::uint64_t>(st.st_size) > maxEntryBytes_) return Refuse(EFBIG);
  std::string data;
  // An allocation failure here is a plain false, not a refusal, so the file stays usable.
  try {
    data.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::exception&) {
    return false;
  }
  // A file that shrank after fstat makes ReadFd hit end of file and return false.
  if (!ReadFd(fd.get(), data.data(), data.size())) return false;
  return AddData(data, level);
}

bool PackFile::BeginEntry(int level, EntryForm form) {
  if (mode_ != Mode::kWriting || writeFailed_ || inEntry_) return false;
  try {
    // For kRaw encoder_ stays null, and AddToEntry and FinishEntry use that to choose the raw
    // path.
    encoder_ = form == EntryForm::kPacked ? std::make_unique<JcalgStreamEncoder>(PackWindowForLevel(level)) : nullptr;
  } catch (const std::exception&) {
    return Refuse(ENOMEM);
  }
  // The header's position, needed by WriteAt in FinishEntry once the lengths are known.
  entryStart_ = out_.Size();
  entryBytes_ = 0;
  inEntry_ = true;
  // Room for the length fields (and the stream's header), filled in at the end.
  const std::string placeholder(8 + (form == EntryForm::kPacked ? kJcalgHeaderBytes : 0), '\0');
  return out_.Write(placeholder) || Refuse(out_.ErrorNumber());
}

bool PackFile::AddToEntry(std::string_view bytes) {
  if (mode_ != Mode::kWriting || writeFailed_ || !inEntry_) return false;
  // Written as a subtraction because entryBytes_ never exceeds maxEntryBytes_, so the sum cannot
  // overflow.
  if (bytes.size() > maxEntryBytes_ - entryBytes_) return Refuse(EFBIG);
  entryBytes_ += bytes.size();
  if (!encoder_) return out_.Write(bytes) || Refuse(out_.ErrorNumber());
  try {
    encoder_->Add(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  } catch (const std::exception&) {
    return Refuse(ENOMEM);
  }
  // The encoded output is drained after every piece, so memory grows only with what one call
  // produced, not with the entry.
  std::vector<std::uint8_t>& codes = encoder_->Codes();
  if (codes.empty()) return true;
  const bool ok = out_.Write(Bytes(codes.data(), codes.size()));
  codes.clear();
  return ok || Refuse(out_.ErrorNumber());
}

EntryEnd PackFile::FinishEntry() {
  if (mode_ != Mode::kWriting || writeFailed_ || !inEntry_) return EntryEnd::kFailed;
  // Cleared first so the entry counts as ended whatever the outcome below.
  inEntry_ = false;
  const auto length = static_cast<std::uint32_t>(entryBytes_);
  if (entryBytes_ == 0) {
    encoder_.reset();
    // An empty entry is cut back to where its placeholder began, leaving the file as if BeginEntry
    // never ran.
    return out_.TruncateTo(entryStart_) ? EntryEnd::kEmpty : (Refuse(out_.ErrorNumber()), EntryEnd::kFailed);
  }
  if (!encoder_) {
    const auto h = EntryHeader(length, length);
    if (out_.WriteAt(entryStart_, Bytes(h.data(), h.size()))) return EntryEnd::kWritten;
    Refuse(out_.ErrorNumber());
    return EntryEnd::kFailed;
  }
  try {
    encoder_->Finish();
  } catch (const std::exception&) {
    encoder_.reset();
    Refuse(ENOMEM);
    return EntryEnd::kFailed;
  }
  // Codes and header are taken out before the encoder is destroyed.
  const std::vector<std::uint8_t> codes = std::move(encoder_->Codes());
  const auto stream = encoder_->Header();
  encoder_.reset();
  if (!codes.empty() && !out_.Write(Bytes(codes.data(), codes.size()))) {
    Refuse(out_.ErrorNumber());
    return EntryEnd::kFailed;
  }
  // Counts the stream header placeholder plus the codes: 1000 input bytes with 1000 or more stored
  // are cut away and reported as kNotShorter.
  const std::uint64_t stored = out_.Size() - entryStart_ - 8;
  // A stream as long as the data would read back as raw, so it must be shorter.
  if (stored >= entryBytes_) {
    if (out_.TruncateTo(entryStart_)) return EntryEnd::kNotShorter;
    Refuse(out_.ErrorNumber());
    return EntryEnd::kFailed;
  }
  const auto h = EntryHeader(length, static_cast<std::uint32_t>(stored));
  // The length fields go over the zeros at entryStart_, then the stream header into the space
  // reserved after them.
  if (out_.WriteAt(entryStart_, Bytes(h.data(), h.size())) &&
      out_.WriteAt(entryStart_ + 8, Bytes(stream.data(), stream.size())))
    return EntryEnd::kWritten;
  Refuse(out_.ErrorNumber());
  return EntryEnd::kFailed;
}

bool PackFile::Open(const std::string& path) {
  Close();
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The size is taken once here; every later length check compares against it.
  fileSize_ = static_cast<std::uint64_t>(st.st_size);
  offset_ = 0;
  fd_ = fd.release();
  mode_ = Mode::kReading;
  return true;
}

bool PackFile::ReadAll(void* data, std::size_t n) {
  if (!ReadFd(fd_, data, n)) return false;
  offset_ += n;
  return true;
}

bool PackFile::Skip(std::uint64_t n) {
  // Seeks to an absolute position derived from offset_, so it lands correctly even when earlier
  // reads stopped partway.
  if (::lseek(fd_, static_cast<off_t>(offset_ + n), SEEK_SET) < 0) return false;
  offset_ += n;
  return true;
}

namespace {

// The S bytes of an entry, read from the file as the decoder asks.
class EntrySource : public JcalgSource {
 public:
  // left_ caps reading at the entry's stored bytes so the decoder cannot run into the next entry;
  // after an error or end of file it is zeroed so later calls return 0.
  EntrySource(int fd, std::uint64_t left) : fd_(fd), left_(left) {}
  std::size_t Read(std::uint8_t* to, std::size_t max) override {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(max, left_));
    if (want == 0) return 0;
    const ssize_t got = RetryOnInterrupt([&] { return ::read(fd_, to, want); });
    if (got <= 0) {
      left_ = 0;
      return 0;
    }
    left_ -= static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
  }

 private:
  int fd_;
  std::uint64_t left_;
};

class EntrySink : public JcalgSink {
 public:
  explicit EntrySink(const std::function<bool(std::string_view)>& take) : take_(take) {}
  bool Take(std::span<const std::uint8_t> bytes) override { return take_(Bytes(bytes.data(), bytes.size())); }

 private:
  // A reference to the caller's function, valid because an EntrySink only lives inside ReadEntry.
  const std::function<bool(std::string_view)>& take_;
};

// The largest raw slice; a 100-byte raw entry uses a 100-byte buffer, a 5 MiB one five 1 MiB
// reads.
constexpr std::size_t kRawSliceBytes = std::size_t{1} << 20;

}  // namespace

EntryRead PackFile::ReadEntry(const std::function<bool(std::string_view)>& take) {
  entrySize_ = -1;
  if (mode_ != Mode::kReading) return EntryRead::kDamaged;
  entry_.clear();
  entry_.shrink_to_fit();
  std::uint8_t header[8];
  // The remaining size is checked first, so a file ending within a header reports kDamaged without
  // reading.
  if (fileSize_ - offset_ < sizeof header || !ReadAll(header, sizeof header)) return EntryRead::kDamaged;
  const std::uint32_t length = jcalg::LoadLe32(header);
  const std::uint32_t stored = jcalg::LoadLe32(header + 4);
  const std::uint64_t start = offset_;
  // No maxEntryBytes_ check follows, since memory here does not grow with the entry.
  if (stored > fileSize_ - offset_) {
    Skip(fileSize_ - offset_);  // nothing after a cut-off entry can be trusted
    return EntryRead::kDamaged;
  }
  entrySize_ = length;
  EntryRead result = EntryRead::kRead;
  if (stored == length) {
    try {
      std::string slice(std::min<std::size_t>(length, kRawSliceBytes), '\0');
      for (std::uint64_t left = length; left > 0 && result == EntryRead::kRead;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, slice.size()));
        if (!ReadFd(fd_, slice.data(), n)) result = EntryRead::kDamaged;
        else if (!take(std::string_view(slice.data(), n))) result = EntryRead::kStopped;
        left -= n;
      }
    } catch (const std::bad_alloc&) {
      result = EntryRead::kDamaged;
    }
  } else {
    EntrySource source(fd_, stored);
    EntrySink sink(take);
    const JcalgError err = JcalgDecodeStream(source, length, sink);
    if (err == JcalgError::kStopped) result = EntryRead::kStopped;
    else if (err != JcalgError::kNone) result = EntryRead::kDamaged;
  }
  // Past the entry, however much of it was read.
  offset_ = start;
  if (!Skip(stored)) result = EntryRead::kDamaged;
  if (result == EntryRead::kDamaged) entrySize_ = -1;
  return result;
}

bool PackFile::Rewind() {
  if (mode_ != Mode::kReading) return false;
  entry_.clear();
  entry_.shrink_to_fit();
  entrySize_ = -1;
  if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
  offset_ = 0;
  return true;
}

std::optional<std::string_view> PackFile::NextEntry() {
  entrySize_ = -1;
  if (mode_ != Mode::kReading) return std::nullopt;
  entry_.clear();
  entry_.shrink_to_fit();

  std::uint8_t header[8];
  if (fileSize_ - offset_ < sizeof header || !ReadAll(header, sizeof header)) return std::nullopt;
  const std::uint32_t length = jcalg::LoadLe32(header);
  const std::uint32_t stored = jcalg::LoadLe32(header + 4);
  const std::uint64_t left = fileSize_ - offset_;
  if (stored > left) {
    Skip(left);  // nothing after a cut-off entry can be trusted
    return std::nullopt;
  }
  // An entry too large to hold whole is stepped over unread; the position still moves past it.
  if (length > maxEntryBytes_) {
    Skip(stored);
    return std::nullopt;
  }
  try {
    if (stored == length) {
      entry_.resize(length);
      if (!ReadAll(entry_.data(), length)) {
        entry_.clear();
        return std::nullopt;
      }
    } else {
      // The stored bytes are read whole and decoded into entry_; the returned view stays valid
      // until the next call clears entry_.
      std::vector<std::uint8_t> work(stored);
      if (!ReadAll(work.data(), stored)) return std::nullopt;
      if (JcalgDecodeTo(work, length, entry_) != JcalgError::kNone) return std::nullopt;
    }
  } catch (const std::exception&) {
    entry_.clear();
    return std::nullopt;
  }
  entrySize_ = length;
  return std::string_view(entry_);
}

bool PackFile::Close() {
  entry_.clear();
  entry_.shrink_to_fit();
  entrySize_ = -1;
  if (mode_ == Mode::kClosed) return true;
  if (mode_ == Mode::kReading) {
    ::close(fd_);
    fd_ = -1;
    mode_ = Mode::kClosed;
    return true;
  }
  // The refusal happens before the commit check, so an open entry alone keeps the target
  // untouched.
  if (inEntry_) Refuse(EIO);  // an entry left unfinished is not in the file
  const bool ok = !writeFailed_ && out_.Commit();
  // A failed commit's errno is recorded only when no earlier refusal already set one.
  if (!ok && !writeFailed_) writeErrno_ = out_.ErrorNumber();
  Discard();
  return ok;
}

namespace {
PackFile& ThePack() {
  // Created on first use and destroyed at program exit, when its destructor discards any write
  // left open.
  static PackFile pack;
  return pack;
}
}  // namespace

bool PackCreate(const std::string& path) { return ThePack().Create(path); }
bool PackAddData(std::string_view bytes, int level) { return ThePack().AddData(bytes, level); }
bool PackAddData(const void* bytes, std::size_t length, int level) {
  // A null pointer or zero length becomes an empty entry, which AddData rejects without spoiling
  // the file.
  if (bytes == nullptr || length == 0) return ThePack().AddData({}, level);
  return ThePack().AddData(std::string_view(static_cast<const char*>(bytes), length), level);
}
bool PackAddFile(const std::string& path, int level) { return ThePack().AddFile(path, level); }
bool PackOpen(const std::string& path) { return ThePack().Open(path); }
std::optional<std::string_view> PackNextEntry() { return ThePack().NextEntry(); }
std::int64_t PackEntrySize() { return ThePack().EntrySize(); }
bool PackClose() { return ThePack().Close(); }
int PackWriteErrorNumber() { return ThePack().WriteErrorNumber(); }

}  // namespace lorvik
