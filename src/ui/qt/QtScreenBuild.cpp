// Building the main window from the gadget and menu tables.
#include "ui/qt/QtWidgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTreeWidget>

#include "ui/qt/EditorLinks.h"
#include "ui/qt/GroupBoxStyle.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/Pictures.h"

namespace lorvik {
using namespace lorvik::qt;

// Creates the frame and its fixed-size client area, builds every gadget of MainGadgets() on that
// client, adds the menus, applies keyboard access and chains the tab order. Gadgets are registered
// by number inside BuildGadget, so the GadgetWidget lookups in the tab-order loop depend on the
// first loop having run.
void QtScreen::BuildMainWindow(const std::string& caption) {
  auto* frame = new MainFrame;
  main_ = frame;
  // Closing the frame is turned into a queued Close event for the program's loop.
  frame->onClose = [this] { Post({EventKind::Close, 0, PlainClick, {}}); };
  frame->setObjectName("MainWindow");
  frame->setWindowTitle(ToQt(caption));
  frame->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // GeneralFont's defaults until the program gives each gadget its font.
  frame->setFont(DrawnFont());

  auto* client = new QWidget(frame);
  client->setObjectName("ClientArea");
  // The size set here is unscaled; ApplyScale later resets it through ScaledLength with the
  // current scale.
  client->setFixedSize(kMainClientWidth, kMainClientHeight);
  frame->setCentralWidget(client);

  // Every gadget gets the same parent, so all option buttons of the main window share one parent
  // and form one exclusive group.
  for (const GadgetRow& gadget : MainGadgets()) BuildGadget(gadget, client);
  BuildMenus();
  // ApplyKeyboardAccess runs only after both the gadgets and the menus exist.
  ApplyKeyboardAccess();

  // Tab order: the table's order, over the gadgets that take the focus.
  QWidget* previous = nullptr;
  for (const GadgetRow& gadget : MainGadgets()) {
    QWidget* w = GadgetWidget(gadget.number);
    // Gadgets without a registered widget, and widgets that never take focus (labels and group
    // boxes by Qt's default), are left out of the chain.
    if (!w || w->focusPolicy() == Qt::NoFocus) continue;
    // Each call links one pair, so table order A, B, C gives Tab from A to B and from B to C.
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }

  // With SetFixedSize the window follows its size hint and cannot be resized by the user;
  // adjustSize applies that now.
  frame->layout()->setSizeConstraint(QLayout::SetFixedSize);
  frame->adjustSize();
}

// Picks the builder by kind, then names, places and registers the widget under the gadget's
// number. Picture buttons and push buttons share one builder, which decides by the picture field
// and the size.
void QtScreen::BuildGadget(const GadgetRow& gadget, QWidget* parent) {
  QWidget* w = nullptr;
  switch (gadget.kind) {
    case GadgetKind::GroupBox: w = BuildGroupBox(gadget, parent); break;
    case GadgetKind::Label: w = BuildLabel(gadget, parent); break;
    case GadgetKind::Tree: w = BuildTree(gadget, parent); break;
    case GadgetKind::List: w = BuildList(gadget, parent); break;
    case GadgetKind::PictureButton:
    case GadgetKind::PushButton: w = BuildButton(gadget, parent); break;
    case GadgetKind::ComboBox: w = BuildComboBox(gadget, parent); break;
    case GadgetKind::TextField: w = BuildTextField(gadget, parent); break;
    case GadgetKind::Option: w = BuildOption(gadget, parent); break;
    case GadgetKind::RichEditor: w = BuildRichEditor(gadget, parent); break;
  }
  w->setObjectName(QString::fromLatin1(gadget.name));
  Place(w, gadget);
  Register(gadget.number, w);
}

// One builder per kind of gadget: the widget with its look and the events it sends.

QWidget* QtScreen::BuildGroupBox(const GadgetRow& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  auto* g = new QGroupBox(caption, parent);
  g->setStyle(TitleOnFrameStyle());
  return g;
}

QWidget* QtScreen::BuildLabel(const GadgetRow& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  auto* l = new QLabel(caption, parent);
  // PlainText stops Qt from guessing that a caption containing tags is rich text.
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

// Builds a headerless tree that reports double clicks and right clicks as gadget events and any
// change of the current item through PostOther. It starts hidden.
QWidget* QtScreen::BuildTree(const GadgetRow& gadget, QWidget* parent) {
  const int number = gadget.number;
  auto* t = new QTreeWidget(parent);
  t->setHeaderHidden(true);
  t->setRootIsDecorated(true);
  t->setItemsExpandable(true);
  t->setDragEnabled(false);
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette pal = t->palette();
  // The inactive highlight copies the active one, so the selection stays clearly marked after the
  // focus leaves the tree.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
               pal.color(QPalette::Active, QPalette::HighlightedText));
  t->setPalette(pal);
  connect(t, &QTreeWidget::itemDoubleClicked, this, [this, number] { Post({EventKind::Gadget, number, DoubleClick, {}}); });
  // The structure view is empty by design, so a right click anywhere in it
  // offers the record popup.
  connect(t, &QTreeWidget::customContextMenuRequested, this, [this, t, number](const QPoint& pos) {
    // The item under the cursor becomes current before the event is posted, so the program sees
    // the clicked item; a click on empty space still posts.
    if (QTreeWidgetItem* item = t->itemAt(pos)) t->setCurrentItem(item);
    Post({EventKind::Gadget, number, RightClick, {}});
  });
  connect(t, &QTreeWidget::currentItemChanged, this, [this] { PostOther(); });
  t->hide();  // the structure view shows it in place of the list
  return t;
}

// Builds the report view with its model, keeps both in lists_ under the gadget number, creates the
// first column from the caption and records its unscaled width.
QWidget* QtScreen::BuildList(const GadgetRow& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  const int number = gadget.number;
  // lists_ owns the ListState, while the view belongs to its Qt parent and the model to the view.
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
  // A second list with the same number would replace the earlier state here.
  lists_[number] = std::move(state);
  // "ID" comes with the list; start-up adds the other columns.
  const auto columns = RecordListColumns();
  m->AddColumn(caption);
  // widths keeps the unscaled value (the first column's width, or 90 when the column table is
  // empty), so ApplyScale always rescales from the table value and never from an already scaled
  // section.
  const int idWidth = !columns.empty() ? columns[0].width : 90;
  lists_[number]->widths = {idWidth};
  h->resizeSection(0, ScaledLength(idWidth, scale_));

  // sectionClicked gives the logical column, so the event keeps naming the same column after the
  // user moves sections.
  connect(h, &QHeaderView::sectionClicked, this,
          [this](int logical) { Post({EventKind::HeaderClick, logical, PlainClick, {}}); });
  connect(v, &QTreeView::doubleClicked, this, [this, number](const QModelIndex& index) {
    if (index.isValid()) Post({EventKind::Gadget, number, DoubleClick, {}});
  });
  connect(v, &QTreeView::customContextMenuRequested, this, [this, v, number](const QPoint& pos) {
    const QModelIndex index = v->indexAt(pos);
    // Unlike the tree, a right click outside any row posts nothing here.
    if (!index.isValid()) return;
    v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    Post({EventKind::Gadget, number, RightClick, {}});
  });
  // Both signals go through PostOther, which queues at most one event at a time, so a single click
  // that changes both yields one event.
  connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { PostOther(); });
  connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { PostOther(); });
  return v;
}

