#pragma once
// The window's pixel places were drawn for the default general font. A larger
// general font would clip captions in them, so the whole window grows by one
// factor; at the default font (or a smaller one) every place stays exact.
#include <QFont>
#include <QRect>

namespace lorvik::qt {

// The general font the places were drawn for: "Tahoma", 8 points.
QFont DrawnFont();
// 1 for the drawn font and anything no larger; else the larger of the height
// and width ratios of the font's text against the drawn font's.
double LayoutScale(const QFont& general);
// Lengths and places grown by a factor. Edges are scaled, not sizes, so
// gadgets that touched still touch.
int ScaledLength(int length, double scale);
QRect ScaledRect(const QRect& place, double scale);

}  // namespace lorvik::qt
