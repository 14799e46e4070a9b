#include "ui/qt/QtScreen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "ui/qt/EditorLinks.h"
#include "ui/qt/GroupBoxStyle.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtText.h"
#include "ui/qt/RecordListModel.h"
#include "ui/qt/SheetViewer.h"
#include "ui/qt/Toolkit.h"

namespace lorvik {
using namespace lorvik::qt;

// ---------------------------------------------------------------------------
// Widgets of the main window.

namespace {

QColor ToColor(Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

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
    QTextCharFormat link;
    link.setForeground(QColor(0, 0, 0xEE));
    link.setFontUnderline(true);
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
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    const bool hover = underMouse() && isEnabled();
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
      QPoint at((r.width() - s.width()) / 2, (r.height() - s.height()) / 2);
      if (isDown()) at += QPoint(1, 1);
      p.drawPixmap(at, pm);
    } else {
      p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
      p.drawText(r.translated(isDown() ? QPoint(1, 1) : QPoint()), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
      p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
      p.drawRect(r.adjusted(1, 1, -2, -2));
    }
  }
};

QString EditorText(const QTextEdit* e) {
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
  if (!label) return;
  const QFontMetrics metrics(label->font());
  int widest = 0;
  for (const QString& line : label->text().split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() * 3 / 4 : 640;
  label->setMinimumWidth(std::min(widest + metrics.averageCharWidth(), room));
}

}  // namespace

// Progress window (window 4).
class ProgressWindow : public QWidget {
 public:
  ProgressWindow()
      : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("ProgressWindow");
    setWindowTitle(QStringLiteral("Operation in progress..."));
    setFixedSize(300, 141);
    frame = new QGroupBox(this);
    frame->setObjectName("ProgressFrame");
    frame->setGeometry(10, 10, 280, 110);
    text = new QLabel(QStringLiteral("Bitte warten..."), this);
    text->setObjectName("ProgressText");
    text->setTextFormat(Qt::PlainText);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text->setGeometry(20, 30, 260, 20);
    bar = new QProgressBar(this);
    bar->setObjectName("ProgressBar");
    bar->setTextVisible(false);
    bar->setGeometry(20, 60, 260, 20);
    button = new QPushButton(QStringLiteral("Fenster schliessen"), this);
    button->setObjectName("ProgressCloseButton");
    button->setGeometry(20, 100, 260, 30);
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
  int max = 0;
  bool closable = false;

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (closable) e->accept();
    else e->ignore();
  }
};

struct QtScreen::ListState {
  ReportView* view = nullptr;
  RecordListModel* model = nullptr;
  QList<int> widths;  // as drawn, before scaling
  int depth = 0;
  bool cleared = false;
  int savedCurrent = -1, savedHighlight = -1;
  int pendingHighlight = -2;  // -2: none
  int pendingScroll = -1;
};

// ---------------------------------------------------------------------------

QtScreen::QtScreen(EventSink* sink) : sink_(sink) {
  InitPictureResources();
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (main_ && now && now->window() == main_) PostOther();
  });
}

QtScreen::~QtScreen() {
  if (qApp) qApp->removeEventFilter(this);
  progress_.reset();
  delete main_;
}

int QtScreen::Run() {
  if (sink_ && sink_->ExitRequested()) return 0;
  return QApplication::exec();
}

QWidget* QtScreen::GadgetWidget(int gadget) const {
  auto it = gadgets_.find(gadget);
  return it == gadgets_.end() ? nullptr : it->second.data();
}

