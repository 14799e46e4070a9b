#include "files/FileError.h"

#include <cerrno>
#include <cstring>

namespace lorvik {
namespace {

struct ErrorText {
  int err;
  const char* text;  // UTF-8
};

// The causes a user meets when a backup cannot be written or read. The
// system's own texts would be English whatever the desktop speaks.
constexpr ErrorText kGermanTexts[] = {
    {ENOSPC, "Auf dem Datentr\xC3\xA4ger ist kein Speicherplatz mehr frei"},
    {EDQUOT, "Das Speicherkontingent des Benutzers ist ersch\xC3\xB6pft"},
    {EFBIG, "Die Datei ist zu gro\xC3\x9F"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Die Operation ist nicht erlaubt"},
    {EROFS, "Das Dateisystem ist schreibgesch\xC3\xBCtzt"},
    {EIO, "Ein-/Ausgabefehler"},
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EISDIR, "Das Ziel ist ein Ordner"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {ELOOP, "Zu viele Ebenen symbolischer Verkn\xC3\xBCpfungen"},
    {ENOMEM, "Nicht gen\xC3\xBCgend Arbeitsspeicher"},
};

}  // namespace

std::string SystemErrorText(int err) {
  for (const ErrorText& e : kGermanTexts)
    if (e.err == err) return e.text;
  return std::strerror(err);
}

}  // namespace lorvik
