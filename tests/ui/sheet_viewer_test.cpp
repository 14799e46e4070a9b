// The record sheet viewer (window 2) on the offscreen platform.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "QtTestSupport.h"
#include "shell/Window.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/SheetViewer.h"

namespace lorvik::test {
namespace {

struct Seen {
  QString caption, text, family;
  QRect textRect, buttonRect, resizedText, resizedButton;
  QSize client;
  bool readOnly = false, printEnabled = true, registered = false;
};

TEST(SheetViewerTest, OpensAt600By500LaysOutOnResizeAndClosesOnEscape) {
  RecordingSink sink;
  QtScreen screen(&sink);
  screen.BuildMainWindow("Lorvik (Merkwerk-Datenbank) v0.9f");
  Seen seen;
  WhenModal([&](QWidget* w) {
    auto* viewer = dynamic_cast<SheetViewer*>(w);
    ASSERT_NE(viewer, nullptr);
    Settle();
    seen.caption = viewer->windowTitle();
    seen.client = viewer->size();
    seen.text = viewer->Text()->toPlainText();
    seen.family = viewer->Text()->font().family();
    seen.readOnly = viewer->Text()->isReadOnly();
    seen.printEnabled = viewer->PrintButton()->isEnabled();
    seen.textRect = viewer->Text()->geometry();
    seen.buttonRect = viewer->PrintButton()->geometry();
    seen.registered = screen.GadgetWidget(ViewerText) == viewer->Text() &&
                      screen.GadgetWidget(ViewerPrintButton) == viewer->PrintButton();
    viewer->resize(800, 600);
    Settle();
    seen.resizedText = viewer->Text()->geometry();
    seen.resizedButton = viewer->PrintButton()->geometry();
    SendKey(viewer->Text(), Qt::Key_Escape);
  });
  screen.RunSheetViewer("Lorvik Viewer: 2003-001", "Zeile 1\r\nZeile \xE4", {"Courier New", 10});
  EXPECT_EQ(seen.caption, QStringLiteral("Lorvik Viewer: 2003-001"));
  EXPECT_EQ(seen.client, QSize(600, 500));
  EXPECT_EQ(seen.text, QStringLiteral("Zeile 1\nZeile \u00E4"));
  EXPECT_TRUE(seen.readOnly);
  EXPECT_FALSE(seen.printEnabled);
  EXPECT_TRUE(seen.registered);
  EXPECT_EQ(seen.textRect, QRect(5, 5, 590, 460));
  EXPECT_EQ(seen.buttonRect, QRect(5, 470, 590, 25));  // the first layout already widens it
  EXPECT_EQ(seen.resizedText, QRect(5, 5, 790, 560));
  EXPECT_EQ(seen.resizedButton, QRect(5, 570, 790, 25));
  EXPECT_EQ(screen.GadgetWidget(ViewerText), nullptr);
}

}  // namespace
}  // namespace lorvik::test
