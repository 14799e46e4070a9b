// A main window grown for a large general font on a small screen: it takes the
// screen's available area and its client area scrolls, so that every gadget
// can still be reached. A window that fits stays exactly as laid out.
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QStyle>

#include "ui/qt/LayoutScale.h"
#include "ui/qt/QtScreen.h"

namespace lorvik {
using namespace lorvik::qt;

namespace {
// The window manager's caption and borders: known once the window has been
// framed, else the style's caption height stands in for them.
QSize FrameExtent(const QWidget& window) {
  const QSize known = window.frameGeometry().size() - window.size();
  if (!known.isEmpty()) return known;
  return {0, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window)};
}
}  // namespace

void QtScreen::FitMainWindow(const QRect& available) {
  if (!main_) return;
  auto* client = main_->findChild<QWidget*>(QStringLiteral("ClientArea"));
  if (!client) return;
  auto* scroll = qobject_cast<QScrollArea*>(main_->centralWidget());
  if (!scroll) main_->adjustSize();
  const QSize laidOut = scroll ? main_->size() - scroll->size() + client->size() : main_->size();
  const WindowFit fit = FitWindow(laidOut, FrameExtent(*main_), available.size());
  if (!fit.scrolls) return;
  if (!scroll) {
    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ClientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);  // the client keeps its drawn (grown) size
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    main_->takeCentralWidget();
    scroll->setWidget(client);
    main_->setCentralWidget(scroll);
    main_->layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
  }
  main_->setFixedSize(fit.size);
}

}  // namespace lorvik