QAction* QtScreen::MenuAction(int item) const {
  auto it = actions_.find(item);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* QtScreen::PopupMenu(int menu) const {
  return menu == RecordPopupMenu ? recordPopup_ : menu == EditorPopupMenu ? builtPopup_.data() : nullptr;
}

QWidget* QtScreen::ProgressWindowWidget() const { return progress_.get(); }

int QtScreen::ListPaintCount(int gadget) const {
  auto it = lists_.find(gadget);
  return it == lists_.end() ? 0 : it->second->view->paints;
}

void QtScreen::Register(int gadget, QWidget* widget) {
  gadgets_[gadget] = widget;
  numbers_[widget] = gadget;
}

void QtScreen::Unregister(int gadget) {
  auto it = gadgets_.find(gadget);
  if (it == gadgets_.end()) return;
  numbers_.erase(it->second.data());
  gadgets_.erase(it);
}

int QtScreen::GadgetOf(QObject* object) const {
  for (QObject* o = object; o; o = o->parent()) {
    auto it = numbers_.find(o);
    if (it != numbers_.end()) return it->second;
    if (o == main_) break;
  }
  return -1;
}

QtScreen::ListState* QtScreen::List(int gadget) {
  auto it = lists_.find(gadget);
  return it == lists_.end() ? nullptr : it->second.get();
}

QTreeView* QtScreen::ListView(int gadget) const {
  auto it = lists_.find(gadget);
  return it == lists_.end() ? nullptr : it->second->view;
}

QWidget* QtScreen::DialogParent() const {
  if (progress_ && progress_->isVisible()) return progress_.get();
  if (main_ && main_->isEnabled()) return main_;
  return nullptr;  // a disabled owner would disable its dialog too
}

// ---------------------------------------------------------------------------
// Building the main window.

void QtScreen::BuildMainWindow(const std::string& caption) {
  auto* frame = new MainFrame;
  main_ = frame;
  frame->onClose = [this] { Post({EventKind::Close, 0, 0, {}}); };
  frame->setObjectName("MainWindow");
  frame->setWindowTitle(ToQt(caption));
  frame->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // GeneralFont's defaults until the program gives each gadget its font.
  frame->setFont(DrawnFont());

  auto* client = new QWidget(frame);
  client->setObjectName("ClientArea");
  client->setFixedSize(kMainClientWidth, kMainClientHeight);
  frame->setCentralWidget(client);

  for (const GadgetSpec& gadget : MainGadgets()) BuildGadget(gadget, client);

  // Tab order: the table's order, over the gadgets that take the focus.
  QWidget* previous = nullptr;
  for (const GadgetSpec& gadget : MainGadgets()) {
    QWidget* w = GadgetWidget(gadget.number);
    if (!w || w->focusPolicy() == Qt::NoFocus) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }

  BuildMenus();
  frame->layout()->setSizeConstraint(QLayout::SetFixedSize);
  frame->adjustSize();
}

void QtScreen::BuildGadget(const GadgetSpec& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  QWidget* w = nullptr;
  const int number = gadget.number;
  switch (gadget.kind) {
    case GadgetKind::GroupBox: {
      w = new QGroupBox(caption, parent);
      w->setStyle(TitleOnFrameStyle());
      break;
    }
    case GadgetKind::Label: {
      auto* l = new QLabel(caption, parent);
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = l;
      break;
    }
    case GadgetKind::Tree: {
      auto* t = new QTreeWidget(parent);
      t->setHeaderHidden(true);
      t->setRootIsDecorated(true);
      t->setItemsExpandable(true);
      t->setDragEnabled(false);
      t->setContextMenuPolicy(Qt::CustomContextMenu);
      QPalette pal = t->palette();
      pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
      pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   pal.color(QPalette::Active, QPalette::HighlightedText));
      t->setPalette(pal);
      connect(t, &QTreeWidget::itemDoubleClicked, this, [this, number] { Post({EventKind::Gadget, number, DoubleClick, {}}); });
      // The structure view is empty by design, so a right click anywhere in it
      // offers the record popup.
      connect(t, &QTreeWidget::customContextMenuRequested, this, [this, t, number](const QPoint& pos) {
        if (QTreeWidgetItem* item = t->itemAt(pos)) t->setCurrentItem(item);
        Post({EventKind::Gadget, number, RightClick, {}});
      });
      connect(t, &QTreeWidget::currentItemChanged, this, [this] { PostOther(); });
      t->hide();  // the structure view shows it in place of the list
      w = t;
      break;
    }
    case GadgetKind::List: {
      auto state = std::make_unique<ListState>();
      auto* v = new ReportView(parent);
      auto* m = new RecordListModel(v);
      v->setModel(m);
      v->setItemDelegate(new GridDelegate(v));
      v->setRootIsDecorated(false);
      v->setItemsExpandable(false);
      v->setUniformRowHeights(true);
      v->setSelectionMode(QAbstractItemView::SingleSelection);
      v->setSelectionBehavior(QAbstractItemView::SelectRows);
      v->setAllColumnsShowFocus(true);
      v->setEditTriggers(QAbstractItemView::NoEditTriggers);
      v->setIconSize(QSize(16, 16));
      v->setSortingEnabled(false);
      v->setContextMenuPolicy(Qt::CustomContextMenu);
      v->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      v->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      QHeaderView* h = v->header();
      h->setSectionsMovable(true);
      h->setSectionsClickable(true);
      h->setStretchLastSection(false);
      h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      QPalette pal = v->palette();
      pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
      pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   pal.color(QPalette::Active, QPalette::HighlightedText));
      v->setPalette(pal);
      state->view = v;
      state->model = m;
      lists_[number] = std::move(state);
      // "ID" comes with the list; start-up adds the other columns.
      const auto columns = RecordListColumns();
      m->AddColumn(caption);
      const int idWidth = !columns.empty() ? columns[0].width : 90;
      lists_[number]->widths = {idWidth};
      h->resizeSection(0, ScaledLength(idWidth, scale_));

      connect(h, &QHeaderView::sectionClicked, this,
              [this](int logical) { Post({EventKind::HeaderClick, logical, 0, {}}); });
      connect(v, &QTreeView::doubleClicked, this, [this, number](const QModelIndex& index) {
        if (index.isValid()) Post({EventKind::Gadget, number, DoubleClick, {}});
      });
      connect(v, &QTreeView::customContextMenuRequested, this, [this, v, number](const QPoint& pos) {
        const QModelIndex index = v->indexAt(pos);
        if (!index.isValid()) return;
        v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
        Post({EventKind::Gadget, number, RightClick, {}});
      });
      connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { PostOther(); });
      connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { PostOther(); });
      w = v;
      break;
    }
    case GadgetKind::PictureButton:
    case GadgetKind::PushButton: {
      QAbstractButton* b;
      // Buttons under 20 pixels in either direction are tool buttons: a push
      // button's margins would clip their pictures.
      const bool small = gadget.width < 20 || gadget.height < 20;
      if (small) {
        auto* t = new SmallButton(parent);
        t->setFocusPolicy(Qt::StrongFocus);
        t->setAttribute(Qt::WA_Hover);
        b = t;
      } else {
        b = new QPushButton(parent);
        static_cast<QPushButton*>(b)->setAutoDefault(false);
      }
      if (gadget.picture != NoPicture) {
        const PictureSpec* pic = FindPicture(gadget.picture);
        b->setIcon(PictureIcon(gadget.picture));
        if (pic) b->setIconSize(QSize(pic->width, pic->height));
        b->setProperty("lorvikCaption", caption);
        b->setToolTip(QString());
        b->setAccessibleName(caption.isEmpty() ? QString::fromLatin1(gadget.name) : caption);
      } else {
        b->setText(caption);
      }
      connect(b, &QAbstractButton::clicked, this, [this, number] { Post({EventKind::Gadget, number, PlainClick, {}}); });
      w = b;
      break;
    }
    case GadgetKind::ComboBox: {
      auto* c = new QComboBox(parent);
      c->setEditable(false);
      connect(c, &QComboBox::activated, this, [this, number] { Post({EventKind::Gadget, number, PlainClick, {}}); });
      w = c;
      break;
    }
    case GadgetKind::TextField: {
      auto* e = new QLineEdit(caption, parent);
      e->setMaxLength(32767);
      w = e;
      break;
    }
    case GadgetKind::Option: {
      auto* r = new QRadioButton(caption, parent);
      r->setAutoExclusive(true);
      connect(r, &QRadioButton::clicked, this, [this, number] { Post({EventKind::Gadget, number, PlainClick, {}}); });
      w = r;
      break;
    }
    case GadgetKind::RichEditor: {
      auto* e = new QTextEdit(parent);
      e->setAcceptRichText(false);
      e->setTabChangesFocus(true);
      e->setLineWrapMode(QTextEdit::WidgetWidth);
      e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      e->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      if (number == SourcesEditor || number == ContentEditor) {
        new AddressHighlighter(e->document());  // double clicks reach eventFilter through the application
      }
      // Only the marked characters are a link: what the user types next to a
      // mark is plain text.
      connect(e, &QTextEdit::cursorPositionChanged, e, [e] {
        if (e->currentCharFormat().fontUnderline()) e->setCurrentCharFormat(QTextCharFormat());
      });
      if (number == ContentEditor) {
        QPalette pal = e->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
          pal.setColor(group, QPalette::Base, ToColor(kContentBackground));
        e->setPalette(pal);
        e->setContextMenuPolicy(Qt::NoContextMenu);  // the program shows EditorPopupMenu
      }
      w = e;
      break;
    }
  }
  w->setObjectName(QString::fromLatin1(gadget.name));
  Place(w, gadget);
  Register(number, w);
}

