#pragma once
// The windows' pixel places were drawn for the default general font. A larger
// general font would clip captions in them, so a whole window grows by one
// factor; at the default font (or a smaller one) every place stays exact.
#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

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

// A window's size on a screen whose available area is `available`: as laid
// out while it fits there with its frame (caption and borders), else the area
// less the frame, and then its client area scrolls.
struct WindowFit {
  QSize size;
  bool scrolls = false;
};
WindowFit FitWindow(QSize laidOut, QSize frame, QSize available);

// A small window drawn in pixels: it shows its gadgets in the given font and
// grows its client area and every place by that font's factor.
class DrawnLayout {
 public:
  DrawnLayout(QWidget* window, const QFont& font);
  int Length(int drawn) const { return ScaledLength(drawn, scale_); }
  QSize Size(int width, int height) const { return {Length(width), Length(height)}; }
  // The client area, fixed at its grown size.
  void FixSize(int width, int height) const;
  void Place(QWidget* gadget, int x, int y, int width, int height) const;

 private:
  QWidget* window_;
  double scale_;
};

}  // namespace lorvik::qt
