/*
 * Implements QtScreen's lookups and the calls that read and change gadgets and menu items. Widgets
 * are kept by gadget number in gadgets_, as guarded pointers so that a destroyed widget reads as
 * null, and numbers_ maps them back. List gadgets also have a ListState in lists_, and the text
 * and state calls check that first. Get and Set calls choose their behaviour by testing the
 * widget's class in turn, so a subclass must be tested before its base. A menu item can own
 * several actions: enabling and checking change every one of them, and the queries read one.
 */
#include "ui/qt/QtScreen.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>

#include "ui/qt/EditorLinks.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtWidgets.h"

namespace lorvik {
using namespace lorvik::qt;

// Registers the picture resources, filters every application event, and posts an "other" event
// whenever focus moves to a widget in the main window.
QtScreen::QtScreen(EventSink* sink) : sink_(sink), generalFont_(DrawnFont()) {
  InitPictureResources();
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // Focus moving into dialogs or other windows posts nothing.
    if (main_ && now && now->window() == main_) PostOther();
  });
}

QtScreen::~QtScreen() {
  // The application object may already be gone when the screen is destroyed.
  if (qApp) qApp->removeEventFilter(this);
  progress_.reset();
  delete main_;
}

int QtScreen::Run() {
  // When the program has already asked to end, the loop is never entered.
  if (sink_ && sink_->ExitRequested()) return 0;
  return QApplication::exec();
}

QWidget* QtScreen::GadgetWidget(int gadget) const {
  auto it = gadgets_.find(gadget);
  return it == gadgets_.end() ? nullptr : it->second.data();
}

QAction* QtScreen::MenuAction(int item) const {
  auto it = actions_.find(item);
  // Gives one of the item's actions, which is what the IsMenu queries read.
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* QtScreen::PopupMenu(int menu) const {
  // Only the record popup and the editor popup have numbers. The editor popup reads as null once
  // the menu it points to is deleted.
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
  // Walks up the parent chain so that inner widgets, such as an editor's viewport, map to their
  // gadget. The walk stops at the main window and gives -1 when nothing matched.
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
  // Prefers a visible progress window, then an enabled main window.
  if (progress_ && progress_->isVisible()) return progress_.get();
  if (main_ && main_->isEnabled()) return main_;
  return nullptr;  // a disabled owner would disable its dialog too
}

// ---------------------------------------------------------------------------
// Gadget contents.


std::string QtScreen::GetText(int gadget) {
  // A list's text is the first cell of its current row, or empty when there is no current row.
  if (ListState* l = List(gadget)) {
    const int row = ListCurrentRow(gadget);
    return row < 0 ? std::string() : std::string(l->model->Cell(row, 0));
  }
  QWidget* w = GadgetWidget(gadget);
  return w ? FromQt(WidgetText(w)) : std::string();
}

void QtScreen::SetText(int gadget, const std::string& text) {
  QWidget* w = GadgetWidget(gadget);
  // SetText changes nothing on lists or unknown gadgets.
  if (!w || List(gadget)) return;
  const QString t = ToQt(text);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(t);
  } else if (auto* e = dynamic_cast<qt::MarkedEditor*>(w)) {
    e->ReplaceText(t, {});
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    e->setPlainText(t);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(t);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(t);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Text that matches no item leaves the combo box's choice as it was.
    const int i = c->findText(t);
    if (i >= 0) c->setCurrentIndex(i);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // A button that carries a lorvikCaption property gets the new caption in that property, and
    // its text is left alone.
    if (b->property("lorvikCaption").isValid()) b->setProperty("lorvikCaption", t);
    else b->setText(t);
  }
}

std::u32string QtScreen::UnstorableCharacters(int gadget) {
  std::u32string out;
  // The converted text is dropped; only what FromQt puts into out is returned.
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
    // Gives the top-level row of the current item only while it is selected, otherwise -1. A child
    // item also gives -1.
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
    // A state out of range becomes -1, which means no current item.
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
  // Reads the gadget's own hidden flag, so a gadget of a window not yet shown still counts as
  // visible.
  return w && !w->isHidden();
}