QWidget* QtScreen::BuildButton(const GadgetRow& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  const int number = gadget.number;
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
  // A picture button shows no text. Its caption is kept in a property and as the accessible name,
  // which falls back to the gadget's name when the caption is empty. Without a picture row the
  // icon keeps the button's default size.
  if (gadget.picture != NoPicture) {
    const PictureRow* pic = FindPicture(gadget.picture);
    b->setIcon(PictureIcon(gadget.picture));
    if (pic) b->setIconSize(QSize(pic->width, pic->height));
    b->setProperty("lorvikCaption", caption);
    b->setToolTip(QString());
    b->setAccessibleName(caption.isEmpty() ? QString::fromLatin1(gadget.name) : caption);
  } else {
    b->setText(caption);
  }
  connect(b, &QAbstractButton::clicked, this, [this, number] { Post({EventKind::Gadget, number, PlainClick, {}}); });
  return b;
}

QWidget* QtScreen::BuildComboBox(const GadgetRow& gadget, QWidget* parent) {
  const int number = gadget.number;
  auto* c = new QComboBox(parent);
  c->setEditable(false);
  // activated fires only when the user picks an entry, not when the program sets the index.
  connect(c, &QComboBox::activated, this, [this, number] { Post({EventKind::Gadget, number, PlainClick, {}}); });
  return c;
}

QWidget* QtScreen::BuildTextField(const GadgetRow& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  auto* e = new QLineEdit(caption, parent);
  e->setMaxLength(32767);
  return e;
}

QWidget* QtScreen::BuildOption(const GadgetRow& gadget, QWidget* parent) {
  const QString caption = ToQt(gadget.caption);
  const int number = gadget.number;
  auto* r = new QRadioButton(caption, parent);
  r->setAutoExclusive(true);
  // clicked rather than toggled, so only the user's clicks post an event and not changes made by
  // the program.
  connect(r, &QRadioButton::clicked, this, [this, number] { Post({EventKind::Gadget, number, PlainClick, {}}); });
  return r;
}

