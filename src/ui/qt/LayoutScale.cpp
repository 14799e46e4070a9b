/*
 * Computes the factor by which a pixel-drawn window grows for the chosen general font and applies
 * it to places and sizes. ScaledRect and DrawnLayout use the factor, and FitWindow checks whether
 * the grown window fits the screen.
 */
#include "ui/qt/LayoutScale.h"

#include <QFontMetricsF>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace lorvik::qt {
namespace {
// Captions of the window's tightest places, and an ID in the program's format.
const QString& SampleText() {
  static const QString text = QString::fromUtf8("Letzte Änderung Schlagworte Kategorie ID-Scan UND ODER 2003-06_12");
  return text;
}
}  // namespace

QFont DrawnFont() { return QFont(QStringLiteral("Tahoma"), 8); }

double LayoutScale(const QFont& general) {
  const QFontMetricsF drawn(DrawnFont());
  const QFontMetricsF chosen(general);
  const double height = chosen.height() / drawn.height();
  const double width = chosen.horizontalAdvance(SampleText()) / drawn.horizontalAdvance(SampleText());
  // The floor of 1.0 keeps places exact for smaller fonts. A font 1.25 times as tall and 1.3 times
  // as wide gives 1.3.
  return std::max({1.0, height, width});
}

int ScaledLength(int length, double scale) { return static_cast<int>(std::lround(length * scale)); }

QRect ScaledRect(const QRect& place, double scale) {
  const int left = ScaledLength(place.x(), scale);
  const int top = ScaledLength(place.y(), scale);
  // x 5 and width 5 at 1.5 give left round(7.5)=8 and right 15, so width 7. A neighbour starting
  // at 10 also begins at 15, so the two still touch.
  return QRect(left, top, ScaledLength(place.x() + place.width(), scale) - left,
               ScaledLength(place.y() + place.height(), scale) - top);
}

WindowFit FitWindow(QSize laidOut, QSize frame, QSize available) {
  const QSize room = available - frame;
  // The frame is subtracted first. If either side is too big, both sides take the full room, not
  // just the one that overflows.
  if (laidOut.width() <= room.width() && laidOut.height() <= room.height()) return {laidOut, false};
  return {room, true};
}

DrawnLayout::DrawnLayout(QWidget* window, const QFont& font) : window_(window), scale_(LayoutScale(font)) {
  window_->setFont(font);
}

void DrawnLayout::FixSize(int width, int height) const { window_->setFixedSize(Size(width, height)); }

void DrawnLayout::Place(QWidget* gadget, int x, int y, int width, int height) const {
  gadget->setGeometry(ScaledRect(QRect(x, y, width, height), scale_));
}

}  // namespace lorvik::qt
