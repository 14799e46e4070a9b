/*
 * Reads a file whole into a string sized by fstat, or returns the reason it could not be read
 * completely.
 */
#include "exchange/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/FileError.h"
#include "files/Interrupted.h"

namespace lorvik {

Expected<std::string, std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Unexpected{SystemErrorText(errno)};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // If fstat fails, its errno is reported; a folder, which open accepts read-only, reports
    // EISDIR instead.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return Unexpected{SystemErrorText(err)};
  }
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, data.data() + got, data.size() - got); });
    // Zero bytes before the fstat size means the file shrank meanwhile; partial data is never
    // returned.
    if (n <= 0) {
      const std::string why = n == 0 ? "Die Datei ist k\xC3\xBCrzer als angegeben" : SystemErrorText(errno);
      ::close(fd);
      return Unexpected{why};
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return data;
}

}  // namespace lorvik
