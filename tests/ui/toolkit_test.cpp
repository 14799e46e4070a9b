// The toolkit as the program prepares it: the stand-ins for the Windows faces,
// the font chooser's first choice, the toolkit's German texts, message lines
// kept whole, and the window grown for a larger general font.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "storage/Schema.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"
#include "ui/qt/Toolkit.h"

namespace lorvik::test {
namespace {

using qt::ToQt;

// Each test prepares the toolkit in SetUp; the translation and font checks below are made after
// that call.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override { qt::PrepareToolkit(); }
  void TearDown() override { Settle(); }
};

TEST_F(ToolkitTest, TheWindowsFacesDrawWithTheirMetricCompatibleStandIns) {
  // QFontInfo tells the face that really draws; QFont::family would only echo the request.
  EXPECT_EQ(QFontInfo(QFont("Tahoma", 8)).family(), "Tahoma");
  EXPECT_TRUE(QFontDatabase::families().contains("Tahoma"));
  const QFontInfo courier(QFont("Courier New", 9));
  // Courier New is expected to draw in Liberation Mono, which is checked to be fixed-pitch.
  EXPECT_EQ(courier.family(), "Liberation Mono");
  EXPECT_TRUE(courier.fixedPitch());
  // The two places that clipped with a wider face: an ID in the program's own
  // format beside the 16-pixel row image in the 90-pixel ID column, and the
  // timestamp in its 160-pixel label.
  EXPECT_LE(QFontMetrics(QFont("Tahoma", 8)).horizontalAdvance("2003-06_12") + 16 + 8, 90);
  EXPECT_LE(QFontMetrics(QFont("Courier New", 9)).horizontalAdvance("13.12.2026 02:24:15") + 4, 160);
}

// One chooser run: the stored font, the face the chooser must open on, what the callback leaves
// chosen, and the font ChooseFont must hand back.
struct ChooserCase {
  FontChoice stored;
  const char* shownFace;      // preselected in the chooser
  FontChoice picked;            // what the user leaves chosen; no face: nothing changed
  FontChoice expected;
};

// Leaving the choice unchanged, or picking the stored name's drawing face at a new size, keeps the
// stored name; Courier New 9 becomes Courier New 12. Picking any other face stores that face.
TEST_F(ToolkitTest, TheFontChooserOpensOnTheDrawingFaceAndSizeAndKeepsTheStoredName) {
  RecordingSink sink;
  QtScreen screen{&sink};
  const ChooserCase cases[] = {
      {{"Courier New", 9}, "Liberation Mono", {}, {"Courier New", 9}},
      {{"Tahoma", 8}, "Tahoma", {}, {"Tahoma", 8}},
      {{"Courier New", 9}, "Liberation Mono", {"Liberation Mono", 12}, {"Courier New", 12}},
      {{"Courier New", 9}, "Liberation Mono", {"DejaVu Serif", 10}, {"DejaVu Serif", 10}},
  };
  for (const ChooserCase& c : cases) {
    QString shownFace, title;
    int shownSize = 0;
    WhenModal([&](QWidget* w) {
      auto* chooser = qobject_cast<QFontDialog*>(w);
      ASSERT_NE(chooser, nullptr);
      shownFace = chooser->currentFont().family();
      shownSize = chooser->currentFont().pointSize();
      title = chooser->windowTitle();
      // With an empty picked face the chooser is accepted exactly as it opened.
      if (!c.picked.face.empty()) chooser->setCurrentFont(QFont(ToQt(c.picked.face), c.picked.points));
      // The dialog is accepted, so ChooseFont must report true in every case.
      chooser->accept();
    });
    FontChoice font = c.stored;
    EXPECT_TRUE(screen.ChooseFont(font));
    EXPECT_EQ(shownFace, c.shownFace) << c.stored.face;
    // The chooser must open at the stored point size in every case.
    EXPECT_EQ(shownSize, c.stored.points) << c.stored.face;
    EXPECT_EQ(font, c.expected) << c.expected.face;
    EXPECT_EQ(title, QString::fromUtf8("Schriftart auswählen"));
  }
}

TEST_F(ToolkitTest, TheToolkitsOwnTextsAreGerman) {
  EXPECT_EQ(QCoreApplication::translate("QFontDialog", "&Font"), "&Schriftart");
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QString::fromUtf8("&Rückgängig"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), "Datei&name:");
  // The default locale must be German as well as the translated texts.
  EXPECT_EQ(QLocale().language(), QLocale::German);
}