void QtScreen::Place(QWidget* w, const GadgetSpec& gadget) const {
  const QRect place = ScaledRect(QRect(gadget.x, gadget.y, gadget.width, gadget.height), scale_);
  // A drop-down list's height is that of its open list; the closed box keeps its own.
  if (gadget.kind == GadgetKind::ComboBox && place.height() > w->sizeHint().height())
    w->setGeometry(place.x(), place.y(), place.width(), w->sizeHint().height());
  else
    w->setGeometry(place);
}

void QtScreen::ApplyScale(double scale) {
  if (!main_ || scale == scale_) return;
  scale_ = scale;
  if (QWidget* client = main_->centralWidget())
    client->setFixedSize(ScaledLength(kMainClientWidth, scale), ScaledLength(kMainClientHeight, scale));
  for (const GadgetSpec& gadget : MainGadgets())
    if (QWidget* w = GadgetWidget(gadget.number)) Place(w, gadget);
  for (auto& [number, l] : lists_)
    for (qsizetype c = 0; c < l->widths.size(); ++c)
      l->view->header()->resizeSection(static_cast<int>(c), ScaledLength(l->widths[c], scale));
  main_->adjustSize();
}

QAction* QtScreen::AddItem(QMenu* menu, int item, const char* text) {
  QAction* a = menu->addAction(ToQt(text));
  a->setData(item);
  if (item == MenuWarnings || item == MenuPbMode || (item >= MenuViewer && item <= MenuHtml)) a->setCheckable(true);
  connect(a, &QAction::triggered, this, [this, item] { Post({EventKind::Menu, item, 0, {}}); });
  actions_.emplace(item, a);
  return a;
}

