#pragma once
// What the toolkit needs before the first window: stand-ins for the Windows
// faces the window was drawn for, and the toolkit's own German texts (font and
// file dialogs, the text fields' built-in menus). Works the same from the build
// tree and from an installed package: both read the Debian packages' files.
#include <QFont>
#include <QString>

namespace lorvik::qt {

// Makes "Tahoma" and "Courier New" resolve to faces with their metrics. A real
// face of that name, when installed, is left as it is.
void InstallFaceStandIns();
// Loads the toolkit's German translations; false when they are not installed.
bool InstallGermanTexts();
// Both of the above, once per process.
void PrepareToolkit();

// The face a font of this family really draws with (after the stand-ins).
QString ResolvedFace(const QString& family);

}  // namespace lorvik::qt
