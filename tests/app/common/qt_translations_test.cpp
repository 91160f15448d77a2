// Qt's own texts in the user's language: the standard buttons of a message
// box read as Qt's catalogue for the language says, Chinese when the system
// names no language or one Qt has no catalogue for.
#include "app/common/qt_translations.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "app/app_fixture.h"

namespace trovix::testing {
namespace {

struct Buttons {
  QString ok, cancel;
  bool operator==(const Buttons&) const = default;
};

void PrintTo(const Buttons& buttons, std::ostream* out) {
  *out << '"' << buttons.ok.toStdString() << "\" \"" << buttons.cancel.toStdString() << '"';
}

// The two buttons of the sites page's question, as a box made now shows them.
Buttons question_buttons() {
  QMessageBox box(QMessageBox::Question, QStringLiteral("信息："), QStringLiteral("确定放弃吗？"),
                  QMessageBox::Ok | QMessageBox::Cancel);
  return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text()};
}

// Installs the catalogue for `locale` for one scope.
class ScopedTranslations {
 public:
  explicit ScopedTranslations(const QLocale& locale, const QString& folder = {})
      : translator_(install_qt_translations(*qApp, locale, folder)) {}
  ~ScopedTranslations() {
    if (translator_ == nullptr) return;
    QCoreApplication::removeTranslator(translator_);
    delete translator_;
  }
  ScopedTranslations(const ScopedTranslations&) = delete;
  ScopedTranslations& operator=(const ScopedTranslations&) = delete;
  QTranslator* translator() const { return translator_; }

 private:
  QTranslator* translator_;
};

TEST(QtTranslations, StandardButtonsSpeakTheUsersLanguageAndChineseByDefault) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
    GTEST_SKIP() << "no qtbase_zh_CN.qm in " << folder.toStdString()
                 << " (Debian's qt6-translations-l10n)";
  const Buttons english = question_buttons();
  ASSERT_EQ(english, (Buttons{QStringLiteral("OK"), QStringLiteral("Cancel")}));
  const Buttons chinese{QStringLiteral("确定"), QStringLiteral("取消")};
  const struct {
    const char* what;
    QLocale locale;
    Buttons expected;
  } cases[] = {
      {"Chinese", QLocale(QLocale::Chinese, QLocale::China), chinese},
      {"no language named", QLocale::c(), chinese},
      {"one Qt has no catalogue for", QLocale(QLocale::Swahili, QLocale::Kenya), chinese},
      {"German",
       QLocale(QLocale::German, QLocale::Austria),
       {QStringLiteral("OK"), QStringLiteral("Abbrechen")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTranslations translations(c.locale);
    ASSERT_NE(translations.translator(), nullptr);
    EXPECT_EQ(question_buttons(), c.expected);
  }
  EXPECT_EQ(question_buttons(), english);  // once removed
}

TEST(QtTranslations, WithoutCataloguesQtsTextsStayEnglish) {
  const QString empty = QDir::tempPath() + QStringLiteral("/trovix-no-catalogues");
  QDir().mkpath(empty);
  ScopedTranslations translations(QLocale(QLocale::Chinese, QLocale::China), empty);
  EXPECT_EQ(translations.translator(), nullptr);
  EXPECT_EQ(question_buttons(), (Buttons{QStringLiteral("OK"), QStringLiteral("Cancel")}));
}

}  // namespace
}  // namespace trovix::testing
