// The small windows at the default general font and at larger ones: at the
// default font each keeps its drawn places; at a larger one it shows its
// gadgets in that font and grows by the main window's factor, so that no
// caption is clipped. The input requester speaks in the desktop's font and
// grows by that font's factor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "context/Window.h"
#include "ui/qt/LayoutScale.h"
#include "ui/qt/QtScreen.h"
#include "ui/qt/QtText.h"
#include "ui/qt/Toolkit.h"

namespace lorvik::test {
namespace {

using qt::ToQt;

// A gadget's objectName with its rectangle at the base font; ExpectPlaces looks the name up among
// the named children that Look recorded.
struct Place {
  const char* name;
  QRect drawn;  // client pixels as drawn for Tahoma 8
};

// Each window's client size and gadget places at Tahoma 8. ExpectPlaces compares them exactly at
// factor 1.0 and scales them otherwise.
const QSize kProgressClient(300, 141);
const Place kProgressPlaces[] = {{"ProgressFrame", {10, 10, 280, 110}},
                                 {"ProgressText", {20, 30, 260, 20}},
                                 {"ProgressBar", {20, 60, 260, 20}},
                                 {"ProgressCancelButton", {20, 100, 125, 30}},
                                 {"ProgressCloseButton", {155, 100, 125, 30}}};
const QSize kIdFormatClient(200, 125);
const Place kIdFormatPlaces[] = {{"FormatSample", {10, 10, 180, 20}},
                                 {"DigitsSlider", {10, 40, 180, 22}},
                                 {"StartFormattingButton", {10, 95, 180, 25}}};
// NewNumbersBox is left out of kIdFormatPlaces because only its top, its height and its horizontal
// centre are fixed. The ID format test checks it separately against this rectangle scaled.
const QRect kNewNumbersPlace(10, 70, 180, 20);  // the check box is centred in it
const QSize kValueListClient(200, 250);
// The three value-list gadgets stack down the 250-pixel height: the view ends at 197, the entry
// field spans 198 to 221, and the button spans 224 to 249.
const Place kValueListPlaces[] = {{"ValueListView", {0, 0, 200, 197}},
                                  {"ValueEntryField", {0, 198, 200, 23}},
                                  {"AcceptButton", {0, 224, 200, 25}}};
const QSize kVersionClient(800, 400);
const Place kVersionPlaces[] = {{"VersionList", {10, 10, 370, 345}},
                                {"VersionSheet", {390, 10, 400, 345}},
                                {"LoadVersionButton", {480, 365, 150, 25}},
                                {"CloseVersionsButton", {640, 365, 150, 25}}};
const QSize kRequesterClient(294, 101);
const Place kRequesterPlaces[] = {{"InputPrompt", {10, 10, 280, 22}},
                                  {"InputEntry", {10, 32, 275, 21}},
                                  {"InputOk", {60, 67, 80, 25}},
                                  {"InputCancel", {150, 67, 80, 25}}};

// What an open window showed: its client size, its gadgets' places, the font
// of its gadgets and every caption that did not fit its gadget.
struct Seen {
  // The window's size itself, because each window is measured as its own widget.
  QSize client;
  // Keyed by objectName; children with an empty name are not recorded.
  std::map<std::string, QRect> places;
  QFont font;
  // One readable message per caption that did not fit; ExpectPlaces demands this list be empty.
  std::vector<std::string> clipped;
};

// Records a message when the needed width exceeds the widget's width, or the font's line height
// exceeds its height. Nothing is recorded when both fit.
void CheckFits(QWidget* w, int needed, std::vector<std::string>& clipped) {
  const QFontMetrics m(w->font());
  if (needed > w->width() || m.height() > w->height())
    clipped.push_back(w->objectName().toStdString() + " needs " + std::to_string(needed) + " x " +
                      std::to_string(m.height()) + ", has " + std::to_string(w->width()) + " x " +
                      std::to_string(w->height()));
}

// findChildren searches all descendants, not just direct children. The else-if chain measures each
// widget by the first type it matches. Check boxes add the indicator and spacing, push buttons 6
// pixels, labels twice their frame width, and group titles 16. Labels with empty text are skipped.
Seen Look(QWidget* window) {
  Seen seen;
  seen.client = window->size();
  seen.font = window->font();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->objectName().isEmpty()) seen.places[w->objectName().toStdString()] = w->geometry();
    const QFontMetrics m(w->font());
    QStyle* style = w->style();
    if (auto* box = qobject_cast<QCheckBox*>(w))
      CheckFits(w,
                style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) + m.horizontalAdvance(box->text()),
                seen.clipped);
    else if (auto* b = qobject_cast<QPushButton*>(w))
      CheckFits(w, m.horizontalAdvance(b->text()) + 6, seen.clipped);
    else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty())
      CheckFits(w, m.horizontalAdvance(l->text()) + 2 * l->frameWidth(), seen.clipped);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      CheckFits(w, m.horizontalAdvance(g->title()) + 16, seen.clipped);
  }
  return seen;
}

