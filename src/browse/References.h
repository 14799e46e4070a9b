#pragma once
// "@ID:" references inside texts and the value-list window.
#include <string>

#include "shell/App.h"

namespace lorvik {

void ScanReferences(App& app, int gadget);
void PickFromValueList(App& app, const std::string& title, const std::string& table, const std::string& field,
                       int targetGadget);

}  // namespace lorvik