// The message box must show the about text unchanged, with its label at least as wide as its
// widest line, so no line is broken again.
TEST_F(ToolkitTest, TheAboutTextKeepsItsLines) {
  RecordingSink sink;
  QtScreen screen{&sink};
  QStringList lines = ToQt(AboutText()).split('\n');
  int labelWidth = 0, widestLine = 0;
  QString shown;
  WhenModal([&](QWidget* w) {
    auto* label = w->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    shown = label->text();
    labelWidth = label->contentsRect().width();
    // Each line is measured with the label's own font metrics, the font the box draws with.
    for (const QString& line : lines) widestLine = std::max(widestLine, label->fontMetrics().horizontalAdvance(line));
    // Return accepts the message box and ends DisplayMessage's modal loop.
    SendKey(w, Qt::Key_Return);
  });
  screen.DisplayMessage("Lorvik (Merkwerk-Datenbank) v0.9f", AboutText(), MbIconInformation | MbOk);
  EXPECT_EQ(shown, ToQt(AboutText()));
  EXPECT_GE(labelWidth, widestLine);  // so "können" stays on its line
}

// The places whose captions must stay whole: labels, options, the text button
// and the group boxes' titles.
void ExpectNothingClips(QtScreen& screen, const char* context) {
  // The needed width is the caption's advance plus a per-kind allowance: radio indicator and
  // spacing, 16 for a group title, 6 for a push button. Gadgets of any other kind are skipped.
  // Only labels and push buttons also get a height check, with one pixel of slack.
  for (const GadgetRow& g : MainGadgets()) {
    QWidget* w = screen.GadgetWidget(g.number);
    ASSERT_NE(w, nullptr);
    const QFontMetrics m(w->font());
    int needed = 0;
    if (auto* l = qobject_cast<QLabel*>(w)) needed = m.horizontalAdvance(l->text());
    else if (auto* r = qobject_cast<QRadioButton*>(w))
      needed = r->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r) +
               r->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r) + m.horizontalAdvance(r->text());
    else if (auto* b = qobject_cast<QGroupBox*>(w)) needed = m.horizontalAdvance(b->title()) + 16;
    else if (g.kind == GadgetKind::PushButton) needed = m.horizontalAdvance(ToQt(g.caption)) + 6;
    else continue;
    EXPECT_LE(needed, w->width()) << context << " " << g.name;
    if (g.kind == GadgetKind::Label || g.kind == GadgetKind::PushButton)
      EXPECT_LE(m.height(), w->height() + 1) << context << " " << g.name;
  }
}

// The two Courier New settings must follow the loop, or the general font would overwrite them.
void ApplyStartUpFonts(QtScreen& screen, const FontChoice& general) {
  for (const GadgetRow& g : MainGadgets()) screen.SetFont(g.number, general);
  screen.SetFont(ContentEditor, {"Courier New", 9});
  screen.SetFont(LastChangeLabel, {"Courier New", 9});
}

// At Tahoma 8 each gadget's top-left and width must equal its row exactly, and the client area
// must be 780 x 570. Heights are not compared here, except IdScanButton's whole rectangle.
TEST_F(ToolkitTest, AtTheDefaultFontsEveryPlaceIsExactlyAsDrawn) {
  RecordingSink sink;
  QtScreen screen{&sink};
  screen.BuildMainWindow("Lorvik");
  ApplyStartUpFonts(screen, {"Tahoma", 8});
  screen.ListAddColumn(RecordList, "Titel", 260);
  EXPECT_EQ(screen.MainWindow()->centralWidget()->size(), QSize(780, 570));
  for (const GadgetRow& g : MainGadgets()) {
    const QRect r = screen.GadgetWidget(g.number)->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(g.x, g.y)) << g.name;
    EXPECT_EQ(r.width(), g.width) << g.name;
  }
  EXPECT_EQ(screen.GadgetWidget(IdScanButton)->geometry(), QRect(715, 294, 50, 16));
  ExpectNothingClips(screen, "Tahoma 8");
}