void QtScreen::AddMenuEntries(QMenu* top, std::span<const MenuEntry> entries) {
  std::vector<QMenu*> stack;
  QMenuBar* bar = main_->menuBar();
  if (top) stack.push_back(top);
  for (const MenuEntry& e : entries) {
    switch (e.kind) {
      case MenuEntryKind::MenuBegin:
        stack.clear();
        stack.push_back(bar->addMenu(ToQt(e.text)));
        break;
      case MenuEntryKind::SubmenuBegin:
        if (!stack.empty()) stack.push_back(stack.back()->addMenu(ToQt(e.text)));
        break;
      case MenuEntryKind::SubmenuEnd:
        if (stack.size() > 1) stack.pop_back();
        break;
      case MenuEntryKind::Separator:
        if (!stack.empty()) stack.back()->addSeparator();
        break;
      case MenuEntryKind::Item:
        if (!stack.empty()) AddItem(stack.back(), e.item, e.text);
        break;
    }
  }
}

void QtScreen::BuildMenus() {
  AddMenuEntries(nullptr, MenuBar());
  recordPopup_ = new QMenu(main_);
  recordPopup_->setObjectName("RecordPopupMenu");
  AddMenuEntries(recordPopup_, RecordPopupEntries());
}

void QtScreen::ShowMainWindow() {
  if (!main_) return;
  main_->adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    const QSize size = main_->size();
    main_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  main_->show();
  main_->raise();
  main_->activateWindow();
}

void QtScreen::EnableWindow(int window, bool enabled) {
  if (window == MainWindowId && main_) main_->setEnabled(enabled);
  else if (window == ProgressWindowId && progress_) progress_->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Gadget contents.

std::string QtScreen::GetText(int gadget) {
  if (ListState* l = List(gadget)) {
    const int row = ListCurrentRow(gadget);
    return row < 0 ? std::string() : l->model->Cell(row, 0);
  }
  QWidget* w = GadgetWidget(gadget);
  return w ? FromQt(WidgetText(w)) : std::string();
}

void QtScreen::SetText(int gadget, const std::string& text) {
  QWidget* w = GadgetWidget(gadget);
  if (!w || List(gadget)) return;
  const QString t = ToQt(text);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(t);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    // The editor would give the new text the format at the caret, which may
    // stand in a link mark: start from plain characters.
    e->setTextCursor(QTextCursor(e->document()));
    e->setCurrentCharFormat(QTextCharFormat());
    e->setPlainText(t);
    const bool undo = e->document()->isUndoRedoEnabled();
    e->document()->setUndoRedoEnabled(false);
    QTextCursor all(e->document());
    all.select(QTextCursor::Document);
    all.setCharFormat(QTextCharFormat());
    e->document()->setUndoRedoEnabled(undo);
    e->setCurrentCharFormat(QTextCharFormat());
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(t);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(t);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int i = c->findText(t);
    if (i >= 0) c->setCurrentIndex(i);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->property("lorvikCaption").isValid()) b->setProperty("lorvikCaption", t);
    else b->setText(t);
  }
}

std::u32string QtScreen::UnstorableCharacters(int gadget) {
  std::u32string out;
  if (QWidget* w = GadgetWidget(gadget)) FromQt(WidgetText(w), &out);
  return out;
}

int QtScreen::GetState(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  if (!w) return 0;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isCheckable() && b->isChecked() ? 1 : 0;
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
  if (auto* t = qobject_cast<QTreeWidget*>(w)) {
    QTreeWidgetItem* item = t->currentItem();
    return item && item->isSelected() ? t->indexOfTopLevelItem(item) : -1;
  }
  if (auto* s = qobject_cast<QSlider*>(w)) return s->value();
  if (auto* p = qobject_cast<QProgressBar*>(w)) return p->value();
  return 0;
}

void QtScreen::SetState(int gadget, int state) {
  QWidget* w = GadgetWidget(gadget);
  if (!w) return;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->isCheckable()) b->setChecked(state != 0);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    c->setCurrentIndex(state >= -1 && state < c->count() ? state : -1);
  } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
    if (state < 0) t->clearSelection();
    else if (QTreeWidgetItem* item = t->topLevelItem(state)) t->setCurrentItem(item);
  } else if (auto* s = qobject_cast<QSlider*>(w)) {
    s->setValue(state);
  } else if (progress_ && w == progress_->bar) {
    progress_->SetValue(state);
  } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
    p->setValue(std::clamp(state, p->minimum(), p->maximum()));
  }
}