void QtScreen::Focus(int gadget) {
  if (QWidget* w = GadgetWidget(gadget)) w->setFocus(Qt::OtherFocusReason);
}

int QtScreen::FocusedGadget() {
  if (!main_) return -1;
  QWidget* f = QApplication::focusWidget();
  // When focus is in another window or nowhere, the main window's last focused widget is used.
  if (!f || f->window() != main_) f = main_->focusWidget();
  return f ? GadgetOf(f) : -1;
}

void QtScreen::SetFont(int gadget, const FontChoice& font) {
  QWidget* w = GadgetWidget(gadget);
  if (!w) return;
  QFont f(ToQt(font.face));
  f.setStyleHint(QFont::AnyStyle);
  // A size of 0 or less takes the application font's point size.
  f.setPointSize(font.points > 0 ? font.points : QApplication::font().pointSize());
  w->setFont(f);
  // Start-up gives every gadget GeneralFont, the first gadget included; only
  // the content editor and the timestamp get another font later.
  if (gadget == MainGadgets().front().number) {
    // The first gadget's font becomes the general font, and the layout scale is worked out again
    // from it.
    generalFont_ = f;
    ApplyScale(LayoutScale(f));
  }
  // A closed drop-down list is as high as its font needs.
  if (const GadgetRow* g = FindGadget(gadget); g && g->kind == GadgetKind::ComboBox) Place(w, *g);
}

void QtScreen::SetFlatLook(int gadget) {
  QWidget* w = GadgetWidget(gadget);
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    b->setFlat(true);
  } else if (auto* b = dynamic_cast<SmallButton*>(w)) {
    // The flag change shows only after a repaint, so one is requested.
    b->flat = true;
    b->update();
  }
}

void QtScreen::SelectText(int gadget, int from, int to) {
  QWidget* w = GadgetWidget(gadget);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    const int n = static_cast<int>(e->text().size());
    // Both ends are clamped to the text, and a negative end means the end of the text. With 10
    // characters, from 12 and to 3 become an empty selection at 10.
    from = std::clamp(from, 0, n);
    to = to < 0 ? n : std::clamp(to, from, n);
    e->setSelection(from, to - from);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    QTextCursor c(e->document());
    // The cursor position at the document's end gives the text length.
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
  // Without a selection, a line edit reports its caret position.
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->textCursor().selectionStart();
  return 0;
}

void QtScreen::SetLinkedText(int gadget, const std::string& text, const std::vector<TextSpan>& links) {
  if (auto* e = dynamic_cast<qt::MarkedEditor*>(GadgetWidget(gadget))) {
    std::vector<qt::MarkRange> marks;
    marks.reserve(links.size());
    // Each span becomes the range [from, from + length).
    for (const TextSpan& sp : links) marks.push_back({sp.from, sp.from + sp.length});
    e->ReplaceText(ToQt(text), marks);
  } else
    SetText(gadget, text);
}

void QtScreen::ComboClear(int gadget) {
  if (auto* c = qobject_cast<QComboBox*>(GadgetWidget(gadget))) c->clear();
}

void QtScreen::ComboAdd(int gadget, const std::string& text) {
  if (auto* c = qobject_cast<QComboBox*>(GadgetWidget(gadget))) c->addItem(ToQt(text));
}

// ---------------------------------------------------------------------------
// Menus.

void QtScreen::EnableMenuItem(int item, bool enabled) {
  // Every action made for the item changes, for example the same command in two menus.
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
    // An action becomes checkable the first time a check is set on it.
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
  // The menu opens at the mouse pointer, and popup returns at once without waiting for a choice.
  m->popup(QCursor::pos());
}

}  // namespace lorvik