QWidget* QtScreen::BuildRichEditor(const GadgetRow& gadget, QWidget* parent) {
  const int number = gadget.number;
  auto* e = new MarkedEditor(parent);
  e->setAcceptRichText(false);
  e->setTabChangesFocus(true);
  e->setLineWrapMode(QTextEdit::WidgetWidth);
  e->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Double clicks on links in these two editors are read by eventFilter on the editor's viewport,
  // not by the highlighter.
  if (number == SourcesEditor || number == ContentEditor) {
    new AddressHighlighter(e->document());  // double clicks reach eventFilter through the application
  }
  if (number == ContentEditor) {
    QPalette pal = e->palette();
    // All three colour groups are set, so the background stays the same when the editor is
    // unfocused or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      pal.setColor(group, QPalette::Base, ToColor(kContentBackground));
    e->setPalette(pal);
    e->setContextMenuPolicy(Qt::NoContextMenu);  // the program shows EditorPopupMenu
  }
  return e;
}
// Scales the table rectangle; a combo box whose scaled height is more than its hint gets only the
// hint's height at the same position and width, since the table height means the open list.
void QtScreen::Place(QWidget* w, const GadgetRow& gadget) const {
  const QRect place = ScaledRect(QRect(gadget.x, gadget.y, gadget.width, gadget.height), scale_);
  // A drop-down list's height is that of its open list; the closed box keeps its own.
  if (gadget.kind == GadgetKind::ComboBox && place.height() > w->sizeHint().height())
    w->setGeometry(place.x(), place.y(), place.width(), w->sizeHint().height());
  else
    w->setGeometry(place);
}

// Does nothing without a main window or when the scale is unchanged (an exact comparison).
// Otherwise it resizes the client, places every gadget again from its table rectangle, resizes
// each recorded list column from its unscaled width and refits the window.
void QtScreen::ApplyScale(double scale) {
  if (!main_ || scale == scale_) return;
  scale_ = scale;
  if (auto* client = main_->findChild<QWidget*>(QStringLiteral("ClientArea")))
    client->setFixedSize(ScaledLength(kMainClientWidth, scale), ScaledLength(kMainClientHeight, scale));
  for (const GadgetRow& gadget : MainGadgets())
    if (QWidget* w = GadgetWidget(gadget.number)) Place(w, gadget);
  // Only the columns listed in widths are resized; any other column keeps its width.
  for (auto& [number, l] : lists_)
    for (qsizetype c = 0; c < l->widths.size(); ++c)
      l->view->header()->resizeSection(static_cast<int>(c), ScaledLength(l->widths[c], scale));
  main_->adjustSize();
}

// The action stores its item number as data. Warnings, PbMode and the numbers from MenuViewer
// through MenuHtml are checkable, which depends on that range being contiguous.
QAction* QtScreen::AddItem(QMenu* menu, int item, const char* text) {
  QAction* a = menu->addAction(ToQt(text));
  a->setData(item);
  if (item == MenuWarnings || item == MenuPbMode || (item >= MenuViewer && item <= MenuHtml)) a->setCheckable(true);
  connect(a, &QAction::triggered, this, [this, item] { Post({EventKind::Menu, item, PlainClick, {}}); });
  actions_.emplace(item, a);
  return a;
}

// Keeps a stack of open menus. MenuBegin discards it and starts a new menu on the bar;
// SubmenuBegin nests under the top; SubmenuEnd pops but never the bottom menu. With no top menu
// given, separators and items before the first MenuBegin are dropped. For example MenuBegin, Item,
// SubmenuBegin, Item, SubmenuEnd, Separator puts the separator back in the bar menu.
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
  // The popup is passed as the top menu, so its entries go into it unless the table itself holds a
  // MenuBegin.
  recordPopup_ = new QMenu(main_);
  recordPopup_->setObjectName("RecordPopupMenu");
  AddMenuEntries(recordPopup_, RecordPopupEntries());
}

void QtScreen::ShowMainWindow() {
  if (!main_) return;
  main_->adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    FitMainWindow(area);
    const QSize size = main_->size();
    // On a 1920 x 1040 area at the origin, QRect::center is (959, 519), so an 800 x 600 window
    // goes to (559, 219). A window 2000 wide would get x = -41, which the clamp raises to 0.
    const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // A window grown beyond the screen for a large font keeps its caption and
    // menu bar on it.
    main_->move(std::max(centred.x(), area.x()), std::max(centred.y(), area.y()));
  }
  main_->show();
  main_->raise();
  main_->activateWindow();
}

void QtScreen::EnableWindow(int window, bool enabled) {
  // Any other id, or a window that does not exist, is ignored.
  if (window == MainWindowId && main_) main_->setEnabled(enabled);
  else if (window == ProgressWindowId && progress_) progress_->setEnabled(enabled);
}

}  // namespace lorvik