void QtScreen::Enable(int gadget, bool enabled) {
  if (QWidget* w = GadgetWidget(gadget)) w->setEnabled(enabled);
}

bool QtScreen::IsEnabled(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  return w && w->isEnabled();
}

void QtScreen::Show(int gadget, bool visible) {
  if (QWidget* w = GadgetWidget(gadget)) w->setVisible(visible);
}

bool QtScreen::IsVisible(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  return w && !w->isHidden();
}

void QtScreen::Focus(int gadget) {
  if (QWidget* w = GadgetWidget(gadget)) w->setFocus(Qt::OtherFocusReason);
}

int QtScreen::FocusedGadget() {
  if (!main_) return -1;
  QWidget* f = QApplication::focusWidget();
  if (!f || f->window() != main_) f = main_->focusWidget();
  return f ? GadgetOf(f) : -1;
}

void QtScreen::SetFont(int gadget, const FontSpec& font) {
  QWidget* w = GadgetWidget(gadget);
  if (!w) return;
  QFont f(ToQt(font.face));
  f.setStyleHint(QFont::AnyStyle);
  f.setPointSize(font.points > 0 ? font.points : QApplication::font().pointSize());
  w->setFont(f);
  // Start-up gives every gadget GeneralFont, the first gadget included; only
  // the content editor and the timestamp get another font later.
  if (gadget == MainGadgets().front().number) ApplyScale(LayoutScale(f));
  // A closed drop-down list is as high as its font needs.
  if (const GadgetSpec* spec = FindGadget(gadget); spec && spec->kind == GadgetKind::ComboBox) Place(w, *spec);
}

void QtScreen::SetFlatLook(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    b->setFlat(true);
  } else if (auto* b = dynamic_cast<SmallButton*>(w)) {
    b->flat = true;
    b->update();
  }
}

void QtScreen::SelectText(int gadget, int from, int to) {
  QWidget* w = GadgetWidget(gadget);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    const int n = static_cast<int>(e->text().size());
    from = std::clamp(from, 0, n);
    to = to < 0 ? n : std::clamp(to, from, n);
    e->setSelection(from, to - from);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    const int n = c.position();
    from = std::clamp(from, 0, n);
    to = to < 0 ? n : std::clamp(to, from, n);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    e->setTextCursor(c);
  }
}

int QtScreen::SelectionStart(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->textCursor().selectionStart();
  return 0;
}

void QtScreen::MarkLink(int gadget, int from, int length) {
  auto* e = qobject_cast<QTextEdit*>(GadgetWidget(gadget));
  if (!e || length <= 0) return;
  QTextCursor c(e->document());
  c.movePosition(QTextCursor::End);
  const int n = c.position();
  if (from < 0 || from >= n) return;
  QTextCharFormat link;
  link.setForeground(QColor(0, 0, 0xEE));
  link.setFontUnderline(true);
  link.setProperty(kLinkMarkProperty, true);  // a double click on it opens the reference
  const bool undo = e->document()->isUndoRedoEnabled();
  e->document()->setUndoRedoEnabled(false);
  c.setPosition(from);
  c.setPosition(std::min(from + length, n), QTextCursor::KeepAnchor);
  c.mergeCharFormat(link);
  e->document()->setUndoRedoEnabled(undo);
}

void QtScreen::ComboClear(int gadget) {
  if (auto* c = qobject_cast<QComboBox*>(GadgetWidget(gadget))) c->clear();
}

void QtScreen::ComboAdd(int gadget, const std::string& text) {
  if (auto* c = qobject_cast<QComboBox*>(GadgetWidget(gadget))) c->addItem(ToQt(text));
}

// ---------------------------------------------------------------------------
// Report lists.

void QtScreen::ListAddColumn(int gadget, const std::string& title, int width) {
  ListState* l = List(gadget);
  if (!l) return;
  l->model->AddColumn(ToQt(title));
  l->widths.push_back(width);
  l->view->header()->resizeSection(l->model->columnCount() - 1, ScaledLength(width, scale_));
}

void QtScreen::ListBeginUpdate(int gadget) {
  ListState* l = List(gadget);
  if (!l || l->depth++ > 0) return;
  l->cleared = false;
  l->savedCurrent = ListCurrentRow(gadget);
  l->savedHighlight = ListSelectedRow(gadget);
  l->pendingHighlight = -2;
  l->pendingScroll = -1;
  l->view->setUpdatesEnabled(false);
  l->model->BeginBulk();
}

