// The record sheet viewer (window 2) on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/SheetViewer.h"

namespace lorvik::test {
namespace {

// Holds what the modal callback reads from the open viewer, so the checks can run after
// RunSheetViewer returns. readOnly and registered start false, so a callback that never ran fails
// those checks.
struct Seen {
  QString caption, text, family;
  QRect textRect, buttonRect, resizedText, resizedButton;
  QSize client;
  bool readOnly = false, printEnabled = true, registered = false;
};

// RunSheetViewer blocks until the viewer closes, so every reading is taken inside the WhenModal
// callback, which ends the loop with Escape. After it returns, the text gadget number must map to
// no widget again.
TEST(SheetViewerTest, OpensAt600By500LaysOutOnResizeAndClosesOnEscape) {
  RecordingSink sink;
  QtScreen screen(&sink);
  screen.BuildMainWindow("Lorvik (Merkwerk-Datenbank) v0.9f");
  Seen seen;
  WhenModal([&](QWidget* w) {
    auto* viewer = dynamic_cast<SheetViewer*>(w);
    ASSERT_NE(viewer, nullptr);
    // Settle runs before any geometry is read and again after the resize, so each reading follows
    // those events.
    Settle();
    seen.caption = viewer->windowTitle();
    seen.client = viewer->size();
    seen.text = viewer->Text()->toPlainText();
    seen.family = viewer->Text()->font().family();
    seen.readOnly = viewer->Text()->isReadOnly();
    seen.printEnabled = viewer->PrintButton()->isEnabled();
    seen.textRect = viewer->Text()->geometry();
    seen.buttonRect = viewer->PrintButton()->geometry();
    // Compares pointers, so both gadget numbers must resolve to exactly these two child widgets
    // while the viewer is open.
    seen.registered = screen.GadgetWidget(ViewerText) == viewer->Text() &&
                      screen.GadgetWidget(ViewerPrintButton) == viewer->PrintButton();
    viewer->resize(800, 600);
    Settle();
    seen.resizedText = viewer->Text()->geometry();
    seen.resizedButton = viewer->PrintButton()->geometry();
    // Escape on the text gadget closes the viewer and ends the modal loop that RunSheetViewer is
    // waiting in.
    SendKey(viewer->Text(), Qt::Key_Escape);
  });
  // The CRLF line ends are expected back as single newlines, and the one non-ASCII byte as U+00E4.
  screen.RunSheetViewer("Lorvik Viewer: 2003-001", "Zeile 1\r\nZeile \xE4", {"Courier New", 10});
  EXPECT_EQ(seen.caption, QStringLiteral("Lorvik Viewer: 2003-001"));
  EXPECT_EQ(seen.client, QSize(600, 500));
  EXPECT_EQ(seen.text, QStringLiteral("Zeile 1\nZeile \u00E4"));
  EXPECT_TRUE(seen.readOnly);
  EXPECT_TRUE(seen.printEnabled);  // it prints through the print dialog
  EXPECT_TRUE(seen.registered);
  // The layout keeps a 5-pixel margin, makes the text height the client height less 40, and puts
  // the 25-pixel button 30 above the bottom. At 600 x 500 that gives 590 wide, 460 high and a
  // button top of 470. At 800 x 600 it gives 790, 560 and 570.
  EXPECT_EQ(seen.textRect, QRect(5, 5, 590, 460));
  EXPECT_EQ(seen.buttonRect, QRect(5, 470, 590, 25));  // the first layout already widens it
  EXPECT_EQ(seen.resizedText, QRect(5, 5, 790, 560));
  EXPECT_EQ(seen.resizedButton, QRect(5, 570, 790, 25));
  EXPECT_EQ(screen.GadgetWidget(ViewerText), nullptr);
}

// A sheet with a title longer than any page is wide, so that wrapping shows.
const char* const kSheet =
    "Lorvik Datenbank Ausdruck\r\n\r\nID:\t2003-001\r\nTitel:\tDer Name der Rose\r\n"
    "Inhalt:\tEin sehr langer Absatz, der weit \xFC" "ber jede Zeile hinausgeht, damit der Betrachter ihn "
    "umbrechen muss und der Ausdruck ihn ebenso auf mehrere Zeilen verteilt, ohne Text zu verlieren: Ende.\r\n";

// The inner WhenModal handler is armed before the click, so it runs inside the print dialog's own
// modal loop. It closes the dialog and then sends Escape to the viewer, so both loops end and
// RunSheetViewer returns.
TEST(SheetViewerTest, LongLinesWrapAndThePrintButtonOpensThePrintDialog) {
  RecordingSink sink;
  QtScreen screen(&sink);
  screen.BuildMainWindow("Lorvik");
  bool wraps = false, horizontalBar = true;
  QString dialogKind, name;
  WhenModal([&](QWidget* w) {
    auto* viewer = dynamic_cast<SheetViewer*>(w);
    ASSERT_NE(viewer, nullptr);
    Settle();
    // kSheet's long paragraph only fits if the text wraps at the widget's width. With that wrap
    // mode, no horizontal scroll bar is expected.
    wraps = viewer->Text()->lineWrapMode() == QPlainTextEdit::WidgetWidth;
    horizontalBar = viewer->Text()->horizontalScrollBar()->isVisible();
    name = QAccessible::queryAccessibleInterface(viewer->Text())->text(QAccessible::Name);
    // viewer is copied into the inner handler because it is a local of the outer lambda.
    WhenModal([&, viewer](QWidget* dialog) {
      dialogKind = dialog->metaObject()->className();
      dialog->close();
      SendKey(viewer->Text(), Qt::Key_Escape);
    });
    // The click opens the print dialog modally, and the inner handler above then records its class
    // name.
    viewer->PrintButton()->click();
  });
  screen.RunSheetViewer("Lorvik Viewer: 2003-001", kSheet, {"Courier New", 10});
  EXPECT_TRUE(wraps);
  EXPECT_FALSE(horizontalBar);
  EXPECT_EQ(dialogKind, QStringLiteral("QPrintDialog"));
  EXPECT_EQ(name, QStringLiteral("Datenblatt"));  // what a screen reader calls the sheet
}

// Prints straight onto a PDF printer through PrintOn, with no dialog and no QtScreen. The test
// extracts the text again with pdftotext and is skipped when that tool cannot be found.
TEST(SheetViewerTest, PrintingToAPdfFileKeepsTheWholeSheet) {
  const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
  SheetViewer viewer("Lorvik Viewer: 2003-001", kSheet, {"Courier New", 10});
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  viewer.PrintOn(printer);
  ASSERT_TRUE(QFile::exists(pdf));
  QProcess run;
  run.start(pdftotext, {pdf, QStringLiteral("-")});
  // Fails the test if pdftotext has not finished within 60000 ms.
  ASSERT_TRUE(run.waitForFinished(60000));
  // Words, not lines: the page breaks the long paragraph where it likes.
  const QString text = QString::fromUtf8(run.readAllStandardOutput()).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Der Name der Rose"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("2003-001"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Lorvik Datenbank Ausdruck"))) << text.toStdString();
  // The single high byte in kSheet must reach the PDF as U+00FC, which the expected phrase is
  // built from.
  EXPECT_TRUE(text.contains(QString::fromUtf8("\u00FCber jede Zeile"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Text zu verlieren: Ende."))) << text.toStdString();
}

}  // namespace
}  // namespace lorvik::test
