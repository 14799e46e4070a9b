#include "ui/qt/Toolkit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include "ui/qt/Pictures.h"

namespace lorvik::qt {
namespace {

// The pixel layout of the window was drawn for these two Windows faces. Linux
// has neither; a plain fallback face is wider and clips IDs and the timestamp.
// Each gets the face of a Debian package with the same advance widths: Wine's
// Tahoma (fonts-wine, outside fontconfig's folders, so loaded by file) and
// Liberation Mono (fonts-liberation), which fontconfig already knows.
struct FaceStandIn {
  const char* face;
  const char* files[2];        // loaded for this program only
  const char* substitutes[2];  // when no file gives the face
};

constexpr FaceStandIn kStandIns[] = {
    {"Tahoma", {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}, {"DejaVu Sans", nullptr}},
    {"Courier New", {nullptr, nullptr}, {"Liberation Mono", "Cousine"}},
};

bool FaceInstalled(const QString& face) {
  return QFontDatabase::families().contains(face, Qt::CaseInsensitive);
}

}  // namespace

void InstallFaceStandIns() {
  for (const FaceStandIn& s : kStandIns) {
    const QString face = QString::fromLatin1(s.face);
    if (FaceInstalled(face)) continue;
    for (const char* file : s.files)
      if (file) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    if (FaceInstalled(face)) continue;
    QStringList substitutes;
    for (const char* sub : s.substitutes)
      if (sub && FaceInstalled(QString::fromLatin1(sub))) substitutes << QString::fromLatin1(sub);
    if (!substitutes.isEmpty()) QFont::insertSubstitutions(face, substitutes);
  }
}

bool InstallGermanTexts() {
  // The program speaks German whatever the desktop's language is, so the
  // toolkit's dialogs and menus do too.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Kept for the life of the process: the application may be made again (tests).
  static QTranslator* translator = nullptr;
  if (!translator) {
    auto* t = new QTranslator;
    if (!t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete t;
      return false;
    }
    translator = t;
  }
  return QCoreApplication::installTranslator(translator);
}

void PrepareToolkit() {
  static bool done = false;
  if (done) return;
  InstallFaceStandIns();
  InstallGermanTexts();
  // The desktop matches the windows to the menu entry "lorvik.desktop".
  QGuiApplication::setDesktopFileName(QStringLiteral("lorvik"));
  InitPictureResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/lorvik/icons/lorvik.svg")));
  done = true;
}

QString ResolvedFace(const QString& family) { return QFontInfo(QFont(family)).family(); }

}  // namespace lorvik::qt
