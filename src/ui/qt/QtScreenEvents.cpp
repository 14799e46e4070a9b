// What the user does, turned into events for the program's loop.
#include "ui/qt/QtWidgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextEdit>
#include <QTimer>

#include "ui/qt/EditorLinks.h"

namespace lorvik {
using namespace lorvik::qt;

void QtScreen::Post(Event event) {
  QMetaObject::invokeMethod(
      this, [this, event = std::move(event)] { DeliverNow(event, false); }, Qt::QueuedConnection);
}

void QtScreen::PostOther(bool followUp) {
  if (otherQueued_) return;
  otherQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, followUp] {
        otherQueued_ = false;
        DeliverNow(Event{}, followUp);
      },
      Qt::QueuedConnection);
}

void QtScreen::DeliverNow(const Event& event, bool followUp) {
  if (!sink_ || sink_->ExitRequested()) return;
  if (delivering_ || modalDepth_ > 0) {
    // Taken while the program is busy: it never sees this event, but it gets
    // one more look at the window afterwards.
    pendingOther_ = true;
    return;
  }
  followUps_ = followUp ? followUps_ + 1 : 0;
  delivering_ = true;
  sink_->Deliver(event);
  delivering_ = false;
  if (sink_->ExitRequested()) {
    QCoreApplication::exit(0);
    return;
  }
  if (pendingOther_) {
    pendingOther_ = false;
    // Selections and focus changed by the program itself: one more turn, so
    // the steps around the dispatch see them (bounded, in case they never settle).
    if (followUps_ < 3) PostOther(true);
  }
}

bool QtScreen::eventFilter(QObject* watched, QEvent* event) {
  if (!main_) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != main_ || w != QApplication::focusWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (HandleAccessKey(w, *key)) return true;
    const int gadget = GadgetOf(w);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (ListState* l = List(gadget)) {
        if (l->view->selectionModel()->currentIndex().isValid()) Post({EventKind::Gadget, gadget, DoubleClick, {}});
      } else {
        Post({EventKind::Key, KeyEnter, PlainClick, {}});
      }
    } else if (key->key() == Qt::Key_Minus && !(key->modifiers() & Qt::KeypadModifier)) {
      // Queued: the field inserts the minus first, the program sees it after.
      Post({EventKind::Key, KeyMinus, PlainClick, {}});
    }
    return false;
  }
  if (type == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (m->button() != Qt::RightButton || !w || w->window() != main_) return false;
    if (event == lastRightRelease_ && m->timestamp() == lastRightStamp_) return false;  // propagated copy
    lastRightRelease_ = event;
    lastRightStamp_ = m->timestamp();
    Post({EventKind::RightRelease, 0, PlainClick, {}});
    return false;
  }
  if (type == QEvent::MouseButtonDblClick) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() != Qt::LeftButton) return false;
    for (int g : {SourcesEditor, ContentEditor}) {
      auto* e = qobject_cast<QTextEdit*>(GadgetWidget(g));
      if (!e || watched != e->viewport()) continue;
      const QString link = LinkAt(e, m->position().toPoint());
      if (!link.isEmpty()) Post({EventKind::LinkActivated, 0, PlainClick, FromQt(link)});
    }
    return false;
  }
  return false;
}

}  // namespace lorvik
