#pragma once
// "@ID:" references in the list: the ID scan of the content text, and the way
// back (the records whose text refers to a given one). The token rule itself is
// in records/ReferenceTokens.h.
#include <string>

#include "context/App.h"
#include "records/ReferenceTokens.h"

namespace lorvik {

// Lists the live records the gadget's text refers to, one row per reference.
void ScanReferences(App& app, int gadget);
// Lists the live records whose content text refers to `id`.
void ListReferencesTo(App& app, const std::string& id);

}  // namespace lorvik
