// Qt's own texts (the standard buttons of message boxes, the file dialog, the
// edit boxes' context menus) in the user's language, from the catalogues
// Debian's qt6-translations-l10n installs in Qt's translations folder.
#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace trovix {

// Qt's catalogue for `locale`'s languages, in Qt's translations folder (or
// `folder` when given). The program speaks Chinese, so Chinese (zh_CN) is
// taken when the locale names no language (the "C" locale) or one Qt has no
// catalogue for. The translator is installed and owned by `app`; nullptr when
// no catalogue could be read, and Qt's texts stay English.
QTranslator* install_qt_translations(QCoreApplication& app,
                                     const QLocale& locale = QLocale::system(),
                                     const QString& folder = {});

}  // namespace trovix
