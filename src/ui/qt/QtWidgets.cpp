/*
 * Converts packed colours, paints the small picture button, reads the text a gadget shows whatever
 * its widget type, and widens message-box labels so the program's own lines stay unbroken.
 */
#include "ui/qt/QtWidgets.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTreeWidget>

namespace lorvik::qt {

// The colour is packed as 0xRRGGBB: 0x336699 gives red 0x33, green 0x66, blue 0x99; bits above the
// lowest 24 are ignored.
QColor ToColor(Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void SmallButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  const bool hover = underMouse() && isEnabled();
  // Flat look: pressed fills with Mid, hovered with Light, else Button; the one-pixel frame is
  // Dark, or Mid when disabled.
  if (flat) {
    p.fillRect(r, isDown() ? palette().color(QPalette::Mid)
                  : hover  ? palette().color(QPalette::Light)
                           : palette().color(QPalette::Button));
    p.setPen(palette().color(isEnabled() ? QPalette::Dark : QPalette::Mid));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
  }
  if (!icon().isNull()) {
    const QPixmap pm = icon().pixmap(iconSize(), devicePixelRatio(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    const QSize s = pm.deviceIndependentSize().toSize();
    // The picture is centred at its device-independent size, so a high-DPI pixmap is not drawn
    // larger: 13x13 in a 21x21 button lands at (4,4), and at (5,5) while pressed.
    QPoint at((r.width() - s.width()) / 2, (r.height() - s.height()) / 2);
    if (isDown()) at += QPoint(1, 1);
    p.drawPixmap(at, pm);
  } else {
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(r.translated(isDown() ? QPoint(1, 1) : QPoint()), Qt::AlignCenter, text());
  }
  // The focus mark is a dotted rectangle one pixel inside the frame, drawn last so it lies over
  // the picture or text.
  if (hasFocus()) {
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.drawRect(r.adjusted(1, 1, -2, -2));
  }
}

QString EditorText(const QTextEdit* e) {
  // The raw text keeps the paragraph and line separators a document uses; they are mapped to "\n"
  // so FromQt makes them CR LF.
  QString t = e->document()->toRawText();
  t.replace(QChar::ParagraphSeparator, u'\n');
  t.replace(QChar::LineSeparator, u'\n');
  return t;
}

QString WidgetText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return EditorText(e);
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* t = qobject_cast<QTreeWidget*>(w)) return t->currentItem() ? t->currentItem()->text(0) : QString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // A button's lorvikCaption property, when set, is the text it reports instead of its shown
    // text.
    const QVariant caption = b->property("lorvikCaption");
    return caption.isValid() ? caption.toString() : b->text();
  }
  return {};
}

// A message box breaks its lines again at half the screen's width. The
// program's texts bring their own line breaks (the about text is laid out in
// lines of up to 70 characters), so each line stays whole while it fits the screen.
void KeepLinesUnwrapped(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  // A box whose label is not found under that name is left as Qt lays it out.
  if (!label) return;
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& line : label->text().split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The label's minimum width is the widest line plus one average character, capped at three
  // quarters of the screen's available width (640 without a screen): widest 500, average 7, screen
  // 1280 gives 507.
  const int room = screen ? screen->availableGeometry().width() * 3 / 4 : 640;
  label->setMinimumWidth(std::min(widest + metrics.averageCharWidth(), room));
}

}  // namespace lorvik::qt
