#include "snippet/Snippet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "files/Interrupted.h"

namespace lorvik {
namespace {
// A fresh file only: the temporary folder is shared, so a name that someone
// else left there (a link to another file, say) is never written through.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = RetryOnInterrupt([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && done == bytes.size();
}

// Only a program file this user made is started, never one planted in the
// shared folder under the expected name.
bool OwnProgramFile(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
}
}  // namespace

void RunSnippet(App& app, const std::string& text) {
  if (app.state.settings.pbMode == 0) return;
  Platform& p = app.platform;
  const std::string dir = p.TempDir();
  const std::string source = dir + kSnippetSource;
  const std::string program = dir + kSnippetProgram;
  std::remove(source.c_str());
  std::remove(program.c_str());
  if (!WriteNewFile(source, text.substr(0, kSnippetLimit))) return;

  const std::string tool = p.Settings().ReadPath(kKavroKey, kKavroToolValue);
  if (tool.empty() || tool == kOpenKeyError || tool == kReadKeyError) {
    app.Message(kBuildToolMissing, MbIconWarning | MbOk);
    return;
  }
  const size_t slash = tool.find_last_of('/');
  p.RunProcess(tool, {source}, slash == std::string::npos ? std::string() : tool.substr(0, slash + 1), true);
  if (!OwnProgramFile(program) || p.RunProcess(program, {}, dir, false) != 0)
    app.Message(kBuildFailed, MbIconWarning | MbOk);
}

}  // namespace lorvik
