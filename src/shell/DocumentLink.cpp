#include "shell/DocumentLink.h"

#include <cstdlib>

#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {

std::optional<std::string> DocumentLinkOf(Database& db, const std::string& id) {
  const std::string linkColumn = db.SelectValue(Lookup(LookupFamily::Link).mainColumn, "ID", id);
  if (db.LastResultCode() != 0) return std::nullopt;
  // 0 means "no link" even where a file carries a row 0, as the list's link
  // mark and the popup's enabling read it.
  const int linkId = std::atoi(linkColumn.c_str());
  if (linkId == 0) return std::string();
  const LookupTable& t = Lookup(LookupFamily::Link);
  const int rows = db.Query(std::string("SELECT ") + t.textColumn + " FROM " + t.table + " WHERE " + t.idColumn +
                                " = ?",
                            {std::to_string(linkId)});
  if (db.LastResultCode() != 0) return std::nullopt;
  if (rows == 0) return std::string();
  std::string link = db.Cell(1, 0);
  if (TrimBlanks(link).empty()) return std::string();
  return link;
}

void OpenDocumentLink(App& app, const std::string& id) {
  const std::optional<std::string> link = DocumentLinkOf(app.db, id);
  if (!link) return;
  if (link->empty()) {
    app.Message(ReplaceAll(kNoDocumentLink, "%s", id), MbIconWarning | MbOk);
    return;
  }
  // The text goes to the desktop's handler as one target, as a web address in
  // the editors does; it is never run or split into a command line.
  if (!app.platform.ShellOpen(*link, app.state.programDir))
    app.Message(ReplaceAll(kDocumentLinkFailed, "%s", *link), MbIconWarning | MbOk);
}

}  // namespace lorvik