// At the drawn font every place is exact; at a larger one every edge is the
// drawn edge times the factor (to the pixel).
void ExpectPlaces(const Seen& seen, QSize client, std::span<const Place> places, double scale, const std::string& context) {
  // The exact comparison is used only when the factor compares equal to 1.0; any other factor,
  // however close, takes the tolerant branch.
  const bool drawn = scale == 1.0;
  if (drawn) {
    EXPECT_EQ(seen.client, client) << context;
  } else {
    // One pixel of slack allows for rounding. At factor 1.5 the progress client of 300 x 141 must
    // be 450 wide and 211 or 212 high, since 141 × 1.5 = 211.5.
    EXPECT_NEAR(seen.client.width(), client.width() * scale, 1) << context;
    EXPECT_NEAR(seen.client.height(), client.height() * scale, 1) << context;
  }
  for (const Place& p : places) {
    const auto it = seen.places.find(p.name);
    // An ASSERT in a helper returns only from this function, so a missing gadget skips the
    // remaining places and the clip check.
    ASSERT_NE(it, seen.places.end()) << context << " " << p.name;
    const QRect r = it->second;
    if (drawn) {
      EXPECT_EQ(r, p.drawn) << context << " " << p.name;
      continue;
    }
    // Each edge is compared on its own, and the far edges use x + width rather than
    // QRect::right(), which is one less. With ProgressCancelButton at 1.5, the left edge must be
    // near 30 and the right edge near (20 + 125) × 1.5 = 217.5.
    EXPECT_NEAR(r.left(), p.drawn.left() * scale, 1) << context << " " << p.name;
    EXPECT_NEAR(r.top(), p.drawn.top() * scale, 1) << context << " " << p.name;
    EXPECT_NEAR(r.x() + r.width(), (p.drawn.x() + p.drawn.width()) * scale, 1) << context << " " << p.name;
    EXPECT_NEAR(r.y() + r.height(), (p.drawn.y() + p.drawn.height()) * scale, 1) << context << " " << p.name;
  }
  EXPECT_EQ(seen.clipped, std::vector<std::string>{}) << context;
}

// larger states whether the font's factor should exceed 1.3; the progress test checks that
// threshold.
struct GeneralFontCase {
  FontChoice font;
  bool larger;  // than the drawn Tahoma 8
};

const GeneralFontCase kGeneralFonts[] = {
    {{"Tahoma", 8}, false},
    {{"Tahoma", 12}, true},
    {{"DejaVu Sans", 11}, true},
};

// Each test prepares the toolkit first and lets pending events settle at the end.
class SmallWindowsScaleTest : public ::testing::Test {
 protected:
  void SetUp() override { qt::PrepareToolkit(); }
  void TearDown() override { Settle(); }

  // Start-up gives every gadget of the main window the general font.
  static void BuildWithGeneralFont(QtScreen& screen, const FontChoice& font) {
    screen.BuildMainWindow("Lorvik (Merkwerk-Datenbank) v0.9f");
    // Every main-window gadget gets the general font, which the small windows are expected to take
    // up.
    for (const GadgetRow& g : MainGadgets()) screen.SetFont(g.number, font);
  }
  // The factor comes from a QFont of the chosen face and size, so it matches what the window
  // computes from the same font.
  static double FactorOf(const FontChoice& font) {
    QFont f(ToQt(font.face));
    f.setPointSize(font.points);
    return qt::LayoutScale(f);
  }
  static std::string Name(const FontChoice& font) { return font.face + " " + std::to_string(font.points); }
  // The general font a window shows, checked by what really draws.
  static void ExpectShownIn(const Seen& seen, const FontChoice& font, const std::string& context) {
    // Both sides go through QFontInfo, so a face that the font system replaces still matches the
    // face the request resolves to.
    EXPECT_EQ(QFontInfo(seen.font).family(), QFontInfo(QFont(ToQt(font.face))).family()) << context;
    EXPECT_EQ(seen.font.pointSize(), font.points) << context;
  }
};

