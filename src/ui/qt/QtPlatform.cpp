/*
 * Fills in the toolkit part of the platform. The clipboard goes through QGuiApplication, with text
 * converted by ToQt and FromQt. ShellOpen sorts a target into a web address, a file: URL or a file
 * path, and hands it to the desktop.
 */
#include "ui/qt/QtPlatform.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

#include "ui/qt/QtText.h"

namespace lorvik {
using namespace lorvik::qt;

bool QtPlatform::SetClipboardText(const std::string& text) {
  QClipboard* clip = QGuiApplication::clipboard();
  // With no clipboard, setting reports false and reading gives an empty string.
  if (!clip) return false;
  clip->setText(ToQt(text));
  return true;
}

std::string QtPlatform::ClipboardText() {
  QClipboard* clip = QGuiApplication::clipboard();
  return clip ? FromQt(clip->text()) : std::string();
}

bool QtPlatform::ShellOpen(const std::string& target, const std::string& workingDir) {
  const QString t = ToQt(target).trimmed();
  if (t.isEmpty()) return false;
  static const char* const kSchemes[] = {"http://", "https://", "mailto:", "ftp://"};
  for (const char* s : kSchemes)
    if (t.startsWith(QLatin1String(s), Qt::CaseInsensitive)) return QDesktopServices::openUrl(QUrl(t));
  if (t.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    return QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + t));
  QString path = t;
  // A file: URL becomes a local path. Any other relative path is joined to workingDir when one is
  // given: "notes/a.txt" with "/home/x" becomes "/home/x/notes/a.txt".
  if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    path = QUrl(t).toLocalFile();
  } else if (QFileInfo(path).isRelative() && !workingDir.empty()) {
    path = QDir(ToQt(workingDir)).filePath(path);
  }
  // The handler runs detached and would fail out of sight: a file that is not
  // there is refused here, so the caller can tell the user.
  const QFileInfo file(path);
  // The path can also be empty when a file: URL has no local form.
  if (path.isEmpty() || !file.exists()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace lorvik
