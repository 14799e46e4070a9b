#pragma once
// The value lists beside the editor fields: the values already stored for a
// field, offered in a small window near the mouse; the chosen one is appended
// to the field's gadget.
#include <string>

#include "context/App.h"
#include "context/RecordField.h"

namespace lorvik {

inline constexpr int kValueListWidth = 200, kValueListHeight = 250;

// The window's outer top-left corner for the mouse at `cursor`, kept inside the
// desktop's work area.
ScreenPoint ValueListPlacement(ScreenPoint cursor, ScreenRect workArea);

// Offers the stored values of `field` and appends the chosen one to the target
// gadget after one blank ("@ID:" before a value of the ID list). Returns the
// value, "" when cancelled or when the field has no value list.
std::string PickFromValueList(App& app, RecordField field, int targetGadget);

}  // namespace lorvik
