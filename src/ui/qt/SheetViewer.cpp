#include "ui/qt/SheetViewer.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <memory>

#include "context/Window.h"
#include "ui/qt/Pictures.h"
#include "ui/qt/QtText.h"

namespace lorvik {
using namespace lorvik::qt;

namespace {
constexpr int kClientWidth = 600, kClientHeight = 500;
}

void SetSheetFont(QPlainTextEdit* text, const FontChoice& font) {
  QFont f(ToQt(font.face));
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(font.points > 0 ? font.points : QApplication::font().pointSize());
  text->setFont(f);
  // Tab stops every eight characters, as a plain text editor sets them.
  text->setTabStopDistance(QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')) * 8);
}

SheetViewer::SheetViewer(const std::string& caption, const std::string& text, const FontChoice& font)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName("SheetViewer");
  setWindowTitle(ToQt(caption));
  setSizeGripEnabled(false);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("ViewerText");
  text_->setReadOnly(true);
  text_->setAccessibleName(QStringLiteral("Datenblatt"));
  // Long lines wrap at the window's width, at a word boundary where there is one.
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetSheetFont(text_, font);
  text_->setPlainText(ToQt(text));
  text_->setGeometry(5, 5, 590, 460);
  print_ = new QPushButton(this);
  print_->setObjectName("ViewerPrintButton");
  print_->setIcon(PictureIcon(PicturePrint));
  if (const PictureRow* pic = FindPicture(PicturePrint)) print_->setIconSize(QSize(pic->width, pic->height));
  print_->setAccessibleName(QStringLiteral("Drucken"));
  print_->setAutoDefault(false);
  connect(print_, &QPushButton::clicked, this, &SheetViewer::AskAndPrint);
  print_->setGeometry(5, 470, 390, 25);
  resize(kClientWidth, kClientHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
  }
}

void SheetViewer::Layout() {
  const int w = width(), h = height();
  if (w + h == laidOutSum_) return;
  laidOutSum_ = w + h;
  text_->setGeometry(5, 5, w - 10, h - 40);
  print_->setGeometry(5, h - 30, w - 10, 25);
}

void SheetViewer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  Layout();
}

void SheetViewer::AskAndPrint() {
  QPrinter printer(QPrinter::HighResolution);
  // The name a PDF file is offered under: the caption without what a file
  // name cannot hold ("Lorvik Viewer 2003-001").
  QString name = windowTitle();
  name.remove(u':').replace(u'/', u'-');
  printer.setDocName(name);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Drucken"));
  if (dialog.exec() == QDialog::Accepted) PrintOn(printer);
}

void SheetViewer::PrintOn(QPrinter& printer) const {
  // The printed page wraps at its own width, in the viewer's font and tab stops.
  const std::unique_ptr<QTextDocument> sheet(text_->document()->clone());
  sheet->setDefaultFont(text_->font());
  QTextOption option = sheet->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(text_->tabStopDistance());
  sheet->setDefaultTextOption(option);
  sheet->print(&printer);
}

void SheetViewer::Run(const std::function<void(SheetViewer&)>& opened) {
  if (opened) QTimer::singleShot(0, this, [this, opened] { opened(*this); });
  text_->setFocus();
  exec();  // Escape and the close box both end it
}

}  // namespace lorvik
