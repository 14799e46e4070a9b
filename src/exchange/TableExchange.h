#pragma once
// Data for other programs from the menu: all records as a spreadsheet table
// or a Markdown folder, and a table read back, with the requesters, the
// progress window and the user's answers. The work itself is in TableCore and
// MarkdownExport, shared with the command-line tool.
#include "context/App.h"

namespace lorvik {

void ExportForOtherPrograms(App& app);
void ImportTable(App& app);

}  // namespace lorvik
