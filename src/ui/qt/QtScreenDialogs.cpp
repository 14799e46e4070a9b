// The modal pieces: message boxes, requesters, the font chooser, the ID format
// dialog, the progress window and the record sheet viewer.
#include "ui/qt/QtWidgets.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>

#include "ui/qt/LayoutScale.h"
#include "ui/qt/SheetViewer.h"
#include "ui/qt/Toolkit.h"

namespace lorvik {
using namespace lorvik::qt;

int QtScreen::DisplayMessage(const std::string& caption, const std::string& text, int flags) {
  return MessageBox(caption, ToQt(text), flags);
}

int QtScreen::DisplayMessageUtf8(const std::string& caption, const std::string& utf8Text, int flags) {
  return MessageBox(caption, QString::fromUtf8(utf8Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), flags);
}

int QtScreen::MessageBox(const std::string& caption, const QString& text, int flags) {
  ModalScope modal(*this);
  QMessageBox box(DialogParent());
  box.setWindowTitle(ToQt(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  KeepLinesUnwrapped(box);
  const int icon = flags & 0x70;
  box.setIcon(icon == MbIconWarning ? QMessageBox::Warning
              : icon == MbIconInformation ? QMessageBox::Information
              : icon == MbIconQuestion ? QMessageBox::Question
              : QMessageBox::NoIcon);
  if ((flags & 0x0F) == MbYesNo) {
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(flags & MbDefaultSecond ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? ResultYes : ResultNo;
  }
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel = nullptr;
  if ((flags & 0x0F) == MbOkCancel) cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel ? cancel : ok);
  box.exec();
  return cancel && box.clickedButton() == cancel ? ResultCancel : ResultOk;
}

std::optional<std::string> QtScreen::InputRequester(const std::string& title, const std::string& prompt,
                                                    const std::string& defaultText) {
  ModalScope modal(*this);
  QDialog dlg(DialogParent(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dlg.setObjectName("InputRequester");
  dlg.setWindowTitle(ToQt(title));
  // The requester speaks in the desktop's own font, as message boxes do, and
  // grows by that font's factor: the desktop's default face is wider than the
  // one the places were drawn for, and would clip a long prompt.
  const DrawnLayout layout(&dlg, QApplication::font());
  // Outer 300 x 130 with the usual frame: caption bar and borders take the rest.
  layout.FixSize(294, 101);
  auto* label = new QLabel(ToQt(prompt), &dlg);
  label->setObjectName("InputPrompt");
  label->setTextFormat(Qt::PlainText);
  layout.Place(label, 10, 10, 280, 22);
  auto* entry = new QLineEdit(ToQt(defaultText), &dlg);
  entry->setObjectName("InputEntry");
  entry->setMaxLength(9999);
  layout.Place(entry, 10, 32, 275, 21);
  entry->end(false);
  auto* ok = new QPushButton(QStringLiteral("Ok"), &dlg);
  ok->setObjectName("InputOk");
  layout.Place(ok, 60, 67, 80, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  // A question can be dismissed in words too, not only by Escape.
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), &dlg);
  cancel->setObjectName("InputCancel");
  layout.Place(cancel, 150, 67, 80, 25);
  connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    dlg.move(g.width() / 2 - layout.Length(150), g.height() / 2 - layout.Length(65));
  }
  entry->setFocus();
  // A dialog that opens hands its focus over as if by Tab, and a text field
  // taking the focus by Tab selects its text; the caret belongs after it.
  dlg.setWindowModality(Qt::ApplicationModal);
  dlg.show();
  entry->end(false);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return FromQt(entry->text());
}

bool QtScreen::ChooseFont(FontChoice& font) {
  ModalScope modal(*this);
  // The chooser lists the faces that draw, so it opens on the one that draws
  // this font: changing only the size must not change the face.
  const QString drawn = ResolvedFace(ToQt(font.face));
  QFont initial(drawn);
  initial.setPointSize(font.points > 0 ? font.points : QApplication::font().pointSize());
  QFontDialog chooser(initial, DialogParent());
  chooser.setObjectName("FontChooser");
  chooser.setOption(QFontDialog::DontUseNativeDialog);  // the toolkit's own, in German
  if (chooser.exec() != QDialog::Accepted) return false;
  const QFont chosen = chooser.selectedFont();
  // An unchanged face keeps its stored name ("Courier New", not its stand-in).
  if (chosen.family() != drawn) font.face = FromQt(chosen.family());
  font.points = chosen.pointSize() > 0 ? chosen.pointSize() : static_cast<int>(chosen.pointSizeF());
  return true;
}

std::string QtScreen::OpenFileRequester(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern) {
  ModalScope modal(*this);
  // A path goes back as the file system spells it, not as Windows-1252 text.
  return QFile::encodeName(
             QFileDialog::getOpenFileName(DialogParent(), ToQt(title), ToQt(defaultFile), QtFileFilter(pattern)))
      .toStdString();
}

std::string QtScreen::SaveFileRequester(const std::string& title, const std::string& defaultFile,
                                        const std::string& pattern) {
  int chosenType = 0;  // the caller has only one type
  return SaveFileRequesterWithType(title, defaultFile, pattern, chosenType);
}

std::string QtScreen::SaveFileRequesterWithType(const std::string& title, const std::string& defaultFile,
                                                const std::string& pattern, int& chosenType) {
  ModalScope modal(*this);
  const QString filters = QtFileFilter(pattern);
  QString selected;
  const QString path =
      QFileDialog::getSaveFileName(DialogParent(), ToQt(title), ToQt(defaultFile), filters, &selected);
  chosenType = std::max<int>(0, static_cast<int>(filters.split(QStringLiteral(";;")).indexOf(selected)));
  return QFile::encodeName(path).toStdString();
}

bool QtScreen::ConfirmReplace(const std::string& title, const std::string& path) {
  ModalScope modal(*this);
  // The very question (and translation) the requester asks for a name typed in full.
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
  const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(name);
  return QMessageBox::warning(DialogParent(), ToQt(title), question,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

IdFormatChoice QtScreen::RunIdFormatDialog(const std::function<std::string(int)>& sample) {
  ModalScope modal(*this);
  QDialog dlg(DialogParent(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  dlg.setObjectName("IdFormatDialog");
  dlg.setWindowTitle(QStringLiteral("ID Formatierung"));
  const DrawnLayout layout(&dlg, generalFont_);
  layout.FixSize(200, 125);
  dlg.move(262, 230);
  auto* label = new QLabel(QStringLiteral("Format: XYZ-001"), &dlg);
  label->setObjectName("FormatSample");
  label->setAlignment(Qt::AlignCenter);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  layout.Place(label, 10, 10, 180, 20);
  auto* slider = new QSlider(Qt::Horizontal, &dlg);
  slider->setObjectName("DigitsSlider");
  slider->setRange(2, 5);
  slider->setValue(3);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setPageStep(1);
  layout.Place(slider, 10, 40, 180, 22);
  auto* box = new QCheckBox(QStringLiteral("Neue ID-Nummern generieren"), &dlg);
  box->setObjectName("NewNumbersBox");
  // Centred in its place; a caption wider than the place may use the margins
  // but for two pixels, and a narrower cut of the face when even they are not enough.
  layout.Place(box, 10, 70, 180, 20);
  const int room = layout.Length(200) - 2 * layout.Length(2);
  for (int stretch : {QFont::SemiCondensed, QFont::Condensed}) {
    if (box->sizeHint().width() <= room) break;
    QFont f = box->font();
    f.setStretch(stretch);
    box->setFont(f);
  }
  const int boxWidth = std::min(room, box->sizeHint().width());
  const QRect place = box->geometry();
  box->setGeometry(boxWidth <= place.width() ? place.x() + (place.width() - boxWidth) / 2
                                             : (layout.Length(200) - boxWidth) / 2,
                   place.y(), boxWidth, place.height());
  auto* start = new QPushButton(QStringLiteral("Formatierung starten"), &dlg);
  start->setObjectName("StartFormattingButton");
  start->setAutoDefault(false);
  layout.Place(start, 10, 95, 180, 25);
  connect(start, &QPushButton::clicked, &dlg, &QDialog::accept);
  connect(slider, &QSlider::valueChanged, &dlg, [&](int v) { label->setText(ToQt(sample(v))); });
  Register(DigitsSlider, slider);
  Register(FormatSample, label);
  Register(NewNumbersBox, box);
  Register(StartFormattingButton, start);
  const bool started = dlg.exec() == QDialog::Accepted;
  IdFormatChoice choice{started, slider->value(), box->isChecked()};
  for (int g : {DigitsSlider, FormatSample, NewNumbersBox, StartFormattingButton}) Unregister(g);
  return choice;
}

void QtScreen::OpenProgressWindow(const std::string& title, int steps) {
  if (progress_) CloseProgressWindow(ProgressWindowId, false);
  progress_ = std::make_unique<ProgressWindow>(generalFont_);
  progress_->frame->setTitle(ToQt(title));
  progress_->SetSteps(steps);
  Register(ProgressFrame, progress_->frame);
  Register(ProgressTextGadget, progress_->text);
  Register(ProgressBarGadget, progress_->bar);
  Register(ProgressCloseButton, progress_->button);
  Register(ProgressCancelButton, progress_->cancel);
  QRect over = main_ && main_->isVisible() ? main_->frameGeometry()
               : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect(0, 0, 800, 600);
  progress_->move(over.center() - QPoint(progress_->width() / 2, progress_->height() / 2));
  progress_->show();
  progress_->raise();
  progress_->activateWindow();
  if (main_) main_->setEnabled(false);
  PumpEvents();
}

void QtScreen::SetProgressText(const std::string& text) {
  if (!progress_) return;
  // The line is as wide as the window; a long one (a count with a file's path)
  // keeps its start and end, and the whole text is in the tooltip.
  QLabel* label = progress_->text;
  const QString full = ToQt(text);
  const int room = label->contentsRect().width() - 2 * label->margin() - 4;
  label->setText(label->fontMetrics().elidedText(full, Qt::ElideMiddle, room));
  label->setToolTip(full);
}

void QtScreen::SetProgressBar(int value) {
  if (progress_) progress_->SetValue(value);
}

void QtScreen::CloseProgressWindow(int window, bool wait) {
  if (window == ProgressWindowId && progress_) {
    if (wait) {
      ModalScope modal(*this);
      QEventLoop loop;
      progress_->cancel->setEnabled(false);  // the work is over: nothing left to stop
      progress_->button->setEnabled(true);
      progress_->button->setDefault(true);
      progress_->button->setFocus();
      connect(progress_->button, &QPushButton::clicked, &loop, &QEventLoop::quit);
      loop.exec();
    }
    for (int g : {ProgressFrame, ProgressTextGadget, ProgressBarGadget, ProgressCloseButton, ProgressCancelButton})
      Unregister(g);
    progress_->closable = true;
    progress_->close();
    progress_.reset();
  }
  if (main_) {
    main_->setEnabled(true);
    if (main_->isVisible()) main_->activateWindow();
  }
}

bool QtScreen::ProgressCancelled() { return progress_ && progress_->cancelled; }

void QtScreen::PumpEvents() {
  ModalScope modal(*this);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void QtScreen::RunSheetViewer(const std::string& caption, const std::string& text, const FontChoice& font) {
  ModalScope modal(*this);
  SheetViewer viewer(caption, text, font);
  Register(ViewerText, viewer.Text());
  Register(ViewerPrintButton, viewer.PrintButton());
  viewer.Run();
  for (int g : {ViewerText, ViewerPrintButton}) Unregister(g);
}

}  // namespace lorvik
