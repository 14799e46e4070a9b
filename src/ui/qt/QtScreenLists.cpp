// The report lists and the tree: rows, highlight, scrolling, colours, order.
#include "ui/qt/QtWidgets.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include "ui/qt/LayoutScale.h"

namespace lorvik {
using namespace lorvik::qt;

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

void QtScreen::ListAddRow(int gadget, std::span<const std::string_view> cells, ListImage image) {
  if (ListState* l = List(gadget)) l->model->Append(cells, image);
}

void QtScreen::ListSetRow(int gadget, int row, std::span<const std::string_view> cells, ListImage image) {
  if (ListState* l = List(gadget)) l->model->SetRow(row, cells, image);
}

void QtScreen::ListClearMarks(int gadget) {
  ListState* l = List(gadget);
  if (!l) return;
  if (l->model->InBulk()) {
    // What the end of the update would bring back is gone as well.
    l->savedCurrent = l->savedHighlight = -1;
    l->pendingHighlight = -2;
    return;
  }
  l->view->selectionModel()->clear();
}

int QtScreen::ListCount(int gadget) {
  ListState* l = List(gadget);
  return l ? l->model->Count() : 0;
}

std::string QtScreen::ListCell(int gadget, int row, int column) {
  return std::string(ListCellView(gadget, row, column));
}

std::string_view QtScreen::ListCellView(int gadget, int row, int column) {
  ListState* l = List(gadget);
  return l ? l->model->Cell(row, column) : std::string_view();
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

void QtScreen::ListSetCurrentRow(int gadget, int row) {
  ListState* l = List(gadget);
  if (!l || l->model->InBulk() || row < 0 || row >= l->model->Count()) return;
  l->view->selectionModel()->setCurrentIndex(l->model->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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

}  // namespace lorvik
