/*
 * Renders the button pictures and the record list's row images. RenderPicture looks up a picture's
 * row by FindPicture, draws its SVG icon from the compiled-in resources and, when the row has a
 * word, writes that word beside a smaller icon in the largest font that fits. PictureIcon packs
 * renderings at pixel ratios 1 and 2 into one icon. ListImageIcon builds its two icons on first
 * use and hands out references to them. The resources are registered on the first render, or
 * earlier through InitPictureResources.
 */
#include "ui/qt/Pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "ui/qt/QtText.h"

// Kept outside the namespace, because Q_INIT_RESOURCE declares the resource's init function where
// it is used, and that cannot be inside a namespace.
static void InitLorvikIcons() { Q_INIT_RESOURCE(icons); }

namespace lorvik::qt {
namespace {
const char* SvgFile(Picture p) {
  switch (p) {
    case PicturePrint: return ":/lorvik/icons/printer.svg";
    case PictureSave: return ":/lorvik/icons/floppy.svg";
    case PictureDelete: return ":/lorvik/icons/bin.svg";
    case PictureNew: return ":/lorvik/icons/page.svg";
    case PictureSearch: return ":/lorvik/icons/magnifier.svg";
    case PictureEdit: return ":/lorvik/icons/notepad.svg";
    case PictureTree: return ":/lorvik/icons/tree.svg";
    case PictureCopy: return ":/lorvik/icons/pages.svg";
    case PictureDownArrow: return ":/lorvik/icons/down.svg";
    case PictureBlank: return ":/lorvik/icons/blank.svg";
    case PictureShow: return ":/lorvik/icons/document.svg";
    case PictureLink: return ":/lorvik/icons/link.svg";
    case PictureRun: return ":/lorvik/icons/zigzag.svg";
    case PictureIdLinks: return ":/lorvik/icons/anchor.svg";
    case NoPicture: break;
  }
  return nullptr;
}

// The largest font (at most 11 px, the look of an 8-point dialog font) that
// fits the word into the room beside the icon.
QFont WordFont(const QString& word, int room, int height) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setHintingPreference(QFont::PreferFullHinting);
  // Pixel sizes go from largest to smallest, with each size trying the three stretches from wide
  // to narrow, so a narrower font wins over a smaller one; with height 20, 11 px semi-condensed is
  // tried before 10 px. When nothing fits, the last try is returned: 7 px condensed. A height
  // under 7 skips the loop.
  for (int px = std::min(11, height); px >= 7; --px) {
    for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
      f.setPixelSize(px);
      f.setStretch(stretch);
      if (QFontMetrics(f).horizontalAdvance(word) <= room) return f;
    }
  }
  return f;
}
}  // namespace

void InitPictureResources() {
  // Called from every render and from the screen's constructor; the flag limits the registration
  // to the first call.
  static bool done = false;
  if (!done) {
    InitLorvikIcons();
    done = true;
  }
}

QPixmap RenderPicture(Picture picture, qreal dpr) {
  InitPictureResources();
  const PictureRow* pic = FindPicture(picture);
  if (!pic) return {};
  // The device size is the logical size times the ratio, so a 40 x 20 picture at 2.0 becomes 80 x
  // 40 pixels while painting stays in logical pixels.
  QPixmap pm(QSize(pic->width, pic->height) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QSvgRenderer svg(QString::fromLatin1(SvgFile(picture)));
  const QString word = ToQt(pic->word);
  if (word.isEmpty()) {
    // A bare icon fills its picture, keeping its proportions.
    QSizeF s = svg.defaultSize();
    // The icon is scaled to fit and then centred: a 24 x 24 SVG in a 40 x 20 picture becomes 20 x
    // 20 at x = 10.
    s.scale(pic->width, pic->height, Qt::KeepAspectRatio);
    svg.render(&p, QRectF((pic->width - s.width()) / 2, (pic->height - s.height()) / 2, s.width(), s.height()));
    return pm;
  }
  // The icon beside a word is at most 16 px and centred vertically, and the word starts 3 px after
  // it. A height of 20 puts the icon at y = 2 and the word at x = 19.
  const int side = std::min(pic->height, 16);
  svg.render(&p, QRectF(0, (pic->height - side) / 2.0, side, side));
  const int textX = side + 3;
  const QRect room(textX, 0, pic->width - textX, pic->height);
  p.setFont(WordFont(word, room.width(), pic->height));
  p.setPen(QColor(0x10, 0x10, 0x10));
  p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, word);
  return pm;
}

// Both pixmaps go in, so QIcon can pick the one that matches the screen's pixel ratio.
QIcon PictureIcon(Picture picture) {
  QIcon icon;
  icon.addPixmap(RenderPicture(picture, 1.0));
  icon.addPixmap(RenderPicture(picture, 2.0));
  return icon;
}

const QIcon& ListImageIcon(ListImage image) {
  static const QIcon link = PictureIcon(PictureLink);
  static const QIcon blank = PictureIcon(PictureBlank);
  // Any image other than LinkImage gets the blank icon.
  return image == LinkImage ? link : blank;
}

}  // namespace lorvik::qt
