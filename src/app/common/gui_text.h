// The one crossing between the core's GBK bytes and Qt's QString: every text
// that goes from a store into a widget, or from a widget into the core.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace trovix {

QString from_gbk(std::string_view gbk);
std::string to_gbk(const QString& text);
// A UTF-8 text of the core (a caption or a marker written once there).
inline QString from_utf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
// A widget's text for a core reading that takes UTF-8 (the command line's input).
inline std::string to_utf8(const QString& text) { return text.toStdString(); }

}  // namespace trovix
