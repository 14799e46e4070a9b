/*
 * Builds the versions window from the given entries and runs it modally. The constructor fills a
 * flat tree list with one top-level item per entry, in the entries' order, so an item's row is the
 * entry's index. Moving the current item calls ShowVersion, which puts that entry's sheet into the
 * read-only text and marks its changed lines. The load button records the current row and accepts.
 * Close, Escape and the close box reject and leave the choice at -1. RunVersionWindow registers
 * the four widgets with the screen while the dialog runs and returns the choice.
 */
#include "ui/qt/VersionWindow.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>

#include "context/Window.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"
#include "ui/qt/SheetViewer.h"

namespace lorvik {
using namespace lorvik::qt;

namespace {
constexpr int kDrawnWidth = 800, kDrawnHeight = 400;
// The widths of the list's columns as drawn ("Ersetzt am", "Anlass", "Titel", "Größe").
constexpr int kColumnWidths[] = {115, 100, 80, 70};
// A changed line: the pale yellow a marker pen leaves.
const QColor kChangedLine(0xFF, 0xF0, 0x9C);
}  // namespace

// versions_ keeps only a reference, so the entries must outlive the window; in RunVersionWindow
// they are the caller's argument, which does.
VersionWindow::VersionWindow(QWidget* parent, const std::string& caption, const std::vector<std::string>& columns,
                             const std::vector<VersionEntry>& versions, const FontChoice& sheetFont,
                             const QFont& generalFont)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), versions_(versions) {
  setObjectName("VersionWindow");
  setWindowTitle(ToQt(caption));
  const DrawnLayout layout(this, generalFont);
  layout.FixSize(kDrawnWidth, kDrawnHeight);

  list_ = new QTreeWidget(this);
  list_->setObjectName("VersionList");
  list_->setAccessibleName(QStringLiteral("Fassungen"));
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList headers;
  for (const std::string& c : columns) headers << ToQt(c);
  list_->setHeaderLabels(headers);
  list_->header()->setStretchLastSection(false);
  // Only as many columns get a drawn width as both the given headers and the four drawn widths
  // allow; any further column keeps the list's default width.
  for (int c = 0; c < static_cast<int>(columns.size()) && c < static_cast<int>(std::size(kColumnWidths)); ++c)
    list_->setColumnWidth(c, layout.Length(kColumnWidths[c]));
  for (const VersionEntry& v : versions) {
    QStringList cells;
    for (const std::string& cell : v.cells) cells << ToQt(cell);
    auto* item = new QTreeWidgetItem(cells);
    // Column 2 is the title, which its 80 drawn pixels may cut, so the whole title is also its
    // tooltip; value() gives an empty string for a row with fewer cells.
    item->setToolTip(2, cells.value(2));
    list_->addTopLevelItem(item);
  }
  layout.Place(list_, 10, 10, 370, 345);

  sheet_ = new QPlainTextEdit(this);
  sheet_->setObjectName("VersionSheet");
  sheet_->setAccessibleName(QStringLiteral("Fassung"));
  sheet_->setReadOnly(true);
  sheet_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  sheet_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  SetSheetFont(sheet_, sheetFont);  // as the viewer shows a record
  layout.Place(sheet_, 390, 10, 400, 345);

  load_ = new QPushButton(QStringLiteral("In den Editor laden"), this);
  load_->setObjectName("LoadVersionButton");
  layout.Place(load_, 480, 365, 150, 25);
  close_ = new QPushButton(QStringLiteral("Schlie\u00DFen"), this);
  close_->setObjectName("CloseVersionsButton");
  layout.Place(close_, 640, 365, 150, 25);
  close_->setAutoDefault(false);
  // With Close not auto-default, Enter in the list loads the current version rather than closing.
  load_->setDefault(true);

  connect(list_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* now) { ShowVersion(now ? list_->indexOfTopLevelItem(now) : -1); });
  connect(load_, &QPushButton::clicked, this, [this] {
    chosen_ = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    if (chosen_ >= 0) accept();
  });
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  // The signal is already connected, so picking the first item here also fills the sheet; with no
  // versions the load button stays disabled and chosen_ stays -1.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  load_->setEnabled(list_->topLevelItemCount() > 0);
  list_->setFocus();
}

void VersionWindow::ShowVersion(int row) {
  // A row of -1 (no current item) or one past the entries empties the sheet, and with it its
  // marks.
  if (row < 0 || row >= static_cast<int>(versions_.size())) {
    sheet_->clear();
    return;
  }
  const VersionEntry& v = versions_[static_cast<size_t>(row)];
  sheet_->setPlainText(ToQt(v.sheet));
  QList<QTextEdit::ExtraSelection> marks;
  for (int line : v.changedLines) {
    // changedLines are 0-based line (block) numbers; a number past the sheet's last line gives an
    // invalid block and is skipped.
    const QTextBlock block = sheet_->document()->findBlockByNumber(line);
    if (!block.isValid()) continue;
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(block);
    mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    mark.format.setBackground(kChangedLine);
    // FullWidthSelection paints the line across the whole width, not only under its text.
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    marks << mark;
  }
  // Set after the new text, because the marks' cursors point into the document that setPlainText
  // just filled; an empty list clears the previous version's marks.
  sheet_->setExtraSelections(marks);
}

int QtScreen::RunVersionWindow(const std::string& caption, const std::vector<std::string>& columns,
                               const std::vector<VersionEntry>& versions, const FontChoice& sheetFont) {
  ModalScope modal(*this);
  VersionWindow window(DialogParent(), caption, columns, versions, sheetFont, generalFont_);
  Register(VersionList, window.List());
  Register(VersionSheet, window.Sheet());
  Register(LoadVersionButton, window.LoadButton());
  Register(CloseVersionsButton, window.CloseButton());
  window.exec();
  // Unregistered once exec has returned, while the window and its widgets still exist.
  for (int g : {VersionList, VersionSheet, LoadVersionButton, CloseVersionsButton}) Unregister(g);
  return window.Chosen();
}

}  // namespace lorvik
