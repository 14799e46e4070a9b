#include "shell/DocumentLink.h"

#include "storage/Schema.h"
#include "storage/TextRules.h"

namespace lorvik {

LookupResult DocumentLinkOf(Database& db, const std::string& id) {
  const LookupResult link = RecordLookupText(db, LookupFamily::Link, id);
  if (link && TrimBlanks(*link).empty()) return std::string();
  return link;
}

void OpenDocumentLink(App& app, const std::string& id) {
  const LookupResult link = DocumentLinkOf(app.db, id);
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
