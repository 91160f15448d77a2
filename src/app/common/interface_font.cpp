/*
 * Sets the application font to the bundled family when the font database lists it; otherwise the
 * platform's family is kept, and the pixel size is set either way.
 */
#include "app/common/interface_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace trovix {

QString interface_font_family() { return QStringLiteral("WenQuanYi Micro Hei"); }

bool interface_font_installed() {
  return QFontDatabase::families().contains(interface_font_family());
}

void apply_interface_font(QApplication& app) {
  QFont font = app.font();
  if (interface_font_installed()) font.setFamily(interface_font_family());
  font.setPixelSize(kInterfacePixelSize);
  app.setFont(font);
}

}  // namespace trovix
