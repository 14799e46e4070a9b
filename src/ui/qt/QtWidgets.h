#pragma once
// The widgets the Qt screen builds its windows from, and the small helpers that
// read them; shared by the files that make up QtScreen.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextEdit>
#include <QTreeView>
#include <algorithm>
#include <functional>

#include "ui/Screen.h"
#include "ui/qt/EditorLinks.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/MarkedEditor.h"
#include "ui/qt/QtText.h"
#include "ui/qt/RecordListModel.h"

namespace lorvik {
namespace qt {

QColor ToColor(Rgb rgb);
// An editor's text with its line breaks as "\n".
QString EditorText(const QTextEdit* e);
// The text a gadget shows, whatever kind of widget it is.
QString WidgetText(QWidget* w);
// A message box breaks its lines again at half the screen's width. The
// program's texts bring their own line breaks (the about text is laid out in
// lines of up to 70 characters), so each line stays whole while it fits the screen.
void KeepLinesUnwrapped(QMessageBox& box);

// The main window: the close box asks the program instead of closing.
class MainFrame : public QMainWindow {
 public:
  std::function<void()> onClose;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (onClose) onClose();
  }
};

// A report list: a tree view without branches, counting its repaints.
class ReportView : public QTreeView {
 public:
  using QTreeView::QTreeView;
  int paints = 0;
  // Lays the rows out at once, so that the repaint after a fill is the only one.
  void LayoutNow() { executeDelayedItemsLayout(); }

 protected:
  // Taking the focus by Tab does not make the first row current: after a fill
  // no row is current until the user picks one.
  void focusInEvent(QFocusEvent* e) override {
    QWidget::focusInEvent(e);
    viewport()->update();
  }
  bool viewportEvent(QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return QTreeView::viewportEvent(e);
  }
};

// Grid lines between cells, as the report list of the original shows them.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    p->save();
    p->setPen(QColor(0xD8, 0xD8, 0xD8));
    const QRect r = option.rect;
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->drawLine(r.topRight(), r.bottomRight());
    p->restore();
  }
};

// Web addresses in an editor look like links while the user types; the text
// itself is never changed.
class AddressHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& text) override {
    const QTextCharFormat link = LinkFormat();
    for (const auto& [from, length] : FindWebAddresses(text)) setFormat(from, length, link);
  }
};

// A small button that shows its picture at its own size, without the margins
// of a push button that would shrink or clip a 13-pixel picture. The flat look
// is a thin frame that lights up under the mouse.
class SmallButton : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;
  bool flat = false;

 protected:
  void enterEvent(QEnterEvent* e) override { update(); QAbstractButton::enterEvent(e); }
  void leaveEvent(QEvent* e) override { update(); QAbstractButton::leaveEvent(e); }
  void paintEvent(QPaintEvent*) override;
};

}  // namespace qt

// Progress window (window 4).
class ProgressWindow : public QWidget {
 public:
  explicit ProgressWindow(const QFont& font)
      : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("ProgressWindow");
    setWindowTitle(QStringLiteral("Operation in progress..."));
    const qt::DrawnLayout layout(this, font);
    layout.FixSize(300, 141);
    frame = new QGroupBox(this);
    frame->setObjectName("ProgressFrame");
    layout.Place(frame, 10, 10, 280, 110);
    text = new QLabel(QStringLiteral("Bitte warten..."), this);
    text->setObjectName("ProgressText");
    text->setTextFormat(Qt::PlainText);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout.Place(text, 20, 30, 260, 20);
    bar = new QProgressBar(this);
    bar->setObjectName("ProgressBar");
    bar->setTextVisible(false);
    layout.Place(bar, 20, 60, 260, 20);
    // Long work can be stopped while it runs; the close button waits for the end.
    cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName("ProgressCancelButton");
    layout.Place(cancel, 20, 100, 125, 30);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] {
      cancelled = true;
      cancel->setEnabled(false);
    });
    button = new QPushButton(QStringLiteral("Fenster schliessen"), this);
    button->setObjectName("ProgressCloseButton");
    layout.Place(button, 155, 100, 125, 30);
    button->setEnabled(false);
  }
  void SetSteps(int steps) {
    max = std::clamp(steps, 0, 65535);
    bar->setRange(0, std::max(max, 1));  // 0..0 would be Qt's busy bar; an empty bar is wanted
    bar->setValue(0);
  }
  void SetValue(int v) { bar->setValue(std::clamp(v, 0, bar->maximum())); }

  QGroupBox* frame;
  QLabel* text;
  QProgressBar* bar;
  QPushButton* button;
  QPushButton* cancel;
  int max = 0;
  bool closable = false;
  bool cancelled = false;

 protected:
  // Escape is "Abbrechen" while the work runs.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && cancel->isEnabled()) cancel->click();
    else QWidget::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    if (closable) e->accept();
    else e->ignore();
  }
};

struct QtScreen::ListState {
  qt::ReportView* view = nullptr;
  qt::RecordListModel* model = nullptr;
  QList<int> widths;  // as drawn, before scaling
  int depth = 0;
  bool cleared = false;
  int savedCurrent = -1, savedHighlight = -1;
  int pendingHighlight = -2;  // -2: none
  int pendingScroll = -1;
};

}  // namespace lorvik
