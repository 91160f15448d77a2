// The pictures of the windows (link badges, QR codes, banners, the
// announcement popup's background, buttons and icon), drawn at run time so
// that the program carries no image files.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <string>

namespace trovix {

// The small badge beside an engine row that leads to the web site.
QPixmap link_badge(int width, int height);
// The QR code of `address` in a white square of `size` pixels, with its
// quiet zone. With no address, or one too long for any code, the square says
// so in words instead, so no picture ever looks like a code that leads nowhere.
QPixmap code_picture(int size, const std::string& address);
// A flat banner with a caption.
QPixmap banner_picture(int width, int height, const QString& caption, std::uint32_t rgb);

// The colour of the announcement popup's rounded corners, which its window
// shape leaves out.
inline const QColor kPopupCutOut{255, 0, 0};
// The announcement popup's background: a blue title strip (28 pixels) over a
// light body, the corners outside the rounded frame in kPopupCutOut.
QPixmap popup_background(int width, int height);
// The popup's 37 × 28 close button: a white cross on nothing.
QPixmap popup_close_picture();
// The popup's 52 × 22 "查看" button.
QPixmap popup_view_picture();
// The popup's icon when the server gives none: an exclamation mark on an
// amber disc, at 16, 32, 48, 64 and 128 pixels.
QIcon popup_default_icon();

}  // namespace trovix