TEST_F(ToolkitTest, ALargerGeneralFontGrowsTheWindowAndEveryGadgetByOneFactor) {
  const FontChoice fonts[] = {{"Tahoma", 11}, {"Tahoma", 14}, {"DejaVu Sans", 9}};
  for (const FontChoice& font : fonts) {
    RecordingSink sink;
    QtScreen screen{&sink};
    screen.BuildMainWindow("Lorvik");
    ApplyStartUpFonts(screen, font);
    screen.ListAddColumn(RecordList, "Titel", 260);
    QFont general(ToQt(font.face));
    general.setPointSize(font.points);
    // Each of the three fonts must yield a factor above 1.0; every row's x, y and width must then
    // be its drawn value times that factor within one pixel.
    const double scale = qt::LayoutScale(general);
    EXPECT_GT(scale, 1.0) << font.face << font.points;
    const QSize client = screen.MainWindow()->centralWidget()->size();
    // At factor 1.5, for example, the client area must be 1170 x 855 within one pixel.
    EXPECT_NEAR(client.width(), 780 * scale, 1);
    EXPECT_NEAR(client.height(), 570 * scale, 1);
    for (const GadgetRow& g : MainGadgets()) {
      const QRect r = screen.GadgetWidget(g.number)->geometry();
      EXPECT_NEAR(r.x(), g.x * scale, 1) << g.name;
      EXPECT_NEAR(r.y(), g.y * scale, 1) << g.name;
      EXPECT_NEAR(r.width(), g.width * scale, 1) << g.name;
    }
    auto* list = static_cast<QTreeView*>(screen.GadgetWidget(RecordList));
    // The first column is expected at 90 and the added Titel column at 260 before scaling, and
    // both grow by the same factor.
    EXPECT_NEAR(list->header()->sectionSize(0), 90 * scale, 1);
    EXPECT_NEAR(list->header()->sectionSize(1), 260 * scale, 1);
    QWidget* combo = screen.GadgetWidget(CategoryCombo);
    // The combo's height follows its own size hint rather than the factor.
    EXPECT_EQ(combo->height(), combo->sizeHint().height());  // as high as its font needs
    ExpectNothingClips(screen, (font.face + " " + std::to_string(font.points)).c_str());
  }
}

// Whatever the general font, every gadget can be reached on the screen: a
// grown window that does not fit takes the available area, caption and menu
// bar on it, and its client area scrolls to each gadget.
void ExpectEveryGadgetReachable(QtScreen& screen, const QRect& area, const std::string& context) {
  // The window must lie inside the given area. Its central widget must be a QScrollArea holding
  // ClientArea. After scrolling to each listed gadget with zero margins, the gadget's whole
  // rectangle must lie within the viewport.
  QMainWindow* window = screen.MainWindow();
  EXPECT_LE(window->width(), area.width()) << context;
  EXPECT_LE(window->height(), area.height()) << context;
  EXPECT_GE(window->x(), area.x()) << context;
  EXPECT_GE(window->y(), area.y()) << context;
  auto* scroll = qobject_cast<QScrollArea*>(window->centralWidget());
  ASSERT_NE(scroll, nullptr) << context;
  EXPECT_EQ(scroll->widget()->objectName(), "ClientArea") << context;
  for (int g : {NewButton, SaveButton, IdListButton, SheetButton, RunSnippetButton, SearchButton, IdScanButton}) {
    QWidget* w = screen.GadgetWidget(g);
    scroll->ensureWidgetVisible(w, 0, 0);
    const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << context << " gadget " << g;
  }
}

TEST_F(ToolkitTest, AWindowGrownBeyondTheScreenScrollsAndKeepsItsMenuBarOnTheScreen) {
  RecordingSink sink;
  QtScreen screen{&sink};
  screen.BuildMainWindow("Lorvik");
  // At 24 points the grown window is expected to exceed the primary screen's available area, so it
  // must be fitted and scroll.
  ApplyStartUpFonts(screen, {"Tahoma", 24});
  screen.ShowMainWindow();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ExpectEveryGadgetReachable(screen, area, "Tahoma 24 on the whole screen");
}

TEST_F(ToolkitTest, At12PointsOn1024By768TheClientAreaScrollsBothWays) {
  RecordingSink sink;
  QtScreen screen{&sink};
  screen.BuildMainWindow("Lorvik");
  ApplyStartUpFonts(screen, {"Tahoma", 12});
  const QRect area(0, 0, 1024, 768);
  // Fits to an explicit 1024 x 768 area rather than the screen; the window is shown and settled
  // before the scroll ranges are read.
  screen.FitMainWindow(area);
  screen.MainWindow()->show();
  Settle();
  ExpectEveryGadgetReachable(screen, area, "Tahoma 12 on 1024 x 768");
  auto* scroll = qobject_cast<QScrollArea*>(screen.MainWindow()->centralWidget());
  ASSERT_NE(scroll, nullptr);
  // A positive maximum on both bars means the client area is larger than the viewport in both
  // directions.
  EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
  // Hidden again so the shown window does not carry into later tests.
  screen.MainWindow()->hide();
}

