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

bool ReadWholeFile(const std::string& path, std::string& data, std::string& error) {
  data.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemErrorText(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = SystemErrorText(S_ISDIR(st.st_mode) ? EISDIR : errno);
    ::close(fd);
    return false;
  }
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, data.data() + got, data.size() - got); });
    if (n <= 0) {
      error = n == 0 ? "Die Datei ist k\xC3\xBCrzer als angegeben" : SystemErrorText(errno);
      ::close(fd);
      data.clear();
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

}  // namespace lorvik