TEST_F(SmallWindowsScaleTest, TheProgressWindowGrowsWithTheGeneralFont) {
  for (const GeneralFontCase& c : kGeneralFonts) {
    RecordingSink sink;
    QtScreen screen{&sink};
    BuildWithGeneralFont(screen, c.font);
    const double scale = FactorOf(c.font);
    // The factor for the default Tahoma 8 must be at most 1.3, and the two larger fonts must be
    // above it.
    EXPECT_EQ(scale > 1.3, c.larger) << Name(c.font);
    // The progress window is not modal, so Look measures it directly while it is open, and it is
    // then closed.
    screen.OpenProgressWindow("Komprimieren", 10);
    screen.SetProgressText("Formatiere 12 IDs...");
    const Seen seen = Look(screen.ProgressWindowWidget());
    screen.CloseProgressWindow(ProgressWindowId, false);
    ExpectShownIn(seen, c.font, Name(c.font));
    ExpectPlaces(seen, kProgressClient, kProgressPlaces, scale, "progress window, " + Name(c.font));
  }
}

TEST_F(SmallWindowsScaleTest, TheIdFormatDialogGrowsWithTheGeneralFont) {
  for (const GeneralFontCase& c : kGeneralFonts) {
    RecordingSink sink;
    QtScreen screen{&sink};
    BuildWithGeneralFont(screen, c.font);
    const double scale = FactorOf(c.font);
    Seen seen;
    WhenModal([&](QWidget* w) {
      // The widest sample is set before measuring, so the clip check covers it; the callback given
      // below produces only a shorter one.
      w->findChild<QLabel*>("FormatSample")->setText("Format: XYZ-00001");  // the widest sample
      seen = Look(w);
      SendKey(w, Qt::Key_Escape);
    });
    screen.RunIdFormatDialog([](int) { return std::string("Format: XYZ-001"); });
    const std::string context = "ID format dialog, " + Name(c.font);
    ExpectShownIn(seen, c.font, context);
    ExpectPlaces(seen, kIdFormatClient, kIdFormatPlaces, scale, context);
    // The check box keeps its line and is centred in its place.
    const QRect box = seen.places["NewNumbersBox"];
    const QRect place = qt::ScaledRect(kNewNumbersPlace, scale);
    // The box's top and height must equal the scaled place exactly, while its centre may be off by
    // one pixel.
    EXPECT_EQ(box.top(), place.top()) << context;
    EXPECT_EQ(box.height(), place.height()) << context;
    EXPECT_NEAR(box.center().x(), place.center().x(), 1) << context;
  }
}

TEST_F(SmallWindowsScaleTest, TheValueListWindowGrowsWithTheGeneralFont) {
  for (const GeneralFontCase& c : kGeneralFonts) {
    RecordingSink sink;
    QtScreen screen{&sink};
    BuildWithGeneralFont(screen, c.font);
    const double scale = FactorOf(c.font);
    Seen seen;
    int rowHeight = 0;
    WhenModal([&](QWidget* w) {
      seen = Look(w);
      rowHeight = w->findChild<QTableView*>("ValueListView")->rowHeight(0);
      SendKey(w, Qt::Key_Escape);
    });
    screen.RunValueListWindow("Autoren-Liste", {"Anna", "Bert"}, 120, 90);
    const std::string context = "value list, " + Name(c.font);
    ExpectShownIn(seen, c.font, context);
    ExpectPlaces(seen, kValueListClient, kValueListPlaces, scale, context);
    EXPECT_GE(rowHeight, QFontMetrics(seen.font).height()) << context;
  }
}