void QtScreen::ListEndUpdate(int gadget) {
  ListState* l = List(gadget);
  if (!l || l->depth == 0 || --l->depth > 0) return;
  const int count = l->model->Count();
  l->model->EndBulk();
  l->view->LayoutNow();
  QItemSelectionModel* sel = l->view->selectionModel();
  if (!l->cleared) {
    // Rows only appended: the current and highlighted rows stay.
    if (l->savedCurrent >= 0 && l->savedCurrent < count)
      sel->setCurrentIndex(l->model->index(l->savedCurrent, 0), QItemSelectionModel::NoUpdate);
    if (l->savedHighlight >= 0 && l->savedHighlight < count && l->pendingHighlight == -2)
      l->pendingHighlight = l->savedHighlight;
  }
  l->view->setUpdatesEnabled(true);
  if (l->pendingScroll >= 0) ListScrollRowToTop(gadget, l->pendingScroll);
  if (l->pendingHighlight != -2) ListHighlightRow(gadget, l->pendingHighlight);
  l->pendingScroll = -1;
  l->pendingHighlight = -2;
  l->view->viewport()->update();
}

void QtScreen::ListClear(int gadget) {
  ListState* l = List(gadget);
  if (!l) return;
  l->cleared = true;
  l->pendingHighlight = -2;
  l->pendingScroll = -1;
  l->model->Clear();
  if (!l->model->InBulk()) l->view->selectionModel()->clear();
}

void QtScreen::ListAddRow(int gadget, std::vector<std::string> cells, ListImage image) {
  if (ListState* l = List(gadget)) l->model->Append(std::move(cells), image);
}

int QtScreen::ListCount(int gadget) {
  ListState* l = List(gadget);
  return l ? l->model->Count() : 0;
}

std::string QtScreen::ListCell(int gadget, int row, int column) {
  ListState* l = List(gadget);
  return l ? l->model->Cell(row, column) : std::string();
}

int QtScreen::ListCurrentRow(int gadget) {
  ListState* l = List(gadget);
  if (!l || l->model->InBulk()) return -1;
  const QModelIndex i = l->view->selectionModel()->currentIndex();
  return i.isValid() ? i.row() : -1;
}

int QtScreen::ListSelectedRow(int gadget) {
  ListState* l = List(gadget);
  if (!l) return -1;
  if (l->model->InBulk()) return l->pendingHighlight >= 0 ? l->pendingHighlight : -1;
  const QItemSelection s = l->view->selectionModel()->selection();
  return s.isEmpty() ? -1 : s.first().top();
}

