// The font every window is drawn in: one that has every Chinese caption
// (the package's WenQuanYi Micro Hei), at the size the windows' places were
// made for.
#pragma once

#include <QString>

class QApplication;

namespace trovix {

inline constexpr int kInterfacePixelSize = 12;

QString interface_font_family();  // "WenQuanYi Micro Hei"
// True when that family is installed; without it the platform's font is used.
bool interface_font_installed();
// The application's font: the interface family where it is installed, at
// kInterfacePixelSize pixels.
void apply_interface_font(QApplication& app);

}  // namespace trovix