// When the laid-out window fits, FitMainWindow leaves its size alone, and the central widget stays
// ClientArea itself with no scroll area around it.
TEST_F(ToolkitTest, AWindowThatFitsStaysAsLaidOut) {
  RecordingSink sink;
  QtScreen screen{&sink};
  screen.BuildMainWindow("Lorvik");
  ApplyStartUpFonts(screen, {"Tahoma", 8});
  const QSize laidOut = screen.MainWindow()->size();
  screen.FitMainWindow(QRect(0, 0, 1024, 768));
  EXPECT_EQ(screen.MainWindow()->size(), laidOut);
  EXPECT_EQ(screen.MainWindow()->centralWidget()->objectName(), "ClientArea");
  EXPECT_EQ(screen.MainWindow()->centralWidget()->size(), QSize(780, 570));
}

// A window keeps its laid-out size only if it plus its frame fits in both directions. Otherwise it
// takes the whole available area less the frame and scrolls. For example, 780 × 592 with a
// 20-pixel frame needs 612 in height, so 611 gives 780 × 591 with scrolling. Likewise 1135 × 846
// in 1366 × 768 with an 8 × 30 frame gives 1358 × 738.
TEST(FitWindowTest, AWindowKeepsItsSizeWhileItFitsElseTakesTheAreaLessItsFrame) {
  struct Case {
    QSize laidOut, frame, available;
    QSize size;
    bool scrolls;
  };
  const Case cases[] = {
      {{780, 592}, {0, 20}, {1024, 768}, {780, 592}, false},    // Tahoma 8
      {{780, 592}, {0, 20}, {780, 612}, {780, 592}, false},     // to the pixel
      {{780, 592}, {0, 20}, {780, 611}, {780, 591}, true},      // one pixel short
      {{781, 592}, {0, 20}, {780, 768}, {780, 748}, true},      // one pixel too wide
      {{1135, 846}, {0, 20}, {1024, 768}, {1024, 748}, true},   // 12 points on 1024 x 768
      {{1135, 846}, {8, 30}, {1366, 768}, {1358, 738}, true},   // only too high, with borders
      {{1135, 846}, {0, 20}, {1920, 1080}, {1135, 846}, false},
  };
  for (const Case& c : cases) {
    const qt::WindowFit fit = qt::FitWindow(c.laidOut, c.frame, c.available);
    EXPECT_EQ(fit.size, c.size) << c.laidOut.width() << "x" << c.laidOut.height() << " in " << c.available.width()
                                << "x" << c.available.height();
    EXPECT_EQ(fit.scrolls, c.scrolls);
  }
}

// Grabs the frame's image and scans down a column 10 pixels from its right end for the first pixel
// that differs from the window colour. That row is taken as the frame's top line.
TEST_F(ToolkitTest, AGroupBoxFrameRunsThroughItsTitleSoTheTimestampLiesInsideIt) {
  RecordingSink sink;
  QtScreen screen{&sink};
  screen.BuildMainWindow("Lorvik");
  ApplyStartUpFonts(screen, {"Tahoma", 8});
  QWidget* frame = screen.GadgetWidget(LastChangeFrame);
  const QImage image = frame->grab().toImage();
  const QColor background = frame->palette().color(QPalette::Window);
  // The frame's top line, looked for at its right end, away from the title.
  int line = -1;
  for (int y = 0; y < image.height() && line < 0; ++y)
    if (image.pixelColor(image.width() - 10, y) != background) line = y;
  ASSERT_GE(line, 0);
  const int labelTop = screen.GadgetWidget(LastChangeLabel)->y();  // 318 as drawn
  // The line row is added to the frame's y, so it is compared with the label's top in the same
  // parent coordinates. It must lie above the label but more than 2 pixels below the frame's top.
  EXPECT_LT(frame->y() + line, labelTop);
  EXPECT_GT(frame->y() + line, frame->y() + 2);  // through the title, not above it
}

}  // namespace
}  // namespace lorvik::test
