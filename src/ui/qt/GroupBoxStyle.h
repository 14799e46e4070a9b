#pragma once
// Group boxes drawn with their frame line through the middle of the title, as
// the window's places were drawn for: a gadget placed just under a title (the
// timestamp under "Letzte Änderung") lies inside the frame, not on its line.
class QStyle;

namespace lorvik::qt {

// One shared style for the main window's group boxes (owned by the application).
QStyle* TitleOnFrameStyle();

}  // namespace lorvik::qt
