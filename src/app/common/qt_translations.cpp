#include "app/common/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace trovix {

namespace {

// qtbase holds every text of Qt's the program shows (qt_XX.qm only names it
// and the modules the program does not use).
const QString kCatalogue = QStringLiteral("qtbase");

}  // namespace

QTranslator* install_qt_translations(QCoreApplication& app, const QLocale& locale,
                                     const QString& folder) {
  const QString where =
      folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  auto* translator = new QTranslator(&app);
  // load() tries each of the locale's user-interface languages, then each
  // without its country ("de_AT", then "de").
  const bool names_a_language =
      locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
  const bool loaded =
      (names_a_language && translator->load(locale, kCatalogue, QStringLiteral("_"), where)) ||
      translator->load(QLocale(QLocale::Chinese, QLocale::China), kCatalogue, QStringLiteral("_"),
                       where);
  if (!loaded || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace trovix
