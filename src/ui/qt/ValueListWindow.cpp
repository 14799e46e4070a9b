// The value-list window (window 3): the stored values of a field, an entry
// field for a value of one's own, and the accept button.
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTableView>

#include "ui/qt/LayoutScale.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"

namespace lorvik {
using namespace lorvik::qt;

namespace {
constexpr int kDrawnWidth = 200, kDrawnHeight = 250;

// The program places the window for its drawn size: its right edge beside the
// cursor, its top just above it, inside the work area. A grown window keeps
// that right edge and top and stays inside the work area the same way.
QPoint GrownPlace(QPoint drawn, QSize grown, const ScreenRect& area) {
  if (grown == QSize(kDrawnWidth, kDrawnHeight)) return drawn;
  int x = drawn.x() - (grown.width() - kDrawnWidth), y = drawn.y();
  if (x + grown.width() > area.right) x = area.right - grown.width() - 10;
  if (x < area.left) x = area.left + 10;
  if (y + grown.height() > area.bottom) y = area.bottom - grown.height() - 10;
  if (y < area.top) y = area.top + 10;
  return {x, y};
}
// The values, with a value wider than the list's column shown whole as its
// tooltip.
class ValueListModel : public QStringListModel {
 public:
  ValueListModel(const QStringList& rows, const QFontMetrics& metrics, int columnWidth, QObject* parent)
      : QStringListModel(rows, parent), metrics_(metrics), room_(columnWidth - 8) {}

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::ToolTipRole) return QStringListModel::data(index, role);
    const QString text = QStringListModel::data(index, Qt::DisplayRole).toString();
    return metrics_.horizontalAdvance(text) > room_ ? QVariant(text) : QVariant();
  }

 private:
  QFontMetrics metrics_;
  int room_;  // the column less the cell's margins
};
}  // namespace

ScreenPoint QtScreen::CursorPosition() {
  const QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

ScreenRect QtScreen::DesktopWorkArea() {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0, 1024, 768};
  const QRect a = screen->availableGeometry();
  return {a.x(), a.y(), a.x() + a.width(), a.y() + a.height()};  // right and bottom exclusive
}

ValueListAnswer QtScreen::RunValueListWindow(const std::string& title, const std::vector<std::string>& values, int x,
                                             int y) {
  ModalScope modal(*this);
  QDialog dlg(DialogParent(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dlg.setObjectName("ValueListWindow");
  dlg.setWindowTitle(ToQt(title));
  const DrawnLayout layout(&dlg, generalFont_);
  layout.FixSize(kDrawnWidth, kDrawnHeight);

  QStringList rows;
  rows.reserve(static_cast<qsizetype>(values.size()));
  for (const std::string& v : values) rows << ToQt(v);
  auto* list = new QTableView(&dlg);
  list->setObjectName("ValueListView");
  const int columnWidth = layout.Length(400);
  list->setModel(new ValueListModel(rows, list->fontMetrics(), columnWidth, &dlg));
  list->horizontalHeader()->hide();
  list->verticalHeader()->hide();
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
  list->setColumnWidth(0, columnWidth);
  // The one column is wider than the window: per item, its scroll bar would
  // have no range at all.
  list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setShowGrid(true);
  list->setWordWrap(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setTabKeyNavigation(false);
  layout.Place(list, 0, 0, 200, 197);

  auto* entry = new QLineEdit(&dlg);
  entry->setObjectName("ValueEntryField");
  layout.Place(entry, 0, 198, 200, 23);
  auto* accept = new QPushButton(QStringLiteral("\u00DCbernehmen"), &dlg);
  accept->setObjectName("AcceptButton");
  layout.Place(accept, 0, 224, 200, 25);
  accept->setDefault(true);  // Enter accepts, in the list as in the entry field
  connect(accept, &QPushButton::clicked, &dlg, &QDialog::accept);
  // The current row is always the selected one: a list entered by the keyboard
  // shows the row that Enter would take.
  connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list, [list](const QModelIndex& now) {
    if (now.isValid() && !list->selectionModel()->isSelected(now))
      list->selectionModel()->select(now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  connect(list, &QTableView::doubleClicked, &dlg, [&](const QModelIndex& index) {
    if (index.isValid()) dlg.accept();
  });

  Register(ValueListView, list);
  Register(ValueEntryField, entry);
  Register(AcceptButton, accept);
  dlg.move(GrownPlace(QPoint(x, y), dlg.size(), DesktopWorkArea()));
  entry->setFocus();
  ValueListAnswer answer;
  answer.accepted = dlg.exec() == QDialog::Accepted;
  answer.entry = FromQt(entry->text());
  const QModelIndex current = list->selectionModel()->currentIndex();
  answer.currentRow = current.isValid() ? current.row() : -1;
  for (int g : {ValueListView, ValueEntryField, AcceptButton}) Unregister(g);
  return answer;
}

}  // namespace lorvik
