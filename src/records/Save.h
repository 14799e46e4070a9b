#pragma once
// Saving: the whole record is written with one REPLACE, live and with a new
// timestamp; lookup texts become ids first.
#include <string>

#include "context/App.h"

namespace lorvik {

void SaveRecord(App& app, const std::string& id);
// Returns the query layer's result code (0 = stored).
int StoreRecord(App& app, const std::string& id, const std::string& title, const std::string& synopsis,
                const std::string& sources, const std::string& keywords, const std::string& authors,
                const std::string& structure, const std::string& link);
// The same without a window: for the backup tool, which has no screen.
int StoreRecord(Database& db, Clock& clock, const std::string& id, const std::string& title,
                const std::string& synopsis, const std::string& sources, const std::string& keywords,
                const std::string& authors, const std::string& structure, const std::string& link);

}  // namespace lorvik
