#pragma once
// The button pictures of the gadget table: a small icon drawn from the
// program's own SVG files, followed by the picture's word, rendered to the
// picture's size. Also the two row images of the record list.
#include <QIcon>
#include <QPixmap>

#include "context/Window.h"
#include "ui/Screen.h"

namespace lorvik::qt {

// The picture at its table size (logical pixels), at the given pixel ratio.
QPixmap RenderPicture(Picture picture, qreal devicePixelRatio = 1.0);
QIcon PictureIcon(Picture picture);
// LinkIcon or BlankIcon, 16 x 16.
const QIcon& ListImageIcon(ListImage image);
// Makes the compiled-in SVG files available (the adapter is a static library).
void InitPictureResources();

}  // namespace lorvik::qt
