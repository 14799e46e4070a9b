#pragma once
// A record's document link: the text its LINK_ID names in the link table (a
// file path or an address, usually written by the program that made the
// database file). The record popup menu opens it with the desktop's handler.
#include <string>

#include "context/App.h"

namespace lorvik {

// "%s" stands for the record's ID.
inline const char* const kNoDocumentLink =
    "Achtung, f\xFCr den Datensatz [%s] ist kein\r\nDokument-Link gespeichert.\r\n";
// "%s" stands for the link text.
inline const char* const kDocumentLinkFailed =
    "Achtung, der Dokument-Link\r\n\r\n%s\r\n\r\nkonnte nicht ge\xF6" "ffnet werden. Bitte pr\xFC" "fen Sie, ob\r\n"
    "das Dokument vorhanden ist und ob ein Programm\r\nzum \xD6" "ffnen dieser Art von Dokumenten\r\n"
    "eingerichtet ist.\r\n";

// The stored link text of record `id`; empty when the record has none: LINK_ID
// 0, no such record, a LINK_ID that names no row, or a text of blanks only.
// A failure when a query failed (the query layer has reported it already).
LookupResult DocumentLinkOf(Database& db, const std::string& id);

// Hands the record's link, as one target, to the desktop's handler (relative
// paths count from the program folder) and tells the user when there is no
// link or the handler refused it.
void OpenDocumentLink(App& app, const std::string& id);

}  // namespace lorvik
