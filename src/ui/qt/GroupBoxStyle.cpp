/*
 * Supplies a proxy style that draws titled group boxes with the frame line running through the
 * middle of the title. subControlRect shifts the label right and raises the frame to the label's
 * centre. drawComplexControl draws that frame itself and leaves only the label to the base style.
 * Untitled boxes fall through to the base style unchanged.
 */
#include "ui/qt/GroupBoxStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>

namespace lorvik::qt {
namespace {

constexpr int kTitleIndent = 6;  // the title starts a little way into the line

class TitleOnFrame : public QProxyStyle {
 public:
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget) const override {
    QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || box->text.isEmpty()) return r;
    if (sub == SC_GroupBoxLabel) return r.translated(kTitleIndent, 0);
    if (sub != SC_GroupBoxFrame) return r;
    const QRect label = QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget);
    // For a label spanning y 0 to 13, the centre is 6, so the frame line runs at y 6, through the
    // title.
    r.setTop(label.center().y());
    return r;
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || box->text.isEmpty()) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    // The frame first (the base style would start it below the title), then
    // the title on a gap cut out of its line.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(option->palette.window().color().darker(140));
    painter->setBrush(Qt::NoBrush);
    const QRect frame = subControlRect(control, option, SC_GroupBoxFrame, widget);
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    const QRect label = subControlRect(control, option, SC_GroupBoxLabel, widget);
    // The window colour fills the label rect widened by two pixels on each side, cutting the gap
    // into the frame line before the title is drawn over it.
    painter->fillRect(label.adjusted(-2, 0, 2, 0), option->palette.window());
    painter->restore();
    QStyleOptionGroupBox title(*box);
    // Only the label sub-control is passed on, so the base style does not draw a second frame
    // below the title.
    title.subControls = box->subControls & SC_GroupBoxLabel;
    QProxyStyle::drawComplexControl(control, &title, painter, widget);
  }
};

}  // namespace

QStyle* TitleOnFrameStyle() {
  static QPointer<QStyle> style;
  if (!style) style = new TitleOnFrame;
  // The QPointer empties itself if the style is deleted, so a later call builds a new one.
  // Parenting the style to qApp makes the application its owner.
  if (qApp && !style->parent()) style->setParent(qApp);
  return style;
}

}  // namespace lorvik::qt