// Asks for the grown window at the spot computed for the unscaled 200 x 250 window near the
// bottom-right corner. The window must be moved so it stays wholly within the work area.
TEST_F(SmallWindowsScaleTest, AGrownValueListWindowStaysInsideTheWorkArea) {
  RecordingSink sink;
  QtScreen screen{&sink};
  BuildWithGeneralFont(screen, {"Tahoma", 12});
  const ScreenRect area = screen.DesktopWorkArea();
  // Where the program puts the drawn window for the mouse in the bottom right corner.
  const int x = area.right - 200 - 10, y = area.bottom - 250 - 10;
  QRect client;
  WhenModal([&](QWidget* w) {
    // Mapped to global coordinates, so it can be compared with the desktop work area.
    client = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    SendKey(w, Qt::Key_Escape);
  });
  screen.RunValueListWindow("ID-Liste", {"2003-001"}, x, y);
  EXPECT_GT(client.width(), 200);
  // QRect::right() and bottom() are the last pixel inside, so one is added to compare the first
  // pixel past the window with the area's edge.
  EXPECT_LE(client.right() + 1, area.right);
  EXPECT_LE(client.bottom() + 1, area.bottom);
  EXPECT_GE(client.left(), area.left);
  EXPECT_GE(client.top(), area.top);
}

TEST_F(SmallWindowsScaleTest, TheVersionWindowGrowsWithTheGeneralFont) {
  const std::vector<VersionEntry> versions{{{"20.06.2003 14:30:05", "Wiederherstellen", "Titel", "2048 Bytes"},
                                            "Datenblatt\r\nZeile", {1}}};
  for (const GeneralFontCase& c : kGeneralFonts) {
    RecordingSink sink;
    QtScreen screen{&sink};
    BuildWithGeneralFont(screen, c.font);
    const double scale = FactorOf(c.font);
    Seen seen;
    WhenModal([&](QWidget* w) {
      seen = Look(w);
      SendKey(w, Qt::Key_Escape);
    });
    // The window closed with Escape is expected to return -1.
    EXPECT_EQ(screen.RunVersionWindow("Fr\xFChere Fassungen: [2003-001]", {"Ersetzt am", "Anlass", "Titel", "Gr\xF6\xDF" "e"},
                                      versions, {"Courier New", 9}),
              -1);
    const std::string context = "version window, " + Name(c.font);
    ExpectShownIn(seen, c.font, context);
    ExpectPlaces(seen, kVersionClient, kVersionPlaces, scale, context);
  }
}

// The requester's font is the desktop's: the application font.
class ApplicationFont {
 public:
  // Sets the application font for one loop pass and restores the saved one on destruction, so
  // later cases and tests see the original font.
  explicit ApplicationFont(const QFont& font) : saved_(QApplication::font()) { QApplication::setFont(font); }
  ~ApplicationFont() { QApplication::setFont(saved_); }

 private:
  QFont saved_;
};

TEST_F(SmallWindowsScaleTest, TheInputRequesterGrowsWithTheDesktopFont) {
  const QFont desktop = QApplication::font();
  // The desktop's own font comes last, so it too is checked at the factor it yields.
  const QFont fonts[] = {QFont("Tahoma", 8), QFont("Tahoma", 12), desktop};
  for (const QFont& font : fonts) {
    ApplicationFont use(font);
    RecordingSink sink;
    QtScreen screen{&sink};
    // The general font stays at Tahoma 8, so only the application font can change the requester.
    BuildWithGeneralFont(screen, {"Tahoma", 8});
    // The factor is taken from the application font itself, not from the general font.
    const double scale = qt::LayoutScale(font);
    Seen seen;
    WhenModal([&](QWidget* w) {
      seen = Look(w);
      SendKey(w, Qt::Key_Escape);
    });
    // The longest prompt the program asks with.
    screen.InputRequester("ID-Nummer Formatierung", "Bitte Nummern-Prefix eingeben ( [Prefix]-XYZ )", "2003");
    const std::string context = "input requester, " + font.family().toStdString() + " " + std::to_string(font.pointSize());
    // Only the point size is compared, not the family.
    EXPECT_EQ(seen.font.pointSize(), font.pointSize()) << context;
    ExpectPlaces(seen, kRequesterClient, kRequesterPlaces, scale, context);
  }
}

}  // namespace
}  // namespace lorvik::test