void QtScreen::ListHighlightRow(int gadget, int row) {
  ListState* l = List(gadget);
  if (!l) return;
  if (l->model->InBulk()) {
    l->pendingHighlight = row;
    return;
  }
  QItemSelectionModel* sel = l->view->selectionModel();
  if (row < 0 || row >= l->model->Count()) {
    sel->clearSelection();
    return;
  }
  sel->select(l->model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void QtScreen::ListScrollRowToTop(int gadget, int row) {
  ListState* l = List(gadget);
  if (!l) return;
  if (l->model->InBulk()) {
    l->pendingScroll = row;
    return;
  }
  if (row >= 0 && row < l->model->Count())
    l->view->scrollTo(l->model->index(row, 0), QAbstractItemView::PositionAtTop);
}

void QtScreen::ListSetColours(int gadget, Rgb background, Rgb text) {
  ListState* l = List(gadget);
  if (!l) return;
  QPalette pal = l->view->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    if (background >= 0) {
      pal.setColor(group, QPalette::Base, ToColor(background));
      pal.setColor(group, QPalette::AlternateBase, ToColor(background));
    }
    if (text >= 0 && group != QPalette::Disabled) pal.setColor(group, QPalette::Text, ToColor(text));
  }
  l->view->setPalette(pal);
  l->view->viewport()->update();
}

void QtScreen::ListReorder(int gadget, const std::vector<int>& order) {
  if (ListState* l = List(gadget)) l->model->Reorder(order);
}

void QtScreen::TreeClear(int gadget) {
  if (auto* t = qobject_cast<QTreeWidget*>(GadgetWidget(gadget))) t->clear();
}

// ---------------------------------------------------------------------------
// Menus.

void QtScreen::EnableMenuItem(int item, bool enabled) {
  auto [a, b] = actions_.equal_range(item);
  for (auto it = a; it != b; ++it) it->second->setEnabled(enabled);
}

bool QtScreen::IsMenuItemEnabled(int item) {
  QAction* a = MenuAction(item);
  return a && a->isEnabled();
}

void QtScreen::SetMenuCheck(int item, bool checked) {
  auto [a, b] = actions_.equal_range(item);
  for (auto it = a; it != b; ++it) {
    it->second->setCheckable(true);
    it->second->setChecked(checked);
  }
}

bool QtScreen::IsMenuChecked(int item) {
  QAction* a = MenuAction(item);
  return a && a->isChecked();
}

void QtScreen::ShowPopupMenu(int menu) {
  QMenu* m = PopupMenu(menu);
  if (!m) return;
  m->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------
// Modal pieces.

int QtScreen::DisplayMessage(const std::string& caption, const std::string& text, int flags) {
  return MessageBox(caption, ToQt(text), flags);
}

int QtScreen::DisplayMessageUtf8(const std::string& caption, const std::string& utf8Text, int flags) {
  return MessageBox(caption, QString::fromUtf8(utf8Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), flags);
}

int QtScreen::MessageBox(const std::string& caption, const QString& text, int flags) {
  ModalScope modal(*this);
  QMessageBox box(DialogParent());
  box.setWindowTitle(ToQt(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  KeepLinesUnwrapped(box);
  const int icon = flags & 0x70;
  box.setIcon(icon == MbIconWarning ? QMessageBox::Warning
              : icon == MbIconInformation ? QMessageBox::Information
              : icon == MbIconQuestion ? QMessageBox::Question
              : QMessageBox::NoIcon);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if ((flags & 0x0F) == MbOkCancel) cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel ? cancel : ok);
  box.exec();
  return cancel && box.clickedButton() == cancel ? ResultCancel : ResultOk;
}

std::string QtScreen::InputRequester(const std::string& title, const std::string& prompt,
                                     const std::string& defaultText) {
  ModalScope modal(*this);
  QDialog dlg(DialogParent(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dlg.setObjectName("InputRequester");
  dlg.setWindowTitle(ToQt(title));
  dlg.setFont(QApplication::font());
  // Outer 300 x 130 with the usual frame: caption bar and borders take the rest.
  dlg.setFixedSize(294, 101);
  auto* label = new QLabel(ToQt(prompt), &dlg);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(10, 10, 280, 22);
  auto* entry = new QLineEdit(ToQt(defaultText), &dlg);
  entry->setObjectName("InputEntry");
  entry->setMaxLength(9999);
  entry->setGeometry(10, 32, 275, 21);
  entry->end(false);
  auto* ok = new QPushButton(QStringLiteral("Ok"), &dlg);
  ok->setObjectName("InputOk");
  ok->setGeometry(110, 67, 80, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    dlg.move(g.width() / 2 - 150, g.height() / 2 - 65);
  }
  entry->setFocus();
  if (dlg.exec() != QDialog::Accepted) return {};
  return FromQt(entry->text());
}

bool QtScreen::ChooseFont(FontSpec& font) {
  ModalScope modal(*this);
  // The chooser lists the faces that draw, so it opens on the one that draws
  // this font: changing only the size must not change the face.
  const QString drawn = ResolvedFace(ToQt(font.face));
  QFont initial(drawn);
  initial.setPointSize(font.points > 0 ? font.points : QApplication::font().pointSize());
  QFontDialog chooser(initial, DialogParent());
  chooser.setObjectName("FontChooser");
  chooser.setOption(QFontDialog::DontUseNativeDialog);  // the toolkit's own, in German
  if (chooser.exec() != QDialog::Accepted) return false;
  const QFont chosen = chooser.selectedFont();
  // An unchanged face keeps its stored name ("Courier New", not its stand-in).
  if (chosen.family() != drawn) font.face = FromQt(chosen.family());
  font.points = chosen.pointSize() > 0 ? chosen.pointSize() : static_cast<int>(chosen.pointSizeF());
  return true;
}

std::string QtScreen::OpenFileRequester(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern) {
  ModalScope modal(*this);
  // A path goes back as the file system spells it, not as Windows-1252 text.
  return QFile::encodeName(
             QFileDialog::getOpenFileName(DialogParent(), ToQt(title), ToQt(defaultFile), QtFileFilter(pattern)))
      .toStdString();
}

std::string QtScreen::SaveFileRequester(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern) {
  ModalScope modal(*this);
  return QFile::encodeName(
             QFileDialog::getSaveFileName(DialogParent(), ToQt(title), ToQt(defaultFile), QtFileFilter(pattern)))
      .toStdString();
}

IdFormatChoice QtScreen::RunIdFormatDialog(const std::function<std::string(int)>& sample) {
  ModalScope modal(*this);
  QDialog dlg(DialogParent(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dlg.setObjectName("IdFormatDialog");
  dlg.setWindowTitle(QStringLiteral("ID Formatierung"));
  if (main_) dlg.setFont(main_->font());
  dlg.setFixedSize(200, 125);
  dlg.move(262, 230);
  auto* label = new QLabel(QStringLiteral("Format: XYZ-001"), &dlg);
  label->setObjectName("FormatSample");
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setGeometry(10, 10, 180, 20);
  auto* slider = new QSlider(Qt::Horizontal, &dlg);
  slider->setObjectName("DigitsSlider");
  slider->setRange(2, 5);
  slider->setValue(3);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setPageStep(1);
  slider->setGeometry(10, 40, 180, 22);
  auto* box = new QCheckBox(QStringLiteral("Neue ID-Nummern generieren"), &dlg);
  box->setObjectName("NewNumbersBox");
  // Centred; a caption wider than the table's 180 pixels may use the margins,
  // and a narrower cut of the face when even they are not enough.
  for (int stretch : {QFont::SemiCondensed, QFont::Condensed}) {
    if (box->sizeHint().width() <= 196) break;
    QFont f = box->font();
    f.setStretch(stretch);
    box->setFont(f);
  }
  const int boxWidth = std::min(196, box->sizeHint().width());
  box->setGeometry(std::min(10, (200 - boxWidth) / 2) + std::max(0, (180 - boxWidth) / 2), 70, boxWidth, 20);
  auto* start = new QPushButton(QStringLiteral("Formatierung starten"), &dlg);
  start->setObjectName("StartFormattingButton");
  start->setAutoDefault(false);
  start->setGeometry(10, 95, 180, 25);
  connect(start, &QPushButton::clicked, &dlg, &QDialog::accept);
  connect(slider, &QSlider::valueChanged, &dlg, [&](int v) { label->setText(ToQt(sample(v))); });
  Register(DigitsSlider, slider);
  Register(FormatSample, label);
  Register(NewNumbersBox, box);
  Register(StartFormattingButton, start);
  const bool started = dlg.exec() == QDialog::Accepted;
  IdFormatChoice choice{started, slider->value(), box->isChecked()};
  for (int g : {DigitsSlider, FormatSample, NewNumbersBox, StartFormattingButton}) Unregister(g);
  return choice;
}

void QtScreen::OpenProgressWindow(const std::string& title, int steps) {
  if (progress_) CloseProgressWindow(ProgressWindowId, false);
  progress_ = std::make_unique<ProgressWindow>();
  progress_->frame->setTitle(ToQt(title));
  progress_->SetSteps(steps);
  Register(ProgressFrame, progress_->frame);
  Register(ProgressTextGadget, progress_->text);
  Register(ProgressBarGadget, progress_->bar);
  Register(ProgressCloseButton, progress_->button);
  QRect over = main_ && main_->isVisible() ? main_->frameGeometry()
               : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 800, 600);
  progress_->move(over.center() - QPoint(150, 70));
  progress_->show();
  progress_->raise();
  progress_->activateWindow();
  if (main_) main_->setEnabled(false);
  PumpEvents();
}

void QtScreen::SetProgressText(const std::string& text) {
  if (progress_) progress_->text->setText(ToQt(text));
}

void QtScreen::SetProgressBar(int value) {
  if (progress_) progress_->SetValue(value);
}

void QtScreen::CloseProgressWindow(int window, bool wait) {
  if (window == ProgressWindowId && progress_) {
    if (wait) {
      ModalScope modal(*this);
      QEventLoop loop;
      progress_->button->setEnabled(true);
      progress_->button->setDefault(true);
      progress_->button->setFocus();
      connect(progress_->button, &QPushButton::clicked, &loop, &QEventLoop::quit);
      loop.exec();
    }
    for (int g : {ProgressFrame, ProgressTextGadget, ProgressBarGadget, ProgressCloseButton}) Unregister(g);
    progress_->closable = true;
    progress_->close();
    progress_.reset();
  }
  if (main_) {
    main_->setEnabled(true);
    if (main_->isVisible()) main_->activateWindow();
  }
}

void QtScreen::PumpEvents() {
  ModalScope modal(*this);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// ---------------------------------------------------------------------------
// Record sheet viewer (window 2).

void QtScreen::RunSheetViewer(const std::string& caption, const std::string& text, const FontSpec& font) {
  ModalScope modal(*this);
  SheetViewer viewer(caption, text, font);
  Register(ViewerText, viewer.Text());
  Register(ViewerPrintButton, viewer.PrintButton());
  viewer.Run();
  for (int g : {ViewerText, ViewerPrintButton}) Unregister(g);
}

// ---------------------------------------------------------------------------
// Events.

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
    const int gadget = GadgetOf(w);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (ListState* l = List(gadget)) {
        if (l->view->selectionModel()->currentIndex().isValid()) Post({EventKind::Gadget, gadget, DoubleClick, {}});
      } else {
        Post({EventKind::Key, KeyEnter, 0, {}});
      }
    } else if (key->key() == Qt::Key_Minus && !(key->modifiers() & Qt::KeypadModifier)) {
      // Queued: the field inserts the minus first, the program sees it after.
      Post({EventKind::Key, KeyMinus, 0, {}});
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
    Post({EventKind::RightRelease, 0, 0, {}});
    return false;
  }
  if (type == QEvent::MouseButtonDblClick) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() != Qt::LeftButton) return false;
    for (int g : {SourcesEditor, ContentEditor}) {
      auto* e = qobject_cast<QTextEdit*>(GadgetWidget(g));
      if (!e || watched != e->viewport()) continue;
      const QString link = LinkAt(e, m->position().toPoint());
      if (!link.isEmpty()) Post({EventKind::LinkActivated, 0, 0, FromQt(link)});
    }
    return false;
  }
  return false;
}

}  // namespace lorvik
