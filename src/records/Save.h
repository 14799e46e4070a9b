#pragma once
// The save command: reads the editor's six fields, checks and asks, stores them
// through records/Store.h, and shows the outcome in the editor and the list.
#include <string>

#include "context/App.h"

namespace lorvik {

void SaveRecord(App& app, const std::string& id);

}  // namespace lorvik
